// The HEIF reader against files whose HEVC or AV1 stream declares another picture than the
// container: the decoder sizes its pictures by the stream, so such a file must be refused before
// decoding, and without the memory a huge picture takes. The files and their recipe are in
// tests/fixtures/Library/HEIF.

#include "Platform/Media/HEIFImage.h"

#include "TestSupport/ImageFixtures.h"
#include "TestSupport/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using namespace Qt::StringLiterals;

// What reading a refused file may add to the process's peak: far below what decoding the
// pictures these files declare would take (a 16,384-pixel square grid alone is 1 GiB). The
// address sanitizer's own bookkeeping doubles what the reader's parsing takes.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 refusedFileMiB = 512;
#else
constexpr qint64 refusedFileMiB = 256;
#endif

// The process's peak resident size so far, in MiB.
qint64 peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
}

QString fixture(const char *name)
{
    return QDir(TavrelTest::fixturesPath()).filePath(u"Library/HEIF/"_s + QString::fromUtf8(name));
}

QByteArray bigEndian(quint64 value, int bytes)
{
    QByteArray result;
    for (int i = bytes - 1; i >= 0; --i)
        result.append(char(value >> (8 * i)));
    return result;
}

QByteArray box(const char *type, const QByteArray &content)
{
    return bigEndian(quint64(8 + content.size()), 4) + QByteArray(type, 4) + content;
}

QByteArray fullBox(const char *type, int version, const QByteArray &content)
{
    return box(type, bigEndian(quint64(version) << 24, 4) + content);
}

// An item of a HEIF file written by heifFile().
struct Item
{
    quint16 id;
    const char *type;
    QByteArray data;
    QList<quint8> properties; // indices into the file's properties, from 1
    QList<quint16> inputs; // derived from these
    const char *listedAgainAs = nullptr; // a second entry of the same item, of this type
};

// A HEIF file of \a items with \a primary as its primary item: the items' data in the media
// data box, the properties those of red.heic (its tile's configuration, the tile's extents of
// 64 × 64, the grid's of 8 × 8). For structures too large to keep as files.
QByteArray heifFile(const QList<Item> &items, quint16 primary)
{
    QFile red(fixture("red.heic"));
    if (!red.open(QIODevice::ReadOnly))
        return {};
    const QByteArray source = red.readAll();
    const qsizetype configuration = source.indexOf("hvcC") - 4;
    const QByteArray properties
        = source.mid(configuration, 118) + source.mid(source.indexOf("ispe") - 4, 40);
    const auto meta = [&](quint64 dataStart) {
        QByteArray entries, locations, associations, references, data;
        for (const Item &item : items) {
            for (const char *type : { item.type, item.listedAgainAs }) {
                if (type)
                    entries += fullBox("infe", 2,
                                       bigEndian(item.id, 2) + bigEndian(0, 2) + QByteArray(type, 4)
                                           + '\0');
            }
            locations += bigEndian(item.id, 2) + bigEndian(0, 4);
            locations += item.data.isEmpty() ? bigEndian(0, 2)
                                             : bigEndian(1, 2)
                    + bigEndian(dataStart + data.size(), 4) + bigEndian(item.data.size(), 4);
            data += item.data;
            associations += bigEndian(item.id, 2) + bigEndian(item.properties.size(), 1);
            for (quint8 index : item.properties)
                associations += char(index);
            if (!item.inputs.isEmpty()) {
                QByteArray reference = bigEndian(item.id, 2) + bigEndian(item.inputs.size(), 2);
                for (quint16 input : item.inputs)
                    reference += bigEndian(input, 2);
                references += box("dimg", reference);
            }
        }
        return fullBox(
            "meta", 0,
            fullBox("hdlr", 0, bigEndian(0, 4) + "pict" + QByteArray(13, '\0'))
                + fullBox("pitm", 0, bigEndian(primary, 2))
                + fullBox("iloc", 1,
                          QByteArray("\x44\x00", 2) + bigEndian(items.size(), 2) + locations)
                + fullBox("iinf", 0, bigEndian(entries.count("infe"), 2) + entries)
                + box("iprp",
                      box("ipco", properties)
                          + fullBox("ipma", 0, bigEndian(items.size(), 4) + associations))
                + fullBox("iref", 0, references));
    };
    const QByteArray type = box("ftyp", "heic" + bigEndian(0, 4) + "mif1heicmiaf");
    QByteArray data;
    for (const Item &item : items)
        data += item.data;
    return type + meta(quint64(type.size() + meta(0).size() + 8)) + box("mdat", data);
}

// The tile of red.heic: its stream, with its configuration and extents.
Item redTile(quint16 id)
{
    QFile red(fixture("red.heic"));
    if (!red.open(QIODevice::ReadOnly))
        return {};
    const QByteArray source = red.readAll();
    const qsizetype media = source.indexOf("mdat") - 4;
    return { id, "hvc1", source.mid(media + 8), { 0x81, 2 }, {} };
}

