// The coding margin's layout without views, on a generated document of 5,000 and 20,000
// quotations with two codes each, 30 % of them overlapping the one before: the full layout
// (extents, order, tracks, widths) against its goal (10 ms at 5,000, 50 ms at 20,000), and the
// frames of one pass over the same layout.

#include "Margin/VKTMarginLayout.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

VKTMarginLayout::Input documentInput(int quotations)
{
    VKTMarginLayout::Input in;
    in.flipped = true;
    std::mt19937 random(quotations);
    std::uniform_int_distribution<int> length(20, 400);
    std::uniform_int_distribution<int> percent(0, 99);
    double position = 0;
    double previousStart = 0;
    for (int i = 0; i < quotations; ++i) {
        const bool overlaps = percent(random) < 30;
        const double start = overlaps ? previousStart + 10 : position + 50;
        const double end = start + length(random);
        in.ranges.push_back({ start, end });
        in.numberOfSubAnnotations.push_back(2);
        previousStart = start;
        position = std::max(position, end);
    }
    // A document of that length, shown 1:1 (text locations are points in the content view).
    in.locationRange = { 0, position + 50 };
    in.scrollRange = { 0, position + 50 };
    in.labelWidth = [](quint64 quotation, quint64 label) {
        return VKTMarginLayout::widthForTitle(40.0 + double((quotation + label) % 7) * 11.0);
    };
    return in;
}

void BM_MarginLayout(benchmark::State &state)
{
    const auto in = documentInput(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VKTMarginLayout::compute(in));
    const auto layout = VKTMarginLayout::compute(in);
    state.counters["tracks"] = double(layout->numberOfTracks);
    state.counters["goal_ms"] = state.range(0) <= 5000 ? 10 : 50;
}
BENCHMARK(BM_MarginLayout)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MarginFrames(benchmark::State &state)
{
    const auto in = documentInput(int(state.range(0)));
    const auto layout = VKTMarginLayout::compute(in);
    VKTMarginLayout::FrameInput f;
    f.flipped = true;
    f.boundsWidth = 200;
    f.visibleRect = Platform::Rect(0, 10000, 200, 900);
    f.scrollRange = in.scrollRange;
    f.backingScale = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(VKTMarginLayout::frames(*layout, f));
    state.counters["bars"] = double(VKTMarginLayout::frames(*layout, f).bars.size());
}
BENCHMARK(BM_MarginFrames)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
