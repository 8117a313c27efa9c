/*
 * Writes a lookup table to bytes and builds one from bytes. lookupTableWithData() checks the
 * header, then hands the records to the reader for their version, which appends one page per
 * record; the pages become a table once the whole read has succeeded. All reads share one
 * PLUTReader, which tests bounds and keeps the first error. serialRepresentation() must write
 * fields in the order and width that plutReadVersion2() expects, so the two change together.
 */
#include "Positions/VKTPDFLookupTable.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTDoubleConversion_p.h"

#include <QStringDecoder>
#include <QtEndian>

/*
    "PLUT" data, little-endian: a 12-byte header ("PLUT", header length, version, scale), then
    one record per page, each starting with the offset of the next record from its own start
    (0xFFFFFFFF in the last). Version 2 (written) holds the whole page; version 1 (read only)
    one point per character, matched against the document's glyph boxes.

    A read keeps its data and position to itself, so tables can be read on several threads. Every
    fixed-width value is read only after checking that all its bytes lie in the data. A next
    offset that does not move past its record's fixed header (0 above all) would read records
    again without end: it is refused, as is a scale of 0 (every coordinate would be infinite).
*/

namespace {

constexpr quint32 plutLastRecord = 0xFFFFFFFF;
constexpr quint16 plutHeaderLength = 12;
// The fixed fields add up to this: next offset 4, header length 2, page index 2, page rectangle
// 16, rotation 2, and the counts of characters, images and text bytes 4 each. Version 1 has 4 + 2
// + 2 and a 4-byte entry count, which makes 12.
constexpr quint16 plutVersion2RecordHeaderLength = 38;
constexpr quint16 plutVersion1RecordHeaderLength = 12;
constexpr quint32 plutScale = 1000;
constexpr char16_t plutObjectReplacementCharacter = u'\uFFFC';

// The placeholders in these messages are filled by plain text replacement, not by printf, so the
// code that fills them searches for exactly the spelling used here.
constexpr char plutInsufficientLength[]
    = "Cannot create PDF Lookup Table: Insufficient data length";
constexpr char plutNoHeader[] = "Cannot create PDF Lookup Table: Data does not contain PLUT header";
constexpr char plutUnsupportedVersion[] = "Unsupported version of PLUT found: %i";
constexpr char plutValueOutOfBounds[] = "Value at offset %d of data is invalid for data length %li";
constexpr char plutUnexpectedSize[] = "Unexpected size of the PDF Lookup Table";
constexpr char plutCountMismatch[] = "Count of entries (%i) doesn't match the count of characters "
                                     "(%li) on page %li (Error code: %llu)";
constexpr char plutDocumentRequired[] = "PDF Document is required for version 1";
constexpr char plutBadNextOffset[]
    = "Offset of the next page record (%u) on page %li does not move past the record header";
constexpr char plutBadScale[] = "Invalid scale of the PDF Lookup Table: %u";

QString plutText(const char *key)
{
    return VKTLocalization::VKTLocalizedString(key, QString::fromLatin1(key));
}

Platform::Error plutError(const QString &description)
{
    return WZRecovery::errorWithDomain(VKTErrorDomain, VKTPDFLookupTableErrorCode, description);
}

// The coordinate times the scale, truncated toward zero, as its low 32 bits.
quint32 plutStoredCoordinate(double value)
{
    // With scale 1000, 12.3456 is stored as 12345 and reads back as 12.345, so a round trip keeps
    // three decimals.
    return quint32(VKTDoubleConversion::truncatedUnsigned(value * plutScale) & 0xFFFFFFFFu);
}

void plutAppend16(QByteArray &data, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    data.append(reinterpret_cast<const char *>(&le), sizeof(le));
}

void plutAppend32(QByteArray &data, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    data.append(reinterpret_cast<const char *>(&le), sizeof(le));
}

// Takes 16 bytes in the order x, y, width, height, which getRect() reads back.
void plutAppendRect(QByteArray &data, const Platform::Rect &rect)
{
    plutAppend32(data, plutStoredCoordinate(rect.origin.x));
    plutAppend32(data, plutStoredCoordinate(rect.origin.y));
    plutAppend32(data, plutStoredCoordinate(rect.size.width));
    plutAppend32(data, plutStoredCoordinate(rect.size.height));
}

// One read of "PLUT" data: the data, its length and the first error.
class PLUTReader
{
public:
    explicit PLUTReader(const QByteArray &data)
        : m_data(data)
    { }

    Platform::Error error;

