#pragma once

#include "Platform/AppKit/Drawing.h"

#include <QColor>
#include <QRectF>

class QPainter;

// A horizontal gradient of \a color in sRGB: transparent at 0.0, solid from 0.35 to 0.65,
// transparent again at 1.0.
Platform::Gradient gradientWithTargetColor(const QColor &color);
// Draws gradientWithTargetColor() of the button separator colour into \a rect at angle 0.
void VKTDrawButtonSeparatorInRect(QPainter &painter, const QRectF &rect);

/*!
    \brief How one row of the library window's button table draws: a fading separator line at its
    bottom (and at its top when drawsTopBorder()), and the rollover gradient while the mouse is
    inside.

    Item views draw their rows through a delegate, so the row view is that delegate's painter
    for one row: the table's delegate sets the bounds and the states for each row it paints.
    The hover state follows the view's mouse tracking (Qt's hover state of the row).

    \note Main thread only.
*/
class VKTProjectLibraryButtonTableRowView
{
public:
    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF &bounds) { m_bounds = bounds; }
    bool drawsTopBorder() const { return m_drawsTopBorder; }
    void setDrawsTopBorder(bool draws) { m_drawsTopBorder = draws; }
    bool mouseInside() const { return m_mouseInside; }
    // True when the value changed (the row then needs display).
    bool setMouseInside(bool inside);

    // The bounds' last line: y + height - 1, height 1.
    QRectF bottomSeparatorRect() const;
    // The bounds' first line: height 1.
    QRectF topSeparatorRect() const;

    // The rollover gradient over the bounds while the mouse is inside; nothing otherwise.
    void drawBackground(QPainter &painter) const;
    // The bottom separator, and the top one when drawsTopBorder().
    void drawSeparator(QPainter &painter) const;

private:
    QRectF m_bounds;
    bool m_drawsTopBorder = false;
    bool m_mouseInside = false;
};
