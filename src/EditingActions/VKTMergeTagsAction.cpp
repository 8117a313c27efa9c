/*
 * Folds one or more codes into a target code. Validation resolves the IDs into a target and a list
 * of distinct absorbed codes; performing walks that list and, for each code, rebuilds its code
 * links, codings, memo links and group memberships on the target. Comments are only collected
 * during the walk and merged after it, and the absorbed codes are deleted in a last loop of their
 * own. A MergeSteps object gathers the inner results, and the merge ends at the first step that
 * does not complete.
 */
#include "EditingActions/VKTMergeTagsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTAddEntitiesToGroupsAction.h"
#include "EditingActions/VKTCommentMerging.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTLinkTagsToMemosAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToTagsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QHash>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Merging = VKTCommentMerging;

namespace {

constexpr qint64 tagMergeRefusedCode = 271;
constexpr qint64 tagMergeWithItselfCode = 272;
constexpr qint64 tagMergeMissingLocalsCode = 269;

// Localizes the text itself, so callers hand over the untranslated literal.
Platform::Error tagMergeError(qint64 code, const char *text)
{
    return Platform::Error::make(VKTErrorDomain, code, Support::localized(text));
}

// The steps of a merge: each inner action's result combined into the merge's; the first that
// did not complete ends the merge.
class MergeSteps
{
public:
    explicit MergeSteps(VKTActionContext &context)
        : m_context(context)
    { }
    // False when the merge ends with stop().
    bool run(const std::shared_ptr<VKTAction> &inner)
    {
        const VKTActionResultPtr step = m_context.performAction(inner);
        return combine(step);
    }
    // Takes results that were obtained without run(), such as those of the comment merges. A step
    // that did not complete replaces what was gathered so far, so result() then reports that step
    // alone.
    bool combine(const VKTActionResultPtr &step)
    {
        if (step->hasNotCompleted()) {
            m_result = step;
            return false;
        }
        m_result = m_result->resultByCombiningWithResult(*step);
        return m_result->hasCompleted();
    }
    VKTActionResultPtr result() const { return m_result; }

private:
    // Held by reference, so the object must not outlive the call it was made in.
    VKTActionContext &m_context;
    // Unchanged is the neutral start: a change is reported only if a step brings one.
    VKTActionResultPtr m_result = VKTActionResult::unchanged();
};

} // namespace

VKTMergeTagsAction::VKTMergeTagsAction(VKTTag *targetTag, const QList<VKTTag *> &absorbedTags,
                                       VKTProject *project)
    : m_targetID(targetTag ? targetTag->objectID() : Platform::ObjectID())
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    // Null entries are dropped. If no code remains, validation still succeeds for an existing
    // target, and performing then ends with 269 because its list is empty.
    for (VKTTag *tag : absorbedTags) {
        if (tag)
            m_absorbedIDs.append(tag->objectID());
    }
}

VKTMergeTagsAction::~VKTMergeTagsAction() = default;

QString VKTMergeTagsAction::className() const
{
    return u"VKTMergeTagsAction"_s;
}

