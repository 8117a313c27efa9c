#pragma once

#include <QHashFunctions>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace Platform {

class Object;

/*!
    \brief The shared record of one object's life: the object while it lives, null after.

    Made on first demand by Object::lifetime() and shared by every weak reference and weak key to
    that object. The pointer is cleared when ~Object starts, before the destruction signal runs
    (subclass destructors have already run by then). Reading it is thread-safe; a reader on
    another thread must not use the object if that thread may destroy it meanwhile.
*/
class ObjectLifetime
{
public:
    explicit ObjectLifetime(Object *object)
        : m_object(object)
        , m_hash(std::hash<const void *>()(object))
    { }

    Object *object() const { return m_object.load(std::memory_order_acquire); }
    bool isAlive() const { return object() != nullptr; }
    // The hash of the object's address, kept after the object is gone.
    std::size_t hash() const { return m_hash; }

private:
    friend class Object;
    void clear() { m_object.store(nullptr, std::memory_order_release); }

    std::atomic<Object *> m_object;
    const std::size_t m_hash;
};

using ObjectLifetimePtr = std::shared_ptr<ObjectLifetime>;

/*!
    \brief A reference to an object that does not keep it alive and reads null once it is gone.

    T is Platform::Object or a subclass. Copyable; copies share the object's lifetime record.
*/
template<class T> class WeakRef
{
public:
    WeakRef() = default;
    WeakRef(T *object); // NOLINT: implicit, like a pointer
    WeakRef &operator=(T *object) { return *this = WeakRef(object); }

    T *get() const
    {
        Object *object = m_lifetime ? m_lifetime->object() : nullptr;
        return object ? static_cast<T *>(object) : nullptr;
    }
    T *data() const { return get(); }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool isNull() const { return get() == nullptr; }
    void clear() { m_lifetime.reset(); }

    // Two references are equal when they were made from the same object (also after it died).
    bool operator==(const WeakRef &other) const { return m_lifetime == other.m_lifetime; }

private:
    ObjectLifetimePtr m_lifetime;
};

/*!
    \brief A hashable weak key: equal only to keys of the same object, with the hash of that
    object's address, which it keeps after the object dies (so it can still be removed from a
    hash table after its object is gone). Null keys are equal to each other.
*/
class WeakObjectKey
{
public:
    WeakObjectKey() = default;
    explicit WeakObjectKey(Object *object);

    Object *object() const { return m_lifetime ? m_lifetime->object() : nullptr; }
    bool isAlive() const { return object() != nullptr; }
    bool isNull() const { return !m_lifetime; }
    std::size_t hash() const { return m_lifetime ? m_lifetime->hash() : 0; }

    bool operator==(const WeakObjectKey &other) const { return m_lifetime == other.m_lifetime; }

private:
    ObjectLifetimePtr m_lifetime;
};

inline size_t qHash(const WeakObjectKey &key, size_t seed = 0) noexcept
{
    return QT_PREPEND_NAMESPACE(qHash)(key.hash(), seed);
}

} // namespace Platform

template<> struct std::hash<Platform::WeakObjectKey>
{
    std::size_t operator()(const Platform::WeakObjectKey &key) const noexcept { return key.hash(); }
};

#include "Platform/Foundation/Object.h"

template<class T>
Platform::WeakRef<T>::WeakRef(T *object)
    : m_lifetime(object ? static_cast<Object *>(object)->lifetime() : nullptr)
{ }
