/*
 * Folds one quotation into another of the same document. Validation resolves both IDs and tries
 * the locator merge when boundaries are to grow; performing then widens the target, rebuilds the
 * absorbed quotation's links on it through inner link actions, and notes for each new link which
 * old comments belong to it. The comments are merged only after all links exist, and the absorbed
 * quotation is deleted at the very end, because the notes still point to comments of its links.
 * One shared result collects the steps, and the first that does not complete is returned in its
 * place.
 */
#include "EditingActions/VKTMergeQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTCommentMerging.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTLinkMemosToQuotationsAction.h"
#include "EditingActions/VKTLinkQuotationsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"
#include "Presentation/VKTQuotation+VKTView.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Merging = VKTCommentMerging;

namespace {

// Takes the untranslated text and localizes it here, so callers pass plain literals.
Platform::Error quotationMergeError(qint64 code, const char *text)
{
    return Platform::Error::make(VKTErrorDomain, code, Support::localized(text));
}

// Null for a quotation without a layer, so the result has to be checked before use.
VKTDocument *documentOf(const VKTQuotation *quotation)
{
    return quotation->layer() ? quotation->layer()->document() : nullptr;
}

// Gives no locator when either quotation lacks one or when the two cannot be merged; callers treat
// both cases alike. Neither quotation is changed.
std::unique_ptr<VKTLocator> mergedLocator(const VKTQuotation *target, const VKTQuotation *absorbed)
{
    const VKTLocatorPtr own = target->locatorObject();
    const VKTLocatorPtr other = absorbed->locatorObject();
    if (!own || !other)
        return {};
    return own->mergeWithLocator(other.get());
}

} // namespace

VKTMergeQuotationsAction::VKTMergeQuotationsAction(VKTQuotation *targetQuotation,
                                                   VKTQuotation *absorbedQuotation,
                                                   bool expandBoundaries, VKTProject *project)
    : m_targetID(targetQuotation ? targetQuotation->objectID() : Platform::ObjectID())
    , m_absorbedID(absorbedQuotation ? absorbedQuotation->objectID() : Platform::ObjectID())
    , m_expandBoundaries(expandBoundaries)
{
    // The project is only required to be there and is not stored; performing asks the context for
    // it instead.
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
}

VKTMergeQuotationsAction::~VKTMergeQuotationsAction() = default;

QString VKTMergeQuotationsAction::className() const
{
    return u"VKTMergeQuotationsAction"_s;
}

