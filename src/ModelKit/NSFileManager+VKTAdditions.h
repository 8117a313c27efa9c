#pragma once

#include "Platform/FileSystem/FileSystem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Platform {
class Error;
}

/*!
    File-system tools shared by the library, backup, import, export and report code: a copy whose
    destination is never seen half-written, a replacement that also works across volumes,
    folders, existence and attributes, a filtered listing, a size sum and temporary folders.

    URLs must be file URLs. Every operation runs on any thread; failures answer false or nothing
    and fill \a error (may be null) with the file system's error.
*/
namespace VKTAdditions {

// Copies \a source to \a destination so that the destination is replaced in one step.
bool atomicCopyItemAtURL(const QUrl &source, const QUrl &destination,
                         Platform::Error *error = nullptr);

/*!
    Replaces the item at \a item by the item at \a newItem (moved), keeping the original under
    \a backupItemName (or a hidden name) until the replacement is complete. \a options is not
    used. When the new item lies on another volume it is first moved (or, failing that, copied)
    into the original's folder and the replacement is made from there: the original stays in
    place until the new item has taken its name, so no failure at any step loses it.
    \a resultingItemURL (may be null) receives \a item on success. \a error receives the first
    replacement's error even when the cross-volume route then succeeds.
*/
bool vkt_replaceItemAtURL(const QUrl &item, const QUrl &newItem, const QString &backupItemName,
                          unsigned options, QUrl *resultingItemURL,
                          Platform::Error *error = nullptr);

// Creates the folder (with intermediate folders) when nothing is there; true for a folder;
// VKTModelErrorDomain 10 "Expected a folder, found a file (%@)." for a file in the way.
bool ensureDirectoryURL(const QUrl &url, Platform::Error *error = nullptr);

// Existence, following symlinks. Hard assertion "[URL isFileURL]" for other URLs.
bool fileExistsAtURL(const QUrl &url);
bool fileExistsAtURL(const QUrl &url, bool *isDirectory);

// The item's attributes (the item itself, not a symlink's target). Same assertion.
std::optional<Platform::FileSystem::FileAttributes>
attributesOfItemAtURL(const QUrl &url, Platform::Error *error = nullptr);

// A new private folder "<prefix>.XXXXXX" in the user's temporary folder (an empty prefix becomes
// the application name), or nothing. Never removed here.
std::optional<QUrl> temporaryDirectoryURLWithPrefix(const QString &prefix);

/*!
    The files (and, with \a includeDirectories, the folders, \a directory first) below
    \a directory, breadth first, each folder's entries in name order.

    \a allowedFileTypes (nothing: every file) holds filename extensions or type identifiers: a
    file is taken when its extension is one of them exactly (case-sensitive), or when its type
    conforms to one of them or has the same preferred extension ignoring case. Links are skipped
    unless \a followSymlinks, in which case they stand for their resolved target; an item met
    twice (a link to an ancestor) is listed once and never entered again; a link that leads
    nowhere (dangling, or in a loop of links) is listed as itself. Without \a includePackages,
    package folders are skipped with their contents. A volume (the root of a file system mounted
    inside a listed folder) is listed and entered like a folder. The first entry that cannot be
    read ends the listing with nothing and its error.
*/
std::optional<QList<QUrl>> fileURLsInDirectory(const QUrl &directory,
                                               const std::optional<QStringList> &allowedFileTypes,
                                               bool recurseSubdirectories, bool followSymlinks,
                                               bool includeHidden, bool includePackages,
                                               bool includeDirectories,
                                               Platform::Error *error = nullptr);

/*!
    The same listing for a walk that must not lose a folder to one bad entry (files dropped to be
    imported): an entry that cannot be read — a dangling link, a loop of links, a folder whose
    contents or attributes cannot be read — is left out with a warning, and the walk goes on with
    the rest. A root that cannot be listed gives an empty list.
*/
QList<QUrl> readableFileURLsInDirectory(const QUrl &directory,
                                        const std::optional<QStringList> &allowedFileTypes,
                                        bool recurseSubdirectories, bool followSymlinks,
                                        bool includeHidden, bool includePackages,
                                        bool includeDirectories);

// The sum of the sizes (bytes) of the files listed below the folder (hidden files and package
// contents included). Nothing, with the error, when the listing or a size cannot be read, or
// when the item is not a folder: a failure is never reported as size 0.
std::optional<quint64> sizeOfItemAtURL(const QUrl &directory, bool recurseSubdirectories,
                                       bool followSymlinks, Platform::Error *error = nullptr);

} // namespace VKTAdditions
