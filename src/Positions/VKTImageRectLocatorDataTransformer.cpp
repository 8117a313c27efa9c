/*
 * Turns an image rectangle locator into its 40 payload bytes and back. Writing and reading share
 * one field order, so a change to either must be made in both.
 */
#include "Positions/VKTImageRectLocatorDataTransformer.h"

#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLocatorType.h"
#include "Positions/VKTRecordBytes_p.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTImageRectLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTImageRectLocator");
}

QByteArray VKTImageRectLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    // An exact type match: a subclass also gets an empty payload.
    if (typeid(locator) != typeid(VKTImageRectLocator))
        return {};
    const auto &image = static_cast<const VKTImageRectLocator &>(locator);
    QByteArray payload;
    appendDouble(payload, image.rect().origin.x);
    appendDouble(payload, image.rect().origin.y);
    appendDouble(payload, image.rect().size.width);
    appendDouble(payload, image.rect().size.height);
    append<quint64>(payload, image.pageIndex());
    return payload;
}

std::unique_ptr<VKTLocator>
VKTImageRectLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    // Ensures that the fixed offsets below stay inside the record; longer records are accepted.
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    // Four doubles from offset 5 put the page index at 5 + 4 * 8 = 37, ending at 45.
    return std::make_unique<VKTImageRectLocator>(
        read<quint64>(record, 37),
        Platform::Rect(readDouble(record, 5), readDouble(record, 13), readDouble(record, 21),
                       readDouble(record, 29)));
}
