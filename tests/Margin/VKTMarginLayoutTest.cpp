// Margin layout: the track assignment as one table of small documents (labels crossing higher
// subtracks, the twenty-subtrack limit, ties at equal starts, an empty location range, bounds
// that are not numbers), the track widths and positions, the frame pass under horizontal
// scrolling and at 2x, refused inputs, and the sort against a literal exchange sort on random
// extents with duplicates.

#include "Margin/VKTMarginLayout.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Q
{
    double a, b;
    quint64 labels = 0;
};

VKTMarginLayout::Input inputFor(const std::vector<Q> &quotations, bool flipped = true)
{
    VKTMarginLayout::Input in;
    in.locationRange = { 0, 100 };
    in.scrollRange = { 0, 100 };
    in.flipped = flipped;
    for (const Q &q : quotations) {
        in.ranges.push_back({ q.a, q.b });
        in.numberOfSubAnnotations.push_back(q.labels);
    }
    return in;
}

// The track numbers in the order of the input.
std::vector<quint64> tracksByInput(const VKTMarginLayout::Result &r)
{
    std::vector<quint64> out(r.tracks.size());
    for (std::size_t k = 0; k < r.tracks.size(); ++k)
        out[r.sortedQuotations[k]] = r.tracks[k];
    return out;
}

struct TrackCase
{
    const char *name;
    std::vector<Q> quotations;
    bool flipped;
    std::vector<quint64> tracks; // by input index
};

class MarginTracks : public ::testing::TestWithParam<TrackCase>
{
};

TEST_P(MarginTracks, AssignsTracks)
{
    const TrackCase &c = GetParam();
    const auto r = VKTMarginLayout::compute(inputFor(c.quotations, c.flipped));
    ASSERT_TRUE(r);
    EXPECT_EQ(tracksByInput(*r), c.tracks);
    // As many tracks as the highest placed track number calls for, and never none.
    quint64 tracks = 1;
    for (const quint64 track : c.tracks)
        if (track != VKTMarginLayout::NoTrack)
            tracks = std::max(tracks, track / 20 + 1);
    EXPECT_EQ(r->numberOfTracks, tracks);
}

std::vector<Q> overlapping(int count)
{
    return std::vector<Q>(count, Q { 0, 100 });
}

std::vector<quint64> iotaTracks(int count)
{
    std::vector<quint64> out;
    for (int i = 0; i < count; ++i)
        out.push_back(i < 20 ? quint64(i) : quint64(20 + (i - 20)));
    return out;
}

const constexpr quint64 None = VKTMarginLayout::NoTrack;

