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
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

QList<VKTLink *> codingsOfProject(VKTProject *project)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    const QList<VKTTag *> codes = project->tags();
    // Every code's codings read at once rather than one code after the other (the run reads the
    // rest of what it needs of them in one go as well).
    if (Platform::ManagedObjectContext *context = project->managedObjectContext())
        Platform::RelationshipPrefetch::prefetch(
            *context, QList<Platform::ManagedObject *>(codes.cbegin(), codes.cend()),
            { u"linksToQuotations"_s });
    QList<VKTLink *> links;
    for (VKTTag *code : codes)
        for (VKTTagQuotationLink *link : code->linksToQuotations())
            if (link)
                links.append(link);
    return links;
}

} // namespace

VKTUnlinkAllTagsFromAllQuotationsAction::VKTUnlinkAllTagsFromAllQuotationsAction(
    VKTProject *project)
{
    const QList<VKTLink *> links = codingsOfProject(project);
    m_linkCount = links.size();
    m_unlink = std::make_shared<VKTUnlinkTagsFromQuotationsAction>(links);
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
        question.buttons = { Support::localized("Unlink"), Support::localized("Cancel") };
        const std::optional<VKTActionQuestionAnswer> answer
            = VKTActionQuestions::ask(context, question);
        if (answer && answer->button != 0 && task.monitor())
            task.monitor()->cancel();
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    const VKTActionResultPtr unlinked = context.performAction(m_unlink);
    if (unlinked->hasNotCompleted())
        return unlinked;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Unlink All Codes from All Quotations"));
    return VKTActionResult::success();
}
