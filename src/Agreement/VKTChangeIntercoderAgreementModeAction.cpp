/*
 * Turns a project's intercoder agreement mode on or off as one undoable action. The action holds
 * the project's object ID and resolves it again in the context of the run, so the object it edits
 * belongs to that run. When the mode is turned off, a merge sub-action runs on the same context
 * before the flag is written. Cancellation is tested around the write, and the undo name is set
 * last.
 */
#include "Agreement/VKTChangeIntercoderAgreementModeAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTMergeDuplicateTagToQuotationLinksAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTChangeIntercoderAgreementModeAction::VKTChangeIntercoderAgreementModeAction(VKTProject *project,
                                                                               bool enableICAMode)
    : m_enable(enableICAMode)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
}

VKTChangeIntercoderAgreementModeAction::~VKTChangeIntercoderAgreementModeAction() = default;

QString VKTChangeIntercoderAgreementModeAction::className() const
{
    return u"VKTChangeIntercoderAgreementModeAction"_s;
}

VKTActionResultPtr
VKTChangeIntercoderAgreementModeAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 2,
                               Support::localized("Toggling Intercoder Agreement Mode…"));
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, *context.projectContext(), &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    // Tested before the merge, so a request to leave a mode that is already off does not merge
    // anything.
    if (project->isInIntercoderAgreementMode() == m_enable)
        return VKTActionResult::unchanged();

    // A run cancelled by now skips the merge and returns at the next cancellation test.
    if (!m_enable && !task.isCancelled()) {
        const VKTActionResultPtr merged
            = context.performAction(std::make_shared<VKTMergeDuplicateTagToQuotationLinksAction>());
        // The flag is still unwritten here, and handing back the sub-action's own result keeps its
        // error or cancellation for the caller.
        if (merged->hasNotCompleted())
            return merged;
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    project->setInIntercoderAgreementMode(m_enable);
    // Cancelled with the mode set in the child context only: the pipeline discards it.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Toggle Intercoder Agreement Mode"));
    return VKTActionResult::success();
}
