#pragma once

#include "Platform/Foundation/Rect.h"

#include <QObject>

class QMouseEvent;
class QWidget;
class VKTButtonTableHeaderCell;
namespace Platform {
class TableHeaderView;
class TableView;
} // namespace Platform

/*!
    \brief The mouse handling of a table header whose VKTButtonTableHeaderCell columns carry a
    button: a press on the button is tracked until the release, the button showing pressed only
    while the pointer is over it, and the cell's action is sent when the release is over the
    button.

    A press on such a header away from its button sends nothing and neither sorts nor selects
    the column. Within 3 points of a column's left or right edge a press is the plain header's
    (resizing the column), as is every press on a column with a plain header cell and right of
    the last column. The tracking is a state machine over the mouse events: press, moves,
    release.

    The table builds its header itself and wires its resizing and sorting to it, so this object
    attaches to that header (a child of it, filtering the events of its viewport) instead of
    replacing it.

    \note Main thread only.
*/
class VKTButtonTableHeaderView : public QObject
{
    Q_OBJECT

public:
    // Columns within this distance of a column's edge are resized, never tracked.
    static constexpr double resizeMargin = 3;

    // Attaches to \a tableView's header, which owns it.
    explicit VKTButtonTableHeaderView(Platform::TableView *tableView);
    ~VKTButtonTableHeaderView() override;

    Platform::TableHeaderView *headerView() const { return m_header; }
    // The column whose button is held down, or −1.
    qint64 trackedColumn() const { return m_tracked; }
    // The header rectangle of \a column in the header's viewport coordinates; empty for none.
    Platform::Rect headerRectOfColumn(qint64 column) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VKTButtonTableHeaderCell *buttonCellOfColumn(qint64 column) const;
    // True when the press was taken (tracked, or swallowed as a click on a button header).
    bool mouseDown(QMouseEvent *event);
    void mouseDragged(QMouseEvent *event);
    bool mouseUp(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void updateTracking(const Platform::Point &location);

    Platform::TableView *m_tableView;
    Platform::TableHeaderView *m_header;
    // The header's viewport, whose mouse events are filtered. Kept apart from the header: the
    // viewport still sends events while the header is being destroyed, when asking the header
    // for it is no longer allowed.
    QWidget *m_viewport;
    qint64 m_tracked = -1;
    bool m_overButton = false;
};
