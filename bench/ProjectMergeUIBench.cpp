// The review sheet of a merge with 100,000 leaves (100 kind headings of 10 objects of 100 changes
// each), offscreen: from the call that shows it to the first turn of its modal loop with the
// window shown and painted (goal under 1 s), and the expansion of a heading with its repaint
// (its 10 objects; goal under 100 ms).

#include "BenchWidgetsMain.h"

#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "ProjectMerge/VKTObjectChangeNode.h"
#include "ProjectMergeUI/VKTProjectDifferenceWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using NodePtr = std::shared_ptr<VKTObjectChangeNode>;

// Builds the tree bottom-up, so setChildren gets a complete list at each level: 100 x 10 x 100 =
// 100,000 leaves under 1,000 objects and 100 headings, 101,100 nodes in all. Titles repeat between
// branches, since each counter restarts at 0.
QList<NodePtr> manyLeaves()
{
    QList<NodePtr> roots;
    for (int k = 0; k < 100; ++k) {
        auto root = std::make_shared<VKTObjectChangeNode>();
        root->setTitle(u"Codes (%1)"_s.arg(k));
        QList<NodePtr> objects;
        for (int o = 0; o < 10; ++o) {
            auto object = std::make_shared<VKTObjectChangeNode>();
            object->setTitle(u"Changed code \u201cCoping %1\u201d"_s.arg(o));
            QList<NodePtr> leaves;
            for (int l = 0; l < 100; ++l) {
                auto leaf = std::make_shared<VKTObjectChangeNode>();
                leaf->setTitle(
                    u"Changed name from \u201cCoping %1\u201d to \u201cTrust\u201d"_s.arg(l));
                leaves.append(leaf);
            }
            object->setChildren(leaves);
            objects.append(object);
        }
        root->setChildren(objects);
        roots.append(root);
    }
    return roots;
}

void BM_ProjectMergeUI_SheetOfManyLeaves(benchmark::State &state)
{
    Platform::AnimationContext::setDurationScale(0);
    // Built once, outside the loop, so making the nodes is in neither figure and the iterations
    // share one tree.
    const QList<NodePtr> nodes = manyLeaves();
    Platform::Window parent;
    parent.resize(700, 500);
    parent.makeKeyAndOrderFront();
    // Lets the parent's own showing and painting finish before a timer starts.
    QApplication::processEvents();
    for (auto _ : state) {
        VKTProjectDifferenceWindowController controller;
        double openSeconds = 0, expandSeconds = 0;
        qint64 rowsBefore = 0, rowsAfter = 0;
        bool ended = false;
        QElapsedTimer timer;
        bool shown = false;
        // Queued before the sheet is requested, because the call may run its own event loop; the
        // callback then fires inside that loop. It captures locals by reference, and the timer it
        // reads is started below before events are next processed.
        QTimer::singleShot(0, &parent, [&] {
            VKTOutlineView *outline = controller.outlineView();
            // Opened: shown and painted once.
            outline->window()->repaint();
            shown = outline->isVisible();
            openSeconds = double(timer.nsecsElapsed()) / 1e9;
            rowsBefore = outline->numberOfRows();
            timer.restart();
            // Expands one level only: the 10 objects appear and their leaves stay hidden.
            outline->expandItem(outline->itemAtRow(0), false);
            QApplication::processEvents();
            outline->window()->repaint();
            expandSeconds = double(timer.nsecsElapsed()) / 1e9;
            rowsAfter = outline->numberOfRows();
            // Ends the sheet, which should run the completion handler that sets ended.
            controller.done();
        });
        timer.start();
        controller.showSheetWithNodes(nodes, &parent, [&](bool, bool) { ended = true; });
        QElapsedTimer bound;
        bound.start();
        // Skipped when the sheet already ended within the call; otherwise turns events for up to
        // 60 s, so a sheet that never ends fails the run instead of hanging it here.
        while (!ended && bound.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // With 100 rows before, exactly 110 must follow.
        if (!ended || !shown || rowsAfter != rowsBefore + 10) {
            state.SkipWithError("the sheet did not open, expand or end");
            return;
        }
        // Only the opening counts as the benchmark's time; the expansion is reported as a counter.
        // Counters are assigned, not summed, so the last iteration's values remain.
        state.SetIterationTime(openSeconds);
        state.counters["open_ms"] = openSeconds * 1e3;
        state.counters["expand_ms"] = expandSeconds * 1e3;
        std::printf("sheet of 100,000 leaves: open %.1f ms (goal < 1000), a heading expanded "
                    "%.1f ms (goal < 100); %lld rows, then %lld\n",
                    openSeconds * 1e3, expandSeconds * 1e3, static_cast<long long>(rowsBefore),
                    static_cast<long long>(rowsAfter));
    }
}
BENCHMARK(BM_ProjectMergeUI_SheetOfManyLeaves)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
