/*
 * Reads zip archives in two stages: open() walks the central directory through minizip into an
 * in-memory index, and entries are then fetched straight from the archive file and inflated with
 * zlib. readEntryData() and extractEntry() run on readEntry(), which drives openEntry() and
 * read(); read() picks readStored() or readDeflated(), and both take their bytes from readRaw().
 * ZipReaderPrivate holds the index and the state of the one open entry, which endEntry() releases.
 * The size, ratio and checksum checks sit in read(), so an entry's bytes are verified as a whole
 * only once read() has returned 0.
 */
#include "Platform/Archiving/ZipReader.h"

#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// The largest piece readEntry() hands to a sink, and the unit of readEntryData()'s first
// reservation.
constexpr qint64 zipReadBlockSize = 1024 * 1024;
constexpr unsigned zipRawInputSize = 256 * 1024;

// The stored name as text: strict UTF-8 (what ZipArchive writes, and what writers without
// flag 11 store for ASCII), or null.
QString zipReaderDecodeName(const char *bytes, qsizetype length)
{
    // Stateless makes a sequence cut off at the end of the name an error instead of a state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a QString, so hasError() has a meaning
    // only after this assignment.
    QString name = decoder.decode(QByteArrayView(bytes, length));
    if (decoder.hasError())
        return {};
    return name;
}

// minizip refuses an archive of no entries, which is its end record alone.
bool zipReaderIsEmptyArchive(const QString &path)
{
    // An end record without a comment is exactly 22 bytes, so any other length is ruled out before
    // reading.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != 22)
        return false;
    const QByteArray record = file.readAll();
    // After the signature, bytes 8 to 11 hold the two entry counts (this disk, whole archive);
    // both must be zero.
    return record.startsWith(QByteArray("PK\x05\x06", 4)) && record.mid(8, 4) == QByteArray(4, 0);
}

} // namespace

// The index fields last from open() to close(). The per-entry fields are set anew by openEntry(),
// except archiveFile, which is opened and closed with the archive.
class ZipReaderPrivate
{
public:
    // Kept by close(), because the failure paths of open() close first and build their message
    // from it afterwards.
    QString path;
    ZipReaderLimits limits;
    unzFile zip = nullptr;
    bool empty = false; // open, without entries
    QList<ZipReaderEntry> entries;
    // Maps a name to a position in entries, not to the archive index: with the first entry of an
    // archive refused, the second has index 1 but position 0.
    QHash<QString, qsizetype> firstByName;
    QStringList duplicateNames;
    QList<ZipRefusedEntry> refused;
    qint64 totalSize = 0;

    // The open entry.
    bool entryOpen = false;
    // A copy of the caller's entry, so the read does not depend on that object living on. It also
    // stays after endEntry(), which lets later errors name the entry.
    ZipReaderEntry current;
    // next_in points into input, so that buffer must not be resized or cleared while the stream
    // still has bytes to take.
    z_stream stream {};
    bool inflating = false;
    bool streamEnded = false;
    bool inputEnded = false;
    QByteArray input;
    qint64 produced = 0;
    // Compressed bytes used up, as opposed to rawRead, which counts those fetched. After one
    // refill of 262,144 bytes of which inflate() took 10,000, consumed is 10,000 and rawRead
    // 262,144. The ratio check needs the former.
    qint64 consumed = 0;
    uLong crc = 0;
    // The archive read directly at the open entry's data: minizip's own read of an entry copies
    // it byte by byte and computes a checksum of its own besides the one checked here.
    int archiveFile = -1;
    // Where the entry's data starts in the archive file, past its local header; readRaw() adds
    // rawRead to it.
    qint64 dataOffset = 0;
    qint64 rawRead = 0;

    Error error(ZipFailure failure, const QString &description, const QString &entryName = {},
                std::optional<int> layerCode = std::nullopt) const
    {
        QVariantMap info { { FilePathErrorKey, path }, { ZipFailureKey, int(failure) } };
        if (!entryName.isNull())
            info.insert(ZipEntryNameKey, entryName);
        if (layerCode)
            info.insert(ZipLayerCodeKey, *layerCode);
        // Only ReadFailed maps to the unknown-read code; every other failure is reported as a
        // corrupt file, with the ZipFailure value telling them apart.
        return Error::make(CocoaErrorDomain,
                           failure == ZipFailure::ReadFailed ? FileReadUnknownError
                                                             : FileReadCorruptFileError,
                           description, info);
    }

