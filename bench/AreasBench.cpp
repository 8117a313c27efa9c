// The area tree of a busy project window: 5 split areas holding 8 tab areas of 5 leaves each
// (40 leaves), in a host in a window (offscreen). Measured: building the tree and
// restoring its saved state, saving it, a leaf's minimum size change travelling up to the root,
// a focus change reaching the active area and the delegate, and a tabbed bar of 50 tabs laid out
// again on a resize, the drop-target search of a dragged tab per pointer move and the move of the
// drag picture. Each prints its goal beside it ("limit_ms").

#include "Areas/VKTAreaDragTargetView.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTDragEffectManager.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Areas/VKTTabbedBar.h"
#include "Areas/VKTTabbedItem.h"
#include "BenchWidgetsMain.h"
#include "InterfaceUI/VKTWindowNotifications.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The view is plain and empty, so the times below are those of the area tree and not of anything a
// leaf shows.
class AreasBenchLeaf : public VKTArea
{
protected:
    void loadView() override { setView(new Platform::View); }
};

// Counts the calls that reach the delegate, so the focus benchmark can show whether its changes
// got that far.
class AreasBenchDelegate : public VKTAreaHostDelegate
{
public:
    void didMakeAreaActive(VKTAreaHost *, VKTArea *) override { ++activations; }
    int activations = 0;
};

// The benchmarks pick areas by creation order: splits holds c, a, b, d and root at 0 to 4; leaves
// holds those of c at 0 to 9, of a at 10 to 19, of b's own group at 20 to 24 and of d at 25 to 39.
// Reordering the constructor moves these numbers. There is no destructor here: each benchmark
// takes root off the host and deletes it itself.
struct AreasBenchTree
{
    Platform::Window window;
    VKTAreaHost *host = nullptr;
    VKTSplitArea *root = nullptr;
    QList<VKTSplitArea *> splits;
    QList<VKTArea *> leaves;

    AreasBenchTree()
    {
        // Appends to leaves as it runs. The groups in a braced list are made from left to right,
        // so the leaf numbers are fixed.
        const auto tabGroup = [this] {
            auto *group = new VKTTabArea;
            group->setDefaultCollapsible(true);
            QList<VKTArea *> children;
            for (int i = 0; i < 5; ++i) {
                auto *leaf = new AreasBenchLeaf;
                leaf->setActivatable(true);
                leaf->setCollapsible(true);
                leaf->setMinSize(QSizeF(20, 20));
                children << leaf;
                leaves << leaf;
            }
            group->setAreas(children);
            return group;
        };
        const auto split = [this](bool vertical, const QList<VKTArea *> &children) {
            auto *area = new VKTSplitArea;
            area->setVertical(vertical);
            area->setAreas(children);
            splits << area;
            return area;
        };
        // Made first although it is nested in b, so its leaves come first in the list. They have
        // three splits above them (c, b, root), the leaves of a and d only two.
        VKTSplitArea *c = split(true, { tabGroup(), tabGroup() });
        VKTSplitArea *a = split(false, { tabGroup(), tabGroup() });
        VKTSplitArea *b = split(false, { tabGroup(), c });
        VKTSplitArea *d = split(false, { tabGroup(), tabGroup(), tabGroup() });
        root = split(true, { a, b, d });
        host = new VKTAreaHost(QRect(0, 0, 1400, 900));
        window.setContentView(host);
        window.resize(1400, 900);
        host->setArea(root);
        window.show();
        // Handles the events of showing the window now, so they do not fall into the first
        // iteration of a benchmark that builds its tree before the loop.
        QCoreApplication::processEvents();
    }
};

// Differs from a fresh tree in two points, so a restore has something to change: the first group
// of a (leaves 10 to 14) is collapsed, and leaf 17, in the group beside it, is active. The state
// fits the trees it is restored into because the same constructor makes them.
QVariantMap areasBenchSavedState()
{
    AreasBenchTree tree;
    tree.splits.at(1)->collapseArea(tree.splits.at(1)->firstArea(), false);
    tree.host->makeAreaActive(tree.leaves.at(17));
    return tree.host->stateDataForRestoration().value();
}

