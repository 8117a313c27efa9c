// The network kit's views at 2,000 nodes and 5,000 edges (a view model built in memory, one node
// view widget per node): a full paint of the canvas at magnification 1.0 and 0.1 (goal < 16 ms
// each), a pointer move's hit test over the edges (goal < 1 ms), one move step of one node with
// 10 edges (goal < 4 ms) and of 200 selected nodes (goal < 16 ms), and one frame of a layout
// animation moving every node view (goal < 16 ms).

#include "BenchWidgetsMain.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTNetworkContainerView.h"
#include "NetworksUI/VKTNetworkViewController.h"

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// Laid out below as 40 rows of 50.
constexpr int nodeCount = 2000;
// The total, including the ten edges linked to the first node by hand.
constexpr int edgeCount = 5000;

// One network in a shown window, used by all the benchmarks here. What one of them changes is
// still there for the next, which is why magnification and selection are put back after use.
struct Scene
{
    std::shared_ptr<VKTNKNetworkViewModel> model = std::make_shared<VKTNKNetworkViewModel>();
    // Kept in creation order, so that link() and the benchmarks can name a node by its index.
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> nodes;
    VKTNetworkViewController controller { QSizeF(1400, 900) };
    QWidget window;

    Scene()
    {
        std::mt19937 random(9);
        for (int i = 0; i < nodeCount; ++i) {
            auto node = std::make_shared<VKTNKNodeViewModel>();
            node->setShape(i % 7);
            node->setTitle(u"Node %1 of the network"_s.arg(i));
            // Columns are 190 apart and rows 110, which leaves gaps of 35 and 50 between frames.
            // Node 123 is column 23 of row 2, at (4370, 220).
            node->layoutAttributes()->setFrame(
                QRectF(double(i % 50) * 190, double(i / 50) * 110, 155, 60));
            node->layoutAttributes()->setBackgroundColor(Qt::white);
            node->layoutAttributes()->setForegroundColor(Qt::darkGray);
            model->addNodeViewModel(node);
            nodes.push_back(node);
        }
        // Ten edges at the first node, the rest between near neighbours.
        for (int i = 1; i <= 10; ++i)
            link(0, i);
        for (int e = 10; e < edgeCount; ++e) {
            const int from = int(random() % nodeCount);
            // The offset runs from -50 to 50, and the clamp keeps the index valid: from 1990 with
            // offset 30 gives 2020, which becomes 1999.
            const int to = std::clamp(from + int(random() % 101) - 50, 0, nodeCount - 1);
            // An edge never joins a node to itself: the next node is taken instead, and the
            // remainder wraps node 1999 round to node 0.
            link(from, to == from ? (from + 1) % nodeCount : to);
        }
        window.resize(1400, 900);
        controller.networkContainerView()->setParent(&window);
        controller.networkContainerView()->setFrame(Platform::Rect(0, 0, 1400, 900));
        // The model is already filled when the controller gets it, so the reload works on the
        // complete network.
        controller.setNetworkViewModel(model);
        controller.reloadNetworkView();
        window.show();
        // Handles the events that showing the window has queued, so they don't fall into the first
        // measurement.
        QCoreApplication::processEvents();
    }
    // Both indexes must be within nodes, as they are not checked. Colour and arrow are set on each
    // edge, so the edges don't depend on default attributes.
    void link(int from, int to)
    {
        auto edge = model->addEdgeViewModelFromNodeViewModel(nodes[size_t(from)], nodes[size_t(to)],
                                                             nullptr);
        edge->layoutAttributes()->setColor(Qt::black);
        edge->layoutAttributes()->setDrawsArrowToHead(true);
    }
    VKTNetworkCanvasView *canvas() { return controller.networkCanvasView(); }
};

// Made on the first call, because widgets can't be created before the application object. It is
// deliberately held by pointer and not deleted: a static object would be destroyed after main()
// returns, when the application may already be gone.
Scene &scene()
{
    static Scene *made = new Scene;
    return *made;
}

