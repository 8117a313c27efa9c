// Platform::MediaAsset on files the test writes: a tone (its tracks, its precise duration, its
// samples in chunks, cancellation and time-out), colour fields that change at a known frame (the
// exact frame of a time), a rotated video, and the damaged files a library meets: a cut copy,
// garbage and a missing file. Each case shows one answer the callers build on.
#include "Platform/Media/MediaAsset.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

using namespace Qt::StringLiterals;

using Platform::MediaAsset;
using Platform::MediaReadStatus;
using Platform::MediaTrackKind;

class MediaAssetTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(path(name)); }

    QString writeTone(const QString &name, double seconds, int rate = 44100, int channels = 1)
    {
        TavrelTest::AudioTrackSpec audio;
        audio.seconds = seconds;
        audio.sampleRate = rate;
        audio.channels = channels;
        const QString failure = TavrelTest::writeMediaFile(path(name), {}, { audio });
        EXPECT_EQ(failure, QString());
        return path(name);
    }

    // Red frames for the first second, blue after.
    QString writeColourFields(const QString &name, double rotation = 0)
    {
        TavrelTest::VideoTrackSpec video;
        video.rotation = rotation;
        video.colour = [](int index) { return index < 10 ? QColor(Qt::red) : QColor(Qt::blue); };
        const QString failure = TavrelTest::writeMediaFile(path(name), { video }, {});
        EXPECT_EQ(failure, QString());
        return path(name);
    }

    QTemporaryDir m_folder;
};

TEST_F(MediaAssetTest, Tone_TracksAndPreciseDuration)
{
    writeTone(u"tone.wav"_s, 2.0, 48000, 2);
    MediaAsset asset(url(u"tone.wav"_s));
    ASSERT_TRUE(asset.load());
    const QList<Platform::MediaTrack> tracks = asset.tracks();
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(tracks[0].kind, MediaTrackKind::Audio);
    EXPECT_TRUE(tracks[0].decodable);
    EXPECT_EQ(tracks[0].channelCount, 2);
    EXPECT_EQ(tracks[0].sampleRate, 48000);
    EXPECT_EQ(tracks[0].nominalFrameRate, 0.0) << "a sound has no frame rate";
    EXPECT_NEAR(asset.duration().seconds(), 2.0, 1e-3);
    EXPECT_TRUE(asset.tracksWithKind(MediaTrackKind::Video).isEmpty());
}

TEST_F(MediaAssetTest, ReadAudio_MonoFloatsAtTheRateAskedInChunks)
{
    writeTone(u"tone.wav"_s, 1.0, 44100, 2);
    MediaAsset asset(url(u"tone.wav"_s));
    MediaAsset::AudioReadRequest request;
    request.sampleRate = 8000;
    request.framesPerChunk = 1000;
    qint64 frames = 0;
    int chunks = 0;
    float largest = 0;
    int channels = 0;
    const MediaReadStatus status = asset.readAudio(
        request,
        [&](const void *data, qint64 count) {
            const auto *samples = static_cast<const float *>(data);
            for (qint64 i = 0; i < count; ++i)
                largest = std::max(largest, samples[i]);
            EXPECT_LE(count, 1000);
            frames += count;
            ++chunks;
            return true;
        },
        &channels);
    EXPECT_EQ(status, MediaReadStatus::Completed);
    EXPECT_EQ(channels, 1);
    EXPECT_NEAR(double(frames), 8000.0, 40.0);
    EXPECT_GE(chunks, 8);
    EXPECT_NEAR(largest, 0.5, 0.02); // the half-scale tone, both channels mixed to one
}

TEST_F(MediaAssetTest, ReadAudio_StopsWhenCancelledOrOutOfTime)
{
    writeTone(u"tone.wav"_s, 3.0);
    MediaAsset asset(url(u"tone.wav"_s));
    std::atomic_bool cancel = false;
    MediaAsset::AudioReadRequest request;
    request.framesPerChunk = 1024;
    request.cancel = &cancel;
    int chunks = 0;
    EXPECT_EQ(asset.readAudio(request,
                              [&](const void *, qint64) {
                                  ++chunks;
                                  cancel.store(true);
                                  return true;
                              }),
              MediaReadStatus::Cancelled);
    EXPECT_EQ(chunks, 1);

    chunks = 0;
    request.cancel = nullptr;
    EXPECT_EQ(asset.readAudio(request, [&](const void *, qint64) { return ++chunks < 3; }),
              MediaReadStatus::Cancelled);
    EXPECT_EQ(chunks, 3);

    request.timeout = std::chrono::milliseconds(0);
    EXPECT_EQ(asset.readAudio(request, [](const void *, qint64) { return true; }),
              MediaReadStatus::TimedOut);
}

