#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

/*!
    \brief Replacing items in one step: the building blocks of safe saving.

    All functions run on any thread. Every named step asks the fault hook (FaultInjection.h), so
    tests can make each one fail in turn.

    On file systems with renameat2(RENAME_EXCHANGE) (ext4, btrfs, xfs, tmpfs, ...) an existing
    item is swapped with its replacement in one step. Where the exchange is refused, the
    replacement runs in three renames that keep both items under known names at every moment:
    the original goes to its backup name, the new item to the original's name, then the backup is
    removed. recoverInterruptedReplacement() finishes or undoes such a replacement after a crash.
*/
namespace Platform::FileSystem {

// A new, empty folder on the same volume as \a path, meant for building the replacement of the
// item at \a path: ".<name>.replace-XXXXXX" in the folder of \a path (which must exist). The caller
// removes it.
std::optional<QString> itemReplacementDirectory(const QString &path, Error *error = nullptr);

// The backup name the replacement uses when no backup name is given: ".<name>.replace-backup".
QString defaultBackupName(const QString &path);

// Replaces the item at \a original (which need not exist) with the item at \a newItem, which is
// moved, not copied, and must lie on the same volume (otherwise the error's POSIX code is 18;
// isCrossDeviceError() tells). With \a backupName the original lives on under that name in its
// folder until the replacement is complete, and is removed then; without one, a hidden default
// name is used where a backup is needed. On success \a resultingPath (may be null) is set to
// \a original. On failure the item at \a original is the old one (or still absent) and the new
// item is at \a newItem.
bool replaceItem(const QString &original, const QString &newItem, const QString &backupName = {},
                 QString *resultingPath = nullptr, Error *error = nullptr);

// Copies the item at \a source (a file or a whole folder tree) and puts the copy at
// \a destination in one step, also when nothing exists there yet: a copy into a replacement
// folder beside the destination with every file and folder fsynced, then replaceItem() (which
// syncs the destination's folder and the replacement folder after the rename; the replacement
// folder is not synced before it), then removal of the replacement folder (a failure there is
// only logged, at info level). A failure at any earlier step leaves \a destination untouched.
// The copy is made as copyItem() makes one: the user's own modes, holes kept, no symbolic link
// reproduced (a link as \a source is an error).
bool atomicCopyItem(const QString &source, const QString &destination, Error *error = nullptr);
// How atomicCopyItem() may save work.
struct AtomicCopyOptions
{
    // Every regular file of the source for which this answers true (given its path) is
    // hard-linked into the copy instead of copied, where the file system allows a link and the
    // file is this user's with the mode a copy would have (otherwise it is copied). Only for
    // files that are never written in place (each new version takes the name by a rename) and
    // were synced when made: the copy's name then stands for those same durable bytes.
    std::function<bool(const QString &)> share;
    // When set, an item the copy replaced by exchange is not removed: it stays in the
    // replacement folder, whose path this receives (empty when there is none), and the caller
    // removes that folder once it has the time. The replacement is complete and durable before
    // the call answers; recoverInterruptedReplacement() removes a folder a crash left behind.
    QString *replacedItemFolder = nullptr;
};

bool atomicCopyItem(const QString &source, const QString &destination,
                    const AtomicCopyOptions &options, Error *error = nullptr);

// Makes a folder of \a files (relative name → bytes; names of plain segments joined by "/" make
// sub-folders) and puts it at \a destination in one step, as atomicCopyItem() puts a copy: the
// folder is built in a replacement folder beside the destination, every file synced, then
// replaceItem() (an existing item at \a destination is replaced whole). Made so for folders whose
// files are not on disk, such as the program's resources. A name that is empty, absolute or
// holds "." or ".." is an error (EINVAL), as is any failure of the steps; \a destination is then
// untouched.
bool atomicWriteFolder(const QString &destination,
                       const QList<std::pair<QString, QByteArray>> &files, Error *error = nullptr);

// Takes the item at \a path (a file, a link or a whole folder tree) out of its place in one
// step, as the first half of a removal that no crash can leave half-done: the item is renamed
// into a new replacement folder beside it (".<name>.replace-XXXXXX", as
// itemReplacementDirectory() makes one), where it keeps its name, and the folder of \a path is
// synced. Returns that replacement folder; the caller removes it. Until the call \a path names
// the whole item, after it nothing, so a removal of the replacement folder that stops part-way
// never leaves part of the item in its place; recoverInterruptedReplacement() of \a path
// removes a replacement folder left behind. nullopt and \a error when the folder cannot be made,
// the item not renamed (ENOENT when nothing is at \a path) or the folder of \a path not synced;
// the item is then in its place and no replacement folder is left.
std::optional<QString> takeItemAside(const QString &path, Error *error = nullptr);

// After a crash during a replacement: when nothing is at \a original but its backup
// (\a backupName, or the default name) is, the backup is moved back; when both are there, the
// leftover backup is removed. Leftover replacement folders of \a original
// (".<name>.replace-XXXXXX") are removed too, so call this only while no replacement of that item
// is running (at start-up). replaceItem() itself moves a leftover default-named backup back
// before it starts. Returns whether an item is at \a original afterwards.
bool recoverInterruptedReplacement(const QString &original, const QString &backupName = {},
                                   Error *error = nullptr);

} // namespace Platform::FileSystem