void BM_PaintCanvas(benchmark::State &state)
{
    Scene &s = scene();
    // The argument is a percentage, as benchmark arguments are integers: 100 means 1.0 and 10
    // means 0.1.
    const double magnification = double(state.range(0)) / 100.0;
    s.controller.networkContainerView()->setMagnification(magnification);
    // The visible area of the window, as the scroll view shows it.
    QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Each pass starts from a white image, so nothing of the previous one shows through. The
        // fill counts towards the measured time.
        image.fill(Qt::white);
        // render() paints at once into the image, without waiting for a paint event. The region is
        // in the canvas's own coordinates and starts at its top left corner.
        s.canvas()->render(&image, QPoint(), QRegion(0, 0, 1400, 900));
        benchmark::DoNotOptimize(image.constBits());
    }
    // The scene is shared, so the next benchmark must find the normal magnification again.
    s.controller.networkContainerView()->setMagnification(1.0);
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_PaintCanvas)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_HitTestEdges(benchmark::State &state)
{
    Scene &s = scene();
    int found = 0;
    double x = 3000;
    for (auto _ : state) {
        // Successive tests ask about different points: 3037, 3074 and so on up to 9031, the first
        // value above 9000, after which x starts again at 100.
        x = x > 9000 ? 100 : x + 37;
        // Adds 1 for each hit, so the answers are used and the calls can't be optimised away.
        found += s.controller.edgeContainingPoint(QPointF(x, 1000.5)) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.counters["goal_ms"] = 1;
}
BENCHMARK(BM_HitTestEdges)->Unit(benchmark::kMillisecond);

void BM_MoveOneNodeWithTenEdges(benchmark::State &state)
{
    Scene &s = scene();
    // Looked up once before the loop, so only the move itself is timed.
    VKTNKNodeView *view = s.canvas()->nodeViewForUUID(s.nodes[0]->UUID());
    double direction = 1;
    for (auto _ : state) {
        // Steps alternate between (-3, -2) and (3, 2), so the node stays near its place however
        // many iterations the library chooses. After an even number the steps cancel out.
        direction = -direction;
        s.canvas()->moveNodeView(view, QSizeF(3 * direction, 2 * direction));
        s.canvas()->updateNetworkSize();
    }
    state.counters["goal_ms"] = 4;
}
BENCHMARK(BM_MoveOneNodeWithTenEdges)->Unit(benchmark::kMillisecond);

void BM_MoveTwoHundredSelectedNodes(benchmark::State &state)
{
    Scene &s = scene();
    // Starts from an empty selection, so that only the nodes selected next are moved: 100 to 299,
    // which are the four full rows 2 to 5.
    s.canvas()->deselectAllNetworkObjects();
    for (int i = 100; i < 300; ++i)
        s.canvas()->selectNodeForUUID(s.nodes[size_t(i)]->UUID());
    double direction = 1;
    for (auto _ : state) {
        direction = -direction;
        s.canvas()->moveSelectedNodesByDelta(QSizeF(3 * direction, 2 * direction));
        s.canvas()->updateNetworkSize();
    }
    // Leaves no selection behind for the benchmarks that run later on the same scene.
    s.canvas()->deselectAllNetworkObjects();
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_MoveTwoHundredSelectedNodes)->Unit(benchmark::kMillisecond);

// One step of an animation: every node view takes a new frame.
void BM_AnimationFrameOfAllViews(benchmark::State &state)
{
    Scene &s = scene();
    // The list is fetched once, outside the timing. It holds plain pointers, so the views must not
    // be rebuilt while the loop runs.
    const std::vector<VKTNKNodeView *> views = s.canvas()->nodeViews();
    double shift = 0;
    for (auto _ : state) {
        // Gives 1 on the first pass, then 0, 1 and so on, so consecutive passes use different
        // offsets.
        shift = shift > 0 ? 0 : 1;
        for (VKTNKNodeView *view : views) {
            // Taken afresh from the layout attributes on each pass; translated() returns a moved
            // copy and leaves this one as it is.
            const QRectF frame = view->layoutAttributes()->frame();
            view->setFrame(Platform::Rect(frame.translated(shift, shift)));
        }
    }
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_AnimationFrameOfAllViews)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
