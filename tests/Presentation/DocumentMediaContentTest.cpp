// Content of audio and video documents, on media the test writes: the player values of both
// kinds (whole and for a time locator, which stops at the range's ends), the video frame at the
// start of a locator (exact, turned, opaque), the waveform image and its cache file named from
// the content's stored hash, and the audio image's wait, which ends on a cancelled monitor and
// at its time-out instead of waiting without bound for the read.

#include "DocumentContentFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "ModelKit/Model/VKTContent.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "TestSupport/MediaFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

namespace {

using PresentationTest::DocumentContentFixture;
using namespace VKTDocumentView;
using namespace Qt::StringLiterals;

VKTTimeLocator timeLocator(double startSeconds, double durationSeconds)
{
    return VKTTimeLocator(
        Platform::MediaTimeRange(Platform::MediaTime::makeWithSeconds(startSeconds, 600),
                                 Platform::MediaTime::makeWithSeconds(durationSeconds, 600)));
}

class DocumentMediaContentTest : public DocumentContentFixture
{
protected:
    void TearDown() override
    {
        setAudioImageWaitTimeout(std::chrono::minutes(1));
        DocumentContentFixture::TearDown();
    }

    // A document of \a rendererType whose main content holds the file written with the tracks.
    VKTDocument *mediaDocument(const QString &rendererType, const QString &name,
                               const QList<TavrelTest::VideoTrackSpec> &video,
                               const QList<TavrelTest::AudioTrackSpec> &audio)
    {
        const QString path = m_folder.filePath(name);
        EXPECT_EQ(TavrelTest::writeMediaFile(path, video, audio), QString());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return documentWithContent(rendererType, file.readAll());
    }

    VKTDocument *toneDocument(double seconds = 1.0)
    {
        TavrelTest::AudioTrackSpec tone;
        tone.seconds = seconds;
        return mediaDocument(VKTRendererTypeAudio, u"tone.wav"_s, {}, { tone });
    }

    // Two seconds at 10 frames a second: red for the first second, blue after.
    VKTDocument *redThenBlueDocument(double rotation = 0)
    {
        TavrelTest::VideoTrackSpec video;
        video.rotation = rotation;
        video.colour = [](int index) { return index < 10 ? QColor(Qt::red) : QColor(Qt::blue); };
        return mediaDocument(VKTRendererTypeVideo, u"bars.mp4"_s, { video }, {});
    }

    static bool isReddish(QRgb pixel) { return qRed(pixel) > 150 && qBlue(pixel) < 100; }
    static bool isBluish(QRgb pixel) { return qBlue(pixel) > 150 && qRed(pixel) < 100; }

