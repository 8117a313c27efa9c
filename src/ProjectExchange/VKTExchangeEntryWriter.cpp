/*
 * Copies files, byte arrays and devices into a ZIP archive as entries, cutting long ones into
 * numbered parts. writeFile() opens and checks its file, writeData() wraps its bytes in a buffer
 * and goes through writeDevice(), and both ways end in writeStream(), which does the copying, the
 * progress and the cancelling. The table m_written remembers what each path received, so that
 * writeStream() can compare a repeated path with the first one and leave the archive alone. When
 * reading, writing or cancelling stops an entry midway, the entry is closed but the archive is not
 * discarded: that is up to the caller.
 */
#include "ProjectExchange/VKTExchangeEntryWriter.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The block an entry is streamed in.
constexpr qint64 exchangeEntryBlockSize = 1024 * 1024;

VKTProgressMonitor *exchangeEntryMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

// Where no path is at hand the callers pass the source name as the path too, so it fills both
// places of the message. An empty reason falls back to the description made from the code, as
// after a failed open(), where errno tells the cause.
Platform::Error exchangeEntryReadError(const QString &path, const QString &sourceName, int code,
                                       const QString &reason)
{
    Platform::Error cause
        = Platform::FileSystem::fileError(code, path, Platform::FileSystem::Access::Read);
    return Platform::Error::make(
        Platform::CocoaErrorDomain, Platform::FileReadUnknownError,
        u"The file of %1 could not be read at %2: %3"_s.arg(
            sourceName, path, reason.isEmpty() ? cause.localizedDescription() : reason),
        { { Platform::FilePathErrorKey, path },
          { Platform::UnderlyingErrorKey, QVariant::fromValue(cause) } });
}

// The MD5 of \a length bytes of \a device; empty with \a error on a short read.
QByteArray exchangeEntryDigest(QIODevice &device, qint64 length, const QString &sourceName,
                               Platform::Error *error)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(exchangeEntryBlockSize, Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const qint64 n = device.read(block.data(), std::min(left, exchangeEntryBlockSize));
        // Zero is as much an error as -1 here, because the loop runs only while bytes are still
        // owed: a file that has become shorter than the expected length ends here.
        if (n <= 0) {
            Platform::setError(
                error, exchangeEntryReadError(sourceName, sourceName, EIO, device.errorString()));
            return {};
        }
        // Just the n bytes read are hashed: the block starts uninitialized, and a short read
        // leaves older bytes behind them.
        hash.addData(QByteArrayView(block.constData(), n));
        left -= n;
    }
    // An MD5 has 16 bytes even for a length of 0, so an empty array can stand for failure without
    // being mistaken for a digest.
    return hash.result();
}

} // namespace

// A part size below 1 is raised to 1: with 0, the loop in writeStream() would take nothing off the
// remaining length and never end.
VKTExchangeEntryWriter::VKTExchangeEntryWriter(Platform::ZipArchive &archive, qint64 partSize)
    : m_archive(archive)
    , m_partSize(std::max<qint64>(1, partSize))
{ }

// One record for each path handed in, with the length of the whole file; the names of its further
// parts do not appear.
QHash<QString, qint64> VKTExchangeEntryWriter::alreadyZippedFiles() const
{
    QHash<QString, qint64> lengths;
    for (auto it = m_written.cbegin(); it != m_written.cend(); ++it)
        lengths.insert(it.key(), it->length);
    return lengths;
}

QString VKTExchangeEntryWriter::partName(const QString &entryPath, qint64 k)
{
    return k == 0 ? entryPath : u"%1.%2"_s.arg(entryPath).arg(k);
}

int VKTExchangeEntryWriter::compressionLevel(const QString &typeIdentifier,
                                             const QString &extension)
{
    const Platform::UniformType type = Platform::UniformType::fromIdentifier(typeIdentifier);
    // Lowered so that "WAV" and "wav" get the same level.
    const QString lower = extension.toLower();
    if (type.conformsTo(Platform::kUTTypeAudio))
        return lower == u"wav"_s ? 9 : 0;
    if (type.conformsTo(Platform::kUTTypeImage))
        return lower == u"bmp"_s ? 9 : 0;
    if (type.conformsTo(Platform::kUTTypeMovie) || type.conformsTo(Platform::kUTTypeVideo))
        return 0;
    return 9;
}

bool VKTExchangeEntryWriter::writeFile(const QString &filePath, const QString &entryPath,
                                       int compressionLevel, const QString &sourceName,
                                       Platform::Error *error)
{
    // Never through a link and never waiting on a pipe: only a regular file is read.
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Platform::setError(error, exchangeEntryReadError(filePath, sourceName, errno, {}));
    struct stat status
    {
    };
    // The open descriptor is asked, not the path, so the file checked is the file read even if the
    // path is replaced in between.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A failed fstat() gives EINVAL too: the zeroed status does not look like a folder.
        const int code = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return Platform::setError(
            error,
            exchangeEntryReadError(filePath, sourceName, code, u"It is not a regular file."_s));
    }
    // O_NONBLOCK was needed just to keep open() from waiting on a pipe; the reads that follow
    // should block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    QFile file;
    // From a successful open on, the QFile owns the descriptor and closes it when it goes out of
    // scope. After a failed one it is still ours, hence the close() below.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Platform::setError(
            error, exchangeEntryReadError(filePath, sourceName, EIO, file.errorString()));
    }
    // The size is fixed here. A file that grows meanwhile is copied up to this size; one that
    // shrinks fails in writeStream() with "The file ended early."
    return writeStream(file, qint64(status.st_size), entryPath, compressionLevel, sourceName,
                       filePath, error);
}

