// Platform::ImageMetadata on the files an import meets: a photo with a position under a path
// with blanks and non-ASCII letters, a link to it, and what gives no position without failing:
// empty, cut short, garbage, an image without Exif data, a folder, a pipe, a missing file.
#include "Platform/Media/ImageMetadata.h"

#include "TestSupport/ImageFixtures.h"
#include "TestSupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;
using Platform::ImageMetadata::gpsPositionFromData;
using Platform::ImageMetadata::gpsPositionFromFile;

class ImageMetadataTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(m_folder.path()).filePath(name); }
    static QList<std::pair<QString, QString>> gpsTags()
    {
        return { { u"Exif.GPSInfo.GPSLatitude"_s, u"48/1 12/1 0/1"_s },
                 { u"Exif.GPSInfo.GPSLatitudeRef"_s, u"N"_s },
                 { u"Exif.GPSInfo.GPSLongitude"_s, u"16/1 24/1 0/1"_s },
                 { u"Exif.GPSInfo.GPSLongitudeRef"_s, u"W"_s } };
    }
    QString writePhoto(const QString &name) const
    {
        const QString file = path(name);
        EXPECT_EQ(TavrelTest::writeJPEGWithExif(file, gpsTags()), QString());
        return file;
    }
    // A file of tests/fixtures/Platform/ImageMetadata.
    static QByteArray fixture(const char *name)
    {
        return contents(QDir(TavrelTest::fixturesPath())
                            .filePath(u"Platform/ImageMetadata/"_s + QString::fromLatin1(name)));
    }
    static QByteArray contents(const QString &file)
    {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QTemporaryDir m_folder;
};

TEST_F(ImageMetadataTest, APhotoIsReadUnderAnyPathAndThroughALink)
{
    const QString photo = writePhoto(u"Urlaub in Zürich 1.jpg"_s);
    const QString link = path(u"link to photo"_s);
    ASSERT_TRUE(QFile::link(photo, link));
    for (const QString &file : { photo, link }) {
        SCOPED_TRACE(file.toStdString());
        const auto position = gpsPositionFromFile(file);
        ASSERT_TRUE(position);
        EXPECT_NEAR(position->latitude, 48.2, 1e-9);
        EXPECT_NEAR(position->longitude, -16.4, 1e-9);
    }
    const auto fromData = gpsPositionFromData(contents(photo));
    ASSERT_TRUE(fromData);
    EXPECT_NEAR(fromData->latitude, 48.2, 1e-9);
}

// Phones store photos as HEIC, some cameras as AVIF: both are ISO media files with the Exif
// block as an item of their own.
TEST_F(ImageMetadataTest, HEICAndAVIFPhotosAreRead)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const struct
    {
        const char *name;
        QString (*write)(const QImage &, const QString &,
                         const QList<std::pair<QString, QString>> &);
    } formats[] = { { "photo.heic", &TavrelTest::writeHEICFile },
                    { "photo.avif", &TavrelTest::writeAVIFFile } };
    for (const auto &format : formats) {
        SCOPED_TRACE(format.name);
        const QString file = path(QString::fromLatin1(format.name));
        ASSERT_EQ(format.write(picture, file, gpsTags()), QString());
        const auto position = gpsPositionFromFile(file);
        ASSERT_TRUE(position);
        EXPECT_NEAR(position->latitude, 48.2, 1e-9);
        EXPECT_NEAR(position->longitude, -16.4, 1e-9);
        EXPECT_TRUE(gpsPositionFromData(contents(file)));

        // Without Exif data, or cut short inside the boxes that say where it lies: no position.
        const QString plain = path(u"plain "_s + QString::fromLatin1(format.name));
        ASSERT_EQ(format.write(picture, plain, {}), QString());
        EXPECT_FALSE(gpsPositionFromFile(plain));
        const QByteArray bytes = contents(file);
        for (const qsizetype length : { qsizetype(12), qsizetype(40) }) {
            SCOPED_TRACE(length);
            EXPECT_FALSE(gpsPositionFromData(bytes.left(length)));
        }
    }
}

// Only the boxes that say where the Exif block lies, and the block, are read: a photo whose
// file ends in a 1.5 GiB box (sparse on disk) is read as quickly as a small one.
TEST_F(ImageMetadataTest, AHEICPhotoIsReadWithoutReadingTheRestOfItsFile)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = path(u"large.heic"_s);
    ASSERT_EQ(TavrelTest::writeHEICFile(picture, file, gpsTags()), QString());
    QFile large(file);
    ASSERT_TRUE(large.open(QIODevice::ReadWrite | QIODevice::Append));
    const qint64 boxSize = (qint64(3) << 29) + 16;
    QByteArray header("\0\0\0\1free", 8);
    for (int shift = 56; shift >= 0; shift -= 8)
        header.append(char((boxSize >> shift) & 0xff));
    ASSERT_EQ(large.write(header), header.size());
    ASSERT_TRUE(large.resize(large.size() - 16 + boxSize));
    large.close();

    const auto position = gpsPositionFromFile(file);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->latitude, 48.2, 1e-9);
    EXPECT_NEAR(position->longitude, -16.4, 1e-9);
}

TEST_F(ImageMetadataTest, DamagedOrOtherFilesGiveNoPosition)
{
    const QByteArray photo = contents(writePhoto(u"photo.jpg"_s));
    QByteArray plainJPEG;
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path(u"plain.jpg"_s), "JPEG"));
        plainJPEG = contents(path(u"plain.jpg"_s));
    }
    const std::pair<const char *, QByteArray> cases[] = {
        { "Empty", {} },
        { "HeaderOnly", photo.left(4) },
        { "CutInTheExifData", photo.left(40) },
        { "Garbage", QByteArray(4096, '\xA5') },
        { "Text", "latitude 48.2, longitude 16.4"_ba },
        { "NoExifData", plainJPEG },
        // An ISO media file whose file type box claims 128 MiB: a movie reader walks its brands
        // four bytes at a time, for minutes.
        { "LongFileTypeBox", fixture("long-file-type-box.avif") },
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(gpsPositionFromData(bytes));
        const QString file = path(QString::fromLatin1(name) + u".jpg"_s);
        write(file, bytes);
        EXPECT_FALSE(gpsPositionFromFile(file));
    }

    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"folder.jpg"_s));
    const QString pipe = path(u"pipe.jpg"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &file : { path(u"folder.jpg"_s), pipe, path(u"missing.jpg"_s), QString() }) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(gpsPositionFromFile(file)); // a pipe would block the read
    }
}

} // namespace
