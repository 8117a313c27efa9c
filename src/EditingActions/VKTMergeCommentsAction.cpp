/*
 * Merges the stored HTML of several comments on one entity into a target comment and deletes the
 * others. The constructor keeps object IDs only; validateWithContext() resolves them in the run's
 * project context and leaves the objects in m_localTarget and m_localAbsorbed, which
 * performWithContext() requires, so validation has to come first. Performing reads and joins all
 * texts and collects the sub-contents before it runs its first nested action, so an unreadable
 * text or a failed join ends the merge before any comment is updated or deleted.
 */
#include "EditingActions/VKTMergeCommentsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTHTMLJoiner.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Library/VKTDeleteCommentsAction.h"
#include "Library/VKTUpdateCommentAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QStringDecoder>
#include <QUrl>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// NSCocoaErrorDomain: the file's bytes are not text in the expected encoding.
constexpr qint64 fileReadInapplicableStringEncodingError = 261;

Platform::Error commentMergeError(qint64 code, const QString &text)
{
    return Platform::Error::make(VKTErrorDomain, code, text);
}

// The code goes in twice: as the error's own code and, in decimal, as the argument that fills the
// localized format, so 271 reads "(Error code: 271)".
Platform::Error codedError(qint64 code, const char *format)
{
    return commentMergeError(
        code, Support::filledFormat(Support::localized(format), { QString::number(code) }));
}

// The entity or link a comment belongs to, by identity (the objects share one context).
Platform::ObjectID commentedEntityID(const VKTComment &comment)
{
    Platform::ManagedObject *entity = comment.commentedEntity();
    // A comment without an entity gives a null ID. Validation compares these IDs, so a comment
    // with an entity never matches one without.
    return entity ? entity->objectID() : Platform::ObjectID();
}

// The failure of a merge that cannot read the stored text of \a comment: it keeps the reading
// error's domain and code, names the entity whose comments are merged (every comment of the
// merge comments it by then) and says that nothing was changed (the run is discarded). The
// reading error stays the underlying one.
Platform::Error unreadableCommentError(const VKTComment &comment, const Platform::Error &cause)
{
    // The cast gives null both for a missing owner and for one that is not a VKTEntity, such as a
    // link; these cases and an empty name get the general wording below.
    auto *owner = dynamic_cast<VKTEntity *>(comment.commentedEntity());
    const QString description = owner && !owner->name().isEmpty()
        ? Support::filledFormat(
            Support::localized(
                "The comments on %@ cannot be merged: the text of a comment cannot be read."),
            { VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities({ owner }) })
        : Support::localized("The comments cannot be merged: the text of a comment cannot be "
                             "read.");
    QString reason = cause.localizedDescription();
    // Closes the reason as a sentence before more text follows: "Disk error" becomes "Disk error.
    // Nothing was changed."
    if (!reason.isEmpty() && !reason.endsWith(u'.'))
        reason += u'.';
    const QString suggestion = (reason.isEmpty() ? QString() : reason + u' ')
        + Support::localized("Nothing was changed.");
    return Platform::Error::make(cause.domain(), cause.code(), description)
        .withUserInfoValue(Platform::LocalizedRecoverySuggestionErrorKey, suggestion)
        .withUnderlyingError(cause);
}

// The plain text of a stored text (QHTML2) as a text load gives it, on the calling thread.
QString plainTextOfHTML(const QString &html)
{
    VKTNativeTextLoader loader;
    // The lookup table type applies to the next load, so it has to be set before loadHTMLString().
    loader.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeHTML);
    loader.loadHTMLString(html);
    return loader.plainText();
}

} // namespace

VKTMergeCommentsAction::VKTMergeCommentsAction(VKTComment *targetComment,
                                               const std::optional<QString> &heading,
                                               const QList<VKTComment *> &absorbedComments,
                                               const std::optional<QList<QString>> &headings,
                                               VKTProject *project)
    : m_targetID(targetComment ? targetComment->objectID() : Platform::ObjectID())
    , m_heading(heading)
    , m_absorbedIDs(Support::objectIDs(absorbedComments))
    , m_headings(headings)
    , m_projectID(project ? project->objectID() : Platform::ObjectID())
{
    // The initialisers above run before this check, which is why they test the project pointer
    // themselves. A null target is not asserted: it becomes a null ID that validation has to look
    // up.
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    // Headings are matched to absorbed comments by position, and performWithContext() reads
    // m_headings->at(i) for each of them, so a shorter list would be read past its end.
    TAVREL_ASSERT(!headings || headings->size() == absorbedComments.size(),
                  u"absorbedComments and absorbedCommentHeadings count mismatch"_s);
}

VKTMergeCommentsAction::~VKTMergeCommentsAction() = default;

QString VKTMergeCommentsAction::className() const
{
    return u"VKTMergeCommentsAction"_s;
}

// Answers nullopt only on failure; an empty file gives an empty string, which is a valid text to
// join.
std::optional<QString> VKTMergeCommentsAction::storedHTMLOfComment(VKTComment &comment,
                                                                   Platform::Error *error)
{
    VKTContentHandle *handle = comment.contentHandle();
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    // A missing handle or content leaves the URL empty, and an empty URL is not a local file, so
    // this one test covers those cases too.
    if (!url.isLocalFile()) {
        if (error)
            *error = Platform::Error::make(Platform::CocoaErrorDomain,
                                           Platform::FileReadNoSuchFileError,
                                           u"The comment has no text file."_s);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes
        = Platform::FileSystem::readFile(url.toLocalFile(), error);
    if (!bytes)
        return std::nullopt;
    // A text that is not UTF-8 would come back with replacement characters and, once joined,
    // replace the original bytes: refuse it instead.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The result must be a QString here: decode() returns a lazy object that converts only on
    // assignment to a string, and hasError() means nothing until that conversion has run.
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        if (error)
            *error = Platform::Error::make(Platform::CocoaErrorDomain,
                                           fileReadInapplicableStringEncodingError,
                                           u"The comment's text is not UTF-8."_s);
        return std::nullopt;
    }
    return text;
}

