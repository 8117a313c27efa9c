// The HEIF reader against files whose HEVC stream declares another picture than the container:
// the decoder sizes its pictures by the stream, so such a file must be refused before decoding,
// and without the memory a huge picture takes. The files and their recipe are in
// tests/fixtures/Library/HEIF.

#include "Platform/Media/HEIFImage.h"

#include "TestSupport/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using namespace Qt::StringLiterals;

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

} // namespace

TEST(HEIFImage, TheSmallPictureDecodes)
{
    Platform::Error error;
    const QImage image = Platform::HEIFImage::imageFromFile(fixture("red.heic"), &error);
    ASSERT_FALSE(image.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(image.size(), QSize(8, 8));
    const QColor centre = image.pixelColor(4, 4);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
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
        // not a memory fault: libheif stopped the program on an assertion decoding it
        "identity-of-no-image.heic",
    };
    for (const char *name : files) {
        SCOPED_TRACE(name);
        const qint64 before = peakResidentMiB();
        Platform::Error error;
        const QImage image = Platform::HEIFImage::imageFromFile(fixture(name), &error);
        EXPECT_TRUE(image.isNull());
        EXPECT_EQ(error.domain(), Platform::CocoaErrorDomain);
        EXPECT_EQ(error.code(), Platform::FileReadCorruptFileError);
        EXPECT_EQ(error.localizedDescription(),
                  u"The image cannot be read: no usable picture size."_s);
        EXPECT_LT(peakResidentMiB() - before, 256);
    }
}
