/*
 * Paints the selected look of a project row: the gradient first, then the border lines over it,
 * all within the window's rounded outline.
 */
#include "ShellUI/VKTProjectLibraryTableRowView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Drawing.h"

#include <QPainter>

void VKTProjectLibraryTableRowView::drawSelection(QPainter &painter,
                                                  const QPainterPath &windowShape) const
{
    painter.save();
    // Intersecting keeps a clip the item view has already set, so the selection cannot spill over
    // it.
    painter.setClipPath(windowShape, Qt::IntersectClip);
    // Rows run downwards: 90 degrees goes from the top edge to the bottom one.
    Platform::Gradient(VKTInterfaceColor::projectLibrarySelectionGradientStart(),
                       VKTInterfaceColor::projectLibrarySelectionGradientEnd())
        .drawInRect(painter, m_bounds, 90);
    const double minX = m_bounds.left();
    const double maxX = m_bounds.right();
    if (m_drawsTopBorder) {
        painter.setPen(QPen(VKTInterfaceColor::projectLibrarySelectionBorderTop(), 1));
        // The half-point offset centres the one-point line in the row's first line: a top of 46
        // gives y 46.5, covering 46 to 47.
        painter.drawLine(QLineF(minX, m_bounds.top() + 0.5, maxX, m_bounds.top() + 0.5));
    }
    painter.setPen(QPen(VKTInterfaceColor::projectLibrarySelectionBorderBottom(), 1));
    const double bottom = m_bounds.top() + m_bounds.height() - 0.5;
    painter.drawLine(QLineF(minX, bottom, maxX, bottom));
    painter.restore();
}
