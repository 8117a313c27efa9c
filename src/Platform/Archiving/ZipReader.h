#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class ZipReaderPrivate;

// What a ZipReader accepts of an archive. The defaults suit archives of outside origin read for
// a few of their parts (office documents, workbooks); a reader of large containers raises them
// and checks the declared sizes against the free space itself.
struct ZipReaderLimits
{
    // Entries of the central directory; more refuse the archive at open().
    qint64 maximumEntryCount = 10000;
    // The sum of the declared (uncompressed) sizes; more refuse the archive at open(). -1: none.
    qint64 maximumTotalSize = qint64(2) * 1024 * 1024 * 1024;
    // Uncompressed bytes per compressed byte, checked as an entry inflates once it has given
    // more than ratioAllowance bytes (small entries of repeated bytes compress far better).
    qint64 maximumRatio = 200;
    qint64 ratioAllowance = 1024 * 1024;
};

// One entry of the central directory.
struct ZipReaderEntry
{
    QString name; // the stored name, "/" between components
    qint64 size = 0; // declared uncompressed size
    qint64 compressedSize = 0; // declared compressed size
    quint32 crc = 0; // declared CRC-32
    int method = 0; // 0 stored, 8 deflated; others cannot be read
    bool encrypted = false; // cannot be read
    qsizetype index = 0; // position in archive order
    bool isDuplicate = false; // an earlier entry has the same name

    bool isFolder() const { return name.endsWith(u'/'); }

private:
    friend class ZipReader;
    friend class ZipReaderPrivate;
    quint64 directoryOffset = 0; // minizip's position of the entry
    quint64 fileNumber = 0;
};

// Why a ZipReader refused something: the value of ZipFailureKey in its errors.
enum class ZipFailure : int {
    NotAnArchive = 1, // no readable end record or central directory (also: truncated)
    TooManyEntries,
    TooLarge, // the declared sizes exceed maximumTotalSize, or a bound given to a read
    UnreadableEntry, // encrypted, or a method other than stored and deflated
    Damaged, // the compressed data cannot be inflated or ends early
    SizeMismatch, // more or fewer bytes than declared
    ChecksumMismatch,
    RatioExceeded,
    NoSuchEntry,
    ReadFailed, // the file layer
};

// User-info keys of the reader's errors: the ZipFailure (int), the entry's name, the minizip
// code where minizip failed.
inline const QString ZipFailureKey = QStringLiteral("ZipFailure");
inline const QString ZipEntryNameKey = QStringLiteral("ZipEntryName");
inline const QString ZipLayerCodeKey = QStringLiteral("ZipLayerCode");

// An entry whose name could not be taken: the name as stored (lossy), and why.
struct ZipRefusedEntry
{
    QString storedName;
    QString reason;
    qsizetype index = 0;
};

/*!
    \brief Reads a zip archive of outside origin, entry by entry (minizip, 64-bit).

        Platform::ZipReader reader;
        if (!reader.open(path, {}, &error)) ...
        const Platform::ZipReaderEntry *entry = reader.entry(u"contents/a/content"_s);
        reader.readEntry(*entry, [&](QByteArrayView chunk) { ...; return true; }, &error);
        const auto xml = reader.readEntryData(*entry, 256 * 1024 * 1024, &error);

    open() reads the central directory once into an index in archive order; the entry count and
    the declared sizes are bounded by the limits before anything is inflated. Names are taken as
    ZipArchive writes them: UTF-8, relative, no "." or ".." component, no backslash or NUL. An
    entry whose name fails that is left out of the index (refusedEntries()); it can never be
    read, so no stored name reaches a path on disk. When several entries share a name, entry()
    gives the first in archive order; the later ones are listed with isDuplicate set and in
    duplicateNames().

    Entries are inflated here (zlib over minizip's raw reads), in blocks, never whole in memory
    unless readEntryData() is asked with a bound. An entry that gives more bytes than it
    declares fails as soon as the excess shows, one that gives fewer at its end; its CRC-32 is
    compared at its end; while it inflates, the ratio of bytes given to bytes taken is bounded.
    Each read positions itself from the index (no search from the first entry).

    Errors are CocoaErrorDomain: the file layer's codes for the archive's file (260 when it is
    missing), 259 for everything the archive's contents cause (ZipFailureKey tells what), 256
    when minizip cannot read it, with FilePathErrorKey and, for an entry, ZipEntryNameKey. An
    archive of no entries opens empty. After a failed read the archive stays open.

    \note One thread at a time; one entry is open at a time.
*/
class ZipReader
{
public:
    using Limits = ZipReaderLimits;
    using Entry = ZipReaderEntry;
    // Receives the bytes of an entry in order; false stops the read (it then fails with the
    // user-cancelled error).
    using Sink = std::function<bool(QByteArrayView bytes)>;

    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const QString &path, const Limits &limits = {}, Error *error = nullptr);
    void close();
    bool isOpen() const;
    QString path() const;

    // Every entry with an accepted name, in archive order, duplicates included.
    const QList<Entry> &entries() const;
    // The first entry of that exact name (case-sensitive), or null.
    const Entry *entry(const QString &name) const;
    // The names met again after their first entry, once per repetition, in archive order.
    QStringList duplicateNames() const;
    QList<ZipRefusedEntry> refusedEntries() const;
    // The sum of the declared sizes of the indexed entries.
    qint64 totalSize() const;

    // Streams the entry to \a sink in blocks of at most 1 MiB. True once every byte was given
    // and the size and checksum agree.
    bool readEntry(const Entry &entry, const Sink &sink, Error *error = nullptr);
    // The entry whole; refused (TooLarge) when it declares more than \a maximumBytes.
    std::optional<QByteArray> readEntryData(const Entry &entry, qint64 maximumBytes,
                                            Error *error = nullptr);
    // The entry into a new file at \a filePath (created exclusively, never through a link, mode
    // 0600); nothing stays there after a failure.
    bool extractEntry(const Entry &entry, const QString &filePath, Error *error = nullptr);

    // Piece by piece: open an entry, read it until read() gives 0 (its end, checks passed) or
    // -1 (failed; the entry is closed then), close it.
    bool openEntry(const Entry &entry, Error *error = nullptr);
    qint64 read(char *buffer, qint64 maximum, Error *error = nullptr);
    void closeEntry();

private:
    std::unique_ptr<ZipReaderPrivate> d;
};

} // namespace Platform
