// The media player over files the test writes through FFmpeg: a 2 s video of 10 frames a
// second and a 1 s WAV tone are ready to play, a file that is no medium fails; a forward end
// time pauses the playback there and reports the end once; a seek completes at its time and a
// newer one ends the older unfinished; the time observers run while the player plays and after
// a seek, not while it stands; muting.

#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/PlayerView.h"

#include "Platform/Foundation/KeyValueObserver.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class MediaPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        ASSERT_TRUE(folder.isValid());
        video = folder.filePath(u"clip.mp4"_s);
        TavrelTest::VideoTrackSpec track;
        track.colour = [](int index) { return QColor::fromHsv(index * 17 % 360, 200, 200); };
        ASSERT_EQ(TavrelTest::writeMediaFile(video, { track }, {}), QString());
        audio = folder.filePath(u"tone.wav"_s);
        ASSERT_EQ(TavrelTest::writeMediaFile(audio, {}, { TavrelTest::AudioTrackSpec() }),
                  QString());
        player = std::make_unique<Platform::MediaPlayer>();
        player->setMuted(true);
    }

    // The player with \a path as its item, once the item's status is known.
    std::shared_ptr<Platform::PlayerItem> load(const QString &path, Platform::MediaTime end = {})
    {
        Platform::PlayableContent content;
        content.fileURL = QUrl::fromLocalFile(path);
        content.forwardPlaybackEndTime = end;
        auto item = std::make_shared<Platform::PlayerItem>(content);
        player->replaceCurrentItem(item);
        TavrelTest::processEventsUntil(
            [&] { return item->status() != Platform::PlayerItem::Status::Unknown; },
            std::chrono::seconds(10));
        return item;
    }

    QTemporaryDir folder;
    QString video;
    QString audio;
    std::unique_ptr<Platform::MediaPlayer> player;
};

} // namespace

TEST_F(MediaPlayerTest, ItemsAreReadyOrFail)
{
    int reports = 0;
    QObject::connect(player.get(), &Platform::MediaPlayer::currentItemStatusChanged,
                     [&] { ++reports; });
    auto clip = load(video);
    EXPECT_EQ(clip->status(), Platform::PlayerItem::Status::ReadyToPlay);
    EXPECT_NEAR(clip->duration().seconds(), 2.0, 0.15);
    auto tone = load(audio);
    EXPECT_EQ(tone->status(), Platform::PlayerItem::Status::ReadyToPlay);
    EXPECT_NEAR(tone->duration().seconds(), 1.0, 0.1);

    const QString text = folder.filePath(u"notes.mp4"_s);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a medium at all, only words");
    file.close();
    auto broken = load(text);
    EXPECT_EQ(broken->status(), Platform::PlayerItem::Status::Failed);
    EXPECT_EQ(reports, 3) << "each item's status reported once";
}

TEST_F(MediaPlayerTest, PlaybackPausesAtTheForwardEndTime)
{
    auto clip = load(video, Platform::MediaTime::makeWithSeconds(0.5, 600));
    ASSERT_EQ(clip->status(), Platform::PlayerItem::Status::ReadyToPlay);
    int ends = 0;
    QObject::connect(player.get(), &Platform::MediaPlayer::didPlayToEndTime, [&] { ++ends; });
    QList<double> times;
    const quint64 token = player->addPeriodicTimeObserver(
        std::chrono::milliseconds(1000 / 60),
        [&](const Platform::MediaTime &time) { times.append(time.seconds()); });
    player->play();
    EXPECT_EQ(player->rate(), 1.0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ends > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(player->rate(), 0.0);
    EXPECT_GE(player->currentTime().seconds(), 0.5);
    EXPECT_LT(player->currentTime().seconds(), 0.9);
    EXPECT_GT(times.size(), 3) << "observed while playing";

    // Standing still: no more observations.
    const qsizetype observed = times.size();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(times.size(), observed);
    EXPECT_EQ(ends, 1);
    player->removeTimeObserver(token);
}

TEST_F(MediaPlayerTest, SeeksCompleteAtTheirTimeAndTheNewestWins)
{
    auto clip = load(video);
    ASSERT_EQ(clip->status(), Platform::PlayerItem::Status::ReadyToPlay);
    QList<double> observed;
    player->addPeriodicTimeObserver(
        std::chrono::milliseconds(16),
        [&](const Platform::MediaTime &time) { observed.append(time.seconds()); });
    QList<bool> finished;
    player->seekToTime(Platform::MediaTime::makeWithSeconds(0.3, 600),
                       [&](bool done) { finished.append(done); });
    player->seekToTime(Platform::MediaTime::makeWithSeconds(1.2, 600),
                       [&](bool done) { finished.append(done); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return finished.size() == 2; },
                                               std::chrono::seconds(10)));
    EXPECT_EQ(finished, (QList<bool> { false, true }));
    EXPECT_NEAR(player->currentTime().seconds(), 1.2, 0.01);
    ASSERT_FALSE(observed.isEmpty()) << "a seek tells the observers";
    EXPECT_NEAR(observed.last(), 1.2, 0.01);
    EXPECT_EQ(player->rate(), 0.0);

    EXPECT_TRUE(player->isMuted());
    player->setMuted(false);
    EXPECT_FALSE(player->isMuted());
}

