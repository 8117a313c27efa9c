// The overlay view with 4,000 text overlays of three line rectangles each (offscreen): the first
// full update (12,000 drawing views made), a full update with nothing changed (every view reused,
// nothing set), an update after every overlay moved by one line, and the hit test of one mouse
// move; each beside its goal (50 ms for a full update, 1 ms for a hit test).

#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "TestSupport/LinedDocument.h"

#include <benchmark/benchmark.h>

#include <QApplication>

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

struct Scene
{
    Scene()
    {
        view.setFlipped(true);
        view.setDataSource(&document);
        view.setLocationRect(Rect(0, 0, 100, double(Overlays) * 60));
        for (int i = 0; i < Overlays; ++i) {
            auto overlay = std::make_shared<VKTTextOverlay>();
            // Three lines each: 5 characters, a full line, 5 characters.
            overlay->setNaturalRange(VKTNaturalRangeMake(quint64(i) * 30 + 5, 20));
            overlays.append(overlay);
        }
        view.setOverlays(overlays);
    }
    Document document;
    WZView host { Rect(0, 0, 100, double(Overlays) * 60) };
    VKTOverlayView view { Rect(0, 0, 100, double(Overlays) * 60), &host };
    VKTOverlayList overlays;
};

void BM_OverlayFirstUpdate(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->view.updateView();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["views"] = Overlays * 3;
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_OverlayFirstUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);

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
        y = std::fmod(y + 997, double(Overlays) * 60);
    }
    state.counters["goal_us"] = 1000;
}
BENCHMARK(BM_OverlayHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
