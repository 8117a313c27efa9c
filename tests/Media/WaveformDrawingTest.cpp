// Waveform outlines and images from a peak table set by the test on a generator that has read a
// stereo tone (so that its channel count is known): the bands of joined and separate stereo, the
// clamping of ranges before zero and beyond the table, which half of an image the first channel
// takes when flipped or not, the vertical mapping, the file without audio, and the asynchronous
// image. Solid colours make a pixel tell inside from outside.
#include "Media/VKTAudioWaveformGenerator.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <mutex>

namespace {

using namespace Qt::StringLiterals;

using Platform::MediaTime;
using Platform::MediaTimeRange;

MediaTimeRange secondsRange(double start, double duration)
{
    return { MediaTime::makeWithSeconds(start, 10000),
             MediaTime::makeWithSeconds(duration, 10000) };
}

class WaveformDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TavrelTest::AudioTrackSpec spec;
        spec.sampleRate = 48000;
        spec.channels = 2;
        ASSERT_EQ(TavrelTest::writeMediaFile(m_folder.filePath(u"stereo.wav"_s), {}, { spec }),
                  QString());
        m_generator = std::make_shared<VKTAudioWaveformGenerator>(
            std::make_shared<Platform::MediaAsset>(
                QUrl::fromLocalFile(m_folder.filePath(u"stereo.wav"_s))),
            QUrl());
        m_generator->readSampleDataAsynchronouslyWithSamplesPerSecond(100, {});
        ASSERT_EQ(m_generator->channelCount(), 2u);
        // First channel at 1000 throughout, second silent: 100 intervals.
        QByteArray table(400, '\0');
        for (int i = 0; i < 100; ++i)
            qToLittleEndian<qint16>(1000, reinterpret_cast<uchar *>(table.data()) + 4 * i);
        m_generator->setSampleData(table);
        m_generator->setNormalizeMax(1000);
    }

    QImage image(const MediaTimeRange &range, const Platform::Size &size, bool vertical,
                 bool flipped, bool joinStereo, std::optional<QColor> light = std::nullopt) const
    {
        return m_generator->generateImageForRange(range, size, vertical, flipped, Qt::green,
                                                  Qt::green, Qt::black, light, joinStereo);
    }

    QTemporaryDir m_folder;
    std::shared_ptr<VKTAudioWaveformGenerator> m_generator;
};

TEST_F(WaveformDrawingTest, Outline_BandsOfJoinedAndSeparateStereo)
{
    const QRectF rect(5, 5, 100, 40); // the origin is not used
    const QRectF joined
        = m_generator->newPathForRect(rect, true, secondsRange(0, 1)).boundingRect();
    EXPECT_DOUBLE_EQ(joined.top(), 19.0); // the silent second channel hangs 0.5 below
    EXPECT_DOUBLE_EQ(joined.bottom(), 40.0); // the first reaches the edge of its band
    EXPECT_DOUBLE_EQ(joined.left(), 0.0);
    EXPECT_DOUBLE_EQ(joined.right(), 99.0);
    const QRectF separate
        = m_generator->newPathForRect(rect, false, secondsRange(0, 1)).boundingRect();
    EXPECT_DOUBLE_EQ(separate.top(), 9.0);
    EXPECT_DOUBLE_EQ(separate.bottom(), 41.0);
}

TEST_F(WaveformDrawingTest, Outline_ClampsRangesToTheTable)
{
    const QRectF rect(0, 0, 100, 40);
    EXPECT_EQ(m_generator->newPathForRect(rect, true, secondsRange(-0.5, 1)).boundingRect(),
              m_generator->newPathForRect(rect, true, secondsRange(0, 1)).boundingRect());
    const QRectF beyond
        = m_generator->newPathForRect(rect, true, secondsRange(5, 1)).boundingRect();
    EXPECT_DOUBLE_EQ(beyond.height(), 0.0); // the baselines only
}

