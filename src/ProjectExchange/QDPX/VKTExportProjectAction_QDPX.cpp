// The REFI-QDA branch of the project export: the document, the archive, the summary.

#include "ProjectExchange/VKTExportProjectAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTDocumentExporter.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Media/HEIFImage.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXErrorGenerator.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"
#include "Shell/VKTApplicationVersion.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QThread>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The context is fixed to the action's class name, so these free functions share one set of
// translations with each other.
QString qdpxActionString(const char *english)
{
    return QCoreApplication::translate("VKTExportProjectAction", english);
}

// Null when no monitor is current. It is looked up at each call and not kept.
VKTProgressMonitor *qdpxActionMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

void qdpxActionTaskName(const QString &name)
{
    if (VKTProgressMonitor *monitor = qdpxActionMonitor())
        monitor->setTaskName(name);
}

// Turns an error into the action's result. A user-cancelled error becomes a cancelled result, so
// code that fails through an Error need not treat cancelling apart. An error that was never filled
// in is replaced by a general one with code 0, so a failure always carries an error.
VKTActionResultPtr qdpxActionFailure(const Platform::Error &error)
{
    if (error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::UserCancelledError))
        return VKTActionResult::cancelled();
    return VKTActionResult::failureWithError(error.isNull() ? Platform::Error(VKTErrorDomain, 0)
                                                            : error);
}

// Removes the replacement folder on every way out.
struct QDPXTemporaryFolder
{
    // Empty while there is nothing to remove. Set it as soon as a folder exists; clear it once the
    // folder has been moved into place and is no longer this object's to delete.
    QString path;
    ~QDPXTemporaryFolder()
    {
        if (!path.isEmpty())
            Platform::FileSystem::removeItem(path);
    }
};

// The folder of external sources: the destination without its extension, a blank and "Media".
QString qdpxBasePath(const QString &destination)
{
    const QFileInfo info(destination);
    // Only the last extension goes, together with its dot: "/a/Study.v2.qdpx" loses 5 characters
    // and gives "/a/Study.v2 Media". A name without an extension is used whole.
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? destination : destination.chopped(suffix.size() + 1);
    return stem + u" Media"_s;
}

// The question about a non-empty external media folder, installed at start-up.
struct QDPXExternalMediaQuestion
{
    // Guards the question, which may be installed on one thread and fetched by an export running
    // on another.
    QMutex mutex;
    VKTExportProjectAction::ExternalMediaQuestion question;
};

QDPXExternalMediaQuestion &qdpxExternalMediaQuestion()
{
    // Made on first use, so a question can be installed early without depending on the order of
    // static initialisation.
    static QDPXExternalMediaQuestion shared;
    return shared;
}

// Readers of the format cap a file inside the archive at 2^31 − 1 bytes.
constexpr qint64 qdpxLargestReadableEntry = 2147483647;

int qdpxCompressionLevel(const VKTContent *content)
{
    // Without a content there is no type to judge by, and the strongest deflate level is taken.
    return content ? VKTExchangeEntryWriter::compressionLevel(content->type(), content->extension())
                   : 9;
}

