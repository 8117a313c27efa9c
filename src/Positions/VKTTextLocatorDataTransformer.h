#pragma once

#include "Positions/VKTLocatorPayloadTransformer.h"

/*!
    \brief The payload of the locator record (type 8) of a text locator: the HTML range (start
    element ID unsigned 32-bit, start offset value signed 32-bit, the same for the end), then the
    natural range's location and length, unsigned 64-bit each; the flag legacyRangeDetected is not
    kept: 32 bytes at offset 5 of the record. Used only by VKTLocatorDataTransformer.
*/
class VKTTextLocatorDataTransformer : public VKTLocatorPayloadTransformer
{
public:
    static constexpr qsizetype payloadSize = 32;

    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
