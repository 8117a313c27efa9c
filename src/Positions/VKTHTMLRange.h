#pragma once

#include "Positions/VKTHTMLLocation.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

/*!
    \brief A stretch of the DOM of a QHTML2 document: two HTML locations, its start and its end.

    A plain 16-byte structure passed by value. The none value has both ends none (all bytes zero).
    The make functions store what they are given; only the location accessors check.
*/
struct VKTHTMLRange
{
    VKTHTMLLocation startLocation;
    VKTHTMLLocation endLocation;
};
static_assert(sizeof(VKTHTMLRange) == 16);

// The type encoding of a boxed HTML range.
inline constexpr char VKTHTMLRangeEncoding[]
    = "{_VKTHTMLRange={_VKTHTMLLocation=Ii}{_VKTHTMLLocation=Ii}}";

[[nodiscard]] constexpr VKTHTMLRange VKTHTMLRangeMake(VKTHTMLLocation start, VKTHTMLLocation end)
{
    return { start, end };
}
// Two text locations in one element.
[[nodiscard]] constexpr VKTHTMLRange
VKTHTMLRangeMakeWithTextOffsetsInElement(VKTElementID elementID, quint32 startOffset,
                                         quint32 endOffset)
{
    return { VKTHTMLLocationMakeWithTextOffset(elementID, startOffset),
             VKTHTMLLocationMakeWithTextOffset(elementID, endOffset) };
}
[[nodiscard]] constexpr VKTHTMLRange VKTHTMLRangeMakeWithTextOffsetsInElements(VKTElementID startID,
                                                                               quint32 startOffset,
                                                                               VKTElementID endID,
                                                                               quint32 endOffset)
{
    return { VKTHTMLLocationMakeWithTextOffset(startID, startOffset),
             VKTHTMLLocationMakeWithTextOffset(endID, endOffset) };
}
[[nodiscard]] constexpr VKTHTMLRange
VKTHTMLRangeMakeWithTextOffsetAndElement(VKTElementID startID, quint32 startOffset,
                                         VKTElementID endID, VKTElementLocation endElementLocation)
{
    return { VKTHTMLLocationMakeWithTextOffset(startID, startOffset),
             VKTHTMLLocationMakeWithElementLocation(endID, endElementLocation) };
}
[[nodiscard]] constexpr VKTHTMLRange
VKTHTMLRangeMakeWithElementAndTextOffset(VKTElementID startID,
                                         VKTElementLocation startElementLocation,
                                         VKTElementID endID, quint32 endOffset)
{
    return { VKTHTMLLocationMakeWithElementLocation(startID, startElementLocation),
             VKTHTMLLocationMakeWithTextOffset(endID, endOffset) };
}
// The whole element: from its start to its end.
[[nodiscard]] constexpr VKTHTMLRange VKTHTMLRangeMakeWithElement(VKTElementID elementID)
{
    return { VKTHTMLLocationMakeWithElementLocation(elementID, VKTElementLocationAtStart),
             VKTHTMLLocationMakeWithElementLocation(elementID, VKTElementLocationAtEnd) };
}
[[nodiscard]] constexpr VKTHTMLRange
VKTHTMLRangeMakeWithElements(VKTElementID startID, VKTElementLocation startElementLocation,
                             VKTElementID endID, VKTElementLocation endElementLocation)
{
    return { VKTHTMLLocationMakeWithElementLocation(startID, startElementLocation),
             VKTHTMLLocationMakeWithElementLocation(endID, endElementLocation) };
}
[[nodiscard]] constexpr VKTHTMLRange VKTHTMLRangeMakeInsertionPoint(VKTHTMLLocation location)
{
    return { location, location };
}
[[nodiscard]] constexpr VKTHTMLRange
VKTHTMLRangeMakeInsertionPointAtTextOffset(VKTElementID elementID, quint32 offset)
{
    return VKTHTMLRangeMakeInsertionPoint(VKTHTMLLocationMakeWithTextOffset(elementID, offset));
}
[[nodiscard]] constexpr VKTHTMLRange
VKTHTMLRangeMakeInsertionPointAtElement(VKTElementID elementID, VKTElementLocation elementLocation)
{
    return VKTHTMLRangeMakeInsertionPoint(
        VKTHTMLLocationMakeWithElementLocation(elementID, elementLocation));
}
[[nodiscard]] constexpr VKTHTMLRange VKTHTMLRangeMakeNone()
{
    return { VKTHTMLLocationMakeNone(), VKTHTMLLocationMakeNone() };
}

constexpr bool VKTEqualHTMLRanges(VKTHTMLRange a, VKTHTMLRange b)
{
    return VKTEqualHTMLLocations(a.startLocation, b.startLocation)
        && VKTEqualHTMLLocations(a.endLocation, b.endLocation);
}
constexpr bool operator==(VKTHTMLRange a, VKTHTMLRange b)
{
    return VKTEqualHTMLRanges(a, b);
}
// A key of QHash and QSet, as the boxed value is a key of the platform's collections.
inline size_t qHash(VKTHTMLRange range, size_t seed = 0) noexcept
{
    return qHashMulti(seed, range.startLocation, range.endLocation);
}
constexpr bool VKTHTMLRangeEqualsNone(VKTHTMLRange range)
{
    return VKTEqualHTMLRanges(range, VKTHTMLRangeMakeNone());
}
// Start and end are the same location.
constexpr bool VKTHTMLRangeIsCollapsed(VKTHTMLRange range)
{
    return VKTEqualHTMLLocations(range.startLocation, range.endLocation);
}
// Start and end lie in the same element.
constexpr bool VKTHTMLRangeIsInSingleElement(VKTHTMLRange range)
{
    return range.startLocation._elementID == range.endLocation._elementID;
}
// False only for the none range (both ends text offset 0 in element 0); an insertion point at
// the start of any other element is valid.
constexpr bool VKTHTMLRangeIsValid(VKTHTMLRange range)
{
    return !VKTHTMLRangeEqualsNone(range);
}

// For logs and descriptions: "<start> --> <end>", for example "2 / 0 --> 5 / atEnd".
QString VKTStringFromHTMLRange(VKTHTMLRange range);
// The script form: the two-number arrays of the start and of the end, one after the other. An
// invalid element location fails the assertion of the location accessors.
QVariantList VKTArrayFromHTMLRange(VKTHTMLRange range);

Q_DECLARE_METATYPE(VKTHTMLRange)

// The boxed form: a value that collections and observations carry.
namespace VKTHTMLRangeBoxing {
QVariant valueWithHTMLRange(VKTHTMLRange range);
// The boxed range; a value that holds no HTML range answers the none range.
VKTHTMLRange HTMLRangeValue(const QVariant &value);
} // namespace VKTHTMLRangeBoxing
