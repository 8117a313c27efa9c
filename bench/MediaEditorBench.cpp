// The media editor's playhead and zoom with many quotations in the margin: one time update of
// the 1/60-s observer (the editor's placement and the repaint it causes) and one zoom step,
// each against the frame it must fit in, with 2,000 quotations on a 10-minute video.
//
// And the editor on a linked 2-hour video (640 × 360 MPEG-4 at 25 frames a second, a key frame
// every 2 s, 48 kHz stereo AAC; written once into the bench media folder, BenchMediaFiles.h):
// the opening to its first picture; scrubbing, each drag step's time to its frame shown against
// the asset's exact frame of the same time alone; a drag step of a quotation's handle and a key
// seek, each to the screen.

#include "BenchMediaFiles.h"
#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWidgetsMain.h"

#include "Common/NSString+VKTAdditions.h"
#include "MarginUI/VKTMarginView.h"
#include "Media/VKTAVURLAssetCache.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "MediaUI/VKTMediaScrubberView.h"
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"
#include "MediaUI/VKTMultimediaResizingHandleView.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/FileSystem/Bookmark.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Media/MediaAsset.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "TestSupport/MediaFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <random>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int benchQuotations = 2000;
constexpr double benchSeconds = 600;

// Two hours of 640 × 360 MPEG-4 at 25 frames a second with a key frame every 2 s and 48 kHz
// stereo AAC: a backdrop whose hue turns every second and two squares that move every frame, so
// that every frame of a group differs and decoding up to a frame costs what it costs in a
// recording.
const QString &twoHourVideo()
{
    static const QString path
        = benchMediaFile(u"two-hours-640x360-25fps.mp4"_s, [](const QString &partial) {
              TavrelTest::VideoTrackSpec picture;
              picture.width = 640;
              picture.height = 360;
              picture.framesPerSecond = 25;
              picture.keyFrameInterval = 50;
              picture.seconds = 7200;
              picture.paint = [](int index, QImage &image) {
                  image.fill(QColor::fromHsv(index / 25 * 7 % 360, 120, 190));
                  QPainter painter(&image);
                  painter.fillRect(QRect(index * 4 % 544, 132, 96, 96), Qt::white);
                  painter.fillRect(QRect(300, index * 3 % 312, 48, 48), QColor(30, 30, 40));
              };
              return TavrelTest::writeMediaFile(partial, { picture }, { benchTwoHourSound() });
          });
    return path;
}

struct MediaEditorBenchProject
{
    BenchProjectStores stores;
    BenchProject controller;
    VKTDocument *document = nullptr;
    bool ready = false;

    // A stored 10-minute clip, or the file at \a linkedFile linked, with \a quotations spread
    // over \a seconds.
    explicit MediaEditorBenchProject(const QString &linkedFile = QString(),
                                     int quotations = benchQuotations,
                                     double seconds = benchSeconds)
    {
        if (!stores.open())
            return;
        QByteArray bytes;
        if (linkedFile.isEmpty()) {
            const QString clip = stores.folder.filePath(u"clip.mp4"_s);
            TavrelTest::VideoTrackSpec picture;
            picture.width = 160;
            picture.height = 90;
            picture.framesPerSecond = 5;
            picture.seconds = seconds;
            TavrelTest::AudioTrackSpec sound;
            sound.encoder = u"aac"_s;
            sound.sampleRate = 8000;
            sound.seconds = seconds;
            if (const QString failed = TavrelTest::writeMediaFile(clip, { picture }, { sound });
                !failed.isEmpty()) {
                qWarning("the bench video was not written: %s", qPrintable(failed));
                return;
            }
            QFile file(clip);
            if (!file.open(QIODevice::ReadOnly))
                return;
            bytes = file.readAll();
        } else {
            // A linked file: the stored content is a stand-in, the editor reads the link's file.
            bytes = QFileInfo(linkedFile).fileName().toUtf8();
        }
        VKTManagedObjectContext *context = stores.project.get();
        auto *project = VKTProject::insertInManagedObjectContext(context);
        project->setName(u"Bench"_s);
        document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setName(u"Recording"_s);
        document->setRendererType(VKTRendererTypeVideo);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            bytes, QString(), u"public.mpeg-4"_s, stores.library.get()));
        document->setMedium(medium);
        if (!linkedFile.isEmpty()) {
            const std::optional<Platform::Bookmark> bookmark
                = Platform::Bookmark::create(linkedFile);
            if (!bookmark || !medium->contentHandle())
                return;
            medium->contentHandle()->mainContent()->setLinkData(bookmark->data());
        }
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        for (int i = 0; i < quotations; ++i) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(quint64(i + 1));
            // Spread over the medium, 1 to 20 s long, overlapping.
            const qint64 start = qint64(i) * qint64(seconds * 10000) / quotations;
            const VKTTimeLocator locator(Platform::MediaTimeRange(
                Platform::MediaTime::make(start, 10000),
                Platform::MediaTime::make(10000 + (i * 7919) % 190000, 10000)));
            quotation->setLocatorObject(&locator);
        }
        context->processPendingChanges();
        ready = true;
    }
};

