#include "Query/VKTComputationQueryContext.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "Query/QueryLogging.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

/*
    The derived relationship caches of a query context, each with its flag, and one generation
    counter per cache (or pair of caches computed together). Everything is guarded by one mutex:
    change handling clears flags on the object context's queue while a background pass computes
    the caches on the query context's queue.

    A calculation notes the generation before it fetches and sets the flag afterwards only when
    the generation is unchanged: a change that cleared the flag meanwhile (and so advanced the
    generation) leaves it clear, and the next pass fetches again. The content computed over the
    older state is stored all the same; the pass that computed it uses it, and the terms that
    the change concerns have been invalidated by change handling for the pass that follows.

    The smart codes and the two code-quotation maps are kept current from the changes while
    their flags are set: change handling applies each changed code and coding to them in place,
    under the mutex, and only a change they cannot take (a code that becomes or stops being
    smart, which moves its codings into or out of the maps) clears the flags for a fetch. A
    change that meets a clear flag advances the generation, as before. So that a coding can be
    taken out again, the ends of every coding with both ends are kept by the coding's ID, and
    the pairs that more than one coding makes are counted.
*/
struct VKTQueryCacheState
{
    mutable std::mutex mutex;

    VKTResultIDs smartTagIDs = VKTResultIDs::empty();
    VKTResultIDs smartGroupIDs = VKTResultIDs::empty();
    // Changed in place by change handling where no reader holds them (see detachedMap).
    std::shared_ptr<VKTObjectIDSetMap> quotationIDsLinkedToTagIDs
        = std::make_shared<VKTObjectIDSetMap>();
    std::shared_ptr<VKTObjectIDSetMap> tagIDsLinkedToQuotationIDs
        = std::make_shared<VKTObjectIDSetMap>();
    // Every coding with both ends (smart codes' too) by its ID: code, quotation.
    using LinkEnds = std::pair<Platform::ObjectID, Platform::ObjectID>;
    QHash<Platform::ObjectID, LinkEnds> tagQuotationLinkEnds;
    // The pairs of an ordinary code and a quotation that more than one coding makes, with the
    // number of codings beyond the first.
    QHash<LinkEnds, qsizetype> tagQuotationExtraLinks;
    std::shared_ptr<const VKTObjectIDSetMap> tagIDsLinkedToTagIDs
        = std::make_shared<const VKTObjectIDSetMap>();
    std::shared_ptr<const VKTObjectIDSetMap> memberIDsInGroupIDs
        = std::make_shared<const VKTObjectIDSetMap>();
    std::shared_ptr<const VKTObjectIDSetMap> groupIDsWithMemberIDs
        = std::make_shared<const VKTObjectIDSetMap>();

    bool smartTagIDsValid = false;
    bool quotationIDsLinkedToTagIDsValid = false;
    bool tagIDsLinkedToQuotationIDsValid = false;
    bool tagIDsLinkedToTagIDsValid = false;
    bool smartGroupIDsValid = false;
    bool memberIDsInGroupIDsValid = false;
    bool groupIDsWithMemberIDsValid = false;

    quint64 smartTagGeneration = 0;
    quint64 tagQuotationGeneration = 0;
    quint64 tagTagGeneration = 0;
    quint64 smartGroupGeneration = 0;
    quint64 groupMembershipGeneration = 0;
};

