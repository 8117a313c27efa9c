// The image utilities over image files the test writes itself: multi-page TIFF files written by
// hand (grey pages, each of its own shade, and an orientation tag), so page selection, the
// reported orientation and the upright turn of every orientation can be checked pixel by pixel;
// damaged data (cut short, lying about its size) that must give no page instead of a crash;
// cut-outs measured from either edge; margins; bitmap files at a scale with padding.

#include "Common/NSImage+VKTMultipage.h"
#include "Common/NSImage+VKTPadding.h"
#include "Common/NSImage+VKTSubImage.h"
#include "Common/NSImage+VKTWriting.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "TestSupport/ImageFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using TavrelTest::tiffFixture;

QImage greyPage(int width, int height, int shade)
{
    QImage page(width, height, QImage::Format_Grayscale8);
    page.fill(QColor(shade, shade, shade));
    return page;
}

// A 4 × 2 page whose top left pixel is black, the rest of its top row dark grey (64) and its
// bottom row white, so every turn and mirror puts the black pixel and the top row elsewhere.
QImage markedPage()
{
    QImage page = greyPage(4, 2, 255);
    for (int x = 0; x < 4; ++x)
        page.setPixelColor(x, 0, QColor(64, 64, 64));
    page.setPixelColor(0, 0, Qt::black);
    return page;
}

int greyAt(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

TEST(ImageUtilitiesTest, pagesAreSelectedByIndexInOrder)
{
    const QByteArray data
        = tiffFixture({ greyPage(3, 2, 10), greyPage(3, 2, 120), greyPage(5, 4, 200) }, 0);
    EXPECT_EQ(VKTMultipage::numberOfImagesFromData(data), 3);

    const QList<QImage> all = VKTMultipage::imagesFromData(data, nullptr, nullptr);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2].size(), QSize(5, 4));
    EXPECT_EQ(all[2].devicePixelRatio(), 1.0);

    // Indexes at or past the count are skipped; the rest come in ascending order.
    const QList<QImage> some = VKTMultipage::imagesFromData(data, Platform::IndexSet { 5, 2, 1 },
                                                            nullptr, nullptr, false);
    ASSERT_EQ(some.size(), 2);
    EXPECT_EQ(greyAt(some[0], 0, 0), 120);
    EXPECT_EQ(greyAt(some[1], 0, 0), 200);
}

TEST(ImageUtilitiesTest, pageSizesComeFromTheHeadersAsTheyWouldDecode)
{
    // Sizes of pages of different sizes, turned as decoding turns them (orientation 6: a
    // quarter turn), and none for data that is no image.
    const QList<QImage> pages { greyPage(3, 2, 10), greyPage(5, 4, 200) };
    EXPECT_EQ(VKTMultipage::imageSizesFromData(tiffFixture(pages, 0), true),
              (QList<QSize> { QSize(3, 2), QSize(5, 4) }));
    const QByteArray turned = tiffFixture(pages, 6);
    EXPECT_EQ(VKTMultipage::imageSizesFromData(turned, true),
              (QList<QSize> { QSize(2, 3), QSize(4, 5) }));
    EXPECT_EQ(VKTMultipage::imageSizesFromData(turned, false),
              (QList<QSize> { QSize(3, 2), QSize(5, 4) }));
    const QList<QImage> upright = VKTMultipage::rotatedImagesFromData(turned, nullptr, nullptr);
    ASSERT_EQ(upright.size(), 2);
    EXPECT_EQ(upright[1].size(), QSize(4, 5));
    EXPECT_TRUE(VKTMultipage::imageSizesFromData(QByteArray("no image"), true).isEmpty());
    // A page beyond the limits has an empty size: it would not decode.
    EXPECT_EQ(
        VKTMultipage::imageSizesFromData(tiffFixture({ greyPage(3, 2, 10) }, 0, 1000000), true),
        (QList<QSize> { QSize(0, 0) }));
}

struct OrientationCase
{
    const char *name;
    int orientation;
    qint64 rotation;
    bool flipped;
    QSize uprightSize;
    QPoint black; // where the stored top left pixel lands
    QPoint topRowEnd; // where the stored top right pixel lands
};

class OrientationCases : public ::testing::TestWithParam<OrientationCase>
{
};

