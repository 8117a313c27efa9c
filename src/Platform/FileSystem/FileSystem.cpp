#include "Platform/FileSystem/FileSystem.h"

#include "Platform/FileSystem/FileHandle.h"
#include "Platform/FileSystem/FileSystemPrivate.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Platform::FileSystem {

using namespace Detail;

namespace {

struct timespec fromNs(qint64 ns)
{
    struct timespec ts
    {
    };
    ts.tv_sec = time_t(ns / 1000000000LL);
    ts.tv_nsec = long(ns % 1000000000LL);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000L;
        ts.tv_sec -= 1;
    }
    return ts;
}

FileType typeOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileType::Regular;
    if (S_ISDIR(mode))
        return FileType::Directory;
    if (S_ISLNK(mode))
        return FileType::SymbolicLink;
    return FileType::Other;
}

// The inode flags (FS_IOC_GETFLAGS) of a regular file or folder, or -1 where they can't be read.
long inodeFlags(const QString &path, mode_t mode)
{
    if (!S_ISREG(mode) && !S_ISDIR(mode))
        return -1;
    FileHandle fd(::open(encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid())
        return -1;
    int flags = 0;
    if (::ioctl(fd.fd(), FS_IOC_GETFLAGS, &flags) != 0)
        return -1;
    return flags;
}

// Removes everything inside the open folder \a dirFd; remembers the first error in \a firstErrno.
void removeContents(int dirFd, const QString &dirPath, int &firstErrno)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0) {
        if (!firstErrno)
            firstErrno = errno;
        return;
    }
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        if (!firstErrno)
            firstErrno = errno;
        ::close(listFd);
        return;
    }
    QList<QByteArray> names;
    while (struct dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);

    bool ownerAccessRestored = false;
    for (const QByteArray &name : std::as_const(names)) {
        const QString childPath = dirPath + u'/' + QFile::decodeName(name);
        struct stat st
        {
        };
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && !firstErrno)
                firstErrno = errno;
            continue;
        }
        int flags = 0;
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW: if the entry was swapped for a symlink since fstatat, the open fails and
            // the link itself is unlinked below, never followed.
            FileHandle child(
                ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.isValid()) {
                removeContents(child.fd(), childPath, firstErrno);
                flags = AT_REMOVEDIR;
            } else if (errno == EACCES
                       && ::fchmodat(dirFd, name.constData(), (st.st_mode & 07777) | S_IRWXU,
                                     AT_SYMLINK_NOFOLLOW)
                           == 0) {
                FileHandle retry(::openat(dirFd, name.constData(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (retry.isValid())
                    removeContents(retry.fd(), childPath, firstErrno);
                flags = AT_REMOVEDIR;
            } else if (errno != ELOOP && errno != ENOTDIR) {
                flags = AT_REMOVEDIR;
            }
        }
        if (::unlinkat(dirFd, name.constData(), flags) == 0)
            continue;
        int err = errno;
        if ((err == EACCES || err == EPERM) && !ownerAccessRestored) {
            // A folder without owner write permission: give it back and try once more.
            ownerAccessRestored = true;
            struct stat dirSt
            {
            };
            if (::fstat(dirFd, &dirSt) == 0
                && ::fchmod(dirFd, (dirSt.st_mode & 07777) | S_IRWXU) == 0
                && ::unlinkat(dirFd, name.constData(), flags) == 0)
                continue;
            err = errno;
        }
        if (err != ENOENT && !firstErrno) {
            firstErrno = err;
            TAVREL_LOG(lcPlatformFileSystem, Debug)
                << "Could not remove" << childPath << std::strerror(err);
        }
    }
}

int currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const int mask = line.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    return mask;
            }
        }
    }
    return 022;
}

QString xdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + u'/' + fallbackBelowHome;
}

// A folder of the user-dirs settings (XDG_DOCUMENTS_DIR, ...), else \a fallbackBelowHome.
QString userDirectory(QStandardPaths::StandardLocation location, const QString &fallbackBelowHome)
{
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QDir::homePath() + u'/' + fallbackBelowHome : path;
}

} // namespace

// --- Errors -------------------------------------------------------------------------------------

Error fileError(int errnoValue, const QString &path, Access access)
{
    qint64 code = access == Access::Read ? FileReadUnknownError : FileWriteUnknownError;
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        code = access == Access::Read ? FileReadNoSuchFileError : FileNoSuchFileError;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        code = access == Access::Read ? FileReadNoPermissionError : FileWriteNoPermissionError;
        break;
    case EEXIST:
        code = FileWriteFileExistsError;
        break;
    case ENOSPC:
    case EDQUOT:
        code = FileWriteOutOfSpaceError;
        break;
    default:
        break;
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(errnoValue));
    const QString name = lastComponent(path);
    QString description;
    if (name.isEmpty())
        description = QStringLiteral("The operation couldn’t be completed. %1").arg(reason);
    else if (access == Access::Read)
        description = QStringLiteral("The file “%1” couldn’t be opened: %2").arg(name, reason);
    else if (access == Access::Write)
        description = QStringLiteral("The file “%1” couldn’t be saved: %2").arg(name, reason);
    else
        description
            = QStringLiteral("The operation on “%1” couldn’t be completed: %2").arg(name, reason);
    QVariantMap info;
    info.insert(LocalizedDescriptionKey, description);
    if (!path.isEmpty())
        info.insert(FilePathErrorKey, path);
    info.insert(UnderlyingErrorKey, QVariant::fromValue(Error::posix(errnoValue, path)));
    return Error(CocoaErrorDomain, code, info);
}