// The picture as the format keeps it: the first frame, upright, alpha flattened on white, as
// JPEG at quality 100. False when it does not decode (or cannot be written).
bool qdpxReencodePicture(const QString &source, const QString &extension, const QString &target,
                         const QString &format)
{
    QImage image;
    const QString lower = extension.toLower();
    // These two go through the platform's own decoder; other formats use Qt's reader. Both paths
    // meet at the null check below.
    if (lower == u"heic"_s || lower == u"heif"_s) {
        image = Platform::HEIFImage::imageFromFile(source);
    } else {
        QImageReader reader(source);
        // Has to be set before read(): it turns the picture as its orientation mark says, and the
        // new file is painted from the turned pixels.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull())
        return false;
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before painting. The white is what
    // shows through wherever the source is transparent.
    flat.fill(Qt::white);
    {
        // The scope ends the painter before the image is handed to the writer.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // The format is named outright, so the target's extension does not decide it.
    QImageWriter writer(target, format.toLatin1());
    writer.setQuality(100);
    return writer.write(flat);
}

// The files made before the document is written: the DOCX of text documents (a document whose
// conversion fails or is unavailable carries its plain text only) and the re-encoded pictures.
void qdpxPrepareSources(VKTQDPXExportSession &session, const QString &folder)
{
    const VKTQDPXDefinition &definition = session.definition();
    // Failed conversions are counted and told in one note at the end, where failed pictures get a
    // note each.
    qsizetype plainOnly = 0;
    Platform::Error firstConversionError;
    VKTDocumentExporter exporter;
    // Works by medium, not by document: several documents can share one medium, and its file is
    // then prepared once, with the first document standing for all. Media without documents or
    // without a main content are passed over, as they are again in qdpxExportSources().
    for (VKTMedium *medium : session.media()) {
        const QList<VKTDocument *> documents = session.documentsOfMedium(medium);
        const VKTContentHandle *handle = medium->contentHandle();
        const VKTContent *main = handle ? handle->mainContent() : nullptr;
        if (documents.isEmpty() || !main)
            continue;
        VKTDocument *document = documents.first();
        const QString mainFile = main->currentURL().toLocalFile();
        const QString rendererType = document->rendererType();
        if (rendererType == VKTRendererTypeText) {
            const QString name
                = session.exportNameForUUID(session.richTextUUIDForTextDocument(*document));
            if (name.isEmpty())
                continue;
            const QString docx = QDir(folder).filePath(name);
            Platform::Error error;
            if (exporter.convertHTML(QUrl::fromLocalFile(mainFile), QUrl::fromLocalFile(docx),
                                     &error)) {
                // Registering the file is what brings it into the archive; qdpxExportSources()
                // asks for it by this same name. A file that is made but not registered would be
                // removed with the temporary folder.
                session.setPreparedFile(name, docx);
            } else {
                // Counts documents, not conversions: one failed file shared by three documents
                // adds 3.
                plainOnly += documents.size();
                // Only the first error is kept for the note. A failure without details gets a
                // general error, so that a null error goes on meaning that nothing has failed yet.
                if (firstConversionError.isNull())
                    firstConversionError
                        = error.isNull() ? Platform::Error(VKTErrorDomain, 0) : error;
            }
        } else if (rendererType == VKTRendererTypeImage) {
            const QString extension = QFileInfo(mainFile).suffix();
            if (!definition.needsTransformation(extension))
                continue;
            // The file name of the export path serves as the key. qdpxExportSources() derives it
            // the same way, so the two must stay in step or the original picture is written in
            // place of the converted one.
            const QString name
                = QFileInfo(session.exportPathForDocument(*document, false)).fileName();
            const QString target = QDir(folder).filePath(name);
            if (qdpxReencodePicture(mainFile, extension, target,
                                    definition.imageExportFileTypeForExtension(extension))) {
                session.setPreparedFile(name, target);
            } else {
                // Kept as it is, under its own extension.
                session.keepPictureExtension(*medium);
                session.addNote(3, VKTDocumentView::numberAndName(*document),
                                qdpxActionString("The picture could not be converted. It was "
                                                 "exported as it is."));
            }
        }
    }
    // The count is put in before the error text, so a "%1" inside that text is left alone.
    if (plainOnly > 0)
        session.addNote(2, qdpxActionString("Rich Text"),
                        qdpxActionString("%1 text document(s) were exported with their plain "
                                         "text only: %2")
                            .arg(plainOnly)
                            .arg(firstConversionError.localizedDescription()));
}

// Prepares the external media folder: Success (with the temporary media folder in
// \a temporary), Cancelled when the user keeps the folder, Failure otherwise.
VKTActionResultPtr qdpxEnsureExternalSourceStorageDirectory(VKTQDPXExportSession &session,
                                                            VKTActionContext &context,
                                                            QString *temporary)
{
    // Success with \a temporary left empty tells the caller that there is no media folder to put
    // in place.
    if (!session.requiresExternalSourceStorage())
        return VKTActionResult::success();
    const QString folder = session.basePath();
    const QFileInfo info(folder);
    Platform::Error error;
    // A symbolic link is refused even when it leads to a folder. It is tested on its own because
    // exists() follows the link and is false for one whose target is gone.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return VKTActionResult::failureWithError(
            Platform::Error::make(Platform::CocoaErrorDomain, Platform::FileWriteFileExistsError,
                                  qdpxActionString("The media folder could not be written: %1")
                                      .arg(qdpxActionString("%1 is not a folder.").arg(folder))));
    // The user is asked only when the folder holds something; an absent or empty one goes straight
    // on.
    if (info.exists()) {
        const auto entries = Platform::FileSystem::contentsOfDirectory(folder, false, &error);
        if (!entries)
            return qdpxActionFailure(error);
        if (!entries->isEmpty()) {
            // A copy, taken under the lock and called without it, so the lock is not held while
            // the user thinks.
            const VKTExportProjectAction::ExternalMediaQuestion question
                = VKTExportProjectAction::externalMediaQuestion();
            const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
            // Files the user put there are never deleted without asking.
            if (!question || (library && library->isHeadless()))
                return VKTActionResult::failureWithError(Platform::Error::make(
                    VKTErrorDomain, 0,
                    qdpxActionString("External media folder already exists.") + u' '
                        + qdpxActionString(
                            "Do you want to overwrite the contents of the folder?")));
            bool overwrite = true;
            // The closure writes to a local variable that is read right after, so
            // performUserInteraction() has to return only once it has run. On the main thread it
            // is called directly, with no hand-over to wait for.
            const auto ask = [&]() { overwrite = question(context); };
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ask();
            else
                context.performUserInteraction(ask);
            // Nothing has been created by this function yet, so declining leaves the old folder
            // untouched.
            if (!overwrite)
                return VKTActionResult::cancelled();
        }
    }
    // The media are gathered in a replacement folder and not in the final one, so the old folder
    // stays whole until performQDPX() exchanges the two.
    const auto replacement = Platform::FileSystem::itemReplacementDirectory(folder, &error);
    if (!replacement)
        return qdpxActionFailure(error);
    *temporary = *replacement;
    // The session has to know the folder before qdpxExportSources() asks it for the paths of audio
    // and video.
    session.setTemporaryMediaDirectory(*replacement);
    return VKTActionResult::success();
}

// Writes the sources into the archive and the temporary media folder, medium by medium.
bool qdpxExportSources(VKTQDPXExportSession &session, VKTExchangeEntryWriter &writer,
                       Platform::Error *error)
{
    qdpxActionTaskName(qdpxActionString("Writing files…"));
    VKTActionProgressTask *task = session.progressTask();
    for (VKTMedium *medium : session.media()) {
        // Asked once per medium, so a cancel during a large file takes effect here only when that
        // file is done.
        if (task && task->isCancelled())
            return Platform::setError(error, Platform::Error::userCancelled());
        const QList<VKTDocument *> documents = session.documentsOfMedium(medium);
        const VKTContentHandle *handle = medium->contentHandle();
        const VKTContent *main = handle ? handle->mainContent() : nullptr;
        if (documents.isEmpty() || !main)
            continue;
        // The first document stands for every document of the medium, so a shared source is stored
        // once.
        VKTDocument *document = documents.first();
        const QString name = VKTDocumentView::numberAndName(*document);
        const QString mainFile = main->currentURL().toLocalFile();
        const QString rendererType = document->rendererType();
        // For text, PDF and pictures this is the name of an archive entry; for audio and video it
        // is a file path, to which the source is copied.
        const QString path = session.exportPathForDocument(*document, false);
        // Chosen from the original content and used for a converted file as well.
        const int level = qdpxCompressionLevel(main);
        // Only files inside the archive are capped; audio and video go into the media folder.
        if (session.definition().isInternalSource(rendererType)
            && QFileInfo(mainFile).size() > qdpxLargestReadableEntry)
            session.addNote(3, name,
                            qdpxActionString("The file is larger than readers of the exchange "
                                             "format accept (2 GB)."));
        if (rendererType == VKTRendererTypeText) {
            // Text documents can give two entries: the plain text, always written, and the DOCX,
            // written only if its preparation succeeded.
            const QString text = VKTQDPXExportSession::plainTextOfDocument(document);
            if (!writer.writeData(text.toUtf8(), path, level, name, error))
                return false;
            const QString docxName
                = session.exportNameForUUID(session.richTextUUIDForTextDocument(*document));
            const QString docx = session.preparedFile(docxName);
            if (!docx.isEmpty()
                && !writer.writeFile(docx,
                                     session.definition().exportPathForFileName(
                                         docxName, session.basePath(), VKTRendererTypeText),
                                     level, name, error))
                return false;
        } else if (rendererType == VKTRendererTypePDF) {
            if (!writer.writeFile(mainFile, path, level, name, error))
                return false;
            // The PDF's plain text is added as a second entry only when the document has a lookup
            // table. The flag true asks the session for that text's path instead of the PDF's own.
            if (VKTDocumentView::pdfLookupTable(document)
                && !writer.writeData(VKTQDPXExportSession::plainTextOfDocument(document).toUtf8(),
                                     session.exportPathForDocument(*document, true), 0, name,
                                     error))
                return false;
        } else if (rendererType == VKTRendererTypeImage) {
            // Empty when the picture needed no conversion or could not be converted. The original
            // file is then stored.
            const QString prepared = session.preparedFile(QFileInfo(path).fileName());
            if (!writer.writeFile(prepared.isEmpty() ? mainFile : prepared, path, level, name,
                                  error))
                return false;
        } else if (rendererType == VKTRendererTypeAudio || rendererType == VKTRendererTypeVideo) {
            qdpxActionTaskName(qdpxActionString("Exporting content %@")
                                   .replace(u"%@"_s, QFileInfo(mainFile).fileName()));
            Platform::Error copyError;
            // A file already at the path counts as copied. If copying fails, audio reports the
            // error of the copy itself, while video reports error 177 with the path.
            if (!Platform::FileSystem::exists(path)
                && !Platform::FileSystem::copyItem(mainFile, path, &copyError)) {
                if (rendererType == VKTRendererTypeAudio)
                    return Platform::setError(error, copyError);
                return Platform::setError(
                    error,
                    Platform::Error::make(
                        VKTErrorDomain, 177,
                        qdpxActionString("Could not create file %@.").replace(u"%@"_s, path)));
            }
            // Progress is moved on here only for media that do not pass through the writer: copied
            // audio and video, and renderer types for which nothing is stored.
            if (task)
                task->advance(100);
        } else if (task) {
            task->advance(100);
        }
    }
    return true;
}

} // namespace