namespace {

using CacheIDVectors = QHash<Platform::ObjectID, std::vector<Platform::ObjectID>>;

std::shared_ptr<VKTObjectIDSetMap> cacheMapFromVectors(CacheIDVectors &&vectors)
{
    auto map = std::make_shared<VKTObjectIDSetMap>();
    map->reserve(vectors.size());
    for (auto it = vectors.begin(); it != vectors.end(); ++it)
        map->insert(it.key(), VKTResultIDs::fromVector(std::move(it.value())));
    return map;
}

// "key == nil" or "key != nil" (a comparison of the key path with the constant nil).
Platform::Predicate cacheNilPredicate(const QString &keyPath, bool equal)
{
    return Platform::Predicate::comparison(Platform::Expression::keyPath(keyPath),
                                           equal ? Platform::Predicate::Operator::Equal
                                                 : Platform::Predicate::Operator::NotEqual,
                                           Platform::Expression());
}

std::optional<QList<Platform::ObjectID>> cacheFetchIDs(Platform::ManagedObjectContext *context,
                                                       const QString &entityName,
                                                       const Platform::Predicate &predicate)
{
    Platform::FetchRequest request(entityName, predicate);
    Platform::Error error;
    auto found = context->fetchObjectIDs(request, &error);
    if (!found)
        TAVREL_LOG(lcQuery, Warning).noquote()
            << "Unable to fetch" << entityName
            << "for the derived caches:" << error.debugDescription();
    return found;
}

std::optional<QList<Platform::ManagedObject *>>
cacheFetchObjects(Platform::ManagedObjectContext *context, const QString &entityName,
                  const Platform::Predicate &predicate)
{
    Platform::FetchRequest request(entityName, predicate);
    request.returnsObjectsAsFaults = false;
    Platform::Error error;
    auto found = context->fetch(request, &error);
    if (!found)
        TAVREL_LOG(lcQuery, Warning).noquote()
            << "Unable to fetch" << entityName
            << "for the derived caches:" << error.debugDescription();
    return found;
}

// Whether \a objects hold an object of class T. (Classes, not result types: a change handled
// with no term registered may hold entities whose result type cannot be told, such as a relation
// without its type, and nothing here needs their result type.)
template<class T> bool cacheSetHoldsClass(const Platform::ObjectSet &objects)
{
    for (Platform::Object *object : objects)
        if (dynamic_cast<T *>(object))
            return true;
    return false;
}

bool cacheSetHoldsEntityType(const Platform::ObjectSet &objects, VKTEntityType entityType)
{
    for (Platform::Object *object : objects) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (entity && entity->entityType() == entityType)
            return true;
    }
    return false;
}

// The map held in \a map, to be changed in place: readers take their copy of the pointer under
// the caches' mutex, which the caller holds, so a map no reader holds is changed where it is; one
// that a reader still holds (a pass calculating) is copied first and replaced.
VKTObjectIDSetMap &cacheDetachedMap(std::shared_ptr<VKTObjectIDSetMap> &map)
{
    if (map.use_count() > 1)
        map = std::make_shared<VKTObjectIDSetMap>(*map);
    else // the last reader's reads happen before its release of the pointer
        std::atomic_thread_fence(std::memory_order_acquire);
    return *map;
}

void cacheAddToSet(VKTObjectIDSetMap &map, const Platform::ObjectID &key,
                   const Platform::ObjectID &id)
{
    const auto found = map.find(key);
    if (found == map.end())
        map.insert(key, VKTResultIDs::single(id));
    else
        *found = found->united(VKTResultIDs::single(id));
}

// Keys whose set becomes empty are removed, as a fetch would make no entry for them.
void cacheRemoveFromSet(VKTObjectIDSetMap &map, const Platform::ObjectID &key,
                        const Platform::ObjectID &id)
{
    const auto found = map.find(key);
    if (found == map.end())
        return;
    VKTResultIDs rest = found->subtracted(VKTResultIDs::single(id));
    if (rest.isEmpty())
        map.erase(found);
    else
        *found = std::move(rest);
}

// What a change says of one code (whether it is smart now) or one coding (its ends now; none
// when it is gone or lacks an end), read on the object context's queue.
struct CacheCodeChange
{
    Platform::ObjectID id;
    bool smart = false;
    bool gone = false;
    bool queryTermChanged = false;
    bool inserted = false;
};

struct CacheCodingChange
{
    Platform::ObjectID id;
    std::optional<VKTQueryCacheState::LinkEnds> ends;
};

void cacheCollectCodeChanges(const Platform::ObjectSet &inserted,
                             const Platform::ObjectSet &updated, const Platform::ObjectSet &deleted,
                             QList<CacheCodeChange> &codes, QList<CacheCodingChange> &codings)
{
    // Every object of the deleted set is gone, also one that no longer reports itself deleted
    // or that another set lists too.
    const auto gone = [&deleted](Platform::ManagedObject *object) {
        return object->isDeleted() || deleted.contains(object);
    };
    for (const Platform::ObjectSet *objects : { &inserted, &updated, &deleted }) {
        for (Platform::Object *object : *objects) {
            if (auto *code = dynamic_cast<VKTTag *>(object)) {
                const bool isGone = gone(code);
                codes.append(
                    { code->objectID(), !isGone && code->queryTerm() != nullptr, isGone,
                      objects == &updated
                          && code->changedValues().contains(VKTTagRelationships::queryTerm()),
                      objects == &inserted });
            } else if (auto *link = dynamic_cast<VKTTagQuotationLink *>(object)) {
                CacheCodingChange change { link->objectID(), std::nullopt };
                if (!gone(link)) {
                    const Platform::ObjectID code
                        = link->toOneObjectID(VKTTagQuotationLinkRelationships::source());
                    const Platform::ObjectID quotation
                        = link->toOneObjectID(VKTTagQuotationLinkRelationships::target());
                    if (!code.isNull() && !quotation.isNull())
                        change.ends = VKTQueryCacheState::LinkEnds { code, quotation };
                }
                codings.append(std::move(change));
            }
        }
    }
}

