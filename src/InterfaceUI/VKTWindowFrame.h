#pragma once

#include <QRectF>
#include <QString>

// A window's frame as the saved states of the program's windows hold it: "{{x, y}, {w, h}}"
// (top-left coordinates).
QString VKTStringFromRect(const QRectF &rect);

// The largest coordinate or size read back (points); beyond it a frame is no screen's.
inline constexpr double VKTMaximumFrameCoordinate = 100000;

// Reads "{{x, y}, {w, h}}" (the first four numbers of the text). A text without four numbers,
// with a number that is not finite or lies beyond VKTMaximumFrameCoordinate, or with a negative
// size reads as the zero rectangle, which the window does not apply.
QRectF VKTRectFromString(const QString &text);
