/*
 * Answers false for nil, hands numbers and binding markers back as they are, and registers itself
 * by name through a static initialiser.
 */
#include "Externals/WZFoundation/Common/WZNilOrNoTransformer.h"

#include "Externals/WZFoundation/Common/WZValueTransformerSupport_p.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Foundation/ObjectValue.h"

#include <memory>

namespace {

[[maybe_unused]] const bool registered = (WZNilOrNoTransformer::registerTransformer(), true);

} // namespace

QVariant WZNilOrNoTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return false;
    if (Platform::isBindingMarker(value) || Platform::Numbers::isNumber(value))
        return value;
    // This call is declared noreturn, so the function needs no return value on this path.
    WZValueTransformerSupport::cannotTransform(value);
}

void WZNilOrNoTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<WZNilOrNoTransformer>(), WZNilOrNoTransformerName);
}
