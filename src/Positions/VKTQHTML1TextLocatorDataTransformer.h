#pragma once

#include "Positions/VKTLocatorPayloadTransformer.h"

/*!
    \brief The payload of the locator record (type 6) of a QHTML1 text locator: the natural range's
    location and length, unsigned 64-bit each: 16 bytes at offset 5 of the record. Used only by
    VKTLocatorDataTransformer.
*/
class VKTQHTML1TextLocatorDataTransformer : public VKTLocatorPayloadTransformer
{
public:
    static constexpr qsizetype payloadSize = 16;

    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