// Every seek ends, also one beyond the end of the medium (the player stands at its end) or
// before its start; one pending while the item is replaced ends unfinished.
TEST_F(MediaPlayerTest, EverySeekEnds)
{
    auto clip = load(video);
    ASSERT_EQ(clip->status(), Platform::PlayerItem::Status::ReadyToPlay);
    const double end = clip->duration().seconds();
    const struct
    {
        double target;
        double standsAt;
    } cases[] = { { 1.25, 1.25 }, { 1.999, std::min(1.999, end) }, { 5.0, end }, { -1.0, 0.0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        auto finished = std::make_shared<QList<bool>>();
        player->seekToTime(Platform::MediaTime::makeWithSeconds(c.target, 600),
                           [finished](bool done) { finished->append(done); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !finished->isEmpty(); },
                                                   std::chrono::seconds(5)));
        EXPECT_EQ(*finished, QList<bool> { true });
        EXPECT_NEAR(player->currentTime().seconds(), c.standsAt, 0.01);
    }

    auto finished = std::make_shared<QList<bool>>();
    player->seekToTime(Platform::MediaTime::makeWithSeconds(0.7, 600),
                       [finished](bool done) { finished->append(done); });
    player->replaceCurrentItem(nullptr);
    EXPECT_EQ(*finished, QList<bool> { false });
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(*finished, QList<bool> { false }) << "told once";
}

// An observer that removes another one while the observers are told: the removed one is not
// called any more, in that pass or later.
TEST_F(MediaPlayerTest, AnObserverRemovedWhileTheOthersAreToldIsNotCalled)
{
    auto clip = load(video);
    ASSERT_EQ(clip->status(), Platform::PlayerItem::Status::ReadyToPlay);
    quint64 second = 0;
    int firstCalls = 0;
    int secondCalls = 0;
    player->addPeriodicTimeObserver(std::chrono::milliseconds(1000),
                                    [&](const Platform::MediaTime &) {
                                        ++firstCalls;
                                        player->removeTimeObserver(second);
                                    });
    second = player->addPeriodicTimeObserver(std::chrono::milliseconds(1000),
                                             [&](const Platform::MediaTime &) { ++secondCalls; });
    bool done = false;
    player->seekToTime(Platform::MediaTime::makeWithSeconds(0.4, 600), [&](bool) { done = true; });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return done; }, std::chrono::seconds(5)));
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

namespace {

// Counts the announcements of the key paths it observes.
class MediaPlayerRecorder : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        announced.append(keyPath);
    }
    QStringList announced;
};

