#pragma once

#include "Margin/VKTLocationRange.h"
#include "Platform/Foundation/Rect.h"

#include <QtGlobal>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

/*!
    \brief The coding margin's layout without views: the extents of every quotation, their
    order, their tracks and subtracks, the track widths and positions, and the frames of bars,
    name strips and labels for a visible rectangle.

    A track is a group of columns (subtracks) 18 points apart; a bar's labels hang from the top of
    the bar and reach right across the higher subtracks of its track, so a quotation may sit in a
    higher subtrack only where no lower one's labels cross it. compute() takes the quotations in
    the margin's order and returns arrays indexed in layout order (Result::sortedQuotations maps a
    layout position to the index of the quotation in the input); frames() reads such a result and
    touches nothing else, so it is cheap enough to run on every scroll step.

    Bad numbers never stop the layout: a range bound that is infinite or not a number counts as
    (0, 0), a view extent that is not finite takes no room (track NoTrack, the soft assertion
    "Invalid location"), and the track assignment ends even when a quotation can never be placed.

    \note Pure computation, any thread.
*/
class VKTMarginLayout
{
public:
    // The track number of a quotation that takes no room and is never shown.
    static constexpr quint64 NoTrack = 9999;
    // The track number of a quotation not (yet) assigned.
    static constexpr quint64 Unassigned = quint64(std::numeric_limits<qint64>::max());
    static constexpr quint64 MaximumSubtracks = 20;

    static constexpr double LabelHeight = 15;
    static constexpr double LabelGap = 2;
    static constexpr double SubtrackSpacing = 18;
    static constexpr double MinimumTrackWidth = 18;
    static constexpr double FirstTrackPosition = 2;
    static constexpr double NameStripWidth = 16;
    static constexpr double LabelInset = 19;
    static constexpr double KeptInView = 4;
    // Labels end this far before the bar's right edge, and before the visible part's.
    static constexpr double LabelEndInset = 3;

    struct Input
    {
        VKTLocationRange locationRange { 0, 100 };
        VKTLocationRange scrollRange;
        // Content coordinates grow downwards (the document editors' margins).
        bool flipped = false;
        // Per quotation, in the margin's order: the data source's range and the number of its
        // label objects. The two must have the same count (else compute() answers nothing).
        std::vector<VKTLocationRange> ranges;
        std::vector<quint64> numberOfSubAnnotations;
        // Whether any of the six label kinds is shown: tracks then start at the minimum width.
        bool showsAnyLabelKind = true;
        double minimumSubAnnotationWidth = 0;
        double maximumSubAnnotationWidth = 200;
        // The width label \a label (0 to its count - 1) of quotation \a quotation (an input
        // index) needs, as widthForTitle() gives it. Asked only while a track is still below the
        // maximum width; no block counts every label as 0 wide.
        std::function<double(quint64 quotation, quint64 label)> labelWidth;
    };

    struct Result
    {
        // Layout position -> input index.
        std::vector<quint64> sortedQuotations;
        std::vector<double> minLocations, maxLocations;
        std::vector<double> minViewLocations, maxViewLocations;
        std::vector<double> minInnerViewLocations, maxInnerViewLocations;
        std::vector<double> minExtendedViewLocations, maxExtendedViewLocations;
        // 20 x track + subtrack, NoTrack, or Unassigned; in layout order.
        std::vector<quint64> tracks;
        quint64 numberOfTracks = 0;
        std::vector<double> trackWidths;
        std::vector<quint64> numberOfSubtracks;
        std::vector<double> trackPositions;
        double maxWidth = 0;
    };

    // Why compute() gave no new layout.
    enum class Refusal { None, NoQuotations, CountMismatch };

    // The layout of \a input; std::nullopt (with the reason in \a refusal) when there are no
    // quotations or the label counts are out of step with them ("Unexpected count of links",
    // warning).
    static std::optional<Result> compute(const Input &input, Refusal *refusal = nullptr);

    // The height of a stack of \a count labels hanging from a bar: 17 x count + 2, 0 for none.
    static double labelExtent(quint64 count);
    // The width a label with a title \a titleWidth wide needs: rounded up, plus 5 + 4 + 5.
    static double widthForTitle(double titleWidth);

    struct FrameInput
    {
        bool flipped = false;
        // The margin's bounds width and the content view's visible rectangle.
        double boundsWidth = 0;
        Platform::Rect visibleRect;
        VKTLocationRange scrollRange;
        // Backing pixels per point, for snapping the bars outwards.
        double backingScale = 1;
    };

    struct BarFrame
    {
        quint64 position = 0; // layout position
        quint64 zOrder = 0; // the track number
        double trackWidth = 0;
        // The width of the bar's labels: the track's, less where the visible part ends first.
        double labelWidth = 0;
        Platform::Rect bar; // content coordinates, snapped outwards
        Platform::Rect nameStrip; // in the bar's own, unflipped coordinates
    };

    struct Frames
    {
        Platform::Size contentSize;
        // The placed bars in ascending zOrder (stable), so later tracks lie above earlier ones.
        std::vector<BarFrame> bars;
    };

    // The frames of one pass. Bars without length, without room or without a track are left
    // out; a snapped bar without positive width and height fails the soft assertion
    // "Invalid frame: %@" and is placed anyway.
    static Frames frames(const Result &layout, const FrameInput &input);

    // The frame of label \a index (counting only labels that have a view) in the coordinates of a
    // bar \a barHeight high in a track \a trackWidth wide.
    static Platform::Rect labelFrame(quint64 index, double barHeight, double trackWidth);
};
