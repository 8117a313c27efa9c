/*
 * Answers questions about a context's pending and announced changes by reading its private state,
 * without altering it. The two change counters let a caller compare an earlier reading with a
 * later one, while the other two functions describe only the present moment.
 */
#include "Platform/ObjectStore/ManagedObjectContextChanges.h"

#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

namespace Platform {

bool hasUnprocessedChanges(const ManagedObjectContext &context)
{
    const ManagedObjectContextPrivate *d
        = ManagedObjectContextPrivate::get(const_cast<ManagedObjectContext *>(&context));
    // The inserted, updated and deleted sets are not consulted: an object held only there, with
    // these four empty, gives false.
    return !d->batch.isEmpty() || !d->deletesToProcess.isEmpty() || !d->snapshotEvents.isEmpty()
        || !d->refreshed.isEmpty();
}

quint64 unannouncedChangeCount(const ManagedObjectContext &context)
{
    return ManagedObjectContextPrivate::get(const_cast<ManagedObjectContext *>(&context))
        ->unannouncedChanges;
}

std::shared_ptr<const std::atomic<quint64>>
fetchedStoreChangeCounter(const ManagedObjectContext &context)
{
    // A child's fetches also see its parent's unsaved changes, which a store's counter would not
    // show.
    if (context.parentContext())
        return nullptr;
    const ManagedObjectContextPrivate *d
        = ManagedObjectContextPrivate::get(const_cast<ManagedObjectContext *>(&context));
    PersistentStore *store = d->store();
    return store ? store->sqliteStore().changeCounter() : nullptr;
}

QVariantMap changedValuesForCurrentEvent(const ManagedObject &object)
{
    ManagedObjectContext *context = object.managedObjectContext();
    if (!context)
        return {};
    const ManagedObjectContextPrivate *d = ManagedObjectContextPrivate::get(context);
    const auto states = d->currentEventStates.constFind(&object);
    if (states == d->currentEventStates.cend())
        return {};
    // Both sides come from the recorded entry, not from the object's live values.
    return changedStateValues(*ManagedObjectPrivate::get(&object)->entity, states->before,
                              states->after);
}

} // namespace Platform