VKTMultimediaDocumentEditorArea *readyEditor(MediaEditorBenchProject &project,
                                             std::unique_ptr<Platform::Window> &window)
{
    Platform::Error error;
    VKTMultimediaDocumentEditorArea *editor
        = VKTMultimediaDocumentEditorArea::make(project.document, &project.controller, &error);
    if (!editor) {
        qWarning("no editor: %s", qPrintable(error.localizedDescription()));
        return nullptr;
    }
    window = std::make_unique<Platform::Window>();
    auto *host = new VKTAreaHost(QRect(0, 0, 1200, 800));
    window->setContentView(host);
    window->resize(1200, 800);
    host->setArea(editor);
    window->show();
    if (!benchPumpUntil([&] {
            return editor->viewInstalled() && editor->isReady() && editor->duration().isNumeric();
        }))
        return nullptr;
    benchPumpUntil([] { return false; }, 500);
    return editor;
}

// One playhead step of the 1/60-s observer: the placement of the window of time for a new time
// and the repaint of what it moved, against the 4 ms the frame leaves it.
void BM_MediaEditorPlayheadStepWith2000Quotations(benchmark::State &state)
{
    MediaEditorBenchProject project;
    std::unique_ptr<Platform::Window> window;
    VKTMultimediaDocumentEditorArea *editor
        = project.ready ? readyEditor(project, window) : nullptr;
    if (!editor) {
        state.SkipWithError("no editor on the bench video");
        return;
    }
    qint64 tenThousandths = 100 * 10000;
    double total = 0;
    double placing = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        tenThousandths += 10000 / 60;
        QElapsedTimer clock;
        clock.start();
        editor->setCurrentTime(Platform::MediaTime::make(tenThousandths, 10000));
        editor->updateTime();
        placing += double(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        total += double(clock.nsecsElapsed()) / 1e6;
        ++steps;
    }
    // The editor's own placement apart from the repaint it causes.
    state.counters["place_ms"] = placing / double(std::max<qint64>(1, steps));
    state.counters["step_ms"] = total / double(std::max<qint64>(1, steps));
    state.counters["limit_ms"] = 4.0;
    state.counters["ratio"] = state.counters["step_ms"] / 4.0;
    state.counters["ratio_limit"] = 1.0;
    delete editor;
}
BENCHMARK(BM_MediaEditorPlayheadStepWith2000Quotations)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

// One zoom step of the margin (in, then out again) with its repaint, against a frame of 16 ms.
void BM_MediaEditorZoomStepWith2000Quotations(benchmark::State &state)
{
    MediaEditorBenchProject project;
    std::unique_ptr<Platform::Window> window;
    VKTMultimediaDocumentEditorArea *editor
        = project.ready ? readyEditor(project, window) : nullptr;
    if (!editor) {
        state.SkipWithError("no editor on the bench video");
        return;
    }
    double total = 0;
    qint64 steps = 0;
    bool in = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (in)
            editor->zoomIn(nullptr);
        else
            editor->zoomOut(nullptr);
        in = !in;
        QCoreApplication::processEvents();
        total += double(clock.nsecsElapsed()) / 1e6;
        ++steps;
    }
    state.counters["step_ms"] = total / double(std::max<qint64>(1, steps));
    state.counters["limit_ms"] = 16.0;
    state.counters["ratio"] = state.counters["step_ms"] / 16.0;
    state.counters["ratio_limit"] = 1.0;
    delete editor;
}
BENCHMARK(BM_MediaEditorZoomStepWith2000Quotations)->Unit(benchmark::kMillisecond)->Iterations(40);

