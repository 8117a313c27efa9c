#include "ModelKit/NSFileManager+VKTAdditions.h"

#include "ModelKit/ModelLogging.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/StringFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

namespace FS = Platform::FileSystem;
using Platform::Error;

namespace VKTAdditions {

namespace {

QString localPath(const QUrl &url)
{
    TAVREL_ASSERT(url.isLocalFile(), Platform::invalidParameterMessage("[URL isFileURL]"));
    return QDir::cleanPath(url.toLocalFile());
}

QString uuidName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void logWarning(const char *function, int line, const QString &message)
{
    Platform::log(lcModel(), Platform::LogLevel::Warning, __FILE__, function, line, message);
}

// A type named in an allowed-types list: an identifier the type table declares, else an
// extension.
Platform::UniformType allowedType(const QString &name)
{
    const Platform::UniformType byIdentifier = Platform::UniformType::fromIdentifier(name);
    if (byIdentifier.isDeclared())
        return byIdentifier;
    return Platform::UniformType::fromFilenameExtension(name);
}

bool isAllowedFile(const QString &path, const QStringList &allowedTypes)
{
    const QString extension = QFileInfo(path).suffix();
    if (!extension.isEmpty() && allowedTypes.contains(extension))
        return true;
    const std::optional<Platform::UniformType> type = Platform::UniformType::fromFile(path);
    if (!type)
        return false;
    for (const QString &name : allowedTypes) {
        const Platform::UniformType allowed = allowedType(name);
        if (type->conformsTo(allowed))
            return true;
        const QString own = type->preferredFilenameExtension();
        const QString wanted = allowed.preferredFilenameExtension();
        if (own.isEmpty() || wanted.isEmpty()) {
            logWarning(Q_FUNC_INFO, __LINE__,
                       Platform::stringWithFormat(
                           QStringLiteral("Failed to obtain preferred filename extension for %@."),
                           { own.isEmpty() ? type->identifier() : allowed.identifier() }));
            continue;
        }
        if (own.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool atomicCopyItemAtURL(const QUrl &source, const QUrl &destination, Error *error)
{
    // The platform copy builds the copy in a replacement folder beside the destination, so the
    // final step is a same-volume replacement.
    return FS::atomicCopyItem(localPath(source), localPath(destination), error);
}

bool vkt_replaceItemAtURL(const QUrl &item, const QUrl &newItem, const QString &backupItemName,
                          unsigned /*options*/, QUrl *resultingItemURL, Error *error)
{
    const QString original = localPath(item);
    const QString replacement = localPath(newItem);
    Error replaceError;
    if (FS::replaceItem(original, replacement, backupItemName, nullptr, &replaceError)) {
        if (resultingItemURL)
            *resultingItemURL = item;
        return true;
    }
    Platform::setError(error, replaceError);
    if (!FS::isCrossDeviceError(replaceError))
        return false;

    // Bring the new item onto the original's volume first; the replacement from there is a
    // same-volume one that keeps the original until the new item has its name. (Moving the
    // original aside before the new item is in place could lose it when a later step fails.)
    const QString staged = QFileInfo(original).dir().filePath(uuidName());
    bool copied = false;
    if (!FS::moveItem(replacement, staged)) {
        if (!FS::copyItem(replacement, staged))
            return false;
        copied = true;
    }
    if (!FS::replaceItem(original, staged, backupItemName, nullptr, error)) {
        // The original is untouched; the new item goes back where the caller left it (a copy is
        // simply dropped, the caller's item never moved).
        if (copied || FS::moveItem(staged, replacement) || FS::copyItem(staged, replacement))
            FS::removeItem(staged);
        return false;
    }
    if (copied)
        FS::removeItem(replacement);
    if (resultingItemURL)
        *resultingItemURL = item;
    return true;
}

bool ensureDirectoryURL(const QUrl &url, Error *error)
{
    return FS::ensureDirectory(localPath(url), error);
}

bool fileExistsAtURL(const QUrl &url)
{
    return FS::exists(localPath(url), nullptr);
}

bool fileExistsAtURL(const QUrl &url, bool *isDirectory)
{
    return FS::exists(localPath(url), isDirectory);
}

std::optional<FS::FileAttributes> attributesOfItemAtURL(const QUrl &url, Error *error)
{
    return FS::attributes(localPath(url), error);
}

std::optional<QUrl> temporaryDirectoryURLWithPrefix(const QString &prefix)
{
    const std::optional<QString> path = FS::makeTemporaryDirectory(prefix);
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

namespace {

// The walk behind both listings. With \a skipUnreadable an entry that cannot be read is left out
// with a warning and the walk goes on; otherwise the first failure ends the listing with nothing.
std::optional<QList<QUrl>> listFolder(const QUrl &directory,
                                      const std::optional<QStringList> &allowedFileTypes,
                                      bool recurseSubdirectories, bool followSymlinks,
                                      bool includeHidden, bool includePackages,
                                      bool includeDirectories, bool skipUnreadable, Error *error)
{
    const QString root = localPath(directory);
    QStringList walk { root };
    QSet<QString> inWalk { root };
    QSet<QString> foldersToList { root };
    QList<QUrl> result;
    if (includeDirectories)
        result.append(QUrl::fromLocalFile(root));

    Error entryError;
    // True when the walk may go on past the entry that just failed to be read.
    const auto skipped = [&](const QString &path) {
        if (!skipUnreadable) {
            if (error)
                *error = entryError;
            return false;
        }
        logWarning(Q_FUNC_INFO, __LINE__,
                   Platform::stringWithFormat(
                       QStringLiteral("Skipped an unreadable item while listing %@: %@"),
                       { path, entryError.debugDescription() }));
        return true;
    };

    // The walk grows while it is taken: breadth first.
    for (qsizetype w = 0; w < walk.size(); ++w) {
        const QString folder = walk.at(w);
        if (!foldersToList.contains(folder))
            continue;
        // The root too: a package handed in as the folder to list is not entered either.
        if (!includePackages && Platform::UniformType::isPackageName(QFileInfo(folder).fileName()))
            continue;
        if (!recurseSubdirectories && folder != root)
            continue;
        const std::optional<QStringList> names
            = FS::contentsOfDirectory(folder, includeHidden, &entryError);
        if (!names) {
            if (skipped(folder))
                continue;
            return std::nullopt;
        }
        // The folder's device tells the volumes among its entries: the roots of file systems
        // mounted inside it.
        const std::optional<FS::FileAttributes> folderAttributes
            = FS::attributes(FS::resolvingSymlinks(folder), &entryError);
        if (!folderAttributes) {
            if (skipped(folder))
                continue;
            return std::nullopt;
        }
        for (const QString &name : *names) {
            QString child = QDir(folder).filePath(name);
            const QString listedAs = child;
            std::optional<FS::FileAttributes> attributes = FS::attributes(child, &entryError);
            if (!attributes) {
                if (skipped(child))
                    continue;
                return std::nullopt;
            }
            if (attributes->type == FS::FileType::SymbolicLink) {
                if (!followSymlinks)
                    continue;
                child = QDir::cleanPath(FS::resolvingSymlinks(child));
                attributes = FS::attributes(child, &entryError);
                if (!attributes) {
                    if (skipped(listedAs))
                        continue;
                    return std::nullopt;
                }
                // A link whose resolution is still a link leads nowhere: it dangles or is part of
                // a loop of links. The listing proper lists it as itself.
                if (skipUnreadable && attributes->type == FS::FileType::SymbolicLink) {
                    struct stat target;
                    const int code = ::stat(QFile::encodeName(listedAs).constData(), &target) == 0
                        ? ELOOP
                        : errno;
                    entryError = FS::fileError(code, listedAs, FS::Access::Read);
                    skipped(listedAs);
                    continue;
                }
            }
            if (inWalk.contains(child))
                continue;
            walk.append(child);
            inWalk.insert(child);
            const bool isVolume
                = attributes->isDirectory() && attributes->device != folderAttributes->device;
            if (attributes->isDirectory() || isVolume) {
                if (includeDirectories)
                    result.append(QUrl::fromLocalFile(child));
                foldersToList.insert(child);
            } else if (!allowedFileTypes || isAllowedFile(child, *allowedFileTypes)) {
                result.append(QUrl::fromLocalFile(child));
            }
        }
    }
    return result;
}

} // namespace

std::optional<QList<QUrl>> fileURLsInDirectory(const QUrl &directory,
                                               const std::optional<QStringList> &allowedFileTypes,
                                               bool recurseSubdirectories, bool followSymlinks,
                                               bool includeHidden, bool includePackages,
                                               bool includeDirectories, Error *error)
{
    return listFolder(directory, allowedFileTypes, recurseSubdirectories, followSymlinks,
                      includeHidden, includePackages, includeDirectories, false, error);
}

QList<QUrl> readableFileURLsInDirectory(const QUrl &directory,
                                        const std::optional<QStringList> &allowedFileTypes,
                                        bool recurseSubdirectories, bool followSymlinks,
                                        bool includeHidden, bool includePackages,
                                        bool includeDirectories)
{
    return listFolder(directory, allowedFileTypes, recurseSubdirectories, followSymlinks,
                      includeHidden, includePackages, includeDirectories, true, nullptr)
        .value_or(QList<QUrl>());
}

std::optional<quint64> sizeOfItemAtURL(const QUrl &directory, bool recurseSubdirectories,
                                       bool followSymlinks, Error *error)
{
    const std::optional<QList<QUrl>> files = fileURLsInDirectory(
        directory, std::nullopt, recurseSubdirectories, followSymlinks, true, true, false, error);
    if (!files)
        return std::nullopt;
    quint64 total = 0;
    for (const QUrl &file : *files) {
        // Listed links stand for their targets: the size is the target's.
        const std::optional<FS::FileAttributes> attributes
            = FS::attributes(FS::resolvingSymlinks(file.toLocalFile()), error);
        if (!attributes)
            return std::nullopt;
        total += attributes->size;
    }
    return total;
}

} // namespace VKTAdditions
