// The audio and video editor over media files the tests write (a 3-s H.264 and AAC clip, a
// WAV tone, files that are no media): opening and its errors, the placeholder of a medium that
// does not play, readiness, installation and uninstallation, the document side's layout, the
// margin's window of time, the scrubber's bars and curtains, and playback through the player.
#include "MediaUI/VKTMediaUI.h"
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "../Library/ContentActionFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "MediaUI/VKTMediaScrubberWaveformImageView.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/FileSystem/Bookmark.h"
#include "Platform/Foundation/Error.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"
#include "TestSupport/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace mediaeditortest {

class MediaProject : public VKTWindowedProjectController
{
public:
    MediaProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MediaDocumentEditor : public LibraryTest::ContentActionFixture
{
protected:
    void TearDown() override
    {
        window.reset();
        delete editor.data();
    }

    // A 3-s clip of 320 × 180 H.264 at 25 frames a second with AAC sound.
    QByteArray clipBytes()
    {
        const QString path = m_folder.filePath(u"clip.mp4"_s);
        if (!QFile::exists(path)) {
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
            EXPECT_EQ(TavrelTest::writeMediaFile(path, { picture }, { sound }), QString());
        }
        return readBytes(path);
    }

    // A document of \a rendererType whose content file holds \a bytes (of the type \a type).
    VKTDocument *mediaDocument(const QByteArray &bytes, const QString &type,
                               const QString &rendererType = VKTRendererTypeVideo)
    {
        VKTDocument *document = textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s);
        document->setRendererType(rendererType);
        document->setName(u"Interview"_s);
        document->medium()->setContentHandle(handleFor(bytes, type));
        stores.project()->processPendingChanges();
        return document;
    }

    VKTMultimediaDocumentEditorArea *shown(VKTDocument *document)
    {
        Platform::Error error;
        VKTMultimediaDocumentEditorArea *made
            = VKTMultimediaDocumentEditorArea::make(document, project.get(), &error);
        EXPECT_TRUE(made) << error.localizedDescription().toStdString();
        if (!made)
            return nullptr;
        editor = made;
        window = std::make_unique<Platform::Window>();
        host = new VKTAreaHost(QRect(0, 0, 900, 600));
        window->setContentView(host);
        window->resize(900, 600);
        host->setArea(made);
        window->show();
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return made->viewInstalled(); }));
        return made;
    }

    // The editor of the clip, ready and with its duration.
    VKTMultimediaDocumentEditorArea *readyClip()
    {
        if (!TavrelTest::hasMediaEncoder(u"libx264"_s))
            return nullptr;
        VKTMultimediaDocumentEditorArea *made
            = shown(mediaDocument(clipBytes(), u"public.mpeg-4"_s));
        if (!made)
            return nullptr;
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return made->isReady() && made->duration().isNumeric(); },
            std::chrono::seconds(10)));
        return made;
    }

    bool seekAndWait(VKTMultimediaDocumentEditorArea *made, double seconds)
    {
        bool done = false;
        made->seekPlayer(Platform::MediaTime::makeWithSeconds(seconds, 10000),
                         [&](bool) { done = true; });
        const bool ended = TavrelTest::processEventsUntil([&] { return done; });
        made->setCurrentTime(made->player()->currentTime());
        made->updateTime();
        return ended;
    }

    std::shared_ptr<MediaProject> project = std::make_shared<MediaProject>();
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTAreaHost> host;
    QPointer<VKTMultimediaDocumentEditorArea> editor;
    QTemporaryDir m_folder;
};

} // namespace mediaeditortest

using namespace mediaeditortest;