int posixCode(const Error &error)
{
    for (Error e = error; !e.isNull(); e = e.underlyingError()) {
        if (e.domain() == POSIXErrorDomain)
            return int(e.code());
    }
    return 0;
}

bool isCrossDeviceError(const Error &error)
{
    return posixCode(error) == CrossDeviceErrno;
}

// --- Queries ------------------------------------------------------------------------------------

QDateTime FileAttributes::modificationDate() const
{
    return QDateTime::fromMSecsSinceEpoch(modificationTimeNs / 1000000, Qt::UTC);
}

QString FileAttributes::description() const
{
    static const char *const typeNames[] = { "Regular", "Directory", "SymbolicLink", "Other" };
    return QStringLiteral("{type = %1; size = %2; modified = %3; permissions = %4; immutable = %5; "
                          "device = %6; inode = %7; links = %8; owner = %9}")
        .arg(QLatin1StringView(typeNames[int(type)]))
        .arg(size)
        .arg(modificationDate().toString(Qt::ISODateWithMs))
        .arg(permissions, 4, 8, QLatin1Char('0'))
        .arg(immutable ? QStringLiteral("YES") : QStringLiteral("NO"))
        .arg(device)
        .arg(inode)
        .arg(linkCount)
        .arg(ownerId);
}

bool exists(const QString &path)
{
    struct stat st
    {
    };
    return !path.isEmpty() && ::lstat(encode(path).constData(), &st) == 0;
}

bool exists(const QString &path, bool *isDirectory)
{
    struct stat st
    {
    };
    const bool found = !path.isEmpty() && ::stat(encode(path).constData(), &st) == 0;
    if (isDirectory)
        *isDirectory = found && S_ISDIR(st.st_mode);
    return found;
}

bool isDirectory(const QString &path)
{
    bool folder = false;
    return exists(path, &folder) && folder;
}

std::optional<FileAttributes> attributes(const QString &path, Error *error)
{
    struct statx st
    {
    };
    if (::statx(AT_FDCWD, encode(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS | STATX_BTIME, &st)
        != 0) {
        fail(errno, path, Access::Read, error);
        return std::nullopt;
    }
    FileAttributes result;
    result.type = typeOfMode(st.stx_mode);
    result.size = quint64(st.stx_size);
    result.modificationTimeNs = qint64(st.stx_mtime.tv_sec) * 1000000000LL + st.stx_mtime.tv_nsec;
    result.permissions = quint32(st.stx_mode & 07777);
    result.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    result.inode = quint64(st.stx_ino);
    result.linkCount = quint64(st.stx_nlink);
    result.ownerId = quint32(st.stx_uid);
    if (st.stx_mask & STATX_BTIME)
        result.creationTimeNs = qint64(st.stx_btime.tv_sec) * 1000000000LL + st.stx_btime.tv_nsec;
    if (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) {
        result.immutable = st.stx_attributes & STATX_ATTR_IMMUTABLE;
    } else {
        // The file system does not report the flag through statx: ask the inode itself.
        const long flags = inodeFlags(path, st.stx_mode);
        result.immutable = flags >= 0 && (flags & FS_IMMUTABLE_FL);
    }
    return result;
}

std::optional<QByteArray> fileResourceIdentifier(const QString &path, Error *error)
{
    struct stat st
    {
    };
    if (::lstat(encode(path).constData(), &st) != 0) {
        fail(errno, path, Access::Read, error);
        return std::nullopt;
    }
    QByteArray identifier(16, '\0');
    qToLittleEndian<quint64>(quint64(st.st_dev), identifier.data());
    qToLittleEndian<quint64>(quint64(st.st_ino), identifier.data() + 8);
    return identifier;
}

// --- Changing attributes ------------------------------------------------------------------------

bool setModificationTime(const QString &path, qint64 modificationTimeNs, Error *error)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = fromNs(modificationTimeNs);
    if (::utimensat(AT_FDCWD, encode(path).constData(), times, 0) != 0)
        return fail(errno, path, Access::Write, error);
    return true;
}

bool setModificationDate(const QString &path, const QDateTime &date, Error *error)
{
    return setModificationTime(path, date.toMSecsSinceEpoch() * 1000000LL, error);
}

