#pragma once

// Helpers shared by the store manager, its check and the library check.

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QStringList>
#include <QUrl>
#include <optional>
#include <tuple>

namespace VKTStoreFiles {

inline const QStringList SideFileSuffixes
    = { QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") };

// The file a failed background check leaves in the persistent-copy folder.
inline const QString RepairMarkName = QStringLiteral(".Repair Needed");

// The local path of a file or folder URL, without a trailing "/".
inline QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Removes the item at \a path the library's way: three attempts, then moved aside under a
// "DELETABLE(n)-" name (links removed, never followed).
inline bool removeRobustly(const QString &path, Platform::Error *error)
{
    return VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(path), error);
}

// A thing at \a path that is not a folder (a link to a folder counts as a folder).
inline bool isNonFolder(const QString &path)
{
    bool isDirectory = false;
    return Platform::FileSystem::exists(path)
        && !(Platform::FileSystem::exists(path, &isDirectory) && isDirectory);
}

// The first of the store file at \a storePath, its side files and the backups of them all that
// is a symbolic link (not followed): a store of the library is never reached through one.
inline std::optional<QString> linkAmongStoreFiles(const QString &storePath)
{
    QStringList paths = { storePath };
    for (const QString &suffix : SideFileSuffixes)
        paths += storePath + suffix;
    const qsizetype files = paths.size();
    for (qsizetype i = 0; i < files; ++i)
        paths += paths.at(i) + QStringLiteral(".vrqbak");
    for (const QString &path : std::as_const(paths)) {
        const auto attributes = Platform::FileSystem::attributes(path);
        if (attributes && attributes->type == Platform::FileSystem::FileType::SymbolicLink)
            return path;
    }
    return std::nullopt;
}

// Which file is at \a path (device, inode, size, modification time), without following a link.
inline std::optional<std::tuple<quint64, quint64, quint64, qint64>>
fileIdentity(const QString &path)
{
    const auto attributes = Platform::FileSystem::attributes(path);
    if (!attributes || attributes->type != Platform::FileSystem::FileType::Regular)
        return std::nullopt;
    return std::make_tuple(attributes->device, attributes->inode, attributes->size,
                           attributes->modificationTimeNs);
}

// CocoaErrorDomain 259 for a store file, side file or backup that is a link.
inline Platform::Error linkedStoreError(const QString &path)
{
    return Platform::Error::make(
        Platform::CocoaErrorDomain, Platform::FileReadCorruptFileError,
        QStringLiteral("The store file %1 is a symbolic link; stores are never opened through one.")
            .arg(path),
        { { Platform::FilePathErrorKey, path } });
}

// Whether this process may write the file at \a path: allowed by the system and not without
// every write permission (which a superuser would pass by).
bool isWritableFile(const QString &path);

// CocoaErrorDomain 513 naming a store file that cannot be written.
inline Platform::Error readOnlyStoreError(const QString &path)
{
    return Platform::Error::make(
        Platform::CocoaErrorDomain, Platform::FileWriteNoPermissionError,
        QStringLiteral("The store file %1 is read-only: Tavrel needs to write it. Give it write "
                       "permission and start Tavrel again.")
            .arg(path),
        { { Platform::FilePathErrorKey, path } });
}

// VKTErrorDomain 133 for a folder location that is unusable.
inline Platform::Error folderError(const QUrl &url)
{
    const QString description = VKTLocalization::VKTLocalizedString(
        "Could not create directory at %@. (Error code: %llu)",
        QStringLiteral("Could not create directory at %1. (Error code: %2)"));
    return Platform::Error::make(
        VKTErrorDomain, VKTErrorCodeInvalidStoreFolder,
        description.arg(url.toString()).arg(VKTErrorCodeInvalidStoreFolder),
        { { Platform::URLErrorKey, url } });
}

// The options of a store-option dictionary of VKTResourceManager; a store is created only when
// \a createIfMissing (and the options are not read-only).
inline Platform::SQLiteStoreOptions storeOptions(const QVariantMap &dictionary,
                                                 bool createIfMissing)
{
    Platform::SQLiteStoreOptions options;
    options.readOnly
        = dictionary.value(VKTResourceManager::readOnlyPersistentStoreOptionKey()).toBool();
    options.createIfMissing = createIfMissing && !options.readOnly;
    return options;
}

inline Platform::SQLiteStoreOptions defaultStoreOptions(bool createIfMissing)
{
    return storeOptions(VKTResourceManager::sharedResourceManager().defaultStoreOptions(),
                        createIfMissing);
}

inline Platform::SQLiteStoreOptions readOnlyStoreOptions()
{
    return storeOptions(VKTResourceManager::sharedResourceManager().readOnlyStoreOptions(), false);
}

} // namespace VKTStoreFiles
