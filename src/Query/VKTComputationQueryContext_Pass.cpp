#include "Query/VKTComputationQueryContext.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/PagePopulation.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "Query/QueryLogging.h"
#include "Query/VKTComputationCustomQueryTerm.h"
#include "Query/VKTComputationQueryContext_p.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTQueryChanges.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What one pass works on, from its start on the object context's queue until its results are
// applied there. The pass's thread only reads the term lists; every strong reference to a term is
// dropped on the object context's queue (releaseOnObjectContextQueue), so that a term whose last
// owner let go during the pass is destroyed there, never on the pass's thread.
// The terms of a pass's list in dependency order, by their places in that list (which stays as
// it is for the pass): iterating yields the list's own strong references, so the order takes
// none of its own per term.
class VKTQueryPassOrder
{
public:
    using Places = std::vector<const VKTComputationQueryTermPointer *>;
    class iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = VKTComputationQueryTermPointer;
        using difference_type = std::ptrdiff_t;
        using pointer = const VKTComputationQueryTermPointer *;
        using reference = const VKTComputationQueryTermPointer &;

        iterator() = default;
        explicit iterator(Places::const_iterator at)
            : m_at(at)
        { }
        reference operator*() const { return **m_at; }
        pointer operator->() const { return *m_at; }
        iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        iterator operator++(int) { return iterator(m_at++); }
        iterator &operator--()
        {
            --m_at;
            return *this;
        }
        iterator operator--(int) { return iterator(m_at--); }
        bool operator==(const iterator &other) const { return m_at == other.m_at; }

    private:
        Places::const_iterator m_at;
    };

    VKTQueryPassOrder() = default;
    // Every term of \a terms in the list's own order, which must put each term before its
    // sub-terms (see queryPassInvalidTerms()); \a terms must outlive the order and stay as it is.
    explicit VKTQueryPassOrder(const VKTComputationQueryTerms &terms)
    {
        m_places.reserve(std::size_t(terms.size()));
        for (const VKTComputationQueryTermPointer &term : terms)
            m_places.push_back(&term);
    }

    qsizetype size() const { return qsizetype(m_places.size()); }
    const VKTComputationQueryTermPointer &at(qsizetype place) const
    {
        return *m_places[std::size_t(place)];
    }
    iterator begin() const { return iterator(m_places.cbegin()); }
    iterator end() const { return iterator(m_places.cend()); }
    std::reverse_iterator<iterator> crbegin() const { return std::reverse_iterator(end()); }
    std::reverse_iterator<iterator> crend() const { return std::reverse_iterator(begin()); }

private:
    Places m_places;
};

class QueryPassWorkers;

struct VKTQueryPassState
{
    VKTComputationQueryTerms terms; // the invalid ones registered at the start
    VKTComputationQueryTerms held; // others the pass read (results, parents), kept alive
    QList<std::shared_ptr<VKTComputationCustomQueryTerm>> customTerms;
    VKTQueryPassOrder ordered; // the terms before their sub-terms
    VKTQueryTermsForEntities entityTerms;
    QHash<Platform::ObjectID, std::weak_ptr<VKTComputationQueryTerm>> previousEntityTerms;
    QList<Platform::ObjectID> smartEntityIDs;
    bool anyValidAtStart = true; // whether a registered term was valid when the pass began
    // The terms whose fetch failed (logged): not asked again in this pass, they keep their
    // previous results and stay due, and the pass ends as one that failed.
    QSet<const VKTComputationQueryTerm *> unread;
    bool entityTermsRead = true; // whether the smart entities' definitions could be fetched
    quint64 listedBefore = 0; // the registry's listings when the pass began
    // Every quotation's ID as the pass's context saw it, when the pass read them all already.
    std::optional<std::vector<Platform::ObjectID>> quotationIDs;
    std::optional<VKTResultIDs> existingQuotationIDs; // the same, once identities took them
    // The terms of pass.ordered over one sub-term, by operation (made by the first batch).
    std::optional<QHash<quint64, std::vector<const VKTComputationQueryTermPointer *>>>
        termsOverOneByOperation;
    VKTQueryTermMap preliminary;
    VKTComputationQueryTerms computed;
    QHash<const VKTComputationCustomQueryTerm *, QVariant> customResults;
    std::shared_ptr<Platform::ManagedObjectContext> libraryChild;
    std::shared_ptr<Platform::ManagedObjectContext> projectChild;
    // The calculation's workers, kept for the apply step (which runs on the object context's
    // queue while the pass's thread waits) and let go of on the pass's thread.
    std::shared_ptr<QueryPassWorkers> workers;

    void releaseOnObjectContextQueue();
};

// The query context whose results this thread is storing (or whose synchronous pass it runs): a
// synchronous validation asked from inside, by an observer of a result, returns at once instead
// of waiting for the pass that called it.
thread_local const VKTComputationQueryContext *queryPassApplyingContext = nullptr;

class QueryPassApplyingScope
{
public:
    explicit QueryPassApplyingScope(const VKTComputationQueryContext *context)
        : m_previous(std::exchange(queryPassApplyingContext, context))
    { }
    ~QueryPassApplyingScope() { queryPassApplyingContext = m_previous; }
    QueryPassApplyingScope(const QueryPassApplyingScope &) = delete;
    QueryPassApplyingScope &operator=(const QueryPassApplyingScope &) = delete;

private:
    const VKTComputationQueryContext *m_previous;
};

qint64 queryPassNanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now()
                                                                - start)
        .count();
}

const QString &synchronousValidationWarning()
{
    static const QString warning
        = u"⏳⏳⏳ Calling -valid… methods from the main thread will result "
          u"in severely degraded performance. Refactor and replace with the "
          u"asynchronous version (the one not starting with 'valid') and "
          u"ensure that you update the GUI when the result comes in later, "
          u"or refactor to use core data attributes and relationships "
          u"directly if you need the data synchronously."_s;
    return warning;
}

Platform::ObjectSet queryPassObjectsOf(const Platform::Notification &notification,
                                       const QString &key)
{
    Platform::ObjectSet objects;
    for (Platform::ManagedObject *object : Platform::objectsInNotification(notification, key))
        objects.insert(object);
    return objects;
}

QVariant queryPassTermsVariant(const VKTQueryTermSet &terms)
{
    VKTComputationQueryTerms list;
    list.reserve(terms.size());
    for (const VKTComputationQueryTermPointer &term : terms)
        list.append(term);
    return QVariant::fromValue(list);
}

QString queryPassTermsDescription(const VKTComputationQueryTerms &terms)
{
    QStringList descriptions;
    for (const VKTComputationQueryTermPointer &term : terms)
        descriptions.append(term->description());
    return u"{("_s + descriptions.join(u",\n"_s) + u")}"_s;
}

// Whether two custom results differ (neither the same value nor equal).
bool queryPassCustomResultsDiffer(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return true;
    return a.isValid() && !(a == b);
}

} // namespace

// --- Change handling --------------------------------------------------------------------------

void VKTComputationQueryContext::invalidateQueryTermsWithNotification(
    const Platform::Notification &notification)
{
    const auto started = std::chrono::steady_clock::now();
    const Platform::ObjectSet inserted
        = queryPassObjectsOf(notification, Platform::NSInsertedObjectsKey);
    const Platform::ObjectSet updated
        = queryPassObjectsOf(notification, Platform::NSUpdatedObjectsKey);
    const Platform::ObjectSet deleted
        = queryPassObjectsOf(notification, Platform::NSDeletedObjectsKey);

    dropSharedQuotationRelationMap();
    // The caches follow every change, also one that no term is registered for: they stay valid
    // for the terms made later.
    if (context()) {
        if (notification.userInfo.value(Platform::NSInvalidatedAllObjectsKey).toBool())
            invalidateAllCaches();
        invalidateCachesForChanges(inserted, updated, deleted);
    }

    const QList<std::shared_ptr<VKTComputationCustomQueryTerm>> customTerms
        = registeredCustomQueryTerms();
    bool anyTerm = false;
    {
        std::lock_guard lock(d->registryMutex);
        anyTerm = d->registeredTermCount > 0;
    }
    if ((!anyTerm && customTerms.isEmpty()) || !context())
        return;

    VKTQueryTermSet modified;
    VKTCustomQueryTermSet modifiedCustom;
    {
        std::lock_guard lock(d->modifiedMutex);
        if (d->modifiedQueryTerms)
            modified = *d->modifiedQueryTerms;
        if (d->modifiedCustomQueryTerms)
            modifiedCustom = *d->modifiedCustomQueryTerms;
    }

    // Every object of the deleted set leaves the results at once, also one that no longer
    // reports itself deleted.
    VKTResultIDs::Vector deletedVector;
    deletedVector.reserve(size_t(deleted.size()));
    for (Platform::Object *object : deleted) {
        if (const auto *managed = dynamic_cast<const Platform::ManagedObject *>(object))
            deletedVector.push_back(managed->objectID());
    }
    const VKTResultIDs deletedIDs = VKTResultIDs::fromVector(std::move(deletedVector));
    if (d->validatingQueryTerms && !deletedIDs.isEmpty())
        d->deletedDuringPass = d->deletedDuringPass.united(deletedIDs);

    // The kinds of the deleted entities: a result holds IDs of its own result type's kind only.
    QSet<VKTEntityType> deletedKinds;
    if (!deletedIDs.isEmpty()) {
        for (Platform::Object *object : deleted)
            if (const auto *entity = dynamic_cast<const VKTEntity *>(object))
                deletedKinds.insert(entity->entityType());
    }

    // The terms of a rule that the change meets (one term asked per rule), the terms of the
    // touched entities whose own rule holds, and, only for deletions, the terms that may hold a
    // deleted ID (see below). The terms stay held until the registry's mutex is released.
    const VKTQueryChanges changes(inserted, updated, deleted);
    VKTComputationQueryTerms held;
    VKTComputationQueryTerms stale;
    VKTComputationQueryTerms mayHoldDeleted;
    {
        std::lock_guard lock(d->registryMutex);
        for (auto rule = d->queryTermsByRule.cbegin(); rule != d->queryTermsByRule.cend(); ++rule) {
            VKTComputationQueryTermPointer representative;
            for (const VKTComputationQueryTerm *term : d->termsOfRule(*rule)) {
                if ((representative = d->lockedQueryTerm(term, held)))
                    break;
            }
            if (!representative)
                continue;
            if (representative->shouldInvalidateRegardlessOfEntity(changes)) {
                for (const VKTComputationQueryTerm *term : d->termsOfRule(*rule)) {
                    if (VKTComputationQueryTermPointer strong = d->lockedQueryTerm(term, held))
                        stale.append(std::move(strong));
                }
            } else if (rule.key().operation == VKTComputationQueryOperationDocumentContains
                       && changes.holdsEntity(VKTResultTypeWithEntityType(VKTEntityTypeLayer))) {
                // Quotations that moved to another layer concern the terms whose operand holds
                // them: each term answers for itself.
                for (const VKTComputationQueryTerm *term : d->termsOfRule(*rule)) {
                    VKTComputationQueryTermPointer strong = d->lockedQueryTerm(term, held);
                    if (strong && strong->shouldInvalidateForChanges(changes))
                        stale.append(std::move(strong));
                }
            }
        }
        for (const Platform::ObjectID &id : changes.touchedIDs()) {
            for (const VKTComputationQueryTerm *followed : d->termsFollowing(id)) {
                VKTComputationQueryTermPointer term = d->lockedQueryTerm(followed, held);
                if (!term)
                    continue;
                if (!deletedIDs.isEmpty())
                    mayHoldDeleted.append(term);
                if (term->shouldInvalidateForChanges(changes))
                    stale.append(std::move(term));
            }
        }
        // A deleted ID can be in the result of a term that follows one entity only where the
        // change touches that entity (a deleted link keeps its last ends, a deleted group its
        // last members, a deleted quotation its layer), and those terms were met above, or
        // where that entity is smart: the quotations of a smart code are its definition's,
        // which the change need not touch, so the terms of every smart entity are read too. Of
        // the other terms, those of the deleted kinds are read; the terms the change makes
        // stale are read as they are reached below.
        if (!deletedIDs.isEmpty()) {
            for (auto entity = d->queryTermsForEntities.cbegin();
                 entity != d->queryTermsForEntities.cend(); ++entity) {
                for (const VKTComputationQueryTerm *followed : d->termsFollowing(entity.key()))
                    if (VKTComputationQueryTermPointer term = d->lockedQueryTerm(followed, held))
                        mayHoldDeleted.append(std::move(term));
            }
        }
        if (!deletedKinds.isEmpty()) {
            for (auto rule = d->queryTermsByRule.cbegin(); rule != d->queryTermsByRule.cend();
                 ++rule) {
                if (rule.key().followsEntity
                    || !deletedKinds.contains(VKTEntityType(rule.key().resultType.entityType)))
                    continue;
                for (const VKTComputationQueryTerm *term : d->termsOfRule(*rule))
                    if (VKTComputationQueryTermPointer strong = d->lockedQueryTerm(term, held))
                        mayHoldDeleted.append(std::move(strong));
            }
        }
    }

    // While a pass runs, a term that is invalid already is computed by that pass from what it
    // reads meanwhile, and then marked valid: a change that concerns it must still be recorded
    // for the next pass, so no term counts as invalidated beforehand then. Otherwise a term
    // invalid already is not recorded again, but the terms over it are stale all the same.
    // A term whose result holds a deleted ID loses it at once and is recorded whether or not it
    // was invalid already.
    QSet<const VKTComputationQueryTerm *> invalidated;
    VKTComputationQueryTerms reached;
    const auto strip = [&](const VKTComputationQueryTermPointer &term) {
        if (deletedIDs.isEmpty())
            return false;
        const VKTResultIDs resultIDs = term->resultIDs();
        if (!resultIDs.intersects(deletedIDs))
            return false;
        term->setResultIDs(resultIDs.subtracted(deletedIDs));
        return true;
    };
    for (const VKTComputationQueryTermPointer &term : std::as_const(mayHoldDeleted)) {
        if (invalidated.contains(term.get()) || !strip(term))
            continue;
        invalidated.insert(term.get());
        modified.insert(term.get(), term);
        reached.append(term);
    }
    const auto reach = [&](const VKTComputationQueryTermPointer &term) {
        if (invalidated.contains(term.get()))
            return;
        invalidated.insert(term.get());
        if (strip(term) || d->validatingQueryTerms || term->isValid())
            modified.insert(term.get(), term);
        reached.append(term);
    };
    for (const VKTComputationQueryTermPointer &term : std::as_const(stale))
        reach(term);
    // Up from each stale term through the terms over it.
    for (qsizetype i = 0; i < reached.size(); ++i) {
        VKTComputationQueryTerms parents;
        {
            std::lock_guard lock(d->registryMutex);
            for (const VKTComputationQueryTerm *parent : d->parentsOf(reached.at(i).get())) {
                if (VKTComputationQueryTermPointer strong = d->lockedQueryTerm(parent, held))
                    parents.append(std::move(strong));
            }
        }
        for (const VKTComputationQueryTermPointer &parent : std::as_const(parents))
            reach(parent);
    }

    for (const std::shared_ptr<VKTComputationCustomQueryTerm> &term : customTerms) {
        if (term->shouldInvalidateForInsertedObjects(inserted, updated, deleted))
            modifiedCustom.insert(term.get(), term);
    }

    if (!modified.isEmpty() || !modifiedCustom.isEmpty()) {
        if (d->validatingQueryTerms) {
            // The running pass may have recorded terms since they were read above: add to the
            // sets as they are now, under the lock, so that neither side's recording is lost.
            std::lock_guard lock(d->modifiedMutex);
            if (!d->modifiedQueryTerms)
                d->modifiedQueryTerms.emplace();
            d->modifiedQueryTerms->insert(modified);
            if (!d->modifiedCustomQueryTerms)
                d->modifiedCustomQueryTerms.emplace();
            d->modifiedCustomQueryTerms->insert(modifiedCustom);
        } else {
            for (const VKTComputationQueryTermPointer &term : std::as_const(modified))
                term->setValid(false);
            for (const std::shared_ptr<VKTComputationCustomQueryTerm> &term :
                 std::as_const(modifiedCustom))
                term->setValid(false);
        }
        invalidate();
    }

    {
        std::lock_guard lock(d->timingsMutex);
        d->timings.changeHandlingNanoseconds = queryPassNanosecondsSince(started);
    }

    Platform::NotificationCenter::defaultCenter().post(
        VKTComputationQueryContextDidInvalidate, this,
        { { VKTComputationQueryContextInvalidatedQueryTerms, queryPassTermsVariant(modified) } });
}

