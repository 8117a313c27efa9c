/*
 * Reads and writes properties by name and by dotted key path. A path is taken one key at a time:
 * the first key is read on this object and the rest is applied to the result, which may be an
 * object, a to-many value or nil, so the Object methods and the static path helpers call each
 * other in turn. Single keys are looked up in objectClass(), and a key that is not found there
 * ends in one of the methods that raise. setValueForKey() is the notifying way to store, whereas
 * setPrimitiveValueForKey() announces nothing itself.
 */
#include "Platform/Foundation/Object.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/KeyPathReaders.h"
#include "Platform/Foundation/MutableArrayProxy.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/Foundation/Object_p.h"

namespace Platform {

// Splits at the first dot only: "a.b.c" gives "a" and "b.c". Without a dot the second part is
// empty, which callers take to mean that this is the last key.
std::pair<QString, QString> splitKeyPath(const QString &keyPath)
{
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0)
        return { keyPath, QString() };
    return { keyPath.left(dot), keyPath.mid(dot + 1) };
}

static QString keyValueCodingFailure(const Object &object, const char *operation,
                                     const QString &detail)
{
    // All four arguments are filled in by one call, so a percent sign followed by a digit in a
    // class name or key is not taken for another placeholder.
    return QStringLiteral("[<%1 0x%2> %3]: %4")
        .arg(object.className(), QString::number(quintptr(&object), 16),
             QLatin1StringView(operation), detail);
}

QVariant Object::valueForKey(const QString &key) const
{
    if (const ObjectClass::Property *property = objectClass().property(key))
        return property->get(*this);
    return valueForUndefinedKey(key);
}

void Object::setValueForKey(const QString &key, const QVariant &value)
{
    // Nil for a scalar property is diverted before the change begins, so observers hear nothing of
    // a store that does not take place. For other properties nil is stored like any value.
    if (isNil(value)) {
        const ObjectClass::Property *property = objectClass().property(key);
        if (property && property->scalar) {
            setNilValueForKey(key);
            return;
        }
    }
    changeValueForKey(key, [&] { setPrimitiveValueForKey(key, value); });
}

// Does not check for nil on a scalar, as that is done in setValueForKey(). A property without a
// setter is handled like an unknown key.
void Object::setPrimitiveValueForKey(const QString &key, const QVariant &value)
{
    const ObjectClass::Property *property = objectClass().property(key);
    if (property && property->set)
        property->set(*this, value);
    else
        setValueForUndefinedKey(key, value);
}

QVariant Object::valueForUndefinedKey(const QString &key) const
{
    // The raising call does not return, which is why there is no return statement after it.
    raiseInternalInconsistency(
        __FILE__, __LINE__, Q_FUNC_INFO,
        keyValueCodingFailure(
            *this, "valueForUndefinedKey",
            QStringLiteral("this class is not key value coding-compliant for the key %1.")
                .arg(key)));
}

void Object::setValueForUndefinedKey(const QString &key, const QVariant &)
{
    raiseInternalInconsistency(
        __FILE__, __LINE__, Q_FUNC_INFO,
        keyValueCodingFailure(
            *this, "setValueForUndefinedKey",
            QStringLiteral("this class is not key value coding-compliant for the key %1.")
                .arg(key)));
}

void Object::setNilValueForKey(const QString &key)
{
    raiseInternalInconsistency(
        __FILE__, __LINE__, Q_FUNC_INFO,
        keyValueCodingFailure(
            *this, "setNilValueForKey",
            QStringLiteral("could not set nil as the value for the key %1.").arg(key)));
}

// The value of \a keyPath read on \a value (an object, a to-many value or nil).
static QVariant valueAtKeyPath(const QVariant &value, const QString &keyPath)
{
    // Must come before the switch below, which would otherwise pass the operator on to each
    // element. A nil value is not to-many, so counting it raises rather than giving 0.
    if (keyPath.startsWith(u'@')) {
        const auto [operation, rest] = splitKeyPath(keyPath);
        if (operation == u"@count" && rest.isEmpty() && ToMany::isToMany(value))
            return qlonglong(ToMany::count(value));
        raiseInternalInconsistency(
            __FILE__, __LINE__, Q_FUNC_INFO,
            QStringLiteral("The collection operation \"%1\" is not supported here.").arg(keyPath));
    }
    switch (ToMany::kind(value)) {
    case ToMany::Kind::Array:
    case ToMany::Kind::OrderedSet:
    case ToMany::Kind::Set: {
        const bool isSet = ToMany::kind(value) == ToMany::Kind::Set;
        QVariantList results;
        const QVariantList elements = ToMany::elements(value);
        results.reserve(elements.size());
        for (const QVariant &element : elements) {
            // Results are not flattened: an element whose own value is to-many contributes one
            // nested list. If three elements give 1, 2 and 2, an array yields 1, 2, 2 and a set
            // yields 1, 2, though the result is a QVariantList in both cases.
            QVariant result = valueAtKeyPath(element, keyPath);
            if (!isSet || !ToMany::containsElement(results, result))
                results.append(result);
        }
        return results;
    }
    case ToMany::Kind::None:
        break;
    }
    // Nil in the middle of a path ends the read with an invalid variant. Without this test it
    // would reach the error below, which is meant for plain values such as numbers.
    if (isNil(value))
        return {};
    if (Object *object = objectFromVariant(value))
        return object->valueForKeyPath(keyPath);
    raiseInternalInconsistency(
        __FILE__, __LINE__, Q_FUNC_INFO,
        QStringLiteral("A value of type %1 is not key value coding-compliant for the key path %2.")
            .arg(QLatin1StringView(value.typeName()), keyPath));
}