bool setPermissions(const QString &path, quint32 permissions, Error *error)
{
    if (::chmod(encode(path).constData(), mode_t(permissions & 07777)) != 0)
        return fail(errno, path, Access::Write, error);
    return true;
}

bool clearImmutable(const QString &path, Error *error)
{
    const QByteArray native = encode(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0)
        return fail(errno, path, Access::Write, error);
    if (S_ISLNK(st.st_mode))
        return true; // links carry neither flag nor permissions of their own
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        FileHandle fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        int flags = 0;
        if (fd.isValid() && ::ioctl(fd.fd(), FS_IOC_GETFLAGS, &flags) == 0
            && (flags & FS_IMMUTABLE_FL)) {
            flags &= ~FS_IMMUTABLE_FL;
            if (::ioctl(fd.fd(), FS_IOC_SETFLAGS, &flags) != 0)
                return fail(errno, path, Access::Write, error);
        }
    }
    if (!(st.st_mode & S_IWUSR) && ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return fail(errno, path, Access::Write, error);
    return true;
}

std::optional<QStringList> extendedAttributeNames(const QString &path, Error *error)
{
    const QByteArray native = encode(path);
    for (;;) {
        const ssize_t size = ::llistxattr(native.constData(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP)
                return QStringList();
            fail(errno, path, Access::Read, error);
            return std::nullopt;
        }
        QByteArray names(qsizetype(size), '\0');
        const ssize_t got = size ? ::llistxattr(native.constData(), names.data(), size_t(size)) : 0;
        if (got < 0 && errno == ERANGE)
            continue; // attributes were added in between
        if (got < 0) {
            fail(errno, path, Access::Read, error);
            return std::nullopt;
        }
        QStringList result;
        for (const QByteArray &name : names.left(qsizetype(got)).split('\0'))
            if (!name.isEmpty())
                result.append(QString::fromUtf8(name));
        return result;
    }
}

// --- Folders ------------------------------------------------------------------------------------

bool ensureDirectory(const QString &path, Error *error)
{
    bool folder = false;
    if (exists(path, &folder)) {
        if (folder)
            return true;
        QVariantMap info;
        info.insert(FilePathErrorKey, path);
        return setError(
            error,
            Error::make(ModelErrorDomain, ExpectedFolderFoundFileError,
                        QStringLiteral("Expected a folder, found a file (%1).").arg(path), info));
    }
    if (path.isEmpty())
        return fail(ENOENT, path, Access::Write, error);
    // Create each missing component in turn; EEXIST from a racing creator is fine as long as a
    // folder is there afterwards.
    const QString clean = QDir::cleanPath(path);
    QStringList created;
    qsizetype from = 1;
    while (from <= clean.size()) {
        qsizetype slash = clean.indexOf(u'/', from);
        if (slash < 0)
            slash = clean.size();
        const QString prefix = clean.left(slash);
        from = slash + 1;
        if (prefix.isEmpty())
            continue;
        if (::mkdir(encode(prefix).constData(), 0777) != 0) {
            const int err = errno;
            if (err == EEXIST && isDirectory(prefix))
                continue;
            return fail(err == EEXIST ? ENOTDIR : err, prefix, Access::Write, error);
        }
        created.append(prefix);
    }
    // A new folder's name lives in its parent: sync each parent that gained one, so that files
    // made durable inside the new folders later are not lost with the folders after a crash.
    for (const QString &folder : std::as_const(created))
        if (!syncPath(parentPath(folder), true, error))
            return false;
    return true;
}

