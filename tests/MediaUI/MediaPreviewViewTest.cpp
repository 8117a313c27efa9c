// The floating media preview's view on files the test writes: the picture fitted into the
// largest screen and the audio-only strip, a time shown once however often it is set, the
// first 0.2 s with a sound snippet asked for, the placement for the play head's edges, and the
// maker the module installs.
#include "MediaUI/VKTMediaUI.h"
#include "MediaUI/VKTMultimediaPreviewScreenView.h"

#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/Media/MediaAsset.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

namespace {

using namespace Qt::StringLiterals;
using Platform::MediaTime;
using Platform::Size;

// Drives the preview view with small clips encoded into a temporary folder, so the expected sizes
// and times follow from known input. Layout checks read the screen and window geometry straight
// after a call. Pictures and sound arrive later, so those checks run the event loop until the
// player or picture view reports a result. The request counter shows which times really led to a
// new picture.
class MediaPreviewViewTest : public ::testing::Test
{
protected:
    // Qt Multimedia reads this variable when it loads its backend, so it has to be set before a
    // test creates any media object.
    void SetUp() override { qputenv("QT_MEDIA_BACKEND", "ffmpeg"); }

    std::shared_ptr<Platform::MediaAsset> video(int width, int height)
    {
        const QString path = folder.filePath(u"video-%1x%2.mp4"_s.arg(width).arg(height));
        TavrelTest::VideoTrackSpec spec;
        spec.width = width;
        spec.height = height;
        spec.seconds = 2;
        // The hue moves by 17 degrees a frame and wraps at 360, so neighbouring frames differ
        // visibly.
        spec.colour = [](int index) { return QColor::fromHsv(index * 17 % 360, 200, 200); };
        TavrelTest::AudioTrackSpec sound;
        sound.encoder = u"aac"_s;
        sound.seconds = 2;
        // An ASSERT would not compile here, as it returns without a value; a failed write is
        // recorded and the test goes on.
        EXPECT_EQ(TavrelTest::writeMediaFile(path, { spec }, { sound }), QString());
        return std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(path));
    }

    QTemporaryDir folder;
};

TEST_F(MediaPreviewViewTest, PictureFitsTheLargestScreen)
{
    // Pictures are scaled up or down to fit 240 × 160 with their proportions kept: 192 × 108 is
    // limited by the width and becomes 240 × 135, 40 × 30 by the height and becomes 213 × 160. The
    // screen adds 8 to the width and 16 to the height.
    const struct
    {
        int width, height;
        Size picture, screen;
    } cases[] = { { 192, 108, Size(240, 135), Size(248, 151) },
                  { 108, 192, Size(90, 160), Size(98, 176) },
                  { 40, 30, Size(213, 160), Size(221, 176) } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        VKTMultimediaPreviewScreenView view(video(c.width, c.height));
        EXPECT_FALSE(view.isAudioOnly());
        EXPECT_EQ(view.screen().picture, c.picture);
        EXPECT_EQ(view.screen().screen, c.screen);
        ASSERT_TRUE(view.pictureView());
        EXPECT_EQ(view.pictureView()->frame().size, c.picture);
    }
    TavrelTest::AudioTrackSpec tone;
    ASSERT_EQ(TavrelTest::writeMediaFile(folder.filePath(u"tone.wav"_s), {}, { tone }), QString());
    VKTMultimediaPreviewScreenView strip(std::make_shared<Platform::MediaAsset>(
        QUrl::fromLocalFile(folder.filePath(u"tone.wav"_s))));
    EXPECT_TRUE(strip.isAudioOnly());
    EXPECT_FALSE(strip.pictureView());
    EXPECT_EQ(strip.screen().screen, Size(60, 12));
}

TEST_F(MediaPreviewViewTest, TimesAndTheFirstFifthOfASecond)
{
    VKTMultimediaPreviewScreenView view(video(64, 48));
    view.setTime(MediaTime::make(12, 10));
    view.setTime(MediaTime::make(12, 10));
    EXPECT_EQ(view.pictureRequests(), 1) << "the same time is not asked for again";
    EXPECT_EQ(view.text(), u"00:01.20"_s);
    // An invalid time is ignored, and the view keeps the 1.2 s it had.
    view.setTime(MediaTime::invalid());
    EXPECT_EQ(view.time(), MediaTime::make(12, 10));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !view.pictureView()->currentImage().isNull(); }, std::chrono::seconds(10)));

    // With a sound snippet asked for, a time within the first 0.2 s moves nothing.
    view.setAudioPreviewMode(1);
    view.setTime(MediaTime::make(1, 10));
    EXPECT_EQ(view.pictureRequests(), 1);
    // The player item loads asynchronously; the next time is set only once its status is known.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return view.audioPlayer()->currentItem()->status()
                != Platform::PlayerItem::Status::Unknown;
        },
        std::chrono::seconds(10)));
    view.setTime(MediaTime::make(10, 10));
    EXPECT_EQ(view.pictureRequests(), 2);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return view.audioPlayer()->rate() > 0; },
                                               std::chrono::seconds(10)))
        << "the snippet plays";
    // The snippet's end is set 1.3 s after the time shown, 1.0 + 1.3 = 2.3, and is not cut to the
    // clip's length of 2 s.
    EXPECT_NEAR(view.audioPlayer()->currentItem()->forwardPlaybackEndTime().seconds(), 2.3, 1e-3);
}

TEST_F(MediaPreviewViewTest, PlacementForThePlayheadsEdges)
{
    VKTMultimediaPreviewScreenView view(video(192, 108));
    view.showAtPoint(QPoint(400, 300), 2, 60);
    // The window is the 248-point screen plus 60 points of padding. It runs from 152 to 460, with
    // the screen ending at 400 and the padding to its right.
    EXPECT_EQ(view.geometry(), QRect(152, 225, 308, 151)) << "the screen's right side at x";
    EXPECT_EQ(view.leftBottomPadding(), Size(0, 0));
    view.showAtPoint(QPoint(100, 300), 0, 60);
    EXPECT_EQ(view.geometry(), QRect(100, 225, 308, 151)) << "the screen 60 points right of x";
    EXPECT_EQ(view.leftBottomPadding(), Size(60, 0));
    // The left padding moves the picture along: 60 plus the screen's own border of 4 gives 64.
    EXPECT_EQ(view.pictureView()->frame().origin, Platform::Point(64, 11));
    view.showAtPoint(QPoint(400, 300), 1, 84);
    // Centred on x: 400 - 248 / 2 = 276. The height is 151 + 84 = 235, and the screen's lower edge
    // is at 149 + 151 = 300.
    EXPECT_EQ(view.geometry(), QRect(276, 149, 248, 235))
        << "the screen above the point, the line running 84 points down from it";
}

TEST_F(MediaPreviewViewTest, InstalledMakerMakesThePreviewView)
{
    VKTMediaUI::install();
    std::unique_ptr<VKTMultimediaPreviewView> made(VKTMultimediaPreviewView::make(video(64, 48)));
    EXPECT_TRUE(dynamic_cast<VKTMultimediaPreviewScreenView *>(made.get()));
    // The maker is shared by the whole process, so it is cleared to keep it from reaching later
    // tests.
    VKTMultimediaPreviewView::setMaker({});
}

} // namespace
