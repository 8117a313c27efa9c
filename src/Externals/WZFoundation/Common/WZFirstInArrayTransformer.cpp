/*
 * Turns an array into its first element and a value back into an array, dealing with nil and
 * binding markers before it looks at the value's kind.
 */
#include "Externals/WZFoundation/Common/WZFirstInArrayTransformer.h"

#include "Externals/WZFoundation/Common/WZValueTransformerSupport_p.h"
#include "Platform/Foundation/ObjectValue.h"

#include <memory>

namespace {

// The comma expression registers the transformer while this constant is being initialised; the
// variable exists only for that effect.
[[maybe_unused]] const bool registered = (WZFirstInArrayTransformer::registerTransformer(), true);

} // namespace

QVariant WZFirstInArrayTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return {};
    if (Platform::isBindingMarker(value))
        return value;
    if (Platform::ToMany::kind(value) != Platform::ToMany::Kind::Array)
        WZValueTransformerSupport::cannotTransform(value);
    const QVariantList elements = Platform::ToMany::elements(value);
    return elements.isEmpty() ? QVariant() : elements.first();
}

QVariant WZFirstInArrayTransformer::reverseTransformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return {};
    if (Platform::isBindingMarker(value))
        return value;
    // The value is not inspected, so an array is wrapped too: [1, 2] becomes [[1, 2]].
    return QVariantList { value };
}

void WZFirstInArrayTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<WZFirstInArrayTransformer>(),
                        WZFirstInArrayTransformerName);
}
