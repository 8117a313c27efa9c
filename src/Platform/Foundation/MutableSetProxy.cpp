/*
 * Edits an unordered collection of objects held by an owner, handing the owner only the members
 * that differ. The public mutations all pass through mutate(), which works out what to remove and
 * add, then brackets the owner's removal and addition steps with change announcements. The proxy
 * stores no members itself, so count(), contains() and objects() ask the owner on each call.
 */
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
        // Elements that yield no object are left out of the result.
        if (Object *object = objectFromVariant(element))
            result.insert(object);
    }
    return result;
}

qsizetype MutableSetProxy::count() const
{
    return m_owner->setMemberCountForKey(m_key);
}

bool MutableSetProxy::contains(Object *object) const
{
    return object && m_owner->setMemberForKeyContains(m_key, object);
}

void MutableSetProxy::mutate(KeyValueSetMutation mutation, const ObjectSet &given)
{
    // The members really added and removed; the rest stay where they are, so an addition costs
    // the added members only.
    ObjectList added;
    ObjectList removed;
    // Null entries in the given set are skipped, so a whole-set call tolerates them where add()
    // and remove() assert.
    const auto absentOnes = [&] {
        for (Object *object : given) {
            if (object && !m_owner->setMemberForKeyContains(m_key, object))
                added.append(object);
        }
    };
    const auto presentOnesNotGiven = [&] {
        for (Object *object : objects()) {
            if (!given.contains(object))
                removed.append(object);
        }
    };
    switch (mutation) {
    case KeyValueSetMutation::Union:
        absentOnes();
        break;
    case KeyValueSetMutation::Minus:
        for (Object *object : given) {
            if (object && m_owner->setMemberForKeyContains(m_key, object))
                removed.append(object);
        }
        break;
    case KeyValueSetMutation::Intersect:
        presentOnesNotGiven();
        break;
    case KeyValueSetMutation::Set:
        // Replacing {A, B} with {B, C} removes A and adds C; B is in neither list and is not
        // touched. Both lists are complete before the owner changes, so the membership tests see
        // the old state.
        presentOnesNotGiven();
        absentOnes();
        break;
    }
    // Observers' announcements are given the requested set, not the computed differences.
    const QVariant givenVariant = QVariant::fromValue(given);
    const bool notify = m_owner->automaticallyNotifiesObserversForKey(m_key);
    if (notify)
        m_owner->willChangeValueForKey(m_key, mutation, givenVariant);
    // Runs on leaving the method, after both steps below, so one pair of announcements covers
    // removal and addition, even if a step throws.
    const auto didChange = qScopeGuard([&] {
        if (notify)
            m_owner->didChangeValueForKey(m_key, mutation, givenVariant);
    });
    if (!removed.isEmpty())
        m_owner->removeSetMembersForKey(m_key, removed);
    if (!added.isEmpty())
        m_owner->addSetMembersForKey(m_key, added);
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
