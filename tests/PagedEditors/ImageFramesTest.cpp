// The frames of image files as the image editor reads them, over multi-page TIFF files written
// by the tests: damaged and odd files (an orientation value outside 1 to 8, a frame whose pixels
// lie beyond the end of the file, a frame of 0 pixels, a frame too large, a JPEG cut short, a PNG
// declaring 20000 × 20000 pixels) give pages that can be
// shown or none, never a crash; HEIC photos, which Qt cannot read, through libheif.

#include "PagedEditors/VKTImageFrames.h"

#include "TestSupport/ImageFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

QImage greyFrame(int width, int height, int shade)
{
    QImage frame(width, height, QImage::Format_Grayscale8);
    frame.fill(QColor(shade, shade, shade));
    return frame;
}

// \a tiff with the strip offset of frame \a frame (its tag 273) set to \a offset.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    quint32 state = 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.scanLine(y)[x] = uchar(state >> 24);
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG that declares \a width × \a height pixels: its signature and header only, no pixels.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray header("IHDR");
    char size[8];
    qToBigEndian(width, size);
    qToBigEndian(height, size + 4);
    header.append(size, 8);
    header.append("\x08\x02\x00\x00\x00", 5);
    char chunk[4];
    qToBigEndian(quint32(13), chunk);
    quint32 sum = 0xffffffffu;
    for (const char byte : std::as_const(header)) {
        sum ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            sum = (sum >> 1) ^ (0xedb88320u & (0u - (sum & 1u)));
    }
    char crc[4];
    qToBigEndian(~sum, crc);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(chunk, 4) + header + QByteArray(crc, 4);
}

QByteArray withStripOffset(QByteArray tiff, int frame, quint32 offset)
{
    quint32 ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
    for (int i = 0; i < frame; ++i) {
        const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + ifd);
        ifd = qFromLittleEndian<quint32>(tiff.constData() + ifd + 2 + 12 * entries);
    }
    const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + ifd);
    for (quint16 e = 0; e < entries; ++e) {
        char *entry = tiff.data() + ifd + 2 + 12 * e;
        if (qFromLittleEndian<quint16>(entry) == 273)
            qToLittleEndian(offset, entry + 8);
    }
    return tiff;
}

TEST(ImageFrames, OddAndDamagedFilesGiveShowablePagesOrNone)
{
    const QList<QImage> two { greyFrame(30, 20, 40), greyFrame(50, 10, 160) };
    struct Case
    {
        const char *name;
        QByteArray data;
        QList<QSize> sizes;
        QList<int> shades; // of each page's top left pixel; -1 for a blank white page, -2 any
    };
    const Case cases[] = {
        { "two frames",
          TavrelTest::tiffFixture(two, 0),
          { QSize(30, 20), QSize(50, 10) },
          { 40, 160 } },
        { "orientation outside 1 to 8 is upright",
          TavrelTest::tiffFixture(two, 9),
          { QSize(30, 20), QSize(50, 10) },
          { 40, 160 } },
        { "a quarter turn",
          TavrelTest::tiffFixture(two, 6),
          { QSize(20, 30), QSize(10, 50) },
          { 40, 160 } },
        { "pixels beyond the end of the file show blank",
          withStripOffset(TavrelTest::tiffFixture(two, 0), 1, 0x7ffffff0u),
          { QSize(30, 20), QSize(50, 10) },
          { 40, -1 } },
        { "a frame beyond the size limits has no page",
          TavrelTest::tiffFixture({ greyFrame(3, 2, 10) }, 0, 40000),
          {},
          {} },
        { "a frame of 0 pixels has no page",
          TavrelTest::tiffFixture({ greyFrame(30, 20, 40), QImage() }, 0),
          { QSize(30, 20) },
          { 40 } },
        { "a JPEG cut short in its pixels shows what it holds",
          encoded(noise(200, 150), "JPEG").chopped(2000),
          { QSize(200, 150) },
          { -2 } },
        { "a JPEG cut short in its header has no page",
          encoded(noise(200, 150), "JPEG").left(200),
          {},
          {} },
        { "a PNG of 20000 × 20000 pixels has no page", pngHeader(20000, 20000), {}, {} },
        { "no image", QByteArray("GIF89a but not really"), {}, {} },
        { "nothing", QByteArray(), {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTImageFrames frames(c.data);
        ASSERT_EQ(frames.count(), c.sizes.size());
        for (qsizetype i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(frames.size(i), c.sizes.at(i));
            const QImage image = frames.image(i);
            ASSERT_EQ(image.size(), c.sizes.at(i));
            const int shade = c.shades.at(i);
            if (shade == -2)
                continue;
            if (shade < 0)
                EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
            else
                EXPECT_EQ(qGray(image.pixel(0, 0)), shade);
        }
        EXPECT_EQ(frames.size(c.sizes.size()), QSize(0, 0));
        EXPECT_TRUE(frames.image(c.sizes.size()).isNull());
    }
}

TEST(ImageFrames, HEICPhotosAreReadThroughLibheif)
{
    // Qt has no reader of HEIF here: the one picture is the one page.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.heic"));
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(QColor(200, 40, 40));
    const QString failure = TavrelTest::writeHEICFile(photo, path);
    if (!failure.isEmpty())
        GTEST_SKIP() << failure.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VKTImageFrames frames(file.readAll());
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.size(0), QSize(64, 48));
    const QColor centre = frames.image(0).pixelColor(32, 24);
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 100);
}

} // namespace
