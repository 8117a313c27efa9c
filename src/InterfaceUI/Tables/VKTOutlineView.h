#pragma once

#include "Platform/AppKit/OutlineView.h"

#include <optional>

class VKTOutlineView;

// An outline delegate that also chooses indentation levels and cell frames; an answer of
// nothing leaves the platform's. Only delegates that derive from it are asked.
class VKTOutlineViewDelegate : public Platform::OutlineViewDelegate
{
public:
    virtual std::optional<qint64> outlineViewLevelForItem(VKTOutlineView *outlineView, void *item)
    {
        return std::nullopt;
    }
    virtual std::optional<Platform::Rect>
    outlineViewFrameOfCellAtColumn(VKTOutlineView *outlineView, qint64 column, qint64 row,
                                   const Platform::Rect &proposedFrame)
    {
        return std::nullopt;
    }
};

// What an outline's data source answers when it draws the picture of dragged rows itself.
class VKTOutlineViewDragImageSource
{
public:
    virtual ~VKTOutlineViewDragImageSource();
    virtual QPixmap outlineViewDragImageForRowsWithIndexes(
        VKTOutlineView *outlineView, const Platform::IndexSet &rows,
        const QList<Platform::TableColumn *> &columns, QPoint *offset)
        = 0;
};

/*!
    \brief The program's outline: the table's selection highlight, levels and cell frames its
    VKTOutlineViewDelegate may choose, and the drag image of a VKTOutlineViewDragImageSource.
*/
class VKTOutlineView : public Platform::OutlineView
{
    Q_OBJECT

public:
    explicit VKTOutlineView(QWidget *parent = nullptr);
    ~VKTOutlineView() override;

    qint64 levelForItem(void *item) const override;
    Platform::Rect frameOfCellAtColumn(qint64 column, qint64 row) const override;
    QPixmap dragImageForRowsWithIndexes(const Platform::IndexSet &rows,
                                        const QList<Platform::TableColumn *> &columns,
                                        QPoint *offset) override;

protected:
    void highlightSelectionInClipRect(QPainter &painter, const Platform::Rect &clipRect) override;
};