// --- After a save -----------------------------------------------------------------------------

void VKTComputationQueryContext::invalidateQueryTermsAfterSave(
    const Platform::Notification &didSave)
{
    const Platform::ObjectSet inserted
        = queryPassObjectsOf(didSave, Platform::NSInsertedObjectsKey);
    const Platform::ObjectSet updated = queryPassObjectsOf(didSave, Platform::NSUpdatedObjectsKey);
    const Platform::ObjectSet deleted = queryPassObjectsOf(didSave, Platform::NSDeletedObjectsKey);
    dropSharedQuotationRelationMap();
    bool positions = false;
    for (const Platform::ObjectSet *objects : { &inserted, &updated, &deleted }) {
        for (Platform::Object *object : *objects) {
            if (dynamic_cast<const VKTQuotation *>(object)
                || dynamic_cast<const VKTLayer *>(object)) {
                positions = true;
                break;
            }
        }
        if (positions)
            break;
    }
    if (!positions || !context())
        return;

    // The co-occurrence terms and every term over them.
    VKTComputationQueryTerms held;
    VKTComputationQueryTerms reached;
    {
        std::lock_guard lock(d->registryMutex);
        QSet<const VKTComputationQueryTerm *> seen;
        for (auto rule = d->queryTermsByRule.cbegin(); rule != d->queryTermsByRule.cend(); ++rule) {
            if (rule.key().operation != VKTComputationQueryOperationQuotationCooccurrence)
                continue;
            for (const VKTComputationQueryTerm *term : d->termsOfRule(*rule)) {
                if (!seen.contains(term))
                    if (VKTComputationQueryTermPointer strong = d->lockedQueryTerm(term, held)) {
                        seen.insert(term);
                        reached.append(std::move(strong));
                    }
            }
        }
        for (qsizetype i = 0; i < reached.size(); ++i) {
            for (const VKTComputationQueryTerm *parent : d->parentsOf(reached.at(i).get())) {
                if (seen.contains(parent))
                    continue;
                if (VKTComputationQueryTermPointer strong = d->lockedQueryTerm(parent, held)) {
                    seen.insert(parent);
                    reached.append(std::move(strong));
                }
            }
        }
    }
    for (const VKTComputationQueryTermPointer &term : std::as_const(reached))
        invalidateQueryTerm(term.get());
    for (const std::shared_ptr<VKTComputationCustomQueryTerm> &term : registeredCustomQueryTerms())
        if (term->shouldInvalidateForInsertedObjects(inserted, updated, deleted))
            invalidateCustomQueryTerm(term.get());
}

// --- Dependency order -------------------------------------------------------------------------

namespace {

// The places of terms by their addresses, for one sort: open addressing with linear probing in
// a table of at least twice as many slots as terms, so that a probe reads one slot, as a rule.
// (A QHash probe reads the span's offsets and then its entries, two cache misses per probe at
// the scale of a first full computation.)
class QueryPassTermPlaces
{
public:
    explicit QueryPassTermPlaces(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * count)
            capacity <<= 1;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Slot {});
    }

    // The place kept for \a term; \a place is kept for it (and answered) where it has none.
    qsizetype insert(const VKTComputationQueryTerm *term, qsizetype place)
    {
        for (std::size_t at = hash(term);; at = (at + 1) & m_mask) {
            Slot &slot = m_slots[at];
            if (slot.term == term)
                return slot.place;
            if (!slot.term) {
                slot = Slot { term, place };
                return place;
            }
        }
    }
    // The place of \a term, or -1.
    qsizetype find(const VKTComputationQueryTerm *term) const
    {
        for (std::size_t at = hash(term);; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.term == term)
                return slot.place;
            if (!slot.term)
                return -1;
        }
    }

private:
    struct Slot
    {
        const VKTComputationQueryTerm *term = nullptr;
        qsizetype place = -1;
    };
    std::size_t hash(const VKTComputationQueryTerm *term) const
    {
        // Addresses of heap blocks differ in their middle bits: mixed, then masked.
        std::uint64_t value = std::uint64_t(reinterpret_cast<std::uintptr_t>(term));
        value ^= value >> 33;
        value *= 0xff51afd7ed558ccdULL;
        value ^= value >> 33;
        return std::size_t(value) & m_mask;
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

} // namespace

namespace {

// The places in \a terms of its distinct terms, each term before its sub-terms (see
// sortQueryTerms()).
std::vector<qsizetype> queryPassSortedPlaces(const VKTComputationQueryTerms &terms)
{
    // Layers of roots: a term joins the result once no remaining term has it as a sub-term. The
    // distinct terms get indexes (one probe of a flat table of addresses per term and per
    // sub-term); the rest works on arrays of them.
    // The members are read through their first place in \a terms, and the result is places, so
    // that no term's pointer is copied (an atomic count).
    QueryPassTermPlaces index(std::size_t(terms.size()));
    std::vector<qsizetype> members; // the place in terms of each distinct term
    members.reserve(std::size_t(terms.size()));
    for (qsizetype at = 0; at < terms.size(); ++at) {
        const qsizetype next = qsizetype(members.size());
        if (index.insert(terms.at(at).get(), next) == next)
            members.push_back(at);
    }
    const auto member = [&](std::size_t i) -> const VKTComputationQueryTermPointer & {
        return terms.at(members[i]);
    };
    const std::size_t count = members.size();
    std::vector<qsizetype> parents(count, 0);
    std::vector<std::size_t> subOffsets(count + 1, 0);
    std::vector<qsizetype> subs; // the sub-terms of each member that are members, in order
    subs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (const VKTComputationQueryTermPointer &subTerm : member(i)->subTerms()) {
            const qsizetype found = index.find(subTerm.get());
            if (found < 0)
                continue;
            subs.push_back(found);
            ++parents[std::size_t(found)];
        }
        subOffsets[i + 1] = subs.size();
    }

    std::vector<qsizetype> result;
    result.reserve(count);
    std::vector<bool> placed(count, false);
    std::vector<qsizetype> roots;
    for (std::size_t i = 0; i < count; ++i) {
        if (!parents[i]) {
            roots.push_back(qsizetype(i));
            placed[i] = true;
        }
    }
    std::vector<qsizetype> next;
    while (!roots.empty()) {
        next.clear();
        for (const qsizetype root : roots) {
            result.push_back(members[std::size_t(root)]);
            for (std::size_t s = subOffsets[std::size_t(root)];
                 s < subOffsets[std::size_t(root) + 1]; ++s) {
                const std::size_t sub = std::size_t(subs[s]);
                if (--parents[sub] != 0 || placed[sub])
                    continue;
                next.push_back(qsizetype(sub));
                placed[sub] = true;
            }
        }
        std::swap(roots, next);
    }

    if (result.size() < count) {
        VKTComputationQueryTerms remaining;
        for (std::size_t i = 0; i < count; ++i)
            if (!placed[i]) {
                remaining.append(member(i));
                result.push_back(members[i]);
            }
        TAVREL_LOG(lcQuery, Info).noquote()
            << u"Found cycle in query terms: %1"_s.arg(queryPassTermsDescription(remaining));
    }
    return result;
}

} // namespace

VKTComputationQueryTerms
VKTComputationQueryContext::sortQueryTerms(const VKTComputationQueryTerms &terms)
{
    VKTComputationQueryTerms result;
    const std::vector<qsizetype> places = queryPassSortedPlaces(terms);
    result.reserve(qsizetype(places.size()));
    for (const qsizetype place : places)
        result.append(terms.at(place));
    return result;
}

// --- The steps both passes share --------------------------------------------------------------

