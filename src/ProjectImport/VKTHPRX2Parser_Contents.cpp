// The version 2 reader's contents, media, documents and layers: the content entries of the
// contents section, the media that name them, one walk over the container at the media section's
// end that stores each medium's content in the library, and the documents on those media.

#include "ProjectImport/VKTHPRX2Parser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTContent+VKTAction.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLookupTable.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QVarLengthArray>

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2Fill;
using VKTHPRX2Support::hprx2LenientInteger;

namespace {

// The English text is the key and also what is shown without a translation. Placeholders are still
// unfilled here; the callers replace them in the result.
QString hprx2ContentsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

// Text for logs and error messages. Sub contents and attachments are counted only when there are
// some.
QString VKTContentEntry::description() const
{
    QString text
        = u"<VKTContentEntry> id \"%1\", ext \"%2\", type \"%3\", loc \"%4\", path \"%5\""_s.arg(
            identifier, extension, type, loc, path);
    if (!subContents.isEmpty())
        text += u", %1 subContents"_s.arg(subContents.size());
    if (!attachments.isEmpty())
        text += u", %1 attachments"_s.arg(attachments.size());
    return text;
}

// --- Numbers ---

quint64 VKTHPRX2NextFreeNumbers::take(quint64 proposed)
{
    // The run after the proposed number, and the one it may lie in or end just before.
    auto next = m_runs.upper_bound(proposed);
    // m_runs maps the first number of each taken run to its last. Runs neither overlap nor touch,
    // so the number after a run is free. With 1 to 3 and 5 taken, proposing 2 finds 4, extends the
    // first run to 4 and joins it with 5, leaving one run from 1 to 5.
    quint64 free = proposed;
    if (next != m_runs.begin()) {
        const auto run = std::prev(next);
        // The proposed number lies inside this run. One step past its end is enough, however long
        // the run is.
        if (run->second >= proposed)
            free = run->second + 1;
        // True in two cases: the number was moved to just past the run, or it was proposed there
        // to begin with, such as 4 after a run from 1 to 3.
        if (run->second + 1 == free) {
            // The free number extends that run, which joins the next one when it touches it.
            run->second = free;
            // Joining keeps runs from touching. Otherwise the number after the first run could be
            // one the next run already holds.
            if (next != m_runs.end() && next->first == free + 1) {
                run->second = next->second;
                m_runs.erase(next);
            }
            return free;
        }
    }
    if (next != m_runs.end() && next->first == free + 1) {
        // A run that starts just after: it now starts here.
        const quint64 last = next->second;
        // A map's key cannot be changed in place, so the run is erased and entered again with its
        // new start; its end is copied first because erasing invalidates next. Taking 4 before a
        // run from 5 to 7 gives 4 to 7.
        m_runs.emplace_hint(m_runs.erase(next), free, last);
    } else {
        // No neighbour touches the number, so it becomes a run of one: 9 beside a run from 1 to 3
        // is entered as 9 to 9.
        m_runs.emplace_hint(next, free, free);
    }
    return free;
}

// --- Contents ---

void VKTHPRX2Parser::createContentEntryWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    auto entry = std::make_shared<VKTContentEntry>();
    entry->identifier = attributes.value(names.attID());
    entry->loc = attributes.value(HPRXName(u"attLoc"));
    // The path within the container follows from loc alone: a loc of "ab" gives
    // "contents/ab/content".
    entry->path = u"contents/%1/content"_s.arg(entry->loc);
    entry->size = attributes.value(HPRXName(u"attSize"));
    entry->md5 = attributes.value(HPRXName(u"attMD5"));
    entry->type = attributes.value(HPRXName(u"attType"));
    // Made current before the ID is checked. Sub contents and attachments of a skipped content
    // then go to its own discarded entry and not to the content before it.
    m_currentContentEntry = entry;
    if (entry->identifier.isNull()) {
        warn(u"A content element without an ID (loc \"%1\") is skipped."_s.arg(entry->loc));
        return;
    }
    // The map shares the entry with m_currentContentEntry, so sub contents and attachments read
    // after this point are also seen by a lookup through the map.
    m_contentEntries.insert(entry->identifier, entry);
}

void VKTHPRX2Parser::createSubContentEntryWithAttributes(const Attributes &attributes)
{
    if (!m_currentContentEntry)
        return;
    // Sub contents are in a folder of their own at the top of the container, not below the content
    // that uses them.
    const QString name = u"subContents/"_s + attributes.value(HPRXName(u"attLoc"));
    const QFileInfo file(name);
    VKTSubContentInfo info;
    // The file name up to its last dot is taken as the hash and the rest as the extension:
    // "abc.png" gives "abc" and "png".
    info.hashData = file.completeBaseName().toLatin1();
    info.extension = file.suffix();
    m_currentContentEntry->subContents.append(info);
    // Both lists grow together. contentHandleForContentEntry pairs the description and the path of
    // a sub content by their index.
    m_currentContentEntry->subContentEntries.append(name);
}

