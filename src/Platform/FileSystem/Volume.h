#pragma once

#include "Platform/Foundation/Error.h"

#include <QSet>
#include <QString>

#include <optional>

namespace Platform::FileSystem {

/*!
    \brief What the volume of a place in the file system offers (statfs).
*/
struct VolumeInfo
{
    QString examinedPath; // the nearest existing item that was examined
    quint64 fileSystemType = 0; // statfs f_type magic
    bool isLocal = true; // false for network and user-space (FUSE) file systems
    bool supportsHardLinks = true;
    bool supportsSymbolicLinks = true;
    bool isCaseSensitive = true;
    bool isReadOnly = false;
    // From the block device's sysfs entry (its "removable" flag, or a USB bus in its device path);
    // volumes without a block device (tmpfs, overlay, network) are neither removable nor
    // ejectable, and internal when local.
    bool isRemovable = false;
    bool isEjectable = false;
    bool isInternal = true;
    quint64 freeBytes = 0; // available to unprivileged users
    quint64 totalBytes = 0;
};

// The nearest existing item at or above \a path: the path itself, else its parents one after
// another, up to the root.
QString nearestExistingAncestor(const QString &path);

// The volume of the nearest existing item at or above \a path, or nothing with the error.
std::optional<VolumeInfo> volumeInfo(const QString &path, Error *error = nullptr);

// The processes that have the file at \a path open (any open descriptor of theirs resolves to
// it), found by scanning /proc/<pid>/fd. Processes whose descriptors cannot be read (other users'
// processes without privilege) are left out. Nothing when /proc cannot be read at all.
// \a path must not be empty.
std::optional<QSet<qint64>> processesHoldingPath(const QString &path);

// The name of process \a pid (/proc/<pid>/comm), empty when there is no such process.
QString processName(qint64 pid);
qint64 currentProcessId();

} // namespace Platform::FileSystem
