#pragma once

#include "Positions/VKTLocatorPayloadTransformer.h"

/*!
    \brief The payload of the locator record (type 5) of a time locator: the start's value (signed
    64-bit) and timescale (signed 32-bit), four fill bytes, the duration's value and timescale and
    four fill bytes; the fill is written as zero and ignored when read: 32 bytes at offset 5 of the
    record. Used only by VKTLocatorDataTransformer.
*/
class VKTTimeLocatorDataTransformer : public VKTLocatorPayloadTransformer
{
public:
    static constexpr qsizetype payloadSize = 32;

    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