void VKTExportProjectAction::setExternalMediaQuestion(ExternalMediaQuestion question)
{
    // Replaces any earlier question. With an empty one installed, an export that meets a non-empty
    // media folder fails instead of asking.
    QDPXExternalMediaQuestion &shared = qdpxExternalMediaQuestion();
    QMutexLocker locker(&shared.mutex);
    shared.question = std::move(question);
}

VKTExportProjectAction::ExternalMediaQuestion VKTExportProjectAction::externalMediaQuestion()
{
    QDPXExternalMediaQuestion &shared = qdpxExternalMediaQuestion();
    QMutexLocker locker(&shared.mutex);
    return shared.question;
}

// The order of the steps carries the export: sources are converted, the document is written to a
// temporary folder, the media folder is settled with the user, the archive is filled, and the
// media folder is exchanged last. Each early return relies on the two folder guards to clear away
// temporary files, and failures while the archive is being filled discard it first. Even a
// complete export comes back as a mixed result, because the summary of notes travels in its error.
VKTActionResultPtr VKTExportProjectAction::performQDPX(VKTProject &project,
                                                       VKTActionContext &context)
{
    qdpxActionTaskName(qdpxActionString("Writing XML file…"));
    const VKTHPRXCreatorInfo creator = VKTHPRXCreatorInfo::creatorWithPlatformString(
        VKTHPRXCreatorPlatformStringMac,
        QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString));
    Platform::Error error;
    // The session keeps a pointer to this definition, so it has to be declared first and outlive
    // the session.
    const auto definition
        = VKTQDPXDefinition::make(creator, VKTQDPXDefinition::latestVersion(), &error);
    if (!definition)
        return qdpxActionFailure(error);
    // Made absolute before the media folder's path is derived from it, so both stand side by side
    // whatever the working directory.
    const QString destination = QFileInfo(m_url.toLocalFile()).absoluteFilePath();
    VKTQDPXExportSession session(&project, &*definition, &context);
    session.setBasePath(qdpxBasePath(destination));

    // The document is written beside the destination (the temporary folder may be on another
    // volume, and the document can be large).
    QDPXTemporaryFolder folder;
    const auto replacement = Platform::FileSystem::itemReplacementDirectory(destination, &error);
    if (!replacement)
        return qdpxActionFailure(error);
    // Handed to the guard at once, so every later return removes the folder with all that is in
    // it.
    folder.path = *replacement;
    const QString documentName = u"project."_s + VKTQDPXDefinition::XMLFileExtension();
    const QString documentPath = QDir(folder.path).filePath(documentName);
    const QString preparedFolder = QDir(folder.path).filePath(u"prepared"_s);
    if (!Platform::FileSystem::ensureDirectory(preparedFolder, &error))
        return qdpxActionFailure(error);
    session.gatherEntities();
    VKTActionProgressTask *task = session.beginProgressTask();
    // Has to come before generateXML(): a picture that cannot be converted goes back to its own
    // extension here, and the document must name the files as they will be stored.
    qdpxPrepareSources(session, preparedFolder);
    if (!session.generateXML(documentPath, &error))
        return qdpxActionFailure(error);
    if (task && task->isCancelled())
        return VKTActionResult::cancelled();
    // Filled in by the call below, and left empty when no media folder is needed. The guard
    // removes the gathered media if anything fails before the exchange.
    QDPXTemporaryFolder media;
    // Settled before the archive is created, so a user who declines has not yet had the
    // destination opened for writing.
    const VKTActionResultPtr folderResult
        = qdpxEnsureExternalSourceStorageDirectory(session, context, &media.path);
    // Both declining and failing end here, and the result is passed on as it is.
    if (!folderResult->isValidOrUnchanged())
        return folderResult;

    TAVREL_LOG(lcProjectExchange, Info) << "zipping things up";
    // Strict readers look for "project.qde" and read no split entries: the document and every
    // source are one entry each.
    Platform::ZipArchive archive;
    if (!archive.create(destination, &error))
        return qdpxActionFailure(error);
    // The largest qint64 as the limit means that no entry ever reaches the size at which it would
    // be split.
    VKTExchangeEntryWriter writer(archive, std::numeric_limits<qint64>::max());
    // The document is the first entry, under the fixed name that readers look for. From here on, a
    // failure has to discard the archive before returning.
    if (!writer.writeFile(documentPath, documentName, 9, documentName, &error)) {
        archive.discard();
        return qdpxActionFailure(error);
    }
    if (!qdpxExportSources(session, writer, &error)) {
        archive.discard();
        return qdpxActionFailure(error);
    }
    qdpxActionTaskName(qdpxActionString("Exporting content"));
    qdpxActionTaskName(qdpxActionString("Finalizing export"));
    TAVREL_LOG(lcProjectExchange, Info) << "finished zipping";
    // The last chance to cancel. Once close() has succeeded the archive is in place, and a
    // cancelled result would no longer be true.
    if (VKTProgressMonitor *monitor = qdpxActionMonitor(); monitor && monitor->isCancelled()) {
        archive.discard();
        return VKTActionResult::cancelled();
    }
    if (!archive.close(&error))
        return qdpxActionFailure(error);
    if (task)
        task->advance(100);
    // The archive is in place; the media folder replaces the old one as a whole. When that
    // fails the new archive stays (it is complete) and the old folder is as it was.
    if (!media.path.isEmpty()) {
        if (!Platform::FileSystem::replaceItem(session.basePath(), media.path, {}, nullptr, &error))
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, 0,
                                      qdpxActionString("The media folder could not be written: %1")
                                          .arg(error.localizedDescription())));
        // The folder has become the real media folder, so the guard must no longer remove
        // anything.
        media.path.clear();
    }

    // Added to every export, whatever the project holds. It has to come before the summary is read
    // below, or it would be missing from it.
    session.addNote(1, u"Relations"_s,
                    qdpxActionString("Relations may lose some of their character (short name, "
                                     "symbol, line width, layout direction). Unused relations "
                                     "were not exported. The exchange format does not support "
                                     "free relations."));
    QVariantList summary;
    for (const VKTConversionResult &note : session.exportSummary())
        summary.append(note.toVariantMap());
    // A finished export is told as an error with its own code, so callers must go by that code and
    // not take the presence of an error for a failure. The notes are listed under the summary key
    // as plain variant maps.
    return VKTActionResult::mixedWithError(Platform::Error(
        VKTErrorDomain, VKTQDPXErrorCodeExportFinished,
        { { VKTConversionSummaryKey, summary },
          { Platform::LocalizedDescriptionKey, qdpxActionString("Project export finished.") },
          { Platform::LocalizedRecoverySuggestionErrorKey,
            qdpxActionString("The project was exported successfully. Due to the limitations of "
                             "cross-application formats, some details may not have been "
                             "transferred exactly. Please check below for potential issues.") } }));
}