QVariant Object::valueForKeyPath(const QString &keyPath) const
{
    const auto [key, rest] = splitKeyPath(keyPath);
    // A reader is asked only when something follows the key, and it then answers for the whole
    // remainder. Watches look up the same reader when they attach, so what is read and what is
    // observed agree.
    if (!rest.isEmpty()) {
        if (const PathKeyReader *reader = pathKeyReader(*this, key))
            return reader->read(*this, rest);
    }
    QVariant value = valueForKey(key);
    if (rest.isEmpty())
        return value;
    return valueAtKeyPath(value, rest);
}

// A to-many target passes the same value to every element. A nil or plain target matches neither
// branch, so the write is dropped silently.
static void setValueAtKeyPath(const QVariant &target, const QString &keyPath, const QVariant &value)
{
    if (ToMany::isToMany(target)) {
        const QVariantList elements = ToMany::elements(target);
        for (const QVariant &element : elements)
            setValueAtKeyPath(element, keyPath, value);
    } else if (Object *object = objectFromVariant(target)) {
        object->setValueForKeyPath(keyPath, value);
    }
}

void Object::setValueForKeyPath(const QString &keyPath, const QVariant &value)
{
    const auto [key, rest] = splitKeyPath(keyPath);
    if (rest.isEmpty()) {
        setValueForKey(key, value);
        return;
    }
    // Only the last key of the path is set, on the object that holds it; the keys before it are
    // just read. For "a.b.c" this reads "a" here, then "b" on the result, and sets "c" on that.
    setValueAtKeyPath(valueForKey(key), rest, value);
}

QStringList Object::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    return objectClass().keyPathsForValuesAffectingValueForKey(key);
}

bool Object::automaticallyNotifiesObserversForKey(const QString &key) const
{
    return objectClass().automaticallyNotifiesObserversForKey(key);
}

MutableArrayProxy Object::mutableArrayValueForKey(const QString &key)
{
    // Arrays and ordered sets share one proxy class; the last argument is false for an array and
    // true for an ordered set.
    return MutableArrayProxy(this, key, false);
}

MutableArrayProxy Object::mutableOrderedSetValueForKey(const QString &key)
{
    return MutableArrayProxy(this, key, true);
}

MutableSetProxy Object::mutableSetValueForKey(const QString &key)
{
    return MutableSetProxy(this, key);
}

// Compares by identity. willChangeValueForKey() calls this once for each given object when members
// are added or removed, and each call here lists the whole value again.
bool Object::setMemberForKeyContains(const QString &key, Object *object) const
{
    return ToMany::containsElement(ToMany::elements(valueForKey(key)), objectVariant(object));
}

qsizetype Object::setMemberCountForKey(const QString &key) const
{
    return ToMany::count(valueForKey(key));
}

void Object::addSetMembersForKey(const QString &key, const ObjectList &objects)
{
    const QVariant value = valueForKey(key);
    QVariantList elements = ToMany::elements(value);
    for (Object *object : objects)
        elements.append(objectVariant(object));
    // The stored container type is kept, so adding A and B to the set A gives A, B. An invalid
    // value has no type to keep and becomes an ObjectSet. The store is primitive, so telling
    // observers is left to the caller.
    setPrimitiveValueForKey(
        key,
        ToMany::withElements(value.isValid() ? value : QVariant::fromValue(ObjectSet()), elements));
}

void Object::removeSetMembersForKey(const QString &key, const ObjectList &objects)
{
    const QVariant value = valueForKey(key);
    // A set makes each lookup in the loop quick, however many objects are to be removed.
    const ObjectSet removed(objects.cbegin(), objects.cend());
    QVariantList elements;
    for (const QVariant &element : ToMany::elements(value)) {
        Object *object = objectFromVariant(element);
        // Elements that are not objects cannot be among those removed, so they are kept.
        if (!object || !removed.contains(object))
            elements.append(element);
    }
    setPrimitiveValueForKey(
        key,
        ToMany::withElements(value.isValid() ? value : QVariant::fromValue(ObjectSet()), elements));
}

} // namespace Platform