VKTActionResultPtr VKTMergeTagsAction::validateWithContext(VKTActionContext &context)
{
    // Both members are reset before any check and set only at the end, so a validation that fails
    // halfway leaves nothing that performing would accept.
    m_localTarget = nullptr;
    m_localAbsorbed.clear();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *target = Support::existing<VKTTag>(m_targetID, projectContext, &error);
    if (!target)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    QList<VKTTag *> absorbed;
    for (const Platform::ObjectID &id : m_absorbedIDs) {
        auto *tag = Support::existing<VKTTag>(id, projectContext, &error);
        if (!tag)
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        // Comparing UUIDs as well catches a second object that carries the target's identity.
        if (tag == target || tag->UUID() == target->UUID())
            return VKTActionResult::failureWithError(
                tagMergeError(tagMergeWithItselfCode, "Cannot merge code with itself"));
        if (target->isSmart() || tag->isSmart())
            return VKTActionResult::failureWithError(
                tagMergeError(tagMergeRefusedCode, "Cannot merge smart codes"));
        // A code passed twice is kept once; otherwise its links would be walked twice and its
        // deletion attempted a second time.
        if (!absorbed.contains(tag))
            absorbed.append(tag);
    }
    m_localTarget = target;
    m_localAbsorbed = absorbed;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTMergeTagsAction::performWithContext(VKTActionContext &context)
{
    if (!m_localTarget || m_localAbsorbed.isEmpty())
        return VKTActionResult::failureWithError(
            tagMergeError(tagMergeMissingLocalsCode, "Missing local entities"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const bool duplicateCodings = project->allowsDuplicateTagQuotationLinksValue();

    VKTTag *target = m_localTarget;
    MergeSteps steps(context);
    // These two lists run in parallel: the heading at an index belongs to the comment at the same
    // index, so both must be appended together.
    QList<VKTComment *> tagComments;
    QList<QString> tagHeadings;
    // Shared by all absorbed codes, so comments from links of several codes can meet on one new
    // link of the target.
    Merging::LinkRecords records;

    for (VKTTag *absorbed : std::as_const(m_localAbsorbed)) {
        // Code-code links, in both directions, rebuilt on the target with their relation.
        QList<VKTTagTagLink *> tagLinks = absorbed->linksToTags();
        // A link already found in the other direction is not added again, so each link is rebuilt
        // once.
        for (VKTTagTagLink *link : absorbed->linksFromTags()) {
            if (!tagLinks.contains(link))
                tagLinks.append(link);
        }
        for (VKTTagTagLink *link : std::as_const(tagLinks)) {
            const bool fromAbsorbed = link->source() == absorbed;
            VKTTag *other = fromAbsorbed ? link->target() : link->source();
            // With A and B absorbed into T, A to X becomes T to X. A to T would join T to itself,
            // and A to B joins two codes that are both about to be deleted, so neither is rebuilt.
            if (!other || other == target || m_localAbsorbed.contains(other))
                continue;
            // Null when the related object is missing or is not a VKTRelation; the link is then
            // rebuilt with a null relation.
            auto *relation = dynamic_cast<VKTRelation *>(link->relationObject());
            const QList<VKTTag *> source { fromAbsorbed ? target : other };
            const QList<VKTTag *> destination { fromAbsorbed ? other : target };
            const auto relate
                = std::make_shared<VKTLinkTagsToTagsAction>(source, relation, destination);
            const VKTActionResultPtr step = context.performAction(relate);
            if (step->hasNotCompleted())
                return step;
            if (!steps.combine(step))
                return steps.result();
            // Source and destination hold one code each, so the first link made is the counterpart
            // of the old one.
            const QList<VKTLink *> made = relate->links();
            if (!made.isEmpty() && made.first())
                records.carry(made.first(), Merging::singleComment(*link),
                              Merging::linkHeading(*link));
        }

        // Codings: the target codes the absorbed code's quotations; with duplicate codings
        // allowed each coder's quotations as that coder.
        const QList<VKTTagQuotationLink *> codings = absorbed->linksToQuotations();
        QList<std::pair<VKTUser *, QList<VKTQuotation *>>> byUser;
        // Looks up a user's list by pointer or UUID and appends an empty one if there is none. The
        // reference may become invalid with the next append to byUser, so it is used at once and
        // never kept.
        auto quotationsOf = [&](VKTUser *user) -> QList<VKTQuotation *> & {
            for (auto &entry : byUser) {
                if (entry.first == user
                    || (user && entry.first && entry.first->uuidData() == user->uuidData()))
                    return entry.second;
            }
            byUser.append(std::make_pair(user, QList<VKTQuotation *>()));
            return byUser.last().second;
        };
        for (VKTTagQuotationLink *coding : codings) {
            if (VKTQuotation *quotation = coding->target())
                quotationsOf(duplicateCodings ? coding->creatingUser() : nullptr).append(quotation);
        }
        // The target's own codings join the lists as well, read anew for each absorbed code. If U1
        // coded Q1 with the absorbed code and Q2 with the target, U1's list is Q1, Q2.
        if (duplicateCodings) {
            for (VKTTagQuotationLink *coding : target->linksToQuotations()) {
                if (VKTQuotation *quotation = coding->target())
                    quotationsOf(coding->creatingUser()).append(quotation);
            }
        }
        // The absorbed codings by quotation, so each coding made finds the ones it replaces.
        QHash<VKTQuotation *, QList<VKTTagQuotationLink *>> codingsByQuotation;
        // With duplicate codings one quotation can hold several codings of the same code by
        // different coders, hence a list for each quotation.
        for (VKTTagQuotationLink *coding : codings) {
            if (VKTQuotation *quotation = coding->target())
                codingsByQuotation[quotation].append(coding);
        }
        for (const auto &[user, quotations] : std::as_const(byUser)) {
            const auto code = std::make_shared<VKTLinkTagsToQuotationsAction>(
                QList<VKTTag *> { target }, quotations, user);
            if (!steps.run(code))
                return steps.result();
            for (VKTTagQuotationLink *made : code->links()) {
                if (!made)
                    continue;
                // A link on a quotation that the absorbed code never coded, for example one listed
                // from the target's own codings, replaces nothing and gets no comment.
                const auto replaced = codingsByQuotation.constFind(made->target());
                if (replaced == codingsByQuotation.cend())
                    continue;
                for (VKTTagQuotationLink *coding : *replaced) {
                    // Three cases count as the same coder: duplicate codings are off, both links
                    // have the same creator, or the old coding has no creator and this is the pass
                    // for the null user. The last goes by the pass because the link made there may
                    // have a creator.
                    const bool sameCoder = !duplicateCodings
                        || coding->creatingUser() == made->creatingUser()
                        || (!coding->creatingUser() && user == nullptr);
                    if (sameCoder)
                        records.carry(made, Merging::singleComment(*coding),
                                      Merging::linkHeading(*coding));
                }
            }
        }

        // Memo links: the absorbed code's memos linked to the target.
        const QList<VKTMemoTagLink *> memoLinks = absorbed->linksFromMemos();
        QList<VKTMemo *> memos;
        for (VKTMemoTagLink *link : memoLinks) {
            if (VKTMemo *memo = link->source())
                memos.append(memo);
        }
        if (!memos.isEmpty()) {
            const auto linkMemos
                = std::make_shared<VKTLinkTagsToMemosAction>(memos, QList<VKTTag *> { target });
            if (!steps.run(linkMemos))
                return steps.result();
            for (VKTLink *made : linkMemos->links()) {
                if (!made)
                    continue;
                // The memo at the source end is the same for the old and the new link, so it
                // serves to pair them.
                for (VKTMemoTagLink *link : memoLinks) {
                    if (link->source() == made->sourceEntity())
                        records.carry(made, Merging::singleComment(*link),
                                      Merging::linkHeading(*link));
                }
            }
        }

        // The heading is built now from the absorbed code's name, while that code still exists.
        if (VKTComment *comment = Merging::singleComment(*absorbed)) {
            tagComments.append(comment);
            tagHeadings.append(Merging::entityHeading(absorbed->name()));
        }

        // The target joins the groups of each absorbed code in addition to its own.
        const QList<VKTEntityGroup *> groups = absorbed->entityGroupsIncludedIn();
        if (!groups.isEmpty()) {
            if (!steps.run(std::make_shared<VKTAddEntitiesToGroupsAction>(
                    QList<VKTEntity *> { target }, groups)))
                return steps.result();
        }
    }

    // One call joins the comments of all absorbed codes, in the order of the list. It is also made
    // with empty lists when none of them has a comment.
    if (!steps.combine(Merging::mergeComments(*target, tagComments, tagHeadings, context)))
        return steps.result();
    // Runs after the walk because a record may still gain comments from a later absorbed code
    // until then.
    for (const Merging::LinkAndComments &record : records.records()) {
        if (record.comments().isEmpty())
            continue;
        if (!steps.combine(Merging::mergeComments(*record.link(), record.comments(),
                                                  record.commentHeaders(), context)))
            return steps.result();
    }

    // Deleting inside the walk above would break it: later codes are still compared with the whole
    // list, and the collected comments belong to the absorbed codes and their links.
    for (VKTTag *absorbed : std::as_const(m_localAbsorbed)) {
        if (!steps.run(std::make_shared<VKTDeleteTagsAction>(QList<VKTTag *> { absorbed },
                                                             VKTDeleteTagsAction::KeepOrphans)))
            return steps.result();
    }
    // Reached only when all steps have completed; an early return leaves the merge's undo name
    // unset.
    context.setUndoActionName(Support::localized("Merge Codes"));
    return steps.result();
}
