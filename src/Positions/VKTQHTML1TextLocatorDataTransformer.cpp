/*
 * Converts between a QHTML1 text locator and its stored pair of integers, location first and
 * length second. Writing and reading must keep this order and width in step.
 */
#include "Positions/VKTQHTML1TextLocatorDataTransformer.h"

#include "Positions/VKTLocatorType.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTRecordBytes_p.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTQHTML1TextLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTQHTML1TextLocator");
}

QByteArray VKTQHTML1TextLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    // Matches the exact class, so a subclass gets an empty payload instead of being written as its
    // base.
    if (typeid(locator) != typeid(VKTQHTML1TextLocator))
        return {};
    const auto &text = static_cast<const VKTQHTML1TextLocator &>(locator);
    QByteArray payload;
    append<quint64>(payload, text.naturalRange().location);
    append<quint64>(payload, text.naturalRange().length);
    return payload;
}

std::unique_ptr<VKTLocator>
VKTQHTML1TextLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    // Offsets count from the start of the record, not of the payload: the length follows the
    // 8-byte location, at 5 + 8 = 13.
    return VKTQHTML1TextLocator::locatorWithNaturalRange(
        VKTNaturalRangeMake(read<quint64>(record, 5), read<quint64>(record, 13)));
}
