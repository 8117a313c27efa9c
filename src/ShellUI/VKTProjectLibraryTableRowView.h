#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

/*!
    \brief How one row of the library window's project table draws its selection: a vertical
    gradient from the selection start colour (top) to the end colour (bottom), a top border line
    when drawsTopBorder() and a bottom border line, all clipped to the window's rounded shape.

    As with the button rows, the row view is the table delegate's painter for one row.

    \note Main thread only.
*/
class VKTProjectLibraryTableRowView
{
public:
    // The background style the row's cells draw on: always the normal one, so their text keeps
    // its normal (dark) colours on the light selection.
    enum class BackgroundStyle { Normal, Emphasized };

    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF &bounds) { m_bounds = bounds; }
    bool drawsTopBorder() const { return m_drawsTopBorder; }
    void setDrawsTopBorder(bool draws) { m_drawsTopBorder = draws; }
    BackgroundStyle interiorBackgroundStyle() const { return BackgroundStyle::Normal; }

    // Draws the selection; \a windowShape is the window's rounded shape in the painter's
    // coordinates (VKTProjectLibraryWindowShapeInWidget()).
    void drawSelection(QPainter &painter, const QPainterPath &windowShape) const;

private:
    QRectF m_bounds;
    bool m_drawsTopBorder = false;
};
