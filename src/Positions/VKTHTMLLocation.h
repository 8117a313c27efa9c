#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtGlobal>

// The numeric "id" of an element of a QHTML2 page; the body is 0.
using VKTElementID = quint32;

// A position of an element itself rather than inside its text. Stored in the negative range of a
// location's offset value; every other negative value is invalid.
enum VKTElementLocation : qint32 {
    VKTElementLocationAtStart = -1,
    VKTElementLocationAtEnd = -2,
};

/*!
    \brief A point in the DOM of a QHTML2 document: a numbered element and either a text offset
    inside it or the element's own start or end.

    A plain 8-byte structure passed by value. An offset value of zero or more is a text location
    (the offset inside the element's text, counted as the HTML lookup table counts it); -1 and -2
    are element locations. The none value is {0, 0}: element 0, text offset 0.

    \note Read the fields only through the functions below: they refuse to read a text offset out
    of an element location and the reverse. The make functions store what they are given, so an
    invalid element location fails only when it is read.
*/
struct VKTHTMLLocation
{
    quint32 _elementID = 0;
    qint32 _offsetValue = 0;
};
static_assert(sizeof(VKTHTMLLocation) == 8);

// The type encoding of a boxed HTML location.
inline constexpr char VKTHTMLLocationEncoding[] = "{_VKTHTMLLocation=Ii}";

[[nodiscard]] constexpr VKTHTMLLocation VKTHTMLLocationMakeWithTextOffset(VKTElementID elementID,
                                                                          quint32 offset)
{
    return { elementID, qint32(offset) };
}
[[nodiscard]] constexpr VKTHTMLLocation
VKTHTMLLocationMakeWithElementLocation(VKTElementID elementID, VKTElementLocation elementLocation)
{
    return { elementID, qint32(elementLocation) };
}
[[nodiscard]] constexpr VKTHTMLLocation VKTHTMLLocationMakeNone()
{
    return { 0, 0 };
}
constexpr bool VKTEqualHTMLLocations(VKTHTMLLocation a, VKTHTMLLocation b)
{
    return a._elementID == b._elementID && a._offsetValue == b._offsetValue;
}
constexpr bool VKTHTMLLocationEqualsNone(VKTHTMLLocation location)
{
    return VKTEqualHTMLLocations(location, VKTHTMLLocationMakeNone());
}
constexpr bool operator==(VKTHTMLLocation a, VKTHTMLLocation b)
{
    return VKTEqualHTMLLocations(a, b);
}
// A key of QHash and QSet, as the boxed value is a key of the platform's collections.
inline size_t qHash(VKTHTMLLocation location, size_t seed = 0) noexcept
{
    return qHashMulti(seed, location._elementID, location._offsetValue);
}
constexpr VKTElementID VKTHTMLLocationGetElementID(VKTHTMLLocation location)
{
    return location._elementID;
}
constexpr bool VKTHTMLLocationIsText(VKTHTMLLocation location)
{
    return location._offsetValue >= 0;
}
constexpr bool VKTHTMLLocationIsElement(VKTHTMLLocation location)
{
    return location._offsetValue < 0;
}

// The text offset. An element location fails a hard assertion ("VKTHTMLLocationIsText must
// return YES for location").
quint32 VKTHTMLLocationGetTextOffset(VKTHTMLLocation location);
// The element location, -1 or -2. A text location fails a hard assertion ("VKTHTMLLocationIsElement
// must return YES for location"); any other negative value (stored data) is read as the end, with
// a warning ("Offset value is invalid: …").
VKTElementLocation VKTHTMLLocationGetElementLocation(VKTHTMLLocation location);
// Whether the element location is at the element's start (end); as above.
bool VKTHTMLLocationIsAtElementStart(VKTHTMLLocation location);
bool VKTHTMLLocationIsAtElementEnd(VKTHTMLLocation location);

// For logs and descriptions: "7 / 12" for a text location, "7 / atStart" for the start of an
// element and "7 / atEnd" for any other element location. Never fails.
QString VKTStringFromHTMLLocation(VKTHTMLLocation location);
// The script form: [element ID, text offset] (both unsigned) or [element ID, element location]
// (signed, -1 or -2). An invalid element location fails the assertion of the accessors.
QVariantList VKTArrayFromHTMLLocation(VKTHTMLLocation location);

Q_DECLARE_METATYPE(VKTHTMLLocation)

// The boxed form: a value that collections and observations carry.
namespace VKTHTMLLocationBoxing {
QVariant valueWithHTMLLocation(VKTHTMLLocation location);
// The boxed location; a value that holds no HTML location answers the none location.
VKTHTMLLocation HTMLLocationValue(const QVariant &value);
} // namespace VKTHTMLLocationBoxing
