#pragma once

#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/MediaTimeRange.h"

#include <optional>
#include <utility>

/*!
    \brief The arithmetic of the media editor's time margin: how times and vertical positions
    convert into each other, where the playhead stands and which window of time the margin shows
    for the current time, the margin's extent, and the zoom and scroll-wheel steps.

    The time line runs downwards, earlier times at the top. Every conversion uses one height,
    the margin view's, so that the playhead marks the current time also while the editor's
    other strips take height. Times made from seconds have the timescale 10000.

    A plain value: the editor keeps one, feeds it the view heights and the media duration, and
    applies what placeMargin answers to its views. Thread: any (one user at a time).
*/
class VKTMultimediaTimeGeometry
{
public:
    static constexpr qint32 Timescale = 10000;
    static constexpr double MinimumSecondsInMargin = 1.0;
    static constexpr double MinimumMagnification = 0.25;
    static constexpr double MaximumMagnification = 4.0;

    // Seconds of the medium (NaN counts as 0 where a value reaches the margin).
    double duration = 0;
    // The window of time the margin shows.
    double secondsInMargin = 30.0;
    // The height of the margin view, in points.
    double height = 0;
    // Device pixels per point, for snapping the scroll location.
    double devicePixelRatio = 1.0;

    // Distance of the playhead from the top of the margin, and of the margin's top from the top
    // of the whole time line (its scroll location L), in points.
    double marginPlayheadPosition = 0;
    double scrollLocation = 0;
    // The current time and margin range of the last placement (invalid before the first).
    Platform::MediaTime lastUpdateTime;
    Platform::MediaTimeRange lastUpdateTimeRange;

    // height ÷ secondsInMargin.
    double pixelsPerSecond() const;
    // s × offset ÷ height + L ÷ pps: the time at \a offset points from the margin's top.
    Platform::MediaTime timeAtOffsetInMargin(double offset) const;
    // From the time at offset 0 to the time at the margin's height.
    Platform::MediaTimeRange marginTimeRange() const;
    // −(playhead position × s) ÷ height: from the margin's top to the playhead, in time.
    Platform::MediaTime timeOffsetForMarginPlayhead() const;
    // The time at the margin's top when \a time stands at the playhead, in seconds.
    double marginPositionForTime(const Platform::MediaTime &time) const;
    // −(height × p) ÷ s; 0 when that is not finite.
    double waveformPositionForMarginPosition(double position) const;
    // The y of \a time in the margin view's coordinates: (t − L ÷ pps) × pps.
    double marginCoordinateForTime(const Platform::MediaTime &time) const;

    // What the margin is told of its extent: the location range (0, D) in seconds and the
    // scroll range (0, D × height ÷ s rounded, halves away from zero) in points. None when s is
    // zero, NaN or infinite.
    struct Extent
    {
        std::pair<double, double> locationRange;
        std::pair<double, double> scrollRange;
    };
    std::optional<Extent> marginExtent() const;

    // Places the window of time for \a currentTime: the playhead moves down from the top within
    // the first half window, stands in the middle, and moves on down within the last half
    // window; the scroll location follows. False, with nothing changed, for an invalid time or
    // when neither the time nor the margin's range changed since the last placement. A time
    // equal to zero is taken as 0/10000.
    bool placeMargin(const Platform::MediaTime &currentTime);

    // Zoom steps, each answering the new seconds in the margin.
    static double zoomedIn(double seconds);
    static double zoomedOut(double seconds, double duration);
    // A pinch of \a magnification (positive shows fewer seconds).
    static double pinched(double seconds, double magnification, double duration);
    // A scroll with Shift held: a trackpad's (precise) deltaY ÷ −500, a mouse wheel's delta ÷ 20
    // from whichever axis moved (X11 reports the wheel on the vertical axis).
    static double scrollZoomed(double seconds, double duration, bool preciseDeltas, double deltaX,
                               double deltaY, bool directionInverted);
    bool canZoomIn() const { return secondsInMargin > MinimumSecondsInMargin; }
    bool canZoomOut() const { return duration > secondsInMargin; }
    bool canZoomToFit() const { return secondsInMargin != duration; }

    // The current time after a scroll of \a deltaY (one second per 50 points of a trackpad, a
    // tenth of a second per line of a wheel), within [0, D].
    static double scrolledTime(double currentSeconds, double deltaY, bool preciseDeltas,
                               double duration);
    // The lines of the margin's sideways scroll for a horizontal delta: ceil(|dx| ÷ 10) with
    // the sign of dx.
    static int sidewaysScrollLines(double deltaX);

    // The video magnification within [0.25, 4.0]; NaN gives 0.25.
    static double clampedMagnification(double factor);
    // The magnification of a zoom menu item's tag: tag ÷ 100 for 1 to 400, the largest for the
    // "Max" item (40000); none for any other tag.
    static std::optional<double> magnificationForTag(qint64 tag);

    // Where a quotation lies in the margin, in seconds (start, end), NaN replaced by 0: its edit
    // range while it is edited with a valid range longer than zero, else its stored range.
    static std::pair<double, double>
    locationRangeForQuotation(const Platform::MediaTimeRange &storedRange, bool beingEdited,
                              const Platform::MediaTimeRange &editRange);

    // A seek target within the medium [0, D] (a non-numeric time gives 0).
    static Platform::MediaTime clampedToMedium(const Platform::MediaTime &time, double duration);

    static Platform::MediaTime timeWithSeconds(double seconds);
};
