/*
 * Moves links to another relation in two passes inside walk, which validation and perform share.
 * The first pass looks up the relation and the links by stored ID, checks the link types and
 * collects the links that need the change; the second sets the relation and stamps them.
 * Validation stops between the passes, so it gives its answer without writing anything.
 */
#include "EditingActions/VKTChangeRelationAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 unexpectedLinkTypeCode = 269;

// Runs in the constructor's initializer list, so a null relation is caught before its objectID is
// read.
Platform::ObjectID requiredRelation(VKTRelation *relation)
{
    TAVREL_ASSERT(relation, Platform::invalidParameterMessage("relation"));
    return relation->objectID();
}

} // namespace

VKTChangeRelationAction::VKTChangeRelationAction(const QList<VKTLink *> &links,
                                                 VKTRelation *relation)
    : m_linkIDs(Support::objectIDs(links))
    , m_relationID(requiredRelation(relation))
    , m_givenCount(links.size())
{ }

VKTChangeRelationAction::~VKTChangeRelationAction() = default;

QString VKTChangeRelationAction::className() const
{
    return u"VKTChangeRelationAction"_s;
}

// The count is fixed at construction, so links that are gone or already carry the relation are
// still included.
QVariantMap VKTChangeRelationAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

// Errors from the lookup and the type check come out the same in validation and perform, because
// both take this path.
VKTActionResultPtr VKTChangeRelationAction::walk(VKTActionContext &context, bool change)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *relation = Support::existing<VKTRelation>(m_relationID, projectContext, &error);
    if (!relation)
        return VKTActionResult::failureWithError(error);
    QList<VKTLink *> links;
    for (const Platform::ObjectID &id : std::as_const(m_linkIDs)) {
        // A link that is gone is skipped, whereas a missing relation ends the walk with an error.
        VKTLink *link = Support::existing<VKTLink>(id, projectContext);
        if (!link)
            continue;
        // Every link is checked before any changes, so a refusal leaves all of them as they were.
        if (link->linkType() != relation->relationTypeValue())
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, unexpectedLinkTypeCode,
                                      Support::localized("Unexpected link type: %@")
                                          .replace(u"%@"_s, link->description())));
        // Only links that need the change are collected, so the others get no new date or
        // modifier.
        if (link->relationObject() != relation)
            links.append(link);
    }
    // With three links of which two already have the relation, one is collected: validation
    // returns Success here, and perform goes on to write it. With none collected, both return
    // Unchanged.
    if (links.isEmpty() || !change)
        return links.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();

    // The project is needed only to find the user for the stamp, so it is fetched once a write is
    // certain and before the first one is made.
    VKTProject *project = relation->project();
    if (!project)
        return VKTActionResult::failureWithError(Support::missingObjectError());
    VKTUser *user = project->currentUser();
    // Taken once before the loop, so all links changed in one run carry the same date.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    for (VKTLink *link : std::as_const(links)) {
        link->setToOne(VKTLinkRelationships::relation(), relation);
        Support::stampChanged(*link, date, user);
    }
    return VKTActionResult::success();
}

VKTActionResultPtr VKTChangeRelationAction::validateWithContext(VKTActionContext &context)
{
    return walk(context, false);
}

VKTActionResultPtr VKTChangeRelationAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1,
                               Support::localized("Changing relation…"));
    const VKTActionResultPtr result = walk(context, true);
    // Leaving here keeps the undo name unset for a run that did not complete.
    if (result->hasNotCompleted())
        return result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Change Link Relation"));
    return result;
}