// Under the mutex: the coding's pair leaves the maps (unless another coding still makes it) or
// enters them (unless one makes it already). Codings of smart codes are kept out of the maps:
// \a smartCodes is the set before the change for what leaves and after it for what enters.
void cacheRemoveCodingPair(VKTQueryCacheState &caches, const VKTQueryCacheState::LinkEnds &pair,
                           const VKTResultIDs &smartCodes)
{
    if (smartCodes.contains(pair.first))
        return;
    if (const auto extra = caches.tagQuotationExtraLinks.find(pair);
        extra != caches.tagQuotationExtraLinks.end()) {
        if (--extra.value() == 0)
            caches.tagQuotationExtraLinks.erase(extra);
        return;
    }
    cacheRemoveFromSet(cacheDetachedMap(caches.quotationIDsLinkedToTagIDs), pair.first,
                       pair.second);
    cacheRemoveFromSet(cacheDetachedMap(caches.tagIDsLinkedToQuotationIDs), pair.second,
                       pair.first);
}

void cacheAddCodingPair(VKTQueryCacheState &caches, const VKTQueryCacheState::LinkEnds &pair,
                        const VKTResultIDs &smartCodes)
{
    if (smartCodes.contains(pair.first))
        return;
    if (caches.quotationIDsLinkedToTagIDs->value(pair.first).contains(pair.second)) {
        ++caches.tagQuotationExtraLinks[pair];
        return;
    }
    cacheAddToSet(cacheDetachedMap(caches.quotationIDsLinkedToTagIDs), pair.first, pair.second);
    cacheAddToSet(cacheDetachedMap(caches.tagIDsLinkedToQuotationIDs), pair.second, pair.first);
}

// Under the mutex: the codings' states now, taken into the maps and the kept ends. A coding
// whose ends are as kept changes nothing, so a change met twice (once through a fetch that saw it
// pending, once through its notification) counts once.
void cacheApplyCodingChanges(VKTQueryCacheState &caches, const QList<CacheCodingChange> &codings,
                             const VKTResultIDs &smartBefore, const VKTResultIDs &smartAfter)
{
    for (const CacheCodingChange &coding : codings) {
        const auto kept = caches.tagQuotationLinkEnds.constFind(coding.id);
        const bool wasKept = kept != caches.tagQuotationLinkEnds.cend();
        if (wasKept && coding.ends && *kept == *coding.ends)
            continue;
        if (!wasKept && !coding.ends)
            continue;
        if (wasKept) {
            const VKTQueryCacheState::LinkEnds before = *kept;
            caches.tagQuotationLinkEnds.erase(kept);
            cacheRemoveCodingPair(caches, before, smartBefore);
        }
        if (coding.ends) {
            caches.tagQuotationLinkEnds.insert(coding.id, *coding.ends);
            cacheAddCodingPair(caches, *coding.ends, smartAfter);
        }
    }
}

} // namespace

std::shared_ptr<VKTQueryCacheState> VKTComputationQueryContext::makeCacheState()
{
    return std::make_shared<VKTQueryCacheState>();
}

void VKTComputationQueryContext::calculateSmartTagsInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->smartTagIDsValid)
            return;
        generation = m_caches->smartTagGeneration;
    }
    const auto ids = cacheFetchIDs(context, VKTTag::entityName(),
                                   cacheNilPredicate(VKTTagRelationships::queryTerm(), false));
    if (!ids)
        return;
    const VKTResultIDs smartTags = VKTResultIDs::fromList(*ids);
    std::lock_guard lock(m_caches->mutex);
    m_caches->smartTagIDs = smartTags;
    if (m_caches->smartTagGeneration == generation)
        m_caches->smartTagIDsValid = true;
}