// A grid of one tile giving \a width × \a height as its size.
QByteArray gridOfOne(quint16 width, quint16 height)
{
    return bigEndian(0, 4) + bigEndian(width, 2) + bigEndian(height, 2);
}

// The fixture \a name decodes to the 8 × 8 red picture.
void expectRedEightByEight(const char *name)
{
    Platform::Error error;
    const QImage image = Platform::HEIFImage::imageFromFile(fixture(name), &error);
    ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(image.size(), QSize(8, 8));
    const QColor centre = image.pixelColor(4, 4);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
}

// The fixture \a name is refused as a file without a usable picture size, and reading it takes
// no great amount of memory.
void expectRefusedBeforeDecoding(const char *name)
{
    SCOPED_TRACE(name);
    const qint64 before = peakResidentMiB();
    Platform::Error error;
    const QImage image = Platform::HEIFImage::imageFromFile(fixture(name), &error);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(error.domain(), Platform::CocoaErrorDomain);
    EXPECT_EQ(error.code(), Platform::FileReadCorruptFileError);
    EXPECT_EQ(error.localizedDescription(), u"The image cannot be read: no usable picture size."_s);
    EXPECT_LT(peakResidentMiB() - before, refusedFileMiB);
}

} // namespace

TEST(HEIFImage, TheSmallPictureDecodes)
{
    expectRedEightByEight("red.heic");
}

// Each is the red picture (520 bytes) with its tile's stream, or its grid's own size, changed,
// at most 60 bytes more. Decoded, each took 0.6 to 1.7 GB, and the reader handed back a picture cut
// from it (the 8 × 8 the container asks for, or the grid's 16,384 × 16,384).
TEST(HEIFImage, APictureDeclaredOtherThanItsContainerSaysIsRefusedBeforeDecoding)
{
    const char *files[] = {
        "stream-larger-than-its-tile.heic",
        "stream-cropped-to-its-tile.heic",
        "tile-beyond-the-limit.heic",
        "stream-resized-in-its-data.heic",
        "grid-larger-than-its-extents.heic",
        // the same grid in a second metadata box, which the decoder takes (it returned the
        // 16,384 × 16,384 picture, having taken 1.5 GB)
        "metadata-given-twice.heic",
        // not a memory fault: libheif stopped the program on an assertion decoding it
        "identity-of-no-image.heic",
    };
    for (const char *name : files)
        expectRefusedBeforeDecoding(name);
}

