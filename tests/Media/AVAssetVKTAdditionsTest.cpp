// The video questions of an asset, on files written by the test: audio only, a quarter-turned
// video, and two video tracks of different codecs (the second HEVC of the u"hvc1"_s kind, when the
// encoders are there).
#include "Media/AVAsset+VKTAdditions.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

// Each test gets its own fixture object, and with it a fresh temporary folder: it writes its media
// there, opens the file through a local URL and compares what VKTAdditions or the asset answers.
// Nothing is shared between tests, so they may run in any order and reuse file names.
class AVAssetVKTAdditionsTest : public ::testing::Test
{
protected:
    // Only joins the folder and the name. The file need not exist, which the playable test uses to
    // name a missing one.
    QString path(const QString &name) const { return m_folder.filePath(name); }
    // Removes the folder and its files when the fixture is destroyed, after the assets local to a
    // test body are gone.
    QTemporaryDir m_folder;
};

TEST_F(AVAssetVKTAdditionsTest, AudioOnly_HasNoVideoAnswers)
{
    // writeMediaFile reports through the string it returns, so a failed write shows its text here,
    // and ASSERT stops the test before an asset is opened on a bad file.
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"tone.wav"_s), {}, { TavrelTest::AudioTrackSpec() }),
              QString());
    Platform::MediaAsset asset(QUrl::fromLocalFile(path(u"tone.wav"_s)));
    EXPECT_EQ(VKTAdditions::vkt_videoSize(&asset), Platform::Size());
    // False, although "all of no tracks" would be true in logic: a file without video must not
    // count as decodable video.
    EXPECT_FALSE(VKTAdditions::allVideoTracksAreDecodeable(&asset));
    // The two codec questions differ on a file without video: this one gives no value at all, the
    // unique one an empty collection.
    EXPECT_FALSE(VKTAdditions::videoCodecsOfAssetTracks(&asset).has_value());
    EXPECT_TRUE(VKTAdditions::uniqueCodecsOfAssetTracks(&asset).isEmpty());
    EXPECT_FALSE(VKTAdditions::containsHVC1Video(&asset));
}

TEST_F(AVAssetVKTAdditionsTest, QuarterTurn_SwapsWidthAndHeight)
{
    // Left at the spec's defaults; the 64 × 48 size and the mp4v codec expected below come from
    // them.
    TavrelTest::VideoTrackSpec plain;
    TavrelTest::VideoTrackSpec turned;
    turned.rotation = -90;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"plain.mp4"_s), { plain }, {}), QString());
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"turned.mp4"_s), { turned }, {}), QString());
    Platform::MediaAsset plainAsset(QUrl::fromLocalFile(path(u"plain.mp4"_s)));
    Platform::MediaAsset turnedAsset(QUrl::fromLocalFile(path(u"turned.mp4"_s)));
    EXPECT_EQ(VKTAdditions::vkt_videoSize(&plainAsset), Platform::Size(64, 48));
    const Platform::Size size = VKTAdditions::vkt_videoSize(&turnedAsset);
    // The turned size has passed through a rotation, so it is compared with a tolerance, and it
    // must come out positive: 64 × 48 becomes 48 × 64.
    EXPECT_NEAR(size.width, 48, 1e-6);
    EXPECT_NEAR(size.height, 64, 1e-6);
    EXPECT_TRUE(VKTAdditions::allVideoTracksAreDecodeable(&turnedAsset));
    EXPECT_EQ(VKTAdditions::videoCodecsOfAssetTracks(&plainAsset), QStringList { u"mp4v"_s });
}

// One row of the display-size table. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct DisplaySizeCase
{
    const char *name;
    int width;
    int height;
    double rotation;
    // Only the numerator of the pixel shape is set from this; the denominator keeps the spec's
    // default.
    int pixelAspect;
    Platform::Size expected;
};

// The base is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class AVAssetDisplaySizeTest : public AVAssetVKTAdditionsTest,
                               public ::testing::WithParamInterface<DisplaySizeCase>
{
};

// The display size applies the pixel shape and then the display matrix.
TEST_P(AVAssetDisplaySizeTest, AppliesPixelShapeAndTurn)
{
    const DisplaySizeCase &c = GetParam();
    TavrelTest::VideoTrackSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.rotation = c.rotation;
    spec.pixelAspectNumerator = c.pixelAspect;
    spec.seconds = 0.3;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"video.mp4"_s), { spec }, {}), QString());
    Platform::MediaAsset asset(QUrl::fromLocalFile(path(u"video.mp4"_s)));
    const Platform::Size size = VKTAdditions::vkt_videoSize(&asset);
    EXPECT_NEAR(size.width, c.expected.width, 1e-6);
    EXPECT_NEAR(size.height, c.expected.height, 1e-6);
}