// Documents that make no editor: without a main content no error is told; a linked file that
// is missing tells error 147 with the document's number, name and the link's last place, and
// nothing without an error to fill.
TEST_F(MediaDocumentEditor, DocumentsThatDoNotOpen)
{
    VKTDocument *bare = mediaDocument(QByteArray("x"), u"public.data"_s);
    bare->medium()->setContentHandle(nullptr);
    Platform::Error untouched = Platform::Error::make(u"Domain"_s, 1, u"before"_s);
    EXPECT_EQ(VKTMultimediaDocumentEditorArea::make(bare, project.get(), &untouched), nullptr);
    EXPECT_EQ(untouched.code(), 1);

    const QString linked = m_folder.filePath(u"Linked/interview.mp4"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).absolutePath()));
    {
        QFile file(linked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not yet media");
    }
    const std::optional<Platform::Bookmark> bookmark = Platform::Bookmark::create(linked);
    ASSERT_TRUE(bookmark);
    VKTDocument *document = mediaDocument(QByteArray("linked"), u"public.mpeg-4"_s);
    VKTContent *content = document->medium()->contentHandle()->mainContent();
    content->setLinkData(bookmark->data());
    stores.project()->processPendingChanges();
    ASSERT_TRUE(QFile::remove(linked));

    Platform::Error error;
    EXPECT_EQ(VKTMultimediaDocumentEditorArea::make(document, project.get(), &error), nullptr);
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), 147);
    EXPECT_EQ(error.localizedDescription(), u"Unable to open document."_s);
    const QString suggestion = error.localizedRecoverySuggestion();
    EXPECT_TRUE(suggestion.startsWith(
        u"Content for linked document %1: \u201CInterview\u201D was not found at "_s.arg(
            document->numberValue())))
        << suggestion.toStdString();
    EXPECT_TRUE(suggestion.contains(u"interview.mp4"_s));
    EXPECT_TRUE(suggestion.contains(u"Maybe the file was moved or the volume is not mounted."_s));
    EXPECT_TRUE(suggestion.endsWith(u"choosing \u201CChange source location\u201D."_s));
    EXPECT_EQ(VKTMultimediaDocumentEditorArea::make(document, project.get(), nullptr), nullptr);
}

// A file that does not decode opens with the placeholder in place of the picture and the margin
// collapsed; a Windows Media name (any case) adds that it cannot be played.
TEST_F(MediaDocumentEditor, UnplayableFilesShowThePlaceholder)
{
    const struct
    {
        const char *type;
        char filler;
        bool windowsMedia;
    } cases[] = { { "com.microsoft.windows-media-wmv", 'w', true }, { "public.mp3", 'm', false } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.type);
        VKTDocument *document = mediaDocument(QByteArray(4096, row.filler),
                                              QString::fromLatin1(row.type), VKTRendererTypeAudio);
        VKTMultimediaDocumentEditorArea *made = shown(document);
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isUnplayable());
        VKTPlaceholderView *placeholder = made->unplayablePlaceholderView();
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder->string(), u"Document is unplayable"_s);
        EXPECT_FALSE(placeholder->image().isNull());
        EXPECT_EQ(placeholder->secondaryString(),
                  row.windowsMedia ? u"Tavrel cannot play this Windows Media file."_s : QString());
        EXPECT_TRUE(made->isMarginCollapsed());
        EXPECT_EQ(made->actionBar(), nullptr);
        EXPECT_EQ(made->player()->timeObserverCount(), 0);
        window.reset();
        delete editor.data();
    }
}

// A medium that the asset finds decodable but the player cannot play (here its item replaced by
// one of a file that is no medium): the failure is logged and shows the placeholder, the margin
// collapsed, instead of an empty picture for ever.
TEST_F(MediaDocumentEditor, PlayerItemThatFails_ShowsThePlaceholder)
{
    if (!TavrelTest::hasMediaEncoder(u"libx264"_s))
        GTEST_SKIP() << "no H.264 encoder";
    VKTDocument *document = mediaDocument(clipBytes(), u"public.mpeg-4"_s);
    Platform::Error error;
    VKTMultimediaDocumentEditorArea *made
        = VKTMultimediaDocumentEditorArea::make(document, project.get(), &error);
    ASSERT_TRUE(made);
    editor = made;
    ASSERT_FALSE(made->isUnplayable());
    const QString garbage = m_folder.filePath(u"corrupt.mp4"_s);
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a medium at all, only words");
    }
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return made->player()->currentItem()->status() != Platform::PlayerItem::Status::Unknown;
        },
        std::chrono::seconds(10)));
    Platform::PlayableContent content;
    content.fileURL = QUrl::fromLocalFile(garbage);
    made->player()->replaceCurrentItem(std::make_shared<Platform::PlayerItem>(content));
    window = std::make_unique<Platform::Window>();
    host = new VKTAreaHost(QRect(0, 0, 900, 600));
    window->setContentView(host);
    host->setArea(made);
    window->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return made->player()->currentItem()->status() == Platform::PlayerItem::Status::Failed;
        },
        std::chrono::seconds(10)));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->unplayablePlaceholderView(); }));
    EXPECT_EQ(made->unplayablePlaceholderView()->string(), u"Document is unplayable"_s);
    EXPECT_TRUE(made->unplayablePlaceholderView()->isVisible());
    EXPECT_TRUE(made->isMarginCollapsed());
}

