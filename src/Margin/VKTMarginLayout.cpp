/*
 * Turns quotation ranges into bar, name strip and label rectangles in two separate passes.
 * compute() maps each range to view coordinates, adds the room its label stack needs, sorts the
 * bars, packs them greedily into tracks and subtracks, then sizes and positions the tracks.
 * frames() takes that result with the current visible rectangle and works out where the bars go,
 * keeping a sliver of them in view. The passes share no state beyond the Result, so frames() can
 * run repeatedly on one result, which must come first. Per-quotation arrays in the Result are in
 * layout order, while the Input's are in input order.
 */
#include "Margin/VKTMarginLayout.h"

#include "Externals/WZFoundation/Common/WZSnapUtilities.h"
#include "Margin/MarginLogging.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Finite sentinels for "no end yet" and "no further blocker": a finite start passes a comparison
// with Lowest, and a finite end one with Highest.
constexpr double Lowest = std::numeric_limits<double>::lowest();
constexpr double Highest = std::numeric_limits<double>::max();

bool isUsableBound(double value)
{
    // Catches infinities, the largest double itself and NaN (which compares false).
    return std::abs(value) < Highest;
}

} // namespace

double VKTMarginLayout::labelExtent(quint64 count)
{
    // Without this exit, count - 1 would wrap around to a huge unsigned number. Three labels give
    // 45 + 4 + 4 = 53.
    if (count == 0)
        return 0;
    return LabelHeight * double(count) + LabelGap * double(count - 1) + 2 + 1 + 1;
}

double VKTMarginLayout::widthForTitle(double titleWidth)
{
    // A title 40.2 wide gives 41 + 14 = 55. Rounding up first keeps the title from losing a
    // fraction of a point.
    return std::ceil(titleWidth) + 5 + 4 + 5;
}