namespace {

// The entity-term map: each code and group with a stored query term whose defining computation
// term the query context knows. Only those are asked: an entity without a stored query term has
// no defining term. False when they could not be fetched (logged): the pass would compute the
// terms over smart entities as if they had no definition.
bool queryPassCollectEntityTerms(const VKTComputationQueryContext &queryContext,
                                 Platform::ManagedObjectContext &context,
                                 VKTQueryTermsForEntities &entityTerms,
                                 QList<Platform::ObjectID> *smartEntityIDs)
{
    static const Platform::Predicate hasQueryTerm
        = Platform::Predicate::parse(u"queryTerm != nil"_s).value_or(Platform::Predicate());
    for (VKTEntityType type : { VKTEntityTypeTag, VKTEntityTypeGroup }) {
        const QString entityName = VKTEntityNameFromEntityType(type);
        Platform::Error error;
        const QList<Platform::ManagedObject *> objects = Platform::ObjectStoreConvenience::findAll(
            context, entityName, hasQueryTerm, {}, &error);
        if (error) {
            TAVREL_LOG(lcQuery, Warning).noquote()
                << "Unable to fetch" << entityName
                << "for the smart entities' definitions:" << error.debugDescription();
            return false;
        }
        for (Platform::ManagedObject *object : objects) {
            auto *entity = dynamic_cast<VKTEntity *>(object);
            if (!entity)
                continue;
            if (VKTComputationQueryTermPointer term
                = queryContext.computationQueryTermOfEntity(entity)) {
                entityTerms.insert(entity->objectID(), term);
                if (smartEntityIDs)
                    smartEntityIDs->append(entity->objectID());
            }
        }
    }
    return true;
}

// The registered terms that are invalid (the terms a pass computes), made strong; \a any tells
// whether any term is registered at all, \a anyValid whether any of them is valid. Only the
// flags of the others are read, under the registry's mutex, which a term being destroyed waits
// for before it lets go of anything.
// The terms come newest first, and that is already their dependency order: a term is made over
// sub-terms that exist, the factory registers each term as it makes it (or answers the equal one
// registered before), a registered term is listed at the head of the registry's list and stays
// there until it is destroyed, and its sub-terms, which it holds, cannot be destroyed before it.
// So every sub-term of this registry comes after each term over it, and a pass needs no sort of
// its own (sorting the 231,600 terms of a first full computation took a fifth of the pass's
// thread).
// \a listedBefore, where given, leaves out the terms listed since the registry had listed that
// many (those made after a pass began): while a pass runs no term's flag changes (the change
// handling only marks them), so the terms answered are those that were invalid as it began, but
// for those let go of since.
VKTComputationQueryTerms queryPassInvalidTerms(VKTComputationQueryContextPrivate &d, bool &any,
                                               bool &anyValid,
                                               std::optional<quint64> listedBefore = {})
{
    VKTComputationQueryTerms terms;
    std::lock_guard lock(d.registryMutex);
    any = d.registeredTermCount > 0;
    anyValid = false;
    terms.reserve(d.registeredTermCount);
    // Newest first; the terms some places ahead are read while one is taken (a list of some
    // 230,000 terms scattered through memory).
    constexpr std::size_t Ahead = 8;
    const std::vector<const VKTComputationQueryTerm *> &listed = d.registeredList;
    for (std::size_t at = listed.size(); at-- > 0;) {
        if (at >= Ahead)
            if (const VKTComputationQueryTerm *ahead = listed[at - Ahead])
                d.prefetchRegistered(ahead);
        const VKTComputationQueryTerm *term = listed[at];
        if (!term)
            continue;
        if (listedBefore && !d.listedBefore(*term, *listedBefore))
            continue;
        if (term->isValid()) {
            anyValid = true;
            continue;
        }
        d.lockedAppendQueryTerm(term, terms);
    }
    return terms;
}

// --- Steps beside the pass's thread ---------------------------------------------------------
//
// Most steps of a first full computation read, for each of some 100,000 terms, only what stays
// as it is while the step runs: the terms' fixed parts, the results of earlier steps in the
// pass's map (which nothing writes meanwhile) and the caches' maps. Such a step computes its
// terms in chunks on a few workers beside the pass's thread, each chunk into its own output; the
// pass's thread then takes the outputs into its map in the order of the chunks, which is the
// order the terms would have been computed in one by one. Nothing a worker reads is a managed
// object or an object context, and the workers are joined before the pass's state goes.

std::atomic<int> queryPassWorkerSetting { -1 };
std::atomic<qsizetype> queryPassMinimumTermsSetting { -1 };

// Terms of a step that a worker takes at a time, at most (a quarter of the fewest terms that take
// the workers, where that is less).
constexpr qsizetype QueryPassWorkerChunk = 1024;
constexpr qsizetype QueryPassDefaultMinimumTerms = 4096;
// How far ahead of the term it inserts a step's merge asks for the next term's memory.
constexpr qsizetype QueryPassPrefetchDistance = 16;

class QueryPassWorkers
{
public:
    QueryPassWorkers()
    {
        const int set = queryPassWorkerSetting.load(std::memory_order_relaxed);
        if (set >= 0) {
            m_wanted = set;
        } else {
            // Read once: it reads the system's list of processors, which every pass would pay.
            static const unsigned hardware = std::thread::hardware_concurrency();
            m_wanted = hardware <= 2 ? 0 : int(std::min(hardware - 1, 7u));
        }
        const qsizetype minimum = queryPassMinimumTermsSetting.load(std::memory_order_relaxed);
        m_minimumTerms
            = minimum >= 0 ? std::max<qsizetype>(minimum, 1) : QueryPassDefaultMinimumTerms;
        m_chunk = std::clamp<qsizetype>(m_minimumTerms / 4, 1, QueryPassWorkerChunk);
    }
    ~QueryPassWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    QueryPassWorkers(const QueryPassWorkers &) = delete;
    QueryPassWorkers &operator=(const QueryPassWorkers &) = delete;

    // The chunks run() splits \a count terms into: one (the pass's thread alone) for a small step.
    qsizetype chunks(qsizetype count) const
    {
        if (!besides(count))
            return count > 0 ? 1 : 0;
        return (count + m_chunk - 1) / m_chunk;
    }
    // Calls \a work(chunk, from, to) for each chunk of [0, \a count), on the workers and the
    // pass's thread, and returns when every chunk is done (rethrowing what a chunk threw).
    void run(qsizetype count, const std::function<void(qsizetype, qsizetype, qsizetype)> &work)
    {
        const qsizetype total = chunks(count);
        if (total == 0)
            return;
        if (total == 1 || !startThreads()) {
            if (total == 1) {
                work(0, 0, count);
            } else {
                for (qsizetype chunk = 0; chunk < total; ++chunk)
                    work(chunk, chunk * m_chunk, std::min(count, (chunk + 1) * m_chunk));
            }
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_work = &work;
            m_count = count;
            m_total = total;
            m_next.store(0, std::memory_order_relaxed);
            m_done = 0;
            m_failure = nullptr;
            ++m_generation;
        }
        m_wake.notify_all();
        const qsizetype mine = runChunks();
        std::unique_lock lock(m_mutex);
        m_done += mine;
        m_finished.wait(lock, [this] { return m_done == m_total && m_active == 0; });
        m_work = nullptr;
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

    // The outputs of \a fill(output, from, to) for the chunks of [0, \a count), in their order.
    template<class Output, class Fill> std::vector<Output> collect(qsizetype count, Fill &&fill)
    {
        std::vector<Output> outputs(std::size_t(chunks(count)));
        run(count, [&](qsizetype chunk, qsizetype from, qsizetype to) {
            fill(outputs[std::size_t(chunk)], from, to);
        });
        return outputs;
    }

private:
    bool besides(qsizetype count) const
    {
        return m_wanted > 0 && count >= m_minimumTerms && count > m_chunk;
    }
    // Starts the workers the first time a step wants them; false when none could be had.
    bool startThreads()
    {
        if (!m_started) {
            m_started = true;
            try {
                for (int i = 0; i < m_wanted; ++i)
                    m_threads.emplace_back([this] { workerLoop(); });
            } catch (const std::system_error &) { }
        }
        return !m_threads.empty();
    }
    // Takes chunks of the running step until none is left; answers how many it did.
    qsizetype runChunks()
    {
        qsizetype did = 0;
        for (;;) {
            const qsizetype chunk = m_next.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= m_total)
                return did;
            try {
                (*m_work)(chunk, chunk * m_chunk, std::min(m_count, (chunk + 1) * m_chunk));
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                if (!m_failure)
                    m_failure = std::current_exception();
            }
            ++did;
        }
    }
    void workerLoop()
    {
        quint64 seen = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            // A worker joins a step only while it is open, and the step waits for the workers
            // that joined it to leave before it closes: none runs a step that is gone.
            m_wake.wait(lock, [&] { return m_stopping || (m_work && m_generation != seen); });
            if (m_stopping)
                return;
            seen = m_generation;
            ++m_active;
            lock.unlock();
            const qsizetype did = runChunks();
            lock.lock();
            m_done += did;
            --m_active;
            if (m_done == m_total && m_active == 0)
                m_finished.notify_all();
        }
    }

    int m_wanted = 0;
    qsizetype m_minimumTerms = QueryPassDefaultMinimumTerms;
    qsizetype m_chunk = QueryPassWorkerChunk;
    bool m_started = false;
    std::vector<std::thread> m_threads;
    // The running step, set under the mutex before the workers are woken.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    bool m_stopping = false;
    quint64 m_generation = 0;
    const std::function<void(qsizetype, qsizetype, qsizetype)> *m_work = nullptr;
    qsizetype m_count = 0;
    qsizetype m_total = 0;
    std::atomic<qsizetype> m_next { 0 };
    qsizetype m_done = 0;
    int m_active = 0; // workers in the running step
    std::exception_ptr m_failure;
};

// Lets go of the references of \a terms on the workers (a list of many terms, scattered through
// memory, whose counts would each wait for its own read), where nothing else shares the list.
// With \a lastOnes false a term whose last reference the list holds keeps it, to go with the
// list where the caller lets go of it.
void queryPassReleaseBeside(QueryPassWorkers *workers, VKTComputationQueryTerms &terms,
                            bool lastOnes)
{
    if (!workers || !terms.isDetached())
        return;
    VKTComputationQueryTermPointer *at = terms.data();
    workers->run(terms.size(), [at, lastOnes](qsizetype, qsizetype from, qsizetype to) {
        constexpr qsizetype Ahead = 8;
        for (qsizetype i = from; i < to; ++i) {
            if (i + Ahead < to && at[i + Ahead])
                VKTQueryTermMap::prefetch(*at[i + Ahead]);
            if (lastOnes || at[i].use_count() > 1)
                at[i].reset();
        }
    });
}

void VKTQueryPassState::releaseOnObjectContextQueue()
{
    // Every term of the preliminary map is held by the term lists as well, as a term of the pass,
    // a sub-term of one or a defining term, until they are let go of below: the map's terms are
    // let go of beside, none of them the last reference.
    if (workers)
        workers->run(preliminary.placedCount(), [this](qsizetype, qsizetype from, qsizetype to) {
            preliminary.releasePlacedTerms(from, to);
        });
    ordered = VKTQueryPassOrder(); // places in terms
    // Each computed term is one of the pass's terms, computed once: where all of them were
    // computed, the computed list, let go of below, holds every one of them, and the list of the
    // pass's terms is let go of beside as well.
    if (computed.size() == terms.size())
        queryPassReleaseBeside(workers.get(), terms, true);
    VKTQueryPassState dropped;
    std::swap(terms, dropped.terms);
    std::swap(held, dropped.held);
    std::swap(customTerms, dropped.customTerms);
    std::swap(entityTerms, dropped.entityTerms);
    std::swap(preliminary, dropped.preliminary);
    std::swap(computed, dropped.computed);
    std::swap(customResults, dropped.customResults);
    termsOverOneByOperation.reset();
}

// Enters the answers of \a count terms into the preliminary map and the computed list, as an
// insert() and an append() per term in their order would: the results here (many of them share
// one vector, whose count one thread counts fastest), each term's place and references beside
// (the terms lie scattered through memory). The terms are the pass's, with no entry yet.
void queryPassEnter(VKTQueryPassState &pass, QueryPassWorkers &workers, qsizetype count,
                    const std::function<const VKTComputationQueryTermPointer &(qsizetype)> &termAt,
                    const std::function<VKTResultIDs(qsizetype)> &resultAt)
{
    if (count <= 0)
        return;
    const qsizetype first = pass.preliminary.append(count, resultAt);
    const qsizetype firstComputed = pass.computed.size();
    pass.computed.resize(firstComputed + count);
    VKTComputationQueryTermPointer *computed = pass.computed.data() + firstComputed;
    std::vector<char> placed(std::size_t(count), 0);
    workers.run(count, [&](qsizetype, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (i + QueryPassPrefetchDistance < to)
                VKTQueryTermMap::prefetch(*termAt(i + QueryPassPrefetchDistance));
            const VKTComputationQueryTermPointer &term = termAt(i);
            placed[std::size_t(i)] = pass.preliminary.place(first + i, term);
            computed[i] = term;
        }
    });
    for (qsizetype i = 0; i < count; ++i)
        if (!placed[std::size_t(i)])
            pass.preliminary.placeRest(first + i, termAt(i));
}

