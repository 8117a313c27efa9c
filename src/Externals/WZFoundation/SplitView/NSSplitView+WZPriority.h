#pragma once

#include <QtGlobal>

namespace Platform {
class SplitView;
class View;
} // namespace Platform

/*!
    Length conversions of the priority rules: a length along a split axis (points) to whole units
    of the window's coordinates and back. Beyond +/-1,000,000 the largest integer (or double)
    stands for no limit, so an unbounded maximum survives the round trip. Main thread.
*/
namespace WZPriority {

qint64 convertLengthToBacking(const Platform::SplitView &splitView, double length);
double convertLengthFromBacking(const Platform::SplitView &splitView, qint64 length);

// The same for any view, along x when \a vertical, else along y.
qint64 convertLengthToBacking(const Platform::View &view, bool vertical, double length);
double convertLengthFromBacking(const Platform::View &view, bool vertical, qint64 length);

} // namespace WZPriority
