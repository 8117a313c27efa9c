/*
 * Checks that every medium, metadatum, memo and comment of one project store still has its content
 * handle, and collects the handles in use so that a later clean-up keeps them. The check runs in
 * that order and stops at the first gap it cannot close, while memos and comments can be rebuilt
 * from their plain text if the user agrees. That answer lives in the caller's ContentReferences,
 * so it carries over from store to store within a run. The question and the termination handler
 * are process-wide callbacks behind one mutex, set from outside and copied out before they are
 * called. Repairs run in a nested action context, which is finished only after the store has been
 * saved.
 */
#include "Library/VKTGarbageCollectionAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Library/LibraryLogging.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTUpdateCommentAction.h"
#include "Library/VKTUpdateMemoAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/Text/TextBoundaries.h"
#include "Shell/VKTMetricsEvent.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

constexpr qint64 contentReferencesErrorCodeMissingContent = 135;

QString contentReferencesLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Both callbacks share one mutex. Readers hold it just long enough to copy a callback and call the
// copy after unlocking, so a callback may itself set a new one without deadlocking.
struct ContentReferencesQuestion
{
    QMutex mutex;
    VKTGarbageCollectionAction::RepairQuestion question;
    VKTGarbageCollectionAction::TerminationHandler terminate;
};

// The function-local static is built on first use, which C++ makes thread-safe, so setters may run
// before anything else here has been touched.
ContentReferencesQuestion &contentReferencesQuestion()
{
    static ContentReferencesQuestion question;
    return question;
}

void contentReferencesPost(const QString &event)
{
    VKTMetricsEvent().postWithEventName(event, {}, {});
}

// A document showing \a medium or one of its successors; none when there is none (a cycle of
// successors ends the search).
VKTDocument *contentReferencesDocumentFor(VKTMedium *medium)
{
    // Breadth-first search: the medium itself is looked at first, then its direct successors, then
    // theirs. With A followed by B and C, where only C has a document, the order is A, B, C and
    // the result is C's first document.
    QSet<VKTMedium *> seen;
    QList<VKTMedium *> next { medium };
    while (!next.isEmpty()) {
        VKTMedium *current = next.takeFirst();
        // Null entries are dropped here too, so callers may pass a null medium and get no document
        // back.
        if (!current || seen.contains(current))
            continue;
        seen.insert(current);
        const QList<VKTDocument *> documents = current->documents();
        if (!documents.isEmpty())
            return documents.first();
        next.append(current->successors());
    }
    return nullptr;
}

// Without a document the line still appears, with number 0 and an empty name. Both values go into
// one arg call, so a document name that contains "%1" is not taken for a placeholder.
void contentReferencesLogMedium(VKTMedium *medium)
{
    VKTDocument *document = contentReferencesDocumentFor(medium);
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << u"Missing content found for %1: document \"%2\""_s.arg(
               document ? QString::number(document->numberValue()) : u"0"_s,
               document ? document->name() : QString());
}

// Tells documents and quotations apart by dynamic_cast. A null entity fails both casts and ends in
// the last branch, which logs an empty name.
void contentReferencesLogComment(VKTComment *comment)
{
    Platform::ManagedObject *entity = comment->commentedEntity();
    if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Missing comment found for %1: document \"%2\""_s.arg(
                   QString::number(document->numberValue()), document->name());
    } else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
        // A quotation reaches its document through its layer; if either is absent, the number
        // logged is 0.
        VKTDocument *document = quotation->layer() ? quotation->layer()->document() : nullptr;
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Missing comment found for %1:%2 quotation \"%3\""_s.arg(
                   document ? QString::number(document->numberValue()) : u"0"_s,
                   QString::number(quotation->numberValue()), quotation->name());
    } else {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Missing comment found for entity \"%1\""_s.arg(
                   entity ? entity->stringValue(u"name"_s) : QString());
    }
}

} // namespace

// Replaces the previous question for the whole process; an empty function removes it, after which
// undecided repairs are settled as DoNotRepair.
void VKTGarbageCollectionAction::setRepairQuestion(RepairQuestion question)
{
    ContentReferencesQuestion &shared = contentReferencesQuestion();
    QMutexLocker locker(&shared.mutex);
    shared.question = std::move(question);
}

// Builds an error that carries its own recovery options. The option index follows the list order:
// 0 is "Quit" and 1 is "Contact Support", so reordering the list would swap what the handler is
// told.
Platform::Error VKTGarbageCollectionAction::missingContentError(const QString &projectName)
{
    const auto recover = [](const Platform::Error &, quint64 optionIndex) {
        TerminationHandler terminate;
        {
            ContentReferencesQuestion &shared = contentReferencesQuestion();
            QMutexLocker locker(&shared.mutex);
            terminate = shared.terminate;
        }
        if (terminate)
            terminate(optionIndex == 1);
        // Recovery is always reported as not achieved, whether or not a handler ran, because
        // nothing here restores the content.
        return false;
    };
    return WZRecovery::errorWithDomain(
        VKTErrorDomain, contentReferencesErrorCodeMissingContent,
        contentReferencesLocalized("Content is missing!"),
        contentReferencesLocalized(
            "Project \"%@\" seems to be corrupted, please contact our support ")
            .replace(u"%@"_s, projectName),
        { contentReferencesLocalized("Quit"), contentReferencesLocalized("Contact Support") },
        recover);
}

