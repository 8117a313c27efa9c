/*
 * Converts between media time, margin pixels and scroll position for a window of secondsInMargin
 * shown over height. The conversions read the object's current scale, scrollLocation and
 * marginPlayheadPosition, and placeMargin is the one that updates the latter two for a new
 * playback time. The static functions compute new zoom, scroll and magnification values, which the
 * caller has to store. Results that could turn infinite or NaN are mostly replaced by 0 or a limit
 * before they reach the views.
 */
#include "Media/VKTMultimediaTimeGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

double timeGeometryFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Rounds to the nearest device pixel, halves away from zero.
double timeGeometrySnapped(double value, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return std::round(value * ratio) / ratio;
}

// An edit range must pass this before it may replace a stored one; a negative duration or a
// nonzero epoch rules it out.
bool timeGeometryRangeIsUsable(const Platform::MediaTimeRange &range)
{
    return range.isValid() && range.start().isValid() && range.duration().isValid()
        && range.duration().epoch() == 0 && range.duration().value() >= 0;
}

} // namespace

Platform::MediaTime VKTMultimediaTimeGeometry::timeWithSeconds(double seconds)
{
    return Platform::MediaTime::makeWithSeconds(seconds, Timescale);
}

double VKTMultimediaTimeGeometry::pixelsPerSecond() const
{
    // A height of 600 showing 60 s gives 10 pixels per second; the examples below use this scale.
    return height / secondsInMargin;
}

Platform::MediaTime VKTMultimediaTimeGeometry::timeAtOffsetInMargin(double offset) const
{
    // The offset's own time is added to the time scrolled past: with scrollLocation 200, offset
    // 300 is 30 + 20 = 50 s.
    return timeWithSeconds(secondsInMargin * offset / height + scrollLocation / pixelsPerSecond());
}

Platform::MediaTimeRange VKTMultimediaTimeGeometry::marginTimeRange() const
{
    return Platform::MediaTimeRange::fromTimeToTime(timeAtOffsetInMargin(0),
                                                    timeAtOffsetInMargin(height));
}

Platform::MediaTime VKTMultimediaTimeGeometry::timeOffsetForMarginPlayhead() const
{
    // Negative, because it leads from the play head back to the window's start: a play head at 300
    // gives −30 s.
    return timeWithSeconds(-(marginPlayheadPosition * secondsInMargin) / height);
}

double VKTMultimediaTimeGeometry::marginPositionForTime(const Platform::MediaTime &time) const
{
    // This is the time at the window's start when the given time stands at the play head: 50 s
    // with the play head at 300 gives 20.
    return time.seconds() + timeOffsetForMarginPlayhead().seconds();
}

double VKTMultimediaTimeGeometry::waveformPositionForMarginPosition(double position) const
{
    // The waveform moves against the time, so a window starting at 20 s puts it at −200.
    return timeGeometryFinite(-(height * position) / secondsInMargin);
}

double VKTMultimediaTimeGeometry::marginCoordinateForTime(const Platform::MediaTime &time) const
{
    const double pps = pixelsPerSecond();
    // Seconds scrolled past are taken off before scaling: 50 s at scrollLocation 200 lands at 300.
    return (time.seconds() - scrollLocation / pps) * pps;
}

std::optional<VKTMultimediaTimeGeometry::Extent> VKTMultimediaTimeGeometry::marginExtent() const
{
    // Both cases would spoil the division below, so no extent is given at all.
    if (secondsInMargin == 0 || !std::isfinite(secondsInMargin))
        return std::nullopt;
    const double d = timeGeometryFinite(duration);
    Extent extent;
    extent.locationRange = { 0.0, d };
    // The scroll range covers the whole medium: 120 s gives 0 to 1200.
    extent.scrollRange = { 0.0, timeGeometryFinite(std::round(d * height / secondsInMargin)) };
    return extent;
}

bool VKTMultimediaTimeGeometry::placeMargin(const Platform::MediaTime &currentTime)
{
    if (!currentTime.isValid())
        return false;
    // Zero is rebuilt in this class's own timescale, whatever timescale the caller's zero had.
    const Platform::MediaTime t = currentTime == Platform::MediaTime::zero()
        ? Platform::MediaTime::make(0, Timescale)
        : currentTime;
    const Platform::MediaTimeRange before = marginTimeRange();
    // Nothing is done when both the time and the visible window match the last placement. Zooming,
    // resizing or scrolling changes the window and so gets past this test, even at the same time.
    if (lastUpdateTime.isValid() && lastUpdateTimeRange.isValid()
        && Platform::MediaTime::compare(t, lastUpdateTime) == 0
        && Platform::MediaTime::compare(before.start(), lastUpdateTimeRange.start()) == 0
        && Platform::MediaTime::compare(before.duration(), lastUpdateTimeRange.duration()) == 0)
        return false;
    lastUpdateTime = t;

    const double x = t.seconds();
    const double half = secondsInMargin * 0.5;
    const double pps = pixelsPerSecond();
    // Near the start the window stays at zero and the play head moves: 10 s puts it at 100.
    if (half > x) {
        marginPlayheadPosition = pps * x;
    } else if (x > duration - half) {
        // Near the end the window rests against the medium's end: in 120 s, a time of 110 s puts
        // the play head at 10 × (60 − 10) = 500 and the scroll at 600. A medium shorter than the
        // window counts with its own duration, so that it doesn't scroll.
        const double shown
            = std::isnan(secondsInMargin) ? duration : std::min(secondsInMargin, duration);
        marginPlayheadPosition = pps * (shown - (duration - x));
    } else {
        marginPlayheadPosition = height / 2;
    }
    marginPlayheadPosition = timeGeometryFinite(marginPlayheadPosition);

    // Must follow the play-head update, since marginPositionForTime reads marginPlayheadPosition.
    // At 50 s with the play head at 300, w is −200 and the scroll 200.
    const double w = waveformPositionForMarginPosition(marginPositionForTime(t));
    scrollLocation = timeGeometryFinite(-timeGeometrySnapped(w, devicePixelRatio));
    // Recorded after the scroll has changed, so that the next call compares against the window
    // this one left.
    lastUpdateTimeRange = marginTimeRange();
    return true;
}

