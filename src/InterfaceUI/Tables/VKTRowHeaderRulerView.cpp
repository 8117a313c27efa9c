/*
 * Draws a header beside each visible table row and turns pointer positions back into rows. No row
 * geometry is stored: rectForRow and rowForPoint convert between ruler and table viewport on every
 * call, the first for painting, the second for painting and the mouse. Scrolling and selection
 * changes therefore only have to call update(), and the next drawRect reads the new positions.
 */
#include "InterfaceUI/Tables/VKTRowHeaderRulerView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Drawing.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/IndexSet.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

const QColor &separatorEndColor()
{
    static const QColor color = VKTInterfaceColor::calibratedWhite_0_8_alpha_1_0();
    return color;
}

const QColor &borderColor()
{
    static const QColor color = VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0();
    return color;
}

} // namespace

VKTRowHeaderRulerViewDelegate::~VKTRowHeaderRulerViewDelegate() = default;

VKTRowHeaderRulerView::VKTRowHeaderRulerView(QWidget *parent)
    : Platform::View(parent)
    , m_font(Platform::systemFontForControlSize(Platform::ControlSize::Small, QFont::Bold))
    , m_textColor(VKTInterfaceColor::titleLabel())
    , m_backgroundColor(VKTInterfaceColor::white())
{
    setFlipped(true);
    // Without tracking, Qt delivers move events only while a button is held, and the tool tip
    // would not follow a hovering pointer.
    setMouseTracking(true);
    // The callback is held by the notification centre, so it keeps a weak pointer instead of
    // relying on this. It compares the sender with the table current at that moment, which lets
    // setTableView change tables without registering again.
    QPointer<VKTRowHeaderRulerView> weakSelf(this);
    m_selectionToken = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::TableViewSelectionDidChangeNotification, nullptr,
        [weakSelf](const Platform::Notification &notification) {
            if (weakSelf && weakSelf->m_tableView
                && notification.object == static_cast<const void *>(weakSelf->m_tableView.data()))
                weakSelf->update();
        },
        QStringLiteral("VKTRowHeaderRulerView"));
}

VKTRowHeaderRulerView::~VKTRowHeaderRulerView()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_selectionToken);
}

void VKTRowHeaderRulerView::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void VKTRowHeaderRulerView::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void VKTRowHeaderRulerView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void VKTRowHeaderRulerView::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    update();
}

Platform::TableView *VKTRowHeaderRulerView::tableView() const
{
    return m_tableView;
}

void VKTRowHeaderRulerView::setTableView(Platform::TableView *tableView)
{
    // Drops the link to the previous table's scroll bar, which would otherwise go on repainting
    // this ruler. On the first call the connection is still empty and disconnect does nothing.
    disconnect(m_scrollConnection);
    m_tableView = tableView;
    if (tableView)
        m_scrollConnection = connect(tableView->verticalScrollBar(), &QScrollBar::valueChanged,
                                     this, [this] { update(); });
    update();
}

qint64 VKTRowHeaderRulerView::rowCount() const
{
    return m_tableView ? m_tableView->numberOfRows() : 0;
}

// Takes the vertical position and height from the table and the horizontal extent from the ruler.
// The row's top travels through global coordinates because the two widgets need not share a
// parent; adding own.minY() then turns the widget position into bounds coordinates. With a
// viewport starting 23 points below the ruler's top, a row at 40 in the viewport lands at 63.
// Without a table the rectangle has no height.
Platform::Rect VKTRowHeaderRulerView::rectForRow(qint64 row) const
{
    const Platform::Rect own = bounds();
    Platform::TableView *table = m_tableView;
    if (!table)
        return Platform::Rect(own.minX(), 0, own.width(), 0);
    const QRectF inViewport = table->convertRectToViewport(table->rectOfRow(row));
    const QPointF top = mapFromGlobal(table->viewport()->mapToGlobal(inViewport.topLeft()));
    return Platform::Rect(own.minX(), top.y() + own.minY(), own.width(), inViewport.height());
}