void VKTComputationQueryContext::calculateTagQuotationLinksInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->quotationIDsLinkedToTagIDsValid && m_caches->tagIDsLinkedToQuotationIDsValid)
            return;
        generation = m_caches->tagQuotationGeneration;
    }
    // The links' ends as ID rows (stored rows with the pending changes laid over them), so no
    // link object is made; the links of smart codes (the smart-code cache, computed before this
    // one in the same context) are left out, as "source.queryTerm == nil" would.
    Platform::FetchRequest request(VKTTagQuotationLink::entityName());
    request.propertiesToFetch = { VKTTagQuotationLinkRelationships::source(),
                                  VKTTagQuotationLinkRelationships::target() };
    Platform::Error error;
    const auto rows = context->fetchDictionariesIncludingPendingChanges(request, &error);
    if (!rows) {
        TAVREL_LOG(lcQuery, Warning).noquote()
            << "Unable to fetch" << VKTTagQuotationLink::entityName()
            << "for the derived caches:" << error.debugDescription();
        return;
    }
    const VKTResultIDs smartCodes = smartTagIDs();
    CacheIDVectors quotationsByCode;
    CacheIDVectors codesByQuotation;
    QHash<Platform::ObjectID, VKTQueryCacheState::LinkEnds> linkEnds;
    linkEnds.reserve(rows->size());
    for (const Platform::StoreRow &row : *rows) {
        const auto code = row.values.value(VKTTagQuotationLinkRelationships::source())
                              .value<Platform::ObjectID>();
        const auto quotation = row.values.value(VKTTagQuotationLinkRelationships::target())
                                   .value<Platform::ObjectID>();
        if (code.isNull() || quotation.isNull())
            continue;
        linkEnds.insert(row.objectID, { code, quotation });
        if (smartCodes.contains(code))
            continue;
        quotationsByCode[code].push_back(quotation);
        codesByQuotation[quotation].push_back(code);
    }
    // The pairs made by more than one coding: equal neighbours once each code's quotations are
    // sorted.
    QHash<VKTQueryCacheState::LinkEnds, qsizetype> extraLinks;
    for (auto it = quotationsByCode.begin(); it != quotationsByCode.end(); ++it) {
        std::vector<Platform::ObjectID> &quotations = it.value();
        std::sort(quotations.begin(), quotations.end(), &VKTResultIDs::lessThan);
        for (size_t i = 1; i < quotations.size(); ++i)
            if (quotations[i] == quotations[i - 1])
                ++extraLinks[{ it.key(), quotations[i] }];
    }
    auto quotationMap = cacheMapFromVectors(std::move(quotationsByCode));
    auto codeMap = cacheMapFromVectors(std::move(codesByQuotation));
    std::lock_guard lock(m_caches->mutex);
    m_caches->quotationIDsLinkedToTagIDs = std::move(quotationMap);
    m_caches->tagIDsLinkedToQuotationIDs = std::move(codeMap);
    m_caches->tagQuotationLinkEnds = std::move(linkEnds);
    m_caches->tagQuotationExtraLinks = std::move(extraLinks);
    if (m_caches->tagQuotationGeneration == generation) {
        m_caches->quotationIDsLinkedToTagIDsValid = true;
        m_caches->tagIDsLinkedToQuotationIDsValid = true;
    }
}

void VKTComputationQueryContext::calculateTagTagLinksInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->tagIDsLinkedToTagIDsValid)
            return;
        generation = m_caches->tagTagGeneration;
    }
    // Links whose source is smart are left out, those whose target is smart are kept, as the
    // design has it (the calculation reads a smart code's quotations from its own term).
    const auto links = cacheFetchObjects(
        context, VKTTagTagLink::entityName(),
        cacheNilPredicate(
            VKTTagTagLinkRelationships::source() + u'.' + VKTTagRelationships::queryTerm(), true));
    if (!links)
        return;
    CacheIDVectors linked;
    for (Platform::ManagedObject *link : *links) {
        const Platform::ObjectID source = link->toOneObjectID(VKTTagTagLinkRelationships::source());
        const Platform::ObjectID target = link->toOneObjectID(VKTTagTagLinkRelationships::target());
        if (source.isNull() || target.isNull())
            continue;
        linked[source].push_back(target);
        linked[target].push_back(source);
    }
    auto map = cacheMapFromVectors(std::move(linked));
    std::lock_guard lock(m_caches->mutex);
    m_caches->tagIDsLinkedToTagIDs = std::move(map);
    if (m_caches->tagTagGeneration == generation)
        m_caches->tagIDsLinkedToTagIDsValid = true;
}

