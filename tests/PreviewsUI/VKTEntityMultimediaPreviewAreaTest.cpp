// The audio and video preview over a real headless project, on a 2 s video of 10 frames a second
// (red for the first second, blue after) and a WAV tone the test writes: the ranges of a
// document and of a quotation, the time under the cursor with its two-frame limit, clicks,
// autoplay stopping at a quotation's end, the player kept for the same item and dropped for
// another document, the waveform with its cache file, a zero range, the re-render after a
// resize, and a waveform report of an older request dropped.

#include "PreviewsUI/VKTEntityMultimediaPreviewArea.h"

#include "../ActionsUI/PipelineFixture.h"
#include "PreviewDocuments.h"

#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using Platform::MediaTime;

namespace {

class RefusingHost : public VKTEntityMultimediaPreviewAreaDelegate
{
public:
    bool multimediaPreviewAreaWasClickedWithEvent(VKTEntityMultimediaPreviewArea *,
                                                  QMouseEvent *) override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

class MultimediaPreview : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
    }
    void TearDown() override
    {
        delete preview;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    // The preview 300 × 150 in a window: a 64 × 48 picture fills (50, 0, 200, 150).
    void show(bool autoplay = false)
    {
        preview = new VKTEntityMultimediaPreviewArea(controller, autoplay, Qt::white);
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, 400, 300));
        window->setContentView(content);
        window->resize(400, 300);
        QWidget *view = preview->view();
        view->setParent(content);
        view->setGeometry(0, 0, 300, 150);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return view->isVisible(); }));
    }
    VKTDocument *mediaDocument(const QString &rendererType, const QString &name,
                               const QList<TavrelTest::VideoTrackSpec> &video,
                               const QList<TavrelTest::AudioTrackSpec> &audio)
    {
        return PreviewsTest::documentWithContent(
            projectContext().get(), libraryContext().get(), rendererType,
            PreviewsTest::mediaFileBytes(folder, name, video, audio), name);
    }
    VKTDocument *video(const QString &name = u"bars.mp4"_s)
    {
        TavrelTest::VideoTrackSpec spec;
        spec.colour = [](int index) { return index < 10 ? QColor(Qt::red) : QColor(Qt::blue); };
        return mediaDocument(VKTRendererTypeVideo, name, { spec }, {});
    }
    VKTDocument *tone()
    {
        TavrelTest::AudioTrackSpec spec;
        spec.seconds = 2.0;
        return mediaDocument(VKTRendererTypeAudio, u"tone.wav"_s, {}, { spec });
    }
    VKTQuotation *quotation(VKTDocument *document, double start, double duration)
    {
        VKTLayer *layer = document->layers().isEmpty() ? nullptr : document->layers().first();
        if (!layer) {
            layer = VKTLayer::insertInManagedObjectContext(projectContext().get());
            layer->setDocument(document);
        }
        auto *made = VKTQuotation::insertInManagedObjectContext(projectContext().get());
        const VKTTimeLocator locator(Platform::MediaTimeRange(
            MediaTime::makeWithSeconds(start, 600), MediaTime::makeWithSeconds(duration, 600)));
        made->setLocatorObject(&locator);
        made->setLayer(layer);
        projectContext()->processPendingChanges();
        return made;
    }
    // Sets the entity; loaded() then waits for what its load shows.
    void setEntity(Platform::ManagedObject *entity)
    {
        loadsBefore = preview->numberOfLoads();
        preview->setEntity(entity);
    }
    bool loaded()
    {
        return TavrelTest::processEventsUntil([&] {
            if (preview->numberOfLoads() == loadsBefore
                || preview->progressIndicator()->isVisible())
                return false;
            return (preview->videoImageView() && preview->videoImageView()->isVisible())
                || (preview->waveformView()->isVisible() && !preview->isUpdatingWaveform())
                || preview->placeholderView()->isVisible();
        });
    }
    bool ready()
    {
        return TavrelTest::processEventsUntil([&] {
            return preview->player() && preview->player()->currentItem()
                && preview->player()->currentItem()->status()
                == Platform::PlayerItem::Status::ReadyToPlay;
        });
    }
    double windowX(double x) const
    {
        return preview->videoView()->mapTo(preview->videoView()->window(), QPointF(x, 0)).x();
    }
    void click(double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(x, 75);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QCoreApplication::sendEvent(preview->view(), &press);
        QCoreApplication::sendEvent(preview->view(), &release);
    }

    QTemporaryDir folder;
    int loadsBefore = 0;
    QPointer<VKTEntityMultimediaPreviewArea> preview;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

