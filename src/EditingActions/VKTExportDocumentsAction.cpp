/*
 * Exports the content files of documents into one folder, text documents converted to docx and the
 * others copied as they are. Validation comes first: it rejects the action if a document has an
 * unsuitable type and trims the ID list to the documents that still exist. The run then picks a
 * file name for each document, writes to a temporary file in the target folder and renames it into
 * place. Files finished before a failure or cancel stay in the folder.
 */
#include "EditingActions/VKTExportDocumentsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Conversion/VKTDocumentExporter.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 cannotExportErrorCode = 172;

// A list of what is allowed: a renderer type not named here, an empty one included, is refused
// during validation.
bool isExportable(const QString &rendererType)
{
    return rendererType == VKTRendererTypeImage || rendererType == VKTRendererTypePDF
        || rendererType == VKTRendererTypeText || rendererType == VKTRendererTypeVideo
        || rendererType == VKTRendererTypeAudio;
}

Platform::Error cannotExportError(const VKTDocument &document)
{
    return Platform::Error(VKTErrorDomain, cannotExportErrorCode,
                           { { Platform::LocalizedDescriptionKey,
                               Support::localized("Could not export document \"%@\"")
                                   .replace(u"%@"_s, document.name()) },
                             { Platform::LocalizedRecoverySuggestionErrorKey,
                               Support::localized("This type of document cannot be exported") } });
}

// The document's content file: its medium's content handle's main content; empty when any of
// them, or the file, is missing.
QString contentFile(VKTDocument &document)
{
    VKTMedium *medium = document.medium();
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    // Each step of the chain may be null; the empty URL that results is not a local file, so one
    // test below covers all these cases.
    const QUrl url = content ? content->currentURL() : QUrl();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    bool isDirectory = false;
    if (!Platform::FileSystem::exists(path, &isDirectory) || isDirectory)
        return {};
    return path;
}

// \a name with " (n)" before its extension.
QString numberedFileName(const QString &name, const QString &extension, int n)
{
    // For "Notes.docx", extension "docx" and n = 2, the base is "Notes" and the result "Notes
    // (2).docx". Without an extension the number simply goes at the end: "Notes (2)".
    const QString suffix = extension.isEmpty() ? QString() : u"."_s + extension;
    const QString base
        = !suffix.isEmpty() && name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
    return u"%1 (%2)%3"_s.arg(base).arg(n).arg(suffix);
}

// Replaces \a destination with the file at \a temporary (same folder): a folder there is
// refused.
bool replaceWith(const QString &temporary, const QString &destination, Platform::Error *error)
{
    bool isDirectory = false;
    QFileInfo info(destination);
    // A symbolic link is let through even if it points to a folder, because rename() replaces the
    // link itself and not what it points to.
    if (!info.isSymLink() && Platform::FileSystem::exists(destination, &isDirectory)
        && isDirectory) {
        Platform::setError(error, Platform::Error::posix(EISDIR, destination));
        return false;
    }
    // rename() puts the new file in the place of an existing one in a single step, so the
    // destination holds either the old file or the complete new one. It works only within one file
    // system, hence the temporary file in the same folder.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(destination).constData())
        != 0) {
        Platform::setError(error, Platform::Error::posix(errno, destination));
        return false;
    }
    return true;
}

} // namespace

VKTExportDocumentsAction::VKTExportDocumentsAction(const QList<VKTDocument *> &documents,
                                                   const QUrl &destinationURL)
    : m_ids(Support::objectIDs(documents))
    , m_destinationURL(destinationURL)
{
    TAVREL_PARAMETER_ASSERT(!documents.isEmpty());
    TAVREL_PARAMETER_ASSERT(!destinationURL.isEmpty());
}

VKTExportDocumentsAction::~VKTExportDocumentsAction() = default;

QString VKTExportDocumentsAction::className() const
{
    return u"VKTExportDocumentsAction"_s;
}

QString VKTExportDocumentsAction::fileName(const QString &name, quint64 number,
                                           const QString &extension)
{
    QString cleaned = VKTAdditions::vkt_filesystemCompatibleString(name);
    // A path ends at its first NUL: "a\0x" and "a\0y" would both write the file "a".
    cleaned.remove(QChar(u'\0'));
    // A name of removed characters only, or one that names the folder or its parent, would not
    // name a file in the folder.
    if (cleaned.isEmpty() || cleaned == u"."_s || cleaned == u".."_s)
        cleaned = u"Document %1"_s.arg(number);
    if (extension.isEmpty())
        return cleaned;
    // With extension "docx", "Interview" becomes "Interview.docx", "Interview.rtf" becomes
    // "Interview.docx" and "Interview.docx" stays. The comparison is case-sensitive: "Scan.PDF"
    // with "pdf" becomes "Scan.pdf".
    const qsizetype dot = cleaned.lastIndexOf(u'.');
    if (dot < 0)
        return cleaned + u'.' + extension;
    if (cleaned.mid(dot + 1) == extension)
        return cleaned;
    return cleaned.left(dot) + u'.' + extension;
}

