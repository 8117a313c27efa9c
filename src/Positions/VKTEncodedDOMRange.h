#pragma once

#include "Platform/Foundation/Range.h"

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtGlobal>

/*!
    \brief Positions of the live page as the page scripts and the program exchange them: an
    encoded DOM location names a point by the numeric ID of an element, the index of a text node
    among that element's children and an offset; an encoded DOM range (EDR) is a start and an end
    location; a mapped point pairs a location with the index it maps to.

    Plain structures passed by value. All fields are signed 64-bit numbers. The text forms are for
    logs and diagnostics only; stored data never uses them.
*/

// The element ID of no element and the text-node index of a point between an element's children.
inline constexpr qint64 VKTNoElementID = -1;
inline constexpr qint64 VKTNoTextNode = -1;

struct VKTEncodedDOMLocation
{
    qint64 elementID = 0;
    // The index of a text node among the element's child nodes, or VKTNoTextNode.
    qint64 textNodeIndex = 0;
    // In a text node: the offset in UTF-16 code units; else the index of the child after the point.
    qint64 offset = 0;
};
static_assert(sizeof(VKTEncodedDOMLocation) == 24);

struct VKTEncodedDOMRange
{
    qint64 startElementID = 0;
    qint64 startTextNodeIndex = 0;
    qint64 startOffset = 0;
    qint64 endElementID = 0;
    qint64 endTextNodeIndex = 0;
    qint64 endOffset = 0;
};
static_assert(sizeof(VKTEncodedDOMRange) == 48);

struct VKTEncodedDOMRangeMappedPoint
{
    qint64 elementID = 0;
    qint64 textNodeIndex = 0;
    qint64 offset = 0;
    // The index the location maps to (a code-unit index, for instance), or NotFound.
    qint64 index = 0;
};
static_assert(sizeof(VKTEncodedDOMRangeMappedPoint) == 32);

// The type encoding of a boxed encoded DOM range.
inline constexpr char VKTEncodedDOMRangeEncoding[] = "{_VKTEncodedDOMRange=qqqqqq}";

// Locations.
[[nodiscard]] constexpr VKTEncodedDOMLocation
VKTEncodedDOMLocationMake(qint64 elementID, qint64 textNodeIndex, qint64 offset)
{
    return { elementID, textNodeIndex, offset };
}
// (-1, -1, 0).
[[nodiscard]] constexpr VKTEncodedDOMLocation VKTEncodedDOMLocationMakeNone()
{
    return { VKTNoElementID, VKTNoTextNode, 0 };
}
constexpr bool VKTEncodedDOMLocationEquals(VKTEncodedDOMLocation a, VKTEncodedDOMLocation b)
{
    return a.elementID == b.elementID && a.textNodeIndex == b.textNodeIndex && a.offset == b.offset;
}
constexpr bool VKTEncodedDOMLocationEqualsNone(VKTEncodedDOMLocation location)
{
    return VKTEncodedDOMLocationEquals(location, VKTEncodedDOMLocationMakeNone());
}
constexpr bool VKTEncodedDOMLocationIsText(VKTEncodedDOMLocation location)
{
    return location.textNodeIndex != VKTNoTextNode;
}
constexpr VKTEncodedDOMLocation VKTEncodedDOMLocationFromEncodedDOMRangeStart(VKTEncodedDOMRange r)
{
    return { r.startElementID, r.startTextNodeIndex, r.startOffset };
}
constexpr VKTEncodedDOMLocation VKTEncodedDOMLocationFromEncodedDOMRangeEnd(VKTEncodedDOMRange r)
{
    return { r.endElementID, r.endTextNodeIndex, r.endOffset };
}
constexpr bool operator==(VKTEncodedDOMLocation a, VKTEncodedDOMLocation b)
{
    return VKTEncodedDOMLocationEquals(a, b);
}
// The order of the location map: element ID, then text-node index, then offset, all signed.
constexpr bool operator<(VKTEncodedDOMLocation a, VKTEncodedDOMLocation b)
{
    if (a.elementID != b.elementID)
        return a.elementID < b.elementID;
    if (a.textNodeIndex != b.textNodeIndex)
        return a.textNodeIndex < b.textNodeIndex;
    return a.offset < b.offset;
}

// "%li %li %li".
QString VKTStringFromEncodedDOMLocation(VKTEncodedDOMLocation location);
// The text form read back. Text that is not ASCII or lacks a number is logged and answers the
// none location; so does a null string (silently).
VKTEncodedDOMLocation VKTEncodedDOMLocationFromString(const QString &string);

