/*
 * Spreads the quotations of one code over codes named by the caller, then either deletes the
 * original or trims it to the quotations it should keep. The constructor reduces everything to
 * object IDs, and performWithContext() looks the objects up again in the run's context. Two passes
 * over the names follow: the first collects what stays under the original's own name, the second
 * creates or reuses a code for each other name and codes its quotations. The original is touched
 * last, when the new codings are in place. Results of completed steps are merged into one, while a
 * step that fails inside the loop returns directly.
 */
#include "EditingActions/VKTSplitTagAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTEntityDuplication.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 splitUnexpectedTagCode = 269;

QString splitText(const char *key, const char *english)
{
    return VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(english));
}

} // namespace

// The initializer tests originalTag for null because it runs before the assertion in the body.
VKTSplitTagAction::VKTSplitTagAction(
    VKTTag *originalTag, const QMap<QString, QList<VKTQuotation *>> &quotationsByTagName,
    bool deleteOriginalTag, bool deleteOrphanedQuotations, bool copyComments)
    : m_originalID(originalTag ? originalTag->objectID() : Platform::ObjectID())
    , m_deleteOriginalTag(deleteOriginalTag)
    , m_deleteOrphanedQuotations(deleteOrphanedQuotations)
    , m_copyComments(copyComments)
{
    TAVREL_ASSERT(originalTag, Platform::invalidParameterMessage("originalTag"));
    // QMap is walked in key order, so the names are handled sorted, whatever order the caller
    // inserted them in.
    for (auto it = quotationsByTagName.cbegin(); it != quotationsByTagName.cend(); ++it)
        m_quotationsByName.append({ it.key(), Support::objectIDs(it.value()) });
}

VKTSplitTagAction::~VKTSplitTagAction() = default;

QString VKTSplitTagAction::className() const
{
    return u"VKTSplitTagAction"_s;
}

VKTActionResultPtr VKTSplitTagAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *original = Support::existing<VKTTag>(m_originalID, projectContext);
    if (!original)
        return VKTActionResult::unchanged();
    Platform::Error error;
    VKTProject *project
        = Support::projectOrProjectInContext(original->project(), projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // Three steps per name (create, comments, coding) and one for the original at the end: two
    // names make 3 * 2 + 1 = 7. Paths that skip work must still advance by the same amount.
    VKTActionProgressTask task(
        Support::currentMonitor(), 3 * quint64(m_quotationsByName.size()) + 1,
        splitText("VKTSplitTagAction_performWithContext.monitor.taskName", "Split Code…"));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // The result starts as Unchanged and is replaced by each merge, so a run that performs no step
    // at all reports Unchanged.
    auto combine = [&](const VKTActionResultPtr &step) {
        result = result->resultByCombiningWithResult(*step);
    };

    const QString ownName = original->name();
    // The name is cleaned before the comparison, so a key that differs from the original's name
    // only in what the cleaning removes counts as the own name.
    auto isOwnName = [&](const QString &name) {
        return VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(name) == ownName;
    };
    // The quotations the split code keeps, found in the run's context.
    QSet<VKTQuotation *> kept;
    auto quotationsIn = [&](const QList<Platform::ObjectID> &ids) {
        QList<VKTQuotation *> found;
        for (const Platform::ObjectID &id : ids) {
            // Quotations that no longer exist in the context are dropped silently; the others keep
            // the caller's order.
            if (auto *quotation = Support::existing<VKTQuotation>(id, projectContext))
                found.append(quotation);
        }
        return found;
    };
    // This pass alone does not complete the kept set: the second one adds to it when the create
    // step returns the original.
    for (const auto &[name, ids] : std::as_const(m_quotationsByName)) {
        if (!isOwnName(name))
            continue;
        for (VKTQuotation *quotation : quotationsIn(ids))
            kept.insert(quotation);
    }

    for (const auto &[name, ids] : std::as_const(m_quotationsByName)) {
        if (isOwnName(name)) {
            // No code is created for the own name, so its three steps are ticked off together.
            task.advance(3);
            continue;
        }
        const auto create = std::make_shared<VKTCreateTagsAction>(project, QStringList { name });
        const VKTActionResultPtr created = context.performAction(create);
        if (created->hasNotCompleted())
            return created;
        combine(created);
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        VKTTag *tag = create->tags().isEmpty() ? nullptr : create->tags().first();
        if (!tag)
            return VKTActionResult::failureWithError(Platform::Error::make(
                VKTErrorDomain, splitUnexpectedTagCode, Support::localized("Unexpected tag")));
        const QList<VKTQuotation *> quotations = quotationsIn(ids);
        if (tag == original) {
            // Another spelling of the split code's own name: its quotations stay coded, and
            // those it does not code yet are coded like those of any reused code.
            for (VKTQuotation *quotation : quotations)
                kept.insert(quotation);
        } else if (m_copyComments && tag->comments().isEmpty()) {
            // Reached only for a code without comments, so a reused code that has some is left as
            // it is. Each code gets copies of its own, and the original keeps its comments.
            for (VKTComment *comment : original->comments()) {
                VKTComment *copy
                    = VKTEntityDuplication::createCommentWithComment(*comment, projectContext);
                tag->commentsSet().add(copy);
            }
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        if (!quotations.isEmpty()) {
            const VKTActionResultPtr coded = context.performAction(
                std::make_shared<VKTLinkTagsToQuotationsAction>(QList { tag }, quotations));
            if (coded->hasNotCompleted())
                return coded;
            combine(coded);
            if (task.isCancelled())
                return VKTActionResult::cancelled();
        }
        task.advance();
    }

    // Runs after the loop, so the quotations already bear their new codes when the orphan option
    // is applied. That option has no effect when the original stays.
    if (m_deleteOriginalTag) {
        combine(context.performAction(std::make_shared<VKTDeleteTagsAction>(
            QList { original },
            m_deleteOrphanedQuotations ? VKTDeleteTagsAction::DeleteOrphans
                                       : VKTDeleteTagsAction::KeepOrphans)));
    } else {
        // The links are collected first and removed in one action, so the set is not changed while
        // it is walked. If the original codes q1, q2 and q3, and only q1 is listed under its own
        // name, the links to q2 and q3 go, even if q3 was listed under no name.
        QList<VKTLink *> dropped;
        for (VKTTagQuotationLink *coding : original->linksToQuotations()) {
            if (!kept.contains(coding->target()))
                dropped.append(coding);
        }
        if (!dropped.isEmpty())
            combine(context.performAction(
                std::make_shared<VKTUnlinkTagsFromQuotationsAction>(dropped, true)));
    }
    // The delete and unlink steps are merged without a test of their own, so this is where their
    // failure or cancellation ends the run, before the undo name is set.
    if (result->hasNotCompleted())
        return result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(
        splitText("VKTSplitTagAction_performWithContext.context.undoActionName", "Split Code"));
    return result;
}