void VKTGarbageCollectionAction::setTerminationHandler(TerminationHandler handler)
{
    ContentReferencesQuestion &shared = contentReferencesQuestion();
    QMutexLocker locker(&shared.mutex);
    shared.terminate = std::move(handler);
}

// Builds the document by numbering its elements in order: the body has id 0, the paragraph 1, and
// spans and breaks count on from 2. The lines "a" and "b" become span 2 with "a", break 3 and span
// 4 with "b". The placeholders are filled in each small piece before it is appended, so percent
// signs in the user's text stay untouched.
QString VKTGarbageCollectionAction::QHTML2StringFromPlainText(const QString &plainText)
{
    QString html = u"<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                   "content=\"text/html; charset=utf-8\"/><meta charset=\"utf-8\"/><meta "
                   "http-equiv=\"Content-Style-Type\" content=\"text/css\"/><title></title><style "
                   "type=\"text/css\">p { margin-top: 0px; margin-bottom: 0px; } table { "
                   "table-layout: fixed; word-wrap: break-word; border-collapse: collapse; "
                   "}</style></head><body style=\"white-space:pre-wrap\" id=\"0\"><p id=\"1\">"_s;
    quint64 identifier = 2;
    bool first = true;
    // Every line, empty ones included: a blank line between paragraphs is part of the text.
    const QList<Platform::Range> lines
        = Platform::segmentRanges(plainText, Platform::TextSegmentUnit::Lines);
    for (const Platform::Range &line : lines) {
        if (!first)
            html += u"<br id=\"%1\"/>"_s.arg(identifier++);
        first = false;
        // A well-formed element around the line (the empty-element form would leave the line
        // outside it and the closing tag unmatched).
        html += u"<span id=\"%1\">"_s.arg(identifier++);
        QString text = plainText.mid(qsizetype(line.location), qsizetype(line.length));
        // Strips line terminators at the end of the range, since the break element already stands
        // for them. The loop is needed for "\r\n", which is two characters.
        while (text.endsWith(u'\n') || text.endsWith(u'\r') || text.endsWith(u'\u2028')
               || text.endsWith(u'\u2029') || text.endsWith(u'\u0085'))
            text.chop(1);
        // Escaping keeps characters such as "<" and "&" in the text from being read as markup.
        html += VKTAdditions::vkt_stringByAddingXMLEscapes(text);
        html += u"</span>"_s;
    }
    html += u"</p></body></html>"_s;
    return html;
}