// Ready once: the duration loads (a clip shorter than 30 s fills the margin), the labels show
// the start and the length, the playhead line shows; reinstalling leaves one time observer and
// uninstalling while playing pauses.
TEST_F(MediaDocumentEditor, ReadinessAndInstallation)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    EXPECT_NEAR(made->duration().seconds(), 3.0, 0.05);
    EXPECT_DOUBLE_EQ(made->secondsInMargin(), made->duration().seconds());
    EXPECT_EQ(made->positionLabel()->text(), u"00:00.00"_s);
    EXPECT_EQ(made->durationLabel()->text().left(6), u"00:03."_s);
    EXPECT_TRUE(made->marginPlayhead()->isVisible());
    EXPECT_EQ(made->player()->timeObserverCount(), 1);
    EXPECT_NE(made->periodicTimeObserver(), 0u);
    EXPECT_FALSE(made->isMarginCollapsed());

    made->togglePlayback();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->player()->rate() != 0; }));
    for (int round = 0; round < 3; ++round) {
        host->setArea(nullptr);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !made->viewInstalled(); }));
        EXPECT_EQ(made->player()->rate(), 0.0);
        EXPECT_FALSE(made->playButton()->isChecked());
        EXPECT_EQ(made->player()->timeObserverCount(), 0);
        EXPECT_EQ(made->periodicTimeObserver(), 0u);
        host->setArea(made);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->viewInstalled(); }));
        EXPECT_EQ(made->player()->timeObserverCount(), 1);
    }
}

// The document side: the scrubber strip at the bottom left of the ruler, the action bar over
// it, the picture centred in the split view above; the scrubber's waveform comes for the
// strip's size; a quotation gets one bar, kept 10 points from the strip's edges.
TEST_F(MediaDocumentEditor, DocumentSideLayoutAndScrubberLayers)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    const Platform::Rect main = made->mainView()->bounds();
    const double width = main.width() - VKTMultimediaDocumentEditorArea::RulerWidth;
    EXPECT_EQ(made->scrubber()->frame(), Platform::Rect(0, 0, width, 80));
    EXPECT_EQ(made->actionBar()->frame().origin.y, 81);
    EXPECT_EQ(made->actionBar()->frame().width(), width);
    EXPECT_EQ(made->verticalRulerView()->frame(),
              Platform::Rect(main.width() - 49, 0, 49, main.height()));
    const Platform::Rect split = made->documentSplitView()->frame();
    EXPECT_EQ(split, Platform::Rect(0, 81 + 22 + 3, width, main.height() - 106));
    // 320 × 180 at its size, centred in the picture's container.
    const Platform::Rect picture = made->playerView()->frame();
    EXPECT_EQ(picture.size, Platform::Size(320, 180));
    EXPECT_NEAR(picture.origin.x, std::floor((width - 320) / 2), 1);

    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !made->scrubberBackgroundView()->image().isNull(); },
        std::chrono::seconds(10)));
    EXPECT_EQ(made->lastScrubberWaveformSize(), made->scrubber()->frame().size);

    VKTQuotation *first = quotation(
        made->document(),
        VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(7500, 10000),
                                                Platform::MediaTime::make(7500, 10000))));
    ASSERT_TRUE(first);
    stores.project()->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return made->scrubberViewForQuotation(first) != nullptr; }));
    const double d = made->duration().seconds();
    const Platform::Rect bar = made->scrubberViewForQuotation(first)->frame();
    EXPECT_NEAR(bar.origin.x, 0.75 / d * width, 1e-6);
    EXPECT_NEAR(bar.width(), 0.75 / d * width, 1e-6);
    EXPECT_EQ(bar.origin.y, 10);
    EXPECT_EQ(bar.height(), 60);
    made->updateQuotationViewsInScrubber();
    made->updateQuotationViewsInScrubber();
    EXPECT_EQ(made->scrubberQuotationViewCount(), 1);
    const VKTLocationRange range
        = made->marginViewLocationRangeForQuotation(made->marginView(), first);
    EXPECT_DOUBLE_EQ(range.minimum, 0.75);
    EXPECT_DOUBLE_EQ(range.maximum, 1.5);
}

