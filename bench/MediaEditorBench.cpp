// The media editor's playhead and zoom with many quotations in the margin: one time update of
// the 1/60-s observer (the editor's placement and the repaint it causes) and one zoom step,
// each against the frame it must fit in, with 2,000 quotations on a 10-minute video.

#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWidgetsMain.h"

#include "MediaUI/VKTMultimediaDocumentEditorArea.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Error.h"
#include "Positions/VKTTimeLocator.h"
#include "TestSupport/MediaFixtures.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int benchQuotations = 2000;
constexpr double benchSeconds = 600;

struct MediaEditorBenchProject
{
    BenchProjectStores stores;
    BenchProject controller;
    VKTDocument *document = nullptr;
    bool ready = false;

    MediaEditorBenchProject()
    {
        if (!stores.open())
            return;
        const QString clip = stores.folder.filePath(u"clip.mp4"_s);
        TavrelTest::VideoTrackSpec picture;
        picture.width = 160;
        picture.height = 90;
        picture.framesPerSecond = 5;
        picture.seconds = benchSeconds;
        TavrelTest::AudioTrackSpec sound;
        sound.encoder = u"aac"_s;
        sound.sampleRate = 8000;
        sound.seconds = benchSeconds;
        if (const QString failed = TavrelTest::writeMediaFile(clip, { picture }, { sound });
            !failed.isEmpty()) {
            qWarning("the bench video was not written: %s", qPrintable(failed));
            return;
        }
        QFile file(clip);
        if (!file.open(QIODevice::ReadOnly))
            return;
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
            file.readAll(), QString(), u"public.mpeg-4"_s, stores.library.get()));
        document->setMedium(medium);
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        for (int i = 0; i < benchQuotations; ++i) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(quint64(i + 1));
            // Spread over the medium, 1 to 20 s long, overlapping.
            const qint64 start = qint64(i) * qint64(benchSeconds * 10000) / benchQuotations;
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

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