void VKTHPRX2Parser::createAttachmentEntryWithAttributes(const Attributes &attributes)
{
    if (!m_currentContentEntry)
        return;
    const VKTHPRXDefinition &names = HPRXDefinition();
    // The loc is stored as given and is relative to the content's own folder; storePDFLookupTables
    // puts the full path together when it reads one.
    m_currentContentEntry->attachments.append(
        { attributes.value(names.attID()), attributes.value(HPRXName(u"attLoc")),
          attributes.value(HPRXName(u"attType")), QString() });
}

// --- Media ---

void VKTHPRX2Parser::createMediumWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    // Nothing could name it, and a medium without documents fails the project's save.
    if (id.isNull()) {
        warn(u"A medium element without an ID is skipped."_s);
        return;
    }
    Platform::Error error;
    VKTMedium *medium
        = VKTMedium::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!medium) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    populateChangelogOfEntity(medium, attributes);
    // A medium without a name attribute is left unnamed here, and finalizeMedia names it after its
    // content's original file.
    const QString name = attributes.value(names.attName());
    if (!name.isNull())
        medium->setName(name);
    const std::shared_ptr<VKTContentEntry> entry
        = m_contentEntries.value(attributes.value(names.attContent()));
    // The content element does not give the extension or the linked flag; they come from the
    // medium. They have to be on the shared entry before finalizeMedia turns it into a handle.
    if (entry) {
        entry->extension = attributes.value(HPRXName(u"attExtension"));
        // The attribute counts only if the file as a whole has linked contents; a missing
        // attribute means not linked.
        entry->linked = hasLinkedContents()
            && booleanFromString(attributes.value(HPRXName(u"attContentLinked")), false);
        // In version 2.0 files the type is taken from the medium element and replaces what the
        // content element gave.
        if (HPRXDefinition().HPRXVersion() == VKTHPRXDefinition::version20)
            entry->type = attributes.value(HPRXName(u"attType"));
    }
    // Registered even without a known content, so that documents and media links can still find
    // the medium. Only media with a content are queued for finalizeMedia.
    m_media.insert(id, medium);
    if (entry) {
        m_contentEntriesByMediumID.insert(id, entry);
        m_mediumIDsInOrder.append(id);
    }
}

void VKTHPRX2Parser::createMediaLinkWithAttributes(const Attributes &attributes)
{
    const QString source = attributes.value(HPRXName(u"attSource"));
    const QString target = attributes.value(HPRXName(u"attTarget"));
    // A link without a source is passed over without a warning, unlike one with an unknown target.
    if (source.isNull())
        return;
    // Both ends are looked up at once, so the links have to be read after the media.
    VKTMedium *targetMedium = m_media.value(target);
    VKTMedium *sourceMedium = m_media.value(source);
    if (!targetMedium) {
        warn(u"A media link to the unknown medium \"%1\" is skipped."_s.arg(target));
        return;
    }
    const QString transformation = attributes.value(HPRXName(u"attTrans"));
    m_mediaLinks.insert(target, { source, QString(), transformation });
    // An unknown source gives a null pointer here, and the target then has no predecessor set.
    targetMedium->setPredecessor(sourceMedium);
    // A transformation that cannot be read is stored as empty bytes; the link itself is kept.
    Platform::Error ignored;
    targetMedium->setContentTransformationFromPredecessor(
        delegate()
            ->dataFromPathInZip(u"transformations/"_s + transformation, &ignored)
            .value_or(QByteArray()));
}

