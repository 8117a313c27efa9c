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

#include <mutex>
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
*/
struct VKTQueryCacheState
{
    mutable std::mutex mutex;

    VKTResultIDs smartTagIDs = VKTResultIDs::empty();
    VKTResultIDs smartGroupIDs = VKTResultIDs::empty();
    std::shared_ptr<const VKTObjectIDSetMap> quotationIDsLinkedToTagIDs
        = std::make_shared<const VKTObjectIDSetMap>();
    std::shared_ptr<const VKTObjectIDSetMap> tagIDsLinkedToQuotationIDs
        = std::make_shared<const VKTObjectIDSetMap>();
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

std::shared_ptr<const VKTObjectIDSetMap> cacheMapFromVectors(CacheIDVectors &&vectors)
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

// Whether \a objects hold an entity whose result type is \a resultType in all four numbers.
bool cacheSetHoldsResultType(const Platform::ObjectSet &objects, const VKTResultType &resultType)
{
    for (Platform::Object *object : objects) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (entity && VKTResultTypeFromEntity(entity) == resultType)
            return true;
    }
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

// A code whose query term changed: it became smart or stopped being smart, which moves its links
// into or out of the link maps. The changed values only compare with the last save, so a change
// undone before a save shows there no more: a code whose smartness differs from what the
// smart-code cache last found counts too.
bool cacheSetHoldsCodeWithChangedQueryTerm(const Platform::ObjectSet &objects,
                                           const VKTResultIDs &smartTagIDs)
{
    for (Platform::Object *object : objects) {
        auto *code = dynamic_cast<VKTTag *>(object);
        if (!code)
            continue;
        if (code->changedValues().contains(VKTTagRelationships::queryTerm()))
            return true;
        if (!code->isDeleted()
            && (code->queryTerm() != nullptr) != smartTagIDs.contains(code->objectID()))
            return true;
    }
    return false;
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
    for (const Platform::StoreRow &row : *rows) {
        const auto code = row.values.value(VKTTagQuotationLinkRelationships::source())
                              .value<Platform::ObjectID>();
        const auto quotation = row.values.value(VKTTagQuotationLinkRelationships::target())
                                   .value<Platform::ObjectID>();
        if (code.isNull() || quotation.isNull() || smartCodes.contains(code))
            continue;
        quotationsByCode[code].push_back(quotation);
        codesByQuotation[quotation].push_back(code);
    }
    auto quotationMap = cacheMapFromVectors(std::move(quotationsByCode));
    auto codeMap = cacheMapFromVectors(std::move(codesByQuotation));
    std::lock_guard lock(m_caches->mutex);
    m_caches->quotationIDsLinkedToTagIDs = std::move(quotationMap);
    m_caches->tagIDsLinkedToQuotationIDs = std::move(codeMap);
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
    auto holdsResultType = [&](const VKTResultType &resultType) {
        return cacheSetHoldsResultType(inserted, resultType)
            || cacheSetHoldsResultType(deleted, resultType)
            || cacheSetHoldsResultType(updated, resultType);
    };
    auto holdsEntityType = [&](VKTEntityType entityType) {
        return cacheSetHoldsEntityType(inserted, entityType)
            || cacheSetHoldsEntityType(deleted, entityType)
            || cacheSetHoldsEntityType(updated, entityType);
    };

    const bool codes = holdsResultType(VKTResultTypeWithEntityType(VKTEntityTypeTag));
    // A code that becomes or stops being smart moves its links into or out of the link maps.
    const bool smartnessChanged
        = codes && cacheSetHoldsCodeWithChangedQueryTerm(updated, smartTagIDs());
    const bool tagQuotationLinks
        = smartnessChanged || holdsResultType(VKTResultTypeWithLinkType(VKTLinkTypeTagQuotation));
    const bool tagTagLinks
        = smartnessChanged || holdsResultType(VKTResultTypeWithLinkType(VKTLinkTypeTagTag));
    const bool groups = holdsEntityType(VKTEntityTypeGroup);

    {
        std::lock_guard lock(m_caches->mutex);
        if (codes) {
            m_caches->smartTagIDsValid = false;
            ++m_caches->smartTagGeneration;
        }
        if (tagQuotationLinks) {
            m_caches->quotationIDsLinkedToTagIDsValid = false;
            m_caches->tagIDsLinkedToQuotationIDsValid = false;
            ++m_caches->tagQuotationGeneration;
        }
        if (tagTagLinks) {
            m_caches->tagIDsLinkedToTagIDsValid = false;
            ++m_caches->tagTagGeneration;
        }
        if (groups) {
            m_caches->smartGroupIDsValid = false;
            m_caches->memberIDsInGroupIDsValid = false;
            m_caches->groupIDsWithMemberIDsValid = false;
            ++m_caches->smartGroupGeneration;
            ++m_caches->groupMembershipGeneration;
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