std::optional<QStringList> contentsOfDirectory(const QString &path, bool includeHidden,
                                               Error *error)
{
    DIR *dir = ::opendir(encode(path).constData());
    if (!dir) {
        fail(errno, path, Access::Read, error);
        return std::nullopt;
    }
    QStringList names;
    for (;;) {
        errno = 0; // readdir() reports errors only through errno
        const struct dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..")
            continue;
        if (!includeHidden && name.startsWith(u'.'))
            continue;
        names.append(name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        fail(err, path, Access::Read, error);
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// --- Copy, move, remove, link -------------------------------------------------------------------

bool copyItem(const QString &source, const QString &destination, Error *error)
{
    if (exists(destination))
        return fail(EEXIST, destination, Access::Write, error);
    if (isSameOrInside(destination, source))
        return fail(EINVAL, destination, Access::Write, error);
    Error copyError;
    if (copyTree(source, destination, false, CopyPurpose::Copy, &copyError))
        return true;
    if (exists(destination))
        removeItem(destination);
    return setError(error, copyError);
}

bool moveItem(const QString &source, const QString &destination, Error *error)
{
    Error renameError;
    if (renameNoReplace(source, destination, &renameError))
        return true;
    if (!isCrossDeviceError(renameError))
        return setError(error, renameError);

    // Across volumes: a complete, synced copy under a temporary name beside the destination, then
    // one rename into place; the source goes only after that.
    const QString parent = parentPath(destination);
    QByteArray templ = encode(parent + QStringLiteral("/.") + lastComponent(destination)
                              + QStringLiteral(".move-XXXXXX"));
    if (!::mkdtemp(templ.data()))
        return fail(errno, parent, Access::Write, error);
    const QString staging = QFile::decodeName(templ);
    const QString staged = staging + u'/' + lastComponent(destination);
    Error stepError;
    const bool placed = copyTree(source, staged, true, CopyPurpose::Move, &stepError)
        && syncPath(staging, true, &stepError) && renameNoReplace(staged, destination, &stepError)
        && syncPath(parent, true, &stepError);
    removeItem(staging);
    if (!placed)
        return setError(error, stepError);
    if (!removeItem(source, &stepError)) {
        TAVREL_LOG(lcPlatformFileSystem, Warning)
            << "Moved" << source << "to" << destination
            << "but could not remove the source:" << stepError.debugDescription();
        return setError(error, stepError);
    }
    return true;
}

bool removeItem(const QString &path, Error *error)
{
    const QByteArray native = encode(path);
    struct stat st
    {
    };
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0)
        return fail(path.isEmpty() ? ENOENT : errno, path, Access::Write, error);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(native.constData()) != 0)
            return fail(errno, path, Access::Write, error);
        return true;
    }
    int firstErrno = 0;
    {
        FileHandle dir(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir.isValid() && errno == EACCES
            && ::fchmodat(AT_FDCWD, native.constData(), (st.st_mode & 07777) | S_IRWXU,
                          AT_SYMLINK_NOFOLLOW)
                == 0)
            dir = FileHandle(
                ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.isValid())
            removeContents(dir.fd(), path, firstErrno);
        else
            firstErrno = errno;
    }
    if (::rmdir(native.constData()) != 0 && !firstErrno)
        firstErrno = errno;
    if (firstErrno)
        return fail(firstErrno, path, Access::Write, error);
    return true;
}

bool linkItem(const QString &source, const QString &destination, Error *error)
{
    if (::link(encode(source).constData(), encode(destination).constData()) != 0)
        return fail(errno, destination, Access::Write, error);
    return true;
}

bool createSymbolicLink(const QString &path, const QString &target, Error *error)
{
    if (::symlink(encode(target).constData(), encode(path).constData()) != 0)
        return fail(errno, path, Access::Write, error);
    return true;
}

// --- Reading and writing ------------------------------------------------------------------------

std::optional<QByteArray> readFile(const QString &path, Error *error)
{
    FileHandle fd(::open(encode(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid()) {
        fail(errno, path, Access::Read, error);
        return std::nullopt;
    }
    struct stat st
    {
    };
    if (::fstat(fd.fd(), &st) != 0) {
        fail(errno, path, Access::Read, error);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(EISDIR, path, Access::Read, error);
        return std::nullopt;
    }
    QByteArray data;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.fd(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, path, Access::Read, error);
            return std::nullopt;
        }
        if (got == 0)
            break;
        data.append(buffer, qsizetype(got));
    }
    ::posix_fadvise(fd.fd(), 0, 0, POSIX_FADV_DONTNEED);
    return data;
}

namespace {

// A file written with its sync deferred, and the folder whose stores name it.
struct DeferredWrite
{
    QString path;
    QString scope;
};

// The files written with their sync deferred, in the order written.
struct DeferredWrites
{
    QMutex mutex;
    QList<DeferredWrite> writes;
    std::atomic<qsizetype> count { 0 };
};

DeferredWrites &deferredWrites()
{
    static DeferredWrites writes;
    return writes;
}

// Creates a new file named ".<name>.XXXXXX" in \a parent (the X random letters and digits) with
// \a mode, which the kernel masks with the umask; \a made gets its encoded path. Invalid with
// errno set when no such file could be made.
FileHandle createTemporaryBeside(const QString &parent, const QString &name, mode_t mode,
                                 QByteArray *made)
{
    static constexpr char letters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray stem = encode(parent + QStringLiteral("/.") + name + u'.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        quint64 bits = QRandomGenerator::global()->generate64();
        QByteArray candidate = stem;
        for (int i = 0; i < 6; ++i, bits /= 62)
            candidate += letters[bits % 62];
        const int fd = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *made = std::move(candidate);
            return FileHandle(fd);
        }
        if (errno != EEXIST)
            return FileHandle(-1);
    }
    errno = EEXIST;
    return FileHandle(-1);
}

