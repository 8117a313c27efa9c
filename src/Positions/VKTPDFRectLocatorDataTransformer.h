#pragma once

#include "Positions/VKTLocatorPayloadTransformer.h"

/*!
    \brief The payload of the locator record (type 4) of a PDF rectangle locator: the page index
    first, then the rectangle's origin x, origin y, width and height as doubles (the reverse of the
    image rectangle's order): 40 bytes at offset 5 of the record. Used only by
    VKTLocatorDataTransformer.
*/
class VKTPDFRectLocatorDataTransformer : public VKTLocatorPayloadTransformer
{
public:
    static constexpr qsizetype payloadSize = 40;

    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
