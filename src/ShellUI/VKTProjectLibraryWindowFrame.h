#pragma once

#include <QRectF>
#include <QString>

// The library window's frame as its saved state holds it: "{{x, y}, {w, h}}".
QString VKTStringFromRect(const QRectF &rect);

// The largest coordinate or size read back (points); beyond it a frame is no screen's.
inline constexpr double VKTMaximumFrameCoordinate = 100000;

// Reads "{{x, y}, {w, h}}" (the first four numbers of the text). A text without four numbers,
// with a number that is not finite or lies beyond VKTMaximumFrameCoordinate, or with a negative
// size reads as the zero rectangle, which the window does not apply.
QRectF VKTRectFromString(const QString &text);
