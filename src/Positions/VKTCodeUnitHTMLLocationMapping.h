#pragma once

#include <QtGlobal>

/*!
    \brief The two small records by which the HTML lookup table translates between code-unit
    indexes of the canonical text and HTML locations. All zero is the none value of both.
*/

// One per stretch of code units, kept under the stretch's first code-unit index.
struct VKTCodeUnitIndexToHTMLLocationMapping
{
    quint32 codeUnitIndex = 0;
    qint32 startElementID = 0;
    // For a separator, the element after it; otherwise -1.
    qint32 endElementID = 0;
    // Negative for an atomic stretch (implicit text or a separator).
    qint32 signedCodeUnitLength = 0;

    friend bool operator==(const VKTCodeUnitIndexToHTMLLocationMapping &,
                           const VKTCodeUnitIndexToHTMLLocationMapping &)
        = default;
};
static_assert(sizeof(VKTCodeUnitIndexToHTMLLocationMapping) == 16);

// One per element, kept under the element ID.
struct VKTHTMLElementToCodeUnitIndexMapping
{
    quint32 elementID = 0;
    quint32 codeUnitIndex = 0;
    // The index after the element; bitwise inverted (negative) for an element without a text node.
    qint32 encodedNextCodeUnitIndex = 0;

    friend bool operator==(const VKTHTMLElementToCodeUnitIndexMapping &,
                           const VKTHTMLElementToCodeUnitIndexMapping &)
        = default;
};
static_assert(sizeof(VKTHTMLElementToCodeUnitIndexMapping) == 12);

#include "Positions/VKTHTMLLocation.h"

#include <QString>

// Which side of a code unit a location is wanted for: 0 before it, any other value after it.
using VKTLocationPosition = int;
inline constexpr VKTLocationPosition VKTLocationPositionBefore = 0;
inline constexpr VKTLocationPosition VKTLocationPositionAfter = 1;

// Code unit to HTML location.

// A text stretch (length 0 or more) or an element with implicit text (negative length).
[[nodiscard]] constexpr VKTCodeUnitIndexToHTMLLocationMapping
VKTCUIndexToHTMLLocationMappingMakeWithElementID(quint32 codeUnitIndex, qint32 elementID,
                                                 qint32 signedCodeUnitLength)
{
    return { codeUnitIndex, elementID, -1, signedCodeUnitLength };
}
// A separator between two elements; the length is stored negative whatever its sign.
[[nodiscard]] constexpr VKTCodeUnitIndexToHTMLLocationMapping
VKTCUIndexToHTMLLocationMappingMakeWithStartAndEndElementIDs(quint32 codeUnitIndex,
                                                             qint32 startElementID,
                                                             qint32 endElementID,
                                                             qint32 codeUnitLength)
{
    // The magnitude as unsigned, so that the smallest 32-bit number does not overflow.
    const quint32 magnitude
        = codeUnitLength < 0 ? 0u - quint32(codeUnitLength) : quint32(codeUnitLength);
    return { codeUnitIndex, startElementID, endElementID, qint32(0u - magnitude) };
}
[[nodiscard]] constexpr VKTCodeUnitIndexToHTMLLocationMapping
VKTCUIndexToHTMLLocationMappingMakeNone()
{
    return {};
}
constexpr bool VKTCUIndexToHTMLLocationMappingIsNone(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    return m == VKTCUIndexToHTMLLocationMappingMakeNone();
}
constexpr quint32
VKTCUIndexToHTMLLocationMappingGetCodeUnitIndex(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    return m.codeUnitIndex;
}
// The absolute value of the signed length.
constexpr quint32
VKTCUIndexToHTMLLocationMappingGetCodeUnitLength(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    return m.signedCodeUnitLength < 0 ? 0u - quint32(m.signedCodeUnitLength)
                                      : quint32(m.signedCodeUnitLength);
}
// The index after the stretch, in 64 bits so that it cannot wrap.
constexpr qint64
VKTCUIndexToHTMLLocationMappingGetMaxCodeUnitIndex(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    return qint64(m.codeUnitIndex) + VKTCUIndexToHTMLLocationMappingGetCodeUnitLength(m);
}
constexpr bool VKTCUIndexToHTMLLocationMappingIsAtomic(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    return m.signedCodeUnitLength < 0;
}
constexpr bool VKTCUIndexToHTMLLocationMappingIsText(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    return m.signedCodeUnitLength >= 0;
}
constexpr bool VKTCUIndexToHTMLLocationMappingIsElementGap(VKTCodeUnitIndexToHTMLLocationMapping m)
{
    return VKTCUIndexToHTMLLocationMappingIsAtomic(m) && m.endElementID >= 0
        && m.endElementID != m.startElementID;
}
constexpr bool
VKTCUIndexToHTMLLocationMappingIsCodeUnitIndexWithin(VKTCodeUnitIndexToHTMLLocationMapping m,
                                                     quint32 index)
{
    return m.codeUnitIndex <= index
        && qint64(index) < VKTCUIndexToHTMLLocationMappingGetMaxCodeUnitIndex(m);
}
// The location before (position 0) or after (any other position) code unit \a codeUnitIndex of the
// stretch. A text stretch needs an index at or after its first code unit (a hard assertion, "Did
// not expect negative delta offset"). Inside a separator the location before is the end of the
// element before it and the location after the start of the element after it.
VKTHTMLLocation
VKTCUIndexToHTMLLocationMappingGetHTMLLocation(VKTCodeUnitIndexToHTMLLocationMapping m,
                                               quint32 codeUnitIndex, VKTLocationPosition position);
