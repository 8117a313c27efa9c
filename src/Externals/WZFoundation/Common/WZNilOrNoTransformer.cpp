#include "Externals/WZFoundation/Common/WZNilOrNoTransformer.h"

#include "Externals/WZFoundation/Common/WZValueTransformerSupport_p.h"
#include "Platform/Foundation/ObjectValue.h"

#include <memory>

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

[[maybe_unused]] const bool registered = (WZNilOrNoTransformer::registerTransformer(), true);

} // namespace

QVariant WZNilOrNoTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return false;
    if (Platform::isBindingMarker(value) || isNumber(value))
        return value;
    WZValueTransformerSupport::cannotTransform(value);
}

void WZNilOrNoTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<WZNilOrNoTransformer>(), WZNilOrNoTransformerName);
}
