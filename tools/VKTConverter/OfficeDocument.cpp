/*
 * Finds out what kind of document a file is from its content, never from its extension.
 * classifyOfficeDocument reads the first 4096 bytes and compares signatures; the two container
 * formats need a look inside, so OLE2 files go on to classifyCompoundFile and zip archives to
 * classifyZip. CompoundFile must be opened successfully before its streams are asked for, because
 * open() fills the sector table and directory that the other methods use. Damaged containers end
 * as Unreadable, while sound ones with no known content end as Unknown.
 */
#include "OfficeDocument.h"

#include "Platform/Archiving/ZipReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// The array also holds a terminating null, which is why its users pass the length 8.
constexpr char oleSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr quint32 endOfChain = 0xFFFFFFFE;
// Sector numbers above this are markers (free, end of chain, table sectors), not places in the
// file, so one comparison with it ends a chain or skips an unused slot.
constexpr quint32 lastRegularSector = 0xFFFFFFFA;
// The bytes of the parts read from a zip archive.
constexpr qint64 partLimit = 16 * 1024 * 1024;

// The streams of an OLE2 compound file, read as far as the questions here need: the names in
// its directory and the first bytes of a stream.
class CompoundFile
{
public:
    // Keeps a reference only: the file must be open and outlive this object. Its read position
    // moves with every read.
    explicit CompoundFile(QFile &file)
        : m_file(file)
    { }

    // Reads the header, then the list of table sectors, then the table itself, and last the
    // directory, whose chain can only be followed with the table in place. False means that the
    // file is damaged or no compound file.
    bool open()
    {
        const QByteArray header = readAt(0, 512);
        if (header.size() < 512 || !header.startsWith(QByteArray(oleSignature, 8)))
            return false;
        const quint16 shift = qFromLittleEndian<quint16>(header.constData() + 0x1E);
        // The two sector sizes the format has: 512 bytes (shift 9) and 4096 (shift 12). Refusing
        // others also keeps the shift below and the divisions by the sector size sound.
        if (shift != 9 && shift != 12)
            return false;
        m_sectorSize = qint64(1) << shift;
        const qint64 sectorCount = m_file.size() / m_sectorSize;
        // The sectors of the allocation table: 109 in the header, the rest in a chain.
        QList<quint32> tableSectors;
        for (int i = 0; i < 109; ++i)
            tableSectors << qFromLittleEndian<quint32>(header.constData() + 0x4C + 4 * i);
        quint32 extra = qFromLittleEndian<quint32>(header.constData() + 0x44);
        // A chain cannot be longer than the file has sectors, so the guard ends one that loops
        // back on itself.
        for (qint64 guard = 0; extra <= lastRegularSector && guard < sectorCount; ++guard) {
            const QByteArray sector = readSector(extra);
            if (sector.size() < m_sectorSize)
                return false;
            // The last number of such a sector links to the next one: 512 bytes hold 127 table
            // sectors and the link at byte 508.
            const int perSector = int(m_sectorSize / 4) - 1;
            for (int i = 0; i < perSector; ++i)
                tableSectors << qFromLittleEndian<quint32>(sector.constData() + 4 * i);
            extra = qFromLittleEndian<quint32>(sector.constData() + 4 * perSector);
        }
        for (const quint32 sector : std::as_const(tableSectors)) {
            if (sector > lastRegularSector)
                continue;
            const QByteArray bytes = readSector(sector);
            if (bytes.size() < m_sectorSize)
                return false;
            for (qint64 i = 0; i < m_sectorSize / 4; ++i)
                m_table << qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
            // Stops the table from growing far beyond the sectors the file can have, for instance
            // when the header names the same table sector many times.
            if (m_table.size() > sectorCount + m_sectorSize)
                break;
        }
        // The directory: 128-byte entries along its chain.
        quint32 sector = qFromLittleEndian<quint32>(header.constData() + 0x30);
        for (qint64 guard = 0; sector <= lastRegularSector && guard <= sectorCount; ++guard) {
            const QByteArray bytes = readSector(sector);
            if (bytes.size() < m_sectorSize)
                return false;
            for (qint64 offset = 0; offset + 128 <= m_sectorSize; offset += 128) {
                const char *entry = bytes.constData() + offset;
                const quint16 nameBytes = qFromLittleEndian<quint16>(entry + 0x40);
                const quint8 type = quint8(entry[0x42]);
                // Type 0 is an unused entry. The name has room for 64 bytes, its closing null
                // included, so "WordDocument" has a length of 26 and (26 - 2) / 2 = 12 characters.
                if (type == 0 || nameBytes < 2 || nameBytes > 64)
                    continue;
                const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry),
                                                        (nameBytes - 2) / 2);
                // The directory is read flat, without its tree of storages, so an embedded object
                // may repeat a name; the first entry with it is kept.
                if (!m_streams.contains(name))
                    m_streams.insert(name,
                                     { qFromLittleEndian<quint32>(entry + 0x74),
                                       qFromLittleEndian<quint32>(entry + 0x78), type });
            }
            sector = next(sector);
        }
        m_miniCutoff = qFromLittleEndian<quint32>(header.constData() + 0x38);
        // Even an empty compound file has a root entry, so a directory without names counts as
        // damaged.
        return !m_streams.isEmpty();
    }

    bool hasStream(const QString &name) const { return m_streams.contains(name); }

    // The first bytes of a stream kept in regular sectors (empty for a small stream).
    QByteArray streamStart(const QString &name) const
    {
        const auto found = m_streams.constFind(name);
        // Streams below the cutoff live in the mini stream, where the start number does not count
        // regular sectors; reading it as one would give foreign bytes.
        if (found == m_streams.constEnd() || found->size < m_miniCutoff
            || found->start > lastRegularSector)
            return {};
        return readSector(found->start);
    }

