/*
 * Finds the title of a stored layout direction once nil and selection markers are out of the way,
 * with the words coming from VKTInspectorWords.
 */
#include "Inspectors/Model/VKTRelationLayoutDirectionTransformer.h"

#include "Inspectors/Model/VKTInspectorWords_p.h"
#include "Platform/Foundation/ObjectValue.h"

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

void VKTRelationLayoutDirectionTransformer::registerTransformer()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        setValueTransformer(std::make_shared<VKTRelationLayoutDirectionTransformer>(),
                            transformerName());
    });
}

QVariant VKTRelationLayoutDirectionTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return u""_s;
    // Markers must leave before the number test, which would otherwise treat them as values that
    // cannot be transformed.
    if (Platform::isBindingMarker(value))
        return value;
    if (!VKTInspectorWords::isNumber(value))
        VKTInspectorWords::cannotTransform(value);
    const std::optional<QString> title
        = VKTInspectorWords::layoutDirectionTitle(VKTInspectorWords::unsignedValue(value));
    // An unknown number gives an invalid QVariant, which callers can tell from the string returned
    // for nil.
    return title ? QVariant(*title) : QVariant();
}
