#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Object.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTQueryArgument.h"
#include "Query/VKTResultIDs.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

class VKTComputationQueryContext;
class VKTComputationQueryTerm;
class VKTQueryChanges;
class VKTEntity;
class VKTQueryTermMap;

using VKTComputationQueryTermPointer = std::shared_ptr<VKTComputationQueryTerm>;
using VKTComputationQueryTerms = QList<VKTComputationQueryTermPointer>;
// Object ID of each smart code and smart group to the computation term that defines it.
using VKTQueryTermsForEntities = QHash<Platform::ObjectID, VKTComputationQueryTermPointer>;

// The terms over one term (its parents in the registry's index): a few, as a rule, so they are a
// vector, searched in place; past a handful their places in it are hashed as well, so that
// adding and removing stay constant-time for a term that thousands of terms are made over. A
// single parent (the identity under one derived term, the most common case by far) is kept in
// place, with no vector allocated for it. Iterates in no particular order.
class VKTQueryTermParents
{
public:
    using Term = const VKTComputationQueryTerm *;

    VKTQueryTermParents() = default;
    VKTQueryTermParents(const VKTQueryTermParents &other)
        : m_one(other.m_one)
        , m_terms(other.m_terms)
        , m_places(other.m_places ? std::make_unique<QHash<Term, std::size_t>>(*other.m_places)
                                  : nullptr)
    { }
    VKTQueryTermParents &operator=(const VKTQueryTermParents &other)
    {
        if (this != &other)
            *this = VKTQueryTermParents(other);
        return *this;
    }
    VKTQueryTermParents(VKTQueryTermParents &&other) noexcept
        : m_one(std::exchange(other.m_one, nullptr))
        , m_terms(std::move(other.m_terms))
        , m_places(std::move(other.m_places))
    {
        other.m_terms.clear();
    }
    VKTQueryTermParents &operator=(VKTQueryTermParents &&other) noexcept
    {
        if (this != &other) {
            m_one = std::exchange(other.m_one, nullptr);
            m_terms = std::move(other.m_terms);
            m_places = std::move(other.m_places);
            other.m_terms.clear();
        }
        return *this;
    }

    bool isEmpty() const { return size() == 0; }
    std::size_t size() const { return m_terms.empty() ? (m_one ? 1 : 0) : m_terms.size(); }
    const Term *begin() const { return m_terms.empty() ? &m_one : m_terms.data(); }
    const Term *end() const { return begin() + size(); }
    bool contains(Term term) const { return place(term) != NotFound; }

