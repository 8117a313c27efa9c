/*
 * Paints a button row's rollover background and its separator lines, all with one gradient that
 * fades out at both ends. The row keeps only its state; drawBackground() and drawSeparator() read
 * it when called.
 */
#include "ShellUI/VKTProjectLibraryButtonTableRowView.h"

#include "Common/VKTInterfaceColor.h"

#include <QPainter>

Platform::Gradient gradientWithTargetColor(const QColor &color)
{
    QColor solid = color.toRgb();
    // Same colour at zero alpha, so the ends fade without a change of hue.
    QColor clear = solid;
    clear.setAlphaF(0);
    // Over a length of 200 the colour is solid from 70 to 130.
    return Platform::Gradient({ { clear, 0.0 }, { solid, 0.35 }, { solid, 0.65 }, { clear, 1.0 } });
}

void VKTDrawButtonSeparatorInRect(QPainter &painter, const QRectF &rect)
{
    gradientWithTargetColor(VKTInterfaceColor::projectLibraryButtonSeparator())
        .drawInRect(painter, rect, 0);
}

bool VKTProjectLibraryButtonTableRowView::setMouseInside(bool inside)
{
    // True is returned only for a real change, which tells the caller whether the row's look
    // differs.
    if (m_mouseInside == inside)
        return false;
    m_mouseInside = inside;
    return true;
}

QRectF VKTProjectLibraryButtonTableRowView::bottomSeparatorRect() const
{
    // With y at 0 and a height of 30 the line covers 29 to 30, just inside the bounds.
    return QRectF(m_bounds.x(), m_bounds.y() + m_bounds.height() - 1, m_bounds.width(), 1);
}

QRectF VKTProjectLibraryButtonTableRowView::topSeparatorRect() const
{
    return QRectF(m_bounds.x(), m_bounds.y(), m_bounds.width(), 1);
}

void VKTProjectLibraryButtonTableRowView::drawBackground(QPainter &painter) const
{
    if (!m_mouseInside)
        return;
    gradientWithTargetColor(VKTInterfaceColor::projectLibraryButtonRollover())
        .drawInRect(painter, m_bounds, 0);
}

void VKTProjectLibraryButtonTableRowView::drawSeparator(QPainter &painter) const
{
    VKTDrawButtonSeparatorInRect(painter, bottomSeparatorRect());
    if (m_drawsTopBorder)
        VKTDrawButtonSeparatorInRect(painter, topSeparatorRect());
}
