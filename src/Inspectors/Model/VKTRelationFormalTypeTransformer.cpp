/*
 * Finds the title of a stored formal type by testing the value for nil, marker, list and number in
 * that order, and leaves the words to VKTInspectorWords.
 */
#include "Inspectors/Model/VKTRelationFormalTypeTransformer.h"

#include "Inspectors/Model/VKTInspectorWords_p.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QVariantList>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

void VKTRelationFormalTypeTransformer::registerTransformer()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        setValueTransformer(std::make_shared<VKTRelationFormalTypeTransformer>(),
                            transformerName());
    });
}

QVariant VKTRelationFormalTypeTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return u""_s;
    if (Platform::isBindingMarker(value))
        return value;
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList titles;
        // Each element takes the whole path again, so a list of 0 and 2 gives "Symmetric" and
        // "Transitive" in that order, and nested lists keep their shape.
        for (const QVariant &element : value.toList())
            titles.append(transformedValue(element));
        return titles;
    }
    if (!VKTInspectorWords::isNumber(value))
        VKTInspectorWords::cannotTransform(value);
    const std::optional<QString> title
        = VKTInspectorWords::formalTypeTitle(VKTInspectorWords::unsignedValue(value));
    return title ? QVariant(*title) : QVariant();
}
