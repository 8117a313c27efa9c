#pragma once

#include "Library/VKTProjectLibraryController.h"

#include <QByteArray>
#include <QString>

#include <optional>

/*!
    \brief The launcher's readers of the small files of the library folder: "Lock.plist" and the
    version records.

    Only a regular file (after links) is opened, so a folder, a pipe or a device at the place is
    never read (opening a pipe would wait for a writer); a file larger than the reader's limit
    reads as nothing.
*/
namespace VKTLaunchLock {

// The largest version record compared.
inline constexpr qint64 MaximumRecordFileSize = 4 * 1024;

// The bytes of the regular file at \a path, when it is at most \a maximumSize bytes long.
std::optional<QByteArray> readSmallFile(const QString &path,
                                        qint64 maximumSize = MaximumRecordFileSize);
// The lock record at \a path: empty (another user's, described as "Unknown") when the file is
// missing, unreadable, too large or not a property-list dictionary; values of the wrong type
// are left out.
VKTProjectLibraryControllerDetail::LockRecord readLockRecord(const QString &path);

} // namespace VKTLaunchLock
