// The version 2 reader's linked documents: the pre-pass finds a medium marked linked, the user
// chooses between a folder and the library, and each linked audio or video content is linked to
// a file of that folder with its bytes, or written there under its digest's name.

#include "ProjectImport/VKTHPRX2Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTContent+VKTAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "Shell/VKTConstants.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString hprx2LinkedLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The MD5 of every byte of the file at \a path, streamed; empty when it cannot be read.
QByteArray hprx2LinkedFullDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

void VKTHPRX2Parser::checkMediumXMLElementForLinkedContents(const Attributes &attributes)
{
    if (booleanFromString(attributes.value(HPRXName(u"attContentLinked")), false))
        setHasLinkedContents(true);
}

bool VKTHPRX2Parser::askUserIfLinkedDocumentsShouldImportAsLinked()
{
    // Without the user interface (the command line) linked media are copied, nothing is asked.
    const auto &ask = VKTImportProjectPrompts::hooks().askLinkedDocuments;
    if (!ask)
        return false;
    auto answer = VKTImportProjectPrompts::LinkedDocumentsAnswer::ImportManaged;
    const auto question = [&] { answer = ask(); };
    if (Platform::isMainThread())
        question();
    else
        actionContext()->performUserInteraction(question);
    if (answer == VKTImportProjectPrompts::LinkedDocumentsAnswer::Cancel)
        setAbortedByActionResult(VKTActionResult::cancelled());
    return answer == VKTImportProjectPrompts::LinkedDocumentsAnswer::ChooseFolder;
}

QString VKTHPRX2Parser::showLinkedDocumentsFolderPicker()
{
    const auto &choose = VKTImportProjectPrompts::hooks().chooseLinkedDocumentsFolder;
    if (!choose)
        return {};
    std::optional<QUrl> folder;
    const auto question = [&] {
        folder = choose(hprx2LinkedLocalized("Choose folder for linked documents"), QString());
    };
    if (Platform::isMainThread())
        question();
    else
        actionContext()->performUserInteraction(question);
    return folder && folder->isLocalFile() ? folder->toLocalFile() : QString();
}