// MPEG audio frames each state their channels and rate, so a stream may change them midway: a
// raw stream of two such parts joined. Every sample comes out at the rate asked for, whichever
// part it came from, and the read never takes the second part's frames for the first's.
TEST_F(MediaAssetTest, ReadAudio_FollowsAStreamThatChangesChannelsAndRate)
{
    if (!TavrelTest::hasMediaEncoder(u"mp2"_s))
        GTEST_SKIP() << "no MPEG audio encoder";
    struct Part
    {
        int channels;
        int rate;
    };
    const QList<QList<Part>> streams { { { 2, 44100 }, { 1, 44100 } },
                                       { { 1, 22050 }, { 2, 44100 } } };
    for (const QList<Part> &parts : streams) {
        QByteArray joined;
        for (const Part &part : parts) {
            TavrelTest::AudioTrackSpec audio;
            audio.encoder = u"mp2"_s;
            audio.channels = part.channels;
            audio.sampleRate = part.rate;
            ASSERT_EQ(TavrelTest::writeMediaFile(path(u"part.mp2"_s), {}, { audio }), QString());
            QFile file(path(u"part.mp2"_s));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            joined += file.readAll();
        }
        QFile file(path(u"joined.mp2"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(joined);
        file.close();
        for (const auto layout : { Platform::AudioSampleLayout::MonoFloat,
                                   Platform::AudioSampleLayout::InterleavedInt16 }) {
            SCOPED_TRACE(parts.first().channels * 10 + int(layout));
            MediaAsset asset(url(u"joined.mp2"_s));
            MediaAsset::AudioReadRequest request;
            request.layout = layout;
            request.sampleRate = 8000;
            qint64 frames = 0;
            const MediaReadStatus status
                = asset.readAudio(request, [&](const void *, qint64 count) {
                      frames += count;
                      return true;
                  });
            EXPECT_EQ(status, MediaReadStatus::Completed);
            EXPECT_NEAR(double(frames), 16000.0, 800.0); // two seconds, with encoder padding
        }
    }
}

TEST_F(MediaAssetTest, FrameImageAtTime_IsTheFrameShownThenWithoutTolerance)
{
    writeColourFields(u"fields.mp4"_s);
    MediaAsset asset(url(u"fields.mp4"_s));
    ASSERT_TRUE(asset.load());
    ASSERT_EQ(asset.tracksWithKind(MediaTrackKind::Video).size(), 1);
    EXPECT_TRUE(asset.tracksWithKind(MediaTrackKind::Video)[0].decodable);
    struct Case
    {
        double seconds;
        QColor expected;
    };
    for (const Case &sample :
         { Case { 0.0, Qt::red }, Case { 0.5, Qt::red }, Case { 0.99, Qt::red },
           Case { 1.0, Qt::blue }, Case { 1.55, Qt::blue } }) {
        SCOPED_TRACE(sample.seconds);
        const QImage image
            = asset.frameImageAtTime(Platform::MediaTime::makeWithSeconds(sample.seconds, 10000));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(64, 48));
        const QColor centre = image.pixelColor(32, 24);
        EXPECT_NEAR(centre.red(), sample.expected.red(), 24);
        EXPECT_NEAR(centre.blue(), sample.expected.blue(), 24);
    }
    EXPECT_TRUE(asset.frameImageAtTime(Platform::MediaTime::makeWithSeconds(-0.1, 10000)).isNull());
    EXPECT_TRUE(asset.frameImageAtTime(Platform::MediaTime::makeWithSeconds(9.0, 10000)).isNull());
}

TEST_F(MediaAssetTest, RotatedVideo_HasItsDisplayMatrix)
{
    writeColourFields(u"turned.mp4"_s, 90);
    MediaAsset asset(url(u"turned.mp4"_s));
    const QList<Platform::MediaTrack> video = asset.tracksWithKind(MediaTrackKind::Video);
    ASSERT_EQ(video.size(), 1);
    EXPECT_EQ(video[0].naturalSize, Platform::Size(64, 48));
    EXPECT_NEAR(video[0].nominalFrameRate, 10.0, 1e-6);
    const Platform::MediaTransform &t = video[0].preferredTransform;
    EXPECT_NEAR(std::fabs(t.b), 1.0, 1e-6);
    EXPECT_NEAR(std::fabs(t.c), 1.0, 1e-6);
    EXPECT_NEAR(t.a, 0.0, 1e-6);
    const QImage turned = asset.frameImageAtTime(Platform::MediaTime::zero(), true);
    EXPECT_EQ(turned.size(), QSize(48, 64));
}

// A frame for a view is scaled down into the view's pixels with its shape kept; a smaller limit
// than the picture never scales it up. The stream's picture size is outside input: a picture
// above 16,384 pixels a side is refused instead of allocated.
TEST_F(MediaAssetTest, FrameImages_FitTheirLargestSizeAndRefuseHugePictures)
{
    TavrelTest::VideoTrackSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 0.3;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"video.mp4"_s), { spec }, {}), QString());
    MediaAsset asset(url(u"video.mp4"_s));
    const struct
    {
        Platform::Size largest;
        QSize expected;
    } cases[] = { { Platform::Size(), QSize(320, 240) },
                  { Platform::Size(100, 100), QSize(100, 75) },
                  { Platform::Size(1000, 60), QSize(80, 60) },
                  { Platform::Size(640, 480), QSize(320, 240) } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.largest.width);
        const QImage image = asset.frameImageAtTime(Platform::MediaTime::zero(), false,
                                                    std::chrono::seconds(30), c.largest);
        EXPECT_EQ(image.size(), c.expected);
    }

    // A picture turned a quarter fits the size it is shown at: a portrait box for the upright
    // picture of a landscape stream.
    spec.rotation = 90;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"turned.mp4"_s), { spec }, {}), QString());
    MediaAsset turned(url(u"turned.mp4"_s));
    EXPECT_EQ(turned
                  .frameImageAtTime(Platform::MediaTime::zero(), true, std::chrono::seconds(30),
                                    Platform::Size(90, 160))
                  .size(),
              QSize(90, 120));

    TavrelTest::VideoTrackSpec huge;
    huge.encoder = u"rawvideo"_s;
    huge.width = 16400;
    huge.height = 16;
    huge.seconds = 0.2;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"huge.mkv"_s), { huge }, {}), QString());
    MediaAsset wide(url(u"huge.mkv"_s));
    ASSERT_EQ(wide.tracksWithKind(MediaTrackKind::Video).size(), 1);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_TRUE(wide.frameImageAtTime(Platform::MediaTime::zero()).isNull());
    EXPECT_TRUE(wide.frameImageAtTime(Platform::MediaTime::zero(), false, std::chrono::seconds(30),
                                      Platform::Size(200, 200))
                    .isNull());
    const QList<Platform::CapturingDiagnosticsSink::LogLine> lines = sink.lines();
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const auto &line) {
        return line.message.contains(u"above the largest side"_s);
    }));
}