private:
    struct Stream
    {
        quint32 start;
        quint32 size;
        quint8 type;
    };

    QByteArray readAt(qint64 offset, qint64 size) const
    {
        // Past the end of the file the result is short or empty, not an error, so callers compare
        // its size with what they need.
        if (!m_file.seek(offset))
            return {};
        return m_file.read(size);
    }
    QByteArray readSector(quint32 sector) const
    {
        // The header takes the place of one sector, so sector 0 starts at byte 512 and sector 3 at
        // 2048 with 512-byte sectors. The product is made in 64 bits because a large sector number
        // would overflow 32.
        return readAt((qint64(sector) + 1) * m_sectorSize, m_sectorSize);
    }
    quint32 next(quint32 sector) const
    {
        // A number outside the table ends the chain instead of reading past the list.
        return sector < quint32(m_table.size()) ? m_table.at(sector) : endOfChain;
    }

    QFile &m_file;
    qint64 m_sectorSize = 512;
    quint32 m_miniCutoff = 4096;
    QList<quint32> m_table;
    QHash<QString, Stream> m_streams;
};

// The encryption streams are looked for first, as they say that the real document is hidden
// inside. After them the name of the main stream decides.
OfficeDocumentKind classifyCompoundFile(QFile &file)
{
    CompoundFile compound(file);
    if (!compound.open())
        return { OfficeDocumentKind::Unreadable };
    // An OOXML document encrypted with its password: the package is a stream of its own.
    if (compound.hasStream(u"EncryptionInfo"_s) && compound.hasStream(u"EncryptedPackage"_s))
        return { OfficeDocumentKind::Protected };
    if (compound.hasStream(u"WordDocument"_s)) {
        const QByteArray fib = compound.streamStart(u"WordDocument"_s);
        // A header that could not be read, such as that of a small stream, leaves version and
        // protection unknown, and the document passes as Text.
        if (fib.size() >= 12) {
            const quint16 ident = qFromLittleEndian<quint16>(fib.constData());
            const quint16 version = qFromLittleEndian<quint16>(fib.constData() + 2);
            const quint16 flags = qFromLittleEndian<quint16>(fib.constData() + 10);
            // Word 97 and later write version 193 or above (Word 6 and 95: 101 to 105).
            if (ident != 0xA5EC || version < 193)
                return { OfficeDocumentKind::OldWord };
            // Tested after the version, so an encrypted Word 95 file is OldWord and not Protected.
            if (flags & 0x0100)
                return { OfficeDocumentKind::Protected };
        }
        return { OfficeDocumentKind::Text };
    }
    if (compound.hasStream(u"PowerPoint Document"_s))
        return { OfficeDocumentKind::Presentation };
    // Microsoft Works.
    if (compound.hasStream(u"MatOST"_s) || compound.hasStream(u"CONTENTS"_s))
        return { OfficeDocumentKind::Text };
    return { OfficeDocumentKind::Unknown };
}