INSTANTIATE_TEST_SUITE_P(
    Layout, MarginTracks,
    ::testing::Values(
        TrackCase { "ZeroLengthTakesNoRoom", { { 30, 30, 3 }, { 0, 10 } }, true, { None, 0 } },
        TrackCase { "ApartShareTrackZero", { { 0, 10 }, { 20, 30 } }, true, { 0, 0 } },
        // Consecutive paragraphs coded apart: the second starts where the first ends.
        TrackCase { "TouchingShareTrackZero", { { 0, 10 }, { 10, 20 } }, true, { 0, 0 } },
        // Q1's labels (0-36) end before Q2 starts: Q2 fits beside it in subtrack 1.
        TrackCase { "BesideLabels", { { 0, 100, 2 }, { 50, 150 } }, true, { 0, 1 } },
        // Q2 starts inside Q1's labels: a new track.
        TrackCase { "AcrossLabels", { { 0, 100, 2 }, { 20, 150 } }, true, { 0, 20 } },
        // Unflipped, the labels hang at the top of the bar: at 64-100.
        TrackCase { "UnflippedLabelsAtTop", { { 0, 100, 2 }, { 0, 50 } }, false, { 0, 1 } },
        TrackCase { "ThreeEqual", overlapping(3), true, { 0, 1, 2 } },
        TrackCase { "TwentyFirstGoesToTrackOne", overlapping(21), true, iotaTracks(21) },
        // Labels make room even where the bar is shorter than they are.
        TrackCase { "LabelsExtendTheBar", { { 0, 10, 3 }, { 30, 40 } }, true, { 0, 20 } },
        // NaN and infinite bounds count as (0, 0).
        TrackCase { "NonFiniteBounds",
                    { { NaN, 5 },
                      { 1, Inf },
                      { -Inf, 2 },
                      { 0, std::numeric_limits<double>::max() },
                      { 10, 20 } },
                    true,
                    { None, None, None, None, 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarginLayout, LocationRangeText)
{
    EXPECT_EQ(NSStringFromVKTLocationRange(VKTLocationRangeMake(100, 2.5)),
              u"{100.000000, 2.500000}"_s);
}

TEST(MarginLayout, LabelExtents)
{
    EXPECT_EQ(VKTMarginLayout::labelExtent(0), 0);
    EXPECT_EQ(VKTMarginLayout::labelExtent(1), 19);
    EXPECT_EQ(VKTMarginLayout::labelExtent(3), 53);
    EXPECT_EQ(VKTMarginLayout::widthForTitle(10.2), 25);
}

TEST(MarginLayout, EqualStartsPutTheLongerFirst)
{
    const auto r = VKTMarginLayout::compute(inputFor({ { 10, 50 }, { 10, 90 } }));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sortedQuotations, (std::vector<quint64> { 1, 0 }));
    EXPECT_EQ(r->minViewLocations, (std::vector<double> { 10, 10 }));
    EXPECT_EQ(r->maxViewLocations, (std::vector<double> { 90, 50 }));
}

TEST(MarginLayout, TrackWidthsAndPositions)
{
    // No label kind shown and least width 0: a track with bars is 18 wide.
    auto in = inputFor({ { 0, 10 } });
    in.showsAnyLabelKind = false;
    in.minimumSubAnnotationWidth = 0;
    auto r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->trackWidths, (std::vector<double> { 18 }));
    EXPECT_EQ(r->maxWidth, 20);

    // A label 300 wide is capped at the maximum of 200; its frame is 178 wide.
    in = inputFor({ { 0, 100, 1 } });
    int asked = 0;
    in.labelWidth = [&](quint64, quint64) {
        ++asked;
        return 300.0;
    };
    r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->trackWidths, (std::vector<double> { 200 }));
    EXPECT_EQ(VKTMarginLayout::labelFrame(0, 100, r->trackWidths[0]), Rect(19, 83, 178, 15));
    EXPECT_EQ(VKTMarginLayout::labelFrame(1, 100, r->trackWidths[0]), Rect(19, 66, 178, 15));

    // Once a track is at the maximum its further labels are not measured.
    auto measuring = in.labelWidth;
    in = inputFor({ { 0, 100, 3 } });
    in.labelWidth = measuring;
    asked = 0;
    r = VKTMarginLayout::compute(in);
    EXPECT_EQ(asked, 1);

    // One track 40 wide (a label 18 wide) with two subtracks: 2 + 40 + 18.
    in = inputFor({ { 0, 100, 1 }, { 50, 150 } });
    in.labelWidth = [](quint64 quotation, quint64) { return quotation == 0 ? 18.0 : 0.0; };
    r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->numberOfTracks, 1u);
    EXPECT_EQ(r->numberOfSubtracks, (std::vector<quint64> { 2 }));
    EXPECT_EQ(r->trackWidths, (std::vector<double> { 40 }));
    EXPECT_EQ(r->maxWidth, 60);

    // A minimum width widens every track that has labels shown.
    in = inputFor({ { 0, 100 }, { 0, 100 }, { 0, 100 } });
    in.minimumSubAnnotationWidth = 30;
    r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->trackWidths, (std::vector<double> { 30 }));
    EXPECT_EQ(r->maxWidth, 2 + 30 + 2 * 18);
}

VKTMarginLayout::FrameInput frameInput(double vx, double vw)
{
    VKTMarginLayout::FrameInput f;
    f.flipped = true;
    f.boundsWidth = vw;
    f.visibleRect = Rect(vx, 0, vw, 100);
    f.scrollRange = { 0, 100 };
    return f;
}

