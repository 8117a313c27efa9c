/*
 * Writes a zip archive with minizip into a hidden temporary file beside the target and renames it
 * into place on close, so the target path never shows a half-written archive. The calls go create,
 * then entries, then close or discard; addFolder feeds addFile, and both addFile and addData run
 * openEntry, writeEntry and closeEntry. minizip calls back into the zipOutput functions, which
 * gather its bytes in ZipOutput for a writer thread. ZipOutput keeps the first errno, and
 * ZipArchivePrivate turns it into the Error the caller sees. One entry is open at a time.
 */
#include "Platform/Archiving/ZipArchive.h"

#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Both the read buffer of addFile and the largest piece writeEntry gives minizip, so each read of
// a file becomes at most one minizip call.
constexpr qint64 zipStreamBlockSize = 1024 * 1024;
// The sizes a zip header holds without the ZIP64 extra (0xFFFFFFFF itself marks that extra).
constexpr qint64 zipMaximumPlainEntryBytes = 0xFFFFFFFFLL;
// Counted in UTF-8 bytes, because a zip header stores the name's length in 16 bits.
constexpr qsizetype zipMaximumEntryNameBytes = 65535;

// The output of minizip: a descriptor of our own, opened exclusively, so that minizip's own
// fopen (which would follow a link planted at the name) is never used.
//
// minizip hands its output over in pieces of 64 KiB; they are gathered into blocks that a thread
// of their own writes behind (at most zipWriteBehindBlocks in flight), so that the file takes the
// archive's bytes while minizip makes the next ones. An archive smaller than one block never
// starts that thread; the thread starts each block's write-out to the disk as it goes. What
// minizip sees is the logical position; a seek, the end and every
// error wait until the blocks before them are written.
constexpr qsizetype zipWriteBehindBlockSize = 512 * 1024;
// The block being written counts too, so waiting data is bounded at 3 x 512 KiB plus the 512 KiB
// block being filled, 2 MiB in all.
constexpr qsizetype zipWriteBehindBlocks = 3;

// Two threads share this struct. The mutex covers the queue and its flags, while filling and
// position belong to minizip's thread and need no lock. The descriptor's offset is used by one
// thread at a time: by the writer while blocks are in flight, by minizip's thread only after
// drain() or when there is no writer.
struct ZipOutput
{
    // -1 means closed; zipOutputWrite and zipOutputClose test for it.
    int fd = -1;
    // Set by ZipArchive::close() alone, so an archive that is being discarded does not pay for an
    // fsync.
    bool syncOnClose = false;
    // Stays set once the drain, the fsync or the close has failed; ZipArchive::close() checks it
    // besides minizip's own result.
    bool closeFailed = false;
    // Where minizip's next byte goes.
    qint64 position = 0;

    // The block being filled (on minizip's thread).
    QByteArray filling;
    std::mutex mutex;
    // Serves both directions: the writer waits on it for blocks, minizip's thread for room or for
    // an empty queue. That is why notify_all is used.
    std::condition_variable changed;
    std::deque<QByteArray> queued; // full blocks, oldest first (under mutex)
    std::vector<QByteArray> spare; // written blocks for reuse (under mutex)
    bool writing = false; // the thread writes a block taken from queued (under mutex)
    bool stopping = false; // (under mutex)
    bool noThread = false; // the thread could not be started (under mutex)
    // The first failure, 0 while there is none. It is never reset, so one failed write makes every
    // later append() and drain() fail. Atomic because both threads read and set it.
    std::atomic<int> lastErrno { 0 };
    std::thread writer;

    // The thread must be joined before the members it uses go away; destroying a joinable
    // std::thread would also end the process.
    ~ZipOutput() { stopWriter(); }

