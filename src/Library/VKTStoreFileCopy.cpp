/*
 * Copies a SQLite store through the online backup API into a temporary file, which takes the
 * destination's name once it is complete and synced. copyStoreFile() runs the whole sequence and
 * uses syncPath() twice, first for the file and then for its folder, so that the rename itself
 * reaches the disk. isStoreInUseError() reads the error copyStoreFile() reports and tells a locked
 * store from other failures.
 */
#include "Library/VKTStoreFileCopy.h"

#include "Platform/FileSystem/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace FileSystem = Platform::FileSystem;
using Platform::Error;

namespace {

Error storeCopySQLiteError(sqlite3 *db, int code, const QString &path)
{
    const QString message
        = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return Error::make(u"NSSQLiteErrorDomain"_s, code,
                       u"Could not copy the store at %1: %2"_s.arg(path, message));
}

} // namespace

namespace VKTStoreFileCopy {

const QStringList &storeSideFileSuffixes()
{
    static const QStringList suffixes = { u"-journal"_s, u"-wal"_s, u"-shm"_s };
    return suffixes;
}

bool isStoreInUseError(const Error &error)
{
    if (error.domain() != u"NSSQLiteErrorDomain"_s)
        return false;
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_RECOVERY is 261,
    // and 261 & 0xFF gives 5, which is SQLITE_BUSY.
    const qint64 primary = error.code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool copyStoreFile(const QString &source, const QString &destination, Error *error)
{
    const QString temporary = destination + u".backup-incomplete"_s;
    // A leftover of an interrupted copy goes first, since SQLite would open an existing file as
    // the database instead of starting with an empty one.
    if (FileSystem::exists(temporary))
        FileSystem::removeItem(temporary);
    sqlite3 *from = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY,
                             nullptr);
    if (rc != SQLITE_OK) {
        const Error openError = storeCopySQLiteError(from, rc, source);
        // SQLite can hand out a connection even when opening fails, so it is closed here, after
        // its message was read; closing null does nothing.
        sqlite3_close(from);
        return Platform::setError(error, openError);
    }
    sqlite3_busy_timeout(from, 10000);
    sqlite3 *to = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &to,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Error copyError;
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            // sqlite3_backup_init() leaves its error in the destination connection.
            rc = sqlite3_errcode(to);
            copyError = storeCopySQLiteError(to, rc, source);
        } else {
            // A writer's commit in between restarts the copy; a bounded number of rounds.
            for (int round = 0; round < 50; ++round) {
                // -1 asks for all remaining pages in one step, so success leaves the loop with
                // SQLITE_DONE. Fifty busy rounds add 5 seconds of sleep to the lock waits.
                rc = sqlite3_backup_step(backup, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED && rc != SQLITE_OK)
                    break;
                sqlite3_sleep(100);
            }
            sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            else
                copyError = storeCopySQLiteError(from, rc, source);
        }
    } else {
        copyError = storeCopySQLiteError(to, rc, temporary);
    }
    // Both connections are closed before syncPath() opens and closes its own descriptor on the
    // temporary file.
    sqlite3_close(to);
    sqlite3_close(from);
    if (rc == SQLITE_OK && !VKTStoreFileCopy::syncPath(temporary, false, &copyError))
        rc = SQLITE_IOERR;
    if (rc == SQLITE_OK && !FileSystem::moveItem(temporary, destination, &copyError))
        rc = SQLITE_IOERR;
    if (rc != SQLITE_OK) {
        for (const QString &suffix : { QString(), u"-journal"_s })
            if (FileSystem::exists(temporary + suffix))
                FileSystem::removeItem(temporary + suffix);
        return Platform::setError(error, copyError);
    }
    return VKTStoreFileCopy::syncPath(QFileInfo(destination).absolutePath(), true, error);
}

} // namespace VKTStoreFileCopy

bool VKTStoreFileCopy::syncPath(const QString &path, bool folder, Error *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return Platform::setError(error, Error::posix(errno, path));
    const bool synced = ::fsync(fd) == 0;
    // Saved before close(), which may overwrite errno.
    const int syncErrno = errno;
    ::close(fd);
    if (!synced)
        return Platform::setError(error, Error::posix(syncErrno, path));
    return true;
}
