/*
 * Pairs a value with its maximum, putting 0 for nil: nil with a maximum of 50 gives (0, 50).
 */
#include "Interface/VKTMaximumValueTransformer.h"

#include "Platform/Foundation/ObjectValue.h"

#include <QVariantList>

QVariant VKTMaximumValueTransformer::transformedValue(const QVariant &value) const
{
    const auto orZero
        = [](const QVariant &number) { return Platform::isNil(number) ? QVariant(0) : number; };
    return QVariantList { orZero(value), orZero(m_maximumValue) };
}
