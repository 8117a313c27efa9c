/*
 * Replaces a file's content in one step by preparing a complete temporary file and renaming it
 * over the target. The order matters: mode, data and flush come before the rename, so the target
 * name never points to partly written content. Errors are gathered in one errno value, and fail()
 * turns it into the caller's error.
 */
#include "Platform/Archiving/AtomicFileWrite.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::ArchivingDetail {

namespace {

bool fail(Error *error, int errnoValue, const QString &path)
{
    qint64 code = FileWriteUnknownError;
    if (errnoValue == ENOSPC || errnoValue == EDQUOT)
        code = FileWriteOutOfSpaceError;
    else if (errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS)
        code = FileWriteNoPermissionError;
    const Error underlying = Error::posix(errnoValue, path);
    return setError(error, Error::make(CocoaErrorDomain, code,
                                       QStringLiteral("The file “%1” couldn’t be saved.")
                                           .arg(QFileInfo(path).fileName()),
                                       {{FilePathErrorKey, path}})
                               .withUnderlyingError(underlying));
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *cursor = data.constData();
    qsizetype remaining = data.size();
    // write() may accept fewer bytes than asked: if it takes 4 of 10, the cursor moves by 4 and
    // the loop asks for the other 6. An interrupted call is repeated from the same place.
    while (remaining > 0) {
        const ssize_t written = ::write(fd, cursor, size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        cursor += written;
        remaining -= written;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, Error *error)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // The temporary file shares the target's folder because rename() cannot cross file systems.
    // mkstemp() replaces the X characters in this buffer, which later names the file to rename or
    // remove.
    QByteArray tempPath = QFile::encodeName(folder + u"/." + info.fileName() + u".XXXXXX");
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0)
        return fail(error, errno, path);

    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    mode_t mode = 0;
    struct stat existing;
    if (::stat(target.constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        // umask() can be read only by setting it, so the old mask is put back at once. A mask of
        // 022 gives 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    int failure = 0;
    // The chain stops at the first failing call, so errno still belongs to that call.
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, data) || ::fsync(fd) != 0)
        failure = errno;
    // The descriptor is closed on every path, but a close error counts only when nothing failed
    // earlier.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(tempPath.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(tempPath.constData());
        return fail(error, failure, path);
    }

    // The rename is durable only once the folder's entry is on disk.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        const int synced = ::fsync(folderFd);
        // Saved before close(), which may overwrite errno.
        const int syncErrno = errno;
        ::close(folderFd);
        if (synced != 0 && syncErrno != EINVAL)
            return fail(error, syncErrno, path);
    }
    return true;
}

} // namespace Platform::ArchivingDetail