    // Writes \a data whole, retrying on EINTR; errno into lastErrno on failure.
    bool writeAll(const char *bytes, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, bytes, size_t(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // Stored only while lastErrno is still 0: after ENOSPC, a later EIO leaves ENOSPC
                // in place, which is the cause worth reporting.
                int expected = 0;
                lastErrno.compare_exchange_strong(expected, errno);
                return false;
            }
            // write may take less than it was given: if 200000 of 524288 bytes were taken, the
            // loop goes on with the remaining 324288.
            bytes += n;
            size -= n;
        }
        return true;
    }

    // The writer thread's loop: takes the oldest block, writes it without holding the lock, then
    // returns the emptied buffer to spare.
    void writeBehind()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !queued.empty(); });
            // Awake with an empty queue means stopping. Blocks still queued when stopping is set
            // are handled first, so a stop loses none of them.
            if (queued.empty())
                return;
            QByteArray block = std::move(queued.front());
            queued.pop_front();
            // The block has left queued but is not in the file yet; without this flag drain()
            // would return too early and a seek could move the offset under the write.
            writing = true;
            lock.unlock();
            // After a failure the rest is dropped: the archive is lost anyway. The block's
            // write-out starts at once, so that the sync at the end finds little left to do.
            if (lastErrno.load() == 0) {
                // Taken before the write, which moves the offset, to give sync_file_range the
                // start of this block. If it fails, only the early write-out is skipped, not the
                // write.
                const off_t at = ::lseek(fd, 0, SEEK_CUR);
                if (writeAll(block.constData(), block.size()) && at >= 0)
                    ::sync_file_range(fd, at, off_t(block.size()), SYNC_FILE_RANGE_WRITE);
            }
            // The size goes to 0 but the reserved capacity stays, so append() can fill this buffer
            // again without allocating.
            block.resize(0);
            lock.lock();
            writing = false;
            spare.push_back(std::move(block));
            // Wakes queueFilling() waiting for room as well as drain() waiting for the last block.
            changed.notify_all();
        }
    }

    // Hands the filled block to the thread, waiting while zipWriteBehindBlocks are in flight.
    void queueFilling()
    {
        std::unique_lock lock(mutex);
        // Reached with the first full block, so the thread is created here at the earliest and at
        // most once.
        if (!writer.joinable() && !noThread) {
            try {
                writer = std::thread([this] { writeBehind(); });
            } catch (const std::system_error &) {
                noThread = true; // no thread to be had: written here, as it comes
            }
        }
        // Without a thread, queued stays empty and writing stays false, so drain() does not wait
        // and the blocks still reach the file in order.
        if (noThread) {
            lock.unlock();
            if (lastErrno.load() == 0)
                writeAll(filling.constData(), filling.size());
            filling.resize(0);
            return;
        }
        // After a write error the thread still takes blocks and drops them, so this wait ends in
        // that case too.
        changed.wait(lock, [this] {
            return qsizetype(queued.size()) + (writing ? 1 : 0) < zipWriteBehindBlocks;
        });
        // filling is left moved-from here and must get a new buffer below before append() uses it
        // again.
        queued.push_back(std::move(filling));
        if (!spare.empty()) {
            filling = std::move(spare.back());
            spare.pop_back();
        } else {
            filling = QByteArray();
        }
        changed.notify_all();
    }

    // Copies the bytes into filling and queues each block that becomes full; eight pieces of 64
    // KiB make one. The result tells of errors known so far: a failed write of the thread may show
    // up only several calls after its bytes were accepted.
    bool append(const char *bytes, qsizetype size)
    {
        while (size > 0) {
            if (filling.capacity() < zipWriteBehindBlockSize)
                filling.reserve(zipWriteBehindBlockSize);
            // A piece that does not fit is split: with 24 KiB of room left, a 64 KiB piece puts 24
            // KiB into this block and 40 KiB into the next.
            const qsizetype n = std::min(size, zipWriteBehindBlockSize - filling.size());
            filling.append(bytes, n);
            bytes += n;
            size -= n;
            if (filling.size() == zipWriteBehindBlockSize)
                queueFilling();
        }
        return lastErrno.load() == 0;
    }

    // Every byte handed over is in the file (or has failed): the queue written, then the
    // filling block on this thread.
    bool drain()
    {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return queued.empty() && !writing; });
        }
        // The thread is idle now, so this thread may use the descriptor. The filling block is
        // newer than the queued ones, so it has to come last.
        if (!filling.isEmpty()) {
            if (lastErrno.load() == 0)
                writeAll(filling.constData(), filling.size());
            filling.resize(0);
        }
        return lastErrno.load() == 0;
    }

    // Ends the thread after its last block. A second call, or one when no thread was started,
    // finds nothing to join and does no harm, so both zipOutputClose and the destructor may call
    // it.
    void stopWriter()
    {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex so that the thread cannot miss it between testing its condition
            // and going to sleep.
            stopping = true;
            changed.notify_all();
        }
        if (writer.joinable())
            writer.join();
    }
};