void VKTHPRX2Parser::finalizeMedia()
{
    // Each content once, in the media's file order; the first failure is the import's, the
    // others are kept under it.
    QList<Platform::Error> failures;
    const auto fail = [&](const Platform::Error &error) { failures.append(error); };
    // Documents depend on what this loop leaves behind: the handles, the renderer types and, for
    // texts, the lookup tables kept under the content's ID. It must run after the media elements
    // and before the document elements.
    for (const QString &mediumID : std::as_const(m_mediumIDsInOrder)) {
        if (delegate()->monitor() && delegate()->monitor()->isCancelled()) {
            // A cancel becomes the result by itself; failures gathered so far are dropped with it.
            recordResult(VKTActionResult::cancelled());
            return;
        }
        const std::shared_ptr<VKTContentEntry> entry = m_contentEntriesByMediumID.value(mediumID);
        VKTMedium *medium = m_media.value(mediumID);
        // Geo contents have no handle to store, and asking for one would return null and count as
        // a failure.
        if (!entry || !medium || entry->type.startsWith(u"geo"_s))
            continue;
        Platform::Error error;
        VKTContentHandle *handle = contentHandleForContentEntry(*entry, &error);
        if (!handle) {
            // The loop goes on after a failure, so one import reports all the media that failed
            // and not just the first.
            fail(error.isNull() ? delegate()->defaultErrorWithUnderlyingError({}) : error);
            continue;
        }
        // Uses the file name of the handle's original path, so it can only be done once the handle
        // exists.
        if (medium->name().isNull())
            medium->setName(QFileInfo(handle->originalPath()).fileName());
        medium->setContentHandle(handle);
    }
    if (failures.isEmpty())
        return;
    Platform::Error first = failures.takeFirst();
    // With three failures the first keeps its domain and code and carries the other two in its
    // user info under VKTDetailedErrorsKey. A single failure is passed on unchanged.
    if (!failures.isEmpty()) {
        QVariantList detailed;
        for (const Platform::Error &other : std::as_const(failures))
            detailed.append(QVariant::fromValue(other));
        QVariantMap info = first.userInfo();
        info.insert(VKTDetailedErrorsKey, detailed);
        first = Platform::Error(first.domain(), first.code(), info);
    }
    recordResult(VKTActionResult::failureWithError(first));
}

// --- Content handles ---

Platform::Error VKTHPRX2Parser::errorForFailedProcessingOfContentOfFile(const QString &loc) const
{
    QString text = VKTLocalization::VKTLocalizedString(
        "VKTHPRXParser.contentHandle.failedToProcessFileContentError.description",
        u"Could not process content of file %@ in vrqproj archive %@."_s);
    return contentError(
        262, hprx2Fill(text, { loc, QFileInfo(delegate()->URL().toLocalFile()).fileName() }));
}

// Common form of the content errors: the import's domain, the given code and text, and a recovery
// suggestion that depends on the program that wrote the file.
Platform::Error VKTHPRX2Parser::contentError(qint64 code, const QString &text) const
{
    return Platform::Error(
        VKTErrorDomain, code,
        VKTImportProjectFromFileAction::userInfoForError(
            text, delegate()->defaultErrorRecoverySuggestionForCreatorInfo(&creatorInfo()), {}));
}

// Returns an empty string on failure and explains it through error, if given. extension is both
// input and output: the QHTML types replace it with "html", so callers pass a copy they may lose.
QString VKTHPRX2Parser::rendererTypeForTypeString(const QString &type, QString &extension,
                                                  Platform::Error *error) const
{
    // Returns the empty string itself, so a branch can set the error and leave in one statement.
    const auto failWith = [&](qint64 code, const QString &text) {
        if (error)
            *error = contentError(code, text);
        return QString();
    };
    // Determined before a branch below can change extension, so the checks and messages refer to
    // the extension from the file.
    const Platform::UniformType extensionType
        = Platform::UniformType::fromFilenameExtension(extension);
    // The declared type and the extension have to agree. An image type with the extension "pdf"
    // fails with 141, as PDF does not conform to the image type.
    const auto conforming = [&](const QString &renderer, std::initializer_list<QString> types) {
        for (const QString &conformsTo : types)
            if (extensionType.conformsTo(conformsTo))
                return renderer;
        return failWith(141,
                        hprx2ContentsLocalized("Unexpected content type: %@")
                            .replace(u"%@"_s, extensionType.identifier()));
    };
    // A type name may be empty for the format version in use. Without the first test it would
    // match an entry that has an empty type as well.
    if (!HPRXName(u"kImageType").isEmpty() && type == HPRXName(u"kImageType"))
        return conforming(VKTRendererTypeImage, { Platform::kUTTypeImage });
    if (type == u"text/plain"_s)
        return failWith(
            141, hprx2ContentsLocalized("No renderer type for plain text documents available"));
    // QHTML2 is accepted with any extension, since the content is stored as "html" regardless.
    if (!HPRXName(u"kQHTML2Type").isEmpty() && type == HPRXName(u"kQHTML2Type")) {
        extension = u"html"_s;
        return VKTRendererTypeText;
    }
    if (!HPRXName(u"kQHTML1Type").isEmpty() && type == HPRXName(u"kQHTML1Type")) {
        // Here the extension still matters: an empty one or one that conforms to HTML passes, and
        // anything else is refused.
        const bool html = extension.isEmpty() || extensionType.conformsTo(Platform::kUTTypeHTML);
        extension = u"html"_s;
        if (!html)
            return failWith(141,
                            hprx2ContentsLocalized("Unexpected content type: %@")
                                .replace(u"%@"_s, extensionType.identifier()));
        return VKTRendererTypeText;
    }
    if (!HPRXName(u"kPDFType").isEmpty() && type == HPRXName(u"kPDFType"))
        return conforming(VKTRendererTypePDF, { Platform::kUTTypePDF });
    // The advanced systems format is listed for video and for audio, as it can hold either. The
    // entry's type decides which renderer is used.
    if (!HPRXName(u"kVideoType").isEmpty() && type == HPRXName(u"kVideoType"))
        return conforming(VKTRendererTypeVideo,
                          { Platform::kUTTypeVideo, Platform::kUTTypeMovie,
                            u"com.microsoft.advanced-systems-format"_s });
    if (!HPRXName(u"kAudioType").isEmpty() && type == HPRXName(u"kAudioType"))
        return conforming(VKTRendererTypeAudio,
                          { Platform::kUTTypeAudio, u"com.microsoft.advanced-systems-format"_s });
    return failWith(141, hprx2ContentsLocalized("Unknown content type."));
}