// The margin's window of time for the current time, through the editor's views: the margin is
// told the medium's range and extent, the waveform view the window shown; zooming in halves
// the window and the curtains veil the rest of the scrubber.
TEST_F(MediaDocumentEditor, MarginWindowZoomAndCurtains)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    VKTMarginView *margin = made->marginView();
    const double d = made->duration().seconds();
    EXPECT_EQ(margin->locationRange(), (VKTLocationRange { 0, d }));
    const double height = margin->bounds().height();
    EXPECT_NEAR(margin->scrollRange().maximum, std::round(d * height / made->secondsInMargin()), 1);

    made->zoomIn(nullptr);
    EXPECT_DOUBLE_EQ(made->secondsInMargin(), std::max(1.0, d / 2));
    ASSERT_TRUE(seekAndWait(made, 2.0));
    const Platform::MediaTimeRange window = made->marginTimeRange();
    EXPECT_NEAR(window.duration().seconds(), made->secondsInMargin(), 0.01);
    EXPECT_NEAR(made->waveformView()->timeRange().start().seconds(), window.start().seconds(),
                0.01);
    // The playhead marks the current time: its place in the window is the time's.
    EXPECT_NEAR(made->marginPlayheadPosition(),
                (2.0 - window.start().seconds()) * made->pixelsPerSecond(), 1.0);
    const double scrubberWidth = made->scrubberQuotationContainerView()->frame().width();
    EXPECT_NEAR(made->scrubberLeftCurtainView()->frame().width(),
                window.start().seconds() / d * scrubberWidth, 1.0);
    EXPECT_NEAR(made->scrubberRightCurtainView()->frame().origin.x,
                window.end().seconds() / d * scrubberWidth, 1.0);

    made->zoomFitInSize(nullptr);
    EXPECT_DOUBLE_EQ(made->secondsInMargin(), d);
    made->magnifyVisibleRectWithFactor(10);
    EXPECT_EQ(made->magnificationFactor(), 4.0);
    EXPECT_EQ(made->playerView()->frame().height(),
              made->documentContainerView()->bounds().height());
}

// Playback through the player: a range in mode 0 ends paused at its end; play with less than
// 0.9 s left starts from the beginning; back to the beginning shows zero.
TEST_F(MediaDocumentEditor, PlaybackOfRangesAndFromTheEnd)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    made->playWithLocator(std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange(
        Platform::MediaTime::make(10000, 10000), Platform::MediaTime::make(5000, 10000))));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->player()->rate() != 0; },
                                               std::chrono::seconds(5)));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->player()->rate() == 0; },
                                               std::chrono::seconds(10)));
    EXPECT_NEAR(made->player()->currentTime().seconds(), 1.5, 1.0 / 25);
    EXPECT_FALSE(made->playButton()->isChecked());

    ASSERT_TRUE(seekAndWait(made, made->duration().seconds() - 0.5));
    made->togglePlayback();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->player()->rate() != 0; },
                                               std::chrono::seconds(5)));
    EXPECT_LT(made->player()->currentTime().seconds(), 0.5);
    made->togglePlayback();
    EXPECT_EQ(made->player()->rate(), 0.0);

    made->stopButtonClicked(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return made->positionLabel()->text() == u"00:00.00"_s; }));
    const auto current = made->currentLocator();
    const auto *at = dynamic_cast<const VKTTimeLocator *>(current.get());
    ASSERT_TRUE(at);
    EXPECT_EQ(at->timeRange().start().seconds(), 0.0);
    EXPECT_EQ(at->timeRange().duration().seconds(), 0.0);
}