    void insert(Term term)
    {
        if (contains(term))
            return;
        if (m_terms.empty()) {
            if (!m_one) {
                m_one = term;
                return;
            }
            // The second parent: both move into the vector, with room for a few more.
            m_terms.reserve(4);
            m_terms.push_back(std::exchange(m_one, nullptr));
        }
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
        if (m_terms.empty()) {
            m_one = nullptr;
            return true;
        }
        const Term last = m_terms.back();
        m_terms[at] = last;
        m_terms.pop_back();
        if (m_terms.empty()) {
            m_places.reset();
        } else if (m_places) {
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
        if (m_terms.empty())
            return m_one && m_one == term ? 0 : NotFound;
        const auto found = std::find(m_terms.begin(), m_terms.end(), term);
        return found == m_terms.end() ? NotFound : std::size_t(found - m_terms.begin());
    }

    // The only parent while the vector is empty; null once the vector holds them (or none).
    Term m_one = nullptr;
    std::vector<Term> m_terms;
    std::unique_ptr<QHash<Term, std::size_t>> m_places;
};

/*!
    \brief An immutable description of one set of entities of one object context (result type,
    operation, arguments, sub-terms) with its last computed result.

    Terms are made only by their query context's factory
    (VKTComputationQueryContext::queryTermWithResultType), which answers the registered equal
    term when there is one: equal terms of a context are one instance, shared by whoever asks.
    Owners hold terms by std::shared_ptr; the registry holds them weakly and forgets a term when
    it is destroyed. Apart from resultIDs(), isValid() and isRegistered() nothing changes after
    construction.

    The construction checks are hard assertions (Platform::InternalInconsistency with the
    messages "Invalid parameter not satisfying: %@", "Expected instance of … as argument",
    "Expected a positive number", "Unexpected result type of sub-term: %@", "Unsupported
    comparator %li").

    Key-value observing: "resultIDs" is announced by setResultIDs() and
    replaceResultIDsIfDifferent(); "result", "resultCount", "validResultIDs" and "validResult"
    depend on it.

    \note Thread: the query context's object context's queue, except isEqual(), hash() and the
    fixed fields, which any thread may read, and resultIDs(), setResultIDs() and
    replaceResultIDsIfDifferent(), which are guarded.
*/
class VKTComputationQueryTerm : public Platform::Object,
                                public std::enable_shared_from_this<VKTComputationQueryTerm>
{
    TAVREL_OBJECT(VKTComputationQueryTerm, Platform::Object)
public:
    using PredicateBlock = std::function<bool(VKTEntity *entity)>;

    // The construction (checks, predicate, input type, hash, registration): the registered term
    // equal to the one described, or the new one, now registered (holding \a context weakly).
    // Use the query context's factory rather than calling this.
    static VKTComputationQueryTermPointer make(const VKTResultType &resultType, quint64 operation,
                                               const VKTQueryArguments &arguments,
                                               const VKTComputationQueryTerms &subTerms,
                                               VKTComputationQueryContext *context);
    // The tag is complete only beside make(), so only make() constructs a term: it allocates the
    // term and its shared count in one block.
    struct MakeTag;
    explicit VKTComputationQueryTerm(const MakeTag &);
    ~VKTComputationQueryTerm() override;

    // The predicate joined with the restriction the result type implies (relations of one
    // relation type, groups of one item type; restriction first); null when neither exists.
    static Platform::Predicate combinePredicate(const Platform::Predicate &predicate,
                                                const VKTResultType &resultType);

    // --- Fixed at construction ------------------------------------------------------------
    VKTResultType resultType() const { return m_resultType; }
    quint64 operation() const { return m_operation; }
    const VKTComputationQueryTerms &subTerms() const { return m_subTerms; }
    const VKTQueryArguments &arguments() const { return m_arguments; }
    // The query context that registered the term; null when it is gone.
    std::shared_ptr<VKTComputationQueryContext> context() const { return m_context.lock(); }
    // The entity class fetched for the result type; empty for VKTEntityTypeUnknown.
    QString entityClass() const;
    // An identity's predicate is made when it is first read (thread-safe): a pass finds its
    // identities in batches and never reads it.
    const Platform::Predicate &predicate() const;
    // Empty for every term but an attribute test's.
    const PredicateBlock &predicateBlock() const;
    VKTResultType inputType() const { return m_inputType; }
    quint64 preCalculatedHash() const { return m_preCalculatedHash; }
    bool isRegistered() const { return m_registered; }

    // --- Result (written by the query context) ------------------------------------------
    // None before the first result.
    VKTResultIDs resultIDs() const;
    // Announces "resultIDs" (and its dependants) when the value changes.
    void setResultIDs(const VKTResultIDs &resultIDs);
    // Stores \a resultIDs, announced as setResultIDs() does, unless the stored result has the
    // same IDs (the same storage or equal sets); answers whether it stored. One look at the
    // stored result, where reading it first and then setting it would take the lock once more
    // and copy it.
    bool replaceResultIDsIfDifferent(const VKTResultIDs &resultIDs);
    // replaceResultIDsIfDifferent() for a term whose result nothing observes (nor starts to
    // meanwhile), on any thread: stores by taking the value over from \a resultIDs (which is
    // none then), so that storing the results of many terms that share one vector counts no
    // reference on it; resultsGeneration() is left to the caller, who advances it once after a
    // batch of such stores (advanceResultsGeneration()).
    bool takeUnobservedResultIDsIfDifferent(VKTResultIDs &resultIDs);
    static void advanceResultsGeneration();
    // Advances whenever a term is made or any term's stored result changes, in any query
    // context. A reader of many results (a list's largest count) that finds it where it was
    // when it last read them would read the same values again.
    static quint64 resultsGeneration();
    bool isValid() const { return m_valid.load(); }
    void setValid(bool valid) { m_valid.store(valid); }

    // --- Reading the result ---------------------------------------------------------------
    // The existing, not deleted objects of resultIDs() in the query context's object context;
    // empty when the query context is gone or there is no result yet.
    QSet<VKTEntity *> result() const;
    qsizetype resultCount() const;
    // After synchronousValidate() of the query context (answered from the stored result when
    // the query context is gone).
    VKTResultIDs validResultIDs() const;
    QSet<VKTEntity *> validResult() const;
    QSet<VKTEntity *> filterEntitiesByResult(const QSet<VKTEntity *> &entities) const;
    QSet<VKTEntity *> filterEntitiesByValidResult(const QSet<VKTEntity *> &entities) const;
    QList<VKTEntity *> filterOrderedEntitiesByResult(const QList<VKTEntity *> &entities) const;
    QList<VKTEntity *> filterOrderedEntitiesByValidResult(const QList<VKTEntity *> &entities) const;
    bool containsEntityInResult(const VKTEntity *entity) const;
    bool containsEntityInValidResult(const VKTEntity *entity) const;
    // Hands the term to its query context's invalidateQueryTerm(); nothing when it is gone.
    void invalidate();

    // --- Invalidation -------------------------------------------------------------------------
    // Whether a change (the three sets as the change notification gives them; any may be
    // empty) makes the result stale, by the rule of the operation.
    bool shouldInvalidateForInsertedObjects(const Platform::ObjectSet &inserted,
                                            const Platform::ObjectSet &updated,
                                            const Platform::ObjectSet &deleted) const;
    bool shouldInvalidateForChanges(const VKTQueryChanges &changes) const;
    // The entity a term follows: an identity's argument, or that of the identity under
    // operations 10, 11, 13, 14 and 15; null for every other term. Such a term is stale through
    // the links, memberships or quotations of its rule only where the change touches that
    // entity (VKTQueryChanges), so the query context finds it by the touched IDs.
    Platform::ObjectID followedEntityID() const;
    // The part of the rule that does not depend on the followed entity (for a term that
    // follows none, the whole rule): what every term of the operation and result type shares.
    bool shouldInvalidateRegardlessOfEntity(const VKTQueryChanges &changes) const;
    static bool containsEntityWithResultType(const VKTResultType &resultType,
                                             const Platform::ObjectSet &objects);
    static bool containsQueryTermInSet(const Platform::ObjectSet &objects);
    static bool containsCommentToEntityWithResultType(const VKTResultType &resultType,
                                                      const Platform::ObjectSet &objects);

    // --- Equality and descriptions ------------------------------------------------------------
    // Same result type, operation, equal arguments and equal sub-terms (recursively).
    bool isEqual(const VKTComputationQueryTerm &other) const;
    quint64 hash() const { return m_preCalculatedHash; }
    QString description() const override;
    QString descriptionWithContext(Platform::ManagedObjectContext *context) const;
    QString subtreeDescriptionWithDepth(quint64 depth,
                                        Platform::ManagedObjectContext *context) const;

    // --- Calculation (validation passes only) -------------------------------------------------
    // The result's IDs, read in \a context; none when a result this one needs is not in
    // \a preliminaryResults yet (the pass asks again in its next sweep), and none where a fetch
    // failed (logged), which sets \a fetchFailed where given. Reads only.
    VKTResultIDs calculateResultIDsInContext(Platform::ManagedObjectContext *context,
                                             const VKTQueryTermsForEntities &queryTermsForEntities,
                                             const VKTQueryTermMap &preliminaryResults,
                                             bool *fetchFailed = nullptr) const;

private:
    enum class InvalidationScope { Whole, RegardlessOfEntity };
    bool invalidationRuleHolds(const VKTQueryChanges &changes, InvalidationScope scope) const;

    VKTResultIDs
    calculateResultIDsForIdentityInContext(Platform::ManagedObjectContext *context) const;
    // The attribute tests (operations 2 to 8 and 16 to 18): the predicate and block of the
    // term's arguments, made once at construction (VKTComputationQueryTerm_AttributeTests.cpp),
    // and their calculation (a fetch, each fetched entity tested by the block).
    static bool isAttributeTestOperation(quint64 operation);
    void setUpAttributeTest();
    VKTResultIDs
    calculateResultIDsForAttributeTestInContext(Platform::ManagedObjectContext *context) const;
    VKTResultIDs
    calculateResultIDsForOperationMemberOfGroupInContext(Platform::ManagedObjectContext *context,
                                                         const VKTQueryTermsForEntities &terms,
                                                         const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationGroupContainsInContext(Platform::ManagedObjectContext *context,
                                                         const VKTQueryTermsForEntities &terms,
                                                         const VKTQueryTermMap &preliminary) const;
    VKTResultIDs calculateResultIDsForOperationMemberOfDocumentInContext(
        Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
        const VKTQueryTermMap &preliminary) const;
    VKTResultIDs calculateResultIDsForOperationDocumentContainsInContext(
        Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
        const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationHasLinkToTagInContext(Platform::ManagedObjectContext *context,
                                                        const VKTQueryTermsForEntities &terms,
                                                        const VKTQueryTermMap &preliminary) const;
    VKTResultIDs calculateResultIDsForOperationHasLinkToQuotationInContext(
        Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
        const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationHasLinkToMemoInContext(Platform::ManagedObjectContext *context,
                                                         const VKTQueryTermsForEntities &terms,
                                                         const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationCreatingUserInContext(Platform::ManagedObjectContext *context,
                                                        const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationModifyingUserInContext(Platform::ManagedObjectContext *context,
                                                         const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationSetComplementInContext(Platform::ManagedObjectContext *context,
                                                         const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationSetIntersectInContext(Platform::ManagedObjectContext *context,
                                                        const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationSetUnionInContext(Platform::ManagedObjectContext *context,
                                                    const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationSetExactlyOneInContext(Platform::ManagedObjectContext *context,
                                                         const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationSetDifferenceInContext(Platform::ManagedObjectContext *context,
                                                         const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultsForAllDescendantsOfTagInContext(Platform::ManagedObjectContext *context,
                                                    const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultsForAllAncestorsOfTagInContext(Platform::ManagedObjectContext *context,
                                                  const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultsForSiblingsOfTagInContext(Platform::ManagedObjectContext *context,
                                              const VKTQueryTermMap &preliminary) const;
    // Operations 29 to 35 share one sweep over each document's quotations.
    VKTResultIDs
    calculateResultsForQuotationPositionsInContext(Platform::ManagedObjectContext *context,
                                                   const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationLinkSourceInContext(Platform::ManagedObjectContext *context,
                                                      const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationLinkTargetInContext(Platform::ManagedObjectContext *context,
                                                      const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationRelationInContext(Platform::ManagedObjectContext *context,
                                                    const VKTQueryTermMap &preliminary) const;
    VKTResultIDs
    calculateResultIDsForOperationAllInContext(Platform::ManagedObjectContext *context,
                                               const VKTQueryTermMap &preliminary) const;

    friend class VKTComputationQueryContext;

    VKTResultType m_resultType;
    quint64 m_operation = VKTComputationQueryOperationUndefined;
    VKTComputationQueryTerms m_subTerms;
    VKTQueryArguments m_arguments;
    std::weak_ptr<VKTComputationQueryContext> m_context;
    mutable Platform::Predicate m_predicate;
    // Terms are made by the hundred thousand: what only attribute tests have is held apart,
    // and the result's lock is one of a few shared by all terms (held only to copy the result),
    // so that a term takes less memory.
    std::unique_ptr<PredicateBlock> m_predicateBlock;
    VKTResultType m_inputType;
    quint64 m_preCalculatedHash = 0;
    mutable std::once_flag m_identityPredicateOnce;
    bool m_registered = false;
    std::atomic<bool> m_valid { false };
    std::mutex &resultMutex() const;
    VKTResultIDs m_resultIDs;

    friend class VKTQueryTermMap;
    // The place of the term's entry in the one result map that holds it by place (that map's
    // number in the high half, the place in the low half), or 0.
    mutable std::atomic<quint64> m_mapPlace { 0 };

    // The term's places in its query context's registry, which keeps them under its registry
    // mutex: the list of every registered term (the term's place in it), the chains of the terms
    // of one hash value, of one followed entity and of one rule, and the terms over this one.
    // So registering a term allocates nothing but the hash entries that begin a chain.
    friend struct VKTComputationQueryContextPrivate;
    struct RegistryLinks
    {
        // The term's number in the order of the registry's listings (from 1) while it is listed,
        // 0 while it is not: it tells the terms listed before a pass began from those listed
        // while it runs (64 bits: no count of listings wraps).
        quint64 listing = 0;
        std::size_t listPlace = 0;
        const VKTComputationQueryTerm *nextWithHash = nullptr;
        const VKTComputationQueryTerm *nextFollowing = nullptr;
        const VKTComputationQueryTerm *previousOfRule = nullptr;
        const VKTComputationQueryTerm *nextOfRule = nullptr;
        VKTQueryTermParents parents;
    };
    mutable RegistryLinks m_registry;
};

/*!
    \brief Results keyed by term, as a validation pass collects them. Holds the terms strongly.

    Keyed by the term's identity: equal terms of one query context are one instance (the factory
    answers the registered equal term), so an instance finds exactly the entry of every term equal
    to it. A term keeps the place of its entry in one map (the map's number and the place, in one
    atomic word set when the entry is made and cleared when the map lets go of it), so a lookup
    in that map is an array index, with no hash probe: a pass's map holds some 230,000 terms of a
    large project. A term whose word another map holds already is kept in a hash by its address.

    \note Thread: one writer at a time for each map, and readers on several threads only while
    none writes it; maps on several threads may hold the same terms.
*/
class VKTQueryTermMap
{
public:
    VKTQueryTermMap();
    ~VKTQueryTermMap();
    VKTQueryTermMap(VKTQueryTermMap &&other) noexcept;
    VKTQueryTermMap &operator=(VKTQueryTermMap &&other) noexcept;
    VKTQueryTermMap(const VKTQueryTermMap &) = delete;
    VKTQueryTermMap &operator=(const VKTQueryTermMap &) = delete;

    // The term's entry; null when it has none.
    const VKTResultIDs *value(const VKTComputationQueryTerm &term) const;
    bool contains(const VKTComputationQueryTerm &term) const { return value(term) != nullptr; }
    // The term's entry to change in place; null when it has none. Distinct terms' entries may be
    // changed on several threads at once while nothing else writes the map.
    VKTResultIDs *find(const VKTComputationQueryTerm &term);
    void insert(const VKTComputationQueryTermPointer &term, const VKTResultIDs &resultIDs);
    // Inserts many terms that have no entry here yet, as insert() one by one would, in three
    // steps: append() the results of \a count of them (on one thread: results that share one
    // vector count their references fastest there) and answer the first place, then place()
    // each term at its place (on several threads at once, each place once, while nothing else
    // reads or writes the map), and finally placeRest() the terms that another map holds (whose
    // place() answered false), in their order.
    qsizetype append(qsizetype count, const std::function<VKTResultIDs(qsizetype)> &resultAt);
    bool place(qsizetype place, const VKTComputationQueryTermPointer &term);
    void placeRest(qsizetype place, const VKTComputationQueryTermPointer &term);
    // Asks the processor to fetch what a lookup or an insert() of \a term reads and writes of
    // the term (its map place, its shared count): a hint for loops over many terms, given some
    // terms ahead.
    static void prefetch(const VKTComputationQueryTerm &term);
    void reserve(qsizetype size) { m_placed.reserve(std::size_t(size)); }
    // The room reserved past the entries kept by place (to make it ready ahead): its start and
    // its size in bytes.
    std::pair<const void *, std::size_t> spareRoom() const
    {
        return { m_placed.data() + m_placed.size(),
                 (m_placed.capacity() - m_placed.size()) * sizeof(Entry) };
    }
    qsizetype size() const { return qsizetype(m_placed.size()) - m_unplaced + m_others.size(); }
    void clear();
    // The entries kept by place, and letting go of the terms of those at the places [from, to)
    // as clear() does (each term's place and the term), their results left to clear(): for a
    // map of many terms, whose terms lie scattered through memory, in disjoint ranges on
    // several threads at once while nothing else reads or writes the map. Only for terms that
    // are held elsewhere meanwhile, so that none is destroyed there.
    qsizetype placedCount() const { return qsizetype(m_placed.size()); }
    void releasePlacedTerms(qsizetype from, qsizetype to);

private:
    struct Entry
    {
        VKTComputationQueryTermPointer term;
        VKTResultIDs resultIDs;
    };
    void givePlaceBack(std::size_t place);

    quint64 m_number; // in the high half of the terms' words
    std::vector<Entry> m_placed;
    qsizetype m_unplaced = 0; // entries of m_placed left empty (see placeRest())
    QHash<const VKTComputationQueryTerm *, Entry> m_others;
};
