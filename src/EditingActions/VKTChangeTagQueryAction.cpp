/*
 * Rewrites the stored query of a smart code and stamps the code. The action holds the code's
 * object ID instead of a pointer and resolves it in the context of each run. Project and acting
 * user are settled before the term is touched, and the stamp follows only when the rewrite
 * succeeded.
 */
#include "EditingActions/VKTChangeTagQueryAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

// A null tag is accepted and leaves a default object ID. The query tree is moved in and is not
// changed by a run.
VKTChangeTagQueryAction::VKTChangeTagQueryAction(VKTTag *tag,
                                                 VKTEphemeralQueryTermPointer queryTerm)
    : m_tagID(tag ? tag->objectID() : Platform::ObjectID())
    , m_queryTerm(std::move(queryTerm))
{ }

VKTChangeTagQueryAction::~VKTChangeTagQueryAction() = default;

QString VKTChangeTagQueryAction::className() const
{
    return u"VKTChangeTagQueryAction"_s;
}

VKTActionResultPtr VKTChangeTagQueryAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1,
                               Support::localized("Changing smart code…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // From here on only this context's object is used; one already marked as deleted counts as
    // gone.
    auto *tag = Support::existing<VKTTag>(m_tagID, projectContext);
    if (!tag || tag->isDeleted())
        return VKTActionResult::unchanged();
    // A code whose project vanished from a damaged store is a failure, not an abort.
    VKTProject *project = tag->project();
    if (!project)
        return VKTActionResult::failureWithError(Support::missingObjectError());
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;

    const QDateTime date = QDateTime::currentDateTimeUtc();
    // A code that is not smart has no term to rewrite; it only gets the stamp.
    if (VKTQueryTerm *term = tag->queryTerm(); term && m_queryTerm) {
        Platform::Error error;
        // A failed conversion leaves before the stamp and before the undo name is set.
        if (!VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(term, *m_queryTerm, &error))
            return VKTActionResult::failureWithError(error);
    }
    Support::stampChanged(*tag, date, acting.user);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Change Smart Code"));
    return VKTActionResult::success();
}