voidpf ZCALLBACK zipOutputOpen(voidpf opaque, const void *, int)
{
    // The stream is the ZipOutput itself, whose descriptor create() has already opened; the name
    // and mode minizip passes are ignored.
    return opaque;
}

uLong ZCALLBACK zipOutputRead(voidpf, voidpf, void *, uLong)
{
    return 0; // write-only
}

// Returns the full size or 0, which minizip takes as a failed write. The logical position moves
// only when the bytes were accepted.
uLong ZCALLBACK zipOutputWrite(voidpf, voidpf stream, const void *buffer, uLong size)
{
    auto *output = static_cast<ZipOutput *>(stream);
    if (output->fd < 0 || !output->append(static_cast<const char *>(buffer), qsizetype(size)))
        return 0;
    output->position += qint64(size);
    return size;
}

// Answers without draining. After 700 KiB the position is 716800 although at least 192512 of those
// bytes are still in the filling block.
ZPOS64_T ZCALLBACK zipOutputTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<ZipOutput *>(stream)->position);
}

long ZCALLBACK zipOutputSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *output = static_cast<ZipOutput *>(stream);
    // Pending bytes belong at the old offset, so they must be written before lseek moves it;
    // SEEK_END also needs them to find the true end.
    if (!output->drain())
        return -1;
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
        : origin == ZLIB_FILEFUNC_SEEK_END              ? SEEK_END
                                                        : SEEK_SET;
    const off_t position = ::lseek(output->fd, off_t(offset), whence);
    if (position < 0) {
        int expected = 0;
        output->lastErrno.compare_exchange_strong(expected, errno);
        return -1;
    }
    output->position = qint64(position);
    return 0;
}

// Does its work once: fd becomes -1, and later calls return 0 at once. create(), close() and
// discard() rely on this when they call it without knowing whether minizip already has.
int ZCALLBACK zipOutputClose(voidpf, voidpf stream)
{
    auto *output = static_cast<ZipOutput *>(stream);
    if (output->fd < 0)
        return 0;
    // A failed drain skips the fsync, but the thread is still stopped and the descriptor still
    // closed below.
    if (!output->drain())
        output->closeFailed = true;
    output->stopWriter();
    if (output->syncOnClose && !output->closeFailed && ::fsync(output->fd) != 0) {
        int expected = 0;
        output->lastErrno.compare_exchange_strong(expected, errno);
        output->closeFailed = true;
    }
    if (::close(output->fd) != 0 && !output->closeFailed) {
        int expected = 0;
        output->lastErrno.compare_exchange_strong(expected, errno);
        output->closeFailed = true;
    }
    output->fd = -1;
    return output->closeFailed ? -1 : 0;
}

int ZCALLBACK zipOutputError(voidpf, voidpf stream)
{
    return static_cast<ZipOutput *>(stream)->lastErrno.load();
}

// Makes a rename in this folder durable; syncing the file alone does not cover its directory
// entry.
bool zipSyncFolder(const QString &path, Error *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return setError(error, FileSystem::fileError(errno, path, FileSystem::Access::Write));
    const bool synced = ::fsync(fd) == 0;
    // Saved before the close below, which may change errno.
    const int syncErrno = errno;
    ::close(fd);
    if (!synced)
        return setError(error, FileSystem::fileError(syncErrno, path, FileSystem::Access::Write));
    return true;
}

// The little-endian extended time stamp (0x5455) with the modification time in UTC seconds.
QByteArray zipExtendedTimestamp(const QDateTime &date)
{
    // Limited to what four bytes hold: a date before 1970 becomes 0.
    const qint64 seconds = std::clamp<qint64>(date.toSecsSinceEpoch(), 0, 0xFFFFFFFFLL);
    QByteArray field;
    // Header ID, then the length of what follows: one flag byte and four bytes of time make 5. For
    // 1700000000 (0x6553F100) the time bytes are 00 F1 53 65.
    field.append(char(0x55)).append(char(0x54)).append(char(5)).append(char(0));
    field.append(char(1)); // the modification time follows
    for (int shift = 0; shift < 32; shift += 8)
        field.append(char((seconds >> shift) & 0xFF));
    return field;
}

} // namespace

