/*
 * Registers a transformer that tells whether a collection has elements, testing the kinds of value
 * in turn until one matches.
 */
#include "Interface/VKTIsNotEmptyTransformer.h"

#include "Interface/VKTValueTransformerSupport_p.h"

#include "Platform/Foundation/ObjectValue.h"

#include <QVariantHash>
#include <QVariantMap>

#include <memory>

namespace {

// The comma expression runs the registration for its effect and yields true, so it happens as this
// file's statics are initialized.
[[maybe_unused]] const bool isNotEmptyTransformerRegistered
    = (VKTIsNotEmptyTransformer::registerTransformer(), true);

} // namespace

void VKTIsNotEmptyTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<VKTIsNotEmptyTransformer>(), transformerName());
}

QVariant VKTIsNotEmptyTransformer::transformedValue(const QVariant &value) const
{
    if (VKTValueTransformerSupport::isEmptyValue(value))
        return false;
    if (Platform::isBindingMarker(value))
        return value;
    if (Platform::ToMany::isToMany(value))
        return Platform::ToMany::count(value) != 0;
    if (value.typeId() == QMetaType::QVariantMap)
        return !value.toMap().isEmpty();
    if (value.typeId() == QMetaType::QVariantHash)
        return !value.toHash().isEmpty();
    // Raises an exception, which is why no return follows.
    VKTValueTransformerSupport::cannotTransform(value);
}
