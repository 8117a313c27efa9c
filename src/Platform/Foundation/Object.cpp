/*
 * Implements the lazily made private record behind an object, and what hangs on it: the lifetime
 * record, associated values and destruction callbacks. Writers create the record on first need,
 * while reading an associated value leaves an object without one as it is. The record's mutex
 * guards its lists, and each destruction entry has its own mutex, shared by the connection that
 * can cancel it. Callbacks and released values run with these mutexes free, since they may call
 * back into the same functions. The destructor tears everything down in a fixed order and frees
 * the record last.
 */
#include "Platform/Foundation/Object.h"

#include "Platform/Foundation/DestructionConnection.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/Object_p.h"
#include "Platform/Foundation/WeakRef.h"

#include <QString>

#include <algorithm>

namespace Platform {

KeyValueObserver::~KeyValueObserver() = default;
ChangeNode::~ChangeNode() = default;

Object::Object() = default;

const ObjectClass &Object::staticObjectClass()
{
    // The null superclass ends the walk that ObjectClass::isKindOf() makes up the chain.
    static const ObjectClass info(QStringLiteral("Object"), nullptr);
    return info;
}

QString Object::description() const
{
    // className() is virtual underneath, so a Section at address 0x1f0 reads "<Section: 0x1f0>".
    return QStringLiteral("<%1: 0x%2>").arg(className(), QString::number(quintptr(this), 16));
}

ObjectPrivate &Object::d() const
{
    ObjectPrivate *current = m_d.load(std::memory_order_acquire);
    if (current)
        return *current;
    auto *made = new ObjectPrivate(const_cast<Object *>(this));
    // Threads may race to make the record without a lock. Exactly one exchange succeeds; on
    // failure current receives the winner's pointer, which is returned below.
    if (m_d.compare_exchange_strong(current, made, std::memory_order_acq_rel))
        return *made;
    delete made; // another thread was first
    return *current;
}

ObjectLifetimePtr Object::lifetime() const
{
    ObjectPrivate &p = d();
    std::lock_guard lock(p.mutex);
    if (!p.lifetime)
        p.lifetime = std::make_shared<ObjectLifetime>(const_cast<Object *>(this));
    return p.lifetime;
}

Object::~Object()
{
    ObjectPrivate *p = m_d.load(std::memory_order_acquire);
    // No record means that no callback, associated value or lifetime record was ever asked for.
    if (!p)
        return;
    {
        // The record is made here if it is missing, so that a weak reference made from a
        // destruction callback reads null too.
        std::lock_guard lock(p->mutex);
        if (!p->lifetime)
            p->lifetime = std::make_shared<ObjectLifetime>(this);
        p->lifetime->clear();
    }

    // Destruction callbacks, in order of connection; callbacks connected meanwhile run too.
    for (;;) {
        // Each pass takes the whole list and runs it with p->mutex free, because a callback may
        // call onDestruction(), which locks that mutex. Entries added that way are found by the
        // next pass, and the loop ends at the first empty one.
        std::vector<std::shared_ptr<DestructionEntry>> entries;
        {
            std::lock_guard lock(p->mutex);
            entries.swap(p->destructionEntries);
        }
        if (entries.empty())
            break;
        for (const auto &entry : entries) {
            std::function<void(Object *)> callback;
            {
                std::lock_guard lock(entry->mutex);
                // Checked per entry just before its turn, so a callback can still cancel a later
                // one of the same batch.
                if (entry->cancelled || entry->fired)
                    continue;
                entry->fired = true;
                // Moved to a local so that it runs after the entry's mutex is released; a callback
                // that cancels its own connection would otherwise deadlock.
                callback = std::move(entry->callback);
                entry->callback = nullptr;
            }
            if (callback)
                callback(this);
        }
    }

    destroyBindings();

    // Observations of this object that nobody removed end silently.
    QList<std::shared_ptr<Registration>> registrations;
    {
        std::lock_guard lock(p->mutex);
        // Swapped out under the lock so that stop() is called without holding it.
        registrations.swap(p->registrations);
    }
    for (const auto &registration : std::as_const(registrations))
        registration->stop();

    // Watches of other objects' observations that pass through this one.
    QList<ObjectPrivate::KeyListeners> listeners;
    AssociatedValues associated;
    {
        std::lock_guard lock(p->mutex);
        listeners.swap(p->listeners);
        p->listenerCount.store(0);
        associated.swap(p->associated);
    }
    for (const auto &entry : std::as_const(listeners)) {
        for (const auto &watch : entry.watches)
            watch->objectDestroyed();
    }
    listeners.clear();
    // Associated values are released here, outside the lock: their destructors may do anything
    // but use this object.
    associated.clear();

    m_d.store(nullptr, std::memory_order_release);
    delete p;
}

QVariant AssociatedValues::value(const void *key) const
{
    // Once m_many exists it holds every entry and m_few is empty, so just one of the two is
    // searched.
    if (m_many)
        return m_many->value(key);
    for (const auto &[held, value] : m_few)
        if (held == key)
            return value;
    return {};
}

// Stores, replaces or, for an invalid value, removes the entry, and hands back the old value so
// that the caller can release it after unlocking. Small sets live in a list searched linearly;
// larger ones live in a hash.
QVariant AssociatedValues::exchange(const void *key, const QVariant &value)
{
    QVariant previous;
    if (m_many) {
        const auto it = m_many->find(key);
        if (it != m_many->end()) {
            previous = std::move(it.value());
            if (value.isValid())
                it.value() = value;
            else
                m_many->erase(it);
        } else if (value.isValid()) {
            m_many->insert(key, value);
        }
        return previous;
    }
    const auto it = std::find_if(m_few.begin(), m_few.end(),
                                 [key](const auto &entry) { return entry.first == key; });
    if (it != m_few.end()) {
        previous = std::move(it->second);
        if (value.isValid())
            it->second = value;
        else
            m_few.erase(it);
    } else if (value.isValid()) {
        // Only a new key counts against the limit, as replacing one was handled above. With
        // mostInList entries held, the next new key moves them all into the hash; later removals
        // do not move them back.
        if (m_few.size() < mostInList) {
            m_few.emplace_back(key, value);
        } else {
            m_many = std::make_unique<QHash<const void *, QVariant>>();
            m_many->reserve(qsizetype(m_few.size() + 1));
            for (auto &[held, kept] : m_few)
                m_many->insert(held, std::move(kept));
            m_few.clear();
            m_few.shrink_to_fit();
            m_many->insert(key, value);
        }
    }
    return previous;
}

void Object::setAssociatedValue(const void *key, const QVariant &value)
{
    QVariant previous;
    {
        // Uses d() and so makes the record if needed, whereas associatedValue() below settles for
        // an empty answer.
        ObjectPrivate &p = d();
        std::lock_guard lock(p.mutex);
        previous = p.associated.exchange(key, value);
    }
    // The previous value is released here, outside the lock.
}

QVariant Object::associatedValue(const void *key) const
{
    ObjectPrivate *p = dIfAny();
    if (!p)
        return {};
    std::lock_guard lock(p->mutex);
    return p->associated.value(key);
}

DestructionConnection Object::onDestruction(std::function<void(Object *)> callback)
{
    auto entry = std::make_shared<DestructionEntry>();
    entry->callback = std::move(callback);
    ObjectPrivate &p = d();
    std::lock_guard lock(p.mutex);
    // Cancelled entries are dropped here, so that an object watched and unwatched many times
    // does not pile them up.
    std::erase_if(p.destructionEntries, [](const std::shared_ptr<DestructionEntry> &e) {
        // The entry's mutex is taken inside the object's here. cancel() takes the entry's alone
        // and the destructor takes them one after the other, so the order is never reversed.
        // cancel() has already moved the callback out, so erasing an entry destroys no captured
        // state under the lock.
        std::lock_guard entryLock(e->mutex);
        return e->cancelled;
    });
    p.destructionEntries.push_back(entry);
    return DestructionConnection(entry);
}

// May be called repeatedly. After the callback has started this no longer stops it and only sets
// the flag, so isCancelled() and hasFired() can both be true.
void DestructionConnection::cancel()
{
    if (!m_entry)
        return;
    std::function<void(Object *)> callback;
    {
        std::lock_guard lock(m_entry->mutex);
        m_entry->cancelled = true;
        callback = std::move(m_entry->callback);
        m_entry->callback = nullptr;
    }
    // The callback (and what it captured) is released outside the lock.
}

bool DestructionConnection::isCancelled() const
{
    // A connection without an entry counts as cancelled and, in hasFired(), as never fired.
    if (!m_entry)
        return true;
    std::lock_guard lock(m_entry->mutex);
    return m_entry->cancelled;
}

bool DestructionConnection::hasFired() const
{
    if (!m_entry)
        return false;
    std::lock_guard lock(m_entry->mutex);
    return m_entry->fired;
}

WeakObjectKey::WeakObjectKey(Object *object)
    : m_lifetime(object ? object->lifetime() : nullptr)
{ }

} // namespace Platform