// Turns a content entry into a stored content in the library. After the checks there are three
// ways: linked contents are only referred to, texts and bytes already at hand are stored from
// memory, and everything else is streamed through a file. The handle is cached under the content's
// ID whichever way it was made.
VKTContentHandle *VKTHPRX2Parser::contentHandleForContentEntry(const VKTContentEntry &entry,
                                                               Platform::Error *error,
                                                               const QByteArray *givenData,
                                                               bool forDocument)
{
    // error is left as it was, so a caller that wants a message has to supply its own.
    if (entry.type.startsWith(u"geo"_s))
        return nullptr;
    // A content named by several elements is stored once. A cached handle skips everything below,
    // the building of text lookup tables included.
    if (VKTContentHandle *cached = m_contentHandles.value(entry.identifier))
        return cached;
    const QString archive = QFileInfo(delegate()->URL().toLocalFile()).fileName();
    const auto failWith = [&](const Platform::Error &failure) -> VKTContentHandle * {
        if (error)
            *error = failure;
        return nullptr;
    };
    if (entry.path.isEmpty() || entry.loc.isNull())
        return failWith(contentError(
            141,
            hprx2Fill(hprx2ContentsLocalized("Missing location info for datasource %@ in "
                                             "vrqproj archive %@."),
                      { entry.description(), archive })));
    setTaskName(hprx2ContentsLocalized("Importing content %@").replace(u"%@"_s, entry.identifier));

    // Names that reach the library's storage: only plain extensions.
    if (!VKTContentStorage::isPlainExtension(entry.extension))
        return failWith(
            contentError(134,
                         u"The content %1 has the extension \"%2\", which cannot be stored."_s.arg(
                             entry.identifier, entry.extension)));
    // A copy, because the entry is constant and the type check may turn the extension into "html".
    QString extension = entry.extension;
    Platform::Error typeError;
    const QString rendererType = rendererTypeForTypeString(entry.type, extension, &typeError);
    if (rendererType.isEmpty())
        return failWith(typeError);
    // createDocumentWithAttributes reads the renderer type from here. It is noted before the
    // content is stored, so its presence does not prove that a handle exists.
    m_rendererTypes.insert(entry.identifier, rendererType);

    // Only audio and video may stay outside the library. Other linked files are refused here,
    // before any of their bytes are read.
    if (importLinkedAsLinked() && entry.linked) {
        if (rendererType != VKTRendererTypeAudio && rendererType != VKTRendererTypeVideo)
            return failWith(
                contentError(262,
                             hprx2ContentsLocalized(
                                 "Non-multimedia file %@ marked as linked, which is unsupported.")
                                 .replace(u"%@"_s, entry.loc)));
    }

    // The sub contents' bytes, read now; one that cannot be read is stored empty.
    QList<VKTSubContentInfo> subContents = entry.subContents;
    // Reads into the copied list, so the bytes are released with it and do not stay in the entry.
    // The second bound guards the pairing of the two lists by index.
    for (qsizetype i = 0; i < subContents.size() && i < entry.subContentEntries.size(); ++i) {
        Platform::Error ignored;
        subContents[i].data = delegate()
                                  ->dataFromPathInZip(entry.subContentEntries.at(i), &ignored)
                                  .value_or(QByteArray());
    }

    VKTActionContext &context = *actionContext();
    // A kind no renderer shows (only the tablet editions' files have them) is stored as such.
    const QString contentType = entry.type == HPRXName(u"kQHTML2Type") ? UTTypeQHTML2
        : rendererType == VKTRendererTypeUndefined
        ? u"unknown content type"_s
        : Platform::UniformType::fromFilenameExtension(extension).identifier();
    if (importLinkedAsLinked() && entry.linked) {
        VKTContentHandle *handle = linkedContentHandleForContentEntry(entry, contentType, error);
        if (handle)
            m_contentHandles.insert(entry.identifier, handle);
        return handle;
    }
    if (rendererType == VKTRendererTypeText || givenData) {
        // Texts are read whole (bounded by the delegate): their tables are built from the bytes.
        std::optional<QByteArray> data;
        // Memos and comments bring their bytes from their own walk over the container, so a second
        // read is avoided.
        if (givenData) {
            data = *givenData;
        } else {
            Platform::Error readError;
            data = delegate()->dataFromPathInZip(entry.path, &readError);
            // No data and no error together mean that the container has no such entry. A real read
            // error is wrapped in the default one instead.
            if (!data)
                return failWith(readError.isNull()
                                    ? missingEntryError(entry.path)
                                    : delegate()->defaultErrorWithUnderlyingError(readError));
        }
        if (rendererType == VKTRendererTypeText) {
            // Texts of version 1 files are never QHTML2.
            if (VKTHPRXCreatorPlatformOfCreator(creatorInfo()) == VKTHPRXCreatorPlatformCloud
                && HPRXDefinition().HPRXVersion() >= VKTHPRXDefinition::version20) {
                // Only files of the cloud platform from version 2.0 on are validated. This happens
                // before storing, so a text that fails does not reach the library.
                VKTQHTML2Validator validator;
                Platform::Error invalid;
                if (!validator.validateHTMLString(QString::fromUtf8(*data), &invalid)) {
                    const QVariantList detailed
                        = invalid.userInfoValue(VKTDetailedErrorsKey).toList();
                    const QString first = detailed.isEmpty()
                        ? hprx2ContentsLocalized("(No detailed error description available)")
                        : detailed.front().value<Platform::Error>().localizedDescription();
                    // The first detailed message goes to the log only; the error passed back names
                    // the file and the archive.
                    TAVREL_LOG(lcProjectImport, Warning).noquote()
                        << u"QHTML2 validation failed for content entry %1: %2"_s.arg(
                               entry.description(), first);
                    return failWith(errorForFailedProcessingOfContentOfFile(entry.loc));
                }
            }
            // Memos and comments pass false here, as positions are looked up in documents only.
            if (forDocument) {
                // The two QHTML versions need different tables, and both are built from the bytes
                // before they are stored.
                const bool built = entry.type == HPRXName(u"kQHTML2Type")
                    ? textImportHelper().createTextLookupTableForContentData(*data)
                    : textImportHelper().createEDRLookupTableForContentData(*data);
                if (!built)
                    return failWith(errorForFailedProcessingOfContentOfFile(entry.loc));
                // The table is kept under the content's ID. createDocumentWithAttributes asks for
                // the same key later, so both sides must keep using the identifier.
                textImportHelper().commitCurrentTransactionForKey(entry.identifier);
            }
        }
        const auto store = std::make_shared<VKTCreateContentHandleFromDataAction>(
            *data, extension, contentType, subContents);
        const VKTActionResultPtr stored = context.performAction(store);
        if (stored->hasNotCompleted())
            return failWith(stored->error().isNull()
                                ? delegate()->defaultErrorWithUnderlyingError({})
                                : stored->error());
        VKTContentHandle *handle = store->contentHandle();
        // A completed action without a handle is still treated as a failure, so null does not
        // enter the cache.
        if (!handle)
            return failWith(delegate()->defaultErrorWithUnderlyingError({}));
        m_contentHandles.insert(entry.identifier, handle);
        return handle;
    }

    // Media, PDF and images stream from the container to a file beside the library's contents,
    // which the library then takes over (moved, never held in memory).
    VKTContentHandle *handle
        = storeStreamedContent(entry, subContents, extension, contentType, error);
    // Failures are not cached, so another request for the same content tries again.
    if (handle)
        m_contentHandles.insert(entry.identifier, handle);
    return handle;
}

