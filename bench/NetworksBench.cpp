// The network kit at 2,000 nodes. Layouts: the grid's greedy cell fill (n² distances) beside the
// limit, a plain loop over the same n² squared distances in a flat array, in the same run (goal:
// ratio ≤ 3); the circle, align and distribute layouts (goal: < 5 ms each). Text: sizing 2,000
// node titles through the typesetter beside laying out the same strings with QTextLayout alone
// (goal: ratio ≤ 1.5).

#include "Networks/DQCoreText/DQFont.h"
#include "Networks/VKTNKLayout.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewMeasures.h"
#include "Networks/VKTNKNodeViewModel.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QStringList>
#include <QTextLayout>

#include <chrono>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Shared by nodes() and titles(). The limit loop's work grows with its square: 2,000 cells visit
// 2000 * 2001 / 2 = 2,001,000 distances.
constexpr int nodeCount = 2000;

// Built once, on the first call, and handed out by reference, so the layout benchmarks arrange the
// same nodes. The fixed seed keeps the positions the same from run to run.
const VKTNKLayout::Nodes &nodes()
{
    static const VKTNKLayout::Nodes made = [] {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> place(-3000, 3000);
        VKTNKLayout::Nodes list;
        for (int i = 0; i < nodeCount; ++i) {
            auto node = std::make_shared<VKTNKNodeViewModel>();
            // The random point is the frame's top left corner, so the rectangle's centre lies 77.5
            // to the right of it and 30 below. Nothing keeps frames from overlapping.
            node->layoutAttributes()->setFrame(QRectF(place(random), place(random), 155, 60));
            list.push_back(node);
        }
        return list;
    }();
    return made;
}

// duration<double> counts in seconds and keeps the fraction, so callers multiply by 1000 for
// milliseconds.
double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The limit of the grid: every cell against every node, squared distances over flat arrays.
double squaredDistancesLoop(const std::vector<double> &xs, const std::vector<double> &ys)
{
    // ys is indexed with the same k, so it must be at least as long as xs.
    const size_t n = xs.size();
    double best = 0;
    for (size_t cell = 0; cell < n; ++cell) {
        // Targets lie in rows of 45, because 45 * 45 = 2025 is enough for 2,000 cells. The row
        // comes from an integer division made before the conversion: cell 100 is column 10 of row
        // 2, so its target is (1850, 180).
        const double tx = double(cell % 45) * 185.0, ty = double(cell / 45) * 90.0;
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t k = cell; k < n; ++k) { // as many as the cells still to fill
            const double dx = xs[k] - tx, dy = ys[k] - ty;
            // Squares order the same way as the distances themselves, so no square root is needed
            // to find the nearest node.
            nearest = std::min(nearest, dx * dx + dy * dy);
        }
        // Despite its name this is a sum of the cells' minimums. Returning it makes the result
        // depend on each pass of the outer loop, so the work can't be dropped.
        best += nearest;
    }
    return best;
}

void BM_GridLayout(benchmark::State &state)
{
    // The centres are copied before timing starts, so the limit pays for arithmetic on contiguous
    // doubles and not for following node pointers.
    std::vector<double> xs, ys;
    for (const auto &node : nodes()) {
        xs.push_back(node->layoutAttributes()->center().x());
        ys.push_back(node->layoutAttributes()->center().y());
    }
    double grid = 0, limit = 0;
    for (auto _ : state) {
        // Both parts are timed by hand within one iteration. The time the library itself reports
        // covers the two together, so the grid's own cost has to be read from the counters.
        auto start = std::chrono::steady_clock::now();
        auto layout = VKTNKLayout::layoutWithType(VKTNKLayoutTypeGrid, nullptr, nodes());
        // Asking for one centre also puts into the timing whatever work the layout leaves until a
        // position is wanted.
        benchmark::DoNotOptimize(layout->centerForAutomaticallyPositionedNode(*nodes().front()));
        grid += seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(squaredDistancesLoop(xs, ys));
        limit += seconds(std::chrono::steady_clock::now() - start);
    }
    const double iterations = double(state.iterations());
    state.counters["grid_ms"] = grid / iterations * 1000;
    state.counters["limit_ms"] = limit / iterations * 1000;
    // Both totals cover the same iterations, so the count cancels out: 12 ms against 5 ms gives
    // 2.4. The goal is only reported beside it; missing it doesn't fail the run.
    state.counters["ratio"] = grid / limit;
    state.counters["goal_ratio"] = 3;
}
BENCHMARK(BM_GridLayout)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Layout(benchmark::State &state)
{
    // The layout type comes from the Arg() values of the registration below, so another layout is
    // measured by adding an Arg there.
    const qint64 type = state.range(0);
    for (auto _ : state) {
        auto layout = VKTNKLayout::layoutWithType(type, nullptr, nodes());
        benchmark::DoNotOptimize(layout->centerForAutomaticallyPositionedNode(*nodes().back()));
    }
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_Layout)
    ->Arg(VKTNKLayoutTypeCircular)
    ->Arg(VKTNKLayoutTypeAlignLeft)
    ->Arg(VKTNKLayoutTypeCenterVertically)
    ->Arg(VKTNKLayoutTypeDistributeHorizontally)
    ->Unit(benchmark::kMillisecond);