    Error entryError(ZipFailure failure, const QString &what, std::optional<int> layerCode = {})
    {
        return error(failure,
                     u"The entry “%1” of the zip archive at %2 %3"_s.arg(current.name, path, what),
                     current.name, layerCode);
    }

    // May be called at any time, also twice or with no entry open: each release is guarded by its
    // own flag. openEntry() relies on this to drop a half-read entry, and to clean up when
    // inflateInit2() fails, where entryOpen is already set but inflating is not.
    void endEntry()
    {
        if (inflating)
            inflateEnd(&stream);
        inflating = false;
        if (entryOpen)
            unzCloseCurrentFile(zip);
        entryOpen = false;
        input.clear();
    }

    // Up to \a maximum of the open entry's stored bytes, from where the last read ended: the
    // count, 0 at the entry's end, -1 on a read failure (or an archive ending before the entry).
    qint64 readRaw(char *to, qint64 maximum, Error *failure)
    {
        // Bounds each read by the declared compressed size, so the next entry's header is never
        // taken for data. With 300,000 stored bytes and 262,144 asked for each time, the calls
        // give 262,144, then 37,856, then 0.
        const qint64 left = current.compressedSize - rawRead;
        if (left <= 0)
            return 0;
        const qint64 wanted = std::min(maximum, left);
        ssize_t n = -1;
        // pread() takes an explicit offset and leaves the file position alone; a call interrupted
        // by a signal is repeated.
        do
            n = archiveFile < 0
                ? -1
                : ::pread(archiveFile, to, size_t(wanted), off_t(dataOffset + rawRead));
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            *failure = entryError(ZipFailure::ReadFailed, u"cannot be read."_s, UNZ_ERRNO);
            return -1;
        }
        rawRead += n;
        return n;
    }

    // More compressed bytes into the stream; false on a read failure.
    bool refill(Error *failure)
    {
        // Allocated at the first refill of an entry and reused for the following ones; endEntry()
        // empties it.
        if (input.isEmpty())
            input.resize(zipRawInputSize);
        const qint64 n = readRaw(input.data(), zipRawInputSize, failure);
        if (n < 0)
            return false;
        if (n == 0)
            inputEnded = true;
        // Overwrites the input buffer, so it must run only when avail_in is 0, which
        // readDeflated() checks before calling.
        stream.next_in = reinterpret_cast<Bytef *>(input.data());
        stream.avail_in = uInt(n);
        return true;
    }

    // Returns as soon as some output exists, without filling the buffer. A result of 0 means that
    // the deflate stream has ended; -1 comes with failure set.
    qint64 readDeflated(char *buffer, qint64 maximum, Error *failure)
    {
        // One byte past the declared size is asked for, so that an entry holding more shows it.
        const qint64 room = std::min(maximum, current.size - produced + 1);
        // With 100 bytes declared and 100 produced, room is still 1. A stream that then ends gives
        // 0 and passes; one more byte makes 101, which read() refuses.
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        // avail_out is a uInt, so a larger request is cut to what it can hold; the caller comes
        // back for the rest.
        stream.avail_out = uInt(std::min<qint64>(room, std::numeric_limits<uInt>::max()));
        const uInt asked = stream.avail_out;
        // One call of inflate() may take input without giving output, for example while it reads a
        // block's header, so the loop goes on until a byte appears or the stream ends.
        while (stream.avail_out == asked && !streamEnded) {
            if (stream.avail_in == 0) {
                // The declared compressed bytes are used up but the deflate stream has not
                // signalled its end, so the entry is cut short.
                if (inputEnded) {
                    *failure = entryError(ZipFailure::Damaged, u"ends before its data does."_s);
                    return -1;
                }
                if (!refill(failure))
                    return -1;
                if (stream.avail_in == 0)
                    continue; // the end of the input: said above on the next turn
            }
            const uInt before = stream.avail_in;
            const int rc = inflate(&stream, Z_NO_FLUSH);
            consumed += before - stream.avail_in;
            if (rc == Z_STREAM_END)
                streamEnded = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                *failure
                    = entryError(ZipFailure::Damaged, u"is damaged (zlib error %1)."_s.arg(rc));
                return -1;
            }
        }
        return qint64(asked - stream.avail_out);
    }

    // Needs no zlib state: bytes go from the file into the caller's buffer, and consumed grows in
    // step with the output. openEntry() has made sure that both declared sizes are equal.
    qint64 readStored(char *buffer, qint64 maximum, Error *failure)
    {
        const qint64 room = std::min(maximum, current.size - produced + 1);
        const qint64 n = readRaw(buffer, room, failure);
        if (n < 0)
            return -1;
        consumed += n;
        if (n == 0)
            streamEnded = true;
        return n;
    }
};