TEST_P(OrientationCases, pagesTurnUprightAndReportTheTag)
{
    const OrientationCase &c = GetParam();
    const QByteArray data = tiffFixture({ markedPage(), markedPage() }, c.orientation);
    qint64 rotation = -1;
    bool flipped = true;
    const QList<QImage> stored = VKTMultipage::imagesFromData(data, &rotation, &flipped);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].size(), QSize(4, 2));
    EXPECT_EQ(rotation, c.rotation);
    EXPECT_EQ(flipped, c.flipped);

    rotation = -1;
    flipped = !c.flipped;
    const QList<QImage> upright = VKTMultipage::rotatedImagesFromData(data, &rotation, &flipped);
    ASSERT_EQ(upright.size(), 2); // the first page's orientation turns every page
    EXPECT_EQ(rotation, c.rotation);
    EXPECT_EQ(flipped, c.flipped);
    for (const QImage &page : upright) {
        EXPECT_EQ(page.size(), c.uprightSize);
        EXPECT_EQ(greyAt(page, c.black.x(), c.black.y()), 0);
        EXPECT_EQ(greyAt(page, c.topRowEnd.x(), c.topRowEnd.y()), 64);
    }
}

// Orientation 6 (turned a quarter clockwise) puts the stored top edge at the right.
INSTANTIATE_TEST_SUITE_P(
    Tags, OrientationCases,
    ::testing::Values(OrientationCase { "Missing", 0, 0, false, { 4, 2 }, { 0, 0 }, { 3, 0 } },
                      OrientationCase { "Upright", 1, 0, false, { 4, 2 }, { 0, 0 }, { 3, 0 } },
                      OrientationCase { "Mirrored", 2, 0, true, { 4, 2 }, { 3, 0 }, { 0, 0 } },
                      OrientationCase { "HalfTurn", 3, 180, false, { 4, 2 }, { 3, 1 }, { 0, 1 } },
                      OrientationCase { "Flipped", 4, 180, true, { 4, 2 }, { 0, 1 }, { 3, 1 } },
                      OrientationCase { "Transposed", 5, 90, true, { 2, 4 }, { 0, 0 }, { 0, 3 } },
                      OrientationCase { "QuarterTurn", 6, 90, false, { 2, 4 }, { 1, 0 }, { 1, 3 } },
                      OrientationCase { "Transversed", 7, 270, true, { 2, 4 }, { 1, 3 }, { 1, 0 } },
                      OrientationCase {
                          "ThreeQuarterTurn", 8, 270, false, { 2, 4 }, { 0, 3 }, { 0, 0 } },
                      OrientationCase { "Unknown", 9, 0, false, { 4, 2 }, { 0, 0 }, { 3, 0 } }),
    [](const ::testing::TestParamInfo<OrientationCase> &info) { return info.param.name; });

struct DamagedImageCase
{
    const char *name;
    QByteArray data;
};

class DamagedImageCases : public ::testing::TestWithParam<DamagedImageCase>
{
};

TEST_P(DamagedImageCases, giveNoPages)
{
    Platform::CapturingDiagnosticsSink sink;
    const QByteArray &data = GetParam().data;
    qint64 rotation = -1;
    bool flipped = true;
    const QList<QImage> pages = VKTMultipage::imagesFromData(data, &rotation, &flipped);
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_EQ(rotation, 0);
    EXPECT_FALSE(flipped);
}

QByteArray cutShort(const QByteArray &data, qsizetype keep)
{
    return data.left(keep);
}

QByteArray pngOfSize(int width, int height)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    greyPage(width, height, 90).save(&buffer, "PNG");
    return png;
}

