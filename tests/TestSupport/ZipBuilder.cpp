/*
 * Queues entries in memory, writes them through Platform::ZipArchive, and then, when an entry or
 * the archive asks for header values of its own, rewrites the finished file with those values.
 * Adding an entry touches no file; write does all the work. The patching step pairs the central
 * directory's records with the queued entries by position, rebuilds the archive in memory and
 * corrects the offsets that a changed name shifts. The compressed data is copied as it is, so a
 * patched size or checksum need not agree with it.
 */
#include "TestSupport/ZipBuilder.h"

#include "Platform/Archiving/ZipArchive.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TavrelTest {

namespace {

// Zip headers are little-endian: the bytes 34 12 read with width 2 give 0x1234. The uchar cast
// keeps a byte above 0x7F from being sign-extended over the higher ones. The caller must make sure
// that the bytes exist.
quint64 zipBuilderGet(const QByteArray &bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value |= quint64(uchar(bytes[at + i])) << (8 * i);
    return value;
}

void zipBuilderSet(QByteArray &bytes, qsizetype at, int width, quint64 value)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// A local header or a central record: its fixed part, name and extra field (and comment).
struct ZipBuilderRecord
{
    QByteArray bytes;
    int fixed = 0; // 30 local, 46 central
    // The checksum's position, 14 in a local header and 16 in a central record. The compressed
    // size and the size follow it in both, so shortAt can count from here.
    int crcAt = 0;

    // The name's length is at 26 in a local header (30 - 4) and at 28 in a central record (46 -
    // 18); the extra field's length is the two bytes after it.
    int nameLength() const { return int(zipBuilderGet(bytes, fixed - (fixed == 30 ? 4 : 18), 2)); }
    int extraLength() const { return int(zipBuilderGet(bytes, fixed - (fixed == 30 ? 2 : 16), 2)); }

    // The position of a zip64 value in the extra field: \a slot 0 size, 1 compressed size,
    // 2 offset, each present only when its short field is 0xFFFFFFFF.
    qsizetype zip64Position(int slot) const
    {
        const qsizetype extra = fixed + nameLength();
        const qsizetype end = extra + extraLength();
        for (qsizetype at = extra; at + 4 <= end;) {
            const int id = int(zipBuilderGet(bytes, at, 2));
            const int size = int(zipBuilderGet(bytes, at + 2, 2));
            // Block 1 holds eight-byte values only for the saturated short fields, in slot order,
            // so each saturated slot before the wanted one moves the position by 8. With the size
            // saturated and the compressed size not, the offset is at 4 + 8 from the block's
            // start.
            if (id == 1) {
                qsizetype position = at + 4;
                for (int s = 0; s < slot; ++s)
                    if (zipBuilderGet(bytes, shortAt(s), 4) == 0xFFFFFFFF)
                        position += 8;
                return position;
            }
            at += 4 + size;
        }
        return -1;
    }
    qsizetype shortAt(int slot) const
    {
        // size, compressed size, offset (central only)
        return slot == 0 ? crcAt + 8 : slot == 1 ? crcAt + 4 : 42;
    }
    quint64 value(int slot) const
    {
        const quint64 small = zipBuilderGet(bytes, shortAt(slot), 4);
        if (small != 0xFFFFFFFF)
            return small;
        // Without a zip64 block the short field is all there is, and its 0xFFFFFFFF is returned as
        // the value.
        const qsizetype at = zip64Position(slot);
        return at < 0 ? small : zipBuilderGet(bytes, at, 8);
    }
    void setValue(int slot, quint64 value)
    {
        if (zipBuilderGet(bytes, shortAt(slot), 4) == 0xFFFFFFFF) {
            const qsizetype at = zip64Position(slot);
            if (at >= 0) {
                zipBuilderSet(bytes, at, 8, value);
                return;
            }
        }
        // Capped one below 0xFFFFFFFF, since that value would announce a zip64 number that the
        // extra field does not hold.
        zipBuilderSet(bytes, shortAt(slot), 4, std::min<quint64>(value, 0xFFFFFFFE));
    }
    void setName(const QByteArray &name)
    {
        // Taken before the bytes change. The length field is in the fixed part, ahead of the name,
        // so its own position stays put.
        const int old = nameLength();
        bytes = bytes.left(fixed) + name + bytes.mid(fixed + old);
        zipBuilderSet(bytes, fixed - (fixed == 30 ? 4 : 18), 2, quint64(name.size()));
    }
};

// The first entry is applied to the first directory record, and so on. The failure pointer must
// not be null here; write sees to that.
bool zipBuilderPatch(const QString &path, const QList<ZipBuilderEntry> &entries,
                     std::optional<quint16> declaredEntryCount, QString *failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return *failure = file.errorString(), false;
    const QByteArray archive = file.readAll();
    file.close();
    const qsizetype end = archive.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > archive.size())
        return *failure = u"no end record"_s, false;
    const quint64 count = zipBuilderGet(archive, end + 10, 2);
    qsizetype at = qsizetype(zipBuilderGet(archive, end + 16, 4));
    // The saturated values mean that the real ones are in a zip64 end record, which is not read
    // here. A differing count would pair entries with the wrong records.
    if (count == 0xFFFF || at == 0xFFFFFFFF || count != quint64(entries.size()))
        return *failure = u"the archive is too large to patch"_s, false;

