/*
 * Turns a list of files into content handles in the library, one file after another on a
 * background thread. For each URL the run finds type, attributes and hash, picks a preparation by
 * kind, stores pictures and main content, and then asks for a handle, new or reused. A file that
 * fails there leaves a null entry and the run goes on, so results stay in step with the URLs;
 * cancelling or a linked file of a kind that can't be linked ends the run with no handles set.
 * Errors and refusals gather along the way and decide the final result. finishSuccessfully must
 * follow performWithContext, because it swaps the handles for the objects of the context it is
 * given.
 */
#include "Library/VKTCreateContentHandlesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTRTFConverter.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTContent+VKTAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/NSURL+VKTHash.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Shared by the steps that performWithContext checks itself, from typing a file to making its
// handle; the message text tells them apart.
constexpr qint64 contentHandleError = 262;
constexpr qint64 unsupportedContentTypeError = 264;
// Code of the error for the run as a whole, whether all files failed or some; the errors of the
// single files travel in its user info.
constexpr qint64 conversionError = 142;
// Unlike the codes for a single file, this one ends the whole run.
constexpr qint64 linkedTypeError = 146;

const QStringList presentationTypes
    = { u"com.microsoft.powerpoint.ppt"_s, u"org.openxmlformats.presentationml.presentation"_s,
        u"org.oasis-open.opendocument.presentation"_s };
// RTF is absent because kindOfType tests it separately, ahead of plain text.
const QStringList wordProcessorTypes
    = { u"com.microsoft.word.doc"_s, u"org.openxmlformats.wordprocessingml.document"_s,
        u"org.oasis-open.opendocument.text"_s };

// The key looks up the translation, and arg(code) fills the %1 of the text that comes back: code
// 262 with the English text gives "Could not determine UTType. (Error code: 262)".
Platform::Error fileError(qint64 code, const char *key, const QString &english, const QUrl &url,
                          const std::optional<Platform::Error> &underlying = std::nullopt)
{
    QVariantMap info { { Platform::URLErrorKey, url } };
    // A step can fail without setting an error, as for a URL that is not a local file; the key is
    // then left out instead of holding a null error.
    if (underlying && !underlying->isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(*underlying));
    return Platform::Error::make(VKTErrorDomain, code,
                                 VKTLocalization::VKTLocalizedString(key, english).arg(code), info);
}

// Removes the temporary conversion folders of one file on every way out.
class TemporaryFolders
{
public:
    TemporaryFolders() = default;
    // Not copyable: a second object with the same list would try to remove the same folders again.
    TemporaryFolders(const TemporaryFolders &) = delete;
    TemporaryFolders &operator=(const TemporaryFolders &) = delete;
    ~TemporaryFolders()
    {
        // A folder that can't be removed is logged and the loop goes on, since a destructor has no
        // way to report it and the import itself is not affected.
        for (const QString &folder : std::as_const(folders)) {
            Platform::Error error;
            if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(folder), &error))
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << u"Error removing file at path: %1"_s.arg(error.localizedDescription());
        }
    }
    // The preparation functions get a pointer to this list and add the folders they make.
    QStringList folders;
};

// Decides which preparation runs, whether the file may be linked and whether checks may be
// skipped.
enum class FileKind { PDF, Image, Media, Presentation, Text, WordProcessor, Unsupported };

// The first match wins, so the order of the tests matters for types that conform to more than one
// of them.
FileKind kindOfType(const Platform::UniformType &type)
{
    if (type.conformsTo(Platform::kUTTypePDF))
        return FileKind::PDF;
    if (type.conformsTo(Platform::kUTTypeImage))
        return FileKind::Image;
    if (type.conformsTo(Platform::kUTTypeMovie) || type.conformsTo(Platform::kUTTypeAudio))
        return FileKind::Media;
    for (const QString &identifier : presentationTypes) {
        if (type.conformsTo(identifier))
            return FileKind::Presentation;
    }
    // Must come before the text test: RTF conforms to the general text type as well and would
    // otherwise be imported as plain text, markup included.
    if (type.conformsTo(Platform::kUTTypeRTF))
        return FileKind::WordProcessor;
    if (type.conformsTo(Platform::kUTTypeText))
        return FileKind::Text;
    for (const QString &identifier : wordProcessorTypes) {
        if (type.conformsTo(identifier))
            return FileKind::WordProcessor;
    }
    return FileKind::Unsupported;
}