// --- The 2-hour video -------------------------------------------------------------------------

constexpr double twoHours = 7200;

double millisecondsOf(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double meanOf(const std::vector<double> &values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / double(values.size());
}

// The size in device pixels the player view decodes its still pictures at.
Platform::Size stillSizeOf(const Platform::PlayerView *view)
{
    const double ratio = view->devicePixelRatioF();
    return Platform::Size(std::max(1.0, std::ceil(view->width() * ratio)),
                          std::max(1.0, std::ceil(view->height() * ratio)));
}

// The exact frame of \a asset at \a time at \a size read alone, on the global queue as the
// player view reads its stills (the main thread's allocations differ); \a milliseconds gets the
// time of the read itself.
QImage frameAlone(const Platform::MediaAsset &asset, const Platform::MediaTime &time,
                  const Platform::Size &size, double *milliseconds)
{
    QImage image;
    double spent = 0;
    std::atomic_bool done = false;
    Platform::DispatchQueue::global().async([&] {
        QElapsedTimer clock;
        clock.start();
        image = asset.frameImageAtTime(time, true, std::chrono::seconds(10), size);
        spent = millisecondsOf(clock);
        done.store(true);
    });
    benchPumpUntil([&] { return done.load(); });
    *milliseconds = spent;
    return image;
}

// Counts the pictures the editor's player view shows: a new picture counts once the view has
// painted it (the pump that sees the count has run that paint).
class ShownPictures : public QObject
{
public:
    ShownPictures() = default;
    explicit ShownPictures(Platform::PlayerView *view) { watch(view); }

    void watch(Platform::PlayerView *view)
    {
        if (!view || view == m_view)
            return;
        m_view = view;
        QObject::connect(view, &Platform::PlayerView::imageChanged, this,
                         [this] { m_awaitingPaint = true; });
        view->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::Paint && m_awaitingPaint) {
            m_awaitingPaint = false;
            ++count;
        }
        return false;
    }

private:
    Platform::PlayerView *m_view = nullptr;
    bool m_awaitingPaint = false;
};

// The editor on the 2-hour video ready with its first picture; unless \a duringWaveform, its
// waveform's first pass ended (the steps measured alone, not beside the decoding of two hours of
// sound); null, with the benchmark skipped, when there is none.
VKTMultimediaDocumentEditorArea *readyTwoHourEditor(benchmark::State &state,
                                                    MediaEditorBenchProject &project,
                                                    std::unique_ptr<Platform::Window> &window,
                                                    bool duringWaveform = false)
{
    VKTMultimediaDocumentEditorArea *editor
        = project.ready ? readyEditor(project, window) : nullptr;
    if (!editor) {
        state.SkipWithError("no editor on the bench video");
        return nullptr;
    }
    if (const std::shared_ptr<VKTAudioWaveformGenerator> &generator = editor->waveformGenerator();
        generator && !duringWaveform)
        benchPumpUntil([&] { return generator->didFinishReadingAsset(); }, 300000);
    if (!benchPumpUntil([&] { return !editor->playerView()->currentImage().isNull(); })) {
        state.SkipWithError("no first picture of the bench video");
        return nullptr;
    }
    return editor;
}

// The editor paused at \a seconds, its display there.
void pauseAt(VKTMultimediaDocumentEditorArea *editor, qint64 seconds)
{
    bool sought = false;
    editor->seekPlayer(Platform::MediaTime::make(seconds * 10000, 10000),
                       [&](bool) { sought = true; });
    benchPumpUntil([&] { return sought; });
    editor->setCurrentTime(editor->player()->currentTime());
    editor->updateTime();
}