struct HalfCase
{
    const char *name;
    bool flipped;
    int loudRow;
    int quietRow;
};

class WaveformHalfTest : public WaveformDrawingTest, public ::testing::WithParamInterface<HalfCase>
{
};

TEST_P(WaveformHalfTest, JoinedStereo_PutsTheFirstChannelAbove)
{
    const QImage drawn = image(secondsRange(0, 1), { 100, 40 }, false, GetParam().flipped, true);
    ASSERT_EQ(drawn.size(), QSize(100, 40));
    EXPECT_EQ(drawn.pixelColor(50, GetParam().loudRow), QColor(Qt::green));
    EXPECT_EQ(drawn.pixelColor(50, GetParam().quietRow), QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveformHalfTest,
                         ::testing::Values(HalfCase { "Unflipped", false, 5, 35 },
                                           HalfCase { "Flipped", true, 35, 5 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WaveformDrawingTest, Vertical_PutsTimeAlongTheHeight)
{
    const QImage drawn = image(secondsRange(0, 1), { 40, 100 }, true, true, true);
    ASSERT_EQ(drawn.size(), QSize(40, 100));
    for (int row : { 5, 50, 95 }) {
        EXPECT_EQ(drawn.pixelColor(15, row), QColor(Qt::green)) << row;
        EXPECT_EQ(drawn.pixelColor(35, row), QColor(Qt::black)) << row;
    }
}

TEST_F(WaveformDrawingTest, RangeAtOrAfterTheTrackEnd_GivesNoImage)
{
    EXPECT_TRUE(image(secondsRange(1, 1), { 100, 40 }, false, false, true).isNull());
    EXPECT_TRUE(image(secondsRange(0, 1), { 0, 40 }, false, false, true).isNull());
}

TEST_F(WaveformDrawingTest, NoAudioTrack_DrawsTheMiddleLineOnRedOrTheGradient)
{
    TavrelTest::VideoTrackSpec video;
    ASSERT_EQ(TavrelTest::writeMediaFile(m_folder.filePath(u"video.mp4"_s), { video }, {}),
              QString());
    VKTAudioWaveformGenerator silent(std::make_shared<Platform::MediaAsset>(
                                         QUrl::fromLocalFile(m_folder.filePath(u"video.mp4"_s))),
                                     QUrl());
    const QImage onRed
        = silent.generateImageForRange(secondsRange(0, 1), { 100, 40 }, false, false, Qt::green,
                                       Qt::green, Qt::black, std::nullopt, true);
    ASSERT_EQ(onRed.size(), QSize(100, 40));
    EXPECT_EQ(onRed.pixelColor(50, 5), QColor(Qt::red));
    EXPECT_EQ(onRed.pixelColor(50, 19), QColor(Qt::green)); // the line {0, 20, 100, 1}, y up
    const QImage onGradient
        = silent.generateImageForRange(secondsRange(0, 1), { 100, 40 }, false, false, Qt::green,
                                       Qt::green, Qt::black, QColor(Qt::white), true);
    EXPECT_NE(onGradient.pixelColor(50, 5), QColor(Qt::red));
}

TEST_F(WaveformDrawingTest, AsynchronousImage_ComesWithTheFinalReport)
{
    std::mutex mutex;
    QImage finalImage;
    std::atomic_bool done = false;
    m_generator->generateImageAsynchronouslyForRange(
        secondsRange(0, 1), { 100, 40 }, false, false, Qt::green, Qt::green, Qt::black,
        std::nullopt, true,
        [&](const std::shared_ptr<VKTAudioWaveformGenerator> &generator, const MediaTimeRange &,
            const Platform::Size &, const QImage &drawn, double progress, const Platform::Error &) {
            EXPECT_EQ(generator.get(), m_generator.get());
            if (progress >= 1) {
                std::lock_guard lock(mutex);
                finalImage = drawn;
                done = true;
            }
        });
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(20)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(finalImage.size(), QSize(100, 40));
}

} // namespace