// Makes the page at \a page name the picture \a from by \a to: the converter's picture names
// (a UUID and an extension) stand only in image addresses.
bool renamePictureInPage(const QString &page, const QString &from, const QString &to,
                         Platform::Error *error)
{
    std::optional<QByteArray> bytes = FS::readFile(page, error);
    if (!bytes)
        return false;
    // The match takes in the attribute name and both quotes, so a name that is merely part of a
    // longer one, or that appears in the visible text, is left alone. With from "a.png" and to
    // "b.png", src="a.png" becomes src="b.png" while src="aa.png" stays.
    const QByteArray named = QByteArray("src=\"") + from.toUtf8() + '"';
    const QByteArray renamed = QByteArray("src=\"") + to.toUtf8() + '"';
    bytes->replace(named, renamed);
    // The page is written back even when nothing matched, so true means that it was read and
    // written, not that a name was found.
    return FS::writeDataAtomically(*bytes, page, error);
}

} // namespace

// Flattens the result into plain values so that it can travel in an error's user info;
// fromVariantMap reads the same keys, so a key changed here must change there too.
QVariantMap VKTConversionResult::toVariantMap() const
{
    QVariantMap map { { u"status"_s, status },
                      { u"title"_s, title },
                      { u"userFacingDescription"_s, userFacingDescription },
                      { u"errorDescription"_s, errorDescription },
                      { u"transparent"_s, transparent },
                      { u"time"_s, time },
                      { u"isQHTML"_s, isQHTML } };
    // Left out when empty; fromVariantMap then finds no value and ends up with an empty URL again.
    if (!preConversionURL.isEmpty())
        map.insert(u"preConversionURL"_s, preConversionURL);
    return map;
}

QString VKTConversionResult::description() const
{
    // A null string prints as "(null)" and an empty one as nothing, which keeps the two apart in a
    // log.
    const auto shown = [](const QString &text) { return text.isNull() ? u"(null)"_s : text; };
    // The three texts go into a single arg call, which replaces all places in one pass: a title
    // that itself contains "%2" is printed as it is.
    return u"VKTConversionResult{file=%1, errorDescription=%2, userFacingDescription: %3}"_s.arg(
        shown(title), shown(errorDescription), shown(userFacingDescription));
}

// A missing key falls back to the default of its type (0, false, an empty string or URL), so an
// incomplete map is accepted without an error.
VKTConversionResult VKTConversionResult::fromVariantMap(const QVariantMap &map)
{
    VKTConversionResult result;
    result.status = map.value(u"status"_s).toInt();
    result.title = map.value(u"title"_s).toString();
    result.userFacingDescription = map.value(u"userFacingDescription"_s).toString();
    result.errorDescription = map.value(u"errorDescription"_s).toString();
    result.transparent = map.value(u"transparent"_s).toBool();
    result.time = map.value(u"time"_s).toDouble();
    result.preConversionURL = map.value(u"preConversionURL"_s).toUrl();
    result.isQHTML = map.value(u"isQHTML"_s).toBool();
    return result;
}

// Reads back the list that performWithContext stores under VKTConversionSummaryKey; an error
// without that key gives an empty list.
QList<VKTConversionResult> VKTConversionResult::summaryOfError(const Platform::Error &error)
{
    QList<VKTConversionResult> summary;
    const QVariantList list = error.userInfo().value(VKTConversionSummaryKey).toList();
    for (const QVariant &entry : list)
        summary.append(fromVariantMap(entry.toMap()));
    return summary;
}

VKTCreateContentHandlesAction::VKTCreateContentHandlesAction(const QList<QUrl> &URLs, bool linked,
                                                             bool skipChecks)
    : m_URLs(URLs)
    , m_linked(linked)
    , m_skipChecks(skipChecks)
{
    TAVREL_ASSERT(!URLs.isEmpty(), Platform::invalidParameterMessage("URLs"));
}