bool writeAtomically(const QByteArray &data, const QString &path, const QString *deferScope,
                     Error *error)
{
    const QString parent = parentPath(path);
    const QString name = lastComponent(path);
    if (name.isEmpty())
        return fail(EINVAL, path, Access::Write, error);

    // A new file gets its mode from the kernel at creation (0666 less the umask, read there
    // rather than from /proc for every write). An existing target's mode is kept: its
    // replacement is made private and given that mode once written, so that the bytes of a
    // private file are never readable by others on the way.
    std::optional<mode_t> keptMode;
    struct stat existing
    {
    };
    if (::stat(encode(path).constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(EISDIR, path, Access::Write, error);
        keptMode = existing.st_mode & 07777;
    }

    if (const int fault = injectedFault(FaultStep::CreateTemporaryFile, path))
        return fail(fault, path, Access::Write, error);
    QByteArray templ;
    FileHandle fd = createTemporaryBeside(parent, name, keptMode ? 0600 : 0666, &templ);
    if (!fd.isValid())
        return fail(errno, path, Access::Write, error);
    const QString temporary = QFile::decodeName(templ);

    Error stepError;
    auto step = [&](FaultStep faultStep, const std::function<bool()> &action) {
        if (const int fault = injectedFault(faultStep, path)) {
            stepError = fileError(fault, path, Access::Write);
            return false;
        }
        return action();
    };
    const bool deferSync = deferScope != nullptr;
    const auto sync = [&] {
        if (!deferSync)
            return step(FaultStep::SyncFile, [&] { return fd.synchronize(&stepError); });
        // The write-back starts now, so that the later sync mostly finds it done.
        ::sync_file_range(fd.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
        return true;
    };
    const bool written = step(FaultStep::WriteData,
                              [&] {
                                  if (!fd.writeAll(data, &stepError))
                                      return false;
                                  if (keptMode && ::fchmod(fd.fd(), *keptMode) != 0) {
                                      stepError = fileError(errno, path, Access::Write);
                                      return false;
                                  }
                                  return true;
                              })
        && sync() && fd.close(&stepError)
        && renameAt(FaultStep::RenameIntoPlace, temporary, path, &stepError);
    if (!written) {
        ::unlink(templ.constData());
        return setError(error, stepError.withUserInfoValue(FilePathErrorKey, path));
    }
    if (deferSync) {
        DeferredWrites &writes = deferredWrites();
        const QMutexLocker locker(&writes.mutex);
        writes.writes.append({ path, *deferScope });
        writes.count = writes.writes.size();
        return true;
    }
    // The new content is in place; a failed folder sync means it may not survive a crash.
    return syncPath(parent, true, error);
}

} // namespace

bool writeDataAtomically(const QByteArray &data, const QString &path, Error *error)
{
    return writeAtomically(data, path, nullptr, error);
}

bool writeDataAtomicallyDeferringSync(const QByteArray &data, const QString &path,
                                      const QString &scope, Error *error)
{
    return writeAtomically(data, path, &scope, error);
}

qsizetype deferredWriteCount()
{
    return deferredWrites().count;
}

namespace {

// True when \a scope is \a within or a folder holding it.
bool scopeHolds(const QString &scope, const QString &within)
{
    return within == scope
        || (within.startsWith(scope) && (scope.endsWith(u'/') || within.at(scope.size()) == u'/'));
}

// True for the errors that tell a path can no longer be reached, whatever is retried.
bool isUnreachable(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
    case ENAMETOOLONG:
    case ESTALE:
    case ENODEV:
    case ENXIO:
        return true;
    default:
        return false;
    }
}

// 0 when \a path is synced, else the error's number.
int syncError(const QString &path, bool isFolder)
{
    if (const int fault
        = injectedFault(isFolder ? FaultStep::SyncFolder : FaultStep::SyncFile, path))
        return fault;
    FileHandle fd(::open(encode(path).constData(),
                         (isFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC));
    if (!fd.isValid())
        return errno;
    if (::fsync(fd.fd()) != 0)
        return errno;
    return 0;
}

// What syncEach() gives a deferred file no longer there.
constexpr int removedSinceWritten = -1;

// The results of \a sync for 0 … \a count − 1, in that order. Syncs wait on the disk, which
// takes several at once, so a long list is worked through by a few threads; the calling thread
// does all of it when no thread can be started.
std::vector<int> syncEach(qsizetype count, const std::function<int(qsizetype)> &sync)
{
    std::vector<int> results(size_t(count), 0);
    constexpr qsizetype perThread = 32;
    constexpr qsizetype mostThreads = 4;
    const qsizetype helpers = std::min(mostThreads, count / perThread) - 1;
    std::atomic<qsizetype> next { 0 };
    const auto work = [&] {
        for (qsizetype i = next++; i < count; i = next++)
            results[size_t(i)] = sync(i);
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max<qsizetype>(helpers, 0)));
    for (qsizetype i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
    return results;
}

} // namespace

bool syncDeferredWrites(const QString &within, Error *error)
{
    DeferredWrites &writes = deferredWrites();
    if (writes.count == 0)
        return true;
    // One sync at a time: a second caller waits until the files listed before it are durable.
    static QMutex syncing;
    const QMutexLocker syncLocker(&syncing);
    QList<DeferredWrite> mine;
    {
        const QMutexLocker locker(&writes.mutex);
        QList<DeferredWrite> others;
        for (DeferredWrite &write : writes.writes)
            (scopeHolds(write.scope, within) ? mine : others).append(std::move(write));
        writes.writes = std::move(others);
        writes.count = writes.writes.size();
    }
    if (mine.isEmpty())
        return true;
    const auto keep = [&](const QList<DeferredWrite> &left) {
        const QMutexLocker locker(&writes.mutex);
        writes.writes = left + writes.writes;
        writes.count = writes.writes.size();
    };
    QList<DeferredWrite> left; // not synced, listed again
    QList<DeferredWrite> synced; // synced, durable once their folder is
    QStringList folders;
    QSet<QString> seen;
    Error firstError;
    // A file removed since (the run that wrote it did not complete) needs no sync.
    const std::vector<int> fileResults = syncEach(mine.size(), [&](qsizetype i) {
        struct stat st
        {
        };
        if (::lstat(encode(mine.at(i).path).constData(), &st) != 0)
            return errno == ENOENT ? removedSinceWritten : errno;
        return syncError(mine.at(i).path, false);
    });
    for (qsizetype i = 0; i < mine.size(); ++i) {
        DeferredWrite &write = mine[i];
        const int failed = fileResults[size_t(i)];
        if (failed == removedSinceWritten)
            continue;
        if (failed != 0) {
            // One that cannot be reached any more leaves the list (retrying cannot help); one
            // that failed otherwise (an I/O error, a full disk) stays for the next call.
            if (firstError.isNull())
                firstError = fileError(failed, write.path, Access::Write);
            if (!isUnreachable(failed))
                left.append(std::move(write));
            continue;
        }
        const QString folder = parentPath(write.path);
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders.append(folder);
        }
        synced.append(std::move(write));
    }
    const std::vector<int> folderResults
        = syncEach(folders.size(), [&](qsizetype i) { return syncError(folders.at(i), true); });
    QSet<QString> done;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString &folder = folders.at(i);
        const int failed = folderResults[size_t(i)];
        if (failed != 0 && firstError.isNull())
            firstError = fileError(failed, folder, Access::Write);
        // The files of a synced folder are durable; those of a folder that can no longer be
        // reached leave the list with the error; the others stay listed.
        if (failed == 0 || isUnreachable(failed))
            done.insert(folder);
    }
    if (done.size() < folders.size())
        synced.removeIf(
            [&](const DeferredWrite &write) { return done.contains(parentPath(write.path)); });
    else
        synced.clear();
    left += synced;
    if (!left.isEmpty())
        keep(left);
    if (!firstError.isNull())
        return setError(error, firstError);
    return true;
}