quint32 pngChunkChecksum(const char *bytes, qsizetype size)
{
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header, checksum and all, claims a width of 100,000 pixels.
QByteArray pngClaimingAHugeWidth()
{
    QByteArray png = pngOfSize(4, 4);
    qToBigEndian(quint32(100000), png.data() + 16);
    qToBigEndian(pngChunkChecksum(png.constData() + 12, 17), png.data() + 29);
    return png;
}

INSTANTIATE_TEST_SUITE_P(
    Data, DamagedImageCases,
    ::testing::Values(
        DamagedImageCase { "Empty", QByteArray() },
        DamagedImageCase { "NoImage", QByteArray("not an image file at all") },
        DamagedImageCase { "TIFFHeaderOnly", cutShort(tiffFixture({ greyPage(3, 2, 10) }, 0), 8) },
        DamagedImageCase { "TIFFPixelsCutShort",
                           cutShort(tiffFixture({ greyPage(300, 200, 10) }, 0), 100) },
        DamagedImageCase { "TIFFClaimingHugeWidth",
                           tiffFixture({ greyPage(3, 2, 10) }, 0, 1000000) },
        DamagedImageCase { "PNGCutShort", cutShort(pngOfSize(50, 50), 40) },
        DamagedImageCase { "PNGClaimingHugeWidth", pngClaimingAHugeWidth() }),
    [](const ::testing::TestParamInfo<DamagedImageCase> &info) { return info.param.name; });

TEST(ImageUtilitiesTest, subImageIsMeasuredFromEitherEdge)
{
    // A 100 × 100 image, white, with a black band across rows 20 to 29 (from the top).
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 20, 100, 10, Qt::black);

    // Flipped: y counts from the top, so the band is the cut-out's top 10 rows.
    const QImage fromTop
        = VKTSubImage::subImageWithRect(image, Platform::Rect(10, 20, 30, 40), true);
    ASSERT_EQ(fromTop.size(), QSize(30, 40));
    EXPECT_EQ(greyAt(fromTop, 0, 0), 0);
    EXPECT_EQ(greyAt(fromTop, 29, 9), 0);
    EXPECT_EQ(greyAt(fromTop, 0, 10), 255);

    // Unflipped: y counts from the bottom; rows 70 to 80 from the bottom are rows 20 to 30 from
    // the top, so the band is again the cut-out's top 10 rows of a rectangle from y = 70.
    const QImage fromBottom
        = VKTSubImage::subImageWithRect(image, Platform::Rect(10, 40, 30, 40), false);
    ASSERT_EQ(fromBottom.size(), QSize(30, 40));
    EXPECT_EQ(greyAt(fromBottom, 0, 0), 0);
    EXPECT_EQ(greyAt(fromBottom, 0, 9), 0);
    EXPECT_EQ(greyAt(fromBottom, 0, 10), 255);

    for (const Platform::Rect &empty :
         { Platform::Rect(0, 0, 0, 10), Platform::Rect(0, 0, 10, -1) })
        EXPECT_TRUE(VKTSubImage::subImageWithRect(image, empty, true).isNull());
}

TEST(ImageUtilitiesTest, paddingAddsTransparentMargins)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::black);
    const QImage padded = VKTPadding::imageWithEdgeInsets(image, { 1, 2, 3, 4 }, false);
    ASSERT_EQ(padded.size(), QSize(10, 6));
    EXPECT_EQ(qAlpha(padded.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(padded.pixel(2, 1)), 255); // the top inset lies above the image
    EXPECT_EQ(qAlpha(padded.pixel(5, 2)), 255);
    EXPECT_EQ(qAlpha(padded.pixel(6, 2)), 0);
    EXPECT_EQ(qAlpha(padded.pixel(2, 3)), 0);
}

TEST(ImageUtilitiesTest, bitmapFilesAreWrittenAtAScale)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const QString path = folder.filePath(QStringLiteral("icon.png"));
    Platform::Error error;
    ASSERT_TRUE(VKTWriting::saveBitmapImageWithType(icon, VKTWriting::BitmapImageFileType::PNG, 2,
                                                    2, QUrl::fromLocalFile(path), &error));
    QImage written(path);
    ASSERT_EQ(written.size(), QSize(40, 32));
    // 144 dots per inch: 40 × 32 pixels are 20 × 16 points.
    EXPECT_NEAR(written.width() * 72 / (written.dotsPerMeterX() * 0.0254), 20, 0.05);
    EXPECT_EQ(qAlpha(written.pixel(1, 16)), 0); // the padding, twice the pixels
    EXPECT_EQ(written.pixelColor(20, 16), QColor(Qt::red));

    const QString emptyPath = folder.filePath(QStringLiteral("empty.png"));
    ASSERT_TRUE(VKTWriting::saveBitmapImageWithType(QImage(), VKTWriting::BitmapImageFileType::PNG,
                                                    1, 0, QUrl::fromLocalFile(emptyPath), &error));
    QImage empty(emptyPath);
    ASSERT_EQ(empty.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(empty.pixel(0, 0)), 0);

    EXPECT_FALSE(VKTWriting::saveBitmapImageWithType(icon, VKTWriting::BitmapImageFileType::PNG, 0,
                                                     0, QUrl::fromLocalFile(path), &error));
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), VKTErrorCodeImageExportFailed);
}

} // namespace