    QTemporaryDir m_folder;
};

struct PlayableCase
{
    const char *name;
    const char *rendererType;
    bool video; // the kind the document answers
};

class PlayableCases : public DocumentMediaContentTest,
                      public ::testing::WithParamInterface<PlayableCase>
{
};

TEST_P(PlayableCases, playersStopAtTheLocatorsEnds)
{
    const PlayableCase &c = GetParam();
    TavrelTest::AudioTrackSpec tone;
    VKTDocument *document
        = mediaDocument(QString::fromLatin1(c.rendererType), u"media.wav"_s, {}, { tone });
    const auto media = asset(document);
    ASSERT_TRUE(media);
    auto answered = [&](auto ofVideo, auto ofAudio) { return c.video ? ofVideo : ofAudio; };

    const Platform::PlayableContent whole
        = answered(videoContent(document), audioContent(document));
    EXPECT_EQ(whole.fileURL, media->url());
    EXPECT_FALSE(whole.forwardPlaybackEndTime.isValid());
    EXPECT_FALSE(whole.reversePlaybackEndTime.isValid());
    EXPECT_TRUE(answered(audioContent(document), videoContent(document)).isNull());

    const VKTTimeLocator range = timeLocator(10, 5);
    EXPECT_TRUE(answered(hasVideoContentForLocator(document, &range),
                         hasAudioContentForLocator(document, &range)));
    EXPECT_FALSE(answered(hasAudioContentForLocator(document, &range),
                          hasVideoContentForLocator(document, &range)));
    const Platform::PlayableContent part = answered(videoContentForLocator(document, &range),
                                                    audioContentForLocator(document, &range));
    EXPECT_EQ(part.fileURL, media->url());
    EXPECT_EQ(part.forwardPlaybackEndTime.seconds(), 15.0);
    EXPECT_EQ(part.reversePlaybackEndTime.seconds(), 10.0);

    // Other locators have no player.
    const VKTTextLocator text(VKTHTMLRange(), VKTNaturalRange { 0, 1 });
    EXPECT_FALSE(hasVideoContentForLocator(document, &text));
    EXPECT_FALSE(hasAudioContentForLocator(document, &text));
    EXPECT_TRUE(videoContentForLocator(document, &text).isNull());
    EXPECT_TRUE(audioContentForLocator(document, &text).isNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlayableCases,
                         ::testing::Values(PlayableCase { "Video", "VKTRendererTypeVideo", true },
                                           PlayableCase { "Audio", "VKTRendererTypeAudio", false }),
                         [](const ::testing::TestParamInfo<PlayableCase> &info) {
                             return info.param.name;
                         });

TEST_F(DocumentMediaContentTest, documentsWithoutMediumHaveNoAssetOrPlayer)
{
    VKTDocument *video = redThenBlueDocument();
    video->setMedium(nullptr);
    EXPECT_FALSE(asset(video));
    EXPECT_TRUE(videoContent(video).isNull());
    const VKTTimeLocator range = timeLocator(0, 1);
    EXPECT_TRUE(videoContentForLocator(video, &range).isNull());
    EXPECT_TRUE(imageContentForLocator(video, &range).isNull());
}

TEST_F(DocumentMediaContentTest, videoImagesAreTheFrameAtTheLocatorsStart)
{
    VKTDocument *video = redThenBlueDocument();
    const QImage first = imageContent(video);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(64, 48));
    EXPECT_FALSE(first.hasAlphaChannel());
    EXPECT_TRUE(isReddish(first.pixel(32, 24)));

    const VKTTimeLocator late = timeLocator(1.5, 0.2);
    const QImage frame = imageContentForLocator(video, &late);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(isBluish(frame.pixel(32, 24)));
    // No locator: the frame at 0 s.
    EXPECT_TRUE(isReddish(imageContentForLocator(video, nullptr).pixel(32, 24)));
}

TEST_F(DocumentMediaContentTest, videoImagesAreTurnedAsTheTrackSays)
{
    const QImage turned = imageContent(redThenBlueDocument(90));
    ASSERT_FALSE(turned.isNull());
    EXPECT_EQ(turned.size(), QSize(48, 64));
}

TEST_F(DocumentMediaContentTest, audioImagesDrawTheWaveformAndKeepItsCacheFile)
{
    TavrelTest::AudioTrackSpec halfSilent;
    halfSilent.sample = [](qint64 frame, int) {
        return frame < 22050 ? qint16(16000 * std::sin(frame * 0.0627)) : qint16(0);
    };
    VKTDocument *audio = mediaDocument(VKTRendererTypeAudio, u"half.wav"_s, {}, { halfSilent });
    const QUrl cache = waveformCacheURL(audio);
    ASSERT_TRUE(cache.isLocalFile());
    const QByteArray hash = audio->medium()->contentHandle()->mainContent()->currentHash();
    EXPECT_EQ(QFileInfo(cache.toLocalFile()).fileName(),
              QString::fromLatin1(hash).toUpper() + u"-waveformData3.dat"_s);

    const QImage image = imageContent(audio);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1000, 300));
    // The tone sounds in the first half only: drawn there in the zero-to-peak gradient, clear
    // (the background) where it is silent.
    auto between = [](int value, double a, double b) {
        return value >= int(255 * std::min(a, b)) - 3 && value <= int(255 * std::max(a, b)) + 3;
    };
    for (int y = 10; y < 300; y += 40) {
        const QRgb sounding = image.pixel(200, y);
        EXPECT_EQ(qAlpha(sounding), 255) << y;
        EXPECT_TRUE(between(qRed(sounding), 0.715, 0.505) && between(qGreen(sounding), 0.753, 0.556)
                    && between(qBlue(sounding), 0.845, 0.673))
            << y;
        EXPECT_EQ(qAlpha(image.pixel(800, y)), 0) << y;
    }
    EXPECT_TRUE(QFileInfo::exists(cache.toLocalFile()));

    const VKTTimeLocator part = timeLocator(0.25, 0.5);
    EXPECT_EQ(imageContentForLocator(audio, &part).size(), QSize(1000, 300));
}