    QByteArray output;
    QByteArray directory;
    for (const ZipBuilderEntry &entry : entries) {
        ZipBuilderRecord central { {}, 46, 16 };
        const qsizetype length = 46 + qsizetype(zipBuilderGet(archive, at + 28, 2))
            + qsizetype(zipBuilderGet(archive, at + 30, 2))
            + qsizetype(zipBuilderGet(archive, at + 32, 2));
        central.bytes = archive.mid(at, length);
        at += length;
        const qsizetype localAt = qsizetype(central.value(2));
        ZipBuilderRecord local { {}, 30, 14 };
        const qsizetype localLength = 30 + qsizetype(zipBuilderGet(archive, localAt + 26, 2))
            + qsizetype(zipBuilderGet(archive, localAt + 28, 2));
        local.bytes = archive.mid(localAt, localLength);
        // The compressed size is read before the loop below patches it; a declared size would
        // otherwise cut out the wrong number of bytes.
        const QByteArray data = archive.mid(localAt + localLength, qsizetype(central.value(1)));

        for (ZipBuilderRecord *record : { &local, &central }) {
            if (entry.crc)
                zipBuilderSet(record->bytes, record->crcAt, 4, *entry.crc);
            if (entry.declaredSize)
                record->setValue(0, *entry.declaredSize);
            if (entry.declaredCompressedSize)
                record->setValue(1, *entry.declaredCompressedSize);
            if (entry.storedName)
                record->setName(*entry.storedName);
        }
        // The output's size is where this local header is about to go. Replacing the 11 bytes of
        // "placeholder" with the 9 of "../escape" makes every later local header start two bytes
        // earlier.
        central.setValue(2, quint64(output.size()));
        output += local.bytes + data;
        directory += central.bytes;
    }
    QByteArray record = archive.mid(end);
    zipBuilderSet(record, 12, 4, quint64(directory.size()));
    zipBuilderSet(record, 16, 4, quint64(output.size()));
    // The end record counts the entries twice, for this disk and in total; both get the same
    // number.
    if (declaredEntryCount) {
        zipBuilderSet(record, 8, 2, *declaredEntryCount);
        zipBuilderSet(record, 10, 2, *declaredEntryCount);
    }
    output += directory + record;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(output) != output.size())
        return *failure = file.errorString(), false;
    return true;
}

} // namespace

// The reference points into the list, so set the patch fields through it before the next entry is
// added, which may move the elements.
ZipBuilderEntry &ZipBuilder::add(const QString &name, const QByteArray &data, int level)
{
    ZipBuilderEntry entry;
    entry.name = name;
    entry.data = data;
    entry.level = level;
    m_entries.append(entry);
    return m_entries.last();
}

ZipBuilderEntry &ZipBuilder::addFilled(const QString &name, qint64 count, char byte, int level)
{
    ZipBuilderEntry &entry = add(name, {}, level);
    entry.fillCount = count;
    entry.fillByte = byte;
    return entry;
}

// 2500 bytes with a part size of 1000 give parts of 1000, 1000 and 500 bytes. Empty data still
// gives one empty entry, through the test for part 0. The part size must be above zero, as it is
// what moves the loop on.
void ZipBuilder::addParts(const QString &name, const QByteArray &data, qsizetype partSize)
{
    qsizetype part = 0;
    for (qsizetype from = 0; from < data.size() || part == 0; from += partSize, ++part)
        add(part == 0 ? name : name + u'.' + QString::number(part), data.mid(from, partSize));
}

bool ZipBuilder::write(const QString &path, QString *failure) const
{
    QString ignored;
    if (!failure)
        failure = &ignored;
    Platform::ZipArchive archive;
    Platform::Error error;
    bool patched = declaredEntryCount.has_value();
    const auto failed = [&] {
        *failure = error.localizedDescription();
        return false;
    };
    if (!archive.create(path, &error))
        return failed();
    for (const ZipBuilderEntry &entry : m_entries) {
        // One patched field in one entry is enough to send the whole archive through the patching
        // step.
        patched = patched || entry.storedName || entry.crc || entry.declaredSize
            || entry.declaredCompressedSize;
        // A name the writer refuses is written as a harmless one and replaced afterwards.
        const QString name = entry.storedName ? u"placeholder"_s : entry.name;
        Platform::ZipEntryOptions options;
        options.compressionLevel = entry.level;
        if (!archive.openEntry(name, options, &error)
            || !archive.writeEntry(entry.data.constData(), entry.data.size(), &error))
            return failed();
        const QByteArray block(1024 * 1024, entry.fillByte);
        // The last block is cut to what is left: a count of 2.5 MiB is written as 1, 1 and 0.5
        // MiB.
        for (qint64 left = entry.fillCount; left > 0; left -= block.size())
            if (!archive.writeEntry(block.constData(), std::min<qint64>(left, block.size()),
                                    &error))
                return failed();
        if (!archive.closeEntry(&error))
            return failed();
    }
    if (!archive.close(&error))
        return failed();
    // Patching reopens the file by its path, so it has to wait until the archive is closed.
    return !patched || zipBuilderPatch(path, m_entries, declaredEntryCount, failure);
}

} // namespace TavrelTest
