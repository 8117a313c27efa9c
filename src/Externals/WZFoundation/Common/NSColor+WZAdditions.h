#pragma once

#include <QColor>

class QPainter;
class QRectF;
class QVariant;

/*!
    Colour conversions. Any thread.
*/
namespace WZAdditions {

// "#rrggbb" in lower-case hexadecimal, each component times 255.99999 truncated; alpha is
// ignored. A null string for an invalid colour.
QString hexadecimalValue(const QColor &color);
// Red from the lowest byte, green from the second, blue from the third (0x00BBGGRR); the top
// byte is ignored.
QColor colorForReference(quint32 reference, double alpha);
// Three successive draws of the C library's rand() / 2147483647.0 for red, green and blue.
QColor randomColorWithAlpha(double alpha);
// The colour moved by \a level (0 to 1, clamped) toward opaque white, red, green, blue and alpha
// alike: 0 leaves it, 1 gives white. An invalid colour stays invalid.
QColor highlightWithLevel(const QColor &color, double level);
// The same toward opaque black.
QColor shadowWithLevel(const QColor &color, double level);

} // namespace WZAdditions

/*!
    The colour swatch of colour wells and colour columns. Main thread (it draws).
*/
namespace WZSwatch {

// Draws \a value (a QColor, a binding marker or nil) into \a rect, in the painter's coordinates:
// the multiple-values marker as a red-yellow-green gradient, the other markers light grey, nil
// as white crossed by a thin red line (the painter stays clipped to \a rect), an opaque colour
// flat, a translucent one over a half-white, half-black ground; each framed one unit wide.
void drawSwatch(QPainter &painter, const QVariant &value, const QRectF &rect);

} // namespace WZSwatch