Platform::Error VKTHPRX2Parser::missingEntryError(const QString &path) const
{
    const QString text
        = hprx2Fill(hprx2ContentsLocalized("Could not locate file %@ in vrqproj archive at %@."),
                    { path, delegate()->URL().toLocalFile() });
    return Platform::Error(
        VKTErrorDomain, VKTImportProjectFromFileAction::entryErrorCode,
        VKTImportProjectFromFileAction::userInfoForError(
            text + u"\n\n"_s
                + hprx2ContentsLocalized("Error code: %llu").replace(u"%llu"_s, u"141"_s),
            delegate()->defaultErrorRecoverySuggestionForCreatorInfo(&creatorInfo()), {}));
}

// Extracts the entry to a temporary file and lets the library take that file over. Returns null on
// failure and sets error if one was passed.
VKTContentHandle *VKTHPRX2Parser::storeStreamedContent(const VKTContentEntry &entry,
                                                       const QList<VKTSubContentInfo> &subs,
                                                       const QString &extension,
                                                       const QString &contentType,
                                                       Platform::Error *error)
{
    Platform::ManagedObjectContext *library = actionContext()->libraryContext().get();
    const QUrl contents = VKTResourceManager::sharedResourceManager().libraryContentsURLWithDataURL(
        VKTModel::dataURL(actionContext()->projectContext().get()));
    // In the import's own folder, which goes with the import (also after a kill), else beside
    // the library's contents folder: on the library's volume either way, so that the move is a
    // rename.
    QString folder = delegate()->temporaryFolder();
    // cleanPath drops a trailing slash. Without it, absolutePath of "/lib/contents/" would be the
    // contents folder itself and not "/lib".
    if (folder.isEmpty())
        folder = QFileInfo(QDir::cleanPath(contents.toLocalFile())).absolutePath();
    // The fresh UUID keeps files of different contents and imports apart. The caller has checked
    // the extension before it becomes part of this name.
    const QString file = QDir(folder).filePath(
        u".import-%1.%2"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces), extension));
    Platform::Error extractError;
    if (!delegate()->extractPathInZip(entry.path, file, &extractError)) {
        // A failure without an error of its own is reported as an entry the container does not
        // have.
        if (error)
            *error = extractError.isNull() ? missingEntryError(entry.path) : extractError;
        return nullptr;
    }
    VKTContentHandle *handle = nullptr;
    Platform::Error storeError;
    // The block has finished when this call returns, so it may refer to the local variables, and
    // handle and storeError can be read right after it.
    library->performAndWait([&] {
        VKTContent *main = VKTContentAction::createContentWithURL(
            QUrl::fromLocalFile(file), contentType, true, false, library, &storeError);
        // Leaves the block only. The removal of the temporary file and the error handling below
        // still take place.
        if (!main)
            return;
        QList<VKTContent *> subContents;
        for (const VKTSubContentInfo &info : subs) {
            VKTContent *sub = VKTContentAction::createContentWithData(
                info.data,
                Platform::UniformType::fromFilenameExtension(info.extension).identifier(),
                info.extension, library, &storeError);
            // One sub content that cannot be created fails the whole content: handle stays null
            // and storeError tells why.
            if (!sub)
                return;
            subContents.append(sub);
        }
        handle = VKTContentAction::contentHandleForStoredData(main, subContents, false, true,
                                                              QString(), library, &storeError);
    });
    // Moved into the library, or left after a failure: gone either way.
    if (QFileInfo::exists(file)) {
        Platform::Error ignored;
        VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(file), &ignored);
    }
    if (!handle && error)
        *error = storeError.isNull() ? delegate()->defaultErrorWithUnderlyingError({}) : storeError;
    return handle;
}