bool VKTHPRX2Parser::initializeExistingLinkedContentFilesWithError(Platform::Error *error)
{
    if (m_linkedContentsPath.isEmpty())
        return false;
    if (m_linkedFilesIndexed)
        return true;
    const QDir folder(m_linkedContentsPath);
    if (!folder.exists()) {
        if (error)
            *error = Platform::Error(
                VKTErrorDomain, 262,
                VKTImportProjectFromFileAction::userInfoForError(
                    hprx2LinkedLocalized("The folder for linked documents cannot be read."),
                    delegate()->defaultErrorRecoverySuggestionForCreatorInfo(&creatorInfo()), {}));
        return false;
    }
    // Regular files directly in the folder, hidden ones too; links are not followed.
    QDirIterator files(m_linkedContentsPath,
                       QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (files.hasNext()) {
        const QFileInfo info = files.nextFileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        m_existingLinkedFilesBySize[quint64(info.size())].insert(info.absoluteFilePath());
    }
    m_linkedFilesIndexed = true;
    return true;
}

VKTContentHandle *VKTHPRX2Parser::linkedContentHandleForContentEntry(const VKTContentEntry &entry,
                                                                     const QString &contentType,
                                                                     Platform::Error *error)
{
    const auto fail = [&](const Platform::Error &failure) -> VKTContentHandle * {
        if (error)
            *error = failure;
        return nullptr;
    };
    const QDir folder(m_linkedContentsPath);
    // The names that reach the folder: the digest and the extension as one plain file name.
    static const QRegularExpression digestForm(u"^[0-9A-Fa-f]{32}$"_s);
    static const QRegularExpression extensionForm(u"^[A-Za-z0-9]{1,16}$"_s);
    const QString target = folder.filePath(entry.md5 + u'.' + entry.extension);
    const auto deflateError = [&](const QString &path) {
        return Platform::Error(
            VKTErrorDomain, 262,
            VKTImportProjectFromFileAction::userInfoForError(
                hprx2LinkedLocalized("Failed to deflate document data to %@.")
                    .replace(u"%@"_s, QUrl::fromLocalFile(path).toString()),
                hprx2LinkedLocalized("Please make sure you have enough free space and rights to "
                                     "write at the specified location."),
                {}));
    };
    if (!digestForm.match(entry.md5).hasMatch() || !extensionForm.match(entry.extension).hasMatch())
        return fail(deflateError(target));

    // The bytes come out of the container once, into the import's own folder (which goes with
    // the import, also after a kill; else beside the library's contents), never into the
    // user's: a file of the folder with the same size and the same bytes is linked instead and
    // the folder is not touched, else the new file is moved in under the digest's name, or
    // "<digest>-<n>" beside a different file of it.
    QString work = delegate()->temporaryFolder();
    if (work.isEmpty())
        work = QFileInfo(QDir::cleanPath(VKTResourceManager::sharedResourceManager()
                                             .libraryContentsURLWithDataURL(VKTModel::dataURL(
                                                 actionContext()->projectContext().get()))
                                             .toLocalFile()))
                   .absolutePath();
    const QString temporary = QDir(work).filePath(u".linking-%1.%2"_s.arg(
        QUuid::createUuid().toString(QUuid::WithoutBraces), entry.extension));
    Platform::Error extractError;
    if (!delegate()->extractPathInZip(entry.path, temporary, &extractError)) {
        QFile::remove(temporary);
        return fail(extractError.isNull()
                        ? deflateError(target)
                        : delegate()->defaultErrorWithUnderlyingError(extractError));
    }
    const qint64 size = QFileInfo(temporary).size();
    const QByteArray digest = hprx2LinkedFullDigest(temporary);
    QString linked;
    for (const QString &candidate : m_existingLinkedFilesBySize.value(quint64(size))) {
        auto known = m_linkedFileDigests.constFind(candidate);
        if (known == m_linkedFileDigests.cend())
            known = m_linkedFileDigests.insert(candidate, hprx2LinkedFullDigest(candidate));
        if (!digest.isEmpty() && *known == digest) {
            linked = candidate;
            break;
        }
    }
    bool written = false;
    if (linked.isEmpty()) {
        linked = target;
        for (int n = 2; QFileInfo::exists(linked) || QFileInfo(linked).isSymLink(); ++n)
            linked = folder.filePath(u"%1-%2.%3"_s.arg(entry.md5).arg(n).arg(entry.extension));
        // Across volumes the move is a copy (and the extracted file goes).
        if (!QFile::rename(temporary, linked)) {
            QFile::remove(temporary);
            return fail(deflateError(linked));
        }
        QFile::setPermissions(linked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        written = true;
        m_createdLinkedContentFiles.insert(linked);
        m_existingLinkedFilesBySize[quint64(size)].insert(linked);
        m_linkedFileDigests.insert(linked, digest);
    } else {
        QFile::remove(temporary);
    }

    Platform::ManagedObjectContext *library = actionContext()->libraryContext().get();
    VKTContentHandle *handle = nullptr;
    bool keptInLibrary = false;
    Platform::Error storeError;
    library->performAndWait([&] {
        VKTContent *main = VKTContentAction::createContentWithURL(
            QUrl::fromLocalFile(linked), contentType, false, true, library, &storeError);
        if (!main)
            return;
        keptInLibrary = !main->isLinked();
        handle = VKTContentAction::contentHandleForStoredData(main, {}, false, true, QString(),
                                                              library, &storeError);
    });
    if (!handle)
        return fail(storeError.isNull() ? delegate()->defaultErrorWithUnderlyingError({})
                                        : storeError);
    // The library holds these bytes itself already: the file written now is not needed after
    // all (removed once the import went through).
    if (written && keptInLibrary)
        m_temporaryLinkedContentFilesToRemoveAfterSuccess.insert(linked);
    return handle;
}

void VKTHPRX2Parser::removeWrittenLinkedFiles()
{
    for (const QString &file : std::as_const(m_createdLinkedContentFiles)) {
        Platform::Error ignored;
        VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(file), &ignored);
    }
    m_createdLinkedContentFiles.clear();
}
