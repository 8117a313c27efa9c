#include "Externals/WZFoundation/SplitView/NSSplitView+WZPriority.h"

#include "Platform/AppKit/SplitView.h"

#include <cmath>
#include <limits>

namespace {

constexpr double unboundedThreshold = 1000000.0;

// How many of the view's units one unit of window coordinates spans along the axis.
double windowToViewScale(const Platform::View &view, bool vertical)
{
    const Platform::Point a = view.convertPointFromView(Platform::Point(0, 0), nullptr);
    const Platform::Point b = view.convertPointFromView(Platform::Point(1, 1), nullptr);
    const double scale = vertical ? std::abs(b.x - a.x) : std::abs(b.y - a.y);
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

} // namespace

namespace WZPriority {

qint64 convertLengthToBacking(const Platform::View &view, bool vertical, double length)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    if (length > unboundedThreshold)
        return largest;
    if (length < -unboundedThreshold)
        return -largest;
    return qint64(std::llround(length * windowToViewScale(view, vertical)));
}

double convertLengthFromBacking(const Platform::View &view, bool vertical, qint64 length)
{
    constexpr double largest = std::numeric_limits<double>::max();
    if (double(length) > unboundedThreshold)
        return largest;
    if (double(length) < -unboundedThreshold)
        return -largest;
    // The inverse of the conversion to whole units, so that a scaled hierarchy round-trips.
    return double(length) / windowToViewScale(view, vertical);
}

qint64 convertLengthToBacking(const Platform::SplitView &splitView, double length)
{
    return convertLengthToBacking(splitView, splitView.isVertical(), length);
}

double convertLengthFromBacking(const Platform::SplitView &splitView, qint64 length)
{
    return convertLengthFromBacking(splitView, splitView.isVertical(), length);
}

} // namespace WZPriority