// A document previews the whole medium, a quotation its span; the cursor maps into the range
// and a video's time stays two frames before the end of the medium.
TEST_F(MultimediaPreview, RangesAndTheTimeUnderTheCursor)
{
    show();
    VKTDocument *document = video();
    setEntity(document);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(preview->videoImageView()) << "the placeholder shows instead";
    EXPECT_NEAR(preview->entityTimeRange().start().seconds(), 0.0, 1e-9);
    EXPECT_NEAR(preview->entityTimeRange().duration().seconds(), 2.0, 0.01);
    EXPECT_DOUBLE_EQ(preview->videoFrameRate(), 10.0);
    EXPECT_EQ(preview->currentContentFrame(), QRectF(50, 0, 200, 150));

    const struct
    {
        double x;
        double seconds;
    } cases[] = { { 0, 0.0 }, { 50, 0.0 }, { 100, 0.5 }, { 150, 1.0 }, { 250, 1.8 }, { 299, 1.8 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(preview->timeAtCursorForXPositionInWindow(windowX(c.x)).seconds(), c.seconds,
                    0.01);
    }

    setEntity(quotation(document, 0.5, 0.5));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return std::abs(preview->entityTimeRange().start().seconds() - 0.5) < 1e-6; }));
    EXPECT_NEAR(preview->entityTimeRange().duration().seconds(), 0.5, 1e-6);
    EXPECT_NEAR(preview->timeAtCursorForXPositionInWindow(windowX(250)).seconds(), 1.0, 1e-3);
    EXPECT_NEAR(preview->timeAtCursorForXPositionInWindow(windowX(0)).seconds(), 0.5, 1e-3);
}

// The still frame is the range's start, decoded off the main thread: red at 0, blue at 1.5 s.
TEST_F(MultimediaPreview, TheStillFrameIsTheRangesStart)
{
    show();
    VKTDocument *document = video();
    for (const auto &[start, red] : { std::pair { 0.0, true }, std::pair { 1.5, false } }) {
        SCOPED_TRACE(start);
        setEntity(quotation(document, start, 0.3));
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return preview->videoImageView()
                && std::abs(preview->entityTimeRange().start().seconds() - start) < 1e-6;
        }));
        const QImage shown = preview->videoImageView()->grab().toImage();
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_EQ(centre.red() > centre.blue(), red) << centre.name().toStdString();
    }
}

// Hovering makes the player; a click in the picture plays, another pauses, an Option-click
// restarts from the range's start; a click on the bars beside the picture does nothing, and a
// host that refuses takes every click.
TEST_F(MultimediaPreview, ClicksPlayPauseAndRestart)
{
    show();
    setEntity(video());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(preview->player(), nullptr) << "no player before the mouse comes";
    preview->mouseEntered({});
    ASSERT_TRUE(ready());

    click(20);
    EXPECT_EQ(preview->player()->rate(), 0.0) << "the letterbox takes no click";
    click(150);
    EXPECT_GT(preview->player()->rate(), 0.0);
    click(150);
    EXPECT_EQ(preview->player()->rate(), 0.0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return std::abs(preview->player()->currentTime().seconds() - 1.0) < 0.05;
    })) << "paused at the frame under the cursor";
    click(150, Qt::AltModifier);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return preview->player()->rate() > 0; }))
        << "restarted from the start";
    EXPECT_LT(preview->player()->currentTime().seconds(), 0.9);
    preview->player()->pause();

    RefusingHost host;
    preview->setDelegate(&host);
    click(150);
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(preview->player()->rate(), 0.0);
    preview->setDelegate(nullptr);
}

// Scrubbing follows the mouse while Option is up; Option stops it and hides the playhead;
// leaving returns to the start and shows the still frame.
TEST_F(MultimediaPreview, HoverScrubsUnlessOptionIsHeld)
{
    show();
    setEntity(video());
    ASSERT_TRUE(loaded());
    preview->mouseEntered({});
    ASSERT_TRUE(ready());
    Platform::TrackingEvent moved;
    moved.location = QPointF(150, 75);
    preview->mouseMoved(moved);
    EXPECT_TRUE(preview->playheadView()->isVisible());
    EXPECT_FALSE(preview->videoImageView()->isVisible());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return preview->playheadView()->x() == 150; }))
        << "the playhead at the cursor's time, 1 s: " << preview->playheadView()->x();
    EXPECT_NEAR(preview->player()->currentTime().seconds(), 1.0, 0.05);

    moved.modifierFlags = Platform::ModifierFlag::Option;
    moved.location = QPointF(100, 75);
    preview->mouseMoved(moved);
    EXPECT_FALSE(preview->playheadView()->isVisible());
    EXPECT_TRUE(preview->videoImageView()->isVisible());

    preview->mouseExited({});
    EXPECT_TRUE(preview->videoImageView()->isVisible());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return preview->player()->currentTime().seconds() < 0.01; }));
}