void VKTComputationQueryContext::calculateSmartGroupsInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->smartGroupIDsValid)
            return;
        generation = m_caches->smartGroupGeneration;
    }
    const auto ids
        = cacheFetchIDs(context, VKTEntityGroup::entityName(),
                        cacheNilPredicate(VKTEntityGroupRelationships::queryTerm(), false));
    if (!ids)
        return;
    const VKTResultIDs smartGroups = VKTResultIDs::fromList(*ids);
    std::lock_guard lock(m_caches->mutex);
    m_caches->smartGroupIDs = smartGroups;
    if (m_caches->smartGroupGeneration == generation)
        m_caches->smartGroupIDsValid = true;
}

void VKTComputationQueryContext::calculateGroupMembershipsInContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    quint64 generation = 0;
    {
        std::lock_guard lock(m_caches->mutex);
        if (m_caches->memberIDsInGroupIDsValid && m_caches->groupIDsWithMemberIDsValid)
            return;
        generation = m_caches->groupMembershipGeneration;
    }
    const auto groups
        = cacheFetchObjects(context, VKTEntityGroup::entityName(),
                            cacheNilPredicate(VKTEntityGroupRelationships::queryTerm(), true));
    if (!groups)
        return;
    CacheIDVectors membersByGroup;
    CacheIDVectors groupsByMember;
    for (Platform::ManagedObject *object : *groups) {
        auto *group = dynamic_cast<VKTEntityGroup *>(object);
        if (!group)
            continue;
        const Platform::ObjectID groupID = group->objectID();
        std::vector<Platform::ObjectID> &members = membersByGroup[groupID];
        auto addMembers = [&](const auto &included) {
            for (const auto *member : included)
                if (member && !member->isDeleted())
                    members.push_back(member->objectID());
        };
        addMembers(group->includedDocuments());
        addMembers(group->includedTags());
        addMembers(group->includedMemos());
        addMembers(group->includedNetworks());
        for (const Platform::ObjectID &member : members)
            groupsByMember[member].push_back(groupID);
    }
    auto memberMap = cacheMapFromVectors(std::move(membersByGroup));
    auto groupMap = cacheMapFromVectors(std::move(groupsByMember));
    std::lock_guard lock(m_caches->mutex);
    m_caches->memberIDsInGroupIDs = std::move(memberMap);
    m_caches->groupIDsWithMemberIDs = std::move(groupMap);
    if (m_caches->groupMembershipGeneration == generation) {
        m_caches->memberIDsInGroupIDsValid = true;
        m_caches->groupIDsWithMemberIDsValid = true;
    }
}

