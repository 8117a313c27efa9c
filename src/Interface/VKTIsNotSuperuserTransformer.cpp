/*
 * Registers a transformer that drops the super user from an array of stored objects.
 * transformedValue() first decides from the kind of value and its first element whether to filter
 * at all, then tests each element through superuserFilterUUIDOf().
 */
#include "Interface/VKTIsNotSuperuserTransformer.h"

#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/Model/VKTUser.h"

#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QUuid>

#include <memory>
#include <optional>

namespace {

[[maybe_unused]] const bool isNotSuperuserTransformerRegistered
    = (VKTIsNotSuperuserTransformer::registerTransformer(), true);

// The UUID an element answers: a stored object's "uuidData"; none for other values.
std::optional<QUuid> superuserFilterUUIDOf(const QVariant &element)
{
    // The entity is asked for the attribute first, so an object without "uuidData" gives no UUID
    // instead of being read for a key it lacks.
    auto *object = Platform::objectCast<Platform::ManagedObject>(element);
    if (!object || !object->entity().hasAttribute(QStringLiteral("uuidData")))
        return std::nullopt;
    return VKTModelObject::UUIDFromData(object->value(QStringLiteral("uuidData")).toByteArray());
}

} // namespace

void VKTIsNotSuperuserTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<VKTIsNotSuperuserTransformer>(), transformerName());
}

QVariant VKTIsNotSuperuserTransformer::transformedValue(const QVariant &value) const
{
    if (Platform::ToMany::kind(value) != Platform::ToMany::Kind::Array)
        return value;
    const QVariantList elements = Platform::ToMany::elements(value);
    // The empty test must come first, since constFirst() needs an element.
    if (elements.isEmpty() || !superuserFilterUUIDOf(elements.constFirst()))
        return value;
    QVariantList kept;
    for (const QVariant &element : elements) {
        const std::optional<QUuid> uuid = superuserFilterUUIDOf(element);
        // Testing !uuid first guards the dereference and keeps elements without a UUID.
        if (!uuid || *uuid != VKTUser::superUserUUID())
            kept.append(element);
    }
    return Platform::ToMany::withElements(value, kept);
}