bool VKTExchangeEntryWriter::writeData(const QByteArray &data, const QString &entryPath,
                                       int compressionLevel, const QString &sourceName,
                                       Platform::Error *error)
{
    // QBuffer wants a pointer to a non-const array. The copy shares its bytes with data, and it
    // has to outlive the buffer, which reads from it until writeDevice() returns.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return writeDevice(buffer, data.size(), entryPath, compressionLevel, sourceName, error);
}

bool VKTExchangeEntryWriter::writeDevice(QIODevice &device, qint64 length, const QString &entryPath,
                                         int compressionLevel, const QString &sourceName,
                                         Platform::Error *error)
{
    // The empty file path tells writeStream() that the bytes cannot be read a second time, so it
    // takes their digest while writing.
    return writeStream(device, length, entryPath, compressionLevel, sourceName, {}, error);
}

bool VKTExchangeEntryWriter::writeStream(QIODevice &device, qint64 length, const QString &entryPath,
                                         int compressionLevel, const QString &sourceName,
                                         const QString &filePath, Platform::Error *error)
{
    // This comes before any entry is opened, so a repeated path adds nothing to the archive,
    // whether it matches or fails.
    if (const auto found = m_written.constFind(entryPath); found != m_written.constEnd()) {
        if (found->length != length)
            return Platform::setError(
                error, Platform::Error(VKTURLErrorDomain, VKTURLErrorCannotCreateFile));
        QByteArray first = found->md5;
        // No digest means the path was first written from a file, which is read again from its old
        // place. The digest is not kept in the record, so a third write of the path reads that
        // file once more.
        if (first.isEmpty()) {
            QFile earlier(found->filePath);
            if (!earlier.open(QIODevice::ReadOnly))
                return Platform::setError(error,
                                          exchangeEntryReadError(found->filePath, found->sourceName,
                                                                 EIO, earlier.errorString()));
            first = exchangeEntryDigest(earlier, length, found->sourceName, error);
            if (first.isEmpty())
                return false;
        }
        const QByteArray digest = exchangeEntryDigest(device, length, sourceName, error);
        if (digest.isEmpty())
            return false;
        if (digest == first)
            return true;
        return Platform::setError(
            error,
            Platform::Error::make(
                Platform::CocoaErrorDomain, Platform::FileWriteFileExistsError,
                u"%1 and %2 are different files of one name and length (%3); the "
                u"archive cannot hold both."_s.arg(found->sourceName, sourceName, entryPath)));
    }

    VKTActionProgressTask task(exchangeEntryMonitor(), 100);
    const double parts = double(length) / double(m_partSize);
    // The max() keeps a file smaller than one part at a step of 100. 7,000 bytes in parts of 2,000
    // are 3.5 parts, so the step is 29. Beyond 200 parts it rounds to 0, and the whole 100 is
    // reported at the end.
    quint64 step = quint64(std::min(100.0, std::round(100.0 / std::max(1.0, parts))));
    quint64 remaining = 100;
    // Data from memory is digested at once (it is small and gone afterwards); a file only when
    // its path comes again.
    QCryptographicHash hash(QCryptographicHash::Md5);
    const bool digestNow = filePath.isEmpty();
    QByteArray block(exchangeEntryBlockSize, Qt::Uninitialized);
    qint64 left = length;
    // The end is tested at the bottom, so a length of 0 still passes once and leaves one empty
    // entry. 4,000 bytes in parts of 2,000 stop after two parts, without an empty third.
    for (qint64 k = 0;; ++k) {
        const qint64 partLength = std::min(left, m_partSize);
        Platform::ZipEntryOptions options;
        options.compressionLevel = compressionLevel;
        options.expectedSize = partLength;
        if (!m_archive.openEntry(partName(entryPath, k), options, error))
            return false;
        for (qint64 partLeft = partLength; partLeft > 0;) {
            if (task.isCancelled()) {
                m_archive.closeEntry();
                return Platform::setError(error, Platform::Error::userCancelled());
            }
            // Bounded by the part as well as the block, so a read does not run into the bytes of
            // the next part.
            const qint64 n = device.read(block.data(), std::min(partLeft, exchangeEntryBlockSize));
            if (n <= 0) {
                m_archive.closeEntry();
                return Platform::setError(error,
                                          exchangeEntryReadError(sourceName, sourceName, EIO,
                                                                 n == 0 ? u"The file ended early."_s
                                                                        : device.errorString()));
            }
            if (digestNow)
                hash.addData(QByteArrayView(block.constData(), n));
            if (!m_archive.writeEntry(block.constData(), n, error)) {
                m_archive.closeEntry();
                return false;
            }
            partLeft -= n;
        }
        if (!m_archive.closeEntry(error))
            return false;
        left -= partLength;
        // Clamped so that the sum cannot pass 100: with a step of 29 and four parts, 29, 29, 29
        // and then the 13 left over.
        const quint64 increment = std::min(remaining, step);
        task.advance(increment);
        step = increment;
        remaining -= increment;
        if (left <= 0)
            break;
    }
    // Recorded only after the last part has closed, so a failed or cancelled path leaves no
    // record. For a file the record holds just its path: the file must stay there unchanged while
    // the writer is in use, or a repeat cannot be compared.
    m_written.insert(entryPath,
                     { length, digestNow ? hash.result() : QByteArray(), filePath, sourceName });
    // What rounding left over: three full parts advance by 33 each, and the last 1 comes here.
    if (remaining > 0)
        task.advance(remaining);
    return true;
}