// The makers for audio and video documents are the media editor's.
TEST_F(MediaDocumentEditor, MakersAreRegisteredForAudioAndVideo)
{
    VKTMediaUI::install();
    for (const QString &type : { VKTRendererTypeAudio, VKTRendererTypeVideo }) {
        VKTDocument *document = mediaDocument(QByteArray(100, 'x'), u"public.data"_s, type);
        Platform::Error error;
        const VKTEditorAreas::DocumentEditorMaker *maker
            = VKTEditorAreas::documentEditorMaker(type);
        ASSERT_TRUE(maker);
        VKTArea *area = (*maker)(document, project.get(), &error);
        EXPECT_TRUE(dynamic_cast<VKTMultimediaDocumentEditorArea *>(area)) << type.toStdString();
        delete area;
    }
}

// The wheel over the surface that covers ruler and margin: a line moves the time a tenth of a
// second (within the medium), Shift with the wheel zooms by a twentieth of the window a line.
TEST_F(MediaDocumentEditor, WheelMovesTheTimeAndZoomsWithShift)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    ASSERT_TRUE(seekAndWait(made, 1.0));
    VKTScrollForwardingView *surface = made->quotationCreationContainerView();
    ASSERT_TRUE(surface && surface->isVisible());
    const QPointF inside(surface->width() - 5.0, surface->height() / 2.0);
    const auto wheel = [&](int lines, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(inside, surface->mapToGlobal(inside), QPoint(), QPoint(0, lines * 120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &event);
    };
    wheel(-2, Qt::NoModifier);
    EXPECT_NEAR(made->currentTime().seconds(), 1.2, 1e-9);
    wheel(100, Qt::NoModifier);
    EXPECT_EQ(made->currentTime().seconds(), 0.0);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return made->player()->currentTime().seconds() == 0.0; }));

    made->zoomIn(nullptr);
    const double before = made->secondsInMargin();
    wheel(1, Qt::ShiftModifier);
    EXPECT_NEAR(made->secondsInMargin(), before * 1.05, 1e-9);
}

// The inline preview shows the asset's frame at a time over the picture; the same time again
// asks for nothing, an invalid one hides it. The in-point mark stands over the scrubber at its
// share of the width, and not at all at zero.
TEST_F(MediaDocumentEditor, InlinePreviewAndInPointMark)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    const Platform::MediaTime at = Platform::MediaTime::make(15000, 10000);
    made->showInlineVideoPreviewForTime(at);
    ASSERT_TRUE(made->inlinePreviewView());
    EXPECT_TRUE(made->inlinePreviewView()->isVisible());
    EXPECT_EQ(made->inlinePreviewView()->frame(), made->playerView()->frame());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !made->inlinePreviewView()->currentImage().isNull(); },
        std::chrono::seconds(10)));
    int changes = 0;
    QObject::connect(made->inlinePreviewView(), &Platform::PlayerView::imageChanged,
                     [&] { ++changes; });
    made->showInlineVideoPreviewForTime(at);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Platform::MediaTime::compare(made->inlinePreviewTime(), at), 0);
    made->showInlineVideoPreviewForTime(Platform::MediaTime::invalid());
    EXPECT_FALSE(made->inlinePreviewTime().isValid());
    EXPECT_FALSE(made->inlinePreviewView()->isVisible());

    made->setInPointTime(Platform::MediaTime::zero());
    EXPECT_TRUE(!made->scrubberInPointIndicatorView()
                || !made->scrubberInPointIndicatorView()->parentWidget());
    const double half = made->duration().seconds() / 2;
    made->setInPointTime(Platform::MediaTime::makeWithSeconds(half, 10000));
    Platform::View *mark = made->scrubberInPointIndicatorView();
    ASSERT_TRUE(mark && mark->parentWidget() == made->mainView());
    const double width = made->scrubberQuotationContainerView()->frame().width();
    EXPECT_NEAR(mark->frame().origin.x + mark->frame().width() / 2, width / 2, 1.0);
    EXPECT_NEAR(mark->frame().origin.y + mark->frame().height(), 80 + 1, 1.0);
}

