/*
 * Scales a value against a settable maximum: 3 of 4 gives 75.0.
 */
#include "Interface/VKTPercentValueTransformer.h"

QVariant VKTPercentValueTransformer::transformedValue(const QVariant &value) const
{
    const double maximum = m_maximumValue.toDouble();
    // Guards the division; an unset maximum also reads as 0 here.
    if (maximum == 0)
        return 0;
    return value.toDouble() / maximum * 100;
}