// --- Batched calculations -----------------------------------------------------------------
//
// The terms over one entity each (identities, the memos linked to a code) would each fetch on
// their own, so a first pass over every entity of a project made one fetch per term. These steps
// answer all due terms of one kind and operation with one fetch (or a few), and the sweeps then
// only see the rest. (The quotations of documents come from the query context's map of them,
// computed with the caches.) Each answers exactly what the term's own
// calculation answers; where a fetch fails, its terms are left to their own calculation, which
// fails and reports in its turn.

constexpr qsizetype QueryPassBatchChunk = 256;

// Terms grouped by a key of a few values (the result types of a project's identities, the
// operations of its terms), the groups in the order their keys were first met and each group's
// terms in theirs. A lookup tries the group of the last key first: terms come by the thousand
// of one key in a row.
template<class Key> class QueryPassFewGroups
{
public:
    using Place = const VKTComputationQueryTermPointer *;
    using Group = std::pair<Key, std::vector<Place>>;

    std::vector<Place> &operator[](const Key &key)
    {
        if (m_last < m_groups.size() && m_groups[m_last].first == key)
            return m_groups[m_last].second;
        for (m_last = 0; m_last < m_groups.size(); ++m_last)
            if (m_groups[m_last].first == key)
                return m_groups[m_last].second;
        return m_groups.emplace_back(key, std::vector<Place>()).second;
    }
    std::vector<Group> &groups() { return m_groups; }

    // The groups of \a chunks (each grouped on its own, beside) joined in the chunks' order.
    static QueryPassFewGroups joined(const std::vector<QueryPassFewGroups> &chunks)
    {
        QueryPassFewGroups all;
        std::vector<std::size_t> sizes;
        for (const QueryPassFewGroups &chunk : chunks)
            for (const auto &[key, places] : chunk.m_groups) {
                (void)all[key]; // the lookup leaves the group's place in m_last
                sizes.resize(all.m_groups.size());
                sizes[all.m_last] += places.size();
            }
        for (std::size_t at = 0; at < all.m_groups.size(); ++at)
            all.m_groups[at].second.reserve(sizes[at]);
        for (const QueryPassFewGroups &chunk : chunks)
            for (const auto &[key, places] : chunk.m_groups) {
                std::vector<Place> &group = all[key];
                group.insert(group.end(), places.begin(), places.end());
            }
        return all;
    }

private:
    std::vector<Group> m_groups;
    std::size_t m_last = 0;
};

// The existing IDs as the store gives them, sorted as results are (one binary search a lookup,
// no hash of 100,000 IDs built for one pass).
using QueryPassIDMap = VKTResultIDs;

// The places of the store's IDs in \a existing: an array indexed by their keys where every ID is
// of one entity tree and one store (whose keys are unique) and the keys are not too sparse, as
// for every quotation of a project, so that a lookup is one read instead of a binary search of
// 100,000 IDs; else the binary search.
class QueryPassExistingPlaces
{
public:
    explicit QueryPassExistingPlaces(const QueryPassIDMap &existing)
        : m_existing(existing)
    {
        if (existing.isEmpty())
            return;
        const Platform::ObjectID &first = *existing.begin();
        if (first.isNull())
            return;
        // Sorted by key: the last ID has the largest.
        const qint64 largest = (existing.end() - 1)->key();
        if (first.key() < 0 || std::size_t(largest) > 4 * std::size_t(existing.size()) + 1024)
            return;
        for (const Platform::ObjectID &id : existing)
            if (id.treeIdentity() != first.treeIdentity() || &id.storeUUID() != &first.storeUUID())
                return;
        m_places.assign(std::size_t(largest) + 1, -1);
        for (qsizetype place = 0; place < existing.size(); ++place)
            m_places[std::size_t(existing.begin()[place].key())] = std::int32_t(place);
    }

    // The place of the store's ID equal to \a id, or -1 when \a existing does not hold it.
    qsizetype find(const Platform::ObjectID &id) const
    {
        if (!m_places.empty()) {
            const qint64 key = id.key();
            if (key < 0 || std::size_t(key) >= m_places.size())
                return -1;
            const std::int32_t place = m_places[std::size_t(key)];
            return place >= 0 && m_existing.begin()[place] == id ? qsizetype(place) : -1;
        }
        const auto found
            = std::lower_bound(m_existing.begin(), m_existing.end(), id,
                               [](const Platform::ObjectID &a, const Platform::ObjectID &b) {
                                   return VKTResultIDs::lessThan(a, b);
                               });
        return found != m_existing.end() && *found == id ? qsizetype(found - m_existing.begin())
                                                         : -1;
    }

private:
    const QueryPassIDMap &m_existing;
    std::vector<std::int32_t> m_places; // by key; empty when the binary search answers
};

// The IDs as the store gives them, by themselves: of \a ids, those of existing objects of the
// result type's kind (its restriction included), in chunks of "self IN"; past a few chunks every
// ID of the kind is fetched once instead (as ID rows when the kind has no restriction, so that
// the store reads no other column). None when a fetch failed.
std::optional<QueryPassIDMap>
queryPassExistingIDs(VKTQueryPassState &pass, Platform::ManagedObjectContext *context,
                     const VKTResultType &resultType, qsizetype count,
                     const std::function<Platform::ObjectID(qsizetype)> &idAt)
{
    const QString entityName = VKTEntityNameFromResultType(resultType);
    if (entityName.isEmpty())
        return std::nullopt;
    QList<Platform::Predicate> predicates;
    if (count <= 4 * QueryPassBatchChunk) {
        for (qsizetype from = 0; from < count; from += QueryPassBatchChunk) {
            QVariantList chunk;
            for (qsizetype i = from; i < std::min(count, from + QueryPassBatchChunk); ++i)
                chunk.append(QVariant::fromValue(idAt(i)));
            predicates.append(Platform::Predicate::comparison(
                Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::In,
                Platform::Expression::constant(QVariant(chunk))));
        }
    } else {
        predicates.append(Platform::Predicate());
    }
    VKTResultIDs::Vector existing;
    if (count > 4 * QueryPassBatchChunk
        && VKTComputationQueryTerm::combinePredicate(Platform::Predicate(), resultType).isNull()) {
        // Every object of the kind, as IDs only: the store reads no other column. The pass's
        // quotations of documents read every quotation already: taken over by the first
        // identities of quotations, and kept for any others.
        if (resultType.entityType == VKTEntityTypeQuotation) {
            if (pass.quotationIDs) {
                pass.existingQuotationIDs = VKTResultIDs::fromVector(std::move(*pass.quotationIDs));
                pass.quotationIDs.reset();
            }
            if (pass.existingQuotationIDs)
                return *pass.existingQuotationIDs;
        }
        Platform::Error error;
        const auto rows = context->fetchToOneIDsIncludingPendingChanges(entityName, {}, &error);
        if (!rows)
            return std::nullopt;
        existing.assign(rows->objectIDs.begin(), rows->objectIDs.end());
        return VKTResultIDs::fromVector(std::move(existing));
    }
    for (const Platform::Predicate &predicate : std::as_const(predicates)) {
        Platform::FetchRequest request(
            entityName, VKTComputationQueryTerm::combinePredicate(predicate, resultType));
        Platform::Error error;
        const auto found = context->fetchObjectIDs(request, &error);
        if (!found)
            return std::nullopt;
        existing.insert(existing.end(), found->begin(), found->end());
    }
    return VKTResultIDs::fromVector(std::move(existing));
}

// Identity terms, one fetch per result type: the entity's ID when it exists, else the empty set.
void queryPassBatchIdentities(VKTQueryPassState &pass, Platform::ManagedObjectContext *context,
                              QueryPassWorkers &workers)
{
    // The due identities with their result types and entities, found beside; the terms as
    // places in pass.ordered, which stays as it is meanwhile.
    // A project's identities are of a few result types: each chunk groups its own by type,
    // and the chunks' groups are joined in their order.
    using Groups = QueryPassFewGroups<VKTResultType>;
    Groups byType = Groups::joined(workers.collect<Groups>(
        pass.ordered.size(), [&pass](Groups &out, qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                const VKTComputationQueryTermPointer &term = pass.ordered.at(i);
                if (term->operation() != VKTComputationQueryOperationIdentity
                    || term->arguments().size() != 1
                    || term->arguments().constFirst().kind() != VKTQueryArgument::Kind::ObjectID
                    || pass.preliminary.contains(*term))
                    continue;
                out[term->resultType()].push_back(&term);
            }
        }));
    // An identity's entity, read from the term (on the workers for the most).
    const auto idOf = [](const VKTComputationQueryTermPointer *term) {
        return (*term)->arguments().constFirst().objectIDValue();
    };
    for (const auto &group : byType.groups()) {
        // Named, not bound as a structure: the lambdas below capture both.
        const auto &resultType = group.first;
        const auto &terms = group.second;
        if (terms.size() < 2)
            continue;
        const std::optional<QueryPassIDMap> existing
            = queryPassExistingIDs(pass, context, resultType, qsizetype(terms.size()),
                                   [&](qsizetype i) { return idOf(terms[std::size_t(i)]); });
        if (!existing)
            continue;
        const QueryPassExistingPlaces places(*existing);
        // The place of each term's ID among the existing ones (-1 where it has none).
        std::vector<qsizetype> at(terms.size());
        workers.run(qsizetype(terms.size()), [&](qsizetype, qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i)
                at[std::size_t(i)] = places.find(idOf(terms[std::size_t(i)]));
        });
        // Each found ID is a run of the existing IDs' vector: no set is allocated per term.
        const VKTResultIDs none = VKTResultIDs::empty();
        queryPassEnter(
            pass, workers, qsizetype(terms.size()),
            [&](qsizetype i) -> const VKTComputationQueryTermPointer & {
                return *terms[std::size_t(i)];
            },
            [&](qsizetype i) {
                const qsizetype found = at[std::size_t(i)];
                return found >= 0 ? VKTResultIDs::slice(*existing, found, 1) : none;
            });
    }
}

// Due terms of \a operation and \a resultType whose one sub-term has its result already. The
// terms over one sub-term are grouped by operation once per pass (pass.ordered stays as it is
// meanwhile), so that each batch reads its own operation's terms only.
// A due term of a batch (a place in pass.ordered, which stays as it is meanwhile, so that no
// strong reference is taken per term) and its sub-term's result.
// An input of one ID (a quotation's or a code's identity, for most terms) is kept as that ID:
// a copy of the result would take a reference on the vector that every identity shares, one
// atomic count per term on one cache line.
struct QueryPassBatchable
{
    const VKTComputationQueryTermPointer *term;
    qsizetype size; // of the input
    Platform::ObjectID single; // the input's ID where size is 1
    VKTResultIDs input; // the input where size is not 1

    VKTResultIDs::Span ids() const
    {
        return size == 1 ? VKTResultIDs::Span(&single, 1) : input.ids();
    }
};

std::vector<QueryPassBatchable> queryPassBatchableTerms(VKTQueryPassState &pass,
                                                        QueryPassWorkers &workers,
                                                        quint64 operation,
                                                        const VKTResultType &resultType)
{
    using Place = const VKTComputationQueryTermPointer *;
    if (!pass.termsOverOneByOperation) {
        // Each chunk groups its terms by operation (a project's terms have a few), and the
        // chunks' groups are joined in their order.
        using Groups = QueryPassFewGroups<quint64>;
        Groups byOperation = Groups::joined(workers.collect<Groups>(
            pass.ordered.size(), [&pass](Groups &out, qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i) {
                    const VKTComputationQueryTermPointer &term = pass.ordered.at(i);
                    if (term->subTerms().size() == 1)
                        out[term->operation()].push_back(&term);
                }
            }));
        auto &groups = pass.termsOverOneByOperation.emplace();
        for (auto &[termOperation, terms] : byOperation.groups())
            groups.emplace(termOperation, std::move(terms));
    }
    const auto group = pass.termsOverOneByOperation->constFind(operation);
    if (group == pass.termsOverOneByOperation->cend())
        return {};
    const std::vector<Place> &places = *group;
    auto found = workers.collect<std::vector<QueryPassBatchable>>(
        qsizetype(places.size()),
        [&](std::vector<QueryPassBatchable> &out, qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                const Place each = places[std::size_t(i)];
                const VKTComputationQueryTermPointer &term = *each;
                if (!(term->resultType() == resultType) || pass.preliminary.contains(*term))
                    continue;
                const VKTResultIDs *input = pass.preliminary.value(*term->subTerms().constFirst());
                if (!input || input->isNull())
                    continue;
                if (input->size() == 1)
                    out.push_back({ each, 1, *input->begin(), {} });
                else
                    out.push_back({ each, input->size(), {}, *input });
            }
        });
    if (found.size() == 1)
        return std::move(found.front());
    std::vector<QueryPassBatchable> terms;
    std::size_t count = 0;
    for (const auto &chunk : found)
        count += chunk.size();
    terms.reserve(count);
    for (auto &chunk : found)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(terms));
    return terms;
}