// Created on first use and then kept for the whole import. The tables put in while media are
// finalized are fetched again by the documents, so both need the same helper.
VKTTextImportHelper &VKTHPRX2Parser::textImportHelper()
{
    if (!m_textImportHelper)
        m_textImportHelper = std::make_unique<VKTTextImportHelper>();
    return *m_textImportHelper;
}

// --- Documents and layers ---

QString VKTHPRX2Parser::nameWithNumberOfID(const QString &name, const char *kind, const QString &id)
{
    if (!name.isEmpty())
        return name;
    // The number is what follows the last underscore, so an unnamed document with the ID "doc_7"
    // is called "Document 7" in English. Negative numbers count as 0.
    const QString rest = id.mid(id.lastIndexOf(u'_') + 1);
    return hprx2ContentsLocalized(kind) + u' '
        + QString::number(qMax<qint64>(0, hprx2LenientInteger(rest)));
}

// Creates the document with what both kinds have in common. It is neither current nor findable by
// its ID until the caller has finished it and calls registerDocument.
VKTDocument *VKTHPRX2Parser::createDocumentEntity(const Attributes &attributes,
                                                  const char *progressText)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const QString name = nameWithNumberOfID(
        VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName())),
        "Document", id);
    if (taskNameDue())
        setTaskName(hprx2ContentsLocalized(progressText).replace(u"%@"_s, name));
    const QUuid uuid
        = uniqueUUIDFromText(attributes.value(names.attGUID()), HPRXName(u"kDocument"));
    qint64 proposed = hprx2LenientInteger(attributes.value(HPRXName(u"attNumber")));
    // The number is converted to an unsigned one below, where -1 would become the largest possible
    // value.
    if (proposed < 0) {
        warn(u"Document \"%1\" has the negative number %2; it is numbered from 0."_s.arg(name).arg(
            proposed));
        proposed = 0;
    }
    // Gives the proposed number if it is free, else the next free one: with 1 to 3 taken, a second
    // document 2 becomes 4.
    const quint64 number = m_documentNumbers.take(quint64(proposed));
    Platform::Error error;
    VKTDocument *document = VKTDocument::insertInManagedObjectContext(
        actionContext()->projectContext().get(), &error);
    if (!document) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    document->setUUID(uuid);
    document->setName(name);
    document->setNumberValue(number);
    populateChangelogOfEntity(document, attributes);
    document->setProject(project());
    return document;
}