std::optional<VKTMarginLayout::Result> VKTMarginLayout::compute(const Input &input,
                                                                Refusal *refusal)
{
    // Stores the reason only if the caller asked for one, and gives the empty optional to return
    // in the same step.
    auto refuse = [&](Refusal why) -> std::optional<Result> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    const quint64 n = input.ranges.size();
    if (n == 0)
        return refuse(Refusal::NoQuotations);
    if (input.numberOfSubAnnotations.size() != n) {
        TAVREL_LOG(lcMargin, Warning).noquote() << u"Unexpected count of links"_s;
        return refuse(Refusal::CountMismatch);
    }
    if (refusal)
        *refusal = Refusal::None;

    const double lmin = input.locationRange.minimum;
    const double lmax = input.locationRange.maximum;
    const double smin = input.scrollRange.minimum;
    const double smax = input.scrollRange.maximum;
    // View points per location unit: locations 0 to 100 over a scroll range of 0 to 500 give 5, so
    // a range of 10 to 30 becomes 50 to 150. A location range without length gives 0 instead of a
    // division by zero, which collapses the bars to nothing.
    const double scale = lmin == lmax ? 0 : (smax - smin) / (lmax - lmin);

    // Extents in the order of the input.
    std::vector<double> minLoc(n), maxLoc(n), minView(n), maxView(n), minInner(n), maxInner(n),
        minExt(n), maxExt(n);
    for (quint64 i = 0; i < n; ++i) {
        double a = input.ranges[i].minimum;
        double b = input.ranges[i].maximum;
        if (!isUsableBound(a) || !isUsableBound(b))
            a = b = 0;
        const double lo = std::min(a, b);
        const double hi = std::max(a, b);
        double v0 = (lo - lmin) * scale;
        double v1 = (hi - lmin) * scale;
        // A NaN must not get into the extents, because the sort below needs a strict ordering and
        // NaN compares false with everything.
        if (std::isnan(v0) || std::isnan(v1)) {
            TAVREL_SOFT_ASSERT_MSG(false, u"Invalid location"_s, v0 = v1 = 0);
        }
        // Ordered a second time because a scroll range that runs downwards makes the scale
        // negative and swaps the two ends.
        const double vlo = std::min(v0, v1);
        const double vhi = std::max(v0, v1);
        // A range without length reserves no label room, so its extended extent is empty too and
        // the track assignment gives it NoTrack.
        const double e = lo == hi ? 0 : labelExtent(input.numberOfSubAnnotations[i]);
        minLoc[i] = lo;
        maxLoc[i] = hi;
        minView[i] = vlo;
        maxView[i] = vhi;
        // The inner extent is the label stack alone, the extended one covers stack and bar
        // together. The stack starts at the end that is the top on screen: vlo when flipped, vhi
        // otherwise. An unflipped bar from 50 to 60 with two labels (36) has both extents at 24 to
        // 60; with a bar from 0 to 60 the extended extent is 0 to 60 and the inner one stays 24 to
        // 60.
        if (input.flipped) {
            minInner[i] = vlo;
            maxInner[i] = vlo + e;
            minExt[i] = vlo;
            maxExt[i] = std::max(vlo + e, vhi);
        } else {
            minInner[i] = vhi - e;
            maxInner[i] = vhi;
            minExt[i] = std::min(vlo, vhi - e);
            maxExt[i] = vhi;
        }
    }

    // Ascending by bar start, the longer bar first at equal starts, ties in input order: the
    // order an exchange sort of adjacent pairs gives, in n log n.
    Result r;
    r.sortedQuotations.resize(n);
    std::iota(r.sortedQuotations.begin(), r.sortedQuotations.end(), quint64(0));
    std::stable_sort(r.sortedQuotations.begin(), r.sortedQuotations.end(),
                     [&](quint64 a, quint64 b) {
                         if (minView[a] < minView[b])
                             return true;
                         if (minView[b] < minView[a])
                             return false;
                         return maxView[a] > maxView[b];
                     });
    // Reorders an array from input to layout order. It reads sortedQuotations, so it may run only
    // after the sort.
    auto permuted = [&](const std::vector<double> &values) {
        std::vector<double> out(n);
        for (quint64 k = 0; k < n; ++k)
            out[k] = values[r.sortedQuotations[k]];
        return out;
    };
    r.minLocations = permuted(minLoc);
    r.maxLocations = permuted(maxLoc);
    r.minViewLocations = permuted(minView);
    r.maxViewLocations = permuted(maxView);
    r.minInnerViewLocations = permuted(minInner);
    r.maxInnerViewLocations = permuted(maxInner);
    r.minExtendedViewLocations = permuted(minExt);
    r.maxExtendedViewLocations = permuted(maxExt);

    // Track assignment, over the quotations still unassigned in layout order.
    r.tracks.assign(n, Unassigned);
    const auto &x0s = r.minExtendedViewLocations;
    const auto &x1s = r.maxExtendedViewLocations;
    std::vector<quint64> unassigned(n);
    std::iota(unassigned.begin(), unassigned.end(), quint64(0));
    quint64 remaining = n;
    quint64 t = 0;
    std::vector<quint64> members; // layout positions placed in the current track
    std::vector<quint64> blockers;
    // Runs after a pass, not inside it, since erasing would invalidate the loop over the same
    // vector. The layout order of the rest is kept, which the greedy scans rely on.
    auto compact
        = [&] { std::erase_if(unassigned, [&](quint64 j) { return r.tracks[j] != Unassigned; }); };
    for (t = 0; remaining > 0; ++t) {
        members.clear();
        // Subtrack 0.
        bool took = false;
        double lastEnd = Lowest;
        for (const quint64 j : unassigned) {
            const double x0 = x0s[j];
            const double x1 = x1s[j];
            // Tested before the fit, so the first pass (t = 0) removes every such quotation and
            // later passes see only ones that can be placed.
            if (x0 == x1 || !std::isfinite(x0) || !std::isfinite(x1)) {
                r.tracks[j] = NoTrack;
                --remaining;
            } else if (x0 >= lastEnd) {
                // Track and subtrack share one number, taken apart again with / 20 and % 20.
                // MaximumSubtracks may therefore not exceed 20.
                r.tracks[j] = 20 * t;
                --remaining;
                lastEnd = x1;
                took = true;
                members.push_back(j);
            }
        }
        compact();
        if (!took && remaining > 0) {
            // Nothing can ever be placed: the rest takes no room rather than looping.
            for (const quint64 j : unassigned)
                r.tracks[j] = NoTrack;
            remaining = 0;
            unassigned.clear();
        }
        // Subtracks 1 to 19, while the previous one took a quotation.
        for (quint64 u = 1; u < MaximumSubtracks && took && remaining > 0; ++u) {
            // Example, flipped, one label each (19 high): A 0 to 200, C 10 to 60, B 50 to 100.
            // Subtrack 0 takes A. In subtrack 1, A's labels block 0 to 19, so C is passed over and
            // B gets number 1. C fits no subtrack here and opens the next track with number 20.
            blockers.clear();
            for (const quint64 m : members) {
                // Only label stacks reach across higher subtracks, so a quotation without labels
                // blocks nothing there.
                if (r.minInnerViewLocations[m] < r.maxInnerViewLocations[m])
                    blockers.push_back(m);
            }
            // Members were added subtrack by subtrack; sorting brings them back to layout order
            // for the single forward scan below.
            std::sort(blockers.begin(), blockers.end());
            std::size_t b = 0;
            double nextStart = blockers.empty() ? Highest : r.minInnerViewLocations[blockers[0]];
            double blockerEnd = Lowest;
            lastEnd = Lowest;
            took = false;
            for (const quint64 j : unassigned) {
                const double x0 = x0s[j];
                const double x1 = x1s[j];
                if (x0 >= nextStart && b < blockers.size()) {
                    // Several blockers may start before this quotation, so the loop steps past
                    // them until the next one starts beyond x0. The end of the last one passed
                    // becomes the earliest free place.
                    while (b < blockers.size() && x0 >= nextStart) {
                        blockerEnd = r.maxInnerViewLocations[blockers[b]];
                        ++b;
                        nextStart
                            = b < blockers.size() ? r.minInnerViewLocations[blockers[b]] : Highest;
                    }
                    lastEnd = blockerEnd;
                }
                // The quotation has to fit between the label stack behind it and the one ahead,
                // and clear of the last bar placed in this subtrack. Touching ends are allowed.
                if (x1 <= nextStart && x0 >= blockerEnd && x0 >= lastEnd) {
                    r.tracks[j] = 20 * t + u;
                    --remaining;
                    lastEnd = x1;
                    took = true;
                    members.push_back(j);
                }
            }
            compact();
        }
    }
    // If no quotation could be placed, the first pass still counts: the result then has one track
    // with no subtracks.
    r.numberOfTracks = t;

    // Track widths.
    const double w0 = input.showsAnyLabelKind ? input.minimumSubAnnotationWidth : 0;
    const double maximum = input.maximumSubAnnotationWidth;
    r.trackWidths.assign(r.numberOfTracks, w0);
    r.numberOfSubtracks.assign(r.numberOfTracks, 0);
    for (quint64 k = 0; k < n; ++k) {
        const quint64 track = r.tracks[k];
        if (track == NoTrack || track == Unassigned)
            continue;
        const quint64 tt = track / 20;
        const quint64 u = track % 20;
        r.numberOfSubtracks[tt] = std::max(r.numberOfSubtracks[tt], u + 1);
        double &width = r.trackWidths[tt];
        // Only tracks that hold a quotation are raised to the minimum. This is not capped, so a
        // maximum below 18 still leaves a width of 18.
        width = std::max(MinimumTrackWidth, width);
        // The label counts and the width callback go by input index, while k is a layout position.
        const quint64 q = r.sortedQuotations[k];
        const quint64 labels = input.numberOfSubAnnotations[q];
        for (quint64 l = 0; l < labels && width < maximum; ++l) {
            const double labelWidth = input.labelWidth ? input.labelWidth(q, l) : 0;
            // The 22 points added are what labelFrame() takes off again (19 + 3): a label needing
            // 55 makes the track 77 wide.
            width = std::min(std::max(labelWidth + 19 + 2 + 1, width), maximum);
        }
    }

    // Track positions.
    double x = FirstTrackPosition;
    r.trackPositions.assign(r.numberOfTracks, 0);
    for (quint64 tt = 0; tt < r.numberOfTracks; ++tt) {
        r.trackPositions[tt] = x;
        const quint64 subtracks = r.numberOfSubtracks[tt];
        // The guard keeps subtracks - 1 from wrapping in a track without subtracks. A first track
        // 77 wide with two subtracks puts the next one at 2 + 77 + 18 = 97.
        x += r.trackWidths[tt] + (subtracks > 0 ? double(subtracks - 1) * SubtrackSpacing : 0);
    }
    r.maxWidth = x;
    return r;
}