// Ranges.
[[nodiscard]] constexpr VKTEncodedDOMRange
VKTEncodedDOMRangeMake(qint64 startElementID, qint64 startTextNodeIndex, qint64 startOffset,
                       qint64 endElementID, qint64 endTextNodeIndex, qint64 endOffset)
{
    return { startElementID, startTextNodeIndex, startOffset,
             endElementID,   endTextNodeIndex,   endOffset };
}
[[nodiscard]] constexpr VKTEncodedDOMRange
VKTEncodedDOMRangeMakeWithEncodedDOMLocations(VKTEncodedDOMLocation start,
                                              VKTEncodedDOMLocation end)
{
    return { start.elementID, start.textNodeIndex, start.offset,
             end.elementID,   end.textNodeIndex,   end.offset };
}
[[nodiscard]] constexpr VKTEncodedDOMRange
VKTEncodedDOMRangeMakeInsertionPoint(qint64 elementID, qint64 textNodeIndex, qint64 offset)
{
    return { elementID, textNodeIndex, offset, elementID, textNodeIndex, offset };
}
[[nodiscard]] constexpr VKTEncodedDOMRange
VKTEncodedDOMRangeMakeInsertionPointWithEncodedDOMLocation(VKTEncodedDOMLocation location)
{
    return VKTEncodedDOMRangeMakeInsertionPoint(location.elementID, location.textNodeIndex,
                                                location.offset);
}
[[nodiscard]] constexpr VKTEncodedDOMRange
VKTEncodedDOMRangeMakeInsertionPointFromRangeStart(VKTEncodedDOMRange range)
{
    return VKTEncodedDOMRangeMakeInsertionPointWithEncodedDOMLocation(
        VKTEncodedDOMLocationFromEncodedDOMRangeStart(range));
}
[[nodiscard]] constexpr VKTEncodedDOMRange
VKTEncodedDOMRangeMakeInsertionPointFromRangeEnd(VKTEncodedDOMRange range)
{
    return VKTEncodedDOMRangeMakeInsertionPointWithEncodedDOMLocation(
        VKTEncodedDOMLocationFromEncodedDOMRangeEnd(range));
}
constexpr bool VKTEncodedDOMRangeIsInsertionPoint(VKTEncodedDOMRange range)
{
    return range.startElementID == range.endElementID
        && range.startTextNodeIndex == range.endTextNodeIndex
        && range.startOffset == range.endOffset;
}
// (-1, -1, 0, -1, -1, 0).
[[nodiscard]] constexpr VKTEncodedDOMRange VKTEncodedDOMRangeMakeNone()
{
    return VKTEncodedDOMRangeMakeInsertionPoint(VKTNoElementID, VKTNoTextNode, 0);
}
constexpr bool VKTEncodedDOMRangeEquals(VKTEncodedDOMRange a, VKTEncodedDOMRange b)
{
    return a.startElementID == b.startElementID && a.startTextNodeIndex == b.startTextNodeIndex
        && a.startOffset == b.startOffset && a.endElementID == b.endElementID
        && a.endTextNodeIndex == b.endTextNodeIndex && a.endOffset == b.endOffset;
}
constexpr bool VKTEncodedDOMRangeEqualsNone(VKTEncodedDOMRange range)
{
    return VKTEncodedDOMRangeEquals(range, VKTEncodedDOMRangeMakeNone());
}
constexpr bool operator==(VKTEncodedDOMRange a, VKTEncodedDOMRange b)
{
    return VKTEncodedDOMRangeEquals(a, b);
}

// "%li %li %li --> %li %li %li".
QString VKTStringFromEncodedDOMRange(VKTEncodedDOMRange range);
// The text form read back, with the rules of VKTEncodedDOMLocationFromString.
VKTEncodedDOMRange VKTEncodedDOMRangeFromString(const QString &string);

// The script form handed to page scripts: six integer numbers in field order.
QVariantList VKTArrayFromEncodedDOMRange(VKTEncodedDOMRange range);
// A range read from a script array (a QVariantList of numbers) that a page script returned. An
// invalid value (no object, the script's undefined) answers the none range. Each number is
// truncated toward zero and kept to its low 64 bits; an array of fewer than six elements, an
// element that is not a number or a number that is not finite refuses the range: the none range,
// with a log line.
VKTEncodedDOMRange VKTEncodedDOMRangeFromWebScriptObject(const QVariant &object);
// The same from a JSON value of the page data (an array of numbers); undefined or null answers the
// none range.
VKTEncodedDOMRange VKTEncodedDOMRangeFromJSObject(const QJsonValue &object);

// Mapped points.
[[nodiscard]] constexpr VKTEncodedDOMRangeMappedPoint VKTEncodedDOMRangeMappedPointMakeNone()
{
    return { VKTNoElementID, VKTNoTextNode, 0, Platform::NotFound };
}
constexpr bool operator==(VKTEncodedDOMRangeMappedPoint a, VKTEncodedDOMRangeMappedPoint b)
{
    return a.elementID == b.elementID && a.textNodeIndex == b.textNodeIndex && a.offset == b.offset
        && a.index == b.index;
}
// "%li  %li  %li  -->  %li".
QString VKTStringFromEncodedDOMRangeMappedPoint(VKTEncodedDOMRangeMappedPoint point);

Q_DECLARE_METATYPE(VKTEncodedDOMRange)

// The boxed form; unboxing does not check the value's type beyond answering the zero range for a
// value that holds no encoded DOM range.
namespace VKTEncodedDOMRangeBoxing {
QVariant valueWithEncodedDOMRange(VKTEncodedDOMRange range);
VKTEncodedDOMRange encodedDOMRangeValue(const QVariant &value);
} // namespace VKTEncodedDOMRangeBoxing
