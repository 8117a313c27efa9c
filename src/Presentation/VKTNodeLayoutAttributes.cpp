/*
 * Compares two sets of node layout attributes by value and moves them in and out of a QVariant,
 * checking the stored type before unboxing.
 */
#include "Presentation/VKTNodeLayoutAttributes.h"

bool VKTNodeLayoutAttributesEquals(const VKTNodeLayoutAttributes &a,
                                   const VKTNodeLayoutAttributes &b)
{
    return a.height == b.height && a.width == b.width && a.x == b.x && a.y == b.y
        && a.positionedManually == b.positionedManually && a.resizedManually == b.resizedManually
        && a.zIndex == b.zIndex && a.showsComment == b.showsComment
        && a.showsPreview == b.showsPreview;
}

namespace VKTNodeLayoutAttributesBoxing {

QVariant valueWithNodeLayoutAttributes(const VKTNodeLayoutAttributes &attributes)
{
    return QVariant::fromValue(attributes);
}

VKTNodeLayoutAttributes nodeLayoutAttributesValue(const QVariant &value)
{
    // The types have to match exactly, so QVariant never attempts a conversion; an invalid variant
    // or one holding an int gives the default-constructed value.
    if (value.metaType() != QMetaType::fromType<VKTNodeLayoutAttributes>())
        return {};
    return value.value<VKTNodeLayoutAttributes>();
}

} // namespace VKTNodeLayoutAttributesBoxing