// The memos linked to codes (operation 13 with memos): the ends of every memo-code link, read
// once, instead of each code's links per term. A link counts for an existing code only, as the
// term's own calculation reads the links of the codes it finds.
void queryPassBatchMemosOfCodes(VKTQueryPassState &pass, Platform::ManagedObjectContext *context,
                                QueryPassWorkers &workers)
{
    const VKTResultType codes = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    const std::vector<QueryPassBatchable> terms
        = queryPassBatchableTerms(pass, workers, VKTComputationQueryOperationHasLinkToTag,
                                  VKTResultTypeWithEntityType(VKTEntityTypeMemo));
    if (terms.size() < 2)
        return;
    Platform::FetchRequest request(VKTMemoTagLink::entityName());
    request.propertiesToFetch
        = { VKTMemoTagLinkRelationships::source(), VKTMemoTagLinkRelationships::target() };
    Platform::Error error;
    const auto rows = context->fetchDictionariesIncludingPendingChanges(request, &error);
    if (!rows) {
        // Their own calculations would read the same links through the codes, where a failed
        // read answers no memos: they stay due instead.
        TAVREL_LOG(lcQuery, Warning).noquote() << "Unable to fetch" << VKTMemoTagLink::entityName()
                                               << "for a query term:" << error.debugDescription();
        for (const QueryPassBatchable &each : terms)
            pass.unread.insert(each.term->get());
        return;
    }
    QHash<Platform::ObjectID, VKTResultIDs::Vector> memosByCode;
    for (const Platform::StoreRow &row : *rows) {
        const auto memo
            = row.values.value(VKTMemoTagLinkRelationships::source()).value<Platform::ObjectID>();
        const auto code
            = row.values.value(VKTMemoTagLinkRelationships::target()).value<Platform::ObjectID>();
        if (!memo.isNull() && !code.isNull())
            memosByCode[code].push_back(memo);
    }
    std::vector<Platform::ObjectID> linkedCodes;
    for (const QueryPassBatchable &term : terms)
        for (const Platform::ObjectID &code : term.ids())
            if (memosByCode.contains(code))
                linkedCodes.push_back(code);
    std::optional<QueryPassIDMap> existing = VKTResultIDs::empty();
    if (!linkedCodes.empty())
        existing = queryPassExistingIDs(pass, context, codes, qsizetype(linkedCodes.size()),
                                        [&](qsizetype i) { return linkedCodes[std::size_t(i)]; });
    if (!existing)
        return;
    for (const QueryPassBatchable &each : terms) {
        VKTResultIDs::Vector out;
        for (const Platform::ObjectID &code : each.ids()) {
            const auto found = memosByCode.constFind(code);
            if (found != memosByCode.cend() && existing->contains(code))
                out.insert(out.end(), found->begin(), found->end());
        }
        pass.preliminary.insert(*each.term, VKTResultIDs::fromVector(std::move(out)));
        pass.computed.append(*each.term);
    }
}

// --- Sweeps over the derived maps -----------------------------------------------------------
//
// Most terms of a first full computation read one entry of one of the query context's derived
// maps: the codes of one quotation, the quotations or linked codes of one code, the members of
// one group, the groups of one member, the quotations of one document. A sweep answers every
// such term of one operation in one pass over them, each with one lookup of its entity's ID in
// the map (an array read where the map's keys are dense, see VKTObjectIDKeyedMap). A term whose
// input is not one ID, or whose answer would read a smart entity's defining result, is left to
// its own calculation.

// Answers the due terms of \a operation and \a resultType over one entity from \a map, as each
// term's own calculation answers them from it: the entity's entry, or the empty set. \a readsOwn
// tells whether a term over that entity needs its own calculation (a smart entity's defining
// result counts).
void queryPassSweepMap(VKTQueryPassState &pass, QueryPassWorkers &workers, quint64 operation,
                       const VKTResultType &resultType,
                       const std::shared_ptr<const VKTObjectIDSetMap> &map,
                       const std::function<bool(const Platform::ObjectID &)> &readsOwn)
{
    if (!map)
        return;
    const std::vector<QueryPassBatchable> terms
        = queryPassBatchableTerms(pass, workers, operation, resultType);
    if (terms.size() < 2)
        return;
    // Each term's answer, found beside: its entity's entry, the empty set, or null where the
    // term is left to its own calculation. The result is copied once, into the term's entry
    // (each copy counts a reference).
    const VKTResultIDs none = VKTResultIDs::empty();
    std::vector<const VKTResultIDs *> answers(terms.size(), nullptr);
    workers.run(qsizetype(terms.size()), [&](qsizetype, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const QueryPassBatchable &each = terms[std::size_t(i)];
            const VKTResultIDs *result = &none;
            if (each.size == 1) {
                const Platform::ObjectID &id = each.single;
                if (readsOwn && readsOwn(id))
                    continue;
                if (const VKTResultIDs *entry = map->find(id)) {
                    if (entry->isNull())
                        continue;
                    if (!entry->isEmpty())
                        result = entry;
                }
            } else if (each.size != 0) {
                continue;
            }
            answers[std::size_t(i)] = result;
        }
    });
    std::vector<std::uint32_t> answered;
    answered.reserve(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i)
        if (answers[i])
            answered.push_back(std::uint32_t(i));
    const qsizetype count = qsizetype(answered.size());
    queryPassEnter(
        pass, workers, count,
        [&](qsizetype i) -> const VKTComputationQueryTermPointer & {
            return *terms[answered[std::size_t(i)]].term;
        },
        [&](qsizetype i) {
            if (i + QueryPassPrefetchDistance < count)
                __builtin_prefetch(answers[answered[std::size_t(i + QueryPassPrefetchDistance)]]);
            return *answers[answered[std::size_t(i)]];
        });
}

// Whether any of \a ids has a defining term in the pass.
bool queryPassAnyDefined(const VKTQueryPassState &pass, const VKTResultIDs &ids)
{
    for (const Platform::ObjectID &id : ids)
        if (pass.entityTerms.contains(id))
            return true;
    return false;
}

// The sweeps of the operations that read one derived map entry per entity.
void queryPassSweepDerivedMaps(VKTQueryPassState &pass, VKTComputationQueryContext &queryContext,
                               QueryPassWorkers &workers)
{
    const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    const VKTResultType codes = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    const VKTResultIDs smartCodes = queryContext.smartTagIDs();
    const VKTResultIDs smartGroups = queryContext.smartGroupIDs();
    static constexpr VKTEntityType groupItemKinds[]
        = { VKTEntityTypeTag, VKTEntityTypeDocument, VKTEntityTypeMemo, VKTEntityTypeNetwork };

    // The codes of a quotation; a smart code whose defining term shares a quotation with the
    // input counts too, so only without defined smart codes.
    if (!queryPassAnyDefined(pass, smartCodes))
        queryPassSweepMap(pass, workers, VKTComputationQueryOperationHasLinkToQuotation, codes,
                          queryContext.tagIDsLinkedToQuotationIDs(), {});
    // The quotations of a code: a smart code's are its defining result.
    queryPassSweepMap(pass, workers, VKTComputationQueryOperationHasLinkToTag, quotations,
                      queryContext.quotationIDsLinkedToTagIDs(),
                      [&](const Platform::ObjectID &code) { return smartCodes.contains(code); });
    queryPassSweepMap(pass, workers, VKTComputationQueryOperationHasLinkToTag, codes,
                      queryContext.tagIDsLinkedToTagIDs(), {});
    // The members of a group: a smart group's are its defining result as well.
    const std::shared_ptr<const VKTObjectIDSetMap> members = queryContext.memberIDsInGroupIDs();
    for (VKTEntityType kind : groupItemKinds)
        queryPassSweepMap(
            pass, workers, VKTComputationQueryOperationMemberOfGroup,
            VKTResultTypeWithEntityType(kind), members,
            [&](const Platform::ObjectID &group) { return pass.entityTerms.contains(group); });
    // The groups of a member; smart groups whose defining result shares a member count too, so
    // only without defined smart groups.
    if (!queryPassAnyDefined(pass, smartGroups)) {
        const std::shared_ptr<const VKTObjectIDSetMap> groups
            = queryContext.groupIDsWithMemberIDs();
        for (VKTEntityType kind : groupItemKinds)
            queryPassSweepMap(pass, workers, VKTComputationQueryOperationGroupContains,
                              VKTResultTypeWithItemEntityType(kind), groups, {});
    }
    queryPassSweepMap(pass, workers, VKTComputationQueryOperationMemberOfDocument, quotations,
                      queryContext.quotationIDsInDocumentIDs(), {});
}

// Of the terms left \a pending beside terms whose fetch failed, takes out those that wait for
// one of these: the pending terms are asked again, in a map of their own, where each unread term
// answers the empty set. Those still pending then wait for one another, a cycle.
void queryPassTakeOutWaitingTerms(const VKTQueryPassState &pass,
                                  Platform::ManagedObjectContext *context,
                                  QSet<const VKTComputationQueryTerm *> &pending)
{
    VKTQueryTermMap probe;
    const auto copy = [&](const VKTComputationQueryTermPointer &term) {
        if (!term || probe.contains(*term))
            return;
        if (const VKTResultIDs *found = pass.preliminary.value(*term))
            probe.insert(term, *found);
        else if (pass.unread.contains(term.get()))
            probe.insert(term, VKTResultIDs::empty());
    };
    for (const VKTComputationQueryTermPointer &term : std::as_const(pass.entityTerms))
        copy(term);
    // Sub-terms first (pass.ordered has each term before its sub-terms), so that a chain of
    // terms waiting for an unread one is answered in one round.
    std::vector<VKTComputationQueryTermPointer> asked;
    for (qsizetype i = pass.ordered.size() - 1; i >= 0; --i) {
        const VKTComputationQueryTermPointer &term = pass.ordered.at(i);
        if (!pending.contains(term.get()))
            continue;
        asked.push_back(term);
        for (const VKTComputationQueryTermPointer &subTerm : term->subTerms())
            copy(subTerm);
    }
    for (bool answered = true; answered;) {
        answered = false;
        for (auto it = asked.begin(); it != asked.end();) {
            bool fetchFailed = false;
            const VKTResultIDs resultIDs = (*it)->calculateResultIDsInContext(
                context, pass.entityTerms, probe, &fetchFailed);
            if (!fetchFailed && resultIDs.isNull()) {
                ++it;
                continue;
            }
            probe.insert(*it, fetchFailed ? VKTResultIDs::empty() : resultIDs);
            pending.remove(it->get());
            it = asked.erase(it);
            answered = true;
        }
    }
}