// A 3-s H.264 and AAC clip of 25 frames a second, as the editor plays them; the editor's modes
// are played through the player's ends, as the editor drives them.
class MediaPlayerRangeTest : public MediaPlayerTest
{
protected:
    void SetUp() override
    {
        MediaPlayerTest::SetUp();
        if (!TavrelTest::hasMediaEncoder(u"libx264"_s))
            GTEST_SKIP() << "no H.264 encoder in this FFmpeg";
        clip = folder.filePath(u"clip-av.mp4"_s);
        TavrelTest::VideoTrackSpec picture;
        picture.encoder = u"libx264"_s;
        picture.width = 320;
        picture.height = 180;
        picture.framesPerSecond = 25;
        picture.seconds = 3;
        picture.colour = [](int index) { return QColor::fromHsv(index * 7 % 360, 200, 200); };
        TavrelTest::AudioTrackSpec sound;
        sound.encoder = u"aac"_s;
        sound.sampleRate = 48000;
        sound.seconds = 3;
        ASSERT_EQ(TavrelTest::writeMediaFile(clip, { picture }, { sound }), QString());
    }

    // Seeks to the start of \a from–\a to, sets the item's ends to it and plays at \a rate;
    // every end is recorded with the time and the rate then, and handed to \a onEnd.
    void playRange(double from, double to, double rate, const std::function<void()> &onEnd)
    {
        auto item = load(clip);
        ASSERT_EQ(item->status(), Platform::PlayerItem::Status::ReadyToPlay);
        QObject::connect(player.get(), &Platform::MediaPlayer::didPlayToEndTime, [this, onEnd] {
            ends.append({ player->currentTime().seconds(), player->rate() });
            onEnd();
        });
        bool sought = false;
        player->seekToTime(Platform::MediaTime::makeWithSeconds(from, 10000),
                           [&](bool) { sought = true; });
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([&] { return sought; }, std::chrono::seconds(5)));
        item->setForwardPlaybackEndTime(Platform::MediaTime::makeWithSeconds(to, 10000));
        item->setReversePlaybackEndTime(Platform::MediaTime::makeWithSeconds(from, 10000));
        player->setRate(rate);
    }

    static constexpr double oneFrame = 1.0 / 25;
    QString clip;
    QList<std::pair<double, double>> ends; // time and rate at each end
};

} // namespace

// Ready once, through the key path "currentItem.status" as well; "rate" is announced with each
// change of the rate.
TEST_F(MediaPlayerRangeTest, StatusAndRateAreObservable)
{
    MediaPlayerRecorder recorder;
    player->addObserver(&recorder, u"currentItem.status"_s, Platform::KeyValueObservingOptionNew,
                        nullptr);
    player->addObserver(&recorder, u"rate"_s, Platform::KeyValueObservingOptionNew, nullptr);
    auto item = load(clip);
    ASSERT_EQ(item->status(), Platform::PlayerItem::Status::ReadyToPlay);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    // The item replaced, then its status: both reach observers of the key path.
    EXPECT_EQ(recorder.announced.count(u"currentItem.status"_s), 2);
    player->setRate(2.0);
    player->setRate(0);
    EXPECT_EQ(recorder.announced.count(u"rate"_s), 2);
    EXPECT_EQ(item->duration().seconds(), player->currentItem()->duration().seconds());
    EXPECT_NEAR(item->duration().seconds(), 3.0, 0.1);
    player->removeObserver(&recorder, u"currentItem.status"_s, nullptr);
    player->removeObserver(&recorder, u"rate"_s, nullptr);
}

// Played once: the end comes at the range's end with the rate still readable, and the player
// then stands there, paused.
TEST_F(MediaPlayerRangeTest, PlayedOnce_EndsPausedAtTheRangesEnd)
{
    playRange(1.0, 1.5, 1.0, [] {});
    // The back end's decoding thread can wait for seconds while a whole run starts its suites.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return !ends.isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_NEAR(ends.first().first, 1.5, 1e-3);
    EXPECT_EQ(ends.first().second, 1.0) << "the rate is readable while the end is reported";
    EXPECT_EQ(player->rate(), 0.0);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_NEAR(player->currentTime().seconds(), 1.5, 1e-3);
    EXPECT_EQ(ends.size(), 1);
}

