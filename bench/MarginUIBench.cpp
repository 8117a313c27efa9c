// The overlay view with 4,000 text overlays of three line rectangles each (offscreen). Laid over a
// window-sized visible part (800 x 600) of the document, as its owner lays it: the first full
// update (views made only for the overlays near what shows) and a scroll by a page (the views of
// the overlays coming in made, those gone out dropped), beside their goals (50 ms for a full
// update, 16 ms for a scroll step, a frame at 60 per second). With the whole document in view
// (12,000 drawing views): the first full update, a full update with nothing changed (every view
// reused, nothing set), an update after every overlay moved by one line, and the hit test of one
// mouse move; each beside its goal (50 ms for a full update, 1 ms for a hit test). Both first
// updates also beside as many plain views as the whole document has, made alone
// ("plain_views_ms"), the least making all of them costs.
//
// The margin in an offscreen window over a generated document of 5,000 quotations with two codes
// each, 30 % of them overlapping the next: the first collection, layout and frame pass (150 ms)
// with the memory it adds, a frame pass on a scroll step (2 ms), one coding added to a shown
// quotation from the context's change to the repainted margin (50 ms; also after scrolling from
// end to end), and a code shown on 1,000 labels renamed (one collection, 50 ms).

#include "BenchProjectStores.h"
#include "BenchWidgetsMain.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTMarginContentView.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/LinedDocument.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

using Platform::Point;
using Platform::Rect;

namespace {

constexpr int Overlays = 4000;
constexpr int LineLength = 10;

class Document : public VKTOverlayViewDataSource
{
public:
    QList<Rect> overlayRectsForRange(VKTOverlayView *, const QVariant &range, quint64) override
    {
        const VKTNaturalRange r = VKTNaturalRangeBoxing::naturalRangeValue(range);
        return LinedDocument::rectsForRange(r.location, r.length, LineLength);
    }
    QVariant startPositionForRange(VKTOverlayView *, const QVariant &range) override
    {
        return qint64(VKTNaturalRangeBoxing::naturalRangeValue(range).location);
    }
    QVariant endPositionForRange(VKTOverlayView *, const QVariant &range) override
    {
        const VKTNaturalRange r = VKTNaturalRangeBoxing::naturalRangeValue(range);
        return qint64(r.location + r.length);
    }
};

constexpr double DocumentHeight = double(Overlays) * 60;

VKTOverlayList makeOverlays()
{
    VKTOverlayList overlays;
    for (int i = 0; i < Overlays; ++i) {
        auto overlay = std::make_shared<VKTTextOverlay>();
        // Three lines each: 5 characters, a full line, 5 characters.
        overlay->setNaturalRange(VKTNaturalRangeMake(quint64(i) * 30 + 5, 20));
        overlays.append(overlay);
    }
    return overlays;
}

// The whole document in view.
struct Scene
{
    Scene()
    {
        view.setFlipped(true);
        view.setDataSource(&document);
        view.setLocationRect(Rect(0, 0, 100, DocumentHeight));
        view.setOverlays(overlays);
    }
    Document document;
    WZView host { Rect(0, 0, 100, DocumentHeight) };
    VKTOverlayView view { Rect(0, 0, 100, DocumentHeight), &host };
    VKTOverlayList overlays = makeOverlays();
};

// As the text view lays it: the view as large as the visible part, its location rectangle the
// part of the document shown, here from the middle on.
constexpr double VisibleWidth = 800;
constexpr double VisibleHeight = 600;

struct WindowScene
{
    WindowScene()
    {
        view.setFlipped(true);
        view.setDataSource(&document);
        view.setLocationRect(Rect(0, top, VisibleWidth, VisibleHeight));
        view.setOverlays(overlays);
    }
    double top = DocumentHeight / 2;
    Document document;
    WZView host { Rect(0, 0, VisibleWidth, VisibleHeight) };
    VKTOverlayView view { Rect(0, 0, VisibleWidth, VisibleHeight), &host };
    VKTOverlayList overlays = makeOverlays();
};

// The least a view per rectangle costs: as many plain views made in a host of the same size at
// their frames, and nothing else.
double plainViewsMilliseconds()
{
    WZView host { Rect(0, 0, 100, DocumentHeight) };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Overlays * 3; ++i)
        new WZView(Rect(0, double(i) * 20, 100, 20), &host);
    return double(timer.nsecsElapsed()) / 1e6;
}

qsizetype drawingViews(const VKTOverlayView &view)
{
    return view.blendedViewsContainerView()->subviews().size();
}