// Files that cannot give content: each opens to nothing or reads to a failure, with a log line.
struct DamagedCase
{
    const char *name;
    // Makes the file from a good tone at \a good; answers the damaged file's path.
    std::function<QString(const QString &good, const QString &folder)> make;
};

class MediaAssetDamagedTest : public MediaAssetTest,
                              public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(MediaAssetDamagedTest, GivesNoContentAndLogs)
{
    const QString good = writeTone(u"tone.wav"_s, 2.0);
    TavrelTest::VideoTrackSpec video;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"movie.mp4"_s), { video }, {}), QString());
    const QString damaged = GetParam().make(good, m_folder.path());
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    MediaAsset asset(QUrl::fromLocalFile(damaged));
    EXPECT_FALSE(asset.load());
    EXPECT_FALSE(asset.duration().isValid());
    EXPECT_EQ(asset.readAudio({}, [](const void *, qint64) { return true; }),
              MediaReadStatus::Failed);
    EXPECT_TRUE(asset.frameImageAtTime(Platform::MediaTime::zero()).isNull());
    EXPECT_FALSE(sink.lines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaAssetDamagedTest,
    ::testing::Values(DamagedCase { "CutTone",
                                    [](const QString &good, const QString &folder) -> QString {
                                        const QString cut = folder + u"/cut.wav"_s;
                                        TavrelTest::writeTruncatedCopy(good, cut, 0.5);
                                        return cut;
                                    } },
                      DamagedCase { "CutMovie",
                                    [](const QString &, const QString &folder) -> QString {
                                        const QString cut = folder + u"/cut.mp4"_s;
                                        TavrelTest::writeTruncatedCopy(folder + u"/movie.mp4"_s,
                                                                       cut, 0.6);
                                        return cut;
                                    } },
                      DamagedCase { "Garbage",
                                    [](const QString &, const QString &folder) -> QString {
                                        QFile file(folder + u"/garbage.mp4"_s);
                                        file.open(QIODevice::WriteOnly);
                                        file.write(QByteArray(4096, '\x5a'));
                                        return file.fileName();
                                    } },
                      DamagedCase { "Missing",
                                    [](const QString &, const QString &folder) -> QString {
                                        return folder + u"/none.wav"_s;
                                    } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