// The state of one archive. create() makes a fresh one, and it stays after close() or discard(),
// so path() still answers while isOpen() is false.
class ZipArchivePrivate
{
public:
    QString path;
    QString temporaryPath;
    // Non-null exactly while the archive is open for writing.
    zipFile zip = nullptr;
    // minizip holds a pointer to this member as its stream, so it must not move while zip is open.
    ZipOutput output;
    bool entryOpen = false;
    QString entryName;
    // Whether the open entry asked for ZIP64, and what it has received.
    bool entryZip64 = true;
    // Counts uncompressed bytes, for the limit on entries opened without ZIP64.
    qint64 entryWritten = 0;

    // Prefers the stored errno when minizip reports ZIP_ERRNO, which gives a file error such as a
    // full disk; other codes give a general message with the number in it.
    Error zipError(int code, const QString &what) const
    {
        if (code == ZIP_ERRNO && output.lastErrno.load() != 0)
            return FileSystem::fileError(output.lastErrno.load(), path, FileSystem::Access::Write);
        return Error::make(CocoaErrorDomain, FileWriteUnknownError,
                           u"Could not write %1 to the zip archive at %2 (minizip error %3)."_s.arg(
                               what, path, QString::number(code)),
                           { { FilePathErrorKey, path } });
    }

    // Callers use a temporary ZipArchivePrivate when d is null, in which case the path in the
    // error is empty.
    Error notOpenError() const
    {
        return Error::make(CocoaErrorDomain, FileWriteUnknownError,
                           u"No zip archive is open for writing."_s,
                           { { FilePathErrorKey, path } });
    }

    void removeTemporaryFile()
    {
        // An empty path means no temporary file is ours to delete: none was created, or it was
        // renamed or removed.
        if (!temporaryPath.isEmpty())
            ::unlink(QFile::encodeName(temporaryPath).constData());
        temporaryPath.clear();
    }
};

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive()
{
    discard();
}

bool ZipArchive::isOpen() const
{
    return d && d->zip;
}

QString ZipArchive::path() const
{
    return d ? d->path : QString();
}

// Returns the name as it is stored, or a null QString when it is refused. "/a/b" becomes "a/b" and
// "a/" stays "a/", while "a//b", "a/../b" and "/" are refused. This keeps an entry from naming a
// place outside the folder it is unpacked into.
QString ZipArchive::storedEntryName(const QString &entryName)
{
    QString name = entryName;
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    if (name.isEmpty() || name.contains(QChar(0)) || name.contains(u'\\'))
        return {};
    QStringList components = name.split(u'/');
    // Only the list used for the check loses its last part; the returned name keeps its trailing
    // "/".
    if (components.size() > 1 && components.last().isEmpty())
        components.removeLast(); // a folder entry's trailing "/"
    for (const QString &component : std::as_const(components))
        if (component.isEmpty() || component == u"."_s || component == u".."_s)
            return {};
    // Measured after encoding: 33000 letters "é" are 66000 bytes and too long.
    if (name.toUtf8().size() > zipMaximumEntryNameBytes)
        return {};
    return name;
}