void VKTComputationQueryContext::invalidateCachesForChanges(const Platform::ObjectSet &inserted,
                                                            const Platform::ObjectSet &updated,
                                                            const Platform::ObjectSet &deleted)
{
    auto holdsEntityType = [&](VKTEntityType entityType) {
        return cacheSetHoldsEntityType(inserted, entityType)
            || cacheSetHoldsEntityType(deleted, entityType)
            || cacheSetHoldsEntityType(updated, entityType);
    };

    // The changed codes and codings as they are now, read here, outside the mutex.
    QList<CacheCodeChange> codes;
    QList<CacheCodingChange> codings;
    cacheCollectCodeChanges(inserted, updated, deleted, codes, codings);
    const bool tagTagLinksChanged = cacheSetHoldsClass<VKTTagTagLink>(inserted)
        || cacheSetHoldsClass<VKTTagTagLink>(updated) || cacheSetHoldsClass<VKTTagTagLink>(deleted);
    const bool groups = holdsEntityType(VKTEntityTypeGroup);

    {
        std::lock_guard lock(m_caches->mutex);
        VKTQueryCacheState &caches = *m_caches;
        const VKTResultIDs smartBefore = caches.smartTagIDs;
        // A code that becomes or stops being smart moves its codings and code links into or out
        // of the maps: those are fetched again. A code inserted or deleted moves none (its
        // codings come and go with it, in the same change, and are taken with the smart codes
        // as they were before the change when they go and as they are after it when they come).
        bool smartnessChanged = false;
        if (!codes.isEmpty()) {
            if (caches.smartTagIDsValid) {
                VKTResultIDs::Vector becameSmart;
                VKTResultIDs::Vector stoppedBeingSmart;
                for (const CacheCodeChange &code : std::as_const(codes)) {
                    if (code.smart == caches.smartTagIDs.contains(code.id))
                        continue;
                    (code.smart ? becameSmart : stoppedBeingSmart).push_back(code.id);
                    if (!code.gone && !code.inserted)
                        smartnessChanged = true;
                }
                if (!becameSmart.empty() || !stoppedBeingSmart.empty())
                    caches.smartTagIDs
                        = caches.smartTagIDs
                              .united(VKTResultIDs::fromVector(std::move(becameSmart)))
                              .subtracted(VKTResultIDs::fromVector(std::move(stoppedBeingSmart)));
            } else {
                // The smart codes are being fetched again: what they will be is not known here.
                ++caches.smartTagGeneration;
                for (const CacheCodeChange &code : std::as_const(codes))
                    if (code.queryTermChanged
                        || (!code.gone && code.smart != caches.smartTagIDs.contains(code.id)))
                        smartnessChanged = true;
            }
        }
        const VKTResultIDs &smartAfter = caches.smartTagIDs;

        const bool codingMapsValid = caches.smartTagIDsValid
            && caches.quotationIDsLinkedToTagIDsValid && caches.tagIDsLinkedToQuotationIDsValid;
        if (smartnessChanged || (!codings.isEmpty() && !codingMapsValid)) {
            caches.quotationIDsLinkedToTagIDsValid = false;
            caches.tagIDsLinkedToQuotationIDsValid = false;
            ++caches.tagQuotationGeneration;
        } else if (!codings.isEmpty()) {
            cacheApplyCodingChanges(caches, codings, smartBefore, smartAfter);
        }
        if (smartnessChanged || tagTagLinksChanged) {
            caches.tagIDsLinkedToTagIDsValid = false;
            ++caches.tagTagGeneration;
        }
        if (groups) {
            caches.smartGroupIDsValid = false;
            caches.memberIDsInGroupIDsValid = false;
            caches.groupIDsWithMemberIDsValid = false;
            ++caches.smartGroupGeneration;
            ++caches.groupMembershipGeneration;
        }
    }

    // The object context's co-occurrence map (kept in its transient cache) no longer holds once a
    // quotation, its locator or a layer changed; the next reader builds it again.
    if (holdsEntityType(VKTEntityTypeQuotation) || holdsEntityType(VKTEntityTypeLayer)) {
        const std::shared_ptr<Platform::ManagedObjectContext> objectContext = context();
        if (objectContext && dynamic_cast<VKTManagedObjectContext *>(objectContext.get()))
            VKTModel::transientCache(objectContext.get())
                .remove(u"VKTQuotationQuotationRelationMap"_s);
    }
}

VKTResultIDs VKTComputationQueryContext::smartTagIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartTagIDs;
}

VKTResultIDs VKTComputationQueryContext::smartGroupIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartGroupIDs;
}

std::shared_ptr<const VKTObjectIDSetMap>
VKTComputationQueryContext::quotationIDsLinkedToTagIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->quotationIDsLinkedToTagIDs;
}

std::shared_ptr<const VKTObjectIDSetMap>
VKTComputationQueryContext::tagIDsLinkedToQuotationIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToQuotationIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::tagIDsLinkedToTagIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToTagIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::memberIDsInGroupIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->memberIDsInGroupIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::groupIDsWithMemberIDs() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->groupIDsWithMemberIDs;
}

bool VKTComputationQueryContext::smartTagIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartTagIDsValid;
}

bool VKTComputationQueryContext::quotationIDsLinkedToTagIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->quotationIDsLinkedToTagIDsValid;
}

bool VKTComputationQueryContext::tagIDsLinkedToQuotationIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToQuotationIDsValid;
}

bool VKTComputationQueryContext::tagIDsLinkedToTagIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->tagIDsLinkedToTagIDsValid;
}

bool VKTComputationQueryContext::smartGroupIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->smartGroupIDsValid;
}

bool VKTComputationQueryContext::memberIDsInGroupIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->memberIDsInGroupIDsValid;
}

bool VKTComputationQueryContext::groupIDsWithMemberIDsValid() const
{
    std::lock_guard lock(m_caches->mutex);
    return m_caches->groupIDsWithMemberIDsValid;
}
