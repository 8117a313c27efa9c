/*
 * Maps a context's address and a string key to an object ID, and asks the context for the object
 * again at each read. The two methods share one nested map, and both turn a null context away
 * before it is touched. Reading also prunes: an ID that no longer leads to a live object is
 * removed, so the next read of that key misses without asking the context.
 */
#include "ModelKit/VKTManagedObjectCache.h"

#include "ModelKit/ModelLogging.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

quint64 contextHash(const Platform::ManagedObjectContext *context)
{
    return quint64(quintptr(context));
}

void logMissingContext(const char *operation)
{
    TAVREL_LOG(lcModel, Info).noquote()
        << (u"%1  managedObjectContext must not be nil."_s.arg(QLatin1StringView(operation)));
}

} // namespace

void VKTManagedObjectCache::setManagedObject(Platform::ManagedObject *object, const QString &key,
                                             Platform::ManagedObjectContext *context)
{
    if (!context) {
        logMissingContext("VKTManagedObjectCache::setManagedObject");
        return;
    }
    // The subscript creates the inner map on first use, even when a null object only removes a
    // key.
    QHash<QString, Platform::ObjectID> &objects = m_objectsByContext[contextHash(context)];
    if (object)
        objects.insert(key, object->objectID());
    else
        objects.remove(key);
}

Platform::ManagedObject *
VKTManagedObjectCache::managedObjectForKey(const QString &key,
                                           Platform::ManagedObjectContext *context)
{
    if (!context) {
        logMissingContext("VKTManagedObjectCache::managedObjectForKey");
        return nullptr;
    }
    // find() is used because the subscript would add an empty inner map for each unknown context.
    // It is the non-const form because a stale entry is removed through the iterator below.
    const auto inner = m_objectsByContext.find(contextHash(context));
    if (inner == m_objectsByContext.end())
        return nullptr;
    const auto found = inner->constFind(key);
    if (found == inner->cend())
        return nullptr;
    // existingObjectWithID() also fails for an object deleted in the context.
    Platform::ManagedObject *object = context->existingObjectWithID(found.value());
    if (!object || object->isDeleted()) {
        inner->remove(key);
        return nullptr;
    }
    return object;
}

bool VKTMKCompatibleWith10_10()
{
    // Qt has offered gesture recognizers since Qt 4.6; there is nothing to find out at run time.
    return true;
}
