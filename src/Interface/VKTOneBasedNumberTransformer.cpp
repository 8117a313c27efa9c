/*
 * Both directions run through one helper that differs only in the sign of its step, so empty
 * values, markers and unusable types are treated alike each way. The file-level constant registers
 * an instance while the program's globals are initialised.
 */
#include "Interface/VKTOneBasedNumberTransformer.h"

#include "Interface/VKTValueTransformerSupport_p.h"

#include "Platform/Foundation/ObjectValue.h"

#include <limits>
#include <memory>

namespace {

[[maybe_unused]] const bool oneBasedNumberTransformerRegistered
    = (VKTOneBasedNumberTransformer::registerTransformer(), true);

QVariant shiftedByOne(const QVariant &value, qint64 step)
{
    // Empty values and markers leave before the conversion, so neither reaches the refusal below.
    if (VKTValueTransformerSupport::isEmptyValue(value))
        return false;
    if (Platform::isBindingMarker(value))
        return value;
    const std::optional<qint64> integer = VKTValueTransformerSupport::integerValue(value);
    if (!integer)
        VKTValueTransformerSupport::cannotTransform(value);
    // The 64-bit limits stay put because stepping past them is signed overflow, which is
    // undefined; the largest value therefore maps to itself.
    if (step > 0 && *integer == std::numeric_limits<qint64>::max())
        return *integer;
    if (step < 0 && *integer == std::numeric_limits<qint64>::min())
        return *integer;
    return *integer + step;
}

} // namespace

void VKTOneBasedNumberTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<VKTOneBasedNumberTransformer>(), transformerName());
}

QVariant VKTOneBasedNumberTransformer::transformedValue(const QVariant &value) const
{
    return shiftedByOne(value, 1);
}

QVariant VKTOneBasedNumberTransformer::reverseTransformedValue(const QVariant &value) const
{
    return shiftedByOne(value, -1);
}
