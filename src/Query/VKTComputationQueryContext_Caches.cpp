#include "Query/VKTComputationQueryContext.h"

// The derived relationship caches of a query context, each with its flag.
struct VKTQueryCacheState
{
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
};

std::shared_ptr<VKTQueryCacheState> VKTComputationQueryContext::makeCacheState()
{
    return std::make_shared<VKTQueryCacheState>();
}

void VKTComputationQueryContext::calculateSmartTagsInContext(
    Platform::ManagedObjectContext *context)
{
    Q_UNUSED(context);
}

void VKTComputationQueryContext::calculateTagQuotationLinksInContext(
    Platform::ManagedObjectContext *context)
{
    Q_UNUSED(context);
}

void VKTComputationQueryContext::calculateTagTagLinksInContext(
    Platform::ManagedObjectContext *context)
{
    Q_UNUSED(context);
}

void VKTComputationQueryContext::calculateSmartGroupsInContext(
    Platform::ManagedObjectContext *context)
{
    Q_UNUSED(context);
}

void VKTComputationQueryContext::calculateGroupMembershipsInContext(
    Platform::ManagedObjectContext *context)
{
    Q_UNUSED(context);
}

void VKTComputationQueryContext::invalidateCachesForChanges(const Platform::ObjectSet &inserted,
                                                            const Platform::ObjectSet &updated,
                                                            const Platform::ObjectSet &deleted)
{
    Q_UNUSED(inserted);
    Q_UNUSED(updated);
    Q_UNUSED(deleted);
}

VKTResultIDs VKTComputationQueryContext::smartTagIDs() const
{
    return m_caches->smartTagIDs;
}

VKTResultIDs VKTComputationQueryContext::smartGroupIDs() const
{
    return m_caches->smartGroupIDs;
}

std::shared_ptr<const VKTObjectIDSetMap>
VKTComputationQueryContext::quotationIDsLinkedToTagIDs() const
{
    return m_caches->quotationIDsLinkedToTagIDs;
}

std::shared_ptr<const VKTObjectIDSetMap>
VKTComputationQueryContext::tagIDsLinkedToQuotationIDs() const
{
    return m_caches->tagIDsLinkedToQuotationIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::tagIDsLinkedToTagIDs() const
{
    return m_caches->tagIDsLinkedToTagIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::memberIDsInGroupIDs() const
{
    return m_caches->memberIDsInGroupIDs;
}

std::shared_ptr<const VKTObjectIDSetMap> VKTComputationQueryContext::groupIDsWithMemberIDs() const
{
    return m_caches->groupIDsWithMemberIDs;
}

bool VKTComputationQueryContext::smartTagIDsValid() const
{
    return false;
}

bool VKTComputationQueryContext::quotationIDsLinkedToTagIDsValid() const
{
    return false;
}

bool VKTComputationQueryContext::tagIDsLinkedToQuotationIDsValid() const
{
    return false;
}

bool VKTComputationQueryContext::tagIDsLinkedToTagIDsValid() const
{
    return false;
}

bool VKTComputationQueryContext::smartGroupIDsValid() const
{
    return false;
}

bool VKTComputationQueryContext::memberIDsInGroupIDsValid() const
{
    return false;
}

bool VKTComputationQueryContext::groupIDsWithMemberIDsValid() const
{
    return false;
}