    bool isOffsetWithinBoundaries(quint64 offset, quint64 size)
    {
        // Subtracting after the first test avoids overflow for large offsets. With 20 bytes of
        // data, 4 bytes at offset 18 fail because 2 remain.
        if (offset <= quint64(m_data.size()) && size <= quint64(m_data.size()) - offset)
            return true;
        QString description = plutText(plutValueOutOfBounds);
        description.replace(QStringLiteral("%d"), QString::number(offset));
        description.replace(QStringLiteral("%li"), QString::number(m_data.size()));
        fail(description);
        return false;
    }
    bool getUInt16(quint16 &value, quint64 offset) { return get(value, offset); }
    bool getUInt32(quint32 &value, quint64 offset) { return get(value, offset); }
    bool getSInt16(qint16 &value, quint64 offset) { return get(value, offset); }
    bool getSInt32(qint32 &value, quint64 offset) { return get(value, offset); }

    // Returns false so that callers can report and leave in one statement. Later failures do not
    // replace the first, which is the one nearest the cause.
    bool fail(const QString &description)
    {
        if (error.isNull())
            error = plutError(description);
        return false;
    }

    const QByteArray &data() const { return m_data; }

    // A rectangle of four signed values at \a offset; the zero rectangle when any is negative.
    bool getRect(Platform::Rect &rect, quint64 offset, double scale, bool zeroIfNegative)
    {
        qint32 values[4] = {};
        for (int i = 0; i < 4; ++i)
            if (!getSInt32(values[i], offset + 4 * quint64(i)))
                return false;
        // The page rectangle is read with zeroIfNegative off, so a negative origin survives;
        // character and image boxes are read with it on and lose all four values if one is
        // negative.
        if (zeroIfNegative && (values[0] < 0 || values[1] < 0 || values[2] < 0 || values[3] < 0))
            rect = Platform::Rect();
        else
            rect = Platform::Rect(values[0] / scale, values[1] / scale, values[2] / scale,
                                  values[3] / scale);
        return true;
    }

    // Accepted offsets move the position by at least the record's fixed header, which is what
    // makes the reading loops end. The page number is used in the message and counts from 1.
    bool checkNextOffset(quint32 next, quint16 minimum, qint64 pageNumber)
    {
        if (next == plutLastRecord || next >= minimum)
            return true;
        QString description = plutText(plutBadNextOffset);
        description.replace(QStringLiteral("%u"), QString::number(next));
        description.replace(QStringLiteral("%li"), QString::number(pageNumber));
        return fail(description);
    }

private:
    template<class T> bool get(T &value, quint64 offset)
    {
        if (!isOffsetWithinBoundaries(offset, sizeof(T)))
            return false;
        // Reads from any address: the character count at offset 26 of a version 2 record, for one,
        // is not aligned to 4 bytes. On failure the value is left as it was.
        value = qFromLittleEndian<T>(m_data.constData() + offset);
        return true;
    }

