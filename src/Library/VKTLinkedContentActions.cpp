/*
 * Swaps the external files behind linked contents for library copies, or moves an audio or video
 * document to a different external file. Both actions keep object IDs from construction and look
 * the objects up again in the context they run with, so an object may be gone by then. The import
 * trusts a bookmark only after comparing size and hash, compares again once the copy is stored,
 * and then moves the handles over before deleting the linked record. The update leaves the
 * importing to a nested action and changes just the medium's reference.
 */
#include "Library/VKTLinkedContentActions.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/LibraryLogging.h"
#include "Library/VKTContent+VKTAction.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/NSURL+VKTHash.h"
#include "Platform/FileSystem/Bookmark.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;
namespace FS = Platform::FileSystem;

namespace {

// Also reported when a file is there but its bytes differ, and when the stored copy does not match
// the linked record.
constexpr qint64 linkedFileNotFoundError = 147;
constexpr qint64 multipleReferencesError = 149;

// The code is used twice, as the error's number and in its text. The text that comes back needs a
// %1 for arg to fill, although the key spells that place %li; with 149 the English one ends in
// "(Error code: 149)".
Platform::Error describedError(qint64 code, const char *key, const QString &english)
{
    return Platform::Error::make(VKTErrorDomain, code,
                                 VKTLocalization::VKTLocalizedString(key, english).arg(code));
}

// The file the bookmark of \a content names, when it holds the content's bytes (size and hash);
// empty otherwise, so that neither a missing file nor another file at its place is taken.
QString linkedFileHoldingContent(const VKTContent *content)
{
    const std::optional<Platform::Bookmark::Resolution> resolution
        = Platform::Bookmark::resolveData(content->linkData());
    if (!resolution)
        return {};
    // Links are resolved first so that type and size are those of the target, not of the link
    // itself.
    const std::optional<FS::FileAttributes> attributes
        = FS::attributes(FS::resolvingSymlinks(resolution->path));
    // The size is compared before the hash because it needs no read of the file; a file of another
    // length is turned down without hashing it.
    if (!attributes || attributes->type != FS::FileType::Regular
        || attributes->size != content->currentSizeValue())
        return {};
    const std::optional<QByteArray> hash
        = VKTHash::MD5HashData(QUrl::fromLocalFile(resolution->path));
    // A prefix comparison: the recorded hash may be longer than the MD5 and still match.
    if (!hash || !content->currentHash().startsWith(*hash))
        return {};
    // A stale bookmark is no failure, since the bytes have already been matched by now; the new
    // place is just logged.
    if (resolution->isStale)
        TAVREL_LOG(lcLibrary, Info).noquote()
            << u"Linked file found at a new place: %1"_s.arg(resolution->path);
    return resolution->path;
}

} // namespace

VKTImportLinkedContentsAction::VKTImportLinkedContentsAction(const QList<VKTContent *> &contents)
{
    TAVREL_ASSERT(!contents.isEmpty(), Platform::invalidParameterMessage("contents.count > 0"));
    for (VKTContent *content : contents)
        m_contents.append(content->objectID());
}

VKTImportLinkedContentsAction::~VKTImportLinkedContentsAction() = default;

QString VKTImportLinkedContentsAction::className() const
{
    return u"VKTImportLinkedContentsAction"_s;
}