VKTCreateContentHandlesAction::~VKTCreateContentHandlesAction() = default;

QString VKTCreateContentHandlesAction::className() const
{
    return u"VKTCreateContentHandlesAction"_s;
}

// No value means that no run has completed, which differs from a list with null entries: a null
// stands for a file that failed and keeps entry i in step with URL i.
std::optional<QList<VKTContentHandle *>> VKTCreateContentHandlesAction::contentHandles() const
{
    if (!m_contentHandles)
        return std::nullopt;
    QList<VKTContentHandle *> handles;
    for (const Platform::WeakRef<VKTContentHandle> &handle : *m_contentHandles)
        handles.append(handle.get());
    return handles;
}

// Null references are dropped here, so positions in this list say nothing about the URLs.
QList<VKTContentHandle *> VKTCreateContentHandlesAction::existingContentHandles() const
{
    QList<VKTContentHandle *> handles;
    for (const Platform::WeakRef<VKTContentHandle> &handle : m_existingContentHandles) {
        if (VKTContentHandle *object = handle.get())
            handles.append(object);
    }
    return handles;
}

// Compares pointers, so the handle must belong to the context whose objects the lists hold at that
// moment: the action's before finishSuccessfully, the one given to finishSuccessfully after it.
bool VKTCreateContentHandlesAction::wasContentHandleCreatedByThisAction(
    const VKTContentHandle *handle) const
{
    if (!handle || !m_contentHandles)
        return false;
    const std::optional<QList<VKTContentHandle *>> handles = contentHandles();
    return handles->contains(handle) && !existingContentHandles().contains(handle);
}