// --- Paths --------------------------------------------------------------------------------------

QString resolvingSymlinks(const QString &path)
{
    if (path.isEmpty())
        return {};
    std::error_code ec;
    const std::filesystem::path resolved
        = std::filesystem::weakly_canonical(std::filesystem::path(encode(path).toStdString()), ec);
    QString result = ec
        ? QDir::cleanPath(path)
        : QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(resolved.string())));
    return result;
}

QString resolvingSymlinksIncludingPrivate(const QString &path)
{
    const QString resolved = resolvingSymlinks(path);
    static const QStringList privateFolders { QStringLiteral("tmp"), QStringLiteral("var"),
                                              QStringLiteral("etc") };
    if (!resolved.startsWith(u'/'))
        return resolved;
    const QString first = resolved.mid(1).section(u'/', 0, 0);
    if (!privateFolders.contains(first))
        return resolved;
    if (!isDirectory(QStringLiteral("/private/") + first))
        return resolved;
    return QStringLiteral("/private") + resolved;
}

QString userFolder(UserFolder folder)
{
    QString path;
    switch (folder) {
    case UserFolder::Home:
        path = QDir::homePath();
        break;
    case UserFolder::ApplicationSupport:
        path = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
        break;
    case UserFolder::Caches:
        path = xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
        break;
    case UserFolder::Preferences:
        path = xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
        break;
    case UserFolder::Logs:
        path = xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
        break;
    case UserFolder::Documents:
        path = userDirectory(QStandardPaths::DocumentsLocation, QStringLiteral("Documents"));
        break;
    case UserFolder::Desktop:
        path = userDirectory(QStandardPaths::DesktopLocation, QStringLiteral("Desktop"));
        break;
    case UserFolder::Temporary: {
        // $TMPDIR as the C library's temporary-file functions take it (QDir::tempPath() would
        // silently fall back to /tmp when it does not exist).
        const QString value = qEnvironmentVariable("TMPDIR");
        path = !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QStringLiteral("/tmp");
        break;
    }
    }
    return resolvingSymlinks(path);
}

// --- Shared helpers -----------------------------------------------------------------------------

