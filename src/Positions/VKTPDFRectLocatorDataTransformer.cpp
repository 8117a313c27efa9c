/*
 * Writes a PDF rectangle locator as the fixed payload of its record and reads it back, with one
 * field order shared by both directions. The reader is given the whole record, so its offsets also
 * count the bytes before the payload.
 */
#include "Positions/VKTPDFRectLocatorDataTransformer.h"

#include "Positions/VKTLocatorType.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTRecordBytes_p.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTPDFRectLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTPDFRectLocator");
}

QByteArray VKTPDFRectLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    // An exact class test: a subclass gets an empty payload too, and the static_cast below relies
    // on it.
    if (typeid(locator) != typeid(VKTPDFRectLocator))
        return {};
    const auto &rect = static_cast<const VKTPDFRectLocator &>(locator);
    QByteArray payload;
    append<quint64>(payload, rect.pageIndex());
    appendDouble(payload, rect.rect().origin.x);
    appendDouble(payload, rect.rect().origin.y);
    appendDouble(payload, rect.rect().size.width);
    appendDouble(payload, rect.rect().size.height);
    return payload;
}

std::unique_ptr<VKTLocator>
VKTPDFRectLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    // The last double starts at 37 and takes 8 bytes, so a record under 45 bytes yields null
    // before anything is read.
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    return std::make_unique<VKTPDFRectLocator>(
        read<quint64>(record, 5),
        Platform::Rect(readDouble(record, 13), readDouble(record, 21), readDouble(record, 29),
                       readDouble(record, 37)));
}