TEST(MarginFrames, PlacesBarsStripsAndContent)
{
    const auto r = VKTMarginLayout::compute(inputFor({ { 0, 100, 2 }, { 50, 150 }, { 7, 7, 1 } }));
    ASSERT_TRUE(r);
    const auto f = VKTMarginLayout::frames(*r, frameInput(0, 300));
    EXPECT_EQ(f.contentSize, Platform::Size(300, 100));
    ASSERT_EQ(f.bars.size(), 2u); // the zero-length quotation has no bar
    // Labels without a measured title are 22 wide: the track too.
    EXPECT_EQ(f.bars[0].bar, Rect(2, 0, 22, 100));
    EXPECT_EQ(f.bars[0].nameStrip, Rect(1, 1, 16, 98));
    EXPECT_EQ(f.bars[1].bar, Rect(20, 50, 22, 100));
    EXPECT_EQ(f.bars[1].zOrder, 1u);

    // A narrow margin still takes the layout's width.
    EXPECT_EQ(VKTMarginLayout::frames(*r, frameInput(0, 10)).contentSize.width, r->maxWidth);
}

TEST(MarginFrames, HorizontalScrollingKeepsBarsInView)
{
    // Three columns in one track, 18 wide each, at 2, 20 and 38.
    const auto r = VKTMarginLayout::compute(inputFor({ { 0, 100 }, { 0, 100 }, { 0, 100 } }));
    ASSERT_TRUE(r);
    // Visible 0-10: each bar stays 4 x (columns from its own to the last) inside the right edge.
    auto f = VKTMarginLayout::frames(*r, frameInput(0, 10));
    ASSERT_EQ(f.bars.size(), 3u);
    EXPECT_EQ(f.bars[0].bar.minX(), 10 - 4 * 3);
    EXPECT_EQ(f.bars[1].bar.minX(), 10 - 4 * 2);
    EXPECT_EQ(f.bars[2].bar.minX(), 10 - 4 * 1);
    // Visible 100-150: bars left of it keep their last 4 points in view, and so do the strips.
    f = VKTMarginLayout::frames(*r, frameInput(100, 50));
    for (const auto &bar : f.bars) {
        EXPECT_EQ(bar.bar.maxX(), 104);
        EXPECT_EQ(bar.bar.minX() + bar.nameStrip.maxX(), 104);
    }
}

// A track wider than what shows: its labels end 3 before the visible part's right edge, never
// past it, so their titles are shortened rather than cut by the margin's edge; they keep the
// track's width where the track fits, and scrolled sideways they follow the visible part.
TEST(MarginFrames, LabelsEndInsideTheVisiblePart)
{
    auto in = inputFor({ { 0, 100, 1 } });
    // "Student engagement" measured: the track is as wide as its label needs, 150.
    in.labelWidth = [](quint64, quint64) { return 128.0; };
    const auto r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->trackWidths, (std::vector<double> { 150 }));
    struct Case
    {
        double vx, vw, labelWidth;
    } cases[] = {
        { 0, 300, 128 }, // the bar at 2, its labels at 21 as wide as the track's
        { 0, 152, 128 }, // the track fits exactly
        { 0, 120, 96 }, // ending at 117
        { 30, 120, 126 }, // scrolled sideways: visible 30-150, ending at 147
        { 0, 10, 0 }, // no room at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vw);
        const auto f = VKTMarginLayout::frames(*r, frameInput(c.vx, c.vw));
        ASSERT_EQ(f.bars.size(), 1u);
        EXPECT_EQ(f.bars[0].trackWidth, 150);
        EXPECT_EQ(f.bars[0].labelWidth, c.labelWidth);
    }
}

TEST(MarginFrames, SnapsBarsOutwardsAtTwoX)
{
    auto in = inputFor({ { 0, 100 } });
    in.scrollRange = { 0, 33.3 };
    const auto r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    auto fi = frameInput(0, 100);
    fi.backingScale = 2;
    const auto f = VKTMarginLayout::frames(*r, fi);
    ASSERT_EQ(f.bars.size(), 1u);
    EXPECT_EQ(f.bars[0].bar, Rect(2, 0, 18, 33.5));
}