// Autoplay plays a quotation from its start as soon as the item is ready and stops at its end,
// then returns to its start (the mouse is elsewhere); it never loops.
TEST_F(MultimediaPreview, AutoplayStopsAtTheQuotationsEnd)
{
    show(true);
    setEntity(quotation(video(), 0.5, 0.5));
    ASSERT_TRUE(ready());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return preview->player()->rate() > 0; }));
    EXPECT_TRUE(preview->playheadView()->isVisible());
    bool ended = false;
    QObject::connect(preview->player(), &Platform::MediaPlayer::didPlayToEndTime,
                     [&] { ended = true; });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ended; }, std::chrono::seconds(5)));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return preview->player()->rate() == 0.0
            && std::abs(preview->player()->currentTime().seconds() - 0.5) < 0.02;
    }));
}

// Loading the same item again reuses what it shows; another document drops the player, the
// still frame and the waveform generator before its medium loads; no entity shows the
// placeholder.
TEST_F(MultimediaPreview, SameItemReusedAnotherDocumentDropsThePlayer)
{
    show();
    VKTDocument *first = video();
    setEntity(first);
    ASSERT_TRUE(loaded());
    const QPointer<QWidget> still = preview->videoImageView();
    preview->mouseEntered({});
    ASSERT_TRUE(ready());
    const QPointer<Platform::MediaPlayer> player = preview->player();

    preview->loadContent();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return preview->numberOfLoads() >= 3; }));
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
        Platform::RunLoopMode::Default);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(preview->videoImageView(), still.data()) << "the same still frame";
    EXPECT_EQ(preview->player(), player.data()) << "the same player";

    setEntity(tone());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !player; }));
    EXPECT_FALSE(still) << "the still frame went with its document";
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(preview->waveformGenerator());

    setEntity(nullptr);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return preview->placeholderView()->isVisible(); }));
    EXPECT_FALSE(preview->waveformGenerator());
}

// A sound shows its waveform, whose peak cache file is named from the content's hash and read
// the second time; a zero-length quotation renders none; a resize renders once 0.1 s after the
// last size change; a report of an older request is dropped.
TEST_F(MultimediaPreview, TheWaveformItsCacheFileAndResizes)
{
    show();
    VKTDocument *document = tone();
    const QUrl cacheURL = VKTDocumentView::waveformCacheURL(document);
    ASSERT_FALSE(cacheURL.isEmpty());
    EXPECT_TRUE(cacheURL.fileName().endsWith(u"-waveformData3.dat"_s))
        << cacheURL.fileName().toStdString();
    setEntity(document);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(preview->waveformView()->isVisible());
    EXPECT_EQ(preview->waveformImage().size(), QSize(300, 150));
    EXPECT_EQ(preview->currentContentFrame(), QRectF(0, 0, 300, 150));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return QFileInfo::exists(cacheURL.toLocalFile()); }));

    // Read again from the cache file by a new generator.
    setEntity(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !preview->waveformGenerator(); }));
    const QDateTime written = QFileInfo(cacheURL.toLocalFile()).lastModified();
    setEntity(document);
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(preview->waveformImage().isNull());
    EXPECT_EQ(QFileInfo(cacheURL.toLocalFile()).lastModified(), written);

    const int renders = preview->numberOfWaveformRenders();
    preview->view()->resize(280, 150);
    preview->view()->resize(260, 150);
    EXPECT_EQ(preview->numberOfWaveformRenders(), renders) << "only stretched while resizing";
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return preview->waveformImage().size() == QSize(260, 150); }));
    EXPECT_EQ(preview->numberOfWaveformRenders(), renders + 1);

    const QImage shown = preview->waveformImage();
    QImage stale(10, 10, QImage::Format_RGB32);
    preview->takeWaveformImage(preview->waveformGeneration() - 1, preview->waveformGenerator(),
                               preview->entityTimeRange(), stale, 1.0);
    EXPECT_EQ(preview->waveformImage(), shown) << "an older request's image is dropped";

    setEntity(quotation(document, 0.5, 0.0));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return preview->entityTimeRange().isValid()
            && preview->entityTimeRange().duration() == MediaTime::zero()
            && !preview->isUpdatingWaveform();
    }));
    EXPECT_EQ(preview->numberOfWaveformRenders(), renders + 1) << "no waveform of nothing";
}

// Files that are no media: the placeholder, nothing playable.
TEST_F(MultimediaPreview, NoMediaShowsThePlaceholder)
{
    show();
    auto *document = VKTDocument::insertInManagedObjectContext(projectContext().get());
    document->setRendererType(VKTRendererTypeVideo);
    auto *medium = VKTMedium::insertInManagedObjectContext(projectContext().get());
    medium->setContentHandle(VKTContentHandle::contentHandleWithData(
        QByteArray(4096, 'x'), QString(), u"public.data"_s, libraryContext().get()));
    document->setMedium(medium);
    projectContext()->processPendingChanges();
    libraryContext()->processPendingChanges();
    setEntity(document);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return preview->placeholderView()->isVisible(); }));
    EXPECT_FALSE(preview->videoImageView());
    preview->mouseEntered({});
    EXPECT_EQ(preview->player(), nullptr);
}