    // A reference, so the byte array must outlive the reader.
    const QByteArray &m_data;
};

// Page \a index of \a document as building reads it: media box, rotation, text and the bounds
// of each code unit (the zero rectangle without a selection).
struct PLUTDocumentPage
{
    Platform::Rect mediaBox;
    quint64 rotation = 0;
    QString text;
    std::vector<Platform::Rect> bounds;
};

PLUTDocumentPage plutDocumentPage(const Platform::PDFDocument &document, quint64 index)
{
    PLUTDocumentPage page;
    // An index past the last page, or a negative page count, gives an empty page instead of a
    // failure.
    const auto pdfPage = index < quint64(std::max<qint64>(document.pageCount(), 0))
        ? document.pageAtIndex(qint64(index))
        : nullptr;
    if (!pdfPage)
        return page;
    page.mediaBox = pdfPage->mediaBox();
    // Turns degrees into quarter turns from 0 to 3. The added 4 handles negative angles: -90 gives
    // -1, then 3; 450 gives 5, then 1.
    page.rotation = quint64(((pdfPage->rotation() / 90) % 4 + 4) % 4);
    page.text = pdfPage->string();
    page.bounds.reserve(size_t(page.text.size()));
    for (qsizetype j = 0; j < page.text.size(); ++j)
        page.bounds.push_back(pdfPage->boundsForCharacterAtIndex(j).value_or(Platform::Rect()));
    return page;
}

// Pages take their place from the order of the records; the stored page index is read but not
// used. Data that ends right after the header gives no pages and still succeeds.
bool plutReadVersion2(PLUTReader &reader, quint64 headerLength, double scale,
                      std::vector<VKTPDFLookupTable::Page> &pages)
{
    const quint64 size = quint64(reader.data().size());
    quint64 position = headerLength;
    while (position < size) {
        quint32 next = 0, nc = 0, ni = 0, u = 0;
        quint16 h = 0, pageIndex = 0, rotation = 0;
        VKTPDFLookupTable::Page page;
        if (!reader.getUInt32(next, position) || !reader.getUInt16(h, position + 4)
            || !reader.getUInt16(pageIndex, position + 6)
            || !reader.getRect(page.rect, position + 8, scale, false)
            || !reader.getUInt16(rotation, position + 24) || !reader.getUInt32(nc, position + 26)
            || !reader.getUInt32(ni, position + 30) || !reader.getUInt32(u, position + 34))
            return false;
        if (!reader.checkNextOffset(next, plutVersion2RecordHeaderLength, qint64(pages.size()) + 1))
            return false;
        page.rotation = rotation;
        // Boxes start where the record's own header length says, not at a fixed 38. The counts
        // come from the data, so nothing is reserved for them: an oversized count fails at the
        // first box outside the data.
        quint64 offset = position + h;
        for (quint64 k = 0; k < nc; ++k, offset += 16) {
            Platform::Rect rect;
            if (!reader.getRect(rect, offset, scale, true))
                return false;
            VKTPDFLookupTableAppendRect(page.characterRects, rect);
        }
        for (quint64 k = 0; k < ni; ++k, offset += 16) {
            Platform::Rect rect;
            if (!reader.getRect(rect, offset, scale, true))
                return false;
            VKTPDFLookupTableAppendRect(page.imageRects, rect);
        }
        // Without characters and images no read has tested this offset yet. Checking it first
        // keeps size - offset from wrapping and the text view inside the data.
        if (offset > size || u > size - offset)
            return reader.fail(plutText(plutUnexpectedSize));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Assigning to a QString is what runs the decoder, so hasError() has a meaning only after
        // this line.
        QString characters = decoder(QByteArrayView(reader.data().constData() + offset, u));
        if (decoder.hasError())
            characters.clear(); // bytes that do not decode count as no characters
        // The count is in UTF-16 code units, one box for each. A two-byte letter and a four-byte
        // emoji take 6 bytes of UTF-8 but count as 3. Text cleared after a decoding error is
        // refused here unless the count is 0.
        if (quint64(characters.size()) != nc) {
            QString description = plutText(plutCountMismatch);
            description.replace(QStringLiteral("%i"), QString::number(nc));
            // The message holds %li twice, so each is found by the words next to it; those words
            // must match the template.
            description.replace(QStringLiteral("%li) on"),
                                QStringLiteral("%1) on").arg(characters.size()));
            description.replace(QStringLiteral("page %li"),
                                QStringLiteral("page %1").arg(pages.size() + 1));
            description.replace(QStringLiteral("%llu"),
                                QString::number(VKTPDFLookupTableErrorCode));
            return reader.fail(description);
        }
        page.characters = characters;
        page.numberOfImages = ni;
        pages.push_back(std::move(page));
        if (next == plutLastRecord)
            break;
        // An offset that lands at or past the end of the data ends the loop with success, as the
        // last-record mark does.
        position += next;
    }
    return true;
}

// Rebuilds each page from the document: page box, rotation and images come from there, and the
// data adds one point per character. The nth record is paired with the nth page, whatever page
// index it stores.
bool plutReadVersion1(PLUTReader &reader, const Platform::PDFDocument &document,
                      quint64 headerLength, double scale,
                      std::vector<VKTPDFLookupTable::Page> &pages)
{
    const quint64 size = quint64(reader.data().size());
    quint64 position = headerLength;
    while (position < size) {
        quint32 next = 0, entries = 0;
        quint16 h = 0, pageIndex = 0;
        if (!reader.getUInt32(next, position) || !reader.getUInt16(h, position + 4)
            || !reader.getUInt16(pageIndex, position + 6)
            || !reader.getUInt32(entries, position + 8))
            return false;
        if (!reader.checkNextOffset(next, plutVersion1RecordHeaderLength, qint64(pages.size()) + 1))
            return false;
        const PLUTDocumentPage source = plutDocumentPage(document, quint64(pages.size()));
        VKTPDFLookupTable::Page page;
        page.rect = source.mediaBox;
        page.rotation = source.rotation;
        // Images are found as object replacement characters in the page text, and their boxes
        // become the image rectangles.
        for (qsizetype j = 0; j < source.text.size(); ++j) {
            if (source.text.at(j) == QChar(plutObjectReplacementCharacter)) {
                VKTPDFLookupTableAppendRect(page.imageRects, source.bounds[size_t(j)]);
                ++page.numberOfImages;
            }
        }
        for (quint64 k = 0; k < entries; ++k) {
            qint32 x = 0, y = 0;
            const quint64 offset = position + h + 8 * k;
            if (!reader.getSInt32(x, offset) || !reader.getSInt32(y, offset + 4))
                return false;
            QChar character(u' ');
            Platform::Rect rect;
            // With scale 1000, (12500, 700000) is the point (12.5, 700), and the first glyph box
            // containing it gives the character. A negative or unmatched point yields a space with
            // an empty box, so characters and boxes still grow together, one per entry.
            if (x >= 0 && y >= 0) {
                const Platform::Point point(x / scale, y / scale);
                for (qsizetype j = 0; j < source.text.size(); ++j) {
                    if (source.text.at(j) != QChar(plutObjectReplacementCharacter)
                        && source.bounds[size_t(j)].contains(point)) {
                        character = source.text.at(j);
                        rect = source.bounds[size_t(j)];
                        break;
                    }
                }
            }
            page.characters.append(character);
            VKTPDFLookupTableAppendRect(page.characterRects, rect);
        }
        pages.push_back(std::move(page));
        if (next == plutLastRecord)
            break;
        position += next;
    }
    return true;
}

} // namespace