VKTActionResultPtr VKTImportLinkedContentsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(currentMonitor(), quint64(m_contents.size()),
                               localized("Copy Contents into Library\u2026"));
    Platform::ManagedObjectContext *libraryContext = context.libraryContext().get();
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);
    // Stays Unchanged until a linked content has been replaced: with three contents of which one
    // is linked the run ends in Success.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::ObjectID &id : std::as_const(m_contents)) {
        Platform::Error error;
        auto *content = objectAs<VKTContent>(libraryContext, id, &error);
        if (!content)
            return VKTActionResult::failureWithError(error);
        if (!content->isLinked()) {
            if (task.isCancelled())
                return VKTActionResult::cancelled();
            // Contents passed over count as progress too, because the task's total is the number
            // of all contents given.
            task.advance();
            continue;
        }
        // Checked before the file is looked for, so a content used as a sub content fails with 149
        // even when its file is missing.
        if (!content->subContentHandles().isEmpty())
            return VKTActionResult::failureWithError(describedError(
                multipleReferencesError,
                "Could not import file because of multiple references. (Error code: %li)",
                u"Could not import file because of multiple references. (Error code: %1)"_s));
        const QString path = linkedFileHoldingContent(content);
        if (path.isEmpty())
            return VKTActionResult::failureWithError(
                describedError(linkedFileNotFoundError, "File not found. (Error code: %li)",
                               u"File not found. (Error code: %1)"_s));
        VKTContent *stored = VKTContentAction::createContentWithURL(
            QUrl::fromLocalFile(path), QString(), false, false, libraryContext, &error);
        if (!stored)
            return VKTActionResult::failureWithError(error);
        // The file can change between the check of the path and the copy, so the stored content is
        // compared with the record once more while the handles still point at the old one. Only
        // the first 32 characters of the hashes count.
        if (stored->currentSizeValue() != content->currentSizeValue()
            || stored->currentHash().left(32) != content->currentHash().left(32))
            return VKTActionResult::failureWithError(
                describedError(linkedFileNotFoundError, "File not found. (Error code: %li)",
                               u"File not found. (Error code: %1)"_s));
        for (VKTContentHandle *handle : content->mainContentHandles())
            handle->setMainContent(stored);
        // Both relations are emptied before the delete, so that no handle is still attached to the
        // record when it goes.
        content->setMainContentHandles({});
        content->setSubContentHandles({});
        libraryContext->deleteObject(content);
        result = VKTActionResult::success();
        // Cancelling is looked at between contents, not between storing a copy and deleting its
        // record, so no content is left half replaced.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

VKTUpdateLinkedContentAction::VKTUpdateLinkedContentAction(VKTDocument *document, const QUrl &URL)
    : m_URL(URL)
{
    TAVREL_ASSERT(document, Platform::invalidParameterMessage("document"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
    m_document = document->objectID();
}

VKTUpdateLinkedContentAction::~VKTUpdateLinkedContentAction() = default;

QString VKTUpdateLinkedContentAction::className() const
{
    return u"VKTUpdateLinkedContentAction"_s;
}

VKTActionResultPtr VKTUpdateLinkedContentAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(currentMonitor(), 1, localized("Update Content in Library\u2026"));
    Platform::Error error;
    auto *document = objectAs<VKTDocument>(context.projectContext().get(), m_document, &error);
    // A document that can't be found gives Unchanged, not a failure; the lookup's error is
    // dropped.
    if (!document
        || (document->rendererType() != VKTRendererTypeVideo
            && document->rendererType() != VKTRendererTypeAudio))
        return VKTActionResult::unchanged();
    VKTMedium *medium = document->medium();
    VKTContentHandle *current
        = medium ? medium->contentHandleInLibraryContext(context.libraryContext().get()) : nullptr;
    if (!current || !current->subContents().isEmpty() || !current->mainContent()
        || !current->mainContent()->isLinked())
        return VKTActionResult::unchanged();

    // The step is held here because its handles are read from it after it has run.
    auto step = std::make_shared<VKTCreateContentHandlesAction>(QList<QUrl> { m_URL }, true, false);
    const VKTActionResultPtr stepResult = context.performAction(step);
    // A failed, cancelled or unchanged import is passed on as it is, before the medium is touched.
    if (stepResult->hasNotCompleted() || stepResult->isUnchanged())
        return stepResult;
    const std::optional<QList<VKTContentHandle *>> handles = step->contentHandles();
    VKTContentHandle *handle = handles && !handles->isEmpty() ? handles->first() : nullptr;
    // Getting the current handle back means the medium already refers to it, so there is nothing
    // to change.
    if (!handle || handle == current)
        return VKTActionResult::unchanged();
    medium->setContentHandle(handle);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return VKTActionResult::success();
}