void BM_OverlayFirstUpdate(benchmark::State &state)
{
    double plainViews = 0;
    qsizetype views = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<WindowScene>();
        state.ResumeTiming();
        scene->view.updateView();
        state.PauseTiming();
        views = drawingViews(scene->view);
        scene.reset();
        plainViews += plainViewsMilliseconds();
        state.ResumeTiming();
    }
    state.counters["views"] = double(views);
    state.counters["plain_views_ms"] = plainViews / double(state.iterations());
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_OverlayFirstUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);

// A page down: the location rectangle moves by the visible height and the update it schedules
// runs (as the coalesced update does at the end of the turn).
void BM_OverlayScrollStep(benchmark::State &state)
{
    WindowScene scene;
    scene.view.updateView();
    double top = scene.top;
    for (auto _ : state) {
        top = top + 2 * VisibleHeight > DocumentHeight ? 0 : top + VisibleHeight;
        scene.view.setLocationRect(Rect(0, top, VisibleWidth, VisibleHeight));
        scene.view.updateView();
    }
    state.counters["views"] = double(drawingViews(scene.view));
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_OverlayScrollStep)->Unit(benchmark::kMillisecond);

void BM_OverlayFirstUpdateAllInView(benchmark::State &state)
{
    double plainViews = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->view.updateView();
        state.PauseTiming();
        scene.reset();
        plainViews += plainViewsMilliseconds();
        state.ResumeTiming();
    }
    state.counters["views"] = Overlays * 3;
    state.counters["plain_views_ms"] = plainViews / double(state.iterations());
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_OverlayFirstUpdateAllInView)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OverlayUpdateUnchanged(benchmark::State &state)
{
    Scene scene;
    scene.view.updateView();
    for (auto _ : state)
        scene.view.updateView();
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_OverlayUpdateUnchanged)->Unit(benchmark::kMillisecond);

void BM_OverlayUpdateAllMoved(benchmark::State &state)
{
    Scene scene;
    scene.view.updateView();
    quint64 shift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shift = (shift + LineLength) % (2 * LineLength);
        for (int i = 0; i < Overlays; ++i)
            static_cast<VKTTextOverlay *>(scene.overlays[i].get())
                ->setNaturalRange(VKTNaturalRangeMake(quint64(i) * 30 + 5 + shift, 20));
        state.ResumeTiming();
        scene.view.updateView();
    }
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_OverlayUpdateAllMoved)->Unit(benchmark::kMillisecond);

void BM_OverlayHitTest(benchmark::State &state)
{
    Scene scene;
    scene.view.updateView();
    double y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.view.overlaysForLocationPoint(Point(55, y)));
        y = std::fmod(y + 997, DocumentHeight);
    }
    state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_OverlayHitTest)->Unit(benchmark::kMicrosecond);

// --- The margin -----------------------------------------------------------------------------

constexpr int Quotations = 5000;
constexpr double Spacing = 40;

class Extents : public VKTMarginViewDataSource
{
public:
    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *, VKTQuotation *q) override
    {
        return ranges.value(q);
    }
    const void *projectController(VKTMarginView *) override { return nullptr; }
    QHash<VKTQuotation *, VKTLocationRange> ranges;
};

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

struct MarginScene
{
    MarginScene()
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        if (!stores.open())
            return;
        auto *project = stores.project.get();
        auto *document = VKTDocument::insertInManagedObjectContext(project);
        document->setNumberValue(1);
        auto *layer = VKTLayer::insertInManagedObjectContext(project);
        layer->setDocument(document);
        for (int c = 0; c < 50; ++c) {
            auto *tag = VKTTag::insertInManagedObjectContext(project);
            tag->setName(QStringLiteral("Code %1").arg(c));
            codes.append(tag);
        }
        for (int i = 0; i < Quotations; ++i) {
            auto *q = VKTQuotation::insertInManagedObjectContext(project);
            q->setLayer(layer);
            q->setNumberValue(quint64(i + 1));
            const double from = i * Spacing;
            // Three in ten reach into the next one.
            extents.ranges.insert(q, { from, from + (i % 10 < 3 ? 1.5 : 0.75) * Spacing });
            // Code 0 is on the first 1,000 quotations, so renaming it touches 1,000 labels.
            for (VKTTag *tag : { codes[i < 1000 ? 0 : 1 + i % 49], codes[1 + (i + 7) % 49] }) {
                auto *link = VKTTagQuotationLink::insertInManagedObjectContext(project);
                link->setSource(tag);
                link->setTarget(q);
            }
            quotations.append(q);
        }
        project->processPendingChanges();
        content = new WZView(Rect(0, 0, 300, 800));
        margin = new VKTMarginView(Rect(0, 0, 300, 800));
        content->addSubview(margin);
        margin->setFlipped(true);
        margin->setManagedObjectContext(stores.project);
        margin->setDataSource(&extents);
        margin->setLocationRange({ 0, Quotations * Spacing });
        margin->setScrollRange({ 0, Quotations * Spacing });
        window.setContentView(content);
        window.resize(300, 800);
        window.show();
        while (!margin->isInstalled())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    ~MarginScene() { window.close(); }