VKTActionResultPtr VKTMergeCommentsAction::validateWithContext(VKTActionContext &context)
{
    // Cleared first and set again only after every check has passed, so a failed validation cannot
    // leave objects of an earlier one for performWithContext().
    m_localTarget = nullptr;
    m_localAbsorbed.reset();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *target = Support::existing<VKTComment>(m_targetID, projectContext, &error);
    if (!target)
        return VKTActionResult::failureWithError(
            error.isNull() ? commentMergeError(517, u"LocalTargetComment not found"_s) : error);
    const Platform::ObjectID targetEntity = commentedEntityID(*target);
    QList<VKTComment *> absorbed;
    for (const Platform::ObjectID &id : std::as_const(m_absorbedIDs)) {
        auto *comment = Support::existing<VKTComment>(id, projectContext, &error);
        if (!comment)
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        // The UUID is compared as well as the pointer, so a second object carrying the target's
        // UUID is also refused.
        if (comment == target || comment->UUID() == target->UUID())
            return VKTActionResult::failureWithError(
                commentMergeError(272, Support::localized("Cannot merge comment with itself")));
        // Each comment is compared with the target's entity, which makes all of them share one
        // entity without comparing them with each other.
        if (commentedEntityID(*comment) != targetEntity)
            return VKTActionResult::failureWithError(codedError(
                271, "Cannot merge comments that comment different entities. (Error code: %llu)"));
        // Appended in the order of m_absorbedIDs, so index i still fits m_headings.
        absorbed.append(comment);
    }
    m_localTarget = target;
    m_localAbsorbed = absorbed;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTMergeCommentsAction::performWithContext(VKTActionContext &context)
{
    // m_localAbsorbed is optional so that an empty list, which is allowed, differs from validation
    // not having succeeded.
    if (!m_localTarget || !m_localAbsorbed)
        return VKTActionResult::failureWithError(
            commentMergeError(269, Support::localized("Missing local entities")));
    Platform::Error error;
    std::optional<QString> joined = storedHTMLOfComment(*m_localTarget, &error);
    if (!joined)
        return VKTActionResult::failureWithError(unreadableCommentError(*m_localTarget, error));
    QList<VKTContent *> subContents;
    // Keeps first-seen order and drops repeats by pointer: a target with a, b and an absorbed
    // comment with b, c give a, b, c.
    auto addSubContents = [&subContents](VKTComment &comment) {
        VKTContentHandle *handle = comment.contentHandle();
        for (VKTContent *content : handle ? handle->subContents() : QList<VKTContent *>()) {
            if (!subContents.contains(content))
                subContents.append(content);
        }
    };
    addSubContents(*m_localTarget);
    for (qsizetype i = 0; i < m_localAbsorbed->size(); ++i) {
        VKTComment *comment = m_localAbsorbed->at(i);
        const std::optional<QString> heading
            = m_headings ? std::optional<QString>(m_headings->at(i)) : std::nullopt;
        const std::optional<QString> html = storedHTMLOfComment(*comment, &error);
        if (!html)
            return VKTActionResult::failureWithError(unreadableCommentError(*comment, error));
        // The joined text grows from left to right: target T with absorbed A and B becomes T+A,
        // then (T+A)+B. The order of the absorbed comments is therefore the order of their texts.
        joined = VKTHTMLJoiner::stringByJoiningHTMLString(*joined, m_heading, *html, heading);
        if (!joined)
            return VKTActionResult::failureWithError(
                codedError(271, "Failed to merge content strings (Error code: %llu)"));
        addSubContents(*comment);
    }
    // The plain text is read from the text as it is stored: a page without element ids (the
    // joiner strips them) has no text a load can list.
    const std::optional<QByteArray> stored
        = VKTProjectAction::validQHTML2DataFromQHTML1String(*joined, &error);
    if (!stored)
        return VKTActionResult::failureWithError(error);
    // The converted bytes serve only to get the plain text; the update action below is given the
    // joined string itself.
    const QString plainText = plainTextOfHTML(QString::fromUtf8(*stored));

    VKTProject *project
        = Support::existing<VKTProject>(m_projectID, *context.projectContext(), &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    // The update runs before the deletion because subContents still includes contents of the
    // comments about to be deleted. The target keeps its name.
    const VKTActionResultPtr updated
        = context.performAction(std::make_shared<VKTUpdateCommentAction>(
            m_localTarget, *joined, subContents, m_localTarget->name(), plainText, project));
    if (updated->hasNotCompleted())
        return updated;
    if (!m_localAbsorbed->isEmpty()) {
        const VKTActionResultPtr deleted
            = context.performAction(std::make_shared<VKTDeleteCommentsAction>(*m_localAbsorbed));
        // The update has already been made in the context by now, so an incomplete deletion must
        // be passed on as the result; answering success would keep a merged target beside the
        // comments it absorbed.
        if (deleted->hasNotCompleted())
            return deleted;
    }
    return VKTActionResult::success();
}
