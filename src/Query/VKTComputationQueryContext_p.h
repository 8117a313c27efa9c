#pragma once

#include "Query/VKTComputationQueryContext.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QHash>
#include <QMultiHash>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace Platform {
class ManagedObjectContext;
class OperationQueue;
class Timer;
} // namespace Platform

// Terms by identity, held strongly (the modified sets and the sets of a pass).
using VKTQueryTermSet = QHash<const VKTComputationQueryTerm *, VKTComputationQueryTermPointer>;
using VKTCustomQueryTermSet
    = QHash<const VKTComputationCustomQueryTerm *, std::shared_ptr<VKTComputationCustomQueryTerm>>;

// The registry, flags and pass state of a query context.
struct VKTComputationQueryContextPrivate
{
    std::weak_ptr<Platform::ManagedObjectContext> context;
    VKTComputationQueryContext::EntityTermResolver entityTermResolver;

    // The registry: weak references by identity, and the identities by hash. Guarded by
    // registryMutex, since a term released by a pass deregisters on the pass's thread.
    mutable std::mutex registryMutex;
    QHash<const VKTComputationQueryTerm *, std::weak_ptr<VKTComputationQueryTerm>>
        queryTermReferences;
    QMultiHash<quint64, const VKTComputationQueryTerm *> queryTermsByHash;
    QHash<const VKTComputationCustomQueryTerm *, std::weak_ptr<VKTComputationCustomQueryTerm>>
        customQueryTermReferences;

    std::atomic<bool> valid { false };
    std::atomic<bool> validatingQueryTerms { false };
    std::shared_ptr<Platform::Timer> validateTimer;
    std::shared_ptr<Platform::OperationQueue> queue;

    // Terms invalidated while a pass runs; none outside a pass. Guarded by modifiedMutex, so that
    // a recording of the change handling and one of the running pass never lose each other.
    mutable std::mutex modifiedMutex;
    std::optional<VKTQueryTermSet> modifiedQueryTerms;
    std::optional<VKTCustomQueryTermSet> modifiedCustomQueryTerms;

    // The IDs of the objects deleted while a pass runs (the object context's queue only): the
    // results that pass computed before it learnt of the deletion must not bring them back.
    VKTResultIDs deletedDuringPass;

    // Smart entity ID to its defining term, as the last background pass recorded it.
    QHash<Platform::ObjectID, std::weak_ptr<VKTComputationQueryTerm>> queryTermsForEntities;

    Platform::NotificationCenter::ObserverToken changeObserver = 0;
};
