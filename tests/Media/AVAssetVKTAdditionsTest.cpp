// The video questions of an asset, on files written by the test: audio only, a quarter-turned
// video, and two video tracks of different codecs (the second HEVC of the u"hvc1"_s kind, when the
// encoders are there).
#include "Media/AVAsset+VKTAdditions.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

namespace {

using namespace Qt::StringLiterals;

class AVAssetVKTAdditionsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QTemporaryDir m_folder;
};

TEST_F(AVAssetVKTAdditionsTest, AudioOnly_HasNoVideoAnswers)
{
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"tone.wav"_s), {}, { TavrelTest::AudioTrackSpec() }),
              QString());
    Platform::MediaAsset asset(QUrl::fromLocalFile(path(u"tone.wav"_s)));
    EXPECT_EQ(VKTAdditions::vkt_videoSize(&asset), Platform::Size());
    EXPECT_FALSE(VKTAdditions::allVideoTracksAreDecodeable(&asset));
    EXPECT_FALSE(VKTAdditions::videoCodecsOfAssetTracks(&asset).has_value());
    EXPECT_TRUE(VKTAdditions::uniqueCodecsOfAssetTracks(&asset).isEmpty());
    EXPECT_FALSE(VKTAdditions::containsHVC1Video(&asset));
}

TEST_F(AVAssetVKTAdditionsTest, QuarterTurn_SwapsWidthAndHeight)
{
    TavrelTest::VideoTrackSpec plain;
    TavrelTest::VideoTrackSpec turned;
    turned.rotation = -90;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"plain.mp4"_s), { plain }, {}), QString());
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"turned.mp4"_s), { turned }, {}), QString());
    Platform::MediaAsset plainAsset(QUrl::fromLocalFile(path(u"plain.mp4"_s)));
    Platform::MediaAsset turnedAsset(QUrl::fromLocalFile(path(u"turned.mp4"_s)));
    EXPECT_EQ(VKTAdditions::vkt_videoSize(&plainAsset), Platform::Size(64, 48));
    const Platform::Size size = VKTAdditions::vkt_videoSize(&turnedAsset);
    EXPECT_NEAR(size.width, 48, 1e-6);
    EXPECT_NEAR(size.height, 64, 1e-6);
    EXPECT_TRUE(VKTAdditions::allVideoTracksAreDecodeable(&turnedAsset));
    EXPECT_EQ(VKTAdditions::videoCodecsOfAssetTracks(&plainAsset), QStringList { u"mp4v"_s });
}

TEST_F(AVAssetVKTAdditionsTest, TwoVideoTracks_GiveTheirCodesInTrackOrder)
{
    if (!TavrelTest::hasMediaEncoder(u"libx264"_s) || !TavrelTest::hasMediaEncoder(u"libx265"_s))
        GTEST_SKIP() << "no H.264 or HEVC encoder in this FFmpeg";
    TavrelTest::VideoTrackSpec first;
    first.encoder = u"libx264"_s;
    first.seconds = 0.5;
    TavrelTest::VideoTrackSpec second;
    second.encoder = u"libx265"_s;
    second.codecTag = u"hvc1"_s;
    second.seconds = 0.5;
    ASSERT_EQ(TavrelTest::writeMediaFile(path(u"two.mp4"_s), { first, second }, {}), QString());
    Platform::MediaAsset asset(QUrl::fromLocalFile(path(u"two.mp4"_s)));
    EXPECT_EQ(VKTAdditions::videoCodecsOfAssetTracks(&asset),
              (QStringList { u"avc1"_s, u"hvc1"_s }));
    EXPECT_TRUE(VKTAdditions::containsHVC1Video(&asset));
    EXPECT_EQ(VKTAdditions::uniqueCodecsOfAssetTracks(&asset).size(), 2);
}

} // namespace
