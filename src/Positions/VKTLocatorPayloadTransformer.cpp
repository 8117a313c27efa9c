/*
 * Adapts a kind's virtual payload functions to QVariant values; reading goes straight to
 * locatorFromCheckedRecord(), so the caller must have tested the header beforehand.
 */
#include "Positions/VKTLocatorPayloadTransformer.h"

QVariant VKTLocatorPayloadTransformer::transformedValue(const QVariant &value) const
{
    const VKTLocator *locator = locatorOfValue(value);
    if (!locator)
        return {};
    const QByteArray payload = payloadForLocator(*locator);
    return payload.isEmpty() ? QVariant() : QVariant(payload);
}

QVariant VKTLocatorPayloadTransformer::reverseTransformedValue(const QVariant &value) const
{
    if (value.metaType() != QMetaType::fromType<QByteArray>())
        return {};
    return valueOfLocator(locatorFromCheckedRecord(value.toByteArray()));
}
