#pragma once

#include "Positions/VKTLocatorPayloadTransformer.h"

/*!
    \brief The payload of the locator record (type 2) of a image rectangle locator: the rectangle's
    origin x, origin y, width and height as doubles, then the page index: 40 bytes at offset 5 of
   the record. Used only by VKTLocatorDataTransformer.
*/
class VKTImageRectLocatorDataTransformer : public VKTLocatorPayloadTransformer
{
public:
    static constexpr qsizetype payloadSize = 40;

    QString transformedValueClassName() const override;

    QByteArray payloadForLocator(const VKTLocator &locator) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const override;
};