void BM_AreaTreeBuildAndRestore(benchmark::State &state)
{
    const QVariantMap saved = areasBenchSavedState();
    for (auto _ : state) {
        QElapsedTimer timer;
        // The manual time covers the constructor, with the showing of its window, and the restore.
        // The teardown below comes after the time is taken.
        timer.start();
        auto tree = std::make_unique<AreasBenchTree>();
        tree->host->restoreStateWithData(saved);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The host lets go of the root before the root is deleted, so it is not left holding a
        // deleted area.
        tree->host->setArea(nullptr);
        delete tree->root;
        tree.reset();
        // Processing events outside a running event loop does not carry out deleteLater(), so the
        // deferred deletions are sent here; otherwise they could pile up from one iteration to the
        // next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Only reported: nothing here compares the measured time with it, so a slower run does not
    // fail.
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_AreaTreeBuildAndRestore)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AreaTreeSave(benchmark::State &state)
{
    AreasBenchTree tree;
    for (auto _ : state) {
        const QVariantMap saved = tree.host->stateDataForRestoration().value();
        benchmark::DoNotOptimize(saved.size());
    }
    state.counters["limit_ms"] = 2;
    tree.host->setArea(nullptr);
    delete tree.root;
}
BENCHMARK(BM_AreaTreeSave)->Unit(benchmark::kMillisecond);

void BM_LeafMinimumSizeChange(benchmark::State &state)
{
    AreasBenchTree tree;
    VKTArea *leaf = tree.leaves.at(3); // in the nested split: three splits above it
    bool wide = false;
    int updates = 0;
    for (auto _ : state) {
        int before = 0;
        for (VKTSplitArea *split : tree.splits)
            before += split->updateSizesCount();
        // The width alternates between 20 and 40, so that the new minimum has to travel up through
        // c, b and root.
        leaf->setMinSize(QSizeF(wide ? 40 : 20, 20));
        wide = !wide;
        int after = 0;
        for (VKTSplitArea *split : tree.splits)
            after += split->updateSizesCount();
        // Overwritten each time, so the counter shows how many size updates the last change caused
        // over all five splits, not a sum over the run.
        updates = after - before;
    }
    state.counters["split_updates"] = updates;
    state.counters["limit_ms"] = 0.2;
    tree.host->setArea(nullptr);
    delete tree.root;
}
BENCHMARK(BM_LeafMinimumSizeChange)->Unit(benchmark::kMillisecond);

void BM_FocusChangeToActiveArea(benchmark::State &state)
{
    AreasBenchTree tree;
    AreasBenchDelegate delegate;
    tree.host->setDelegate(&delegate);
    int turn = 0;
    for (auto _ : state) {
        // Starts with leaf 36, in the last group of d, and then alternates with leaf 3 in c. Two
        // posts in a row never name the same leaf, so each one asks for a real change of the
        // active area.
        VKTArea *leaf = tree.leaves.at(turn++ % 2 ? 3 : 36);
        Platform::NotificationCenter::defaultCenter().post(
            VKTWindowDidMakeFirstResponderNotification, &tree.window,
            { { VKTWindowFirstResponderKey, QVariant::fromValue<QObject *>(leaf) } });
    }
    // A total over all iterations, to be read against the iteration count.
    state.counters["activations"] = delegate.activations;
    state.counters["limit_ms"] = 1;
    tree.host->setDelegate(nullptr);
    tree.host->setArea(nullptr);
    delete tree.root;
}
BENCHMARK(BM_FocusChangeToActiveArea)->Unit(benchmark::kMillisecond);

void BM_TabbedBarResize(benchmark::State &state)
{
    // The bar's own animations are measured elsewhere: here the layout runs at once.
    Platform::AnimationContext::setDurationScale(0);
    VKTTabbedBar bar(Platform::Rect(0, 0, 1200, 23));
    bar.show();
    VKTTabbedBar::ItemList items;
    for (int i = 0; i < 50; ++i) {
        auto item = std::make_shared<VKTTabbedItem>();
        item->setTitle(u"Document %1"_s.arg(i));
        items << item;
    }
    bar.setItems(items);
    bar.setSelectedItem(items.at(25));
    bool wide = false;
    for (auto _ : state) {
        // The bar starts 1200 wide and the first step makes it 900, so every iteration changes the
        // width and none repeats the last one.
        bar.setFrameSize(Platform::Size(wide ? 1200 : 900, 23));
        wide = !wide;
    }
    // Belongs to the width the last iteration left: 900 after an odd number of iterations, 1200
    // after an even one.
    state.counters["visible_tabs"] = double(bar.visibleItemRange().length);
    state.counters["limit_ms"] = 2;
    // The scale is static and outlives this benchmark, so it is set back for those that run after
    // it.
    Platform::AnimationContext::setDurationScale(1);
}
BENCHMARK(BM_TabbedBarResize)->Unit(benchmark::kMillisecond);

void BM_DropTargetSearch(benchmark::State &state)
{
    AreasBenchTree tree;
    auto *tabs = dynamic_cast<VKTTabArea *>(tree.splits.at(0)->areas().at(0));
    VKTAreaDragTargetView *overlay = tree.host->areaDragTargetView();
    // The search needs a drag under way: this one carries the first tab of the first group in c,
    // the group of leaves 0 to 4.
    overlay->enterWithSource(tabs->tabbedBar(), VKTTabbedBar::pasteboardDataForIndex(0),
                             Platform::Point(5, 5));
    // A walk across the window: edges, bands, dividers and middles of every depth.
    QList<Platform::Point> points;
    // 25 rows (y from 3 to 891) of 27 points (x from 2 to 1380) make 675 points, which the loop
    // goes through again and again.
    for (int y = 3; y < 900; y += 37)
        for (int x = 2; x < 1400; x += 53)
            points << Platform::Point(x, y);
    qsizetype turn = 0;
    int targets = 0;
    for (auto _ : state) {
        overlay->updateDragTargetForPoint(points.at(turn++ % points.size()));
        targets += overlay->targetArea() ? 1 : 0;
    }
    state.counters["points"] = double(points.size());
    // The share of searches that found a target; the lower bound of 1 avoids a division by zero.
    state.counters["with_target"] = double(targets) / double(std::max<qsizetype>(turn, 1));
    state.counters["limit_ms"] = 0.5;
    Platform::DraggingInfo info;
    // Ends the drag while the areas it may point to still exist; they are deleted right after.
    overlay->draggingExited(info);
    tree.host->setArea(nullptr);
    delete tree.root;
}
BENCHMARK(BM_DropTargetSearch)->Unit(benchmark::kMillisecond);

void BM_DragPictureMove(benchmark::State &state)
{
    VKTDragEffectManager manager;
    QImage picture(420, 330, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    manager.startDrag(Platform::Rect(0, 0, 420, 330), QPointF(200, 200), QSizeF(40, 10), picture);
    for (auto _ : state) {
        manager.updatePositionWithImage(picture);
        // Within the timed loop, so the event handling that a move sets off counts towards the
        // frame.
        QCoreApplication::processEvents();
    }
    // One frame at 60 frames a second.
    state.counters["limit_ms"] = 1000.0 / 60.0;
    manager.orderOutAndCleanUp();
}
BENCHMARK(BM_DragPictureMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