double VKTMultimediaTimeGeometry::zoomedIn(double seconds)
{
    const double product = seconds * 0.5;
    // Zooming in halves the seconds shown, down to the minimum.
    return std::isnan(product) ? MinimumSecondsInMargin : std::max(product, MinimumSecondsInMargin);
}

double VKTMultimediaTimeGeometry::zoomedOut(double seconds, double duration)
{
    const double product = seconds * 2;
    // A NaN duration sets no cap, as std::min then keeps its first argument.
    return std::isnan(product) ? duration : std::min(product, duration);
}

namespace {

// max(1, min(value, duration)), NaN in either step yielding the other operand.
double timeGeometryWithinMargin(double value, double duration)
{
    double bounded = value;
    if (std::isnan(bounded))
        bounded = duration;
    else if (!std::isnan(duration))
        bounded = std::min(bounded, duration);
    if (std::isnan(bounded))
        return VKTMultimediaTimeGeometry::MinimumSecondsInMargin;
    // The minimum is applied last and so wins over a shorter duration.
    return std::max(VKTMultimediaTimeGeometry::MinimumSecondsInMargin, bounded);
}

} // namespace

double VKTMultimediaTimeGeometry::pinched(double seconds, double magnification, double duration)
{
    // Spreading shows less time: a magnification of 0.25 turns 60 s into 45 s, and −0.5 turns it
    // into 90 s.
    return timeGeometryWithinMargin((1 - magnification) * seconds, duration);
}

double VKTMultimediaTimeGeometry::scrollZoomed(double seconds, double duration, bool preciseDeltas,
                                               double deltaX, double deltaY, bool directionInverted)
{
    double d = 0;
    if (preciseDeltas)
        d = deltaY / -500.0;
    else
        d = (deltaX != 0 ? deltaX : deltaY) / 20.0;
    if (directionInverted)
        d = -d;
    // The step is relative to the time shown: d = 0.1 turns 60 s into 66 s.
    return timeGeometryWithinMargin(seconds + seconds * d, duration);
}

double VKTMultimediaTimeGeometry::scrolledTime(double currentSeconds, double deltaY,
                                               bool preciseDeltas, double duration)
{
    const double k = preciseDeltas ? 1.0 : 5.0;
    // A delta of 100 moves back 2 s with precise deltas and 10 s without.
    const double x = timeGeometryFinite(currentSeconds) + deltaY * k / -50.0;
    // std::clamp needs its lower bound to be no greater than the upper, so a negative duration is
    // raised to 0.
    return std::clamp(timeGeometryFinite(x), 0.0, std::max(0.0, timeGeometryFinite(duration)));
}

int VKTMultimediaTimeGeometry::sidewaysScrollLines(double deltaX)
{
    if (!std::isfinite(deltaX) || deltaX == 0)
        return 0;
    // Rounding up makes the smallest movement count as one line; 25 gives 3. The cap comes before
    // the cast because converting a double beyond int's range is undefined.
    const double lines = std::min(std::ceil(std::abs(deltaX) / 10.0), 2147483647.0);
    return deltaX < 0 ? -int(lines) : int(lines);
}

double VKTMultimediaTimeGeometry::clampedMagnification(double factor)
{
    // std::clamp would return NaN unchanged.
    if (std::isnan(factor))
        return MinimumMagnification;
    return std::clamp(factor, MinimumMagnification, MaximumMagnification);
}

std::optional<double> VKTMultimediaTimeGeometry::magnificationForTag(qint64 tag)
{
    if (tag == 40000)
        return MaximumMagnification;
    // Tags are percentages, so 150 gives 1.5; 40000 stands apart and gives the maximum.
    if (tag >= 1 && tag <= 400)
        return double(tag) / 100.0;
    return std::nullopt;
}

std::pair<double, double>
VKTMultimediaTimeGeometry::locationRangeForQuotation(const Platform::MediaTimeRange &storedRange,
                                                     bool beingEdited,
                                                     const Platform::MediaTimeRange &editRange)
{
    Platform::MediaTimeRange range = storedRange;
    // An edit range without length doesn't count yet, and the stored range stays in use.
    if (beingEdited && timeGeometryRangeIsUsable(editRange)
        && editRange.duration() > Platform::MediaTime::zero())
        range = editRange;
    if (!range.isValid())
        return { 0.0, 0.0 };
    return { timeGeometryFinite(range.start().seconds()),
             timeGeometryFinite(range.end().seconds()) };
}

Platform::MediaTime VKTMultimediaTimeGeometry::clampedToMedium(const Platform::MediaTime &time,
                                                               double duration)
{
    if (!time.isNumeric() || time < Platform::MediaTime::zero())
        return Platform::MediaTime::make(0, Timescale);
    // A duration that isn't finite counts as 0, so a later time falls back to zero. Times already
    // inside the medium are returned as they came, with their own timescale.
    const double d = timeGeometryFinite(duration);
    if (d >= 0 && time.seconds() > d)
        return timeWithSeconds(d);
    return time;
}
