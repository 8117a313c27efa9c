#pragma once

#include <QtGlobal>

/*!
    \brief A point of a loaded page named by numbers: an element's numeric ID, the index of a
    text node among the element's child nodes, and an offset.

    With `VKTNoTextNode` as the text node index the offset counts the element's child nodes (the
    point lies before that child, as in a DOM range); otherwise it counts UTF-16 code units in
    the text node. A plain 24-byte value; the none location is (-1, -1, 0).
*/
struct VKTEncodedDOMLocation
{
    qint64 elementID;
    qint64 textNodeIndex;
    qint64 offset;

    friend constexpr bool operator==(const VKTEncodedDOMLocation &, const VKTEncodedDOMLocation &)
        = default;
};

constexpr qint64 VKTNoElementID = -1;
constexpr qint64 VKTNoTextNode = -1;

[[nodiscard]] constexpr VKTEncodedDOMLocation
VKTEncodedDOMLocationMake(qint64 elementID, qint64 textNodeIndex, qint64 offset)
{
    return { elementID, textNodeIndex, offset };
}

[[nodiscard]] constexpr VKTEncodedDOMLocation VKTEncodedDOMLocationMakeNone()
{
    return { VKTNoElementID, VKTNoTextNode, 0 };
}

[[nodiscard]] constexpr bool VKTEncodedDOMLocationEquals(VKTEncodedDOMLocation a,
                                                         VKTEncodedDOMLocation b)
{
    return a == b;
}

[[nodiscard]] constexpr bool VKTEncodedDOMLocationEqualsNone(VKTEncodedDOMLocation location)
{
    return location == VKTEncodedDOMLocationMakeNone();
}

[[nodiscard]] constexpr bool VKTEncodedDOMLocationIsText(VKTEncodedDOMLocation location)
{
    return location.textNodeIndex != VKTNoTextNode;
}