VKTActionResultPtr VKTExportDocumentsAction::validateWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // Collected apart and stored only at the end, so a refusal leaves m_ids as it was. One
    // unsuitable document refuses the whole export before anything is written, and a list with no
    // document left is still valid.
    QList<Platform::ObjectID> found;
    for (const Platform::ObjectID &id : std::as_const(m_ids)) {
        auto *document = Support::existing<VKTDocument>(id, projectContext);
        if (!document)
            continue;
        if (!isExportable(document->rendererType()))
            return VKTActionResult::failureWithError(cannotExportError(*document));
        found.append(id);
    }
    m_ids = found;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTExportDocumentsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_ids.size()),
                               Support::localized("Export document(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const QString folder = QFileInfo(m_destinationURL.toLocalFile()).absoluteFilePath();
    // Names used in this run only. Two documents of the same name get different files, whereas a
    // file already in the folder under that name is replaced.
    QSet<QString> written;

    for (const Platform::ObjectID &id : std::as_const(m_ids)) {
        // Looked up again, as a document may have gone since validation.
        auto *document = Support::existing<VKTDocument>(id, projectContext);
        if (!document)
            continue;
        const QString source = contentFile(*document);
        // A document without a content file is passed over without an error, and the progress does
        // not advance for it.
        if (source.isEmpty())
            continue;
        const bool isText = document->rendererType() == VKTRendererTypeText;
        const QString extension = isText ? u"docx"_s : QFileInfo(source).suffix();
        QString name = fileName(document->name(), document->numberValue(), extension);
        // Each try starts again from the plain name, so numbers do not pile up: three text
        // documents called "Notes" give "Notes.docx", "Notes (2).docx" and "Notes (3).docx", not
        // "Notes (2) (3).docx".
        for (int n = 2; written.contains(name); ++n)
            name = numberedFileName(fileName(document->name(), document->numberValue(), extension),
                                    extension, n);
        written.insert(name);
        const QString destination = QDir(folder).filePath(name);

        // Every return before the rename lets this object delete its file, so an unfinished export
        // does not remain in the folder.
        QTemporaryFile temporary(QDir(folder).filePath(u".export-XXXXXX"_s));
        if (!temporary.open()) {
            // The folder may have gone, or been a file all along: say which.
            const QFileInfo folderInfo(folder);
            const int code = !folderInfo.exists() ? ENOENT : !folderInfo.isDir() ? ENOTDIR : EACCES;
            return VKTActionResult::failureWithError(Platform::Error::posix(code, folder));
        }
        // Only the reserved name is needed from here on; the converter and the copy both work by
        // path.
        temporary.close();
        const QString temporaryPath = temporary.fileName();
        Platform::Error error;
        if (isText) {
            VKTActionProgressTask conversion(Support::currentMonitor(), 1, QString());
            VKTDocumentExporter exporter;
            if (!exporter.convertHTML(QUrl::fromLocalFile(source),
                                      QUrl::fromLocalFile(temporaryPath), &error)) {
                // Cancel ends the converter and fails its conversion: the run is cancelled.
                if (task.isCancelled())
                    return VKTActionResult::cancelled();
                return VKTActionResult::failureWithError(error);
            }
            conversion.advance();
            // The temporary file is the owner's alone; the exported file is an ordinary one.
            QFile::setPermissions(temporaryPath,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        } else {
            // The empty placeholder goes first, so that the copy creates the file itself under the
            // reserved name.
            QFile::remove(temporaryPath);
            if (!Platform::FileSystem::copyItem(source, temporaryPath, &error))
                return VKTActionResult::failureWithError(error);
        }
        if (!replaceWith(temporaryPath, destination, &error))
            return VKTActionResult::failureWithError(error);
        // The file now lives under its final name. The temporary name is no longer this object's,
        // so it must not try to delete anything there.
        temporary.setAutoRemove(false);

        // Checked once the document is in place, so a cancel during the last one also answers
        // cancelled, although its file has been written.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Only files outside the project were written, so there is no change to report.
    return VKTActionResult::unchanged();
}