ZipReader::ZipReader()
    : d(std::make_unique<ZipReaderPrivate>())
{ }

ZipReader::~ZipReader()
{
    close();
}

bool ZipReader::isOpen() const
{
    return d->zip || d->empty;
}

QString ZipReader::path() const
{
    return d->path;
}

const QList<ZipReaderEntry> &ZipReader::entries() const
{
    return d->entries;
}

// The pointer leads into the index, so it must not be used after close() or another open().
const ZipReaderEntry *ZipReader::entry(const QString &name) const
{
    const auto found = d->firstByName.constFind(name);
    return found == d->firstByName.cend() ? nullptr : &d->entries[*found];
}

QStringList ZipReader::duplicateNames() const
{
    return d->duplicateNames;
}

QList<ZipRefusedEntry> ZipReader::refusedEntries() const
{
    return d->refused;
}

qint64 ZipReader::totalSize() const
{
    return d->totalSize;
}

// The current entry belongs to the minizip handle, so it is ended before unzClose(). Safe to call
// when nothing is open, as open() and the destructor do.
void ZipReader::close()
{
    d->endEntry();
    if (d->zip)
        unzClose(d->zip);
    d->zip = nullptr;
    if (d->archiveFile >= 0)
        ::close(d->archiveFile);
    d->archiveFile = -1;
    d->empty = false;
    d->entries.clear();
    d->firstByName.clear();
    d->duplicateNames.clear();
    d->refused.clear();
    d->totalSize = 0;
}

