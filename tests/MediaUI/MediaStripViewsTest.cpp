// The media editor's strips: the scrubber (its play head, the time under a click or a drag,
// beyond the ends too), the waveform view of the margin's window (only the newest request's
// image, the old image stretched into the new range meanwhile, ranges that change nothing) and
// the surfaces that forward scrolling and take the first responder.
#include "MediaUI/VKTAudioWaveformView.h"
#include "MediaUI/VKTMediaScrubberView.h"
#include "MediaUI/VKTScrollForwardingView.h"

#include "Media/VKTAudioWaveformGenerator.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

using namespace Qt::StringLiterals;
using Platform::MediaTime;
using Platform::MediaTimeRange;

class ScrubberRecorder : public VKTMediaScrubberDelegate
{
public:
    void scrubberDidMoveToTime(VKTMediaScrubberView *, const MediaTime &time) override
    {
        times.append(time.seconds());
    }
    QList<double> times;
};

TEST(MediaScrubber, PlayHeadAtTheCurrentTimesShare)
{
    VKTMediaScrubberView scrubber(Platform::Rect(0, 0, 601, 80));
    scrubber.setCurrentTime(MediaTime::make(30, 1));
    EXPECT_EQ(scrubber.handleView()->frame().origin.x, 0) << "no duration yet";
    scrubber.setDuration(MediaTime::make(120, 1));
    EXPECT_EQ(scrubber.handleView()->frame(), Platform::Rect(150, 0, 1, 80));
    scrubber.setCurrentTime(MediaTime::invalid());
    EXPECT_EQ(scrubber.handleView()->frame().origin.x, 0);
    scrubber.setCurrentTime(MediaTime::make(120, 1));
    scrubber.show(); // a hidden widget hears of its new size when it shows
    scrubber.setFrameSize(Platform::Size(1001, 80));
    EXPECT_EQ(scrubber.handleView()->frame(), Platform::Rect(1000, 0, 1, 80));
}

TEST(MediaScrubber, ClicksAndDragsReportTheTimeUnderThePointer)
{
    VKTMediaScrubberView scrubber(Platform::Rect(0, 0, 601, 80));
    ScrubberRecorder recorder;
    scrubber.setDelegate(&recorder);
    scrubber.setDuration(MediaTime::make(120, 1));
    const auto send = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, 40), QPointF(x, 40),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&scrubber, &event);
    };
    send(QEvent::MouseButtonPress, 600, Qt::LeftButton);
    send(QEvent::MouseMove, 0, Qt::LeftButton);
    send(QEvent::MouseMove, -60, Qt::LeftButton);
    send(QEvent::MouseMove, 700, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 700, Qt::NoButton);
    send(QEvent::MouseMove, 300, Qt::NoButton);
    EXPECT_EQ(recorder.times, (QList<double> { 120, 0, -12, 140 }))
        << "the last column is the duration; beyond the ends as it is; no report without button";
    EXPECT_EQ(scrubber.handleView()->frame().origin.x, 0) << "the play head waits for the time";

    VKTMediaScrubberView narrow(Platform::Rect(0, 0, 1, 80));
    narrow.setDelegate(&recorder);
    narrow.handleMouseEventAtX(0);
    EXPECT_EQ(recorder.times.size(), 4) << "no width: nothing reported";
}

class WaveformViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TavrelTest::AudioTrackSpec spec;
        spec.seconds = 60;
        ASSERT_EQ(TavrelTest::writeMediaFile(folder.filePath(u"tone.wav"_s), {}, { spec }),
                  QString());
        generator = std::make_shared<VKTAudioWaveformGenerator>(
            std::make_shared<Platform::MediaAsset>(
                QUrl::fromLocalFile(folder.filePath(u"tone.wav"_s))),
            QUrl());
    }
    static MediaTimeRange seconds(double start, double duration)
    {
        return MediaTimeRange(MediaTime::makeWithSeconds(start, 10000),
                              MediaTime::makeWithSeconds(duration, 10000));
    }

    QTemporaryDir folder;
    std::shared_ptr<VKTAudioWaveformGenerator> generator;
};

TEST_F(WaveformViewTest, OnlyTheNewestRequestIsShownAndTheOldImageStretchesMeanwhile)
{
    VKTAudioWaveformView view(Platform::Rect(0, 0, 49, 600), generator);
    view.show();
    QList<QSize> shown;
    QObject::connect(&view, &VKTAudioWaveformView::imageChanged,
                     [&] { shown.append(view.image().size()); });
    view.setTimeRange(seconds(0, 30));
    view.setFrameSize(Platform::Size(49, 300));
    view.setFrameSize(Platform::Size(49, 600));
    view.setFrameSize(Platform::Size(40, 600));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return view.image().size() == QSize(40, 600); }, std::chrono::seconds(10)));
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    for (const QSize &size : std::as_const(shown))
        EXPECT_EQ(size, QSize(40, 600)) << "an older request's image was shown";
    EXPECT_EQ(view.visibleTimeRange(), seconds(0, 30));
    EXPECT_EQ(view.imageFrame(), Platform::Rect(0, 0, 40, 600));

    // Zoomed in by two around the middle: the old image twice as tall, lined up with the range.
    view.setTimeRange(seconds(7.5, 15));
    EXPECT_EQ(view.imageFrame(), Platform::Rect(0, -300, 40, 1200));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return view.visibleTimeRange() == seconds(7.5, 15); }, std::chrono::seconds(10)));
    EXPECT_EQ(view.imageFrame(), Platform::Rect(0, 0, 40, 600));

    // An invalid range, or one of no length, keeps the image where it is.
    view.setTimeRange(MediaTimeRange::invalid());
    view.setTimeRange(seconds(20, 0));
    EXPECT_EQ(view.imageFrame(), Platform::Rect(0, 0, 40, 600));
    EXPECT_FALSE(view.image().isNull());
}

// A view that goes away while its requests run is not called back.
TEST_F(WaveformViewTest, AClosedViewIsNotCalledBack)
{
    auto view = std::make_unique<VKTAudioWaveformView>(Platform::Rect(0, 0, 49, 600), generator);
    view->setTimeRange(seconds(0, 30));
    view.reset();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    SUCCEED();
}

class WheelTarget : public QObject, public VKTScrollWheelTarget
{
public:
    void scrollWheel(QWheelEvent *event) override { deltas.append(event->angleDelta().y()); }
    QList<int> deltas;
};

TEST(ScrollForwarding, WheelEventsGoToTheTargetWhileItLives)
{
    VKTScrollForwardingView surface(Platform::Rect(0, 0, 100, 100));
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&surface, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(120)) << "without a target the event is taken and dropped";
    auto target = std::make_unique<WheelTarget>();
    surface.setForwardingTarget(target.get(), target.get());
    wheel(-120);
    EXPECT_EQ(target->deltas, QList<int> { -120 });
    target.reset();
    EXPECT_EQ(surface.forwardingTarget(), nullptr);
    EXPECT_TRUE(wheel(120));

    VKTFirstResponderView root(Platform::Rect(0, 0, 10, 10));
    Platform::Window window;
    auto *content = new Platform::View(Platform::Rect(0, 0, 20, 20));
    window.setContentView(content);
    auto *inWindow = new VKTFirstResponderView(Platform::Rect(0, 0, 10, 10), content);
    EXPECT_TRUE(window.makeFirstResponder(inWindow)) << "the editor makes it first responder";
    EXPECT_EQ(window.firstResponder(), inWindow);
    EXPECT_TRUE(root.becomeFirstResponder());
    EXPECT_TRUE(root.resignFirstResponder());
}

} // namespace
