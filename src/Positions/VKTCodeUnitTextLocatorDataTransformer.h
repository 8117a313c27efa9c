#pragma once

#include "Positions/VKTLocatorPayloadTransformer.h"

/*!
    \brief The payload of the locator record (type 7) of a code-unit text locator: the code-unit
    range's location and length, unsigned 64-bit each: 16 bytes at offset 5 of the record. Used only
    by VKTLocatorDataTransformer.
*/
class VKTCodeUnitTextLocatorDataTransformer : public VKTLocatorPayloadTransformer
{
public:
    static constexpr qsizetype payloadSize = 16;

    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
