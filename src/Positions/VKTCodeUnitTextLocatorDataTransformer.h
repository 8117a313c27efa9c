#pragma once

#include "Positions/VKTLocatorDataTransformer.h"

/*!
    \brief The payload of the locator record (type 7) of a code-unit text locator: the code-unit
   range's location and length, unsigned 64-bit each: 16 bytes at offset 5 of the record. Used only
   by VKTLocatorDataTransformer.
*/
class VKTCodeUnitTextLocatorDataTransformer : public VKTLocatorDataTransformer
{
public:
    static constexpr qsizetype payloadSize = 16;

    // The payload alone, without the header; an invalid QVariant for another kind.
    QVariant transformedValue(const QVariant &value) const override;
    // A new VKTCodeUnitTextLocator from a whole record.
    QVariant reverseTransformedValue(const QVariant &value) const override;
    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