namespace Detail {

bool fail(int errnoValue, const QString &path, Access access, Error *error)
{
    return setError(error, fileError(errnoValue, path, access));
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

bool syncPath(const QString &path, bool isFolder, Error *error)
{
    if (const int failed = syncError(path, isFolder))
        return fail(failed, path, Access::Write, error);
    return true;
}

namespace {

// Plain reads and writes from \a offset of \a from on, up to \a length bytes (to the end when
// negative), written at the same offsets of \a to.
bool streamFileData(int from, int to, off_t offset, off_t length)
{
    char buffer[65536];
    while (length != 0) {
        const size_t want
            = length < 0 || length > off_t(sizeof buffer) ? sizeof buffer : size_t(length);
        const ssize_t got = ::pread(from, buffer, want, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer + done, size_t(got - done), offset + done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
        offset += got;
        if (length > 0)
            length -= got;
    }
    return true;
}

// Copies \a length bytes at \a offset (to the end when negative) in the kernel where it can
// (copy_file_range), with plain reads and writes where it is refused.
bool copyFileRange(int from, int to, off_t offset, off_t length)
{
    while (length != 0) {
        loff_t in = offset;
        loff_t out = offset;
        const size_t want
            = length < 0 || length > (off_t(1) << 30) ? size_t(1) << 30 : size_t(length);
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, want, 0);
        if (copied == 0)
            return true; // the end of the file came first
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
                return streamFileData(from, to, offset, length);
            return false;
        }
        offset += copied;
        if (length > 0)
            length -= copied;
    }
    return true;
}

// Copies the bytes of the regular file \a from into the empty file \a to. A clone (FICLONE)
// where the file system shares extents; otherwise only the data extents are copied
// (SEEK_DATA/SEEK_HOLE), so a hole of the source stays a hole of the copy instead of being
// written as zero blocks. A file that grows while it is copied is copied to the end it has then.
bool copyFileData(int from, int to)
{
    if (::ioctl(to, FICLONE, from) == 0)
        return true;
    struct stat st
    {
    };
    if (::fstat(from, &st) != 0)
        return false;
    // Files whose size says nothing (some virtual files read as text of size 0) are read to
    // their end.
    if (st.st_size == 0)
        return copyFileRange(from, to, 0, -1);
    off_t offset = 0;
    for (;;) {
        const off_t data = ::lseek(from, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // nothing but a hole up to the end
            if (errno == EINVAL || errno == EOPNOTSUPP)
                return copyFileRange(from, to, offset, -1);
            return false;
        }
        const off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0)
            return false;
        if (hole <= data)
            break;
        if (!copyFileRange(from, to, data, hole - data))
            return false;
        offset = hole;
    }
    // A hole at the end has no data extent to write: the size makes it.
    if (::fstat(from, &st) != 0)
        return false;
    struct stat written
    {
    };
    if (::fstat(to, &written) != 0)
        return false;
    return written.st_size >= st.st_size || ::ftruncate(to, st.st_size) == 0;
}

// The error of a copy asked to reproduce the symbolic link at \a path.
Error symbolicLinkCopyError(const QString &path)
{
    QVariantMap info;
    info.insert(LocalizedDescriptionKey,
                QStringLiteral("The item “%1” couldn’t be copied because it is a symbolic link.")
                    .arg(lastComponent(path)));
    info.insert(FilePathErrorKey, path);
    info.insert(UnderlyingErrorKey, QVariant::fromValue(Error::posix(ELOOP, path)));
    return Error(CocoaErrorDomain, FileReadUnknownError, info);
}

struct CopyPlan
{
    bool synchronize = false;
    CopyPurpose purpose = CopyPurpose::Copy;
    mode_t fileMode = 0644;
    mode_t folderMode = 0755;
    std::function<bool(const QString &)> share;
};

// Links the regular file \a from (lstat \a st) at \a to when the plan shares it and the link
// would look as a copy does: this user's file with the copy's mode. False leaves nothing at
// \a to, and the file is copied.
bool linkSharedFile(const QString &source, const QByteArray &from, const QByteArray &to,
                    const struct stat &st, const CopyPlan &plan)
{
    if (!plan.share || plan.purpose != CopyPurpose::Copy || st.st_uid != ::geteuid()
        || (st.st_mode & 07777) != (plan.fileMode & (st.st_mode | 0600)) || !plan.share(source))
        return false;
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    // link() does not follow a symbolic link: a file swapped for one since the lstat would be
    // reproduced as that link. Only the very file the lstat saw may stay.
    struct stat linked
    {
    };
    if (::lstat(to.constData(), &linked) == 0 && S_ISREG(linked.st_mode)
        && linked.st_dev == st.st_dev && linked.st_ino == st.st_ino)
        return true;
    ::unlink(to.constData());
    return false;
}

bool copyTreeItem(const QString &source, const QString &destination, const CopyPlan &plan, bool top,
                  Error *error)
{
    if (const int fault = injectedFault(FaultStep::CopyItem, source))
        return fail(fault, destination, Access::Write, error);
    const QByteArray from = encode(source);
    const QByteArray to = encode(destination);
    struct stat st
    {
    };
    if (::lstat(from.constData(), &st) != 0)
        return fail(errno, source, Access::Read, error);
    const struct timespec times[2] = { st.st_atim, st.st_mtim };
    const bool keep = plan.purpose == CopyPurpose::Move;

    if (S_ISLNK(st.st_mode)) {
        if (!keep) {
            // A link would point the copy at whatever it names, inside the tree or not.
            if (top)
                return setError(error, symbolicLinkCopyError(source));
            TAVREL_LOG(lcPlatformFileSystem, Warning).noquote()
                << QStringLiteral("Leaving the symbolic link %1 out of the copy").arg(source);
            return true;
        }
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return fail(errno, source, Access::Read, error);
        target.truncate(qsizetype(length));
        if (::symlink(target.constData(), to.constData()) != 0)
            return fail(errno, destination, Access::Write, error);
        ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }

    if (S_ISREG(st.st_mode)) {
        // A shared file's bytes were made durable by whoever wrote them; the folder's sync below
        // makes the new name durable.
        if (linkSharedFile(source, from, to, st, plan))
            return true;
        FileHandle in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.isValid())
            return fail(errno, source, Access::Read, error);
        FileHandle out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.isValid())
            return fail(errno, destination, Access::Write, error);
        if (!copyFileData(in.fd(), out.fd()))
            return fail(errno, destination, Access::Write, error);
        // Never wider than the source: a file kept from others stays so.
        if (::fchmod(out.fd(), keep ? st.st_mode & 07777 : plan.fileMode & (st.st_mode | 0600))
            != 0)
            return fail(errno, destination, Access::Write, error);
        if (::futimens(out.fd(), times) != 0)
            return fail(errno, destination, Access::Write, error);
        if (plan.synchronize) {
            if (const int fault = injectedFault(FaultStep::SyncFile, destination))
                return fail(fault, destination, Access::Write, error);
            if (!out.synchronize(error))
                return false;
        }
        return out.close(error);
    }

    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0)
            return fail(errno, destination, Access::Write, error);
        const std::optional<QStringList> names = contentsOfDirectory(source, true, error);
        if (!names)
            return false;
        for (const QString &name : *names) {
            if (!copyTreeItem(source + u'/' + name, destination + u'/' + name, plan, false, error))
                return false;
        }
        // Never wider than the source either.
        if (::chmod(to.constData(),
                    keep ? st.st_mode & 07777 : plan.folderMode & (st.st_mode | 0700))
            != 0)
            return fail(errno, destination, Access::Write, error);
        if (::utimensat(AT_FDCWD, to.constData(), times, 0) != 0)
            return fail(errno, destination, Access::Write, error);
        return !plan.synchronize || syncPath(destination, true, error);
    }

    // Sockets, pipes and device nodes are not copied.
    return fail(EOPNOTSUPP, source, Access::Read, error);
}

} // namespace

