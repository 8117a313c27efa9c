/*
 * Answers lookups on a class description from tables already merged with the superclass's when it
 * was built, so only isKindOf() walks the chain. Values associated with a class sit apart, in one
 * mutex-guarded table shared by all classes, which leaves the description itself unchanged.
 */
#include "Platform/Foundation/ObjectClass.h"

#include <QHash>

#include <mutex>

namespace Platform {

ObjectClass::ObjectClass(const QString &name, const ObjectClass *superclass)
    : m_name(name)
    , m_superclass(superclass)
{ }

bool ObjectClass::isKindOf(const ObjectClass &other) const
{
    for (const ObjectClass *c = this; c; c = c->m_superclass) {
        // Classes are compared by address, not name, and a class is a kind of itself.
        if (c == &other)
            return true;
    }
    return false;
}

const ObjectClass::Property *ObjectClass::property(const QString &key) const
{
    auto it = m_properties.constFind(key);
    return it == m_properties.cend() ? nullptr : &it.value();
}

QStringList ObjectClass::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    return m_affecting.value(key);
}

bool ObjectClass::automaticallyNotifiesObserversForKey(const QString &key) const
{
    // A key is automatic unless listed, even one with no property.
    return m_manualKeys.isEmpty() || !m_manualKeys.contains(key);
}

namespace {

// One table for every class: classes are few and their values rarely set.
struct ClassValues
{
    std::mutex mutex;
    // Keyed by class and key together, so a value set on a superclass is not seen through its
    // subclasses.
    QHash<std::pair<const ObjectClass *, const void *>, QVariant> values;
};

ClassValues &classValues()
{
    static ClassValues instance;
    return instance;
}

} // namespace

void ObjectClass::setAssociatedValue(const void *key, const QVariant &value) const
{
    ClassValues &table = classValues();
    // Declared before the lock, so it is destroyed after the unlock; a destructor that uses this
    // table again would otherwise deadlock.
    QVariant previous;
    std::lock_guard lock(table.mutex);
    if (value.isValid())
        previous = std::exchange(table.values[{ this, key }], value);
    else
        previous = table.values.take({ this, key });
}

QVariant ObjectClass::associatedValue(const void *key) const
{
    ClassValues &table = classValues();
    std::lock_guard lock(table.mutex);
    return table.values.value({ this, key });
}

} // namespace Platform
