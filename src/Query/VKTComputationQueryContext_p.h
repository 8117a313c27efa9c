#pragma once

#include "Query/VKTComputationQueryContext.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>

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

// Where the caches are computed from the rows they read when a calculation is given a finisher
// (see VKTComputationQueryContext::calculateTagQuotationLinksInContext()): on a thread of their
// own by the number of rows and the machine's cores, or, to compare the two, always or never.
enum class VKTQueryBesideWork { BySize, Always, Never };
void VKTQuerySetBesideWork(VKTQueryBesideWork mode);

// Terms by identity, held strongly (the modified sets and the sets of a pass).
using VKTQueryTermSet = QHash<const VKTComputationQueryTerm *, VKTComputationQueryTermPointer>;
using VKTCustomQueryTermSet
    = QHash<const VKTComputationCustomQueryTerm *, std::shared_ptr<VKTComputationCustomQueryTerm>>;

// The first term of each followed entity's chain, by the entity's ID. The keys of one entity
// tree of one store are distinct small integers, so the slots of each tree and store are an
// array indexed by the key (one read, where a hash of 100,000 IDs costs a cache miss or two per
// probe and rehashes as it grows); an ID whose key is negative or far beyond the keys met so far
// gets its slot in a hash instead. A slot reads null when its entity has no chain.
class VKTQueryFollowedChains
{
public:
    using Slot = const VKTComputationQueryTerm *;

    // The slot of \a id, made (null) when it has none. It stays where it is until the next
    // call of slot() or erase().
    Slot &slot(const Platform::ObjectID &id)
    {
        Table *table = tableFor(id);
        if (!table) {
            m_tables.push_back(Table { &id.storeUUID(), id.treeIdentity(), {} });
            table = &m_tables.back();
        }
        if (Slot *dense = table->slot(id.key())) {
            // A slot made in the hash before the array reached its key moves into the array.
            if (!*dense && !m_sparse.isEmpty())
                if (const auto found = m_sparse.constFind(id); found != m_sparse.cend()) {
                    *dense = *found;
                    m_sparse.erase(found);
                }
            return *dense;
        }
        return m_sparse[id];
    }
    Slot value(const Platform::ObjectID &id) const
    {
        if (const Table *table = tableFor(id))
            if (const Slot *dense = table->find(id.key()); dense && *dense)
                return *dense;
        return m_sparse.value(id, nullptr);
    }
    // Empties the slot of \a id.
    void erase(const Platform::ObjectID &id)
    {
        if (Table *table = tableFor(id))
            if (const Slot *dense = table->find(id.key()); dense && *dense) {
                table->slots[std::size_t(id.key())] = nullptr;
                return;
            }
        m_sparse.remove(id);
    }

private:
    struct Table
    {
        const QUuid *store = nullptr;
        const void *tree = nullptr;
        std::vector<Slot> slots;

        // The array's slot of \a key, or null when the array does not reach it.
        const Slot *find(qint64 key) const
        {
            return key >= 0 && std::size_t(key) < slots.size() ? &slots[std::size_t(key)] : nullptr;
        }
        // The same, the array grown to reach \a key where the key is not far beyond those met
        // (at most four times the slots made, plus a margin).
        Slot *slot(qint64 key)
        {
            if (key < 0)
                return nullptr;
            if (std::size_t(key) >= slots.size()) {
                if (std::size_t(key) >= 4 * slots.size() + 4096)
                    return nullptr;
                slots.resize(std::max(std::size_t(key) + 1, 2 * slots.size()), nullptr);
            }
            return &slots[std::size_t(key)];
        }
    };

    const Table *tableFor(const Platform::ObjectID &id) const
    {
        const QUuid *store = &id.storeUUID();
        const void *tree = id.treeIdentity();
        for (const Table &table : m_tables)
            if (table.store == store && table.tree == tree)
                return &table;
        return nullptr;
    }
    Table *tableFor(const Platform::ObjectID &id)
    {
        return const_cast<Table *>(std::as_const(*this).tableFor(id));
    }

    std::vector<Table> m_tables;
    QHash<Platform::ObjectID, Slot> m_sparse;
};

