/*
 * Reads a whole archive into memory through minizip, entry by entry, so that tests can compare
 * names, contents and times. The extended time stamp is parsed here from each entry's raw extra
 * field. One entry that cannot be read discards the entire result.
 */
#include "TestSupport/ZipReader.h"

#include <QFile>

#include <minizip/unzip.h>

namespace TavrelTest {

namespace {

// Walks the extra field's blocks, each a two-byte id, a two-byte size and that many bytes. A time
// stamp block needs at least 5: a flags byte, whose lowest bit says that a modification time is
// present, and four bytes of seconds. A block that does not qualify is stepped over.
std::optional<qint64> extendedTimestamp(const QByteArray &extra)
{
    qsizetype offset = 0;
    while (offset + 4 <= extra.size()) {
        const int id = uchar(extra[offset]) | (uchar(extra[offset + 1]) << 8);
        const int size = uchar(extra[offset + 2]) | (uchar(extra[offset + 3]) << 8);
        if (id == 0x5455 && size >= 5 && offset + 4 + size <= extra.size()
            && (uchar(extra[offset + 4]) & 1)) {
            qint64 seconds = 0;
            for (int i = 0; i < 4; ++i)
                seconds |= qint64(uchar(extra[offset + 5 + i])) << (8 * i);
            return seconds;
        }
        offset += 4 + size;
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<ZipEntry>> readZipArchive(const QString &path)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        // minizip's reader refuses an archive without entries: the end record alone.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() == 22
            && file.read(4) == QByteArray("PK\x05\x06", 4))
            return QList<ZipEntry>();
        return std::nullopt;
    }
    QList<ZipEntry> entries;
    bool ok = true;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info {};
        // Zip stores both lengths in 16 bits, so 65535 bytes hold the longest name or extra field,
        // and the name has one more for the terminator.
        char name[65536];
        QByteArray extra(65535, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, extra.data(),
                                    uLong(extra.size()), nullptr, 0)
            != UNZ_OK) {
            ok = false;
            break;
        }
        // Cut to the entry's real length, so that the parser does not walk the buffer's zero
        // padding.
        extra.truncate(qsizetype(info.size_file_extra));
        ZipEntry entry;
        entry.name = QString::fromUtf8(name, qsizetype(info.size_filename));
        entry.utf8Name = info.flag & 0x800;
        // minizip counts months from 0 and QDate from 1.
        entry.dosDate = QDateTime(QDate(int(info.tmu_date.tm_year), int(info.tmu_date.tm_mon) + 1,
                                        int(info.tmu_date.tm_mday)),
                                  QTime(int(info.tmu_date.tm_hour), int(info.tmu_date.tm_min),
                                        int(info.tmu_date.tm_sec)));
        entry.modificationTime = extendedTimestamp(extra);
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        int n = 0;
        while ((n = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()))) > 0)
            entry.bytes.append(chunk.constData(), n);
        // The checksum is compared when the entry is closed.
        if (n < 0 || unzCloseCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        entries.append(entry);
    }
    // Reached after a failure too, as the loop is left by break and not by return.
    unzClose(zip);
    if (!ok)
        return std::nullopt;
    return entries;
}

} // namespace TavrelTest