// QuarterTurn swaps 320 × 240 to 240 × 320. WidePixels stretches the width alone, 320 × 2 = 640,
// and keeps the height of 240.
INSTANTIATE_TEST_SUITE_P(
    Cases, AVAssetDisplaySizeTest,
    ::testing::Values(DisplaySizeCase { "Plain", 320, 240, 0, 1, Platform::Size(320, 240) },
                      DisplaySizeCase { "QuarterTurn", 320, 240, 90, 1, Platform::Size(240, 320) },
                      DisplaySizeCase { "WidePixels", 320, 240, 0, 2, Platform::Size(640, 240) }),
    [](const auto &info) { return std::string(info.param.name); });

// Playable: a track of sound or picture that decodes; a file without one, or no file, is not.
TEST_F(AVAssetVKTAdditionsTest, Playable_NeedsADecodableAudioOrVideoTrack)
{
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"tone.wav"_s), {}, { TavrelTest::AudioTrackSpec() }),
              QString());
    ASSERT_EQ(
        TavrelTest::writeMediaFile(path(u"video.mp4"_s), { TavrelTest::VideoTrackSpec() }, {}),
        QString());
    // The content decides, not the extension: 4096 equal bytes under a video name must not be
    // playable.
    QFile garbage(path(u"garbage.wmv"_s));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    // QFile buffers its writes; closing puts the bytes on disk before an asset opens the file.
    garbage.close();
    const struct
    {
        QString name;
        bool playable;
    } cases[] = { { u"tone.wav"_s, true },
                  { u"video.mp4"_s, true },
                  { u"garbage.wmv"_s, false },
                  { u"missing.mp4"_s, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Platform::MediaAsset asset(QUrl::fromLocalFile(path(c.name)));
        EXPECT_EQ(asset.isPlayable(), c.playable);
    }
}

// The asynchronous loader opens and measures the file off the calling thread, keeps an asset
// that only the loader still holds, and calls back once.
TEST_F(AVAssetVKTAdditionsTest, AsynchronousLoader_LoadsTracksAndDurationAndCallsBackOnce)
{
    TavrelTest::AudioTrackSpec spec;
    spec.seconds = 1.5;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"tone.wav"_s), {}, { spec }), QString());
    auto asset = std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(path(u"tone.wav"_s)));
    // Lets the test see when the asset is released without keeping it alive itself.
    std::weak_ptr<Platform::MediaAsset> watched = asset;
    // The completion writes these on the loader's thread while the test reads them here, hence the
    // atomics.
    std::atomic_int calls = 0;
    std::atomic<double> seconds = 0;
    std::atomic_bool otherThread = false;
    const Qt::HANDLE caller = QThread::currentThreadId();
    // The completion captures this plain pointer. A captured shared_ptr would itself keep the
    // asset alive and hide whether the loader does.
    Platform::MediaAsset *raw = asset.get();
    // The unknown key is there on purpose: it must not keep the completion from being called.
    raw->loadValuesAsynchronouslyForKeys({ u"tracks"_s, u"duration"_s, u"unknown"_s }, [&, raw] {
        seconds.store(raw->duration().seconds());
        otherThread.store(QThread::currentThreadId() != caller);
        // Counted last, so that once the waiting thread sees a call, the duration and the thread
        // check are already stored.
        ++calls;
    });
    // Drops the test's only strong reference, perhaps before loading has finished; from here the
    // raw pointer is valid only because the loader holds the asset.
    asset.reset();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return calls.load() > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_NEAR(seconds.load(), 1.5, 0.01);
    EXPECT_TRUE(otherThread.load());
    // The loader may let go of the asset a little after the callback has returned, so its release
    // is waited for rather than expected at once.
    TavrelTest::processEventsUntil([&] { return watched.expired(); }, std::chrono::seconds(5));
    EXPECT_TRUE(watched.expired()) << "released after the completion";
}

TEST_F(AVAssetVKTAdditionsTest, TwoVideoTracks_GiveTheirCodesInTrackOrder)
{
    // Which encoders exist depends on the FFmpeg build, so the test is skipped, not failed,
    // without them.
    if (!TavrelTest::hasMediaEncoder(u"libx264"_s) || !TavrelTest::hasMediaEncoder(u"libx265"_s))
        GTEST_SKIP() << "no H.264 or HEVC encoder in this FFmpeg";
    TavrelTest::VideoTrackSpec first;
    first.encoder = u"libx264"_s;
    first.seconds = 0.5;
    TavrelTest::VideoTrackSpec second;
    second.encoder = u"libx265"_s;
    // Asked for explicitly, because containsHVC1Video looks for this kind of HEVC track.
    second.codecTag = u"hvc1"_s;
    second.seconds = 0.5;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"two.mp4"_s), { first, second }, {}), QString());
    Platform::MediaAsset asset(QUrl::fromLocalFile(path(u"two.mp4"_s)));
    // The order is that of the tracks as written. The parentheses keep the macro from splitting
    // its arguments at the comma inside the braces.
    EXPECT_EQ(VKTAdditions::videoCodecsOfAssetTracks(&asset),
              (QStringList { u"avc1"_s, u"hvc1"_s }));
    EXPECT_TRUE(VKTAdditions::containsHVC1Video(&asset));
    EXPECT_EQ(VKTAdditions::uniqueCodecsOfAssetTracks(&asset).size(), 2);
}

} // namespace
