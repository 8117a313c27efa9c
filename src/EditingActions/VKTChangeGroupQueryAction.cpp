/*
 * Rewrites the stored query term of a smart group. The constructor keeps the group's ID rather
 * than its pointer, so performing looks the group up in the run's own project context. It then
 * checks the term, the project and the acting user before the first write, and updates the term
 * before stamping the group.
 */
#include "EditingActions/VKTChangeGroupQueryAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

// A null group is accepted here and leaves a default object ID.
VKTChangeGroupQueryAction::VKTChangeGroupQueryAction(VKTEntityGroup *group,
                                                     VKTEphemeralQueryTermPointer queryTerm)
    : m_groupID(group ? group->objectID() : Platform::ObjectID())
    , m_queryTerm(std::move(queryTerm))
{ }

VKTChangeGroupQueryAction::~VKTChangeGroupQueryAction() = default;

QString VKTChangeGroupQueryAction::className() const
{
    return u"VKTChangeGroupQueryAction"_s;
}

VKTActionResultPtr VKTChangeGroupQueryAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1,
                               Support::localized("Changing smart group…"));
    const QDateTime date = QDateTime::currentDateTimeUtc();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *group = Support::existing<VKTEntityGroup>(m_groupID, projectContext);
    // A null query tree is caught here too, since the update below dereferences it.
    if (!group || group->isDeleted() || !m_queryTerm)
        return VKTActionResult::unchanged();
    // A group that is not smart has no term to rewrite: nothing to change.
    VKTQueryTerm *term = group->queryTerm();
    if (!term)
        return VKTActionResult::unchanged();
    VKTProject *project = group->project();
    // The acting user is resolved from the project, so a group without one is a failure and not
    // merely Unchanged.
    if (!project)
        return VKTActionResult::failureWithError(Support::missingObjectError());
    const Support::ActingUser acting = Support::actingUser(context, project);
    // Tested before the update, so a run that ends here has not touched the term.
    if (acting.result->hasNotCompleted())
        return acting.result;

    Platform::Error error;
    if (!VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(term, *m_queryTerm, &error))
        return VKTActionResult::failureWithError(error);
    // Reached only after the update succeeded, so a tree that cannot be stored leaves the group
    // unstamped.
    Support::stampChanged(*group, date, acting.user);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Change Smart Group"));
    return VKTActionResult::success();
}