bool copyTree(const QString &source, const QString &destination, bool synchronize,
              CopyPurpose purpose, Error *error)
{
    return copyTree(source, destination, synchronize, purpose, {}, error);
}

bool copyTree(const QString &source, const QString &destination, bool synchronize,
              CopyPurpose purpose, const std::function<bool(const QString &)> &share, Error *error)
{
    CopyPlan plan;
    plan.synchronize = synchronize;
    plan.purpose = purpose;
    plan.share = share;
    if (purpose == CopyPurpose::Copy) {
        const mode_t mask = mode_t(currentUmask());
        plan.fileMode = 0644 & ~mask;
        plan.folderMode = 0755 & ~mask;
    }
    return copyTreeItem(source, destination, plan, true, error);
}

bool isSameOrInside(const QString &inner, const QString &outer)
{
    const QString resolvedInner = resolvingSymlinks(inner);
    const QString resolvedOuter = resolvingSymlinks(outer);
    return resolvedInner == resolvedOuter
        || resolvedInner.startsWith(resolvedOuter == u"/" ? resolvedOuter : resolvedOuter + u'/');
}

bool renameNoReplace(const QString &from, const QString &to, Error *error)
{
    const QByteArray source = encode(from);
    const QByteArray target = encode(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return fail(err, err == EEXIST ? to : from, Access::Write, error);
    // The file system does not know the flag: check, then rename.
    struct stat st
    {
    };
    if (::lstat(target.constData(), &st) == 0)
        return fail(EEXIST, to, Access::Write, error);
    if (::rename(source.constData(), target.constData()) != 0)
        return fail(errno, from, Access::Write, error);
    return true;
}

bool renameAt(FaultStep step, const QString &from, const QString &to, Error *error)
{
    if (const int fault = injectedFault(step, to))
        return fail(fault, to, Access::Write, error);
    if (::rename(encode(from).constData(), encode(to).constData()) != 0)
        return fail(errno, to, Access::Write, error);
    return true;
}

} // namespace Detail

} // namespace Platform::FileSystem
