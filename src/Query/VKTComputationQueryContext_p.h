#pragma once

#include "Query/VKTComputationQueryContext.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Platform {
class ManagedObjectContext;
class OperationQueue;
class Timer;
} // namespace Platform

// Terms by identity, held strongly (the modified sets and the sets of a pass).
using VKTQueryTermSet = QHash<const VKTComputationQueryTerm *, VKTComputationQueryTermPointer>;
using VKTCustomQueryTermSet
    = QHash<const VKTComputationCustomQueryTerm *, std::shared_ptr<VKTComputationCustomQueryTerm>>;

// The terms of one key of the registry's hashes (one hash value, one followed entity): one to a
// few, kept in place, so that registering a term allocates no node per term.
template<qsizetype Kept>
using VKTQueryTermBucket = QVarLengthArray<const VKTComputationQueryTerm *, Kept>;

// Removes \a term from the bucket of \a key, and the bucket once it is empty.
template<class Key, qsizetype Kept>
void VKTQueryTermBucketRemove(QHash<Key, VKTQueryTermBucket<Kept>> &buckets, const Key &key,
                              const VKTComputationQueryTerm *term)
{
    const auto found = buckets.find(key);
    if (found == buckets.end())
        return;
    found->removeAll(term);
    if (found->isEmpty())
        buckets.erase(found);
}

// The terms over one term (its parents in the registry's index): a few, as a rule, so they are a
// vector, searched in place; past a handful their places in it are hashed as well, so that
// adding and removing stay constant-time for a term that thousands of terms are made over.
// Iterates in no particular order.
class VKTQueryTermParents
{
public:
    using Term = const VKTComputationQueryTerm *;

    VKTQueryTermParents() = default;
    VKTQueryTermParents(const VKTQueryTermParents &other)
        : m_terms(other.m_terms)
        , m_places(other.m_places ? std::make_unique<QHash<Term, std::size_t>>(*other.m_places)
                                  : nullptr)
    { }
    VKTQueryTermParents &operator=(const VKTQueryTermParents &other)
    {
        if (this != &other)
            *this = VKTQueryTermParents(other);
        return *this;
    }
    VKTQueryTermParents(VKTQueryTermParents &&) noexcept = default;
    VKTQueryTermParents &operator=(VKTQueryTermParents &&) noexcept = default;

    bool isEmpty() const { return m_terms.empty(); }
    std::size_t size() const { return m_terms.size(); }
    std::vector<Term>::const_iterator begin() const { return m_terms.begin(); }
    std::vector<Term>::const_iterator end() const { return m_terms.end(); }
    bool contains(Term term) const { return place(term) != NotFound; }

    void insert(Term term)
    {
        if (contains(term))
            return;
        m_terms.push_back(term);
        if (m_places) {
            m_places->insert(term, m_terms.size() - 1);
        } else if (m_terms.size() > SearchedInPlace) {
            m_places = std::make_unique<QHash<Term, std::size_t>>();
            m_places->reserve(qsizetype(m_terms.size()) * 2);
            for (std::size_t i = 0; i < m_terms.size(); ++i)
                m_places->insert(m_terms[i], i);
        }
    }
    bool remove(Term term)
    {
        const std::size_t at = place(term);
        if (at == NotFound)
            return false;
        const Term last = m_terms.back();
        m_terms[at] = last;
        m_terms.pop_back();
        if (m_places) {
            m_places->remove(term);
            if (last != term)
                m_places->insert(last, at);
        }
        return true;
    }

private:
    static constexpr std::size_t SearchedInPlace = 8;
    static constexpr std::size_t NotFound = std::size_t(-1);

    std::size_t place(Term term) const
    {
        if (m_places)
            return m_places->value(term, NotFound);
        const auto found = std::find(m_terms.begin(), m_terms.end(), term);
        return found == m_terms.end() ? NotFound : std::size_t(found - m_terms.begin());
    }

    std::vector<Term> m_terms;
    std::unique_ptr<QHash<Term, std::size_t>> m_places;
};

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
    QHash<quint64, VKTQueryTermBucket<1>> queryTermsByHash;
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
    QHash<Platform::ObjectID, VKTQueryTermBucket<4>> queryTermsByFollowedEntity;
    QHash<RuleKey, QSet<const VKTComputationQueryTerm *>> queryTermsByRule;
    QHash<const VKTComputationQueryTerm *, VKTQueryTermParents> queryTermParents;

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