// The preliminary results, the sweeps and the custom terms, in \a context. False when
// \a cancelled answered true (nothing more is calculated then).
bool queryPassCalculate(VKTQueryPassState &pass, VKTComputationQueryContext &queryContext,
                        Platform::ManagedObjectContext *context,
                        const std::function<bool()> &cancelled, std::function<void()> &finishCaches)
{
    // The valid results the calculations read: those of the sub-terms and of the defining
    // terms of smart entities (valid terms always have a result; the pass computes the rest).
    pass.preliminary.reserve(pass.ordered.size() + pass.entityTerms.size());
    pass.computed.reserve(pass.ordered.size());
    if (!pass.workers)
        pass.workers = std::make_shared<QueryPassWorkers>();
    QueryPassWorkers &workers = *pass.workers;
    const auto addValid = [&pass](const VKTComputationQueryTermPointer &term) {
        if (!term || !term->isValid() || !term->isRegistered() || pass.preliminary.contains(*term))
            return;
        const VKTResultIDs resultIDs = term->resultIDs();
        if (!resultIDs.isNull())
            pass.preliminary.insert(term, resultIDs);
    };
    using Place = const VKTComputationQueryTermPointer *;
    // The valid sub-terms are found beside (addValid() looks at each again); their results are
    // read here, in the order of the terms.
    const auto validSubTerms = workers.collect<std::vector<Place>>(
        pass.ordered.size(), [&pass](std::vector<Place> &out, qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i)
                for (const VKTComputationQueryTermPointer &subTerm : pass.ordered.at(i)->subTerms())
                    if (subTerm && subTerm->isValid() && !pass.preliminary.contains(*subTerm))
                        out.push_back(&subTerm);
        });
    for (const std::vector<Place> &chunk : validSubTerms)
        for (Place subTerm : chunk)
            addValid(*subTerm);
    for (const VKTComputationQueryTermPointer &term : std::as_const(pass.entityTerms))
        addValid(term);

    // The identities and the memos of codes read none of the caches' maps.
    queryPassBatchIdentities(pass, context, workers);
    queryPassBatchMemosOfCodes(pass, context, workers);
    if (finishCaches)
        std::exchange(finishCaches, {})();
    queryPassSweepDerivedMaps(pass, queryContext, workers);
    if (cancelled && cancelled())
        return false;

    // The terms the steps left, found beside, sub-terms first: each is calculated here, in the
    // pass's context, in the order of the sweeps.
    const qsizetype count = pass.ordered.size();
    std::vector<Place> left;
    for (std::vector<Place> &chunk : workers.collect<std::vector<Place>>(
             count, [&pass, count](std::vector<Place> &out, qsizetype from, qsizetype to) {
                 for (qsizetype i = from; i < to; ++i) {
                     const VKTComputationQueryTermPointer &term = pass.ordered.at(count - 1 - i);
                     if (!pass.preliminary.contains(*term))
                         out.push_back(&term);
                 }
             }))
        left.insert(left.end(), chunk.begin(), chunk.end());

    QSet<const VKTComputationQueryTerm *> pending;
    pending.reserve(qsizetype(left.size()));
    for (;;) {
        const QSet<const VKTComputationQueryTerm *> previous = std::exchange(pending, {});
        for (Place each : left) {
            const VKTComputationQueryTermPointer &term = *each;
            if (pass.preliminary.contains(*term) || pass.unread.contains(term.get()))
                continue;
            bool fetchFailed = false;
            const VKTResultIDs resultIDs = term->calculateResultIDsInContext(
                context, pass.entityTerms, pass.preliminary, &fetchFailed);
            if (fetchFailed) {
                pass.unread.insert(term.get());
            } else if (resultIDs.isNull()) {
                pending.insert(term.get());
            } else {
                pass.preliminary.insert(term, resultIDs);
                pass.computed.append(term);
            }
            if (cancelled && cancelled())
                return false;
        }
        if (pending.isEmpty())
            break;
        if (pending == previous) {
            // The terms that wait for one whose fetch failed are no cycle.
            if (!pass.unread.isEmpty())
                queryPassTakeOutWaitingTerms(pass, context, pending);
            if (pending.isEmpty())
                break;
            TAVREL_LOG(lcQuery, Info).noquote()
                << u"WARNING: Unable complete calculation of the query term, because of a cycle "
                   u"in the calculation:"_s;
            for (const VKTComputationQueryTermPointer &term : std::as_const(pass.ordered)) {
                if (pending.contains(term.get())) {
                    TAVREL_LOG(lcQuery, Info).noquote() << u"Incomplete Query Term: %1"_s.arg(
                        term->descriptionWithContext(context));
                }
            }
            break;
        }
    }

    for (const std::shared_ptr<VKTComputationCustomQueryTerm> &term :
         std::as_const(pass.customTerms)) {
        if (!term->isValid())
            continue;
        const QVariant result = term->result();
        if (result.isValid())
            pass.customResults.insert(term.get(), result);
    }
    for (const std::shared_ptr<VKTComputationCustomQueryTerm> &term :
         std::as_const(pass.customTerms)) {
        if (term->isValid())
            continue;
        const QVariant result = term->calculateResultInContext(context);
        TAVREL_ASSERT(result.isValid(), u"Nil is not allowed as result for custom query terms"_s);
        pass.customResults.insert(term.get(), result);
        if (cancelled && cancelled())
            return false;
    }
    return true;
}

