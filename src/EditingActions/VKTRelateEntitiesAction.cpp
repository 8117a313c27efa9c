/*
 * Keeps the caller's relation as an object ID and resolves it again in the context passed to each
 * method. checkGivenRelation reports why the relation can't be used, while builtInRelation returns
 * the object or null without a reason.
 */
#include "EditingActions/VKTRelateEntitiesAction.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 noRelationCode = 517;

} // namespace

// A null relation is accepted here and kept as a null ID; checkGivenRelation turns it into an
// error later.
VKTRelateEntitiesAction::VKTRelateEntitiesAction(const Kind &kind,
                                                 const QList<Platform::ObjectID> &sources,
                                                 VKTRelation *relation,
                                                 const QList<Platform::ObjectID> &targets,
                                                 qsizetype givenSources, qsizetype givenTargets)
    : VKTLinkMemosAction(kind, sources, targets, givenSources, givenTargets)
    , m_relationID(relation ? relation->objectID() : Platform::ObjectID())
{ }

VKTRelateEntitiesAction::~VKTRelateEntitiesAction() = default;

VKTRelation *VKTRelateEntitiesAction::builtInRelation(Platform::ManagedObjectContext *context) const
{
    return context ? Support::existing<VKTRelation>(m_relationID, *context) : nullptr;
}

VKTActionResultPtr
VKTRelateEntitiesAction::checkGivenRelation(Platform::ManagedObjectContext *context) const
{
    // Tested before the context, so a missing relation is reported even when there is no context
    // to search.
    if (m_relationID.isNull())
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, noRelationCode, Support::localized("No relation given.")));
    // Null means no objection: without a context the lookup is skipped, not failed.
    if (!context)
        return nullptr;
    Platform::Error error;
    if (!Support::existing<VKTRelation>(m_relationID, *context, &error))
        return VKTActionResult::failureWithError(error);
    return nullptr;
}