// Looped: at the end the player goes back to the range's start and plays it again.
TEST_F(MediaPlayerRangeTest, Looped_PlaysTheRangeAgain)
{
    QList<double> restarts;
    playRange(1.0, 1.5, 2.0, [this, &restarts] {
        player->seekToTime(player->currentItem()->reversePlaybackEndTime(), [&](bool) {
            restarts.append(player->currentTime().seconds());
            player->setRate(2.0);
        });
    });
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return ends.size() >= 3; }, std::chrono::seconds(10)));
    for (const auto &end : ends)
        EXPECT_NEAR(end.first, 1.5, 1e-3);
    ASSERT_GE(restarts.size(), 2);
    EXPECT_NEAR(restarts.first(), 1.0, oneFrame);
    player->setRate(0);
}

// Back and forth: the player turns at the range's end and plays backward (its own timer, no
// sound) to the range's start, where it turns again.
TEST_F(MediaPlayerRangeTest, BackAndForth_TurnsAtBothEnds)
{
    playRange(1.0, 1.5, 2.0, [this] {
        const double now = player->currentTime().seconds();
        const double reverseEnd = player->currentItem()->reversePlaybackEndTime().seconds();
        player->setRate(now <= reverseEnd ? 2.0 : (player->rate() > 0 ? -2.0 : 2.0));
    });
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return ends.size() >= 3; }, std::chrono::seconds(10)));
    EXPECT_NEAR(ends[0].first, 1.5, 1e-3);
    EXPECT_GT(ends[0].second, 0);
    EXPECT_NEAR(ends[1].first, 1.0, 1e-3) << "backward playback stands exactly at its end";
    EXPECT_LT(ends[1].second, 0);
    EXPECT_NEAR(ends[2].first, 1.5, 1e-3);
    EXPECT_GT(ends[2].second, 0);
    player->setRate(0);
}

// Rates above what the back end plays go by the player's timer to the end of the medium; a
// backward rate stops at zero. Seeks stay within the medium.
TEST_F(MediaPlayerRangeTest, TimerRatesReachTheEndsOfTheMedium)
{
    auto item = load(clip);
    ASSERT_EQ(item->status(), Platform::PlayerItem::Status::ReadyToPlay);
    int ends = 0;
    QObject::connect(player.get(), &Platform::MediaPlayer::didPlayToEndTime, [&] { ++ends; });
    player->setRate(16);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ends == 1; }, std::chrono::seconds(5)));
    EXPECT_NEAR(player->currentTime().seconds(), item->duration().seconds(), 1e-3);
    player->setRate(-8);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ends == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(player->currentTime().seconds(), 0.0);
    EXPECT_EQ(player->rate(), 0.0);

    bool done = false;
    player->seekToTime(Platform::MediaTime::makeWithSeconds(-1, 10000), [&](bool) { done = true; });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return done; }, std::chrono::seconds(5)));
    EXPECT_EQ(player->currentTime().seconds(), 0.0);
}

TEST_F(MediaPlayerRangeTest, VolumePictureAndPreroll)
{
    auto item = load(clip);
    ASSERT_EQ(item->status(), Platform::PlayerItem::Status::ReadyToPlay);
    player->setVolume(1.5f);
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(0.25f);
    EXPECT_EQ(player->volume(), 0.25f);
    player->setVideoEnabled(false);
    EXPECT_FALSE(player->isVideoEnabled());
    QList<bool> prerolled;
    player->prerollAtRate(1.0, [&](bool finished) { prerolled.append(finished); });
    EXPECT_TRUE(prerolled.isEmpty()) << "told on a later turn";
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !prerolled.isEmpty(); },
                                               std::chrono::seconds(5)));
    EXPECT_EQ(prerolled, QList<bool> { true });
}