// Opens the temporary file only. A file already at path stays untouched until close() renames over
// it.
bool ZipArchive::create(const QString &path, Error *error)
{
    if (isOpen())
        return setError(error,
                        Error::make(CocoaErrorDomain, FileWriteUnknownError,
                                    u"A zip archive is already open at %1."_s.arg(d->path),
                                    { { FilePathErrorKey, path } }));
    d = std::make_unique<ZipArchivePrivate>();
    const QFileInfo info(path);
    d->path = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    // In the target's folder, so that the rename stays within one file system. "/x/a.zip" gives
    // "/x/.a.zip.zip-" and a UUID.
    d->temporaryPath = folder + u"/."_s + info.fileName() + u".zip-"_s
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The rename keeps the mode 0600, so the finished archive is accessible to its owner only.
    const int fd = ::open(QFile::encodeName(d->temporaryPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const Error failure = FileSystem::fileError(errno, d->path, FileSystem::Access::Write);
        // Nothing was created, so removeTemporaryFile() must not unlink this name later.
        d->temporaryPath.clear();
        return setError(error, failure);
    }
    d->output.fd = fd;
    zlib_filefunc64_def functions {};
    functions.zopen64_file = zipOutputOpen;
    functions.zread_file = zipOutputRead;
    functions.zwrite_file = zipOutputWrite;
    functions.ztell64_file = zipOutputTell;
    functions.zseek64_file = zipOutputSeek;
    functions.zclose_file = zipOutputClose;
    functions.zerror_file = zipOutputError;
    functions.opaque = &d->output;
    d->zip = zipOpen2_64(QFile::encodeName(d->temporaryPath).constData(), APPEND_STATUS_CREATE,
                         nullptr, &functions);
    if (!d->zip) {
        const Error failure = d->zipError(ZIP_INTERNALERROR, u"the header"_s);
        zipOutputClose(nullptr, &d->output);
        d->removeTemporaryFile();
        return setError(error, failure);
    }
    return true;
}

bool ZipArchive::openEntry(const QString &entryName, const EntryOptions &options, Error *error)
{
    if (!isOpen())
        return setError(error, d ? d->notOpenError() : ZipArchivePrivate().notOpenError());
    // An entry left open is finished here, so callers may open the next one directly; if that
    // fails, the new entry is not started.
    if (d->entryOpen && !closeEntry(error))
        return false;
    const QString name = storedEntryName(entryName);
    if (name.isNull())
        return setError(error,
                        Error::make(CocoaErrorDomain, FileWriteUnknownError,
                                    u"The name “%1” cannot be an entry of the zip archive "
                                    u"at %2."_s.arg(entryName, d->path),
                                    { { FilePathErrorKey, d->path } }));
    const QDateTime date = options.date.isValid() ? options.date : QDateTime::currentDateTimeUtc();
    // The date field of a zip header has no time zone and holds local time by custom; the UTC
    // moment goes into the extended time stamp.
    const QDateTime local = date.toLocalTime();
    zip_fileinfo info {};
    // The header counts years from 1980 in seven bits, so it reaches 1980 to 2107. Earlier dates
    // become 1980-01-01 00:00; later ones keep month and day but get the year 2107.
    const QDate day = local.date().year() < 1980 ? QDate(1980, 1, 1) : local.date();
    const QTime time = local.date().year() < 1980 ? QTime(0, 0) : local.time();
    info.tmz_date.tm_year = uInt(std::min(day.year(), 2107));
    info.tmz_date.tm_mon = uInt(day.month() - 1);
    info.tmz_date.tm_mday = uInt(day.day());
    info.tmz_date.tm_hour = uInt(time.hour());
    info.tmz_date.tm_min = uInt(time.minute());
    info.tmz_date.tm_sec = uInt(time.second());
    // The upper 16 bits carry the Unix mode, a regular file with 0644, which readers look for
    // because the entry is marked as made by Unix.
    info.external_fa = uLong(S_IFREG | 0644) << 16;
    const QByteArray extra = options.extendedTimestamp ? zipExtendedTimestamp(date) : QByteArray();
    const int level = std::clamp(options.compressionLevel, -1, 9);
    // minizip needs the ZIP64 extra only for an entry of 4 GiB or more (it writes 64-bit offsets
    // into the central directory by itself whenever they are needed).
    const bool zip64
        = options.expectedSize < 0 || options.expectedSize >= zipMaximumPlainEntryBytes;
    // The same extra field goes into the local header and the central directory. Level 0 stores
    // the bytes uncompressed (method 0), and the negative window bits give the bare deflate stream
    // that zip needs.
    const int rc = zipOpenNewFileInZip4_64(
        d->zip, name.toUtf8().constData(), &info, extra.isEmpty() ? nullptr : extra.constData(),
        uInt(extra.size()), extra.isEmpty() ? nullptr : extra.constData(), uInt(extra.size()),
        nullptr, level == 0 ? 0 : Z_DEFLATED, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
        Z_DEFAULT_STRATEGY, nullptr, 0,
        /* made by Unix, 3.0 */ 0x031E, /* names in UTF-8 */ 0x0800, zip64 ? 1 : 0);
    if (rc != ZIP_OK)
        return setError(error, d->zipError(rc, name));
    d->entryOpen = true;
    d->entryName = name;
    d->entryZip64 = zip64;
    d->entryWritten = 0;
    return true;
}

bool ZipArchive::writeEntry(const char *bytes, qint64 length, Error *error)
{
    if (!isOpen() || !d->entryOpen)
        return setError(error, d ? d->notOpenError() : ZipArchivePrivate().notOpenError());
    // Tested before minizip gets the bytes, because an entry opened without ZIP64 has no room for
    // the larger size: with 4294967000 bytes written, 294 more fit and 295 are refused.
    if (!d->entryZip64 && d->entryWritten + length >= zipMaximumPlainEntryBytes)
        return setError(
            error,
            Error::make(CocoaErrorDomain, FileWriteUnknownError,
                        u"The entry %1 of the zip archive at %2 was announced below "
                        u"4 GiB and cannot take more bytes."_s.arg(d->entryName, d->path),
                        { { FilePathErrorKey, d->path } }));
    if (const int fault = FileSystem::injectedFault(FileSystem::FaultStep::WriteData, d->path))
        return setError(error, FileSystem::fileError(fault, d->path, FileSystem::Access::Write));
    d->entryWritten += length;
    while (length > 0) {
        // minizip takes the length as an unsigned int, so a qint64 length is cut up: 2.5 MiB goes
        // out as 1, 1 and 0.5 MiB. A length of 0 calls minizip not at all.
        const unsigned chunk = unsigned(std::min<qint64>(length, zipStreamBlockSize));
        const int rc = zipWriteInFileInZip(d->zip, bytes, chunk);
        if (rc != ZIP_OK)
            return setError(error, d->zipError(rc, d->entryName));
        bytes += chunk;
        length -= chunk;
    }
    return true;
}

bool ZipArchive::closeEntry(Error *error)
{
    if (!isOpen() || !d->entryOpen)
        return setError(error, d ? d->notOpenError() : ZipArchivePrivate().notOpenError());
    // Cleared before the result is known, so that a failed close is not tried again by openEntry()
    // or close().
    d->entryOpen = false;
    // minizip goes back to fill in the checksum and sizes in the local header, so ending an entry
    // seeks and thereby drains the queue.
    const int rc = zipCloseFileInZip(d->zip);
    if (rc != ZIP_OK)
        return setError(error, d->zipError(rc, d->entryName));
    return true;
}

bool ZipArchive::addData(const QByteArray &data, const QString &entryName,
                         const EntryOptions &options, Error *error)
{
    EntryOptions entryOptions = options;
    // The size is known exactly here, so it replaces whatever the caller gave and decides about
    // ZIP64.
    entryOptions.expectedSize = data.size();
    if (!openEntry(entryName, entryOptions, error))
        return false;
    if (!writeEntry(data.constData(), data.size(), error)) {
        // Closed without the error argument, so that the caller gets the reason of the failed
        // write.
        closeEntry();
        return false;
    }
    return closeEntry(error);
}

// Links and special files are skipped with true and added left false, so callers who need to know
// must look at added. A folder is an error.
bool ZipArchive::addFile(const QString &filePath, const QString &entryName,
                         const EntryOptions &options, Error *error, bool *added)
{
    if (added)
        *added = false;
    if (!isOpen())
        return setError(error, d ? d->notOpenError() : ZipArchivePrivate().notOpenError());
    // Never through a link, and never waiting on a pipe: non-blocking until it is known to be a
    // regular file.
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ELOOP) {
            TAVREL_LOG(lcPlatformArchiving, Debug) << "Skipping the link" << filePath;
            return true;
        }
        return setError(error, FileSystem::fileError(errno, filePath, FileSystem::Access::Read));
    }
    // Closes the file on each of the return paths below.
    struct Descriptor
    {
        int fd;
        ~Descriptor() { ::close(fd); }
    } descriptor { fd };
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0)
        return setError(error, FileSystem::fileError(errno, filePath, FileSystem::Access::Read));
    if (S_ISDIR(status.st_mode))
        return setError(error, FileSystem::fileError(EISDIR, filePath, FileSystem::Access::Read));
    if (!S_ISREG(status.st_mode)) {
        TAVREL_LOG(lcPlatformArchiving, Debug) << "Skipping the special file" << filePath;
        return true;
    }
    // Non-blocking mode was only needed for the open; the flag is taken off before reading.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    EntryOptions entryOptions = options;
    // A date in the options wins; otherwise the entry gets the file's own modification time in
    // whole seconds.
    if (!entryOptions.date.isValid())
        entryOptions.date = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC);
    // A file that grows while it is read keeps the room to pass 4 GiB.
    entryOptions.expectedSize
        = qint64(status.st_size) < zipMaximumPlainEntryBytes / 2 ? qint64(status.st_size) : -1;
    if (!openEntry(entryName, entryOptions, error))
        return false;
    QByteArray buffer(zipStreamBlockSize, Qt::Uninitialized);
    for (;;) {
        // Reads up to the end of the file rather than to the size seen by fstat, so a file that
        // grows or shrinks meanwhile is stored as it was read.
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Made before closeEntry(), whose own system calls may change errno.
            const Error failure = FileSystem::fileError(errno, filePath, FileSystem::Access::Read);
            closeEntry();
            return setError(error, failure);
        }
        if (n == 0)
            break;
        if (!writeEntry(buffer.constData(), n, error)) {
            closeEntry();
            return false;
        }
    }
    // The file cache need not keep what was only read to be archived.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (!closeEntry(error))
        return false;
    if (added)
        *added = true;
    return true;
}