// Opening the editor on the linked 2-hour video to its first picture (the still of the
// playhead's time), the waveform filling in afterwards. Every opening is the first of the
// session: no asset of the file is kept and the waveform has no cache file. Beside it, the
// asset alone: a new asset's exact frame at 0 at the view's size, and a new asset's measured
// duration (which the first picture does not wait for).
void BM_MediaEditorOpenTwoHourVideo(benchmark::State &state)
{
    const QString &file = twoHourVideo();
    MediaEditorBenchProject project(file, int(state.range(0)), twoHours);
    if (!project.ready) {
        state.SkipWithError("no bench project");
        return;
    }
    const QString cache = VKTDocumentView::waveformCacheURL(project.document).toLocalFile();
    std::vector<double> openings;
    std::vector<double> installedAt;
    std::vector<double> readyAt;
    std::vector<double> durationAt;
    Platform::Size stillSize(1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        VKTAVURLAssetCache::sharedCache().setDictionary({});
        if (!cache.isEmpty())
            QFile::remove(cache);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        Platform::Error error;
        VKTMultimediaDocumentEditorArea *editor
            = VKTMultimediaDocumentEditorArea::make(project.document, &project.controller, &error);
        if (!editor) {
            state.SkipWithError("no editor on the bench video");
            break;
        }
        auto window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 1200, 800));
        window->setContentView(host);
        window->resize(1200, 800);
        host->setArea(editor);
        window->show();
        // Where the time goes: the view installed, the player's item ready, the duration known
        // (-1 while the duration is not known at the first picture).
        double installed = -1;
        double ready = -1;
        double duration = -1;
        ShownPictures shownPictures;
        const auto note = [&](double &at, bool reached) {
            if (at < 0 && reached)
                at = millisecondsOf(clock);
        };
        const bool shown = benchPumpUntil(
            [&] {
                note(installed, editor->viewInstalled());
                note(ready, editor->isReady());
                note(duration, editor->duration().isNumeric());
                shownPictures.watch(editor->playerView());
                return shownPictures.count > 0;
            },
            30000);
        openings.push_back(millisecondsOf(clock));
        installedAt.push_back(installed);
        readyAt.push_back(ready);
        durationAt.push_back(duration);
        state.PauseTiming();
        if (!shown)
            state.SkipWithError("no first picture");
        stillSize = stillSizeOf(editor->playerView());
        // This opening's waveform pass ends before the next opening.
        if (const std::shared_ptr<VKTAudioWaveformGenerator> generator
            = editor->waveformGenerator()) {
            generator->cancelReading();
            benchPumpUntil([&] { return !generator->isReadingAsset(); }, 30000);
        }
        host->setArea(nullptr);
        delete editor;
        window.reset();
        benchPumpUntil([] { return false; }, 200);
        state.ResumeTiming();
    }
    // The asset alone, on a new asset each time: its first frame, and its measured duration.
    std::vector<double> firstFrame;
    std::vector<double> measuredDuration;
    for (int i = 0; i < 3; ++i) {
        double spent = 0;
        const QImage first = frameAlone(Platform::MediaAsset(QUrl::fromLocalFile(file), true),
                                        Platform::MediaTime::zero(), stillSize, &spent);
        firstFrame.push_back(spent);
        benchmark::DoNotOptimize(first.constBits());
        QElapsedTimer clock;
        clock.start();
        std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(file), true)->duration();
        measuredDuration.push_back(millisecondsOf(clock));
    }
    state.counters["open_ms"] = meanOf(openings);
    state.counters["open_max_ms"] = *std::max_element(openings.begin(), openings.end());
    state.counters["installed_ms"] = meanOf(installedAt);
    state.counters["ready_ms"] = meanOf(readyAt);
    // The openings whose duration was known before their first picture, and when.
    std::vector<double> known;
    std::copy_if(durationAt.begin(), durationAt.end(), std::back_inserter(known),
                 [](double at) { return at >= 0; });
    state.counters["duration_before_picture"] = double(known.size());
    state.counters["duration_ms"] = meanOf(known);
    state.counters["asset_first_frame_ms"] = medianOf(firstFrame);
    state.counters["asset_duration_ms"] = medianOf(measuredDuration);
    state.counters["limit_ms"] = 1000.0;
    state.counters["ratio"] = state.counters["open_ms"] / 1000.0;
    state.counters["ratio_limit"] = 1.0;
}
BENCHMARK(BM_MediaEditorOpenTwoHourVideo)
    ->Arg(0)
    ->Arg(benchQuotations)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Scrubbing the 2-hour video: 50 drag steps of the scrubber at random places (a press, then
// moves with the button held), each timed from the step to its frame shown in the picture,
// against the asset's exact frame of the same times alone at the same size, read after each
// step. "same_frames" counts the steps whose picture is that frame. Argument 1: the steps run
// while the waveform's first pass decodes the sound ("waveform_busy" steps of them did).
void BM_MediaEditorScrubTwoHourVideo(benchmark::State &state)
{
    MediaEditorBenchProject project(twoHourVideo(), benchQuotations, twoHours);
    std::unique_ptr<Platform::Window> window;
    VKTMultimediaDocumentEditorArea *editor
        = readyTwoHourEditor(state, project, window, state.range(0) == 1);
    if (!editor)
        return;
    VKTMediaScrubberView *scrubber = editor->scrubber();
    Platform::PlayerView *picture = editor->playerView();
    ShownPictures shownPictures(picture);
    const Platform::Size stillSize = stillSizeOf(picture);
    std::mt19937 random(73);
    std::uniform_int_distribution<int> places(0, std::max(0, scrubber->width() - 1));
    std::vector<double> steps;
    std::vector<double> seeks;
    std::vector<double> alone;
    int sameFrames = 0;
    int waveformBusy = 0;
    QElapsedTimer clock;
    // When the player reports the new time without a picture (the still is asked for then).
    double reported = 0;
    QObject receiver;
    QObject::connect(editor->player(), &Platform::MediaPlayer::positionMovedWithoutPicture,
                     &receiver, [&] { reported = millisecondsOf(clock); });
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const QPointF at(places(random), scrubber->height() / 2.0);
            const int before = shownPictures.count;
            clock.start();
            QMouseEvent event(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, at,
                              scrubber->mapToGlobal(at), i == 0 ? Qt::LeftButton : Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(scrubber, &event);
            if (!benchPumpUntil([&] { return shownPictures.count > before; }, 10000)) {
                state.SkipWithError("a step showed no frame");
                break;
            }
            steps.push_back(millisecondsOf(clock));
            seeks.push_back(reported);
            if (editor->waveformGenerator() && editor->waveformGenerator()->isReadingAsset())
                ++waveformBusy;
            state.PauseTiming();
            const Platform::MediaTime time = editor->player()->currentTime();
            const QImage shown = picture->currentImage();
            double spent = 0;
            const QImage exact = frameAlone(*editor->asset(), time, stillSize, &spent);
            alone.push_back(spent);
            sameFrames += shown == exact ? 1 : 0;
            // The step's seek and what it set going end before the next step.
            benchPumpUntil([] { return false; }, 20);
            state.ResumeTiming();
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0),
                            scrubber->mapToGlobal(QPointF(0, 0)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(scrubber, &release);
    }
    state.counters["step_median_ms"] = medianOf(steps);
    state.counters["step_mean_ms"] = meanOf(steps);
    state.counters["step_max_ms"]
        = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    state.counters["median_limit_ms"] = 100.0;
    state.counters["seek_mean_ms"] = meanOf(seeks);
    state.counters["alone_median_ms"] = medianOf(alone);
    state.counters["alone_mean_ms"] = meanOf(alone);
    state.counters["ratio"] = meanOf(alone) > 0 ? meanOf(steps) / meanOf(alone) : 0;
    state.counters["ratio_limit"] = 1.3;
    state.counters["same_frames"] = sameFrames;
    state.counters["steps"] = double(steps.size());
    state.counters["waveform_busy"] = waveformBusy;
    delete editor;
}
BENCHMARK(BM_MediaEditorScrubTwoHourVideo)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One drag step of the end handle of a quotation of the 2-hour video (among 2,000), each to
// the screen: the handle, labels and shadow range placed and repainted, against a frame of
// 16 ms. The frame preview beside the handle comes later from its own decoding.
void BM_MediaEditorHandleDragStepOnTwoHourVideo(benchmark::State &state)
{
    MediaEditorBenchProject project(twoHourVideo(), benchQuotations, twoHours);
    std::unique_ptr<Platform::Window> window;
    VKTMultimediaDocumentEditorArea *editor = readyTwoHourEditor(state, project, window);
    if (!editor)
        return;
    // Paused at 100 s, the quotation from 100.8 s selected with its handles.
    pauseAt(editor, 100);
    VKTQuotation *quotation = nullptr;
    for (VKTQuotation *candidate : project.document->layers().first()->quotations())
        if (candidate->numberValue() == 29)
            quotation = candidate;
    editor->startEditingQuotation(quotation);
    benchPumpUntil([] { return false; }, 300);
    VKTMultimediaResizingHandleView *end = editor->quotationEditBottomHandle();
    if (!quotation || !end || !end->isVisible()) {
        state.SkipWithError("no handle shown");
        delete editor;
        return;
    }
    const double endSeconds = editor->editTimeRange().end().seconds();
    const auto handleYOf = [&](double seconds) {
        VKTMarginView *margin = editor->marginView();
        const double pps = editor->pixelsPerSecond();
        const double marginY = (seconds - margin->scrollLocation() / pps) * pps;
        return static_cast<Platform::View *>(editor->view())
            ->convertPointFromView(Platform::Point(0, marginY), margin)
            .y;
    };
    std::vector<double> steps;
    int i = 0;
    for (auto _ : state) {
        // Two points at a time down and up again over about 3 s.
        const double seconds = endSeconds + 0.2 * double(i % 16 < 8 ? i % 8 : 8 - i % 8);
        ++i;
        const double y = handleYOf(seconds);
        QElapsedTimer clock;
        clock.start();
        end->dragTo(y);
        QCoreApplication::processEvents();
        steps.push_back(millisecondsOf(clock));
    }
    state.counters["step_ms"] = meanOf(steps);
    state.counters["step_median_ms"] = medianOf(steps);
    state.counters["step_max_ms"] = *std::max_element(steps.begin(), steps.end());
    state.counters["limit_ms"] = 16.0;
    state.counters["ratio"] = state.counters["step_ms"] / 16.0;
    state.counters["ratio_limit"] = 1.0;
    editor->endEditingQuotation();
    delete editor;
}
BENCHMARK(BM_MediaEditorHandleDragStepOnTwoHourVideo)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(80);

// A key seek on the 2-hour video (Down Arrow, pressed and released: the window of time's
// twentieth later): to the screen, the time label, playhead, margin and scrubber placed and
// repainted, against a frame of 16 ms; and the picture of the new time, which is the asset's
// exact frame decoded off the main thread, against that decoding alone.
void BM_MediaEditorKeySeekOnTwoHourVideo(benchmark::State &state)
{
    MediaEditorBenchProject project(twoHourVideo(), benchQuotations, twoHours);
    std::unique_ptr<Platform::Window> window;
    VKTMultimediaDocumentEditorArea *editor = readyTwoHourEditor(state, project, window);
    if (!editor)
        return;
    pauseAt(editor, 100);
    benchPumpUntil([] { return false; }, 300);
    Platform::PlayerView *picture = editor->playerView();
    ShownPictures shownPictures(picture);
    const Platform::Size stillSize = stillSizeOf(picture);
    std::vector<double> display;
    std::vector<double> pictures;
    std::vector<double> alone;
    for (auto _ : state) {
        const QString before = editor->positionLabel()->text();
        const int picturesBefore = shownPictures.count;
        QElapsedTimer clock;
        clock.start();
        editor->handleKey(Qt::Key_Down, QString(), true, false);
        editor->handleKey(Qt::Key_Down, QString(), false, false);
        if (!benchPumpUntil([&] { return editor->positionLabel()->text() != before; }, 10000)) {
            state.SkipWithError("the key moved no time");
            break;
        }
        QCoreApplication::processEvents();
        display.push_back(millisecondsOf(clock));
        benchPumpUntil([&] { return shownPictures.count > picturesBefore; }, 10000);
        pictures.push_back(millisecondsOf(clock));
        state.PauseTiming();
        double spent = 0;
        const QImage exact
            = frameAlone(*editor->asset(), editor->player()->currentTime(), stillSize, &spent);
        alone.push_back(spent);
        benchmark::DoNotOptimize(exact.constBits());
        state.ResumeTiming();
    }
    state.counters["display_ms"] = meanOf(display);
    state.counters["display_max_ms"]
        = display.empty() ? 0 : *std::max_element(display.begin(), display.end());
    state.counters["limit_ms"] = 16.0;
    state.counters["ratio"] = state.counters["display_ms"] / 16.0;
    state.counters["ratio_limit"] = 1.0;
    state.counters["picture_ms"] = meanOf(pictures);
    state.counters["picture_alone_ms"] = meanOf(alone);
    state.counters["picture_ratio"] = meanOf(alone) > 0 ? meanOf(pictures) / meanOf(alone) : 0;
    delete editor;
}
BENCHMARK(BM_MediaEditorKeySeekOnTwoHourVideo)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