// Drops whatever was open first, even if the new archive then fails. Each failure after the
// archive has been opened goes through close(), so the reader is never left with a partial index.
bool ZipReader::open(const QString &path, const Limits &limits, Error *error)
{
    close();
    d->path = QFileInfo(path).absoluteFilePath();
    d->limits = limits;
    const QFileInfo info(d->path);
    if (!info.exists())
        return setError(error, FileSystem::fileError(ENOENT, d->path, FileSystem::Access::Read));
    if (!info.isFile())
        return setError(error, FileSystem::fileError(EISDIR, d->path, FileSystem::Access::Read));
    // close() comes first; it leaves d->path in place, which the error still needs.
    const auto notAnArchive = [&] {
        close();
        return setError(error,
                        d->error(ZipFailure::NotAnArchive,
                                 u"The file at %1 is not a zip archive, or it is "
                                 u"damaged."_s.arg(d->path)));
    };
    d->zip = unzOpen64(QFile::encodeName(d->path).constData());
    // A second descriptor on the same file, used by readRaw(); minizip keeps its own for the
    // directory and the headers.
    if (d->zip)
        d->archiveFile = ::open(QFile::encodeName(d->path).constData(), O_RDONLY | O_CLOEXEC);
    if (!d->zip) {
        // Such an archive has empty set and zip null: isOpen() is true, the index has no entries,
        // and openEntry() refuses every request.
        d->empty = zipReaderIsEmptyArchive(d->path);
        return d->empty || notAnArchive();
    }
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(d->zip, &global) != UNZ_OK)
        return notAnArchive();
    const auto tooMany = [&] {
        close();
        return setError(error,
                        d->error(ZipFailure::TooManyEntries,
                                 u"The zip archive at %1 has more than %2 entries."_s.arg(
                                     d->path, QString::number(limits.maximumEntryCount))));
    };
    // A negative limit is raised to 0 before the cast; otherwise it would turn into a huge
    // unsigned number and let any count pass.
    if (global.number_entry > quint64(std::max<qint64>(limits.maximumEntryCount, 0)))
        return tooMany();

    // Zip name lengths are 16-bit, so 65,536 bytes hold the longest name, 65,535, and the
    // terminator. The one buffer serves all entries.
    QByteArray name(65536, Qt::Uninitialized);
    qsizetype index = 0;
    for (int rc = unzGoToFirstFile(d->zip); rc != UNZ_END_OF_LIST_OF_FILE;
         rc = unzGoToNextFile(d->zip), ++index) {
        if (rc != UNZ_OK)
            return notAnArchive();
        // The count checked above is only what the end record claims; this one bounds the entries
        // really walked.
        if (index >= limits.maximumEntryCount)
            return tooMany();
        unz_file_info64 fileInfo {};
        if (unzGetCurrentFileInfo64(d->zip, &fileInfo, name.data(), uLong(name.size()), nullptr, 0,
                                    nullptr, 0)
            != UNZ_OK)
            return notAnArchive();
        const qsizetype nameLength = qsizetype(std::min<uLong>(fileInfo.size_filename, 65535));
        const QString decoded = zipReaderDecodeName(name.constData(), nameLength);
        // storedEntryName() drops one leading "/" instead of refusing it, so that case is tested
        // separately. "a/b" and the folder name "a/b/" pass; "/a" and "a/../b" are refused.
        const QString refusal = decoded.isNull() ? u"not UTF-8"_s
            : decoded.startsWith(u'/') || ZipArchive::storedEntryName(decoded).isNull()
                || ZipArchive::storedEntryName(decoded) != decoded
            ? u"not a relative path of plain components"_s
            : QString();
        if (!refusal.isNull()) {
            // Refused entries still use up an index, so the index values of the accepted ones can
            // have gaps.
            d->refused.append({ QString::fromUtf8(name.constData(), nameLength), refusal, index });
            continue;
        }
        ZipReaderEntry entry;
        entry.name = decoded;
        // The format's sizes are unsigned 64-bit. Staying below half of qint64's range keeps the
        // conversions from turning negative and the later "size + 1" from overflowing.
        if (fileInfo.uncompressed_size > quint64(std::numeric_limits<qint64>::max() / 2)
            || fileInfo.compressed_size > quint64(std::numeric_limits<qint64>::max() / 2)) {
            close();
            return setError(error,
                            d->error(ZipFailure::TooLarge,
                                     u"The entry “%1” of the zip archive at %2 declares "
                                     u"an impossible size."_s.arg(decoded, d->path),
                                     decoded));
        }
        entry.size = qint64(fileInfo.uncompressed_size);
        entry.compressedSize = qint64(fileInfo.compressed_size);
        entry.crc = quint32(fileInfo.crc);
        entry.method = int(fileInfo.compression_method);
        // Bit 0 of the general purpose flags marks an encrypted entry.
        entry.encrypted = fileInfo.flag & 1;
        entry.index = index;
        // minizip's bookmark for this entry, with which openEntry() jumps back to it directly.
        unz64_file_pos position {};
        if (unzGetFilePos64(d->zip, &position) != UNZ_OK)
            return notAnArchive();
        entry.directoryOffset = position.pos_in_zip_directory;
        entry.fileNumber = position.num_of_file;
        // The first holder of a name keeps it. For the names a, b, a the map points at positions 0
        // and 1, and the third entry is listed as a duplicate that can still be read through
        // entries().
        if (d->firstByName.contains(decoded)) {
            entry.isDuplicate = true;
            d->duplicateNames.append(decoded);
        } else {
            d->firstByName.insert(decoded, d->entries.size());
        }
        d->totalSize += entry.size;
        d->entries.append(entry);
    }
    if (limits.maximumTotalSize >= 0 && d->totalSize > limits.maximumTotalSize) {
        // Saved because close() sets totalSize to 0 and the message needs the sum.
        const qint64 total = d->totalSize;
        close();
        return setError(error,
                        d->error(ZipFailure::TooLarge,
                                 u"The entries of the zip archive at %1 declare %2 bytes, "
                                 u"more than the %3 that are read."_s.arg(
                                     d->path, QString::number(total),
                                     QString::number(limits.maximumTotalSize))));
    }
    return true;
}