VKTActionResultPtr VKTCreateContentHandlesAction::performWithContext(VKTActionContext &context)
{
    TAVREL_ASSERT(!m_URLs.isEmpty(), u"No URLs given."_s);
    TAVREL_ASSERT(!Platform::isMainThread(), u"Method should be called on a background thread"_s);
    // Without a current monitor the pointer stays null and is passed on like that to the progress
    // task and the preparations.
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, quint64(m_URLs.size()));
    // Results of an earlier run go first, so that a return before the end of this one leaves
    // contentHandles() without a value.
    m_contentHandles.reset();
    m_existingContentHandles.clear();
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    Platform::ManagedObjectContext *libraryContext = context.libraryContext().get();
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);

    QList<Platform::Error> errors;
    QList<VKTConversionResult> conversionResults;
    QList<Platform::WeakRef<VKTContentHandle>> outcome;
    std::unique_ptr<VKTRTFConverter> officeImporter;
    // Records the error and still adds a null entry and advances by one unit, so outcome and
    // progress both count one step per URL, failed or not.
    const auto failed = [&](const Platform::Error &error) {
        errors.append(error);
        outcome.append(Platform::WeakRef<VKTContentHandle>());
        task.advance();
    };
    // A refusal is a failure that is also listed in the conversion summary, so it counts in errors
    // as well and must not be combined with a separate call of failed.
    const auto refuse = [&](const Platform::Error &error, const QString &name) {
        failed(error);
        VKTConversionResult refused;
        refused.status = 3;
        refused.title = name;
        // One line under the file's name: the refusal is its description, and there is no
        // converter's error to add.
        refused.userFacingDescription = error.localizedDescription();
        refused.transparent = false;
        conversionResults.append(refused);
    };

    // The contents of a file that fails after some of them were made (its pictures, its main
    // content) go again with their files: a failed file leaves nothing in the library. Only
    // contents new in this run go, never one a stored handle or an earlier file of the run uses.
    const QList<Platform::ManagedObject *> insertedBefore = libraryContext->insertedObjects();
    // Objects that were inserted before this run and are not yet saved also report isInserted();
    // this snapshot is what tells them from contents made here.
    const QSet<Platform::ManagedObject *> unsavedBefore(insertedBefore.cbegin(),
                                                        insertedBefore.cend());
    QSet<VKTContent *> keptContents;
    const auto discardContents = [&](const QList<VKTContent *> &made) {
        for (VKTContent *content : made) {
            // Passes over null entries, contents a finished file uses, contents already saved,
            // those already deleted, and those that were waiting unsaved before the run.
            if (!content || keptContents.contains(content) || !content->isInserted()
                || content->isDeleted() || unsavedBefore.contains(content))
                continue;
            // The path is read before the object is deleted, while its URL can still be asked for.
            // A linked content gives an empty path, so the user's own file stays where it is.
            const QString file
                = content->isLinked() ? QString() : content->currentURL().toLocalFile();
            libraryContext->deleteObject(content);
            Platform::Error removeError;
            if (!file.isEmpty() && FS::exists(file)
                && !VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(file), &removeError))
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << u"Could not remove the content file of a failed import: %1"_s.arg(
                           removeError.debugDescription());
        }
    };

    for (const QUrl &url : std::as_const(m_URLs)) {
        const QString path = url.toLocalFile();
        const QString name = QFileInfo(path).fileName();
        TAVREL_LOG(lcLibrary, Info).noquote() << u"File: %1"_s.arg(name);

        Platform::Error stepError;
        // A URL that is not local gives no type and leaves stepError unset, so its failure carries
        // no underlying error.
        const std::optional<Platform::UniformType> type
            = url.isLocalFile() ? Platform::UniformType::fromFile(path, &stepError) : std::nullopt;
        if (!type) {
            failed(fileError(contentHandleError, "Could not determine UTType. (Error code: %llu)",
                             u"Could not determine UTType. (Error code: %1)"_s, url, stepError));
            continue;
        }
        // The attributes of the file a link names: only a regular file is opened, hashed or
        // checked (a pipe would keep every reader waiting).
        const std::optional<FS::FileAttributes> attributes
            = FS::attributes(FS::resolvingSymlinks(path), &stepError);
        if (!attributes) {
            failed(fileError(
                contentHandleError, "Could not determine file attributes. (Error code: %li)",
                u"Could not determine file attributes. (Error code: %1)"_s, url, stepError));
            continue;
        }
        // Symbolic links were resolved for the attributes, so a link to a regular file passes,
        // while a folder or a link to one fails here.
        if (attributes->type != FS::FileType::Regular) {
            failed(Platform::Error::make(
                VKTErrorDomain, contentHandleError,
                u"The item at “%1” is not a file that can be stored as a content."_s.arg(path),
                { { Platform::URLErrorKey, url } }));
            continue;
        }
        // The sampled bytes are kept with their hash: the copy into the library is checked
        // against them without hashing it again. A file that cannot be sampled is hashed the
        // usual way, which says why it cannot be read.
        std::optional<VKTContentAction::SampledFile> sampled
            = VKTContentAction::sampleFile(FS::resolvingSymlinks(path));
        // Hash and size describe the file as it was before any preparation; the stored copy is
        // compared with them further down, and the handle is looked up or made with them.
        const std::optional<QByteArray> hash = sampled ? std::optional<QByteArray>(sampled->hash)
                                                       : VKTHash::MD5HashData(url, &stepError);
        if (!hash) {
            failed(fileError(
                contentHandleError, "Could not determine file attributes. (Error code: %li)",
                u"Could not determine file attributes. (Error code: %1)"_s, url, stepError));
            continue;
        }
        const quint64 size = attributes->size;
        TAVREL_LOG(lcLibrary, Info).noquote() << u"originalType=%1"_s.arg(type->identifier());

        const FileKind kind = kindOfType(*type);
        // Of the kinds that can be imported, only media may be linked. Another one ends the whole
        // run with its own error, while an unsupported file falls through and is refused alone in
        // the switch below.
        if (m_linked && kind != FileKind::Media) {
            // Starts as the message for text, which word processor documents share; the other
            // kinds replace it.
            const char *key = "Linked text files are currently not supported.";
            if (kind == FileKind::PDF)
                key = "Linked PDFs are currently not supported.";
            else if (kind == FileKind::Image)
                key = "Linked images are currently not supported.";
            else if (kind == FileKind::Presentation)
                key = "Linked presentation files are currently not supported.";
            if (kind != FileKind::Unsupported) {
                return VKTActionResult::failureWithError(Platform::Error::make(
                    VKTErrorDomain, linkedTypeError,
                    VKTLocalization::VKTLocalizedString(key, QString::fromUtf8(key)),
                    { { Platform::URLErrorKey, url } }));
            }
        }
        // Skipping checks is accepted for images and media. Unsupported files pass too, because
        // they are refused below before anything is prepared.
        TAVREL_ASSERT(!m_skipChecks || kind == FileKind::Image || kind == FileKind::Media
                          || kind == FileKind::Unsupported,
                      kind == FileKind::PDF ? u"Skipping checks not possible for PDF import"_s
                          : kind == FileKind::Presentation
                          ? u"Skipping checks not possible for PPT import"_s
                          : u"Skipping checks not possible for text import"_s);

        // Lives until the end of this file's pass through the loop: the prepared file and its
        // pictures may lie in these folders and have to exist until they are stored. Each continue
        // or return below cleans up as well.
        TemporaryFolders temporaryFolders;
        std::optional<Preparation> prepared;
        Platform::Error preparationError;
        switch (kind) {
        case FileKind::PDF:
            prepared = preparePDFContent(url, &preparationError);
            break;
        case FileKind::Image:
            prepared
                = prepareImageContent(url, monitor, &temporaryFolders.folders, &preparationError);
            break;
        case FileKind::Media:
            prepared = prepareMultimediaContent(url, monitor, &temporaryFolders.folders,
                                                &preparationError);
            break;
        case FileKind::Text:
            // HTML (XHTML too) is read as markup and stored in the program's own dialect, which
            // gives each element the id the text positions refer to; every other text is shown
            // as text, not read as markup.
            if (type->conformsTo(Platform::kUTTypeHTML) || type->conformsTo(Platform::kUTTypeXHTML))
                prepared = prepareHTMLContent(url, &temporaryFolders.folders, &preparationError);
            else
                prepared
                    = preparePlainTextContent(url, &temporaryFolders.folders, &preparationError);
            break;
        case FileKind::Presentation:
        case FileKind::WordProcessor:
            // One importer for every document of the run.
            if (!officeImporter)
                officeImporter = std::make_unique<VKTRTFConverter>();
            // The importer outlives this file and serves the next document, while the folders it
            // fills belong to this file alone.
            prepared = prepareOfficeContent(url, kind == FileKind::Presentation, *officeImporter,
                                            &temporaryFolders.folders, &preparationError);
            break;
        case FileKind::Unsupported:
            // The continue after this goes on with the next URL, not just past the switch.
            refuse(fileError(unsupportedContentTypeError,
                             "Unsupported content type (Error code: %llu)",
                             u"Unsupported content type (Error code: %1)"_s, url),
                   name);
            continue;
        }
        // Tested before the missing preparation, so that one cut short by cancelling ends the run
        // as cancelled instead of being listed as a failed file.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        if (!prepared) {
            // A document the converter could not convert is listed in the conversion summary
            // with its reason, as a refused file is.
            if (kind == FileKind::WordProcessor || kind == FileKind::Presentation)
                refuse(preparationError, name);
            else
                failed(preparationError);
            continue;
        }

        // The pictures of a converted text: stored first, so that the text names them by the
        // names their contents have in the library.
        QList<VKTContent *> pictureContents;
        // A flag is needed because break leaves just the picture loop; the file itself is given up
        // after it.
        bool picturesStored = true;
        for (const QUrl &picture : std::as_const(prepared->pictures)) {
            const std::optional<Platform::UniformType> pictureType
                = Platform::UniformType::fromFile(picture.toLocalFile());
            // Pictures are moved into the library, not linked, because their temporary folder goes
            // away at the end of this pass. A picture whose type can't be found is handed over
            // with an empty type.
            VKTContent *content = VKTContentAction::createContentWithURL(
                picture, pictureType ? pictureType->identifier() : QString(), true, false,
                libraryContext, &stepError);
            if (!content) {
                picturesStored = false;
                break;
            }
            // A picture the text shows twice is one content.
            if (!pictureContents.contains(content))
                pictureContents.append(content);
            // The name in the library can differ from the converter's. The page is then rewritten
            // while it is still the temporary file, which has to happen before it is stored as the
            // main content.
            const QString stored = QFileInfo(content->currentURL().path()).fileName();
            if (stored != picture.fileName()
                && !renamePictureInPage(prepared->url.toLocalFile(), picture.fileName(), stored,
                                        &stepError)) {
                picturesStored = false;
                break;
            }
        }
        // Pictures stored before the one that failed are taken out again, as no text will refer to
        // them.
        if (!picturesStored) {
            discardContents(pictureContents);
            failed(fileError(contentHandleError, "Could not create content. (Error code: %llu)",
                             u"Could not create content. (Error code: %1)"_s, url, stepError));
            continue;
        }
        // A converted copy is the library's own: moved in, never linked to a temporary folder.
        const bool storeLinked = m_linked && !prepared->converted;
        // The file taken as it is was typed and hashed above: its content takes that type, and a
        // copy of it is checked against that hash.
        const bool takenAsItIs = !prepared->converted && prepared->url == url;
        // For a file taken as it is, the type found above counts; otherwise the preparation names
        // the type of what it produced, which can differ from that of the source.
        const QString contentType = takenAsItIs ? type->identifier() : prepared->contentType;
        // Three cases: with sampled bytes the copy is checked against those, without them against
        // the hash alone, and a prepared file that is not the source passes an empty hash, since
        // the source's hash does not describe it.
        VKTContent *mainContent = takenAsItIs && sampled
            ? VKTContentAction::createContentWithURL(prepared->url, contentType, false, storeLinked,
                                                     libraryContext, &stepError, *sampled)
            : VKTContentAction::createContentWithURL(
                prepared->url, contentType, prepared->converted, storeLinked, libraryContext,
                &stepError, takenAsItIs ? *hash : QByteArray());
        // Frees the sampled bytes as soon as the copy is checked; hash holds its own value and
        // stays usable below.
        sampled.reset();
        if (!mainContent) {
            discardContents(pictureContents);
            failed(fileError(contentHandleError, "Could not create content. (Error code: %llu)",
                             u"Could not create content. (Error code: %1)"_s, url, stepError));
            continue;
        }
        // The content of a file taken as it is holds the bytes its handle names.
        if (!prepared->converted
            && (mainContent->currentSizeValue() != size
                || !mainContent->currentHash().startsWith(*hash))) {
            // Reached when, say, 1000 bytes were measured and 1200 are stored. The hash is
            // compared as a prefix, so a stored hash that continues beyond the one taken above
            // still matches. The main content goes together with the pictures, unless something
            // else already uses it.
            discardContents(QList<VKTContent *>(pictureContents) << mainContent);
            failed(Platform::Error::make(
                VKTErrorDomain, contentHandleError,
                u"The file “%1” changed while it was imported. (Error code: %2)"_s.arg(name).arg(
                    contentHandleError),
                { { Platform::URLErrorKey, url } }));
            continue;
        }
        bool reused = false;
        Platform::Error insertError;
        // Gets the path, size and hash of the source even when the text was converted, so the
        // handle names the file that was imported and not the converter's output.
        VKTContentHandle *handle = VKTContentAction::contentHandleForImportedFile(
            mainContent, pictureContents, path, size, *hash, prepared->converted,
            prepared->conversionWasTransparent, prepared->converterIdentifier, libraryContext,
            &reused, &insertError);
        if (!handle) {
            discardContents(QList<VKTContent *>(pictureContents) << mainContent);
            failed(fileError(contentHandleError,
                             "Could not create content handle. (Error code: %llu)",
                             u"Could not create content handle. (Error code: %1)"_s, url));
            continue;
        }
        // From here on these contents are in use: if a later file shares a picture with this one
        // and then fails, discardContents leaves the picture alone.
        keptContents.insert(mainContent);
        for (VKTContent *content : std::as_const(pictureContents))
            keptContents.insert(content);
        // Reused handles are noted separately so that wasContentHandleCreatedByThisAction can tell
        // them from new ones.
        if (reused)
            m_existingContentHandles.append(handle);
        outcome.append(handle);
        // Cancelling here drops the outcome of the whole run, finished files included, because
        // m_contentHandles is set after the loop.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }

    // Set once all URLs have their entry, so a value here means a complete run, even if some or
    // all entries are null.
    m_contentHandles = outcome;
    VKTActionResultPtr result = VKTActionResult::success();
    if (!errors.isEmpty()) {
        QVariantList detailed;
        for (const Platform::Error &error : std::as_const(errors))
            detailed.append(QVariant::fromValue(error));
        // Each failed file adds one error, so equal counts mean that nothing was imported. With
        // three URLs, three errors give a failure, and one error gives a mixed result with two
        // handles and one null.
        if (errors.size() == m_URLs.size()) {
            result = VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, conversionError,
                                      VKTLocalization::VKTLocalizedString(
                                          "Could not create content handle. (Error code: %llu)",
                                          u"Could not create content handle. (Error code: %1)"_s)
                                          .arg(conversionError),
                                      { { VKTDetailedErrorsKey, detailed } }));
        } else {
            result = VKTActionResult::mixedWithError(Platform::Error::make(
                VKTErrorDomain, conversionError,
                VKTLocalization::VKTLocalizedString("Some content handles could not be created",
                                                    u"Some content handles could not be created"_s),
                { { VKTDetailedErrorsKey, detailed } }));
        }
    }
    // Decided before a summary can replace the result, so the undo name is set when at least one
    // file came through.
    if (result->isSuccess() || result->isMixed())
        context.setUndoActionName(
            VKTLocalization::VKTLocalizedString("Add Files to Library", u"Add Files to Library"_s));
    if (!conversionResults.isEmpty()) {
        // The stable sort keeps files of equal status in the order in which they were imported;
        // the entries made by refuse share one status.
        std::stable_sort(conversionResults.begin(), conversionResults.end(),
                         [](const VKTConversionResult &a, const VKTConversionResult &b) {
                             return a.status < b.status;
                         });
        QVariantList summary;
        for (const VKTConversionResult &conversion : std::as_const(conversionResults))
            summary.append(conversion.toVariantMap());
        // A summary takes the place of the result chosen above, also when all files failed. The
        // caller then finds the reasons through VKTConversionResult::summaryOfError and not under
        // VKTDetailedErrorsKey.
        result = VKTActionResult::mixedWithError(Platform::Error(
            VKTErrorDomain, conversionError, { { VKTConversionSummaryKey, summary } }));
    }
    return result;
}

