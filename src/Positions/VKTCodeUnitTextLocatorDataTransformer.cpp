/*
 * Packs a code-unit range into sixteen bytes of a locator record and rebuilds the locator from
 * them; both methods must keep the same field order and widths.
 */
#include "Positions/VKTCodeUnitTextLocatorDataTransformer.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTLocatorType.h"
#include "Positions/VKTRecordBytes_p.h"

#include "Platform/Foundation/Range.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTCodeUnitTextLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTCodeUnitTextLocator");
}

QByteArray VKTCodeUnitTextLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    // Subclasses are refused with an empty payload too, since reading the record back gives only
    // the base class.
    if (typeid(locator) != typeid(VKTCodeUnitTextLocator))
        return {};
    const auto &text = static_cast<const VKTCodeUnitTextLocator &>(locator);
    QByteArray payload;
    append<quint64>(payload, quint64(text.codeUnitRange().location));
    append<quint64>(payload, quint64(text.codeUnitRange().length));
    return payload;
}

std::unique_ptr<VKTLocator>
VKTCodeUnitTextLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    // Keeps both reads inside the record: location in bytes 5 to 12, length in 13 to 20. Bytes
    // after those are ignored.
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    return VKTCodeUnitTextLocator::locatorWithCodeUnitRange(
        Platform::Range(qint64(read<quint64>(record, 5)), qint64(read<quint64>(record, 13))));
}