// Titles as a research project's nodes have them: code names, and quotations' texts with their
// "document:quotation" prefixes.
const std::vector<std::pair<QString, QString>> &titles()
{
    static const std::vector<std::pair<QString, QString>> made = [] {
        const QStringList words { u"anger"_s, u"neighbours"_s, u"first"_s, u"interview"_s,
                                  u"trust"_s, u"the"_s,        u"of"_s,    u"community"_s,
                                  u"work"_s,  u"family"_s };
        // The generator's sequence is fixed by the C++ standard and is used through plain
        // remainders, not a distribution, so the titles don't depend on the standard library.
        std::mt19937 random(3);
        std::vector<std::pair<QString, QString>> list;
        for (int i = 0; i < nodeCount; ++i) {
            QStringList title;
            // One to nine words; the same word can occur more than once.
            for (int w = 0, count = 1 + int(random() % 9); w < count; ++w)
                title.append(words[qsizetype(random() % words.size())]);
            // Odd entries get a prefix, for example "52:151" for 151, as 151 % 100 + 1 is 52. Even
            // entries get an empty one, which layOutAlone() joins without a leading space.
            const QString prefix = i % 2 ? u"%1:%2"_s.arg(i % 100 + 1).arg(i) : QString();
            list.emplace_back(prefix, title.join(u' '));
        }
        return list;
    }();
    return made;
}

// The limit: the same strings laid out in the title font with QTextLayout, nothing else.
double layOutAlone(const QFont &font, double width)
{
    // This adds up line counts, not pixels; it only gives the caller a value that depends on the
    // layout work.
    double height = 0;
    for (const auto &[prefix, title] : titles()) {
        QTextLayout layout(prefix.isEmpty() ? title : prefix + u' ' + title, font);
        QTextOption option;
        // Lines break between words where possible, and inside a word only when it is wider than
        // the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // createLine() returns an invalid line once the text is used up. Each line needs its width
        // before the next is created, as the width decides where the following line starts.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        height += layout.lineCount();
    }
    return height;
}

void BM_TitleSizing(benchmark::State &state)
{
    // Resolved once outside the loop, so the limit doesn't pay for looking up the font.
    const QFont font = DQFont(u"HelveticaNeue-Medium"_s, 14).qFont();
    double sizing = 0, limit = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double height = 0;
        for (const auto &[prefix, title] : titles())
            height += VKTNKNodeViewMeasures::titleHeightForPrefix(prefix, title, 155, 16);
        benchmark::DoNotOptimize(height);
        sizing += seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(layOutAlone(font, 121));
        limit += seconds(std::chrono::steady_clock::now() - start);
    }
    const double iterations = double(state.iterations());
    state.counters["sizing_ms"] = sizing / iterations * 1000;
    state.counters["limit_ms"] = limit / iterations * 1000;
    state.counters["ratio"] = sizing / limit;
    state.counters["goal_ratio"] = 1.5;
}
BENCHMARK(BM_TitleSizing)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while the application object is constructed, so the variable
    // must be set before that. A value already in the environment wins; otherwise the run needs no
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and text layout need this object, so it must exist before a benchmark runs. It also
    // removes Qt's own options from argv before the benchmark library reads the rest.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
