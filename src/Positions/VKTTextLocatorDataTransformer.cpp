/*
 * Turns a text locator into a fixed 32-byte little-endian payload and back. Writing produces the
 * payload alone, while reading takes the whole record, so read offsets are 5 higher than the
 * written positions.
 */
#include "Positions/VKTTextLocatorDataTransformer.h"

#include "Positions/VKTLocatorType.h"
#include "Positions/VKTRecordBytes_p.h"
#include "Positions/VKTTextLocator.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTTextLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTTextLocator");
}

QByteArray VKTTextLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    // A subclass is turned down too, with an empty payload.
    if (typeid(locator) != typeid(VKTTextLocator))
        return {};
    const auto &text = static_cast<const VKTTextLocator &>(locator);
    const VKTHTMLRange html = text.HTMLRange();
    QByteArray payload;
    // Field order and widths are the stored format and must match the reads below: four fields of
    // 4 bytes, then two of 8.
    append<quint32>(payload, html.startLocation._elementID);
    append<qint32>(payload, html.startLocation._offsetValue);
    append<quint32>(payload, html.endLocation._elementID);
    append<qint32>(payload, html.endLocation._offsetValue);
    append<quint64>(payload, text.naturalRange().location);
    append<quint64>(payload, text.naturalRange().length);
    return payload;
}

std::unique_ptr<VKTLocator>
VKTTextLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    // Needed before the reads, which do no bounds checks; the last one covers bytes 29 to 36.
    // Longer records pass, their extra bytes ignored.
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    VKTHTMLRange html;
    html.startLocation._elementID = read<quint32>(record, 5);
    html.startLocation._offsetValue = read<qint32>(record, 9);
    html.endLocation._elementID = read<quint32>(record, 13);
    html.endLocation._offsetValue = read<qint32>(record, 17);
    return VKTTextLocator::locatorWithHTMLRange(
        html, VKTNaturalRangeMake(read<quint64>(record, 21), read<quint64>(record, 29)));
}