// Debugging text of the stretch.
QString VKTStringFromCUIndexToHTMLLocationMapping(VKTCodeUnitIndexToHTMLLocationMapping m);
// The same through a pointer; "NULL" for none.
QString
VKTStringFromCUIndexToHTMLLocationMappingRef(const VKTCodeUnitIndexToHTMLLocationMapping *m);

// HTML element to code unit.

// An element holding text: next = index + length (kept to 31 bits, as stored).
[[nodiscard]] constexpr VKTHTMLElementToCodeUnitIndexMapping
VKTHTMLElementToCUIndexMappingMakeTextNode(VKTElementID elementID, quint32 codeUnitIndex,
                                           quint32 codeUnitLength)
{
    return { elementID, codeUnitIndex, qint32(codeUnitIndex + codeUnitLength) };
}
// Any other element: the next index stored bitwise inverted. A next index smaller than the index
// is a hard assertion ("nextCodeUnitIndex %u must be equal to or greater than codeUnitIndex %u").
VKTHTMLElementToCodeUnitIndexMapping
VKTHTMLElementToCUIndexMappingMakeElementNode(VKTElementID elementID, quint32 codeUnitIndex,
                                              quint32 nextCodeUnitIndex);
[[nodiscard]] constexpr VKTHTMLElementToCodeUnitIndexMapping
VKTHTMLElementToCUIndexMappingMakeNone()
{
    return {};
}
constexpr bool VKTHTMLElementToCUIndexMappingIsNone(VKTHTMLElementToCodeUnitIndexMapping m)
{
    return m == VKTHTMLElementToCUIndexMappingMakeNone();
}
constexpr VKTElementID
VKTHTMLElementToCUIndexMappingGetElementID(VKTHTMLElementToCodeUnitIndexMapping m)
{
    return m.elementID;
}
constexpr quint32
VKTHTMLElementToCUIndexMappingGetCodeUnitIndex(VKTHTMLElementToCodeUnitIndexMapping m)
{
    return m.codeUnitIndex;
}
constexpr bool VKTHTMLElementToCUIndexMappingHasTextNode(VKTHTMLElementToCodeUnitIndexMapping m)
{
    return m.encodedNextCodeUnitIndex >= 0;
}
constexpr quint32
VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(VKTHTMLElementToCodeUnitIndexMapping m)
{
    return m.encodedNextCodeUnitIndex >= 0 ? quint32(m.encodedNextCodeUnitIndex)
                                           : ~quint32(m.encodedNextCodeUnitIndex);
}
// Next index minus index (unsigned, as stored).
constexpr quint32
VKTHTMLElementToCUIndexMappingGetCodeUnitLength(VKTHTMLElementToCodeUnitIndexMapping m)
{
    return VKTHTMLElementToCUIndexMappingGetNextCodeUnitIndex(m) - m.codeUnitIndex;
}
// The code-unit index a location in the element denotes: a text offset is clamped to the text,
// or in an element without text snaps to the nearer end (a tie to the start); the element's start
// gives its index and any other element location its next index.
quint32 VKTHTMLElementToCUIndexMappingGetCodeUnitIndexForHTMLLocation(
    VKTHTMLElementToCodeUnitIndexMapping m, VKTHTMLLocation location);
QString VKTStringFromHTMLElementToCUIndexMapping(VKTHTMLElementToCodeUnitIndexMapping m);
QString VKTStringFromHTMLElementToCUIndexMappingRef(const VKTHTMLElementToCodeUnitIndexMapping *m);
