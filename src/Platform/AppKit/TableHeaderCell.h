#pragma once

#include "Platform/AppKit/TextFieldCell.h"

namespace Platform {

class TableHeaderView;

/*!
    \brief The cell that draws a column's header: a flat background, the title and, for the
    primary sort column, the sort indicator at the right.

    The header view gives the cell its sort state whenever the table's sort descriptors change
    (setSortState(): whether the column can sort, whether its indicator shows, the direction and
    its priority, 0 for the primary column), and draws it with drawWithFrame() — a pressed
    header through highlight(). The cell's control view is the header view while it draws;
    headerView() answers it.

    \note Main thread only.
*/
class TableHeaderCell : public TextFieldCell
{
public:
    TableHeaderCell();
    ~TableHeaderCell() override;

    // The sort state of the column, as the header view reports it.
    virtual void setSortState(bool sortable, bool showIndicator, bool ascending, int priority,
                              bool highlightForSort);
    bool isSortable() const { return m_sortable; }
    bool showsSortIndicator() const { return m_showIndicator; }
    bool sortAscending() const { return m_ascending; }
    int sortPriority() const { return m_priority; }

    void drawWithFrame(QPainter &painter, const Rect &frame, View *view) override;
    // Draws the cell pressed (\a flag) or not.
    virtual void highlight(bool flag, QPainter &painter, const Rect &frame, View *view);
    virtual Rect sortIndicatorRectForBounds(const Rect &bounds) const;
    // The platform's triangle in sortIndicatorRectForBounds() of \a frame: up when ascending.
    virtual void drawSortIndicatorWithFrame(QPainter &painter, const Rect &frame, View *view,
                                            bool ascending, int priority);

    // The header view the cell draws in, or null.
    TableHeaderView *headerView() const;

private:
    bool m_sortable = false;
    bool m_showIndicator = false;
    bool m_ascending = true;
    int m_priority = -1;
};

} // namespace Platform