// The entry must come from the index of the archive now open: its directory position means nothing
// in another archive. An entry still open is dropped unfinished, without its end checks.
bool ZipReader::openEntry(const Entry &entry, Error *error)
{
    if (!d->zip)
        return setError(error,
                        d->error(ZipFailure::NoSuchEntry, u"No zip archive is open for reading."_s,
                                 entry.name));
    d->endEntry();
    // Set before the checks, since entryError() takes the name from here.
    d->current = entry;
    if (entry.encrypted || (entry.method != 0 && entry.method != Z_DEFLATED))
        return setError(error,
                        d->entryError(ZipFailure::UnreadableEntry,
                                      u"is encrypted or compressed in a way that cannot "
                                      u"be read."_s));
    if (entry.method == 0 && entry.size != entry.compressedSize)
        return setError(
            error,
            d->entryError(ZipFailure::SizeMismatch, u"is stored with two different sizes."_s));
    // Refuses by the declared sizes before anything is inflated. With the default limits, 300 MiB
    // from 1 MiB is a ratio of 300 and fails, while 1 MiB from 1 KiB stays within the allowance.
    // The division drops fractions, so just under 201 still passes; the minimum of 1 avoids
    // dividing by zero.
    if (d->limits.maximumRatio > 0 && entry.size > d->limits.ratioAllowance
        && entry.size / std::max<qint64>(entry.compressedSize, 1) > d->limits.maximumRatio)
        return setError(
            error,
            d->entryError(ZipFailure::RatioExceeded,
                          u"inflates more than %1 times."_s.arg(d->limits.maximumRatio)));
    unz64_file_pos position { entry.directoryOffset, entry.fileNumber };
    int rc = unzGoToFilePos64(d->zip, &position);
    if (rc == UNZ_OK) {
        int method = 0;
        int level = 0;
        // Raw mode keeps minizip from inflating. The call is needed to have it read the local
        // header, from which the data offset below follows.
        rc = unzOpenCurrentFile2(d->zip, &method, &level, /* raw */ 1);
    }
    if (rc != UNZ_OK)
        return setError(error,
                        d->entryError(ZipFailure::Damaged,
                                      u"cannot be opened (minizip error %1)."_s.arg(rc), rc));
    d->entryOpen = true;
    d->produced = 0;
    d->consumed = 0;
    d->dataOffset = qint64(unzGetCurrentFileZStreamPos64(d->zip));
    d->rawRead = 0;
    d->streamEnded = false;
    d->inputEnded = false;
    d->crc = crc32(0, nullptr, 0);
    if (entry.method == Z_DEFLATED) {
        d->stream = {};
        // Negative window bits select bare deflate data, since zip entries carry no zlib header or
        // trailer.
        if (inflateInit2(&d->stream, -MAX_WBITS) != Z_OK) {
            d->endEntry();
            return setError(error, d->entryError(ZipFailure::Damaged, u"cannot be inflated."_s));
        }
        d->inflating = true;
    }
    return true;
}

// Pieces may be shorter than asked for, so callers loop until 0. Reaching the end closes the
// entry, and a further call then fails as not open.
qint64 ZipReader::read(char *buffer, qint64 maximum, Error *error)
{
    if (!d->entryOpen) {
        setError(error, d->entryError(ZipFailure::NoSuchEntry, u"is not open."_s));
        return -1;
    }
    // This 0 does not mean the end of the entry and no check has run, so a reading loop must pass
    // a positive maximum.
    if (maximum <= 0)
        return 0;
    Error failure;
    qint64 n = 0;
    // Until some bytes come, or the entry's end is reached and checked.
    while (n == 0) {
        // A stored entry ends at its declared size. A deflated one has to reach the end of its
        // stream even when all declared bytes are out, or excess data would go unnoticed.
        if (d->streamEnded || (d->current.method == 0 && d->produced == d->current.size)) {
            if (d->produced < d->current.size)
                failure = d->entryError(ZipFailure::SizeMismatch,
                                        u"holds fewer bytes than it declares."_s);
            else if (quint32(d->crc) != d->current.crc)
                failure = d->entryError(ZipFailure::ChecksumMismatch,
                                        u"does not match its checksum."_s, UNZ_CRCERROR);
            if (failure)
                break;
            d->endEntry();
            return 0;
        }
        n = d->current.method == 0 ? d->readStored(buffer, maximum, &failure)
                                   : d->readDeflated(buffer, maximum, &failure);
        if (n < 0)
            break;
        d->produced += n;
        if (d->produced > d->current.size) {
            failure
                = d->entryError(ZipFailure::SizeMismatch, u"holds more bytes than it declares."_s);
            break;
        }
        // Repeats the ratio check on real counts, since the declared sizes may be untrue. It runs
        // before the piece is returned, so the caller does not get the bytes that break the limit.
        if (d->limits.maximumRatio > 0 && d->produced > d->limits.ratioAllowance
            && d->produced / std::max<qint64>(d->consumed, 1) > d->limits.maximumRatio) {
            failure = d->entryError(ZipFailure::RatioExceeded,
                                    u"inflates more than %1 times."_s.arg(d->limits.maximumRatio));
            break;
        }
        d->crc = crc32_z(d->crc, reinterpret_cast<const Bytef *>(buffer), size_t(n));
    }
    // Every failure ends here. n may be positive when a check refused a piece already in the
    // buffer, hence the fixed -1.
    if (failure) {
        d->endEntry();
        setError(error, failure);
        return -1;
    }
    return n;
}