// The reverse way of rectForRow: bounds to widget, global, viewport and table coordinates. The
// result is -1 without a table, and callers check both ends of the range.
qint64 VKTRowHeaderRulerView::rowForPoint(const Platform::Point &point) const
{
    Platform::TableView *table = m_tableView;
    if (!table)
        return -1;
    const QPointF inViewport = table->viewport()->mapFromGlobal(
        mapToGlobal(QPointF(point.x - bounds().minX(), point.y - bounds().minY())));
    const Platform::Point inTable = table->convertPointFromViewport(inViewport);
    // Only the y of the point counts. The pointer is over the ruler, beside the table, so its x is
    // replaced by the left edge of the table's visible part.
    return table->rowAtPoint(Platform::Point(table->visibleRect().minX(), inTable.y));
}

void VKTRowHeaderRulerView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    const Platform::Rect own = bounds();
    if (m_backgroundColor.isValid() && m_drawsBackground)
        painter.fillRect(dirtyRect.toQRectF(), m_backgroundColor);
    const QColor lightGray = VKTInterfaceColor::lightGray();
    painter.fillRect(QRectF(own.minX() + own.width() - 1, own.minY(), 1, own.height()), lightGray);
    if (rowCount() > 0)
        painter.fillRect(QRectF(own.minX(), rectForRow(0).minY() - 1, own.width(), 1), lightGray);

    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    // Rows wholly outside the dirty rectangle are skipped; start at the first one that can meet it.
    qint64 row = 0;
    if (m_tableView) {
        const qint64 first = rowForPoint(Platform::Point(own.minX(), dirtyRect.minY()));
        // Starts one row before the one at the dirty rectangle's top, so 12 gives 11; a negative
        // answer gives row 0. Starting too early is harmless, since the intersection test below
        // skips such rows.
        row = std::max<qint64>(0, first - 1);
    }
    for (; row < rowCount(); ++row) {
        const Platform::Rect r = rectForRow(row);
        // Rows follow one another downwards, so once one begins below the dirty rectangle, the
        // later ones do too.
        if (r.minY() > dirtyRect.maxY())
            break;
        if (!r.intersects(dirtyRect))
            continue;
        const QString text
            = m_delegate ? m_delegate->rowHeaderRulerViewHeaderForRow(this, row) : QString();
        const QRectF border(r.maxX() - 1, r.minY(), 1, r.height());
        // Stops one point short of the right edge, which belongs to the solid border.
        const QRectF separator(r.minX(), r.maxY() - 1, std::max(0.0, r.width() - 1), 1);
        Platform::Gradient(m_backgroundColor, separatorEndColor())
            .drawInRect(painter, separator, 0);
        painter.fillRect(border, borderColor());
        const double textHeight = metrics.height();
        // Centres the line of text, rounding its offset up to a whole point: a row 17 high with
        // text 14 high gives 1.5, hence 2. One point stays free at either side, the right one
        // being the border's.
        const QRectF textRect(r.minX() + 1, r.minY() + std::ceil((r.height() - textHeight) / 2),
                              std::max(0.0, r.width() - 2), textHeight);
        // Saving and restoring confines the clip to this row; clips are intersected, so without it
        // the next row's text would be cut away.
        painter.save();
        painter.setClipRect(textRect, Qt::IntersectClip);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter.restore();
    }
}

void VKTRowHeaderRulerView::mouseReleaseEvent(QMouseEvent *event)
{
    const qint64 row = rowForPoint(Platform::Point(event->position().x(), event->position().y()));
    Platform::TableView *table = m_tableView;
    if (table && row >= 0 && row < table->numberOfRows()) {
        table->selectRowIndexes(Platform::IndexSet(row), false);
        // A Platform::Window keeps its own first responder, so it is asked to make the change; in
        // another kind of window plain Qt focus has to do.
        if (auto *window = qobject_cast<Platform::Window *>(table->window()))
            window->makeFirstResponder(table);
        else
            table->setFocus(Qt::MouseFocusReason);
        return;
    }
    Platform::Application::shared().beep();
}

void VKTRowHeaderRulerView::mouseMoveEvent(QMouseEvent *event)
{
    const qint64 row = rowForPoint(Platform::Point(event->position().x(), event->position().y()));
    if (row < 0 || row >= rowCount())
        return;
    // A window that isn't key leaves the tool tip unchanged. The test applies only inside a
    // Platform::Window; elsewhere the tip is always updated.
    if (auto *window = qobject_cast<Platform::Window *>(this->window());
        window && !window->isKeyWindow())
        return;
    setToolTip(m_delegate ? m_delegate->rowHeaderRulerViewToolTipForRow(this, row) : QString());
    Platform::View::mouseMoveEvent(event);
}
