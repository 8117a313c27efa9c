/*
 * Deletes codes after settling what becomes of the quotations that would lose their last link with
 * them. Validation and the run each look the codes up afresh from the stored IDs, so no pointer
 * given to the constructor is kept. Validation only checks for query terms that use a code. The
 * run works out the orphaned quotations while the codes' links still exist, then applies the
 * policy or asks, then deletes the orphans through a nested action and last the codes.
 */
#include "EditingActions/VKTDeleteTagsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTQueryUse.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Codes that are gone or already deleted drop out silently, so the result may be shorter than the
// ID list, or empty.
QList<VKTTag *> existingCodes(const QList<Platform::ObjectID> &ids,
                              Platform::ManagedObjectContext &context)
{
    QList<VKTTag *> codes;
    for (const Platform::ObjectID &id : ids)
        if (auto *code = Support::existing<VKTTag>(id, context); code && !code->isDeleted())
            codes.append(code);
    return codes;
}

// The quotations the codes leave without any link, each once, in the order they are met.
QList<VKTQuotation *> orphanedQuotations(const QList<VKTTag *> &codes)
{
    const QSet<VKTTag *> doomed(codes.begin(), codes.end());
    QList<VKTQuotation *> orphans;
    QSet<VKTQuotation *> seen;
    for (VKTTag *code : codes) {
        for (VKTTagQuotationLink *link : code->linksToQuotations()) {
            VKTQuotation *quotation = link ? link->target() : nullptr;
            if (!quotation || quotation->isDeleted() || seen.contains(quotation))
                continue;
            // Marked before the tests below, so a quotation shared by several of the codes is
            // examined once, orphan or not.
            seen.insert(quotation);
            if (!quotation->linksFromMemos().isEmpty()
                || !quotation->linksFromQuotations().isEmpty()
                || !quotation->linksToQuotations().isEmpty())
                continue;
            // With codes A and B being deleted, a quotation coded by A and B is orphaned, while
            // one coded by A and C is not, because C still holds it. Links already deleted do not
            // count as holding it.
            bool onlyDoomed = true;
            for (VKTTagQuotationLink *coding : quotation->linksFromTags()) {
                if (coding && !coding->isDeleted() && !doomed.contains(coding->source())) {
                    onlyDoomed = false;
                    break;
                }
            }
            if (onlyDoomed)
                orphans.append(quotation);
        }
    }
    return orphans;
}

// The user's decision about \a orphans: 1 delete, 2 keep; none when the run is cancelled.
std::optional<quint64> askAboutOrphans(VKTActionContext &context,
                                       const QList<VKTQuotation *> &orphans)
{
    VKTProgressMonitor *monitor = Support::currentMonitor();
    // A run that is already cancelled must not put a question to the user.
    if (monitor && monitor->isCancelled())
        return std::nullopt;
    const VKTActionQuestion question = VKTUnlinkTagsFromQuotationsAction::orphanQuestion(orphans);
    const std::optional<VKTActionQuestionAnswer> answer
        = VKTActionQuestions::ask(context, question);
    if (!answer) // asked nothing: the headless way keeps them
        return VKTDeleteTagsAction::KeepOrphans;
    if (answer->button == 0)
        return VKTDeleteTagsAction::DeleteOrphans;
    if (answer->button == 1)
        return VKTDeleteTagsAction::KeepOrphans;
    // Any button after the second means cancel. The monitor is marked too, so whoever watches the
    // progress sees the same outcome as the caller, which gets no decision.
    if (monitor)
        monitor->cancel();
    return std::nullopt;
}

} // namespace

// The count comes from the list as given, so the metrics do not depend on how many codes still
// exist at the run.
VKTDeleteTagsAction::VKTDeleteTagsAction(const QList<VKTTag *> &tags,
                                         quint64 deleteOrphanedQuotations)
    : m_tagIDs(Support::objectIDs(tags))
    , m_givenCount(tags.size())
    , m_deleteOrphanedQuotations(deleteOrphanedQuotations)
{ }

VKTDeleteTagsAction::~VKTDeleteTagsAction() = default;

QString VKTDeleteTagsAction::className() const
{
    return u"VKTDeleteTagsAction"_s;
}

QVariantMap VKTDeleteTagsAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

VKTActionResultPtr VKTDeleteTagsAction::validateWithContext(VKTActionContext &context)
{
    if (m_tagIDs.isEmpty())
        return VKTActionResult::unchanged();
    QList<Platform::ManagedObject *> blocked;
    VKTQueryUse::Owners owners;
    // Codes that are gone cannot block: if none is left, validation succeeds and the run itself
    // answers unchanged.
    for (VKTTag *code : existingCodes(m_tagIDs, *context.projectContext())) {
        const QList<VKTQueryTerm *> terms = code->usedInQueryTerms();
        if (terms.isEmpty())
            continue;
        blocked.append(code);
        // Owners are gathered over all blocked codes, so a single error can name everything that
        // has to be removed first.
        owners.addOwnersOfTerms(terms);
    }
    if (blocked.isEmpty())
        return VKTActionResult::success();
    return VKTActionResult::failureWithError(VKTQueryUse::inUseError(
        VKTErrorDomain, blocked, owners,
        { "Unable to delete code \"%@\"", "Unable to delete codes",
          "Please remove the following smart codes to be able to delete the code(s):",
          "Code is used in the following smart codes:",
          "Please remove the following smart groups to be able to delete the code(s):",
          "Code is used in the following smart groups:" }));
}

VKTActionResultPtr VKTDeleteTagsAction::performWithContext(VKTActionContext &context)
{
    if (m_tagIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_tagIDs.size()),
                               Support::localized("Deleting code(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // A set stop is the result that ends the run early; test it before using the date or the user.
    const Support::Run run = Support::beginRun(context);
    if (run.stop)
        return run.stop;
    const QDateTime &date = run.date;

    const QList<VKTTag *> codes = existingCodes(m_tagIDs, projectContext);
    if (codes.isEmpty())
        return VKTActionResult::unchanged();

    // This has to come before any code is deleted, as the search walks the codes' links.
    if (const QList<VKTQuotation *> orphans = orphanedQuotations(codes); !orphans.isEmpty()) {
        // The optional starts with a value, and only askAboutOrphans can empty it. A policy such
        // as 7 matches neither test below and so keeps the quotations.
        std::optional<quint64> decision = m_deleteOrphanedQuotations;
        if (*decision == AskUser)
            decision = askAboutOrphans(context, orphans);
        if (!decision)
            return VKTActionResult::cancelled();
        if (*decision == DeleteOrphans) {
            const VKTActionResultPtr deleted
                = context.performAction(std::make_shared<VKTDeleteQuotationsAction>(orphans));
            // The nested result is passed on unchanged, and at this point no code has been deleted
            // yet.
            if (deleted->hasNotCompleted())
                return deleted;
        }
    }

    // All tombstones of the run carry the same date and user.
    for (VKTTag *code : codes) {
        Support::deleteWithTombstone(*code, date, run.user);
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Reached only when every code was processed without a cancel, so a cancelled run sets no undo
    // name.
    context.setUndoActionName(Support::localized("Delete Code(s)"));
    return VKTActionResult::success();
}