    // Collection, layout and frame pass of every quotation, as the first turn after opening.
    void load()
    {
        margin->setQuotations(quotations);
        margin->updateAnnotationViewsInvocation()->invoke();
    }

    BenchProjectStores stores;
    Extents extents;
    QList<VKTTag *> codes;
    QList<VKTQuotation *> quotations;
    Platform::Window window;
    WZView *content = nullptr;
    VKTMarginView *margin = nullptr;
};

void BM_MarginFirstCollection(benchmark::State &state)
{
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<MarginScene>();
        const double before = residentMegabytes();
        state.ResumeTiming();
        scene->load();
        state.PauseTiming();
        added = std::max(added, residentMegabytes() - before);
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 150;
    state.counters["memory_added_MB"] = added;
}
BENCHMARK(BM_MarginFirstCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarginScrollStep(benchmark::State &state)
{
    MarginScene scene;
    scene.load();
    double y = 0;
    const auto children = scene.margin->documentView()->children().size();
    for (auto _ : state) {
        y = y > 100000 ? 0 : y + 10;
        // The clip view's bounds notification runs the frame pass.
        scene.margin->clipView()->scrollToPoint({ 0, y });
    }
    state.counters["goal_ms"] = 2;
    state.counters["views_made"]
        = double(scene.margin->documentView()->children().size() - children);
}
BENCHMARK(BM_MarginScrollStep)->Unit(benchmark::kMillisecond);

void BM_MarginCodingAdded(benchmark::State &state)
{
    MarginScene scene;
    scene.load();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VKTQuotation *q = scene.quotations[i++ % 10];
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(scene.stores.project.get());
        link->setSource(scene.codes[40 + i % 9]);
        link->setTarget(q);
        state.ResumeTiming();
        scene.stores.project->processPendingChanges();
        scene.margin->updateAnnotationViewsInvocation()->invoke();
        scene.margin->repaint();
        state.PauseTiming();
        scene.stores.project->deleteObject(link);
        scene.stores.project->processPendingChanges();
        scene.margin->updateAnnotationViewsInvocation()->invoke();
        // The turn of the event loop that follows deletes the views the change dropped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_MarginCodingAdded)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same after the margin was scrolled from end to end, which made the views of every bar.
void BM_MarginCodingAddedAfterScrolling(benchmark::State &state)
{
    MarginScene scene;
    scene.load();
    // Each scroll step is one turn of the event loop in the program: the views the step dropped
    // are deleted before the next one comes.
    for (double y = 0; y < Quotations * Spacing; y += 400) {
        scene.margin->clipView()->scrollToPoint({ 0, y });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    scene.margin->clipView()->scrollToPoint({ 0, 0 });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VKTQuotation *q = scene.quotations[i++ % 10];
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(scene.stores.project.get());
        link->setSource(scene.codes[40 + i % 9]);
        link->setTarget(q);
        state.ResumeTiming();
        scene.stores.project->processPendingChanges();
        scene.margin->updateAnnotationViewsInvocation()->invoke();
        scene.margin->repaint();
        state.PauseTiming();
        scene.stores.project->deleteObject(link);
        scene.stores.project->processPendingChanges();
        scene.margin->updateAnnotationViewsInvocation()->invoke();
        // The turn of the event loop that follows deletes the views the change dropped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_MarginCodingAddedAfterScrolling)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MarginCodeRenamed(benchmark::State &state)
{
    MarginScene scene;
    scene.load();
    int i = 0;
    quint64 collections = 0;
    for (auto _ : state) {
        const quint64 before = scene.margin->counters().collections;
        scene.codes[0]->setName(QStringLiteral("Renamed %1").arg(++i));
        scene.stores.project->processPendingChanges();
        // The turn that follows: the one scheduled collection runs.
        QCoreApplication::processEvents();
        collections = scene.margin->counters().collections - before;
    }
    state.counters["goal_ms"] = 50;
    state.counters["collections"] = double(collections);
}
BENCHMARK(BM_MarginCodeRenamed)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
