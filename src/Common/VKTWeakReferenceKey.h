#pragma once

#include "Platform/Foundation/WeakRef.h"

#include <QHashFunctions>
#include <QString>

#include <memory>

/*!
    \brief A hash key that refers to an object weakly, so that caches keyed by model objects or
    views do not keep them alive.

    The hash is the object's, taken at creation and kept after the object is gone. While its
    object lives a key equals every key for the same object; once the object is gone it equals
    only itself (and its copies, which are the key itself), so its entry can still be found and
    removed through that very key. Copies are cheap; any thread may read a key.
*/
class VKTWeakReferenceKey
{
public:
    // \a object must be set (hard assertion "Invalid parameter not satisfying: object").
    explicit VKTWeakReferenceKey(Platform::Object *object);
    [[nodiscard]] static VKTWeakReferenceKey keyWithObject(Platform::Object *object);

    // The object, or null once it is gone.
    Platform::Object *object() const { return m_key.object(); }
    std::size_t storedHash() const { return m_key.hash(); }
    std::size_t hash() const { return storedHash(); }

    bool isEqual(const VKTWeakReferenceKey &other) const;
    bool operator==(const VKTWeakReferenceKey &other) const { return isEqual(other); }

    // "VKTWeakReferenceKey{object=<description>}" ("(null)" once the object is gone).
    QString description() const;

private:
    Platform::WeakObjectKey m_key;
    // Shared by the copies of one key: what "the same key" means once the object is gone.
    std::shared_ptr<const char> m_identity;
};

inline size_t qHash(const VKTWeakReferenceKey &key, size_t seed = 0) noexcept
{
    return QT_PREPEND_NAMESPACE(qHash)(key.storedHash(), seed);
}
