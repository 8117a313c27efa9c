#pragma once

#include <QtGlobal>

namespace Platform {
class SplitView;
} // namespace Platform

namespace VKTPosition {
// The position of divider \a dividerIndex (0 to the number of subviews less two): the x (side by
// side) or y origin of the subview after it, less the divider's thickness unless the subview
// before it is collapsed. Another index fails a hard assertion.
double positionOfDividerAtIndex(const Platform::SplitView *splitView, qint64 dividerIndex);
} // namespace VKTPosition
