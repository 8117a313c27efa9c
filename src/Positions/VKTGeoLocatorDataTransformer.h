#pragma once

#include "Positions/VKTLocatorPayloadTransformer.h"

/*!
    \brief The payload of the locator record (type 1) of a geographic locator: latitude, longitude,
    target altitude, heading, distance and pitch as doubles, then the altitude mode as a signed
    64-bit number: 56 bytes at offset 5 of the record. Used only by VKTLocatorDataTransformer.
*/
class VKTGeoLocatorDataTransformer : public VKTLocatorPayloadTransformer
{
public:
    static constexpr qsizetype payloadSize = 56;

    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