// The keys of the main view: Space plays on its real release (X11's repeated releases do
// nothing), the right arrow's shuttle plays faster and its release restores the rate, the up
// arrow asks for a time before zero and the player stays at zero.
TEST_F(MediaDocumentEditor, KeysOfTheMainView)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    QWidget *main = made->mainView();
    const auto key
        = [&](QEvent::Type type, int code, bool repeat = false, const QString &text = {}) {
              QKeyEvent event(type, code, Qt::NoModifier, text, repeat);
              QCoreApplication::sendEvent(main, &event);
          };
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyRelease, Qt::Key_Space, true);
    EXPECT_EQ(made->player()->rate(), 0.0);
    key(QEvent::KeyRelease, Qt::Key_Space);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->player()->rate() != 0; }));
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(made->player()->rate(), 0.0);

    for (int press = 1; press <= 11; ++press) {
        key(QEvent::KeyPress, Qt::Key_Right, press > 1);
        if (press < 11)
            key(QEvent::KeyRelease, Qt::Key_Right, true);
    }
    EXPECT_EQ(made->player()->rate(), 4.0);
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(made->player()->rate(), 0.0);

    ASSERT_TRUE(seekAndWait(made, 0.05));
    key(QEvent::KeyPress, Qt::Key_Up);
    key(QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_LT(made->currentTime().seconds(), 0.0) << "the time asked for";
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return made->currentTime().seconds() == 0.0; }));
    EXPECT_EQ(made->player()->currentTime().seconds(), 0.0);
}

// A pinch over ruler and margin zooms the window of time: a positive magnification shows fewer
// seconds, never fewer than one nor more than the medium.
TEST_F(MediaDocumentEditor, PinchZoomsTheWindowOfTime)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    VKTScrollForwardingView *surface = made->quotationCreationContainerView();
    const double before = made->secondsInMargin();
    const auto pinch = [&](double value) {
        const QPointF at(surface->width() / 2.0, surface->height() / 2.0);
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(),
                                  1, at, at, surface->mapToGlobal(at), value, QPointF());
        QCoreApplication::sendEvent(surface, &event);
    };
    pinch(0.5);
    EXPECT_DOUBLE_EQ(made->secondsInMargin(), std::max(1.0, before * 0.5));
    pinch(-10);
    EXPECT_DOUBLE_EQ(made->secondsInMargin(), made->duration().seconds());
}

// The margin collapsed: the quotation surface covers the ruler alone; expanded, ruler and
// margin again with the margin's scroll location kept. The document side keeps 470 points, the
// editor 571.
TEST_F(MediaDocumentEditor, CollapsingTheMarginMovesTheSurfaceOntoTheRuler)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    EXPECT_EQ(made->minSize(), QSizeF(571, 100));
    EXPECT_EQ(made->splitView()->items().first()->minLength(), 470);
    auto *root = static_cast<Platform::View *>(made->view());
    const auto inRoot
        = [&](Platform::View *view) { return root->convertRectFromView(view->bounds(), view); };
    const double location = made->marginView()->scrollLocation();
    made->toggleMargin(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->isMarginCollapsed(); }));
    EXPECT_EQ(made->quotationCreationContainerView()->frame(), inRoot(made->verticalRulerView()));
    made->toggleMargin(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !made->isMarginCollapsed()
            && made->quotationCreationContainerView()->frame()
            == inRoot(made->verticalRulerView()).united(inRoot(made->marginView()));
    }));
    EXPECT_EQ(made->marginView()->scrollLocation(), location);
}

