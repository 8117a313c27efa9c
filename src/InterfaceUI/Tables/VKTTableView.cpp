/*
 * Draws the selection, the grid and the drag picture of a table. The selection fill is a free
 * function taking any Platform::TableView, and the class's own override only forwards to it. The
 * grid is still drawn by the platform, but inside a clip cut down to the cells that exist. The
 * drag picture is handed to the data source when that object can draw one.
 */
#include "InterfaceUI/Tables/VKTTableView.h"

#include "Common/VKTInterfaceColor.h"

#include <QPainter>

VKTTableViewDragImageSource::~VKTTableViewDragImageSource() = default;

namespace VKTTableSelection {

void highlightSelectionInClipRect(Platform::TableView &table, QPainter &painter,
                                  const Platform::Rect &clipRect)
{
    const QColor color = table.isEmphasized() ? VKTInterfaceColor::alternateSelectedControl()
                                              : VKTInterfaceColor::secondarySelectedControl();
    const Platform::IndexSet selectedRows = table.selectedRowIndexes();
    const Platform::Range rows = table.rowsInRect(clipRect);
    // Only rows touching the clip are visited, however long the selection is. The end is
    // exclusive: location 3 and length 2 visit rows 3 and 4, and length 0 visits none.
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
        if (selectedRows.containsIndex(row))
            painter.fillRect(table.rectOfRow(row).toQRectF(), color);
    }
    const Platform::IndexSet selectedColumns = table.selectedColumnIndexes();
    table.columnIndexesInRect(clipRect).enumerateIndexes([&](qint64 column, bool *) {
        if (selectedColumns.containsIndex(column))
            painter.fillRect(table.rectOfColumn(column).toQRectF(), color);
    });
}

} // namespace VKTTableSelection

VKTTableView::VKTTableView(QWidget *parent)
    : Platform::TableView(parent)
{ }

VKTTableView::~VKTTableView() = default;

void VKTTableView::highlightSelectionInClipRect(QPainter &painter, const Platform::Rect &clipRect)
{
    VKTTableSelection::highlightSelectionInClipRect(*this, painter, clipRect);
}

void VKTTableView::drawGridInClipRect(QPainter &painter, const Platform::Rect &clipRect)
{
    // A table without rows or columns asks for index -1 here, and the empty check below then ends
    // the drawing.
    const Platform::Rect lastRow = rectOfRow(numberOfRows() - 1);
    const Platform::Rect lastColumn = rectOfColumn(numberOfColumns() - 1);
    if (lastRow.isEmpty() || lastColumn.isEmpty())
        return;
    // The limit starts at the origin, so the far edges serve as its size. With the last column
    // ending at x 300 and the last row at y 120, a clip of 400 x 500 from the origin shrinks to
    // 300 x 120.
    const Platform::Rect limit(0, 0, lastColumn.maxX(), lastRow.maxY());
    const Platform::Rect clip = clipRect.intersected(limit);
    if (clip.isEmpty())
        return;
    painter.save();
    // The painter is clipped as well as the argument, so grid lines that run past the given
    // rectangle are cut off too. IntersectClip keeps any clip already set.
    painter.setClipRect(clip.toQRectF(), Qt::IntersectClip);
    Platform::TableView::drawGridInClipRect(painter, clip);
    painter.restore();
}

QPixmap VKTTableView::dragImageForRowsWithIndexes(const Platform::IndexSet &rows,
                                                  const QList<Platform::TableColumn *> &columns,
                                                  QPoint *offset)
{
    // A data source opts in by also inheriting the interface. The cast gives null for any other
    // source, and for no source at all, which leads to the platform's picture.
    if (auto *source = dynamic_cast<VKTTableViewDragImageSource *>(dataSource()))
        return source->tableViewDragImageForRowsWithIndexes(this, rows, columns, offset);
    return Platform::TableView::dragImageForRowsWithIndexes(rows, columns, offset);
}