// A table without pages gives the 12 header bytes alone, which read back as no pages.
QByteArray VKTPDFLookupTable::serialRepresentation() const
{
    QByteArray data("PLUT");
    plutAppend16(data, plutHeaderLength);
    plutAppend16(data, 2);
    plutAppend32(data, plutScale);
    for (size_t p = 0; p < m_pages->size(); ++p) {
        const Page &page = (*m_pages)[p];
        const QByteArray characters = page.characters.toUtf8();
        const quint64 nc = quint64(page.characters.size());
        const quint64 ni = page.numberOfImages;
        const quint64 u = quint64(characters.size());
        // Has to equal the bytes written below, padding included, or the reader lands in the wrong
        // place. Three ASCII characters and no images give 38 + 48 + 3 = 89, rounded up to 90.
        quint64 next = plutVersion2RecordHeaderLength + 16 * (nc + ni) + u;
        next += next % 2;
        plutAppend32(data, p + 1 == m_pages->size() ? plutLastRecord : quint32(next));
        plutAppend16(data, plutVersion2RecordHeaderLength);
        plutAppend16(data, quint16(p));
        plutAppendRect(data, page.rect);
        plutAppend16(data, quint16(page.rotation));
        plutAppend32(data, quint32(nc));
        plutAppend32(data, quint32(ni));
        plutAppend32(data, quint32(u));
        for (quint64 i = 0; i < nc; ++i)
            plutAppendRect(data, VKTPDFLookupTableRectAt(page.characterRects, i));
        for (quint64 i = 0; i < ni; ++i)
            plutAppendRect(data, VKTPDFLookupTableRectAt(page.imageRects, i));
        data.append(characters);
        // The header and the earlier records have even lengths, so the parity of the whole data is
        // that of this record, and the pad matches the rounding of next.
        if (data.size() % 2)
            data.append('\0');
    }
    return data;
}

// On failure returns null and drops the pages read so far. The error, if asked for, is set in both
// cases and cleared on success.
std::shared_ptr<VKTPDFLookupTable>
VKTPDFLookupTable::lookupTableWithData(const Platform::PDFDocument *document,
                                       const QByteArray &data, Platform::Error *error)
{
    PLUTReader reader(data);
    auto finish = [&](bool ok, std::vector<Page> pages) -> std::shared_ptr<VKTPDFLookupTable> {
        if (error)
            *error = ok ? Platform::Error() : reader.error;
        return ok ? lookupTableWithPages(std::move(pages)) : nullptr;
    };
    if (data.size() < plutHeaderLength)
        return finish(reader.fail(plutText(plutInsufficientLength)), {});
    if (!data.startsWith("PLUT"))
        return finish(reader.fail(plutText(plutNoHeader)), {});
    quint16 headerLength = 0, version = 0;
    quint32 scale = 0;
    if (!reader.getUInt16(headerLength, 4) || !reader.getUInt16(version, 6)
        || !reader.getUInt32(scale, 8))
        return finish(false, {});
    if (version != 1 && version != 2) {
        QString description = plutText(plutUnsupportedVersion);
        description.replace(QStringLiteral("%i"), QString::number(version));
        return finish(reader.fail(description), {});
    }
    if (scale == 0) {
        QString description = plutText(plutBadScale);
        description.replace(QStringLiteral("%u"), QString::number(scale));
        return finish(reader.fail(description), {});
    }
    // Must come before the version 1 read, which dereferences the document; version 2 does without
    // one.
    if (version == 1 && !document)
        return finish(reader.fail(plutText(plutDocumentRequired)), {});
    std::vector<Page> pages;
    const bool read = version == 2
        ? plutReadVersion2(reader, headerLength, double(scale), pages)
        : plutReadVersion1(reader, *document, headerLength, double(scale), pages);
    return finish(read, std::move(pages));
}
