/*
 * Lets an outline's delegate and data source replace single answers of the platform's outline.
 * Every query tests by dynamic_cast whether the object offers the extra interface, so a delegate
 * or source can be exchanged at any time without registering here. Selection drawing goes to the
 * code in VKTTableSelection.
 */
#include "InterfaceUI/Tables/VKTOutlineView.h"

#include "InterfaceUI/Tables/VKTTableView.h"

VKTOutlineViewDragImageSource::~VKTOutlineViewDragImageSource() = default;

VKTOutlineView::VKTOutlineView(QWidget *parent)
    : Platform::OutlineView(parent)
{ }

VKTOutlineView::~VKTOutlineView() = default;

qint64 VKTOutlineView::levelForItem(void *item) const
{
    if (auto *delegate = dynamic_cast<VKTOutlineViewDelegate *>(outlineDelegate())) {
        if (const auto level
            = delegate->outlineViewLevelForItem(const_cast<VKTOutlineView *>(this), item))
            return *level;
    }
    return Platform::OutlineView::levelForItem(item);
}

Platform::Rect VKTOutlineView::frameOfCellAtColumn(qint64 column, qint64 row) const
{
    const Platform::Rect frame = Platform::OutlineView::frameOfCellAtColumn(column, row);
    if (auto *delegate = dynamic_cast<VKTOutlineViewDelegate *>(outlineDelegate())) {
        // The platform's frame is passed along, so a delegate can shift or trim it instead of
        // computing one.
        if (const auto chosen = delegate->outlineViewFrameOfCellAtColumn(
                const_cast<VKTOutlineView *>(this), column, row, frame))
            return *chosen;
    }
    return frame;
}

QPixmap VKTOutlineView::dragImageForRowsWithIndexes(const Platform::IndexSet &rows,
                                                    const QList<Platform::TableColumn *> &columns,
                                                    QPoint *offset)
{
    // Unlike the delegate's optional answers, the source's pixmap is final: an empty one doesn't
    // bring back the platform's image.
    if (auto *source = dynamic_cast<VKTOutlineViewDragImageSource *>(outlineDataSource()))
        return source->outlineViewDragImageForRowsWithIndexes(this, rows, columns, offset);
    return Platform::OutlineView::dragImageForRowsWithIndexes(rows, columns, offset);
}

void VKTOutlineView::highlightSelectionInClipRect(QPainter &painter, const Platform::Rect &clipRect)
{
    VKTTableSelection::highlightSelectionInClipRect(*this, painter, clipRect);
}