// Adds regular files only: links, special files and the folders themselves get no entry, so an
// empty folder leaves no trace. The first failure stops the walk, and the archive stays open with
// the entries added so far.
bool ZipArchive::addFolder(const QString &folderPath, const QString &namePrefix,
                           const EntryOptions &options, Error *error)
{
    if (!isOpen())
        return setError(error, d ? d->notOpenError() : ZipArchivePrivate().notOpenError());
    const auto entries = FileSystem::DirectoryEnumerator::entries(folderPath, {}, {}, error);
    if (!entries)
        return false;
    QString prefix = namePrefix;
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    for (const FileSystem::DirectoryEntry &entry : *entries) {
        if (entry.isSymbolicLink || entry.attributes.type != FileSystem::FileType::Regular)
            continue;
        // The prefix "data/" and the file "a/b.txt" give "data/a/b.txt"; a prefix of slashes alone
        // counts as none.
        const QString name
            = prefix.isEmpty() ? entry.relativePath : prefix + u'/' + entry.relativePath;
        if (!addFile(entry.path, name, options, error))
            return false;
    }
    return true;
}

bool ZipArchive::close(Error *error)
{
    if (!isOpen())
        return setError(error, d ? d->notOpenError() : ZipArchivePrivate().notOpenError());
    if (d->entryOpen && !closeEntry(error)) {
        discard();
        return false;
    }
    // Must be set before zipClose, which calls zipOutputClose. The data has to be on the disk
    // before the rename, or a crash could leave the final name on an incomplete file.
    d->output.syncOnClose = true;
    const int rc = zipClose(d->zip, nullptr);
    // zipClose frees the handle even when it fails, so it must not be used again.
    d->zip = nullptr;
    if (rc != ZIP_OK || d->output.closeFailed) {
        const Error failure = d->zipError(rc == ZIP_OK ? ZIP_ERRNO : rc, u"the directory"_s);
        zipOutputClose(nullptr, &d->output);
        d->removeTemporaryFile();
        return setError(error, failure);
    }
    const int fault = FileSystem::injectedFault(FileSystem::FaultStep::RenameIntoPlace, d->path);
    if (fault != 0
        || ::rename(QFile::encodeName(d->temporaryPath).constData(),
                    QFile::encodeName(d->path).constData())
            != 0) {
        // Built before the unlink in removeTemporaryFile(), which may overwrite errno.
        const Error failure
            = FileSystem::fileError(fault != 0 ? fault : errno, d->path, FileSystem::Access::Write);
        d->removeTemporaryFile();
        return setError(error, failure);
    }
    d->temporaryPath.clear();
    // False from here means only that the folder could not be synced: the archive already stands
    // complete under its final name.
    return zipSyncFolder(QFileInfo(d->path).absolutePath(), error);
}

// Drops an unfinished archive; after a close() it finds the descriptor closed and no temporary
// path, and changes nothing. The destructor calls it, so an archive that was never closed does not
// appear at its path.
void ZipArchive::discard()
{
    if (!d)
        return;
    if (d->zip) {
        d->entryOpen = false;
        // Needed to free minizip's handle. The directory it writes lands in the temporary file
        // that is removed below, so its result does not matter.
        zipClose(d->zip, nullptr);
        d->zip = nullptr;
    }
    zipOutputClose(nullptr, &d->output);
    d->removeTemporaryFile();
}

} // namespace Platform