// A taller editor shows more seconds at the same scale; a wider one stretches the scrubber's
// image at once and draws it anew for its width a little later.
TEST_F(MediaDocumentEditor, ResizingKeepsTheScaleAndRedrawsTheScrubber)
{
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !made->scrubberBackgroundView()->image().isNull(); },
        std::chrono::seconds(10)));
    const double seconds = made->secondsInMargin();
    const double height = made->mainView()->frame().height();
    const double width = made->scrubber()->frame().width();
    window->resize(window->width() + 200, window->height() + 300);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return made->mainView()->frame().height() > height; }));
    const double ratio = made->mainView()->frame().height() / height;
    EXPECT_NEAR(made->secondsInMargin(), seconds * ratio, 1e-9);
    // The margin takes a wider window's room: the divider gives it to the document side.
    made->splitView()->setPositionOfDividerAtIndex(
        made->splitView()->positionOfDividerAtIndex(0) + 150, 0);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return made->scrubber()->frame().width() > width; }));
    const double widened = made->scrubber()->frame().width();
    ASSERT_GT(widened, width);
    EXPECT_NEAR(made->scrubberBackgroundView()->horizontalStretch(), widened / width, 1e-9);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return made->lastScrubberWaveformSize().width == widened
            && made->scrubberBackgroundView()->horizontalStretch() == 1.0;
    }));
    EXPECT_EQ(made->scrubberBackgroundView()->image().width(), int(widened));
}

// A linked Windows Media file named in capitals that does not decode shows the sentence too.
TEST_F(MediaDocumentEditor, UnplayableLinkedFileInCapitals)
{
    const QString linked = m_folder.filePath(u"Linked/INTERVIEW.WMV"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).absolutePath()));
    {
        QFile file(linked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'c'));
    }
    const std::optional<Platform::Bookmark> bookmark = Platform::Bookmark::create(linked);
    ASSERT_TRUE(bookmark);
    VKTDocument *document = mediaDocument(QByteArray("capitals"), u"public.data"_s);
    document->medium()->contentHandle()->mainContent()->setLinkData(bookmark->data());
    stores.project()->processPendingChanges();
    VKTMultimediaDocumentEditorArea *made = shown(document);
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->unplayablePlaceholderView());
    EXPECT_EQ(made->unplayablePlaceholderView()->secondaryString(),
              u"Tavrel cannot play this Windows Media file."_s);
}

// The pointer over the scrubber previews the time under it (a quarter of the width, a quarter
// of the medium) and over the ruler the margin's time at its height, following the time line
// that the wheel moves under it; over the picture the preview hides; while the medium plays the
// scrubber shows none.
TEST_F(MediaDocumentEditor, FramePreviewUnderThePointer)
{
    // The preview window's view is the one the module installs.
    VKTMediaUI::install();
    VKTMultimediaDocumentEditorArea *made = readyClip();
    if (!made)
        GTEST_SKIP() << "no H.264 encoder";
    VKTMultimediaPreviewWindow *preview = made->previewWindow();
    ASSERT_TRUE(preview);
    const double d = made->duration().seconds();
    made->pointerMovedOverScrubberAtX(made->scrubber()->frame().width() / 4);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_NEAR(preview->time().seconds(), d / 4, 1e-3);
    made->pointerMovedOverRulerAtY(made->verticalRulerView()->bounds().height() / 2);
    EXPECT_NEAR(
        preview->time().seconds(),
        made->timeAtOffsetInMargin(made->verticalRulerView()->bounds().height() / 2).seconds(),
        1e-3);

    // A second in the margin, the playhead in its middle: the wheel moves the time line under
    // the pointer, and the frame preview over the ruler follows it.
    made->setSecondsInMargin(1.0);
    made->updateMarginSize();
    ASSERT_TRUE(seekAndWait(made, 1.5));
    WZView *ruler = made->verticalRulerView();
    const QPoint overRuler(ruler->width() / 2, ruler->height() / 2);
    made->pointerMovedOverRulerAtY(overRuler.y());
    ASSERT_TRUE(preview->isVisible());
    const double shown = preview->time().seconds();
    QWheelEvent overTheRuler(overRuler, ruler->mapToGlobal(QPointF(overRuler)), QPoint(),
                             QPoint(0, -2 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                             false);
    QCoreApplication::sendEvent(made->quotationCreationContainerView(), &overTheRuler);
    EXPECT_NEAR(made->currentTime().seconds(), 1.7, 1e-9);
    EXPECT_NEAR(preview->time().seconds(), shown + 0.2, 0.02);
    made->pointerMovedElsewhere();
    EXPECT_FALSE(preview->isVisible());

    made->togglePlayback();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return made->player()->rate() != 0; }));
    made->pointerMovedOverScrubberAtX(10);
    EXPECT_FALSE(preview->isVisible());
}
