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

namespace VKTStoreFiles {

inline const QStringList SideFileSuffixes
    = { QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") };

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