// Handles are added to the references as they are found, so after a failure or a cancel the set
// holds only part of this store's handles and must not be used to decide what is unused.
VKTActionResultPtr VKTGarbageCollectionAction::checkContentReferences(
    Platform::ManagedObjectContext &store, VKTProjectProxy *proxy, VKTActionContext &context,
    ContentReferences &references)
{
    store.setName(u"Project Context of VKTUpdateContentReferencesAction"_s);
    VKTActionContext nested(context);
    // The aliasing constructor with an empty owner gives a pointer that does not own the store:
    // nothing is deleted when it goes away, and the caller has to keep the store alive while the
    // nested context uses it.
    nested.setProjectContext(
        std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), &store));
    // A run without a progress monitor is allowed, which is why each later use tests the pointer
    // first.
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    const QString projectName = proxy ? proxy->name() : QString();
    const auto missing
        = [&] { return VKTActionResult::failureWithError(missingContentError(projectName)); };
    const auto library = context.projectLibraryController();
    // Settles a decision once per run: headless libraries and a missing question repair nothing.
    const auto decide = [&](RepairDecision &decision, RepairKind kind) {
        if (decision != RepairDecision::NotAsked)
            return;
        RepairQuestion question;
        {
            ContentReferencesQuestion &shared = contentReferencesQuestion();
            QMutexLocker locker(&shared.mutex);
            question = shared.question;
        }
        if (!library || library->isHeadless() || !question) {
            decision = RepairDecision::DoNotRepair;
            return;
        }
        // The answer is written through a reference and read on the next line, so the interaction
        // has to be over when this call returns.
        context.performUserInteraction([&] { decision = question(kind); });
        // NotAsked after the question means "Cancel". It is passed on by cancelling the monitor;
        // without a monitor the callers see a decision other than Repair and report missing
        // content instead.
        if (decision == RepairDecision::NotAsked && monitor)
            monitor->setCancelled(true);
    };
    // The set keeps object IDs, so a handle shared by several objects counts once.
    const auto addHandle
        = [&](VKTContentHandle *handle) { references.handlesInUse.insert(handle->objectID()); };

    Platform::Error error;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    const auto media = Store::findAll(store, VKTMedium::entityName(), {}, {}, &error);
    // A fetch that fails leaves handles uncounted: the run stops.
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : media) {
        auto *medium = static_cast<VKTMedium *>(object);
        if (VKTContentHandle *handle = medium->contentHandle()) {
            addHandle(handle);
            continue;
        }
        // Media and metadata have no repair path here, so the first one without a handle ends the
        // check.
        contentReferencesLogMedium(medium);
        contentReferencesPost(VKTMetricsMissingDocumentHandleEventName);
        return missing();
    }
    const auto metadata = Store::findAll(store, VKTMediumMetadatum::entityName(), {}, {}, &error);
    // A fetch that fails leaves handles uncounted: the run stops.
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : metadata) {
        auto *metadatum = static_cast<VKTMediumMetadatum *>(object);
        if (VKTContentHandle *handle = metadatum->contentHandle()) {
            addHandle(handle);
            continue;
        }
        contentReferencesLogMedium(metadatum->medium());
        contentReferencesPost(VKTMetricsMissingMetadatumHandleEventName);
        return missing();
    }
    const auto memos = Store::findAll(store, VKTMemo::entityName(), {}, {}, &error);
    // A fetch that fails leaves handles uncounted: the run stops.
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : memos) {
        auto *memo = static_cast<VKTMemo *>(object);
        if (VKTContentHandle *handle = memo->contentHandle()) {
            addHandle(handle);
            continue;
        }
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Missing content found for memo \"%1\""_s.arg(memo->name());
        contentReferencesPost(VKTMetricsMissingMemoHandleEventName);
        decide(references.memos, RepairKind::Memos);
        // Tested before the decision, so that a cancelled run ends as cancelled and not with the
        // missing-content error.
        if (monitor && monitor->isCancelled())
            return VKTActionResult::cancelled();
        if (references.memos != RepairDecision::Repair)
            return missing();
        const QString plainText = memo->plainText();
        const auto repair = std::make_shared<VKTUpdateMemoAction>(
            memo, QHTML2StringFromPlainText(plainText), plainText.isNull() ? u""_s : plainText);
        // Performed through the nested context, whose project context is this store, and not
        // through the caller's context.
        const VKTActionResultPtr repaired = nested.performAction(repair);
        if (repaired->hasNotCompleted())
            return repaired;
        result = result->resultByCombiningWithResult(*repaired, false);
        // The handle is read again because the repair should have supplied one. It has to be
        // counted like the others, or the new content would look unused to the clean-up.
        VKTContentHandle *handle = memo->contentHandle();
        if (!handle)
            return missing();
        addHandle(handle);
    }
    const auto comments = Store::findAll(store, VKTComment::entityName(), {}, {}, &error);
    // A fetch that fails leaves handles uncounted: the run stops.
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : comments) {
        auto *comment = static_cast<VKTComment *>(object);
        if (VKTContentHandle *handle = comment->contentHandle()) {
            addHandle(handle);
            continue;
        }
        contentReferencesLogComment(comment);
        contentReferencesPost(VKTMetricsMissingCommentHandleEventName);
        decide(references.comments, RepairKind::Comments);
        if (monitor && monitor->isCancelled())
            return VKTActionResult::cancelled();
        if (references.comments != RepairDecision::Repair)
            return missing();
        // Looked up only when a comment needs repair, because the update action takes the project
        // as an argument.
        auto *project
            = dynamic_cast<VKTProject *>(Store::findFirst(store, VKTProject::entityName()));
        // A store without its project is damaged: a failure, not an assertion.
        if (!project)
            return missing();
        const QString plainText = comment->plainText();
        // Unlike a memo, which is repaired even when its text is empty, a comment without plain
        // text has nothing to be rebuilt from and counts as missing.
        if (plainText.isEmpty())
            return missing();
        const auto repair = std::make_shared<VKTUpdateCommentAction>(
            comment, QHTML2StringFromPlainText(plainText), QString(), plainText, project);
        const VKTActionResultPtr repaired = nested.performAction(repair);
        if (repaired->hasNotCompleted())
            return repaired;
        result = result->resultByCombiningWithResult(*repaired, false);
        VKTContentHandle *handle = comment->contentHandle();
        if (!handle)
            return missing();
        addHandle(handle);
    }
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);

    // Only repairs change the store; a store without changes is never written.
    store.processPendingChanges();
    // On a failed save the nested context is finished as unsuccessful first, and the caller gets
    // the save error, not the outcome of that finish.
    if (store.hasChanges() && !store.save(&error)) {
        nested.finishSuccessfully(false);
        return VKTActionResult::failureWithError(error);
    }
    // Comes after the save, so the repairs are concluded as successful only once their changes are
    // stored. If this finish does not complete, its result replaces the combined one.
    const VKTActionResultPtr finished = nested.finishSuccessfully(true);
    if (finished->hasNotCompleted())
        return finished;
    // Still the initial "unchanged" when no repair ran, otherwise the combination of all repair
    // results.
    return result;
}
