#pragma once

#include "Platform/AppKit/TableHeaderCell.h"

#include <memory>

namespace Platform {
class TableView;
}

/*!
    \brief The flat one-line header cell of ordinary tables: the title centred vertically, a
    1-point bottom line and, between columns, a 1-point separator fading from the background into
    the grid colour; the sort indicator for the primary sort column only.
*/
class VKTTableHeaderCell : public Platform::TableHeaderCell
{
public:
    VKTTableHeaderCell();
    ~VKTTableHeaderCell() override;

    Platform::TextFieldCell *vkt_textFieldCell() const { return m_textFieldCell.get(); }
    bool vkt_showSortIndicator() const { return showsSortIndicator(); }
    bool vkt_ascending() const { return sortAscending(); }
    qint64 vkt_priority() const { return sortPriority(); }
    // White 0.756 until one is set.
    QColor gridColor() const;
    void setGridColor(const QColor &color) { m_gridColor = color; }

    void drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                       Platform::View *view) override;
    void highlight(bool flag, QPainter &painter, const Platform::Rect &frame,
                   Platform::View *view) override;
    void drawWithFrameHighlighted(QPainter &painter, const Platform::Rect &frame, bool highlighted,
                                  Platform::View *view);
    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;
    Platform::Rect sortIndicatorRectForBounds(const Platform::Rect &bounds) const override;

private:
    std::unique_ptr<Platform::TextFieldCell> m_textFieldCell;
    QColor m_gridColor;
};

namespace VKTTableHeaderAdditions {
// Gives \a table a header 23 points high made of VKTTableHeaderCells (columns that have one keep
// it); \a backgroundColor, when valid, for the new cells.
void updateTableHeaderWithBackgroundColor(Platform::TableView &table,
                                          const QColor &backgroundColor);
} // namespace VKTTableHeaderAdditions
