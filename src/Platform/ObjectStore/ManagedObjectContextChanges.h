#pragma once

#include <QVariantMap>
#include <QtGlobal>

#include <atomic>
#include <memory>

namespace Platform {

class ManagedObject;
class ManagedObjectContext;

// Whether \a context holds changes it has not yet announced in an objects-did-change
// notification (changes made since its last processPendingChanges(), deletions whose rules
// have not run, undo states or refreshes not yet reported).
bool hasUnprocessedChanges(const ManagedObjectContext &context);

// Moves on with every change to \a context's objects that no notification announces (unsaved
// changes a refresh without merge dropped).
quint64 unannouncedChangeCount(const ManagedObjectContext &context);

// The change counter of the store a root context fetches from (SQLiteStore::changeCounter);
// null for a child context or a context without exactly one store.
std::shared_ptr<const std::atomic<quint64>>
fetchedStoreChangeCounter(const ManagedObjectContext &context);

// While \a object's context posts its objects-did-change notification: the values the object
// had before the changes that notification announces, for the keys those changes altered
// (attributes as stored, to-ones as objectVariant() or null, to-manys as object lists). Empty
// for an object the notification does not report as updated, and outside the notification. A
// relationship that was not loaded when the changes began is left out. Context's queue only.
QVariantMap changedValuesForCurrentEvent(const ManagedObject &object);

} // namespace Platform