// Pictures as the encoders write them: HEVC sizes coded as they are or cropped from whole coding
// blocks, AV1 sizes as they are, with and without alpha. The checks before decoding must let
// them all through.
TEST(HEIFImage, EncodedPicturesOfEverySizeDecode)
{
    struct Case
    {
        QSize size;
        bool alpha;
    };
    const Case cases[] = {
        { { 1, 1 }, false },  { { 13, 7 }, false },   { { 64, 64 }, false },
        { { 65, 65 }, true }, { { 640, 480 }, true }, { { 1001, 777 }, false },
    };
    const std::pair<const char *, QString (*)(const QImage &, const QString &)> encoders[] = {
        { "HEVC", TavrelTest::writeHEICFile },
        { "AV1", TavrelTest::writeAVIFFile },
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString missing;
    for (const auto &[coding, write] : encoders) {
        for (const Case &test : cases) {
            SCOPED_TRACE(testing::Message()
                         << coding << " " << test.size.width() << " x " << test.size.height()
                         << (test.alpha ? " with alpha" : ""));
            QImage picture(test.size, test.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            picture.fill(test.alpha ? QColor(0, 0, 255, 128) : QColor(Qt::blue));
            const QString path = folder.filePath(u"picture.heif"_s);
            const QString failure = write(picture, path);
            if (!failure.isEmpty()) {
                missing += u"no %1 encoder: %2; "_s.arg(QString::fromUtf8(coding), failure);
                break;
            }
            Platform::Error error;
            const QImage image = Platform::HEIFImage::imageFromFile(path, &error);
            ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
            EXPECT_EQ(image.size(), test.size);
            EXPECT_EQ(image.hasAlphaChannel(), test.alpha);
            const QColor centre = image.pixelColor(test.size.width() / 2, test.size.height() / 2);
            EXPECT_GT(centre.blue(), 200);
            EXPECT_LT(centre.red(), 60);
        }
    }
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
}

// The red picture as an AV1 item (red.avif, from the AV1 encoder) and its stream rewritten as
// other writers and encoders put it: the sequence header in the configuration as well, the full
// sequence header of 16 bits a side, a frame that gives its size again, and timed streams (timing
// info, a decoder model and operating points, frames giving their presentation and removal
// times). All decode.
TEST(HEIFImage, AV1StreamsAsWritersPutThemDecode)
{
    for (const char *name :
         { "red.avif", "red-configured.avif", "red-full-header.avif",
           "red-full-header-sized-frame.avif", "red-timed-sized-frame.avif",
           "red-timed-presented-sized-frame.avif", "red-timed-presented.avif" }) {
        SCOPED_TRACE(name);
        expectRedEightByEight(name);
    }
}

// Each is red.avif (302 bytes) with its stream changed: a sequence header or a frame declaring
// 16,384 × 16,384 for the 8 × 8 of the item's extents (decoded, each took some 800 MB before the
// decoder failed), or a stream that cannot be followed to its end, or without any sequence
// header.
TEST(HEIFImage, AnAV1StreamDeclaringAnotherPictureOrNotFollowedIsRefusedBeforeDecoding)
{
    const char *files[] = {
        "sequence-huge-in-its-configuration.avif",
        "sequence-huge-in-its-data.avif",
        "frame-larger-than-its-sequence.avif",
        "frame-larger-than-its-timed-sequence.avif",
        "sequence-cut-short.avif",
        "obu-size-past-the-end.avif",
        "obu-size-unterminated.avif",
        "no-sequence-header.avif",
    };
    for (const char *name : files)
        expectRefusedBeforeDecoding(name);
}

// Item structures written whole, each beside one like it that decodes: an item listed twice,
// as a grid (how the decoder takes it) and as a stream, whose data ask for 16,384 × 16,384
// (decoded, 1.5 GB and that picture handed back), and identities nested 10,000 deep (the
// decoder went down its stack for each, and the process crashed).
TEST(HEIFImage, ItemsListedTwiceOrNestedTooDeepAreRefusedBeforeDecoding)
{
    const auto identities = [](int depth) {
        QList<Item> items { redTile(1) };
        for (int level = 0; level < depth; ++level)
            items.append({ quint16(level + 2), "iden", {}, { 2 }, { quint16(level + 1) } });
        return heifFile(items, quint16(depth + 1));
    };
    const QList<quint8> tileProperties { 0x81, 2 };
    struct Case
    {
        const char *name;
        QByteArray file;
        QSize decoded; // empty: refused
    };
    const Case cases[] = {
        { "a grid of the tile",
          heifFile({ redTile(1), { 2, "grid", gridOfOne(8, 8), { 3 }, { 1 } } }, 2),
          { 8, 8 } },
        { "a grid listed again as a stream",
          heifFile(
              { redTile(1), { 2, "grid", gridOfOne(16384, 16384), tileProperties, { 1 }, "hvc1" } },
              2),
          {} },
        { "identities three deep", identities(3), { 64, 64 } },
        { "identities 10,000 deep", identities(10000), {} },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const qint64 before = peakResidentMiB();
        Platform::Error error;
        const QImage image = Platform::HEIFImage::imageFromData(test.file, &error);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), test.decoded)
            << error.localizedDescription().toStdString();
        if (test.decoded.isEmpty())
            EXPECT_EQ(error.localizedDescription(),
                      u"The image cannot be read: no usable picture size."_s);
        EXPECT_LT(peakResidentMiB() - before, refusedFileMiB);
    }
}

// Boxes sized as writers size them: the last to the end of the file (size 0), or in 64 bits.
TEST(HEIFImage, BoxesSizedToTheEndOrIn64BitsDecode)
{
    QFile red(fixture("red.heic"));
    ASSERT_TRUE(red.open(QIODevice::ReadOnly));
    const QByteArray source = red.readAll();
    const qsizetype media = source.indexOf("mdat") - 4;
    const qsizetype meta = source.indexOf("meta") - 4;
    // The tile's data start, in its location's base offset, moved by \a by.
    const auto moved = [](QByteArray file, int by) {
        const qsizetype base = file.indexOf("iloc") + 18;
        const quint32 start = quint32(uchar(file[base])) << 24
            | quint32(uchar(file[base + 1])) << 16 | quint32(uchar(file[base + 2])) << 8
            | uchar(file[base + 3]);
        file.replace(base, 4, bigEndian(start + by, 4));
        return file;
    };
    QByteArray toTheEnd = source;
    toTheEnd.replace(media, 4, bigEndian(0, 4));
    const QByteArray wideMedia
        = moved(source.left(media) + bigEndian(1, 4) + "mdat"
                    + bigEndian(quint64(source.size() - media + 8), 8) + source.mid(media + 8),
                8);
    const quint32 metaSize = quint32(media - meta); // the media data follow the metadata
    const QByteArray wideMeta = moved(source.left(meta) + bigEndian(1, 4) + "meta"
                                          + bigEndian(metaSize + 8, 8) + source.mid(meta + 8),
                                      8);
    const std::pair<const char *, QByteArray> cases[] = {
        { "media data to the end", toTheEnd },
        { "media data sized in 64 bits", wideMedia },
        { "metadata sized in 64 bits", wideMeta },
    };
    for (const auto &[name, file] : cases) {
        SCOPED_TRACE(name);
        Platform::Error error;
        const QImage image = Platform::HEIFImage::imageFromData(file, &error);
        EXPECT_EQ(image.size(), QSize(8, 8)) << error.localizedDescription().toStdString();
    }
}
