/*
 * Collects the IDs of a project's codings when it is built, and deletes them in one confirmed run.
 * The count and the inner action come from the same list, and the count alone decides whether
 * there is anything to do. The run asks first, hands the deletion to the inner action, and names
 * the undo step last. A refusal and a cancellation from outside both travel through the progress
 * monitor, so one check handles them.
 */
#include "EditingActions/VKTUnlinkAllTagsFromAllQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// The codings of the project's codes, as IDs: one read of the codes and one query for their
// codings, so that building the action (before the user is asked) reads no coding itself. The
// run reads what it needs of them once the user has agreed.
QList<Platform::ObjectID> codingsOfProject(VKTProject *project)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    Platform::ManagedObjectContext *context = project->managedObjectContext();
    if (!context)
        return {};
    QList<Platform::ObjectID> codes;
    for (VKTTag *code : project->tags())
        if (code)
            codes.append(code->objectID());
    // Without codes no coding can match, so the query is spared.
    if (codes.isEmpty())
        return {};
    Platform::FetchRequest request(VKTTagQuotationLink::entityName());
    // A coding belongs to the project if its source is one of the project's codes; the comparison
    // works on object IDs, so no coding has to be loaded.
    request.predicate = Platform::Predicate::comparison(
        Platform::Expression::keyPath(u"source"_s), Platform::Predicate::Operator::In,
        Platform::Expression::constant(QVariant::fromValue(codes)));
    // A fetch that fails counts as no codings, and the action then answers Unchanged.
    return context->fetchObjectIDs(request).value_or(QList<Platform::ObjectID>());
}

} // namespace

VKTUnlinkAllTagsFromAllQuotationsAction::VKTUnlinkAllTagsFromAllQuotationsAction(
    VKTProject *project)
{
    // The list is fixed here: codings added between building and running the action are neither
    // counted nor passed to the inner action.
    const QList<Platform::ObjectID> links = codingsOfProject(project);
    m_linkCount = links.size();
    m_unlink = VKTUnlinkTagsFromQuotationsAction::withLinkIDs(links);
}

VKTUnlinkAllTagsFromAllQuotationsAction::~VKTUnlinkAllTagsFromAllQuotationsAction() = default;

QString VKTUnlinkAllTagsFromAllQuotationsAction::className() const
{
    return u"VKTUnlinkAllTagsFromAllQuotationsAction"_s;
}

QVariantMap VKTUnlinkAllTagsFromAllQuotationsAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_linkCount) } };
}

VKTActionResultPtr VKTUnlinkAllTagsFromAllQuotationsAction::actionResultForLinkCount(quint64 count)
{
    return count != 0 ? VKTActionResult::success() : VKTActionResult::unchanged();
}

VKTActionResultPtr VKTUnlinkAllTagsFromAllQuotationsAction::validateWithContext(VKTActionContext &)
{
    return actionResultForLinkCount(quint64(m_linkCount));
}

VKTActionResultPtr
VKTUnlinkAllTagsFromAllQuotationsAction::performWithContext(VKTActionContext &context)
{
    // Comes before the task and the question, so a project without codings shows neither progress
    // nor a dialog.
    if (const VKTActionResultPtr counted = actionResultForLinkCount(quint64(m_linkCount));
        counted->isUnchanged())
        return counted;
    VKTActionProgressTask task(Support::currentMonitor(), 1,
                               Support::localized("Unlinking All Codes from All Quotations…"));
    if (!task.isCancelled()) {
        VKTActionQuestion question;
        question.messageText = Support::localized("Unlinking All Codes from All Quotations");
        question.informativeText
            = Support::localized("This will delete any codings from all documents.");
        // The order matters: the answer is an index into this list, and the test below takes 0 as
        // consent. Swapping the two would delete on "Cancel".
        question.buttons = { Support::localized("Unlink"), Support::localized("Cancel") };
        const std::optional<VKTActionQuestionAnswer> answer
            = VKTActionQuestions::ask(context, question);
        // No answer, as on a headless run, counts as consent. Any button other than 0 cancels the
        // monitor, and the check below then returns before anything is deleted.
        if (answer && answer->button != 0 && task.monitor())
            task.monitor()->cancel();
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    const VKTActionResultPtr unlinked = context.performAction(m_unlink);
    if (unlinked->hasNotCompleted())
        return unlinked;
    // The monitor can also be cancelled while the inner action is at work, so it is asked again
    // before the run is reported as done.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    // Set after the inner action has run, so that this name replaces one the inner action may have
    // set.
    context.setUndoActionName(Support::localized("Unlink All Codes from All Quotations"));
    return VKTActionResult::success();
}
