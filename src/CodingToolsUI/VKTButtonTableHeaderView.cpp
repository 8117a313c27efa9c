/*
 * Watches the mouse events of a table header's viewport and turns a press and release on a header
 * button into the cell's action. m_tracked holds the column from press to release, and
 * m_overButton tells whether the pointer was on the button at the last tracked event. A true
 * answer from eventFilter keeps an event from the header; the others reach it as usual. Cells are
 * looked up again by column at each event instead of being kept, because a column can go while its
 * button is held.
 */
#include "CodingToolsUI/VKTButtonTableHeaderView.h"

#include "CodingToolsUI/VKTButtonTableHeaderCell.h"

#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Foundation/Assertions.h"

#include <QMouseEvent>

namespace {

Platform::Point buttonHeaderLocation(const QMouseEvent *event)
{
    return Platform::Point(event->position().x(), event->position().y());
}

} // namespace

VKTButtonTableHeaderView::VKTButtonTableHeaderView(Platform::TableView *tableView)
    : QObject(tableView ? tableView->headerView() : nullptr)
    , m_tableView(tableView)
    , m_header(tableView ? tableView->headerView() : nullptr)
    , m_viewport(m_header ? m_header->viewport() : nullptr)
{
    TAVREL_PARAMETER_ASSERT(tableView != nullptr);
    m_viewport->installEventFilter(this);
}

VKTButtonTableHeaderView::~VKTButtonTableHeaderView() = default;

Platform::Rect VKTButtonTableHeaderView::headerRectOfColumn(qint64 column) const
{
    if (column < 0 || column >= m_tableView->numberOfColumns())
        return {};
    return Platform::Rect(m_header->sectionViewportPosition(int(column)), 0,
                          m_header->sectionSize(int(column)), m_header->viewport()->height());
}

VKTButtonTableHeaderCell *VKTButtonTableHeaderView::buttonCellOfColumn(qint64 column) const
{
    // Null for a column out of range and for a plain header cell alike; callers read both as no
    // button here.
    if (column < 0 || column >= m_tableView->numberOfColumns())
        return nullptr;
    return dynamic_cast<VKTButtonTableHeaderCell *>(
        m_tableView->tableColumnList()[size_t(column)]->headerCell());
}

bool VKTButtonTableHeaderView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    // While a column is tracked, a further press is swallowed before mouseDown sees it.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The second press of a double click is a press of its own.
        return m_tracked >= 0 || mouseDown(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        if (m_tracked >= 0) {
            mouseDragged(static_cast<QMouseEvent *>(event));
            return true;
        }
        mouseMoved(static_cast<QMouseEvent *>(event));
        // Left to the header, which goes on with its own hover handling.
        return false;
    case QEvent::MouseButtonRelease:
        return m_tracked >= 0 && mouseUp(static_cast<QMouseEvent *>(event));
    default:
        return false;
    }
}

bool VKTButtonTableHeaderView::mouseDown(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const Platform::Point location = buttonHeaderLocation(event);
    const qint64 column = m_header->columnAtPoint(location);
    VKTButtonTableHeaderCell *cell = buttonCellOfColumn(column);
    if (!cell)
        return false;
    const Platform::Rect frame = headerRectOfColumn(column);
    // The column's edges stay the plain header's, where columns are resized.
    if (!frame.insetBy(resizeMargin, 0).contains(location))
        return false;
    cell->setControlView(m_header);
    if (!VKTButtonTableHeaderCell::hitsButton(cell->hitTestPoint(location, frame, m_header))) {
        cell->buttonCell()->setState(Platform::CellStateOff);
        return true;
    }
    m_tracked = column;
    m_overButton = true;
    m_header->viewport()->update(frame.toQRectF().toAlignedRect());
    return true;
}

void VKTButtonTableHeaderView::updateTracking(const Platform::Point &location)
{
    VKTButtonTableHeaderCell *cell = buttonCellOfColumn(m_tracked);
    // The column was removed or given a plain header cell during the press: tracking ends without
    // an action.
    if (!cell) {
        m_tracked = -1;
        m_overButton = false;
        return;
    }
    const Platform::Rect frame = headerRectOfColumn(m_tracked);
    m_overButton
        = VKTButtonTableHeaderCell::hitsButton(cell->hitTestPoint(location, frame, m_header));
    m_header->viewport()->update(frame.toQRectF().toAlignedRect());
}

void VKTButtonTableHeaderView::mouseDragged(QMouseEvent *event)
{
    updateTracking(buttonHeaderLocation(event));
}

bool VKTButtonTableHeaderView::mouseUp(QMouseEvent *event)
{
    // Releasing another button is swallowed and leaves the left button's tracking as it was.
    if (event->button() != Qt::LeftButton)
        return true;
    // The release point decides, not the last move, as the two can differ.
    updateTracking(buttonHeaderLocation(event));
    VKTButtonTableHeaderCell *cell = buttonCellOfColumn(m_tracked);
    const bool fire = m_overButton && cell;
    if (cell)
        cell->buttonCell()->setState(Platform::CellStateOff);
    // Tracking is cleared before the action runs. The action may remove the column, and a column
    // number kept past that would name another one or none.
    m_tracked = -1;
    m_overButton = false;
    m_header->viewport()->update();
    if (fire)
        cell->sendAction(m_header);
    return true;
}

void VKTButtonTableHeaderView::mouseMoved(QMouseEvent *event)
{
    // No resize cursor over a button.
    if (event->buttons() != Qt::NoButton)
        return;
    const Platform::Point location = buttonHeaderLocation(event);
    const qint64 column = m_header->columnAtPoint(location);
    VKTButtonTableHeaderCell *cell = buttonCellOfColumn(column);
    // The rectangle is tested directly because hitTestPoint would switch the button's state and so
    // show it pressed while merely hovered.
    if (cell && cell->buttonRectForBounds(headerRectOfColumn(column)).contains(location))
        m_header->viewport()->setCursor(Qt::ArrowCursor);
}
