/*
 * Converts, blends and draws colours. The highlight and shadow functions share one blend that
 * differs only in its target, and the swatch function sorts its value into marker, no colour,
 * opaque or translucent before painting. The conversions keep no state of their own, though the
 * random colour advances the C library's shared generator. The swatch function changes the
 * painter's clip, pen or composition mode on some paths and does not restore them.
 */
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"

#include "Platform/Foundation/ObjectValue.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace WZAdditions {

QString hexadecimalValue(const QColor &color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    // QColor keeps 16 bits per component, so 0.5 is stored as 0x8000 (0.500008). Each
    // component is read as the lowest value that QColor stores that way, half a step below,
    // which gives what the component computed in doubles gives: 0.5 -> 127.
    const auto component
        = [](int value16) { return std::max(0, int((value16 - 0.5) / 65535.0 * 255.99999)); };
    // For 0x8000 the lambda computes 32767.5 / 65535 * 255.99999 = 127.999995, cut to 127. The
    // full 65535 gives about 255.998, so 255 and never 256.
    const QRgba64 value = rgb.rgba64();
    // Width 2 with a zero fill keeps the length at seven characters: a component of 5 becomes
    // "05".
    return u"#%1%2%3"_s.arg(component(value.red()), 2, 16, QChar(u'0'))
        .arg(component(value.green()), 2, 16, QChar(u'0'))
        .arg(component(value.blue()), 2, 16, QChar(u'0'));
}

QColor colorForReference(quint32 reference, double alpha)
{
    // For example 0x00FF8000 gives red 0x00 = 0, green 0x80 = 128 / 255 (about 0.502) and blue
    // 0xFF = 1.
    return QColor::fromRgbF(float((reference & 0xFF) / 255.0),
                            float(((reference >> 8) & 0xFF) / 255.0),
                            float(((reference >> 16) & 0xFF) / 255.0), float(alpha));
}

QColor randomColorWithAlpha(double alpha)
{
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order, and a seeded sequence could give other colours.
    const double red = std::rand() / 2147483647.0;
    const double green = std::rand() / 2147483647.0;
    const double blue = std::rand() / 2147483647.0;
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

namespace {

// Each RGBA component moved by \a level toward \a target (white or black, opaque).
QColor blendedTowardOpaque(const QColor &color, double level, float target)
{
    // Without this return fromRgbF() would turn an invalid colour into a valid one.
    if (!color.isValid())
        return color;
    const QColor rgb = color.toRgb();
    const auto t = float(std::clamp(level, 0.0, 1.0));
    // At level 0.5 toward white a component of 0.2 becomes 0.2 + 0.8 * 0.5 = 0.6. Alpha heads for
    // 1 whatever the target, so 0.5 becomes 0.75.
    const auto lerp = [t](float from, float to) { return from + (to - from) * t; };
    return QColor::fromRgbF(lerp(rgb.redF(), target), lerp(rgb.greenF(), target),
                            lerp(rgb.blueF(), target), lerp(rgb.alphaF(), 1.0f));
}

} // namespace

QColor highlightWithLevel(const QColor &color, double level)
{
    return blendedTowardOpaque(color, level, 1.0f);
}

QColor shadowWithLevel(const QColor &color, double level)
{
    return blendedTowardOpaque(color, level, 0.0f);
}

} // namespace WZAdditions

namespace {

// A frame one unit wide inside \a rect, as the platform's rectangle frame draws it.
void frameRect(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // The edge is capped at half the size so that opposite edges meet without crossing: a
    // rectangle 1 wide gets two edges of 0.5.
    const double w = std::min(1.0, rect.width() / 2);
    const double h = std::min(1.0, rect.height() / 2);
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), h), color);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - h, rect.width(), h), color);
    painter.fillRect(QRectF(rect.left(), rect.top(), w, rect.height()), color);
    painter.fillRect(QRectF(rect.right() - w, rect.top(), w, rect.height()), color);
}

} // namespace

namespace WZSwatch {

void drawSwatch(QPainter &painter, const QVariant &value, const QRectF &rect)
{
    const double x0 = rect.left(), y0 = rect.top(), x1 = rect.right(), y1 = rect.bottom();
    if (Platform::isBindingMarker(value)) {
        if (Platform::bindingMarker(value) == Platform::BindingMarker::MultipleValues) {
            QLinearGradient gradient(rect.topLeft(), rect.topRight());
            gradient.setColorAt(0.0, Qt::red);
            gradient.setColorAt(0.5, Qt::yellow);
            gradient.setColorAt(1.0, Qt::green);
            painter.fillRect(rect, gradient);
            frameRect(painter, rect, Qt::black);
        } else {
            painter.fillRect(rect, QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
            frameRect(painter, rect, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        }
        return;
    }
    // A value that cannot be converted to QColor also yields an invalid colour here, and is drawn
    // like nil.
    const QColor color = Platform::isNil(value) ? QColor() : value.value<QColor>();
    if (!color.isValid()) {
        painter.fillRect(rect, Qt::white);
        // Intersecting keeps the caller's own clip in force while stopping the diagonal's ends
        // from spilling over the rectangle.
        painter.setClipRect(rect, Qt::IntersectClip);
        // Width 0 makes a cosmetic pen, one device pixel wide at any painter scale.
        painter.setPen(QPen(Qt::red, 0));
        painter.drawLine(QPointF(x0, y1), QPointF(x1, y0));
        frameRect(painter, rect, Qt::black);
        return;
    }
    if (color.alphaF() == 1.0f) {
        painter.fillRect(rect, color);
        frameRect(painter, rect, Qt::black);
        return;
    }
    // The ground is white with its top-left half black, so the alpha shows: red at alpha 0.5 turns
    // pink over the white and dark red over the black.
    painter.fillRect(rect, Qt::white);
    QPainterPath triangle;
    triangle.moveTo(x0, y0);
    triangle.lineTo(x0, y1);
    triangle.lineTo(x1, y0);
    triangle.closeSubpath();
    painter.fillPath(triangle, Qt::black);
    // The colour must blend with the ground; a mode such as Source, left set by the caller, would
    // replace it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect, color);
    frameRect(painter, rect, Qt::black);
}

} // namespace WZSwatch
