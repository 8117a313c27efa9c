#include "Platform/Foundation/MutableSetProxy.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

#include <QScopeGuard>

namespace Platform {

MutableSetProxy::MutableSetProxy(Object *owner, const QString &key)
    : m_owner(owner)
    , m_key(key)
{
    TAVREL_PARAMETER_ASSERT(owner != nullptr);
}

ObjectSet MutableSetProxy::objects() const
{
    ObjectSet result;
    const QVariantList elements = ToMany::elements(m_owner->valueForKey(m_key));
    for (const QVariant &element : elements) {
        if (Object *object = objectFromVariant(element))
            result.insert(object);
    }
    return result;
}

qsizetype MutableSetProxy::count() const
{
    return objects().size();
}

bool MutableSetProxy::contains(Object *object) const
{
    return objects().contains(object);
}

void MutableSetProxy::mutate(KeyValueSetMutation mutation, const ObjectSet &given)
{
    const QVariant prototype = m_owner->valueForKey(m_key);
    ObjectSet result = objects();
    switch (mutation) {
    case KeyValueSetMutation::Union:
        result.unite(given);
        break;
    case KeyValueSetMutation::Minus:
        result.subtract(given);
        break;
    case KeyValueSetMutation::Intersect:
        result.intersect(given);
        break;
    case KeyValueSetMutation::Set:
        result = given;
        break;
    }
    QVariantList elements;
    for (Object *object : std::as_const(result))
        elements.append(objectVariant(object));
    const QVariant givenVariant = QVariant::fromValue(given);
    const bool notify = m_owner->automaticallyNotifiesObserversForKey(m_key);
    if (notify)
        m_owner->willChangeValueForKey(m_key, mutation, givenVariant);
    const auto didChange = qScopeGuard([&] {
        if (notify)
            m_owner->didChangeValueForKey(m_key, mutation, givenVariant);
    });
    // A set keeps being stored as a set; an array-valued property gets its elements in any order.
    m_owner->setPrimitiveValueForKey(
        m_key,
        ToMany::withElements(prototype.isValid() ? prototype : QVariant::fromValue(ObjectSet()),
                             elements));
}

void MutableSetProxy::add(Object *object)
{
    TAVREL_PARAMETER_ASSERT(object != nullptr);
    mutate(KeyValueSetMutation::Union, { object });
}

void MutableSetProxy::remove(Object *object)
{
    TAVREL_PARAMETER_ASSERT(object != nullptr);
    mutate(KeyValueSetMutation::Minus, { object });
}

void MutableSetProxy::unite(const ObjectSet &objects)
{
    mutate(KeyValueSetMutation::Union, objects);
}

void MutableSetProxy::subtract(const ObjectSet &objects)
{
    mutate(KeyValueSetMutation::Minus, objects);
}

void MutableSetProxy::intersect(const ObjectSet &objects)
{
    mutate(KeyValueSetMutation::Intersect, objects);
}

void MutableSetProxy::setObjects(const ObjectSet &objects)
{
    mutate(KeyValueSetMutation::Set, objects);
}

} // namespace Platform