// Whether anything observes the result of a computed term, looked at on the workers (observers
// are added on the object context's queue, which waits for them).
bool queryPassAnyResultObserved(const VKTQueryPassState &pass, QueryPassWorkers &workers)
{
    const QString key = u"resultIDs"_s;
    std::atomic<bool> observed { false };
    workers.run(pass.computed.size(), [&](qsizetype, qsizetype from, qsizetype to) {
        constexpr qsizetype Ahead = 8;
        for (qsizetype at = from; at < to; ++at) {
            if (observed.load(std::memory_order_relaxed))
                return;
            if (at + Ahead < to)
                __builtin_prefetch(pass.computed.at(at + Ahead).get());
            if (pass.computed.at(at)->isObservingKey(key)) {
                observed.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    return observed.load(std::memory_order_relaxed);
}

// The results of the computed terms stored and the terms marked valid on the workers, where
// nothing observes them: no store is announced, so their order tells no one anything. Each
// result is taken over from the preliminary map, which holds none afterwards (the store counts
// no reference on the vectors that many results share); \a deletedIDs are left out.
void queryPassStoreUnobservedResults(VKTQueryPassState &pass, QueryPassWorkers &workers,
                                     const VKTResultIDs &deletedIDs)
{
    std::atomic<bool> stored { false };
    workers.run(pass.computed.size(), [&](qsizetype, qsizetype from, qsizetype to) {
        constexpr qsizetype Ahead = 8;
        bool any = false;
        for (qsizetype at = from; at < to; ++at) {
            const VKTComputationQueryTermPointer &term = pass.computed.at(at);
            if (at + Ahead < to)
                VKTQueryTermMap::prefetch(*pass.computed.at(at + Ahead));
            if (VKTResultIDs *computed = pass.preliminary.find(*term)) {
                if (computed->isNull()) {
                    VKTResultIDs none = VKTResultIDs::empty();
                    any |= term->takeUnobservedResultIDsIfDifferent(none);
                } else if (deletedIDs.isEmpty() || computed->isEmpty()) {
                    any |= term->takeUnobservedResultIDsIfDifferent(*computed);
                } else {
                    VKTResultIDs kept = computed->subtracted(deletedIDs);
                    any |= term->takeUnobservedResultIDsIfDifferent(kept);
                }
            }
            term->setValid(true);
        }
        if (any)
            stored.store(true, std::memory_order_relaxed);
    });
    if (stored.load(std::memory_order_relaxed))
        VKTComputationQueryTerm::advanceResultsGeneration();
}

// Stores the results of the computed terms and custom terms (where they differ) and marks them
// valid; \a deletedIDs (objects deleted while the pass ran) are left out of them. False when
// \a cancelled answered true.
bool queryPassApplyResults(VKTQueryPassState &pass, const VKTResultIDs &deletedIDs,
                           const std::function<bool()> &cancelled)
{
    const qsizetype count = pass.computed.size();
    QueryPassWorkers *workers = pass.workers.get();
    if (workers && workers->chunks(count) > 1 && !queryPassAnyResultObserved(pass, *workers)) {
        // A cancellation meanwhile is seen once they are stored, as after the last term.
        queryPassStoreUnobservedResults(pass, *workers, deletedIDs);
        if (cancelled && cancelled())
            return false;
    } else {
        // The terms some places ahead are fetched while one is stored: they lie scattered
        // through memory, and each would otherwise wait for its own read.
        constexpr qsizetype Ahead = 8;
        for (qsizetype at = 0; at < count; ++at) {
            const VKTComputationQueryTermPointer &term = pass.computed.at(at);
            if (at + Ahead < count)
                VKTQueryTermMap::prefetch(*pass.computed.at(at + Ahead));
            if (const VKTResultIDs *computed = pass.preliminary.value(*term)) {
                // Nothing deleted meanwhile: the computed result as it is, without a copy of it.
                if (deletedIDs.isEmpty() && !computed->isEmpty())
                    term->replaceResultIDsIfDifferent(*computed);
                else
                    term->replaceResultIDsIfDifferent(computed->subtracted(deletedIDs));
            }
            term->setValid(true);
            if (cancelled && cancelled())
                return false;
        }
    }
    for (const std::shared_ptr<VKTComputationCustomQueryTerm> &term :
         std::as_const(pass.customTerms)) {
        const QVariant result = pass.customResults.value(term.get());
        if (queryPassCustomResultsDiffer(result, term->result()))
            term->setResult(result);
        term->setValid(true);
        if (cancelled && cancelled())
            return false;
    }
    return true;
}

// The registered terms of the rules of \a operations, held by the pass (on the pass's thread
// only read; they are let go of on the object context's queue).
VKTComputationQueryTerms
queryPassRegisteredTermsWithOperations(VKTComputationQueryContextPrivate &d,
                                       VKTQueryPassState &pass,
                                       std::initializer_list<quint64> operations)
{
    VKTComputationQueryTerms terms;
    std::lock_guard lock(d.registryMutex);
    for (auto rule = d.queryTermsByRule.cbegin(); rule != d.queryTermsByRule.cend(); ++rule) {
        if (std::find(operations.begin(), operations.end(), rule.key().operation)
            == operations.end())
            continue;
        for (const VKTComputationQueryTerm *term : d.termsOfRule(*rule)) {
            if (VKTComputationQueryTermPointer strong = d.lockedQueryTerm(term, pass.held))
                terms.append(std::move(strong));
        }
    }
    return terms;
}

// The dependency check: a valid term over an invalid sub-term is due. Since the pass is
// running, this only records the terms for the next pass. The invalid terms are the pass's own,
// so their parents are the valid terms over an invalid sub-term. (The readers of defining
// results are checked after the sweeps, once it is known which defining results changed.)
void queryPassCheckDependencies(VKTComputationQueryContext &queryContext,
                                VKTComputationQueryContextPrivate &d, VKTQueryPassState &pass)
{
    // Only an apply step marks terms valid, and none runs while this pass does (a synchronous
    // pass waits for it; a term registered meanwhile is new and invalid): when no term was valid
    // as the pass began, as in a first full computation, no term has a valid parent.
    if (!pass.anyValidAtStart)
        return;
    VKTComputationQueryTerms parents;
    {
        std::lock_guard lock(d.registryMutex);
        for (const VKTComputationQueryTermPointer &term : std::as_const(pass.ordered)) {
            // A registered term stays alive while the registry's mutex is held (its destructor
            // deregisters first), so its flag can be read before it is made strong: in a first
            // pass nearly every parent is one of the pass's own invalid terms.
            for (const VKTComputationQueryTerm *parent : d.parentsOf(term.get())) {
                if (!parent->isValid())
                    continue;
                if (VKTComputationQueryTermPointer strong = d.lockedQueryTerm(parent, pass.held))
                    parents.append(std::move(strong));
            }
        }
    }
    for (const VKTComputationQueryTermPointer &parent : std::as_const(parents)) {
        if (parent->isValid())
            queryContext.invalidateQueryTerm(parent.get());
    }
}

// The terms that read defining results of smart entities are recorded for the next pass once
// the sweeps know which of those results changed. A defining result counts as changed when the
// pass computed it and it differs from the stored one, or when the entity's term is new or
// another one than the last pass recorded. One of the same term that the pass did not compute
// (it is left pending by a cycle) or that came out the same changes nothing its readers read, so
// they are not made due again: otherwise a smart entity whose term is due in every pass (a cycle of
// defining results), or readers whose own recomputation makes a defining term due again (a
// smart code over a smart group over the code's descendants), would make every pass schedule
// another one, and the query context would never become valid.
// - Operations 9 and 13: every valid term whose sub-term's result names a changed smart entity.
// - Operations 10 and 14 read defining results without naming the entity in a sub-term: every
//   valid term of operation 10 (groups of the smart group's item type) or 14 (codes, for smart
//   codes) whose sub-term's result meets the IDs that the defining result gained or lost.
void queryPassInvalidateReadersOfChangedEntities(VKTComputationQueryContext &queryContext,
                                                 VKTComputationQueryContextPrivate &d,
                                                 VKTQueryPassState &pass,
                                                 const QSet<Platform::ObjectID> &changedIDs)
{
    struct Change
    {
        VKTEntityType kind; // the defining result's entity type
        VKTResultIDs difference;
    };
    QList<Change> changes;
    QSet<Platform::ObjectID> named; // the changed entities, for operations 9 and 13
    for (const Platform::ObjectID &id : changedIDs) {
        const VKTComputationQueryTermPointer term = pass.entityTerms.value(id);
        if (!term)
            continue;
        const bool replaced = pass.previousEntityTerms.value(id).lock() != term;
        const VKTResultIDs *now = pass.preliminary.value(*term);
        if (!now) {
            // Left pending: a new term still makes its readers due, once (the next pass finds
            // it recorded); one that was due already changes nothing they read.
            if (replaced)
                named.insert(id);
            continue;
        }
        const VKTResultIDs before = term->resultIDs();
        const bool same = now->isSameAs(before) || *now == before;
        if (!same || replaced)
            named.insert(id);
        if (same)
            continue;
        changes.append({ term->resultType().entityType,
                         now->united(before).subtracted(now->intersected(before)) });
    }
    if (named.isEmpty() && changes.isEmpty())
        return;

    QSet<const VKTComputationQueryTerm *> computed;
    for (const VKTComputationQueryTermPointer &term : std::as_const(pass.computed))
        computed.insert(term.get());

    if (!named.isEmpty()) {
        for (const VKTComputationQueryTermPointer &term :
             queryPassRegisteredTermsWithOperations(d, pass,
                                                    { VKTComputationQueryOperationMemberOfGroup,
                                                      VKTComputationQueryOperationHasLinkToTag })) {
            if (!term->isValid() || computed.contains(term.get()))
                continue;
            for (const VKTComputationQueryTermPointer &subTerm : term->subTerms()) {
                if (!subTerm->isValid())
                    break; // recorded by the dependency check
                const VKTResultIDs resultIDs = subTerm->resultIDs();
                bool names = false;
                for (const Platform::ObjectID &id : std::as_const(named)) {
                    if (resultIDs.contains(id)) {
                        names = true;
                        break;
                    }
                }
                if (names) {
                    queryContext.invalidateQueryTerm(term.get());
                    break;
                }
            }
        }
    }
    if (changes.isEmpty())
        return;

    for (const VKTComputationQueryTermPointer &term : queryPassRegisteredTermsWithOperations(
             d, pass,
             { VKTComputationQueryOperationGroupContains,
               VKTComputationQueryOperationHasLinkToQuotation })) {
        if (computed.contains(term.get()) || term->subTerms().isEmpty())
            continue;
        VKTEntityType kind = VKTEntityTypeUnknown;
        if (term->operation() == VKTComputationQueryOperationGroupContains)
            kind = term->resultType().itemEntityType; // smart groups of that item type
        else if (term->operation() == VKTComputationQueryOperationHasLinkToQuotation
                 && term->resultType().entityType == VKTEntityTypeTag)
            kind = VKTEntityTypeQuotation; // smart codes
        if (kind == VKTEntityTypeUnknown)
            continue;
        const VKTComputationQueryTerm &subTerm = *term->subTerms().constFirst();
        const VKTResultIDs *subResult = pass.preliminary.value(subTerm);
        const VKTResultIDs subResultIDs = subResult ? *subResult : subTerm.resultIDs();
        for (const Change &change : std::as_const(changes)) {
            if (change.kind == kind && change.difference.intersects(subResultIDs)) {
                queryContext.invalidateQueryTerm(term.get());
                break;
            }
        }
    }
}

// How a pass ended: its results applied, none (cancelled, or nothing to compute), or it failed
// (a read or a calculation could not be done, or the apply step was interrupted).
enum class QueryPassEnd { Applied, NotApplied, Failed };

// Step 15e, on the object context's queue: the pass stops counting as running, the terms
// recorded while it ran become due, and the next pass is scheduled where any are. After a pass
// that failed, the next is tried all the same, later for each failure in a row (see
// VKTComputationQueryContext::scheduleTimer()): without a try nothing would be computed again,
// as an invalidation finds the query context due already.
void queryPassEnd(VKTComputationQueryContext &queryContext, VKTComputationQueryContextPrivate &d,
                  QueryPassEnd end)
{
    std::optional<VKTQueryTermSet> modified;
    std::optional<VKTCustomQueryTermSet> modifiedCustom;
    {
        // Under the mutex that marks are made under: a term marked on another thread as the pass
        // ends is either among those taken here or invalidated at once.
        std::lock_guard lock(d.modifiedMutex);
        d.validatingQueryTerms = false;
        modified = std::exchange(d.modifiedQueryTerms, std::nullopt);
        modifiedCustom = std::exchange(d.modifiedCustomQueryTerms, std::nullopt);
    }
    if (end == QueryPassEnd::Applied)
        d.failedPasses = 0;
    else if (end == QueryPassEnd::Failed)
        ++d.failedPasses;
    const bool any
        = (modified && !modified->isEmpty()) || (modifiedCustom && !modifiedCustom->isEmpty());
    if (modified) {
        for (const VKTComputationQueryTermPointer &term : std::as_const(*modified))
            term->setValid(false);
    }
    if (modifiedCustom) {
        for (const std::shared_ptr<VKTComputationCustomQueryTerm> &term :
             std::as_const(*modifiedCustom))
            term->setValid(false);
    }
    // Scheduled here rather than through invalidate(): an invalidation on another thread may
    // have found the query context due already, and left the timer to this end.
    if (any || end == QueryPassEnd::Failed) {
        d.valid = false;
        queryContext.scheduleTimer();
    }
}

// The derived caches a pass reads, each after those it is built from. The quotations of
// documents are read (every quotation's layer and every layer's document) where the map of them
// is not valid and several terms of them are registered, instead of one fetch of
// "layer.document IN <documents>" per term; once read, they follow the changes, so later passes
// read nothing. A single term keeps its own fetch. (The terms are counted among the registered
// ones, as a pass reads the caches before it knows which terms are due.) A cancelled pass stops
// between two caches: those it skipped stay due.
bool queryPassReadsDocumentQuotations(const VKTComputationQueryContext &queryContext,
                                      VKTComputationQueryContextPrivate &d)
{
    if (queryContext.quotationIDsInDocumentIDsValid())
        return false;
    std::lock_guard lock(d.registryMutex);
    qsizetype registered = 0;
    for (auto rule = d.queryTermsByRule.cbegin(); rule != d.queryTermsByRule.cend(); ++rule)
        if (rule.key().operation == VKTComputationQueryOperationMemberOfDocument)
            registered += rule->count;
    return registered > 1;
}

// The caches the pass reads; what is still computed beside when this returns is waited for by
// \a finish, where given (see VKTComputationQueryContext::calculateCachesInContext()). False
// when one could not be read: the terms that read it would answer from what it held before (or
// from nothing), so the pass fails instead.
bool queryPassCalculateCaches(VKTComputationQueryContext &queryContext, VKTQueryPassState &pass,
                              Platform::ManagedObjectContext *context, bool quotationsOfDocuments,
                              const std::function<bool()> &cancelled = {},
                              std::function<void()> *finish = nullptr)
{
    std::vector<Platform::ObjectID> quotationIDs;
    const bool read = queryContext.calculateCachesInContext(context, quotationsOfDocuments,
                                                            cancelled, &quotationIDs, finish);
    if (!quotationIDs.empty())
        pass.quotationIDs = std::move(quotationIDs);
    return read;
}

void queryPassRun(VKTComputationQueryContext &queryContext, VKTComputationQueryContextPrivate &d,
                  VKTQueryPassState &pass, Platform::ManagedObjectContext &library,
                  Platform::ManagedObjectContext &context, const Platform::Operation &operation)
{
    const auto cancelled = [&operation] { return operation.isCancelled(); };
    const auto started = std::chrono::steady_clock::now();
    bool completed = false;
    bool cachesRead = false;
    try {
        // The invalid terms are taken (made strong) here, on a thread beside the caches' reads
        // where the codings are to be read, which take far longer: the walk over every
        // registered term (some 230,000 in a first full computation) then costs the pass
        // nothing. The thread is joined before the terms are read, and before anything leaves
        // this block.
        const bool quotationsOfDocuments = queryPassReadsDocumentQuotations(queryContext, d);
        std::future<void> collecting;
        const auto collect = [&pass, &d] {
            bool anyTerm = false;
            pass.terms = queryPassInvalidTerms(d, anyTerm, pass.anyValidAtStart, pass.listedBefore);
            pass.ordered = VKTQueryPassOrder(pass.terms);
        };
        if (!queryContext.quotationIDsLinkedToTagIDsValid()
            || !queryContext.tagIDsLinkedToQuotationIDsValid()) {
            try {
                collecting = std::async(std::launch::async, [&pass, collect] {
                    collect();
                    // The steps fill the pass's map and its list of computed terms one after
                    // another on the pass's thread: their room (some 2,000 fresh pages for a
                    // first full computation) is made ready here, beside the caches' reads,
                    // rather than page by page as each step first writes it.
                    pass.preliminary.reserve(pass.ordered.size() + pass.entityTerms.size());
                    pass.computed.reserve(pass.ordered.size());
                    Platform::PagePopulation room;
                    const auto [spare, bytes] = pass.preliminary.spareRoom();
                    room.add(spare, bytes, 0);
                    room.add(pass.computed.constData() + pass.computed.size(),
                             std::size_t(pass.computed.capacity() - pass.computed.size())
                                 * sizeof(VKTComputationQueryTermPointer),
                             0);
                    room.populate();
                });
            } catch (const std::system_error &) {
                collect();
            }
        } else {
            collect();
        }

        // The smart entities whose defining term is new, another one or due.
        QSet<Platform::ObjectID> changedIDs;
        for (const Platform::ObjectID &id : std::as_const(pass.smartEntityIDs)) {
            const VKTComputationQueryTermPointer term = pass.entityTerms.value(id);
            const VKTComputationQueryTermPointer previous
                = pass.previousEntityTerms.value(id).lock();
            if (!previous || previous != term || !term->isValid())
                changedIDs.insert(id);
        }

        pass.libraryChild->performAndWait([&] {
            pass.projectChild->performAndWait([&] {
                Platform::ManagedObjectContext *in = pass.projectChild.get();
                // The stored positions' map of an earlier pass, while nothing changed since;
                // else the one this pass builds, if it reads one, is kept for the next.
                // Named apart rather than bound as a pair: the lambda below captures both, and
                // clang 14 (the fuzz build's compiler) captures no structured binding.
                const auto shared = queryContext.sharedQuotationRelationMap();
                const auto &sharedMap = shared.first;
                const auto mapGeneration = shared.second;
                if (sharedMap)
                    VKTQuotationQuotationRelationMap::keepQuotationQuotationRelationMap(in,
                                                                                        sharedMap);
                const auto keepBuiltMap = [&] {
                    if (sharedMap)
                        return;
                    if (auto built
                        = VKTQuotationQuotationRelationMap::keptQuotationQuotationRelationMap(in))
                        queryContext.keepSharedQuotationRelationMap(std::move(built),
                                                                    mapGeneration);
                };
                // The maps still grouped beside once the reads are done are waited for only
                // before the first step that reads them (let go unwaited, it waits as it goes).
                std::function<void()> finishCaches;
                cachesRead = pass.entityTermsRead
                    && queryPassCalculateCaches(queryContext, pass, in, quotationsOfDocuments,
                                                cancelled, &finishCaches);
                if (collecting.valid())
                    collecting.get();
                if (cachesRead) {
                    queryPassCheckDependencies(queryContext, d, pass);
                    completed = queryPassCalculate(pass, queryContext, in, cancelled, finishCaches);
                }
                if (completed)
                    queryPassInvalidateReadersOfChangedEntities(queryContext, d, pass, changedIDs);
                keepBuiltMap();
                VKTModel::stopObservationsIfNecessary(in);
            });
            VKTModel::stopObservationsIfNecessary(pass.libraryChild.get());
        });
    } catch (...) {
        context.performAndWait([&] {
            d.deletedDuringPass = VKTResultIDs::empty();
            // The terms changed meanwhile are due, as after a pass that applied its results.
            queryPassEnd(queryContext, d, QueryPassEnd::Failed);
            pass.releaseOnObjectContextQueue();
        });
        pass.workers.reset();
        throw;
    }

    const qint64 calculationNanoseconds = queryPassNanosecondsSince(started);
    library.performAndWait([&] {
        context.performAndWait([&] {
            const auto applyStarted = std::chrono::steady_clock::now();
            const QueryPassApplyingScope applying(&queryContext);
            const VKTResultIDs deletedIDs
                = std::exchange(d.deletedDuringPass, VKTResultIDs::empty());
            // An exception while the results are applied (an observer of a result that throws)
            // leaves the terms not reached due, and the pass ends as one that failed.
            bool ended = false;
            try {
                // Caches not read (and not for a cancellation) fail the pass before anything is
                // applied.
                const bool unreadCaches = !cachesRead && !operation.isCancelled();
                if (unreadCaches || !completed || operation.isCancelled()
                    || !queryPassApplyResults(pass, deletedIDs, cancelled)) {
                    queryPassEnd(queryContext, d,
                                 unreadCaches ? QueryPassEnd::Failed : QueryPassEnd::NotApplied);
                    ended = true;
                    pass.releaseOnObjectContextQueue();
                    return;
                }
                QHash<Platform::ObjectID, std::weak_ptr<VKTComputationQueryTerm>> entityTerms;
                entityTerms.reserve(pass.entityTerms.size());
                for (auto it = pass.entityTerms.cbegin(); it != pass.entityTerms.cend(); ++it)
                    entityTerms.insert(it.key(), it.value());
                d.queryTermsForEntities = std::move(entityTerms);
                // The terms whose fetch failed are still due: the pass is tried again as one
                // that failed, once the others' results are applied and announced.
                const bool unread = !pass.unread.isEmpty();
                d.valid = !unread;
                queryPassEnd(queryContext, d,
                             unread ? QueryPassEnd::Failed : QueryPassEnd::Applied);
                ended = true;
            } catch (...) {
                if (!ended)
                    queryPassEnd(queryContext, d, QueryPassEnd::Failed);
                pass.releaseOnObjectContextQueue();
                throw;
            }
            VKTComputationQueryTerms computed = pass.computed;
            pass.releaseOnObjectContextQueue();
            {
                std::lock_guard lock(d.timingsMutex);
                d.timings.calculationNanoseconds = calculationNanoseconds;
                d.timings.applyNanoseconds = queryPassNanosecondsSince(applyStarted);
                d.timings.computedTerms = computed.size();
                d.timings.applyStartedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               applyStarted.time_since_epoch())
                                               .count();
            }
            // A try that computed nothing, as each fetch failed again, has nothing to announce.
            if (pass.unread.isEmpty() || !computed.isEmpty())
                Platform::NotificationCenter::defaultCenter().post(
                    VKTComputationQueryContextDidFinishComputation, &queryContext,
                    { { VKTComputationQueryContextValidatedQueryTerms,
                        QVariant::fromValue(computed) } });
            {
                std::lock_guard lock(d.timingsMutex);
                d.timings.announcedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count();
            }
            // The terms are let go of beside where no observer kept the list; this queue waits
            // meanwhile, and a term whose last reference the list holds goes here, with it.
            queryPassReleaseBeside(pass.workers.get(), computed, false);
        });
    });
    pass.workers.reset();
}

// Clears the marks of modified terms and gives the object context a pass is due in: none, with
// the timer stopped, where the results are valid or the object context is gone.
std::shared_ptr<Platform::ManagedObjectContext>
queryPassDueContext(VKTComputationQueryContext &queryContext, VKTComputationQueryContextPrivate &d)
{
    {
        std::lock_guard lock(d.modifiedMutex);
        d.modifiedQueryTerms.reset();
        d.modifiedCustomQueryTerms.reset();
    }
    std::shared_ptr<Platform::ManagedObjectContext> context;
    if (!d.valid)
        context = d.context.lock();
    if (!context)
        queryContext.invalidateTimer();
    return context;
}

} // namespace

// --- Background pass --------------------------------------------------------------------------

void VKTComputationQueryContext::validate()
{
    if (d->validatingQueryTerms || d->stopped)
        return;
    const std::shared_ptr<Platform::ManagedObjectContext> context = queryPassDueContext(*this, *d);
    if (!context)
        return;

    auto pass = std::make_shared<VKTQueryPassState>();
    pass->previousEntityTerms = d->queryTermsForEntities;
    if (d->entityTermResolver)
        pass->entityTermsRead = queryPassCollectEntityTerms(*this, *context, pass->entityTerms,
                                                            &pass->smartEntityIDs);
    // The pass counts as running before the registry is read: a term made on another thread
    // from here on is either listed by then (and computed by this pass) or marked as it is
    // registered (and due once the pass ends), never invalidated unseen by a pass that ends
    // with the query context valid.
    d->validatingQueryTerms = true;
    // The invalid terms themselves are taken by the pass as it starts: those listed by now.
    bool anyTerm = false;
    {
        std::lock_guard lock(d->registryMutex);
        anyTerm = d->registeredTermCount > 0;
        pass->listedBefore = d->listings;
    }
    pass->customTerms = registeredCustomQueryTerms();
    if (!anyTerm && pass->customTerms.isEmpty()) {
        invalidateTimer();
        d->valid = true;
        queryPassEnd(*this, *d, QueryPassEnd::Applied);
        return;
    }

    // A failed check ends the pass before it starts and leaves it due.
    std::shared_ptr<Platform::ManagedObjectContext> library;
    QUrl dataURL;
    try {
        library = VKTModel::libraryManagedObjectContext(context.get());
        TAVREL_ASSERT(library, u"Missing library context"_s);
        dataURL = VKTModel::dataURL(library.get());
        TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
    } catch (...) {
        queryPassEnd(*this, *d, QueryPassEnd::NotApplied);
        throw;
    }

    d->deletedDuringPass = VKTResultIDs::empty();
    d->queue->cancelAllOperations();

    pass->libraryChild = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    pass->libraryChild->setParentContext(library);
    pass->libraryChild->performAndWait([&] {
        pass->libraryChild->setName(u"Query Library Child Context"_s);
        VKTModel::setDataURL(pass->libraryChild.get(), dataURL);
    });
    pass->projectChild = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    pass->projectChild->setParentContext(context);
    pass->projectChild->performAndWait([&] {
        pass->projectChild->setName(u"Query Project Child Context"_s);
        VKTModel::setLibraryManagedObjectContext(pass->projectChild.get(), pass->libraryChild);
    });

    const std::weak_ptr<VKTComputationQueryContext> weak = weak_from_this();
    // The child contexts hold the object context and the library context for the pass. All
    // references go inside the operation's block, so that an object context released by its
    // owner meanwhile is destroyed there, and not when the queue lets go of the finished
    // operation (its query context would then wait on the operation that is releasing it).
    auto operation = Platform::Operation::make(
        [weak, pass, weakLibrary = std::weak_ptr(library),
         weakContext = std::weak_ptr(context)](const Platform::Operation &operation) {
            std::shared_ptr<VKTComputationQueryContext> queryContext = weak.lock();
            std::shared_ptr<Platform::ManagedObjectContext> library = weakLibrary.lock();
            std::shared_ptr<Platform::ManagedObjectContext> context = weakContext.lock();
            if (queryContext && library && context)
                queryPassRun(*queryContext, *queryContext->d, *pass, *library, *context, operation);
            pass->projectChild.reset();
            pass->libraryChild.reset();
            context.reset();
            library.reset();
            queryContext.reset();
        });
    d->queue->addOperation(operation);
    invalidateTimer();
}

// --- Synchronous pass -------------------------------------------------------------------------

void VKTComputationQueryContext::setCalculationThreads(int workers, qsizetype minimumTerms)
{
    queryPassWorkerSetting.store(workers < 0 ? -1 : workers, std::memory_order_relaxed);
    queryPassMinimumTermsSetting.store(minimumTerms < 0 ? -1 : minimumTerms,
                                       std::memory_order_relaxed);
}

void VKTComputationQueryContext::synchronousValidate()
{
    if (queryPassApplyingContext == this || d->stopped)
        return;
    const bool onMainThread = Platform::isMainThread();
    if (onMainThread)
        TAVREL_LOG(lcQuery, Warning).noquote() << synchronousValidationWarning();
    const auto step = std::chrono::duration_cast<Platform::Clock::Duration>(
        std::chrono::duration<double>(0.016666666666666666));
    while (d->validatingQueryTerms || d->queue->operationCount() > 0) {
        if (onMainThread)
            Platform::RunLoop::main().runOnceFor(Platform::RunLoop::main().currentMode(), step);
        else
            d->queue->waitUntilAllOperationsAreFinished();
    }

    const std::shared_ptr<Platform::ManagedObjectContext> context = queryPassDueContext(*this, *d);
    if (!context)
        return;

    VKTQueryPassState pass;
    if (d->entityTermResolver)
        pass.entityTermsRead
            = queryPassCollectEntityTerms(*this, *context, pass.entityTerms, nullptr);
    // Running before the registry is read, as in validate().
    d->validatingQueryTerms = true;
    bool anyTerm = false;
    pass.terms = queryPassInvalidTerms(*d, anyTerm, pass.anyValidAtStart);
    pass.customTerms = registeredCustomQueryTerms();
    if (!anyTerm && pass.customTerms.isEmpty()) {
        invalidateTimer();
        d->valid = true;
        queryPassEnd(*this, *d, QueryPassEnd::Applied);
        return;
    }
    const QueryPassApplyingScope applying(this);
    QueryPassEnd end = QueryPassEnd::NotApplied; // a failed check leaves the pass due
    try {
        const std::shared_ptr<Platform::ManagedObjectContext> library
            = VKTModel::libraryManagedObjectContext(context.get());
        TAVREL_ASSERT(library, u"Missing library context"_s);
        TAVREL_ASSERT(!VKTModel::dataURL(library.get()).isEmpty(), u"Missing data URL"_s);
        d->queue->cancelAllOperations();
        end = QueryPassEnd::Failed;
        pass.ordered = VKTQueryPassOrder(pass.terms);
        Platform::ManagedObjectContext *in = context.get();
        // Caches (or definitions) that could not be read leave every term as it was, and the
        // pass is tried again.
        if (!pass.entityTermsRead
            || !queryPassCalculateCaches(*this, pass, in,
                                         queryPassReadsDocumentQuotations(*this, *d))) {
            invalidateTimer();
            queryPassEnd(*this, *d, QueryPassEnd::Failed);
            return;
        }
        std::function<void()> cachesStored; // every cache is stored already
        queryPassCalculate(pass, *this, in, {}, cachesStored);
        queryPassApplyResults(pass, VKTResultIDs::empty(), {});
    } catch (...) {
        // A failed check leaves the timer that was due; a failed pass is tried again by its own.
        if (end == QueryPassEnd::Failed)
            invalidateTimer();
        queryPassEnd(*this, *d, end);
        throw;
    }
    const bool unread = !pass.unread.isEmpty();
    d->valid = !unread;
    invalidateTimer();
    queryPassEnd(*this, *d, unread ? QueryPassEnd::Failed : QueryPassEnd::Applied);
    if (!unread || !pass.computed.isEmpty())
        Platform::NotificationCenter::defaultCenter().post(
            VKTComputationQueryContextDidFinishComputation, this,
            { { VKTComputationQueryContextValidatedQueryTerms,
                QVariant::fromValue(pass.computed) } });
}

// --- Stopping ---------------------------------------------------------------------------------

void VKTComputationQueryContext::stop()
{
    d->stopped = true;
    invalidateTimer();
    d->queue->cancelAllOperations();
    // A pass applies its results on the object context's queue: on the main thread the run loop
    // turns until it has, as in synchronousValidate().
    const bool onMainThread = Platform::isMainThread();
    const auto step = std::chrono::duration_cast<Platform::Clock::Duration>(
        std::chrono::duration<double>(0.016666666666666666));
    while (d->queue->operationCount() > 0) {
        if (onMainThread)
            Platform::RunLoop::main().runOnceFor(Platform::RunLoop::main().currentMode(), step);
        else
            d->queue->waitUntilAllOperationsAreFinished();
    }
    // A pass cancelled before it began never ran to clear the mark, nor to make due the terms
    // changed while it ran (some of them it may have marked valid already).
    queryPassEnd(*this, *d, QueryPassEnd::NotApplied);
}

bool VKTComputationQueryContext::isStopped() const
{
    return d->stopped;
}
