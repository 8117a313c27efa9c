#pragma once

#include "Positions/VKTLocatorDataTransformer.h"

/*!
    \brief The payload of the locator record (type 1) of a geographic locator: latitude, longitude,
   target altitude, heading, distance and pitch as doubles, then the altitude mode as a signed
   64-bit number: 56 bytes at offset 5 of the record. Used only by VKTLocatorDataTransformer.
*/
class VKTGeoLocatorDataTransformer : public VKTLocatorDataTransformer
{
public:
    static constexpr qsizetype payloadSize = 56;

    // The payload alone, without the header; an invalid QVariant for another kind.
    QVariant transformedValue(const QVariant &value) const override;
    // A new VKTGeoLocator from a whole record.
    QVariant reverseTransformedValue(const QVariant &value) const override;
    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
