#pragma once

#include <QtGui/QColor>

// The separator colour of an interface level (0, 1 or 2), active or not, that the split views
// draw their dividers with; an invalid colour for any other level. Main thread.
namespace WZSeparatorColor {

QColor forLevel(quint64 level, bool active);

} // namespace WZSeparatorColor
