/*
 * Answers questions about the volume under a path and about running processes, using statfs, stat
 * and the kernel's /proc and /sys trees. volumeInfo() first climbs to an existing item, then
 * derives the traits from the file system's magic number, the removable state from the block
 * device's sysfs folder and the sizes from block counts. No state is kept between calls, so a
 * result describes only the moment it was read.
 */
#include "Platform/FileSystem/Volume.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/FileSystemPrivate.h"
#include "Platform/Foundation/Assertions.h"

#include <QDir>

#include <cerrno>

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Platform::FileSystem {

namespace {

// File-system magic numbers that linux/magic.h may lack on older headers.
constexpr quint64 FuseMagic = 0x65735546;
constexpr quint64 Cifs = 0xFF534D42;
constexpr quint64 Smb2 = 0xFE534D42;
constexpr quint64 NineP = 0x01021997;
constexpr quint64 Ceph = 0x00C36400;
constexpr quint64 ExFat = 0x2011BAB0;
constexpr quint64 Ntfs3 = 0x7366746E;
constexpr quint64 NtfsLegacy = 0x5346544E;

// Yields false for the listed network and FUSE types and true for every other one; volumeInfo()
// stores the result unchanged as isLocal. An unlisted type therefore counts as local.
bool isNetworkOrUserSpace(quint64 type)
{
    switch (type) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case Cifs:
    case Smb2:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case NineP:
    case Ceph:
    case FuseMagic:
        return false;
    default:
        return true;
    }
}

bool isFatLike(quint64 type)
{
    return type == MSDOS_SUPER_MAGIC || type == ExFat;
}

// The sysfs folder of the block device \a device, empty when it has none.
QString sysfsFolder(dev_t device)
{
    // Major number 0 belongs to mounts without a block device, such as tmpfs.
    if (major(device) == 0)
        return {};
    // The entry, for example /sys/dev/block/8:1, is a symbolic link. Only its target path shows
    // the parent disk and a USB bus, which removableFlag() and volumeInfo() look for.
    return resolvingSymlinks(
        QStringLiteral("/sys/dev/block/%1:%2").arg(major(device)).arg(minor(device)));
}

// The "removable" flag of a disk, looked up at the partition and then at its disk.
bool removableFlag(const QString &folder)
{
    // A partition's folder lies inside its disk's folder, so sda/sda1 is tried before sda. The
    // first flag file that opens decides.
    for (const QString &candidate : { folder, Detail::parentPath(folder) }) {
        QFile flag(candidate + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

QString nearestExistingAncestor(const QString &path)
{
    QString current = QDir::cleanPath(path);
    // With only /a present, /a/b/c becomes /a/b and then /a. The root ends the walk without being
    // tested.
    while (!current.isEmpty() && current != u"/" && !exists(current))
        current = Detail::parentPath(current);
    return current.isEmpty() ? QStringLiteral("/") : current;
}

std::optional<VolumeInfo> volumeInfo(const QString &path, Error *error)
{
    VolumeInfo info;
    info.examinedPath = nearestExistingAncestor(path);
    const QByteArray native = Detail::encode(info.examinedPath);
    struct statfs fs
    {
    };
    if (::statfs(native.constData(), &fs) != 0) {
        Detail::fail(errno, info.examinedPath, Access::Read, error);
        return std::nullopt;
    }
    info.fileSystemType = quint64(fs.f_type);
    info.isLocal = isNetworkOrUserSpace(info.fileSystemType);
    info.supportsHardLinks = !isFatLike(info.fileSystemType);
    info.supportsSymbolicLinks = !isFatLike(info.fileSystemType);
    info.isCaseSensitive = !isFatLike(info.fileSystemType) && info.fileSystemType != NtfsLegacy
        && info.fileSystemType != Ntfs3;
    info.isReadOnly = fs.f_flags & ST_RDONLY;
    struct stat st
    {
    };
    // A failed stat() is not an error here: the removable and ejectable fields keep their false
    // defaults.
    if (::stat(native.constData(), &st) == 0) {
        const QString device = sysfsFolder(st.st_dev);
        if (!device.isEmpty() && exists(device)) {
            info.isEjectable = removableFlag(device);
            // A USB disk whose flag reads 0 still counts as removable, but not as ejectable.
            info.isRemovable = info.isEjectable || device.contains(u"/usb");
        }
    }
    info.isInternal = info.isLocal && !info.isRemovable;
    // Block counts are in units of f_frsize, with f_bsize used when that is zero. 1000 available
    // blocks of 4096 bytes give 4096000 free bytes.
    const quint64 unit = fs.f_frsize ? quint64(fs.f_frsize) : quint64(fs.f_bsize);
    info.freeBytes = quint64(fs.f_bavail) * unit;
    info.totalBytes = quint64(fs.f_blocks) * unit;
    return info;
}

std::optional<QSet<qint64>> processesHoldingPath(const QString &path)
{
    TAVREL_PARAMETER_ASSERT(!path.isEmpty());
    struct stat wanted
    {
    };
    // A target that stat() cannot reach gives an empty set; nullopt is kept for a /proc that
    // cannot be opened.
    if (::stat(Detail::encode(path).constData(), &wanted) != 0)
        return QSet<qint64>();
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    QSet<qint64> pids;
    while (struct dirent *entry = ::readdir(proc)) {
        bool numeric = false;
        // Entries such as "self" fail the conversion and are skipped.
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const QByteArray fdFolder = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR *fds = ::opendir(fdFolder.constData());
        if (!fds)
            continue;
        while (struct dirent *fdEntry = ::readdir(fds)) {
            if (fdEntry->d_name[0] == '.')
                continue;
            // stat() through the magic link compares the very file, whatever its path now is.
            struct stat held
            {
            };
            const QByteArray fdPath = fdFolder + '/' + fdEntry->d_name;
            // Inode numbers are unique only within one device, so both fields must match. One
            // match settles the process, and the break still reaches closedir().
            if (::stat(fdPath.constData(), &held) == 0 && held.st_dev == wanted.st_dev
                && held.st_ino == wanted.st_ino) {
                pids.insert(pid);
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return pids;
}

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends the name with a newline, which trimmed() removes.
    return QString::fromUtf8(comm.readAll()).trimmed();
}

qint64 currentProcessId()
{
    return qint64(::getpid());
}

} // namespace Platform::FileSystem
