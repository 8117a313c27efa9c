#pragma once

#include "Platform/AppKit/TableView.h"

// What a table's data source answers when it draws the picture of dragged rows itself.
class VKTTableViewDragImageSource
{
public:
    virtual ~VKTTableViewDragImageSource();
    virtual QPixmap tableViewDragImageForRowsWithIndexes(
        Platform::TableView *tableView, const Platform::IndexSet &rows,
        const QList<Platform::TableColumn *> &columns, QPoint *offset)
        = 0;
};

/*!
    \brief The program's table: selected rows and columns in the interface palette's selection
    colours (active while the table or its field editor has the focus in the key window), the
    grid only where there are rows and columns, and the drag image from a data source that draws
    one (VKTTableViewDragImageSource).
*/
class VKTTableView : public Platform::TableView
{
    Q_OBJECT

public:
    explicit VKTTableView(QWidget *parent = nullptr);
    ~VKTTableView() override;

    QPixmap dragImageForRowsWithIndexes(const Platform::IndexSet &rows,
                                        const QList<Platform::TableColumn *> &columns,
                                        QPoint *offset) override;

protected:
    void highlightSelectionInClipRect(QPainter &painter, const Platform::Rect &clipRect) override;
    void drawGridInClipRect(QPainter &painter, const Platform::Rect &clipRect) override;
};

namespace VKTTableSelection {
// Fills the selected rows and the selected columns of \a table within \a clipRect, whole, in
// the active or inactive selection colour: the highlight tables and outlines share.
void highlightSelectionInClipRect(Platform::TableView &table, QPainter &painter,
                                  const Platform::Rect &clipRect);
} // namespace VKTTableSelection