// The registry, flags and pass state of a query context.
struct VKTComputationQueryContextPrivate
{
    std::weak_ptr<Platform::ManagedObjectContext> context;
    // The same object context by address, for telling it from another one without taking a
    // reference (valid only while context has not expired).
    const Platform::ManagedObjectContext *contextAddress = nullptr;
    VKTComputationQueryContext::EntityTermResolver entityTermResolver;

    // The registry: every registered term in a list through the terms themselves, and the
    // first term of each hash value (the others follow it through the terms) among the terms
    // that follow no entity; a term that follows one is found in that entity's chain (below)
    // instead. Guarded by
    // registryMutex, since a term released by a pass deregisters on the pass's thread. A term in
    // the registry stays readable while the mutex is held: its destructor deregisters it first.
    mutable std::mutex registryMutex;
    // Every registered term in the order of registration, null where a term has left (the
    // places left are given back once they outnumber the terms). An array rather than links
    // through the terms, so that a walk of some 230,000 of them knows the terms ahead and has
    // them read while it works on one.
    std::vector<const VKTComputationQueryTerm *> registeredList;
    qsizetype registeredTermCount = 0;
    // Terms listed so far (see RegistryLinks::listing).
    quint64 listings = 0;
    QHash<quint64, const VKTComputationQueryTerm *> queryTermsByHash;
    QHash<const VKTComputationCustomQueryTerm *, std::weak_ptr<VKTComputationCustomQueryTerm>>
        customQueryTermReferences;
    // The registry's indexes, kept with it: the terms that follow an entity by its ID
    // (VKTComputationQueryTerm::followedEntityID), every term by its rule (the operation, the
    // result type and whether it follows an entity: all terms of one rule answer the part that
    // does not depend on the entity alike), and every term by each of its sub-terms (the
    // parents each term keeps). So change handling asks one term per rule and the terms of the
    // touched entities, and walks up from the stale ones, instead of asking every term. The
    // hashes hold the first term of each chain; the rest are linked through the terms.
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
    struct RuleTerms
    {
        const VKTComputationQueryTerm *first = nullptr;
        qsizetype count = 0;
    };
    VKTQueryFollowedChains queryTermsByFollowedEntity;
    QHash<RuleKey, RuleTerms> queryTermsByRule;
    // The rule the last listed term joined: terms are mostly made by the thousand of one rule
    // in a row, so the next one usually finds its rule here without a probe of the hash. Null
    // whenever the hash loses an entry (the place would be left behind); an entry added moves
    // the others, so the place is taken again after each lookup that may add one.
    RuleKey lastListedRuleKey;
    RuleTerms *lastListedRule = nullptr;

    using Links = VKTComputationQueryTerm::RegistryLinks;

    // The terms of one chain, from its first, for range-for under registryMutex.
    template<const VKTComputationQueryTerm *Links::*Next> class TermChain
    {
    public:
        class iterator
        {
        public:
            explicit iterator(const VKTComputationQueryTerm *term)
                : m_term(term)
            { }
            const VKTComputationQueryTerm *operator*() const { return m_term; }
            iterator &operator++()
            {
                m_term = m_term->m_registry.*Next;
                return *this;
            }
            bool operator==(const iterator &other) const { return m_term == other.m_term; }

        private:
            const VKTComputationQueryTerm *m_term;
        };
        explicit TermChain(const VKTComputationQueryTerm *first)
            : m_first(first)
        { }
        iterator begin() const { return iterator(m_first); }
        iterator end() const { return iterator(nullptr); }

    private:
        const VKTComputationQueryTerm *m_first;
    };

    // Under registryMutex: every registered term (the newest first), the terms following \a id,
    // the terms of a rule, and the terms over \a term.
    class RegisteredTerms
    {
    public:
        class iterator
        {
        public:
            iterator(const std::vector<const VKTComputationQueryTerm *> &list, std::size_t end)
                : m_list(&list)
                , m_end(end)
            {
                skipLeft();
            }
            const VKTComputationQueryTerm *operator*() const { return (*m_list)[m_end - 1]; }
            iterator &operator++()
            {
                --m_end;
                skipLeft();
                return *this;
            }
            bool operator==(const iterator &other) const { return m_end == other.m_end; }