VKTActionResultPtr VKTMergeQuotationsAction::validateWithContext(VKTActionContext &context)
{
    // After a failed validation both pointers stay null, so performing refuses with 269 rather
    // than working on objects from an earlier run.
    m_localTarget = m_localAbsorbed = nullptr;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *absorbed = Support::existing<VKTQuotation>(m_absorbedID, projectContext, &error);
    if (!absorbed)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    auto *target = Support::existing<VKTQuotation>(m_targetID, projectContext, &error);
    if (!target)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    if (target == absorbed || target->uuidData() == absorbed->uuidData())
        return VKTActionResult::failureWithError(
            quotationMergeError(272, "Cannot merge quotation with itself"));
    if (documentOf(target) != documentOf(absorbed))
        return VKTActionResult::failureWithError(
            quotationMergeError(271, "Cannot merge quotations of different documents"));
    // This is a trial whose locator is thrown away. Performing computes it again from the locators
    // as they are then.
    if (m_expandBoundaries && !mergedLocator(target, absorbed))
        return VKTActionResult::failureWithError(
            quotationMergeError(271, "Cannot extend boundaries of quotation"));
    m_localTarget = target;
    m_localAbsorbed = absorbed;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTMergeQuotationsAction::performWithContext(VKTActionContext &context)
{
    if (!m_localTarget || !m_localAbsorbed)
        return VKTActionResult::failureWithError(
            quotationMergeError(269, "Missing local entities"));
    VKTQuotation *target = m_localTarget;
    VKTQuotation *absorbed = m_localAbsorbed;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    // Looked up before the first change, so a missing project leaves both quotations as they were.
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);

    VKTActionResultPtr result = VKTActionResult::unchanged();
    // Adds one step to the shared result and tells whether to go on. A step that did not complete
    // replaces the result entirely, so callers can return result as it stands when this gives
    // false.
    auto combine = [&](const VKTActionResultPtr &step) {
        if (step->hasNotCompleted()) {
            result = step;
            return false;
        }
        result = result->resultByCombiningWithResult(*step);
        return result->hasCompleted();
    };

    if (m_expandBoundaries) {
        const std::unique_ptr<VKTLocator> merged = mergedLocator(target, absorbed);
        if (!merged) {
            const VKTLocatorPtr own = target->locatorObject();
            const VKTLocatorPtr other = absorbed->locatorObject();
            TAVREL_LOG(lcEditingActions, Warning).noquote()
                << u"Cannot merge locators: %1, %2"_s.arg(own ? own->className() : u"nil"_s,
                                                          other ? other->className() : u"nil"_s);
            return VKTActionResult::failureWithError(
                quotationMergeError(271, "Cannot extend boundaries of quotation"));
        }
        // The locator is set first, then the stored text is derived from the same merged locator,
        // so that position and text agree.
        target->setLocatorObject(merged.get());
        VKTDocument *document = documentOf(target);
        const QString text
            = document ? VKTDocumentView::textContentForLocator(document, merged.get()) : QString();
        // A null string, as when there is no document, is passed on as an invalid QVariant, while
        // text that is merely empty stays an empty string.
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
            *target, text.isNull() ? QVariant() : QVariant(text));
        Support::stampChanged(*target, QDateTime::currentDateTimeUtc(), project->currentUser());
        // Widening is done directly and not by an inner action, so the change has to be recorded
        // here; otherwise a merge without links would start from Unchanged.
        result = VKTActionResult::success();
    }

    Merging::LinkRecords records;
    QList<VKTQuotationQuotationLink *> quotationLinks = absorbed->linksToQuotations();
    // Both directions are gathered in one list, and a link already in it is not added twice, so
    // each is rebuilt once.
    for (VKTQuotationQuotationLink *link : absorbed->linksFromQuotations()) {
        if (!quotationLinks.contains(link))
            quotationLinks.append(link);
    }
    for (VKTQuotationQuotationLink *link : std::as_const(quotationLinks)) {
        // The target takes the absorbed quotation's place at whichever end it stood. With A
        // absorbed into T, A to X becomes T to X and X to A becomes X to T, while a link between A
        // and T is dropped because it would join T to itself.
        const bool fromAbsorbed = link->source() == absorbed;
        VKTQuotation *other = fromAbsorbed ? link->target() : link->source();
        if (!other || other == target)
            continue;
        const auto relate = std::make_shared<VKTLinkQuotationsToQuotationsAction>(
            QList { fromAbsorbed ? target : other }, link->relation(),
            QList { fromAbsorbed ? other : target });
        if (!combine(context.performAction(relate)))
            return result;
        // One source and one destination were passed, so the first link is the one that stands for
        // the old link and receives its comment.
        const QList<VKTLink *> made = relate->links();
        if (!made.isEmpty() && made.first())
            records.carry(made.first(), Merging::singleComment(*link), Merging::linkHeading(*link));
    }

    // Codings: with duplicate codings each coder's codes as that coder.
    const bool duplicateCodings = project->allowsDuplicateTagQuotationLinksValue();
    const QList<VKTTagQuotationLink *> codings = absorbed->linksFromTags();
    QList<std::pair<VKTUser *, QList<VKTTag *>>> byUser;
    // Finds the entry of a user or appends one, matching by pointer or by UUID; a null user
    // matches only the null entry. The reference points into byUser and may dangle after the next
    // append, so it must be used at once.
    auto codesOf = [&](VKTUser *user) -> QList<VKTTag *> & {
        for (auto &entry : byUser) {
            if (entry.first == user
                || (user && entry.first && entry.first->uuidData() == user->uuidData()))
                return entry.second;
        }
        byUser.append(std::make_pair(user, QList<VKTTag *>()));
        return byUser.last().second;
    };
    // If user U1 coded with C1 and U2 with C1 and C2, duplicate codings give the entries U1 with
    // C1 and U2 with C1 and C2. Without them everything falls under the null user as C1, C1, C2;
    // repeats are not removed here.
    for (VKTTagQuotationLink *coding : codings) {
        if (VKTTag *code = coding->source())
            codesOf(duplicateCodings ? coding->creatingUser() : nullptr).append(code);
    }
    for (const auto &[user, codes] : std::as_const(byUser)) {
        const auto code
            = std::make_shared<VKTLinkTagsToQuotationsAction>(codes, QList { target }, user);
        if (!combine(context.performAction(code)))
            return result;
        for (VKTTagQuotationLink *made : code->links()) {
            for (VKTTagQuotationLink *coding : codings) {
                // Without duplicate codings the code alone identifies the old coding. With them
                // the coder must match too, or a comment on one coder's coding would also be
                // carried to another coder's.
                const bool sameCoder = !duplicateCodings || coding->creatingUser() == user;
                if (made && coding->source() == made->source() && sameCoder)
                    records.carry(made, Merging::singleComment(*coding),
                                  Merging::linkHeading(*coding));
            }
        }
    }

    const QList<VKTMemoQuotationLink *> memoLinks = absorbed->linksFromMemos();
    QList<VKTMemo *> memos;
    for (VKTMemoQuotationLink *link : memoLinks) {
        if (VKTMemo *memo = link->source())
            memos.append(memo);
    }
    if (!memos.isEmpty()) {
        const auto linkMemos
            = std::make_shared<VKTLinkMemosToQuotationsAction>(memos, QList { target });
        if (!combine(context.performAction(linkMemos)))
            return result;
        // New links are paired with old ones through the memo at their source, since that end is
        // the same before and after the merge.
        for (VKTLink *made : linkMemos->links()) {
            for (VKTMemoQuotationLink *link : memoLinks) {
                if (made && link->source() == made->sourceEntity())
                    records.carry(made, Merging::singleComment(*link), Merging::linkHeading(*link));
            }
        }
    }

    if (VKTComment *comment = Merging::singleComment(*absorbed)) {
        const QString heading = Merging::entityHeading(
            VKTQuotationView::documentAndQuotationNumberAndName(*absorbed));
        if (!combine(Merging::mergeComments(*target, { comment }, { heading }, context)))
            return result;
    }
    // Old links that ended up on the same new link have their comments merged in one call per
    // record. Records without comments are passed over.
    for (const Merging::LinkAndComments &record : records.records()) {
        if (!record.comments().isEmpty()
            && !combine(Merging::mergeComments(*record.link(), record.comments(),
                                               record.commentHeaders(), context)))
            return result;
    }

    // Every step above reads from the absorbed quotation or its links, so nothing may be moved
    // below this deletion.
    if (!combine(
            context.performAction(std::make_shared<VKTDeleteQuotationsAction>(QList { absorbed }))))
        return result;
    context.setUndoActionName(Support::localized("Merge Quotations"));
    return result;
}