// The last step in making a document. One without an ID still becomes current, so layers and
// comments inside it find their owner.
void VKTHPRX2Parser::registerDocument(const QString &id, VKTDocument *document)
{
    if (id.isNull())
        warn(u"Document \"%1\" has no ID; nothing can refer to it."_s.arg(document->name()));
    else
        m_documents.insert(id, document);
    m_currentDocument = document;
    setCurrentEntity(document->UUID(), document);
}

void VKTHPRX2Parser::readDocumentPosition(VKTDocument *document, const Attributes &attributes)
{
    const QString latitude = attributes.value(HPRXName(u"attLatitude"));
    const QString longitude = attributes.value(HPRXName(u"attLongitude"));
    // A position needs both values; if one is missing, the other is ignored without a warning.
    if (!latitude.isNull() && !longitude.isNull()) {
        bool latitudeRead = false, longitudeRead = false;
        const double lat = latitude.trimmed().toDouble(&latitudeRead);
        const double lon = longitude.trimmed().toDouble(&longitudeRead);
        if (latitudeRead && longitudeRead && std::isfinite(lat) && std::isfinite(lon)) {
            document->setLatitudeValue(lat);
            document->setLongitudeValue(lon);
        } else {
            warn(u"Document \"%1\" has an unreadable position (%2, %3); it is left out."_s.arg(
                document->name(), latitude, longitude));
        }
    }
}

void VKTHPRX2Parser::createDocumentWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    VKTDocument *document = createDocumentEntity(attributes, "Importing document \"%@\"");
    if (!document)
        return;
    const QString mediumID = attributes.value(HPRXName(u"attMedium"));
    const std::shared_ptr<VKTContentEntry> entry = m_contentEntriesByMediumID.value(mediumID);
    // Filled by finalizeMedia. It is empty for an unknown medium or content, and the document then
    // has no renderer type set.
    const QString rendererType = entry ? m_rendererTypes.value(entry->identifier) : QString();
    if (!rendererType.isEmpty())
        document->setRendererType(rendererType);
    readDocumentPosition(document, attributes);
    VKTMedium *medium = m_media.value(mediumID);
    document->setMedium(medium);

    // A text's lookup table was built from its content during finalizeMedia; this branch selects
    // it and stores it with the medium. A PDF's tables are built only now.
    if (medium && entry && rendererType == VKTRendererTypeText) {
        m_contentKeysByDocument.insert(document, entry->identifier);
        // Succeeds only if a table was kept under this content ID. Several documents may use one
        // medium, so the right table has to be selected for each of them.
        if (!textImportHelper().makeTransactionCurrentForKey(entry->identifier)) {
            recordResult(VKTActionResult::failureWithError(
                errorForFailedProcessingOfContentOfFile(entry->loc)));
            return;
        }
        if (entry->type == HPRXName(u"kQHTML1Type")) {
            // No table is stored for QHTML1 at this point; the document is only noted in
            // m_QHTML1Documents.
            m_QHTML1Documents.insert(document);
        } else if (const auto &table = textImportHelper().currentTextLookupTable()) {
            const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
                QVariant::fromValue(Platform::CodingPtr(table)), false);
            // The failure is already recorded. Leaving here means the document is not registered,
            // so nothing can refer to it.
            if (!storeMetadatum(data, medium, VKTMediumMetadatumNameTextLookupTable))
                return;
        }
    } else if (medium && entry && rendererType == VKTRendererTypePDF) {
        if (!storePDFLookupTables(*entry, medium))
            return;
    }
    // Reached only when the tables are in place, so elements that follow can rely on them.
    registerDocument(attributes.value(names.attID()), document);
}

// Stores data under a name with the medium. A failed action is recorded here, so callers just
// return on false.
bool VKTHPRX2Parser::storeMetadatum(const QByteArray &data, VKTMedium *medium, const QString &name)
{
    const auto update
        = std::make_shared<VKTUpdateMediumMetadatumAction>(data, medium, name, project());
    const VKTActionResultPtr result = actionContext()->performAction(update);
    if (result->hasNotCompleted()) {
        recordResult(result);
        return false;
    }
    return true;
}