TEST_F(DocumentMediaContentTest, waveformCacheNamesComeFromTheStoredHash)
{
    VKTDocument *audio = toneDocument();
    VKTContent *content = audio->medium()->contentHandle()->mainContent();
    // A content whose sampled hash collided keeps "<HASH>-<n>" in its stored hash.
    content->setCurrentHash(QByteArrayLiteral("abc123-1"));
    EXPECT_EQ(QFileInfo(waveformCacheURL(audio).toLocalFile()).fileName(),
              u"ABC123-1-waveformData3.dat"_s);
    content->setCurrentHash(QByteArray());
    EXPECT_TRUE(waveformCacheURL(audio).isEmpty());
    // A stored hash that names folders gets no cache file rather than one outside the caches.
    for (const QByteArray &hash : { QByteArrayLiteral("../../abc123"), QByteArrayLiteral("abc/123"),
                                    QByteArrayLiteral("..\\abc"), QByteArray("abc\0def", 7) }) {
        content->setCurrentHash(hash);
        EXPECT_TRUE(waveformCacheURL(audio).isEmpty()) << hash.toStdString();
    }
}

TEST_F(DocumentMediaContentTest, aCancelledMonitorGivesNoAudioImage)
{
    VKTDocument *audio = toneDocument();
    VKTProgressMonitor monitor;
    monitor.cancel();
    QImage image;
    monitor.performBlock([&] { image = imageContent(audio); });
    EXPECT_TRUE(image.isNull());
}

TEST_F(DocumentMediaContentTest, anAudioImageGivesUpAtItsTimeOut)
{
    VKTDocument *audio = toneDocument();
    const QUrl url = asset(audio)->url();
    // A time-out of 0 gives up before the read on the global queue can have answered.
    setAudioImageWaitTimeout(std::chrono::milliseconds(0));
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(imageContent(audio).isNull());
    EXPECT_TRUE(presentationLines(sink).contains(u"Waveform samples not read in time for "_s
                                                 + url.toString()));

    // The read goes on and serves the next request.
    const auto generator
        = VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(url, waveformCacheURL(audio));
    ASSERT_TRUE(generator);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return generator->didFinishReadingAsset(); }));
    setAudioImageWaitTimeout(std::chrono::minutes(1));
    EXPECT_FALSE(imageContent(audio).isNull());
}

TEST_F(DocumentMediaContentTest, anAudioImageAskedDuringAReadWaitsForItsEnd)
{
    // Long enough that the pass the first request leaves behind is still reading.
    VKTDocument *audio = toneDocument(120);
    const QUrl url = asset(audio)->url();
    const auto generator
        = VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(url, waveformCacheURL(audio));
    ASSERT_TRUE(generator);
    setAudioImageWaitTimeout(std::chrono::milliseconds(0));
    EXPECT_TRUE(imageContent(audio).isNull());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return generator->isReadingAsset() || generator->didFinishReadingAsset(); }));

    // The next request joins that pass: drawn from the whole table, not the part read so far.
    setAudioImageWaitTimeout(std::chrono::minutes(1));
    const QImage joined = imageContent(audio);
    ASSERT_TRUE(generator->didFinishReadingAsset());
    EXPECT_EQ(joined, imageContent(audio));
}

} // namespace