// Whether the OpenDocument manifest \a xml names encryption data. Read without a document type
// (one with an internal subset, which could declare entities, is refused as unreadable).
std::optional<bool> manifestHasEncryption(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.tokenType() == QXmlStreamReader::DTD && reader.text().contains(u'['))
            return std::nullopt;
        if (reader.tokenType() == QXmlStreamReader::EntityReference)
            return std::nullopt;
        // The name is compared without its prefix, so "manifest:encryption-data" matches. The
        // first one found settles the answer and the rest is not read.
        if (reader.isStartElement() && reader.name() == "encryption-data"_L1)
            return true;
    }
    // The loop also ends on a parse error. Without this test a manifest cut off halfway would pass
    // as unencrypted.
    if (reader.hasError())
        return std::nullopt;
    return false;
}

// An archive with a mimetype part is judged as OpenDocument alone; the OOXML parts are looked for
// only where there is none.
OfficeDocumentKind classifyZip(const QString &path)
{
    Platform::ZipReader zip;
    if (!zip.open(path))
        return { OfficeDocumentKind::Unreadable };
    const auto readPart = [&](const QString &name) -> std::optional<QByteArray> {
        const Platform::ZipReaderEntry *entry = zip.entry(name);
        if (!entry)
            return std::nullopt;
        return zip.readEntryData(*entry, partLimit);
    };
    if (const std::optional<QByteArray> mimetype = readPart(u"mimetype"_s)) {
        const QByteArray type = mimetype->trimmed();
        bool presentation = false;
        if (type == "application/vnd.oasis.opendocument.presentation"
            || type == "application/vnd.oasis.opendocument.presentation-template")
            presentation = true;
        else if (type != "application/vnd.oasis.opendocument.text"
                 && type != "application/vnd.oasis.opendocument.text-template")
            return { OfficeDocumentKind::Unknown };
        // An archive without a manifest is classified by its mimetype alone.
        if (const std::optional<QByteArray> manifest = readPart(u"META-INF/manifest.xml"_s)) {
            const std::optional<bool> encrypted = manifestHasEncryption(*manifest);
            if (!encrypted)
                return { OfficeDocumentKind::Unreadable };
            // The type is known even though the content is encrypted, so the caller learns whether
            // to expect a presentation.
            if (*encrypted)
                return { OfficeDocumentKind::Protected, presentation };
        }
        return { presentation ? OfficeDocumentKind::Presentation : OfficeDocumentKind::Text };
    }
    // The presence of the main part is enough; its content is not read.
    if (zip.entry(u"word/document.xml"_s))
        return { OfficeDocumentKind::Text };
    if (zip.entry(u"ppt/presentation.xml"_s))
        return { OfficeDocumentKind::Presentation };
    return { OfficeDocumentKind::Unknown };
}

} // namespace

// An encrypted DOCX starts with the OLE2 signature and not with "PK", so it takes the first
// branch. An empty file matches nothing and is Unknown.
OfficeDocumentKind classifyOfficeDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { OfficeDocumentKind::Unreadable };
    const QByteArray start = file.read(4096);
    if (start.startsWith(QByteArray(oleSignature, 8)))
        return classifyCompoundFile(file);
    // The zip reader opens the path itself, so this handle is no longer needed.
    file.close();
    if (start.startsWith("PK\x03\x04"))
        return classifyZip(path);
    if (start.startsWith("{\\rtf"))
        return { OfficeDocumentKind::Text };
    // WordPerfect.
    if (start.startsWith("\xFFWPC"))
        return { OfficeDocumentKind::Text };
    // Word for Windows 1 and 2, Word for DOS.
    if (start.startsWith("\xDB\xA5") || start.startsWith("\x31\xBE")
        || start.startsWith("\xFE\x37"))
        return { OfficeDocumentKind::OldWord };
    // A flat OpenDocument text names its type in its root element.
    QByteArray head = start;
    // A byte order mark would stand before "<?xml" and defeat the test below, as trimming does not
    // remove it.
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    // Only the bytes read at the start are searched, so the type must stand within the first 4096.
    // A flat presentation has another type and ends as Unknown.
    if (head.trimmed().startsWith("<?xml") && head.contains("office:document")
        && head.contains("application/vnd.oasis.opendocument.text"))
        return { OfficeDocumentKind::Text };
    return { OfficeDocumentKind::Unknown };
}

} // namespace VKTConverterProgram
