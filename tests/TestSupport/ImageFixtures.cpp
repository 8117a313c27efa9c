/*
 * Makes image fixtures for tests and measures images that tests draw. The HEIC and AVIF writers
 * share one libheif routine and differ in the compression format they pass. The JPEG writer lets
 * Qt store the pixels, then has exiv2 add metadata to the file on disk, while the TIFF is
 * assembled byte by byte in memory. The file writers report through a string: empty for success,
 * otherwise the failure text from the library or from Qt's step.
 */
#include "TestSupport/ImageFixtures.h"

#include <QFile>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

namespace TavrelTest {

namespace {

// The Exif block of \a tags (exiv2 keys and values in its text form), TIFF header first.
QByteArray exifBlock(const QList<std::pair<QString, QString>> &tags)
{
    // Indexing creates the entry for a key, and assigning text parses it by that key's type. exiv2
    // throws on a key it does not know, so callers need a try block.
    Exiv2::ExifData exif;
    for (const auto &[key, value] : tags)
        exif[key.toStdString()] = value.toStdString();
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
}

// Encodes one picture through libheif, with steps chained so that the first failure skips the
// later ones and falls through to the releases at the end.
QString writeHEIFFile(const QImage &source, const QString &path, heif_compression_format format,
                      const QList<std::pair<QString, QString>> &exifTags)
{
    // An image with alpha keeps it, written as the picture's alpha image.
    const bool alpha = source.hasAlphaChannel();
    // The pixel format has to match the chroma chosen below: four interleaved bytes per pixel with
    // alpha, three without.
    const QImage image
        = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // These pointers start null so that the shared release code can tell which objects were made
    // before a step failed.
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *picture = nullptr;
    heif_image_handle *handle = nullptr;
    QString failure;
    // Returns true on an error and keeps its text, so calls can be joined with && and the text
    // ends up as the return value.
    const auto failed = [&failure](const heif_error &error) {
        if (error.code == heif_error_Ok)
            return false;
        failure = QString::fromUtf8(error.message);
        return true;
    };
    if (!failed(heif_context_get_encoder_for_format(context, format, &encoder))
        && !failed(heif_image_create(
            image.width(), image.height(), heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &picture))
        && !failed(heif_image_add_plane(picture, heif_channel_interleaved, image.width(),
                                        image.height(), 8))) {
        // Rows are copied singly because both sides may pad them differently. A 5 pixel wide RGB
        // row has 15 bytes of pixels, but QImage keeps 16 bytes per row, and libheif states its
        // own stride.
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        for (int row = 0; row < image.height(); ++row)
            std::memcpy(plane + row * stride, image.constScanLine(row),
                        size_t(image.width()) * (alpha ? 4 : 3));
        heif_encoder_set_lossy_quality(encoder, 90);
        bool encoded
            = !failed(heif_context_encode_image(context, picture, encoder, nullptr, &handle));
        // Exif hangs on the image handle, which exists only after encoding, and must be added
        // before the context is written out.
        if (encoded && !exifTags.isEmpty()) {
            QByteArray block;
            try {
                block = exifBlock(exifTags);
            } catch (const std::exception &error) {
                failure = QString::fromLocal8Bit(error.what());
            }
            // If exifBlock() threw, the block is still empty, so nothing is written and exiv2's
            // message stays in failure.
            encoded = !block.isEmpty()
                && !failed(heif_context_add_exif_metadata(context, handle, block.constData(),
                                                          int(block.size())));
        }
        if (encoded)
            failed(heif_context_write_to_file(context, QFile::encodeName(path).constData()));
    }
    if (handle)
        heif_image_handle_release(handle);
    if (picture)
        heif_image_release(picture);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return failure;
}

} // namespace

QString writeHEICFile(const QImage &image, const QString &path,
                      const QList<std::pair<QString, QString>> &exifTags)
{
    return writeHEIFFile(image, path, heif_compression_HEVC, exifTags);
}

QString writeAVIFFile(const QImage &image, const QString &path,
                      const QList<std::pair<QString, QString>> &exifTags)
{
    return writeHEIFFile(image, path, heif_compression_AV1, exifTags);
}

QString writeHEICFile(const QImage &image, const QString &path)
{
    return writeHEICFile(image, path, {});
}

QString writeAVIFFile(const QImage &image, const QString &path)
{
    return writeAVIFFile(image, path, {});
}

QString writeJPEGWithExif(const QString &path, const QList<std::pair<QString, QString>> &tags,
                          const QImage &picture)
{
    QImage image = picture;
    if (image.isNull()) {
        image = QImage(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
    }
    // exiv2 edits an existing file, so the JPEG has to be on disk first.
    if (!image.save(path, "JPEG"))
        return QStringLiteral("Qt could not write %1").arg(path);
    try {
        // Moving the raw pointer into a unique_ptr works whether open() returns an auto_ptr or a
        // unique_ptr.
        const std::unique_ptr<Exiv2::Image> file(
            Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        Exiv2::ExifData exif;
        for (const auto &[key, value] : tags)
            exif[key.toStdString()] = value.toStdString();
        // This changes the metadata in memory; the file changes at writeMetadata().
        file->setExifData(exif);
        file->writeMetadata();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
    return {};
}

std::pair<int, int> inkedColumns(const QImage &image, const QColor &background, int from, int to)
{
    int first = -1;
    int last = -1;
    // Clamping lets callers pass a negative start or the default end. One differing pixel settles
    // a column, hence the break; with ink in columns 3 and 7 alone the result is {3, 7}, blank
    // columns between them included.
    for (int x = std::max(0, from); x < std::min(to, image.width()); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return { first, last };
}

// A little-endian baseline TIFF of 8-bit grey pages, uncompressed, one strip each, every page
// carrying \a orientation (0: no tag). \a claimedWidth overrides the width every page declares.
QByteArray tiffFixture(const QList<QImage> &pages, int orientation, int claimedWidth)
{
    // The length is given because the literal contains zero bytes. The last four bytes are the
    // offset of the first directory, filled in once the first page's pixels are placed.
    QByteArray out("II*\0\0\0\0\0", 8);
    auto put16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](QByteArray &b, quint32 v) {
        put16(b, quint16(v & 0xffff));
        put16(b, quint16(v >> 16));
    };
    qsizetype linkAt = 4; // where the offset of the next IFD goes
    for (const QImage &source : pages) {
        const QImage page = source.convertToFormat(QImage::Format_Grayscale8);
        // For a first page of 3 × 3, pixels start at 8 and end at 17, a pad byte makes that 18,
        // and 18 is written into the header at byte 4.
        const quint32 pixelsAt = quint32(out.size());
        for (int y = 0; y < page.height(); ++y)
            out.append(reinterpret_cast<const char *>(page.constScanLine(y)), page.width());
        // TIFF wants a directory to begin on an even offset.
        if (out.size() % 2)
            out.append('\0');
        const quint32 ifdAt = quint32(out.size());
        qToLittleEndian(ifdAt, out.data() + linkAt);
        struct Entry
        {
            quint16 tag, type;
            quint32 value;
        };
        // TIFF requires entries in ascending tag order, which is why the optional 274 is appended
        // between 273 and 277 and not at the end.
        QList<Entry> entries {
            { 256, 4, quint32(claimedWidth ? claimedWidth : page.width()) },
            { 257, 4, quint32(page.height()) },
            { 258, 3, 8 },
            { 259, 3, 1 },
            { 262, 3, 1 },
            { 273, 4, pixelsAt },
        };
        if (orientation)
            entries.append({ 274, 3, quint32(orientation) });
        entries.append({ 277, 3, 1 });
        entries.append({ 278, 4, quint32(page.height()) });
        // Uses the real width even when claimedWidth differs, so the count matches the bytes
        // stored.
        entries.append({ 279, 4, quint32(page.width() * page.height()) });
        put16(out, quint16(entries.size()));
        for (const Entry &e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, 1);
            // Type 3 is a 16-bit value. It fills the first half of the four-byte value field and
            // the rest is zero, keeping each entry at 12 bytes.
            if (e.type == 3) {
                put16(out, quint16(e.value));
                put16(out, 0);
            } else {
                put32(out, e.value);
            }
        }
        // Zero ends the chain of directories; a following page overwrites it with its own offset.
        linkAt = out.size();
        put32(out, 0);
    }
    return out;
}

} // namespace TavrelTest
