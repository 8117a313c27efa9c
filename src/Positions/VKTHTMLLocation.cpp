/*
 * Reads the two meanings held in a location's signed offset, text position or element edge, and
 * converts locations to strings, lists and boxed values. The accessors assert the kind before
 * reading; the description reads the field directly, so it can be used on a location of either
 * kind.
 */
#include "Positions/VKTHTMLLocation.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/PositionsLogging.h"

quint32 VKTHTMLLocationGetTextOffset(VKTHTMLLocation location)
{
    TAVREL_ASSERT(VKTHTMLLocationIsText(location),
                  QStringLiteral("VKTHTMLLocationIsText must return YES for location"));
    // The assertion has ruled out negative values, which this cast would turn into huge offsets.
    return quint32(location._offsetValue);
}

VKTElementLocation VKTHTMLLocationGetElementLocation(VKTHTMLLocation location)
{
    TAVREL_ASSERT(VKTHTMLLocationIsElement(location),
                  QStringLiteral("VKTHTMLLocationIsElement must return YES for location"));
    if (location._offsetValue != VKTElementLocationAtStart
        && location._offsetValue != VKTElementLocationAtEnd) {
        // Locations come from stored and exchanged positions: an offset below -2 is read as the
        // element's end (as its description and the code-unit lookup read it), never a failure.
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("Offset value is invalid: %1 / %2, read as the element's end")
                   .arg(location._elementID)
                   .arg(location._offsetValue);
        return VKTElementLocationAtEnd;
    }
    return VKTElementLocation(location._offsetValue);
}

// A text location fails the accessor's assertion instead of answering false, so test the kind
// first.
bool VKTHTMLLocationIsAtElementStart(VKTHTMLLocation location)
{
    return VKTHTMLLocationGetElementLocation(location) == VKTElementLocationAtStart;
}

// An offset of -7 answers true, because the accessor turns it into the end.
bool VKTHTMLLocationIsAtElementEnd(VKTHTMLLocation location)
{
    return VKTHTMLLocationGetElementLocation(location) == VKTElementLocationAtEnd;
}

QString VKTStringFromHTMLLocation(VKTHTMLLocation location)
{
    const QString element = QString::number(location._elementID) + QLatin1String(" / ");
    if (VKTHTMLLocationIsText(location))
        return element + QString::number(location._offsetValue);
    // A description must not fail, so an invalid element location reads as the end.
    if (location._offsetValue == VKTElementLocationAtStart)
        return element + QLatin1String("atStart");
    return element + QLatin1String("atEnd");
}

QVariantList VKTArrayFromHTMLLocation(VKTHTMLLocation location)
{
    const QVariant element = QVariant::fromValue(VKTHTMLLocationGetElementID(location));
    if (VKTHTMLLocationIsText(location))
        return { element, QVariant::fromValue(VKTHTMLLocationGetTextOffset(location)) };
    // The cast boxes a plain signed number instead of the enum type. An offset of -5 is listed as
    // -2, after the accessor's warning.
    return { element, QVariant::fromValue(qint32(VKTHTMLLocationGetElementLocation(location))) };
}

namespace VKTHTMLLocationBoxing {

QVariant valueWithHTMLLocation(VKTHTMLLocation location)
{
    return QVariant::fromValue(location);
}

VKTHTMLLocation HTMLLocationValue(const QVariant &value)
{
    // For a value of an unrelated type this yields a default-constructed location, and the member
    // defaults {0, 0} are the none location.
    return value.value<VKTHTMLLocation>();
}

} // namespace VKTHTMLLocationBoxing