// Looks up each handle by its object ID in the library context given here and keeps that context's
// object instead, so callers can go on using the handles there.
VKTActionResultPtr VKTCreateContentHandlesAction::finishSuccessfully(bool successfully,
                                                                     VKTActionContext &context)
{
    // Both lists are read before anything is replaced, because the test for reused handles below
    // compares the old pointers.
    const std::optional<QList<VKTContentHandle *>> handles = contentHandles();
    const QList<VKTContentHandle *> existing = existingContentHandles();
    // After a failed or incomplete run the handles are dropped, so contentHandles() has no value.
    if (!successfully || !handles) {
        m_contentHandles.reset();
        return VKTActionResult::unchanged();
    }
    Platform::ManagedObjectContext *libraryContext = context.libraryContext().get();
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);
    QList<Platform::WeakRef<VKTContentHandle>> own;
    QList<Platform::WeakRef<VKTContentHandle>> ownExisting;
    for (VKTContentHandle *handle : *handles) {
        // Null entries are carried over, which keeps the list in step with the URLs.
        if (!handle) {
            own.append(Platform::WeakRef<VKTContentHandle>());
            continue;
        }
        Platform::Error error;
        auto *found = dynamic_cast<VKTContentHandle *>(
            libraryContext->existingObjectWithID(handle->objectID(), &error));
        // One handle that can't be found gives up the whole list, so callers don't get a partly
        // translated one.
        if (!found) {
            m_contentHandles.reset();
            return VKTActionResult::failureWithError(error);
        }
        own.append(found);
        if (existing.contains(handle))
            ownExisting.append(found);
    }
    // Both lists change together; otherwise wasContentHandleCreatedByThisAction would compare
    // objects of two contexts and take reused handles for new ones.
    m_contentHandles = own;
    m_existingContentHandles = ownExisting;
    return VKTActionResult::unchanged();
}
