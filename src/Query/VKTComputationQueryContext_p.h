#pragma once

#include "Query/VKTComputationQueryContext.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>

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
    // The registry's indexes, kept with it: the terms that follow an entity by its ID
    // (VKTComputationQueryTerm::followedEntityID), every term by its rule (the operation, the
    // result type and whether it follows an entity: all terms of one rule answer the part that
    // does not depend on the entity alike), and every term by each of its sub-terms. So change
    // handling asks one term per rule and the terms of the touched entities, and walks up from
    // the stale ones, instead of asking every term.
    struct RuleKey
    {
        quint64 operation = 0;
        VKTResultType resultType;
        bool followsEntity = false;
        bool operator==(const RuleKey &other) const
        {
            return operation == other.operation && resultType == other.resultType
                && followsEntity == other.followsEntity;
        }
        friend size_t qHash(const RuleKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.operation, VKTResultTypeHash(key.resultType),
                              key.followsEntity);
        }
    };
    QMultiHash<Platform::ObjectID, const VKTComputationQueryTerm *> queryTermsByFollowedEntity;
    QHash<RuleKey, QSet<const VKTComputationQueryTerm *>> queryTermsByRule;
    QHash<const VKTComputationQueryTerm *, QSet<const VKTComputationQueryTerm *>> queryTermParents;

    // Under registryMutex: adds or removes \a term in the indexes.
    void indexQueryTerm(const VKTComputationQueryTerm *term);
    void unindexQueryTerm(const VKTComputationQueryTerm *term);
    // Under registryMutex: the live term of \a term (null when it is being destroyed), added to
    // \a held so that the caller lets go of it only once the mutex is released.
    VKTComputationQueryTermPointer lockedQueryTerm(const VKTComputationQueryTerm *term,
                                                   VKTComputationQueryTerms &held) const;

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
    Platform::NotificationCenter::ObserverToken saveObserver = 0;

    // The durations of the last change handling and pass (lastTimings()), under timingsMutex.
    mutable std::mutex timingsMutex;
    VKTComputationQueryContext::Timings timings;
};