// Gives the medium its PDF position table and its search table. The PDF is opened from the
// library's copy, so finalizeMedia must have stored the content before.
bool VKTHPRX2Parser::storePDFLookupTables(const VKTContentEntry &entry, VKTMedium *medium)
{
    VKTContentHandle *handle = m_contentHandles.value(entry.identifier);
    VKTContent *main = handle ? handle->mainContent() : nullptr;
    Platform::Error error;
    std::shared_ptr<Platform::PDFDocument> pdf;
    if (main)
        pdf = Platform::PDFDocument::documentWithContentsOfFile(main->currentURL().toLocalFile(),
                                                                &error);
    std::shared_ptr<VKTPDFLookupTable> table;
    if (pdf) {
        QString attachment;
        for (const VKTAttachmentEntry &candidate : entry.attachments) {
            // The first attachment of this type is used; further ones are ignored.
            if (candidate.type == u"pdfLookup"_s) {
                attachment = candidate.loc;
                break;
            }
        }
        Platform::Error readError;
        // Without an attachment, or with one that cannot be read, data is empty and the table is
        // built from the PDF itself. One with the loc "xy" in the content "ab" is read from
        // "contents/ab/xy".
        const std::optional<QByteArray> data = attachment.isNull()
            ? std::nullopt
            : delegate()->dataFromPathInZip(u"contents/%1/%2"_s.arg(entry.loc, attachment),
                                            &readError);
        // A table the file carries is read; without one it is built from the document.
        table = data ? VKTPDFLookupTable::lookupTableWithData(pdf.get(), *data, &error)
                     : VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf, &error);
        // The read error is used only when building the table gave no reason of its own.
        if (!table && error.isNull())
            error = readError;
    }
    // Covers a missing handle, a PDF that does not open and a table that cannot be read or built.
    if (!table) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Error creating PDF Lookup table: %1"_s.arg(error.debugDescription());
        recordResult(
            VKTActionResult::failureWithError(delegate()->defaultErrorWithUnderlyingError(error)));
        return false;
    }
    if (!storeMetadatum(table->serialRepresentation(), medium,
                        VKTMediumMetadatumNamePDFLookupTable))
        return false;
    // The search table takes one string per page, in page order, so every page gets its entry even
    // if it has no text.
    QStringList pages;
    for (quint64 page = 0; page < table->numberOfPages(); ++page)
        pages.append(table->charactersForPage(page));
    const auto paged = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(pages);
    const QByteArray archived = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(paged)), false);
    if (!storeMetadatum(archived, medium, VKTMediumMetadatumNameSearchLookupTable))
        return false;
    // Kept for the quotations of this document until clearCurrentDocument drops it. It is set
    // last, when both tables are stored.
    m_currentPDFLookupTable = table;
    return true;
}

void VKTHPRX2Parser::createGeoDocumentWithAttributes(const Attributes &attributes)
{
    VKTDocument *document = createDocumentEntity(attributes, "Importing geo document \"%@\"");
    if (!document)
        return;
    // Set directly, as a geo document has no medium from which a renderer type could be derived
    // here.
    document->setRendererType(VKTRendererTypeGeo);
    registerDocument(attributes.value(HPRXDefinition().attID()), document);
}

void VKTHPRX2Parser::createLayerWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    // A layer belongs to a document, so without a current one the failure is recorded and nothing
    // is inserted.
    if (!m_currentDocument) {
        recordResult(VKTActionResult::failureWithError(contentError(
            134, u"A layer element outside any document element cannot be imported."_s)));
        return;
    }
    // The number serves the fallback name and the progress text and is not stored on the layer.
    // Negative numbers count as 0.
    const qint64 number
        = qMax<qint64>(0, hprx2LenientInteger(attributes.value(HPRXName(u"attNumber"))));
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    // The values fill the placeholders in order: layer number 2 on the document numbered 5 becomes
    // "Layer 2 for Document 5" in English.
    if (name.isEmpty())
        name = hprx2Fill(
            hprx2ContentsLocalized("Layer %lu for Document %lu"),
            { QString::number(number), QString::number(m_currentDocument->numberValue()) });
    setTaskName(hprx2Fill(hprx2ContentsLocalized("Importing layer %ld on document \"%@\""),
                          { QString::number(number), m_currentDocument->name() }));
    const QUuid uuid = uniqueUUIDFromText(attributes.value(names.attGUID()), HPRXName(u"kLayer"));
    Platform::Error error;
    VKTLayer *layer
        = VKTLayer::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!layer) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    layer->setUUID(uuid);
    layer->setName(name);
    populateChangelogOfEntity(layer, attributes);
    layer->setDocument(m_currentDocument);
    m_currentLayer = layer;
    // Quotations are numbered per layer, so each layer starts with no number taken.
    m_quotationNumbers = VKTHPRX2NextFreeNumbers();
    setCurrentEntity(uuid, layer);
}

void VKTHPRX2Parser::clearCurrentDocument()
{
    // From here on a layer element is refused until the next document is registered.
    m_currentDocument = nullptr;
    // A PDF's table belongs to its document: the next document's quotations never use it.
    m_currentPDFLookupTable.reset();
}

// The numbers taken by quotations are not reset here but when the next layer is created.
void VKTHPRX2Parser::clearCurrentLayer()
{
    m_currentLayer = nullptr;
}
