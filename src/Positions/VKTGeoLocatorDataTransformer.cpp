/*
 * Writes a geographic locator as six doubles and one 64-bit integer without field marks, and
 * rebuilds it by fixed offsets, so both methods must keep the same field order.
 */
#include "Positions/VKTGeoLocatorDataTransformer.h"

#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTLocatorType.h"
#include "Positions/VKTRecordBytes_p.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTGeoLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTGeoLocator");
}

QByteArray VKTGeoLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    // An exact type match: even a subclass of the geographic locator gets an empty payload.
    if (typeid(locator) != typeid(VKTGeoLocator))
        return {};
    const auto &geo = static_cast<const VKTGeoLocator &>(locator);
    QByteArray payload;
    appendDouble(payload, geo.latitude());
    appendDouble(payload, geo.longitude());
    appendDouble(payload, geo.targetAltitude());
    appendDouble(payload, geo.heading());
    appendDouble(payload, geo.distance());
    appendDouble(payload, geo.pitch());
    append<qint64>(payload, geo.targetAltitudeMode());
    return payload;
}

std::unique_ptr<VKTLocator>
VKTGeoLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    // The altitude mode is stored last, at 5 + 6 * 8 = 53, but is the constructor's fourth
    // argument, so the offsets here do not rise in step.
    return std::make_unique<VKTGeoLocator>(readDouble(record, 5), readDouble(record, 13),
                                           readDouble(record, 21), read<qint64>(record, 53),
                                           readDouble(record, 29), readDouble(record, 37),
                                           readDouble(record, 45));
}
