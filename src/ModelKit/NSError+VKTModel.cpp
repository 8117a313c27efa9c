/*
 * Rebuilds an error entry by entry so that managed objects under the platform's validation keys
 * are replaced by their IDs. Nested errors go through the same function, and the original error is
 * left as it was.
 */
#include "ModelKit/NSError+VKTModel.h"

#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObject.h"

namespace VKTModel {

namespace {

Platform::ManagedObject *managedObject(const QVariant &value)
{
    // Gives null for a value that holds no managed object; the callers below use that as their
    // test.
    return Platform::objectCast<Platform::ManagedObject>(value);
}

QVariant idOf(const QVariant &value)
{
    if (Platform::ManagedObject *object = managedObject(value))
        return QVariant::fromValue(object->objectID());
    return value; // already an ID, or something else
}

} // namespace

Platform::Error safeError(const Platform::Error &error)
{
    if (error.isNull())
        return error;
    QVariantMap info;
    const QVariantMap original = error.userInfo();
    for (auto it = original.constBegin(); it != original.constEnd(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        // Details are converted one by one in their order, each with its own nested errors.
        if (key == Platform::DetailedErrorsKey) {
            QList<Platform::Error> safe;
            for (const Platform::Error &detail : value.value<QList<Platform::Error>>())
                safe.append(safeError(detail));
            info.insert(key, QVariant::fromValue(safe));
        } else if (key == Platform::ValidationObjectErrorKey) {
            // The entry moves to a new key, so code reading the copy finds nothing under the
            // original one.
            info.insert(VKTValidationObjectIDErrorKey, idOf(value));
        } else if (key == Platform::ValidationValueErrorKey) {
            // Here the key stays, and a plain value such as a string or number passes unchanged.
            info.insert(key, managedObject(value) ? idOf(value) : value);
        } else if (key == Platform::AffectedObjectsErrorKey) {
            QList<Platform::ObjectID> ids;
            QVariantList elements = value.toList();
            // The objects may come as an ObjectList instead of a variant list; both are brought
            // into one form for the loop below.
            if (value.canConvert<Platform::ObjectList>()) {
                elements.clear();
                for (Platform::Object *object : value.value<Platform::ObjectList>())
                    elements.append(Platform::objectVariant(object));
            }
            // Elements that are neither a managed object nor an ID are dropped, so the ID list can
            // be shorter than the original.
            for (const QVariant &element : elements) {
                if (Platform::ManagedObject *object = managedObject(element))
                    ids.append(object->objectID());
                else if (element.canConvert<Platform::ObjectID>())
                    ids.append(element.value<Platform::ObjectID>());
            }
            info.insert(VKTAffectedObjectIDsErrorKey, QVariant::fromValue(ids));
        } else if (key == Platform::UnderlyingErrorKey) {
            info.insert(key, QVariant::fromValue(safeError(value.value<Platform::Error>())));
        } else {
            info.insert(key, value);
        }
    }
    return Platform::Error(error.domain(), error.code(), info);
}

} // namespace VKTModel