// The player's view: a paused seek shows the asset's exact frame at the time (the back end
// delivers none then); of two quick seeks the newer one's frame stays; backward playback by the
// player's timer keeps the picture moving.
TEST_F(MediaPlayerTest, PlayerView_ShowsTheFrameOfPausedSeeksAndBackwardPlayback)
{
    auto clip = load(video);
    ASSERT_EQ(clip->status(), Platform::PlayerItem::Status::ReadyToPlay);
    Platform::PlayerView view;
    view.resize(64, 48);
    view.setPlayer(player.get());
    int images = 0;
    QObject::connect(&view, &Platform::PlayerView::imageChanged, [&] { ++images; });
    // The distance of the picture's hue from \a hue, round the circle.
    const auto hueFrom = [&](const QImage &image, int hue) {
        const int distance = std::abs(image.pixelColor(32, 24).hsvHue() - hue) % 360;
        return std::min(distance, 360 - distance);
    };
    // Frame i of the clip has the hue i × 17 (10 frames a second).
    player->seekToTime(Platform::MediaTime::makeWithSeconds(0.3, 600));
    player->seekToTime(Platform::MediaTime::makeWithSeconds(1.25, 600));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !view.currentImage().isNull() && hueFrom(view.currentImage(), 204) < 12; },
        std::chrono::seconds(10)))
        << "the frame of 1.25 s (frame 12)";
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_LT(hueFrom(view.currentImage(), 204), 12) << "the older seek's frame never follows";

    const int before = images;
    player->setRate(-2.0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return player->rate() == 0; },
                                               std::chrono::seconds(5)));
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_GT(images, before + 1) << "pictures while playing backward";
    EXPECT_LT(hueFrom(view.currentImage(), 0), 12) << "standing at zero: frame 0";
}

// The back end's frames come as stored: the view turns them by the track's display matrix, as
// the asset's own frames are turned, and draws them in the shape the track states (pixels twice
// as wide as high stretch a 4:3 picture to 8:3).
TEST_F(MediaPlayerTest, PlayerView_TurnsAndShapesTheBackEndsPictures)
{
    const struct
    {
        const char *name;
        double rotation;
        int pixelWidth;
        QSize image;
        QSize drawn; // in a 200 × 200 view
    } cases[] = { { "turned", 90, 1, QSize(48, 64), QSize(150, 200) },
                  { "wide pixels", 0, 2, QSize(64, 48), QSize(200, 75) } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TavrelTest::VideoTrackSpec track;
        track.rotation = c.rotation;
        track.pixelAspectNumerator = c.pixelWidth;
        track.colour = [](int) { return QColor(Qt::red); };
        const QString file = folder.filePath(QString::fromLatin1(c.name) + u".mp4"_s);
        ASSERT_EQ(TavrelTest::writeMediaFile(file, { track }, {}), QString());
        auto item = load(file);
        ASSERT_EQ(item->status(), Platform::PlayerItem::Status::ReadyToPlay);
        Platform::PlayerView view;
        view.resize(200, 200);
        view.setPlayer(player.get());
        player->play();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !view.currentImage().isNull(); },
                                                   std::chrono::seconds(10)));
        player->pause();
        EXPECT_EQ(view.currentImage().size(), c.image);
        // The red part of the view drawn.
        const QImage shot = view.grab().toImage();
        const auto red = [](const QColor &colour) {
            return colour.red() > 180 && colour.green() < 90 && colour.blue() < 90;
        };
        int columns = 0;
        int rows = 0;
        for (int x = 0; x < shot.width(); ++x)
            columns += red(shot.pixelColor(x, shot.height() / 2)) ? 1 : 0;
        for (int y = 0; y < shot.height(); ++y)
            rows += red(shot.pixelColor(shot.width() / 2, y)) ? 1 : 0;
        EXPECT_NEAR(columns, c.drawn.width(), 2);
        EXPECT_NEAR(rows, c.drawn.height(), 2);
        player->replaceCurrentItem(nullptr);
    }
}

// Sound alone without a sound device: the back end has no clock and would stand at its start;
// the player's own timer plays it to its end all the same.
TEST_F(MediaPlayerTest, SoundWithoutADevicePlaysToItsEnd)
{
    if (player->hasAudioOutput())
        GTEST_SKIP() << "this machine has a sound device";
    auto tone = load(audio);
    ASSERT_EQ(tone->status(), Platform::PlayerItem::Status::ReadyToPlay);
    int ends = 0;
    QObject::connect(player.get(), &Platform::MediaPlayer::didPlayToEndTime, [&] { ++ends; });
    player->setRate(2.0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ends == 1; }, std::chrono::seconds(5)))
        << "stood at " << player->currentTime().seconds() << " s";
    EXPECT_NEAR(player->currentTime().seconds(), tone->duration().seconds(), 1e-3);
    EXPECT_EQ(player->rate(), 0.0);
}
