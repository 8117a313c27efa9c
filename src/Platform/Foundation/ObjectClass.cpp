#include "Platform/Foundation/ObjectClass.h"

namespace Platform {

ObjectClass::ObjectClass(const QString &name, const ObjectClass *superclass)
    : m_name(name), m_superclass(superclass)
{
}

bool ObjectClass::isKindOf(const ObjectClass &other) const
{
    for (const ObjectClass *c = this; c; c = c->m_superclass) {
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
    return m_manualKeys.isEmpty() || !m_manualKeys.contains(key);
}

} // namespace Platform