VKTMarginLayout::Frames VKTMarginLayout::frames(const Result &layout, const FrameInput &input)
{
    Frames out;
    out.contentSize
        = Platform::Size(std::max(input.boundsWidth, layout.maxWidth),
                         std::abs(input.scrollRange.maximum - input.scrollRange.minimum));

    const quint64 n = layout.sortedQuotations.size();
    // Columns before each track, and in all.
    std::vector<quint64> columnsBefore(layout.numberOfTracks, 0);
    quint64 totalSubtracks = 0;
    for (quint64 tt = 0; tt < layout.numberOfTracks && tt < layout.numberOfSubtracks.size(); ++tt) {
        columnsBefore[tt] = totalSubtracks;
        totalSubtracks += layout.numberOfSubtracks[tt];
    }
    const double vx = input.visibleRect.minX();
    const double vw = input.visibleRect.width();
    const double scale = input.backingScale > 0 ? input.backingScale : 1;

    out.bars.reserve(n);
    for (quint64 k = 0; k < n; ++k) {
        const quint64 track = layout.tracks[k];
        if (track == NoTrack || track == Unassigned)
            continue;
        const double vlo = layout.minViewLocations[k];
        const double vhi = layout.maxViewLocations[k];
        if (vlo == vhi)
            continue;
        const quint64 tt = track / 20;
        const quint64 u = track % 20;
        if (tt >= layout.numberOfTracks)
            continue;
        const double w = layout.trackWidths[tt];
        const double x0 = layout.minExtendedViewLocations[k];
        const double x1 = layout.maxExtendedViewLocations[k];
        const quint64 column = u + columnsBefore[tt];
        // Counts this bar's own column as well, so the last column has 1.
        const double columnsRight = double(totalSubtracks - std::min(column, totalSubtracks));

        // Bars that would leave on the right pile up in steps of 4 points: with three columns in a
        // visible part from 0 to 100 the limits are 88, 92 and 96. The outer max keeps 4 points
        // visible on the left and wins if the two limits conflict.
        const double x = std::max(vx + KeptInView - w,
                                  std::min(layout.trackPositions[tt] + double(u) * SubtrackSpacing,
                                           vx + vw - KeptInView * columnsRight));
        Platform::Rect bar(x, x0, w, x1 - x0);
        // Snapping is done in backing pixels, so the rectangle is scaled up before and down after.
        const Platform::Rect backing(bar.origin.x * scale, bar.origin.y * scale,
                                     bar.size.width * scale, bar.size.height * scale);
        const Platform::Rect snapped = WZSnapRect(backing, WZSnapModeCeil, false);
        bar = Platform::Rect(snapped.origin.x / scale, snapped.origin.y / scale,
                             snapped.size.width / scale, snapped.size.height / scale);
        TAVREL_SOFT_ASSERT_MSG(bar.size.width > 0 && bar.size.height > 0,
                               u"Invalid frame: %1"_s.arg(bar.toString()), );

        // Distance from the bar's lower edge on screen to the quotation's own extent, which is not
        // zero when the labels are longer than the quotation. Flipped, 50 to 60 with a 36 high
        // stack: x1 is 86, the offset 26, and the strip starts at 27 and is 8 high.
        const double offset = input.flipped ? x1 - vhi : vlo - x0;
        // Worked out in content coordinates to keep 4 points of the strip visible, then made
        // relative to the bar.
        const double stripContentX = std::max(vx + KeptInView - NameStripWidth,
                                              std::min(bar.minX() + 1, vx + vw - KeptInView));
        const Platform::Rect strip(stripContentX - bar.minX(), std::round(offset + 1),
                                   NameStripWidth, std::round(vhi - vlo - 2));

        // A label reaching past the visible part ends at its edge, so that its title is
        // shortened with an ellipsis instead of cut by the margin's edge.
        const double trackLabelWidth = w - LabelInset - LabelEndInset;
        const double shownLabelWidth = vx + vw - LabelEndInset - (bar.minX() + LabelInset);
        const double labelWidth = std::max(0.0, std::min(trackLabelWidth, shownLabelWidth));

        out.bars.push_back({ k, track, w, labelWidth, bar, strip });
    }
    std::stable_sort(out.bars.begin(), out.bars.end(),
                     [](const BarFrame &a, const BarFrame &b) { return a.zOrder < b.zOrder; });
    return out;
}

Platform::Rect VKTMarginLayout::labelFrame(quint64 index, double barHeight, double trackWidth)
{
    // Counted down from the top edge: in a bar 100 high, label 0 spans 83 to 98 and label 1 spans
    // 66 to 81. In a bar of labelExtent(1) = 19 the label spans 2 to 17.
    const double top = barHeight;
    return Platform::Rect(LabelInset, top - (17 * double(index) + 2 + LabelHeight),
                          trackWidth - LabelInset - LabelEndInset, LabelHeight);
}
