/*
 * Gives grouping values common rules for hashing, comparing and printing, and lets predicates and
 * sort keys read objects by key. hashOf(), isSame() and describe() test for nil first, then for an
 * object, and treat the rest as plain values. Key joins hashOf() with isEqual(), so a change to
 * one must keep equal values hashing alike.
 */
#include "Interface/VKTGroupingValue_p.h"

#include "Externals/WZFoundation/Observations/WZEqual.h"

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/VariantHash.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObject.h"

namespace VKTGroupingValue {

size_t hashOf(const QVariant &value, size_t seed)
{
    // All values that count as nil share one hash for a given seed. The call is qualified because
    // this namespace's own qHash(Key) hides the global overloads.
    if (Platform::isNil(value))
        return QT_PREPEND_NAMESPACE(qHash)(0, seed);
    // Hashing the address keeps an object's hash the same while its attributes change.
    if (Platform::Object *object = Platform::objectFromVariant(value))
        return QT_PREPEND_NAMESPACE(qHash)(reinterpret_cast<quintptr>(object), seed);
    return ::qHash(value, seed);
}

bool isEqual(const QVariant &a, const QVariant &b)
{
    return WZEqual(a, b);
}

bool isSame(const QVariant &a, const QVariant &b)
{
    const bool aNil = Platform::isNil(a);
    const bool bNil = Platform::isNil(b);
    if (aNil || bNil)
        return aNil && bNil;
    Platform::Object *aObject = Platform::objectFromVariant(a);
    Platform::Object *bObject = Platform::objectFromVariant(b);
    // An object against a plain value leaves one pointer null, so the answer is false without
    // reaching WZEqual().
    if (aObject || bObject)
        return aObject == bObject;
    return WZEqual(a, b);
}

QString describe(const QVariant &value)
{
    if (Platform::isNil(value))
        return QStringLiteral("(null)");
    // Tried before the general object case, which would print the description instead of the
    // identifier.
    if (auto *managed = Platform::objectCast<Platform::ManagedObject>(value))
        return managed->objectID().uriRepresentation().toString();
    if (Platform::Object *object = Platform::objectFromVariant(value))
        return object->description();
    return value.toString();
}

} // namespace VKTGroupingValue

namespace {

class ObjectKeyValueAccess : public Platform::KeyValueAccess
{
public:
    QVariant valueForKey(const QVariant &object, const QString &key) const override
    {
        // Answered before the object test, so "self" also works on plain values; with other keys
        // those give an invalid QVariant.
        if (key == QLatin1String("self"))
            return object;
        Platform::Object *target = Platform::objectFromVariant(object);
        if (!target)
            return {};
        const QVariant value = target->valueForKey(key);
        // A to-many as the list the comparisons walk ("ANY labels.name == …"), as the store's
        // own reading gives it.
        if (Platform::ToMany::isToMany(value))
            return Platform::ToMany::elements(value);
        return value;
    }
    QVariant comparableValue(const QVariant &value) const override
    {
        // Stored objects are compared by identifier here, not by pointer as in isSame().
        if (auto *managed = Platform::objectCast<Platform::ManagedObject>(value))
            return QVariant::fromValue(managed->objectID());
        return value;
    }
};

} // namespace

const Platform::KeyValueAccess &VKTGroupingValue::objectKeyValueAccess()
{
    static const ObjectKeyValueAccess access;
    return access;
}
