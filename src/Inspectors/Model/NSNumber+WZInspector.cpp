/*
 * Turns stored numbers into display words by reading them as unsigned values and looking up the
 * title, with "Undefined" standing in where the table has none.
 */
#include "Inspectors/Model/NSNumber+WZInspector.h"

#include "Inspectors/Model/VKTInspectorWords_p.h"

namespace WZInspector {

QString booleanStringValue(const QVariant &number)
{
    // Reals are compared with zero directly, because unsignedValue() truncates: 0.5 would become 0
    // and read as "No", where here it gives "Yes".
    const bool real = number.typeId() == QMetaType::Double || number.typeId() == QMetaType::Float;
    const bool value
        = real ? number.toDouble() != 0 : VKTInspectorWords::unsignedValue(number) != 0;
    return value ? VKTInspectorWords::yes() : VKTInspectorWords::no();
}

QString relationFormalTypeStringValue(const QVariant &number)
{
    return VKTInspectorWords::formalTypeTitle(VKTInspectorWords::unsignedValue(number))
        .value_or(VKTInspectorWords::undefined());
}

QString relationLineStyleStringValue(const QVariant &number)
{
    return VKTInspectorWords::lineStyleTitle(VKTInspectorWords::unsignedValue(number))
        .value_or(VKTInspectorWords::undefined());
}

QString relationLayoutDirectionStringValue(const QVariant &number)
{
    return VKTInspectorWords::layoutDirectionTitle(VKTInspectorWords::unsignedValue(number))
        .value_or(VKTInspectorWords::undefined());
}

} // namespace WZInspector