TEST(MarginLayout, EmptyLocationRangeShowsNoBarsButKeepsRoom)
{
    auto in = inputFor({ { 10, 20, 1 }, { 30, 40 }, { 50, 50, 2 } });
    in.locationRange = { 0, 0 };
    const auto r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(tracksByInput(*r), (std::vector<quint64> { 0, None, None }));
    EXPECT_EQ(r->maxExtendedViewLocations[0], 19);
    EXPECT_TRUE(VKTMarginLayout::frames(*r, frameInput(0, 100)).bars.empty());
}

TEST(MarginLayout, NonFiniteViewExtentsEnd)
{
    Platform::CapturingDiagnosticsSink sink;
    // A location range so narrow that the scale overflows: view extents become infinite or, at
    // the range's start, not a number.
    auto in = inputFor({ { 0, 1e-300 }, { 1, 2, 1 }, { 0, 0 } });
    in.locationRange = { 0, 1e-320 };
    in.scrollRange = { 0, 1e300 };
    const auto r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(tracksByInput(*r), (std::vector<quint64> { None, None, None }));
    bool asserted = false;
    for (const auto &line : sink.lines())
        asserted = asserted || line.message.contains(u"FAILED ASSERTION: Invalid location"_s);
    EXPECT_TRUE(asserted);
}

TEST(MarginLayout, RefusesWithoutQuotationsOrWithCountsOutOfStep)
{
    VKTMarginLayout::Refusal why {};
    EXPECT_FALSE(VKTMarginLayout::compute(inputFor({}), &why));
    EXPECT_EQ(why, VKTMarginLayout::Refusal::NoQuotations);

    Platform::CapturingDiagnosticsSink sink;
    auto in = inputFor({ { 0, 10 }, { 5, 15 } });
    in.numberOfSubAnnotations.pop_back();
    EXPECT_FALSE(VKTMarginLayout::compute(in, &why));
    EXPECT_EQ(why, VKTMarginLayout::Refusal::CountMismatch);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_EQ(sink.lines().last().level, Platform::LogLevel::Warning);
    EXPECT_EQ(sink.lines().last().message, u"Unexpected count of links"_s);
}

// The exchange sort the order is defined by: adjacent pairs change places until a pass makes no
// exchange.
std::vector<quint64> exchangeSorted(std::vector<double> lo, std::vector<double> hi)
{
    std::vector<quint64> order(lo.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (std::size_t j = 1; j < lo.size(); ++j) {
            const bool neither = !(lo[j - 1] < lo[j]) && !(lo[j] < lo[j - 1]);
            if (lo[j - 1] > lo[j] || (neither && hi[j] > hi[j - 1])) {
                std::swap(lo[j - 1], lo[j]);
                std::swap(hi[j - 1], hi[j]);
                std::swap(order[j - 1], order[j]);
                exchanged = true;
            }
        }
    }
    return order;
}

TEST(MarginLayout, OrderMatchesTheExchangeSort)
{
    std::mt19937 random(38);
    std::uniform_int_distribution<int> start(0, 400); // few values: many equal starts
    std::uniform_int_distribution<int> length(0, 6);
    std::vector<Q> quotations;
    std::vector<double> lo, hi;
    for (int i = 0; i < 10000; ++i) {
        const double a = start(random);
        const double b = a + length(random) * 5;
        // Half of them given backwards: the layout orders each range's bounds first.
        quotations.push_back(i % 2 ? Q { b, a } : Q { a, b });
        lo.push_back(a);
        hi.push_back(b);
    }
    auto in = inputFor(quotations);
    in.locationRange = { 0, 400 };
    in.scrollRange = { 0, 4000 };
    const auto r = VKTMarginLayout::compute(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sortedQuotations, exchangeSorted(lo, hi));
}

} // namespace
