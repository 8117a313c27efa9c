/*
 * Converts a line style to its title and back, using the same VKTInspectorWords titles in both
 * directions so that they cannot drift apart.
 */
#include "Inspectors/Model/VKTRelationLineStyleTransformer.h"

#include "Inspectors/Model/VKTInspectorWords_p.h"
#include "Platform/Foundation/ObjectValue.h"

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

void VKTRelationLineStyleTransformer::registerTransformer()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        setValueTransformer(std::make_shared<VKTRelationLineStyleTransformer>(), transformerName());
    });
}

QVariant VKTRelationLineStyleTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::isNil(value))
        return u""_s;
    if (Platform::isBindingMarker(value))
        return value;
    if (!VKTInspectorWords::isNumber(value))
        VKTInspectorWords::cannotTransform(value);
    const std::optional<QString> title
        = VKTInspectorWords::lineStyleTitle(VKTInspectorWords::unsignedValue(value));
    return title ? QVariant(*title) : QVariant();
}

QVariant VKTRelationLineStyleTransformer::reverseTransformedValue(const QVariant &value) const
{
    // Nil stays nil here, unlike in the forward direction, because the result is a stored number
    // and not text.
    if (Platform::isNil(value))
        return {};
    if (Platform::isBindingMarker(value))
        return value;
    if (value.typeId() != QMetaType::QString)
        VKTInspectorWords::cannotTransform(value);
    const QString title = value.toString();
    // Tries each style's title in turn: "Dashed" differs from the title of 0, equals that of 1,
    // and so returns 1 as a quint64. A style added to the titles must be added to this list too.
    for (quint64 style : { 0ULL, 1ULL }) {
        if (title == VKTInspectorWords::lineStyleTitle(style))
            return QVariant::fromValue(style);
    }
    return {};
}
