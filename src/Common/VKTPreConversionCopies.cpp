/*
 * Copies files into a private, UUID-named folder under the user's temporary folder and later
 * deletes such folders whole. The folder is made on the first copy and its path kept in
 * m_folderPath, so later copies through the same object share it. A marker file written at
 * creation lets both removal functions, one driven by records and one by a directory scan,
 * recognise a folder through isCopiesFolder() before deleting it.
 */
#include "Common/VKTPreConversionCopies.h"

#include "Common/KitLogging.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace FS = Platform::FileSystem;

namespace {

// Cleaned because isCopiesFolder() compares it as a string with a cleaned parent path.
QString preConversionCopiesTemporaryFolder()
{
    return QDir::cleanPath(FS::userFolder(FS::UserFolder::Temporary));
}

} // namespace

QString VKTPreConversionCopies::markerFileName()
{
    return u".TavrelPreConversionCopies"_s;
}

bool VKTPreConversionCopies::makeFolder()
{
    const QString temporary = preConversionCopiesTemporaryFolder();
    // A failure here shows when the folder itself cannot be made.
    FS::ensureDirectory(temporary);
    const QString path
        = QDir(temporary).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // mkdir() fails on an existing path, so success means that this call made the folder.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return false;
    // The umask may only take bits away; the folder is the user's alone whatever it is.
    FS::setPermissions(path, 0700);
    const QString marker = QDir(path).filePath(markerFileName());
    QFile markerFile(marker);
    // Without its marker the folder would never pass isCopiesFolder() and would stay behind, so a
    // failure here removes it at once.
    if (!markerFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        FS::removeItem(path);
        return false;
    }
    markerFile.close();
    FS::setPermissions(marker, 0600);
    // Set last: after a failed attempt the path stays empty and the next copy tries again.
    m_folderPath = path;
    return true;
}

QUrl VKTPreConversionCopies::makeTempCopyForFile(const QUrl &file)
{
    if (!file.isLocalFile() || !FS::exists(file.toLocalFile()))
        return {};
    if (m_folderPath.isEmpty() && !makeFolder())
        return {};
    const QString source = file.toLocalFile();
    const QString copy = QDir(m_folderPath).filePath(QFileInfo(source).fileName());
    Platform::Error error;
    if (!FS::copyItem(source, copy, &error)) {
        TAVREL_LOG(lcKit, Warning).noquote() << u"Unable to copy %1 for the issue report: %2"_s.arg(
            source, error.localizedDescription());
        return {};
    }
    // A directory needs the execute bit to be entered, hence 0700 against 0600 for a file.
    if (!FS::setPermissions(copy, FS::isDirectory(copy) ? 0700 : 0600, &error)) {
        FS::removeItem(copy);
        return {};
    }
    return QUrl::fromLocalFile(copy);
}

// Guards a recursive delete, so every test must pass. The path must be a direct child of the
// temporary folder: <temporary>/<UUID> can qualify, <temporary>/<UUID>/sub cannot.
bool VKTPreConversionCopies::isCopiesFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(path);
    const QFileInfo info(folder);
    if (QDir::cleanPath(info.path()) != preConversionCopiesTemporaryFolder())
        return false;
    if (QUuid::fromString(info.fileName()).isNull())
        return false;
    const std::optional<FS::FileAttributes> attributes = FS::attributes(folder);
    if (!attributes || !attributes->isDirectory() || attributes->ownerId != ::geteuid())
        return false;
    const std::optional<FS::FileAttributes> marker
        = FS::attributes(QDir(folder).filePath(markerFileName()));
    return marker && marker->type == FS::FileType::Regular;
}

int VKTPreConversionCopies::removeCopiesOfRecords(const QVariantList &records)
{
    // Two records with copies in one folder give one entry, so it is removed and counted once.
    QSet<QString> folders;
    for (const QVariant &record : records) {
        const QUrl url = record.toMap().value(u"preConversionURL"_s).toUrl();
        if (url.isLocalFile())
            folders.insert(QFileInfo(QDir::cleanPath(url.toLocalFile())).path());
    }
    int removed = 0;
    for (const QString &folder : std::as_const(folders)) {
        if (isCopiesFolder(folder) && FS::removeItem(folder))
            ++removed;
    }
    return removed;
}

int VKTPreConversionCopies::removeLeftoverCopies()
{
    const QString temporary = preConversionCopiesTemporaryFolder();
    int removed = 0;
    // A listing without a value counts as empty, and the result is 0.
    for (const QString &name : FS::contentsOfDirectory(temporary, false).value_or(QStringList())) {
        const QString folder = QDir(temporary).filePath(name);
        if (isCopiesFolder(folder) && FS::removeItem(folder))
            ++removed;
    }
    return removed;
}