        private:
            void skipLeft()
            {
                while (m_end > 0 && !(*m_list)[m_end - 1])
                    --m_end;
            }
            const std::vector<const VKTComputationQueryTerm *> *m_list;
            std::size_t m_end; // one past the place of the current term
        };
        explicit RegisteredTerms(const std::vector<const VKTComputationQueryTerm *> &list)
            : m_list(list)
        { }
        iterator begin() const { return iterator(m_list, m_list.size()); }
        iterator end() const { return iterator(m_list, 0); }

    private:
        const std::vector<const VKTComputationQueryTerm *> &m_list;
    };
    RegisteredTerms registeredTerms() const { return RegisteredTerms(registeredList); }
    TermChain<&Links::nextFollowing> termsFollowing(const Platform::ObjectID &id) const
    {
        return TermChain<&Links::nextFollowing>(queryTermsByFollowedEntity.value(id));
    }
    static TermChain<&Links::nextOfRule> termsOfRule(const RuleTerms &rule)
    {
        return TermChain<&Links::nextOfRule>(rule.first);
    }
    // Asks the processor to fetch what a walk of the registered terms reads of \a term (its
    // start, where its count is, and its flags), some terms ahead of the one it works on.
    static void prefetchRegistered(const VKTComputationQueryTerm *term)
    {
        __builtin_prefetch(term);
        __builtin_prefetch(&term->m_valid);
    }
    static const VKTQueryTermParents &parentsOf(const VKTComputationQueryTerm *term)
    {
        return term->m_registry.parents;
    }
    // Whether two terms are of one query context: the parents of a sub-term are kept by the
    // sub-term under its own context's mutex, so a term over another context's term (which
    // nothing makes) is not its parent.
    static bool sameContext(const VKTComputationQueryTerm &a, const VKTComputationQueryTerm &b)
    {
        return !a.m_context.owner_before(b.m_context) && !b.m_context.owner_before(a.m_context);
    }

    // Under registryMutex: the registered term equal to \a term (strong, added to \a held so
    // that the caller lets go of it only once the mutex is released), or null.
    VKTComputationQueryTermPointer lockedEqualQueryTerm(const VKTComputationQueryTerm &term,
                                                        VKTComputationQueryTerms &held) const;
    // The same, from the first term of the chain \a term is listed in when registered: that of
    // its followed entity (\a following) or that of its hash value.
    static VKTComputationQueryTermPointer
    lockedEqualQueryTermInChain(const VKTComputationQueryTerm *first,
                                const VKTComputationQueryTerm &term, bool following,
                                VKTComputationQueryTerms &held);
    // Under registryMutex: adds \a term to the registry and its indexes (into the chain that
    // \a chainSlot begins, the slot of its followed entity or else of its hash value, when
    // given), or removes it.
    void listQueryTerm(const VKTComputationQueryTerm *term,
                       const VKTComputationQueryTerm **chainSlot = nullptr);
    void unlistQueryTerm(const VKTComputationQueryTerm *term);
    // Under registryMutex: the live term of \a term (null when it is being destroyed), added to
    // \a held so that the caller lets go of it only once the mutex is released.
    static VKTComputationQueryTermPointer lockedQueryTerm(const VKTComputationQueryTerm *term,
                                                          VKTComputationQueryTerms &held);
    // The same, answering only whether \a term was live and appended to \a terms (no other
    // strong reference made).
    static bool lockedAppendQueryTerm(const VKTComputationQueryTerm *term,
                                      VKTComputationQueryTerms &terms);
    // Whether \a term is listed and was among the first \a listings terms the registry listed.
    static bool listedBefore(const VKTComputationQueryTerm &term, quint64 listings)
    {
        return term.m_registry.listing != 0 && term.m_registry.listing <= listings;
    }

    std::atomic<bool> valid { false };
    std::atomic<bool> validatingQueryTerms { false };
    // Set by stop(): no pass starts and no timer is scheduled any more.
    std::atomic<bool> stopped { false };
    // The passes that failed in a row (none once one applies its results): each waits longer
    // for the next try.
    std::atomic<int> failedPasses { 0 };
    // Whether the object context is a main-queue one, whose query context's timer is the main
    // thread's.
    bool mainQueueContext = false;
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
