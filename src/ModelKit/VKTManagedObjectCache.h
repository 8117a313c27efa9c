#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QString>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief A small cache of managed objects per context and key.

    Entries are filed under the context's hash value (its address), so two contexts with the same
    hash value share entries. An entry holds the object's ID, never a pointer that could outlive
    the object: a read resolves it in the given context and drops the entry when the object is
    deleted there or can no longer be had.

    \note Thread: the contexts' queues; no lock of its own.
*/
class VKTManagedObjectCache
{
public:
    VKTManagedObjectCache() = default;

    // Stores \a object under \a key for \a context; a null object removes the key. Without a
    // context: the Info line "%s  managedObjectContext must not be nil." and nothing stored.
    void setManagedObject(Platform::ManagedObject *object, const QString &key,
                          Platform::ManagedObjectContext *context);
    // The object under \a key for \a context, or null (also, with the Info line, without a
    // context).
    Platform::ManagedObject *managedObjectForKey(const QString &key,
                                                 Platform::ManagedObjectContext *context);

private:
    QHash<quint64, QHash<QString, Platform::ObjectID>> m_objectsByContext;
};

// True when the platform offers gesture recognizers, which it always does here.
bool VKTMKCompatibleWith10_10();