void ZipReader::closeEntry()
{
    d->endEntry();
}

// The sink sees bytes before the checksum is known, so on false the caller must throw away what it
// has received.
bool ZipReader::readEntry(const Entry &entry, const Sink &sink, Error *error)
{
    if (!openEntry(entry, error))
        return false;
    // The added byte gives an empty entry a buffer of 1, as read() would answer a size of 0 with 0
    // and skip the checks.
    QByteArray buffer(std::min<qint64>(zipReadBlockSize, entry.size + 1), Qt::Uninitialized);
    for (;;) {
        const qint64 n = read(buffer.data(), buffer.size(), error);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!sink(QByteArrayView(buffer.constData(), n))) {
            closeEntry();
            return setError(error, Error::userCancelled());
        }
    }
}

// The bound on the declared size also bounds the result, because read() fails before it hands out
// a piece that goes past that size.
std::optional<QByteArray> ZipReader::readEntryData(const Entry &entry, qint64 maximumBytes,
                                                   Error *error)
{
    if (entry.size > maximumBytes) {
        setError(error,
                 d->error(ZipFailure::TooLarge,
                          u"The entry “%1” of the zip archive at %2 is larger than %3 "
                          u"bytes."_s.arg(entry.name, d->path, QString::number(maximumBytes)),
                          entry.name));
        return std::nullopt;
    }
    // Grown as the bytes come, not by the declared size: a lying entry costs what it holds.
    QByteArray data;
    // A 3 MiB entry is reserved in full; one that declares 1 GiB starts with 8 MiB.
    data.reserve(std::min<qint64>(entry.size, 8 * zipReadBlockSize));
    const bool read = readEntry(
        entry,
        [&](QByteArrayView bytes) {
            data.append(bytes);
            return true;
        },
        error);
    if (!read)
        return std::nullopt;
    return data;
}

// The file is created before the entry is opened, so a refused entry also passes through the
// unlink below. If the file exists already, the return comes before that and it stays untouched.
bool ZipReader::extractEntry(const Entry &entry, const QString &filePath, Error *error)
{
    const QByteArray encoded = QFile::encodeName(filePath);
    const int fd
        = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return setError(error, FileSystem::fileError(errno, filePath, FileSystem::Access::Write));
    Error writeFailure;
    const bool read = readEntry(
        entry,
        [&](QByteArrayView bytes) {
            // write() may take only part of a piece, so the rest is offered again.
            qsizetype written = 0;
            while (written < bytes.size()) {
                const ssize_t n
                    = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    // Kept aside because returning false makes readEntry() report a cancelled
                    // read; the real cause replaces that at the end.
                    writeFailure
                        = FileSystem::fileError(errno, filePath, FileSystem::Access::Write);
                    return false;
                }
                written += n;
            }
            return true;
        },
        error);
    // Some file systems report a failed write only at close, so its result counts as part of the
    // extraction.
    const bool closed = ::close(fd) == 0;
    if (read && closed)
        return true;
    if (read && !closed)
        writeFailure = FileSystem::fileError(errno, filePath, FileSystem::Access::Write);
    ::unlink(encoded.constData());
    // Without a write failure, the error set by readEntry() stands.
    if (writeFailure)
        return setError(error, writeFailure);
    return false;
}

} // namespace Platform
