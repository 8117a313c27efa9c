/*
 * Converts between truth values and the localised words, in both directions dealing with nil and
 * binding markers before the type check, which raises for other unsupported values.
 */
#include "Inspectors/Model/VKTBooleanStringTransformer.h"

#include "Inspectors/Model/NSNumber+WZInspector.h"
#include "Inspectors/Model/VKTInspectorWords_p.h"
#include "Platform/Foundation/ObjectValue.h"

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

void VKTBooleanStringTransformer::registerTransformer()
{
    // The flag makes later calls do nothing, even when several threads arrive together.
    static std::once_flag registered;
    std::call_once(registered, [] {
        setValueTransformer(std::make_shared<VKTBooleanStringTransformer>(), transformerName());
    });
}

QVariant VKTBooleanStringTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return u""_s;
    if (Platform::isBindingMarker(value))
        return value;
    if (!VKTInspectorWords::isNumber(value))
        VKTInspectorWords::cannotTransform(value);
    return WZInspector::booleanStringValue(value);
}

QVariant VKTBooleanStringTransformer::reverseTransformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return {};
    if (Platform::isBindingMarker(value))
        return value;
    if (value.typeId() != QMetaType::QString)
        VKTInspectorWords::cannotTransform(value);
    // Strings other than the word for yes are not rejected: in English "YES" gives true, while
    // "No", "maybe" and an empty string give false.
    return value.toString().compare(VKTInspectorWords::yes(), Qt::CaseInsensitive) == 0;
}
