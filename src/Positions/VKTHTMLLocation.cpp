#include "Positions/VKTHTMLLocation.h"

#include "Platform/Foundation/Assertions.h"

quint32 VKTHTMLLocationGetTextOffset(VKTHTMLLocation location)
{
    TAVREL_ASSERT(VKTHTMLLocationIsText(location),
                  QStringLiteral("VKTHTMLLocationIsText must return YES for location"));
    return quint32(location._offsetValue);
}

VKTElementLocation VKTHTMLLocationGetElementLocation(VKTHTMLLocation location)
{
    TAVREL_ASSERT(VKTHTMLLocationIsElement(location),
                  QStringLiteral("VKTHTMLLocationIsElement must return YES for location"));
    TAVREL_ASSERT(location._offsetValue == VKTElementLocationAtStart
                      || location._offsetValue == VKTElementLocationAtEnd,
                  QStringLiteral("Offset value is invalid"));
    return VKTElementLocation(location._offsetValue);
}

bool VKTHTMLLocationIsAtElementStart(VKTHTMLLocation location)
{
    return VKTHTMLLocationGetElementLocation(location) == VKTElementLocationAtStart;
}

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
    return { element, QVariant::fromValue(qint32(VKTHTMLLocationGetElementLocation(location))) };
}

namespace VKTHTMLLocationBoxing {

QVariant valueWithHTMLLocation(VKTHTMLLocation location)
{
    return QVariant::fromValue(location);
}

VKTHTMLLocation HTMLLocationValue(const QVariant &value)
{
    return value.value<VKTHTMLLocation>();
}

} // namespace VKTHTMLLocationBoxing
