#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

namespace Platform {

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

} // namespace Platform
