/*
 * Keeps per-segment state in a cell, draws it as a row of boxes, and turns mouse input into
 * selection, actions and menus. The control forwards property changes to its cell and schedules a
 * repaint. A left press records the tracked segment and may start the menu timer; then either the
 * release or the timer ends the tracking, whichever comes first, by resetting m_trackedSegment to
 * -1. Drawing and hit testing both add up effectiveWidthForSegment() from the left, so the two
 * agree as long as subclasses keep that layout.
 */
#include "Platform/AppKit/SegmentedControl.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Responder.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace Platform {

// --- SegmentedCell ---

SegmentedCell::SegmentedCell() = default;
SegmentedCell::~SegmentedCell() = default;

void SegmentedCell::setSegmentCount(int count)
{
    // A negative count acts as 0. Shrinking also forgets a selection that was cut off: with
    // segment 4 selected, going from 5 segments to 3 leaves selectedSegment() at -1.
    m_segments.resize(std::max(0, count));
    if (m_lastSelected >= segmentCount())
        m_lastSelected = -1;
}

QString SegmentedCell::labelForSegment(int segment) const
{
    // QList::value() answers a default Segment for an index out of range, so the getters built on
    // it need no check: empty label, width 0, tag 0, not selected.
    return m_segments.value(segment).label;
}

void SegmentedCell::setLabel(const QString &label, int segment)
{
    if (segment >= 0 && segment < segmentCount())
        m_segments[segment].label = label;
}

double SegmentedCell::widthForSegment(int segment) const
{
    return m_segments.value(segment).width;
}

void SegmentedCell::setWidth(double width, int segment)
{
    if (segment >= 0 && segment < segmentCount())
        m_segments[segment].width = std::max(0.0, width);
}

Menu *SegmentedCell::menuForSegment(int segment) const
{
    // at() requires a valid index, hence the check. The QPointer reads as null once the menu has
    // been destroyed.
    return segment >= 0 && segment < segmentCount() ? m_segments.at(segment).menu.data() : nullptr;
}

void SegmentedCell::setMenu(Menu *menu, int segment)
{
    if (segment >= 0 && segment < segmentCount())
        m_segments[segment].menu = menu;
}

qint64 SegmentedCell::tagForSegment(int segment) const
{
    return m_segments.value(segment).tag;
}

void SegmentedCell::setTag(qint64 tag, int segment)
{
    if (segment >= 0 && segment < segmentCount())
        m_segments[segment].tag = tag;
}

bool SegmentedCell::isSelectedForSegment(int segment) const
{
    return m_segments.value(segment).selected;
}

void SegmentedCell::setSelected(bool selected, int segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    // Every mode but SelectAny allows one selected segment, so the others are cleared first.
    // Deselecting clears nothing else.
    if (selected && m_trackingMode != SegmentSwitchTracking::SelectAny) {
        for (Segment &each : m_segments)
            each.selected = false;
    }
    // m_lastSelected follows the newest selection and does not fall back to an earlier one. Under
    // SelectAny, selecting 0, then 2, then deselecting 2 gives -1 while segment 0 stays selected.
    m_segments[segment].selected = selected;
    if (selected)
        m_lastSelected = segment;
    else if (m_lastSelected == segment)
        m_lastSelected = -1;
}

bool SegmentedCell::isEnabledForSegment(int segment) const
{
    // An index out of range reads as enabled, the default of Segment, so callers must check the
    // range themselves, as mouseDown() does.
    return m_segments.value(segment).enabled;
}

void SegmentedCell::setEnabled(bool enabled, int segment)
{
    if (segment >= 0 && segment < segmentCount())
        m_segments[segment].enabled = enabled;
}

int SegmentedCell::selectedSegment() const
{
    return m_lastSelected;
}

void SegmentedCell::setSelectedSegment(int segment)
{
    // An index out of range, such as -1, clears the whole selection in every mode. A valid one
    // under SelectAny is added to what is already selected.
    if (segment < 0 || segment >= segmentCount()) {
        for (Segment &each : m_segments)
            each.selected = false;
        m_lastSelected = -1;
        return;
    }
    setSelected(true, segment);
}

double SegmentedCell::menuDelayForSegment(int) const
{
    return 0.5;
}

double SegmentedCell::effectiveWidthForSegment(int segment) const
{
    const double width = widthForSegment(segment);
    if (width > 0)
        return width;
    // Rounded up before the padding so that the label's fraction of a pixel is kept: a label 41.3
    // wide gives 42 + 12 = 54.
    return std::ceil(QFontMetricsF(font()).horizontalAdvance(labelForSegment(segment))) + 12;
}

void SegmentedCell::drawWithFrame(QPainter &painter, const Rect &frame, View *view)
{
    double x = frame.minX();
    for (int segment = 0; segment < segmentCount(); ++segment) {
        const double width = effectiveWidthForSegment(segment);
        drawSegment(painter, segment, Rect(x, frame.minY(), width, frame.height()), view);
        x += width;
    }
}

void SegmentedCell::drawSegment(QPainter &painter, int segment, const Rect &frame, View *view)
{
    // The half-pixel inset puts a one-pixel outline on pixel centres and inside the frame: a frame
    // from 0 to 50 is outlined from 0.5 to 49.5, so neighbours do not draw over each other.
    const QRectF rect = frame.toQRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    const QPalette palette = view ? view->palette() : QPalette();
    painter.save();
    painter.setPen(palette.color(QPalette::Mid));
    QColor fill = palette.color(QPalette::Button);
    if (isSelectedForSegment(segment) || highlightedSegment() == segment)
        fill = palette.color(QPalette::Midlight).darker(110);
    painter.setBrush(fill);
    painter.drawRect(rect);
    painter.setFont(font());
    // The pen changes only after the box is drawn, since drawRect() used it for the border.
    painter.setPen(
        palette.color(isEnabledForSegment(segment) ? QPalette::Normal : QPalette::Disabled,
                      QPalette::ButtonText));
    painter.drawText(
        rect, Qt::AlignCenter,
        QFontMetricsF(font()).elidedText(labelForSegment(segment), Qt::ElideRight, rect.width()));
    painter.restore();
}

// --- SegmentedControl ---

SegmentedControl::SegmentedControl(const Rect &frame, QWidget *parent)
    : SegmentedControl(std::make_unique<SegmentedCell>(), frame, parent)
{ }

// A null cell is replaced by a plain one, which lets the other methods use m_cell without a check.
SegmentedControl::SegmentedControl(std::unique_ptr<SegmentedCell> cell, const Rect &frame,
                                   QWidget *parent)
    : View(frame, parent)
    , m_cell(cell ? std::move(cell) : std::make_unique<SegmentedCell>())
{
    setFlipped(true);
    m_cell->setControlView(this);
    m_cell->setFont(font());
    m_menuTimer = new QTimer(this);
    m_menuTimer->setSingleShot(true);
    connect(m_menuTimer, &QTimer::timeout, this, [this] { openMenuOfTrackedSegment(); });
}

SegmentedControl::~SegmentedControl() = default;

void SegmentedControl::setSegmentCount(int count)
{
    m_cell->setSegmentCount(count);
    update();
}

void SegmentedControl::setLabel(const QString &label, int segment)
{
    m_cell->setLabel(label, segment);
    update();
}

void SegmentedControl::setWidth(double width, int segment)
{
    m_cell->setWidth(width, segment);
    update();
}

void SegmentedControl::setMenu(Menu *menu, int segment)
{
    m_cell->setMenu(menu, segment);
    update();
}

void SegmentedControl::setSelectedSegment(int segment)
{
    m_cell->setSelectedSegment(segment);
    update();
}

void SegmentedControl::setFont(const QFont &font)
{
    // The widget and the cell each hold a font; the cell's is the one that labels are measured and
    // drawn with, so both must change together.
    QWidget::setFont(font);
    m_cell->setFont(font);
    update();
}

void SegmentedControl::setControlSize(ControlSize size)
{
    m_cell->setControlSize(size);
    update();
}

Responder *SegmentedControl::target() const
{
    // m_targetObject watches the target's QObject, so the raw pointer is handed out only while
    // that object lives. A target whose responderObject() is null therefore reads as no target.
    return m_targetObject ? m_target : nullptr;
}

void SegmentedControl::setTarget(Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

Rect SegmentedControl::rectForSegment(int segment) const
{
    if (segment < 0 || segment >= segmentCount())
        return {};
    // With widths 40, 60 and 50, segment 2 starts 100 to the right of the bounds' left edge.
    double x = bounds().minX();
    for (int each = 0; each < segment; ++each)
        x += m_cell->effectiveWidthForSegment(each);
    return Rect(x, bounds().minY(), m_cell->effectiveWidthForSegment(segment), bounds().height());
}

int SegmentedControl::segmentAtPoint(const Point &point) const
{
    for (int segment = 0; segment < segmentCount(); ++segment) {
        if (rectForSegment(segment).contains(point))
            return segment;
    }
    return -1;
}

void SegmentedControl::sendAction()
{
    if (!m_action.isEmpty())
        Application::shared().sendActionFromEvent(m_action, target(), this);
}

void SegmentedControl::paintEvent(QPaintEvent *event)
{
    // Must come before the base class paints, so that widths set in the hook count for this very
    // paint.
    viewWillDraw();
    View::paintEvent(event);
}

void SegmentedControl::drawRect(QPainter &painter, const Rect &)
{
    m_cell->drawWithFrame(painter, bounds(), this);
}

void SegmentedControl::mouseDown(QMouseEvent *event)
{
    if (!isEnabled())
        return;
    const Point location = Point(event->position());
    const int segment = segmentAtPoint(location);
    if (segment < 0 || !m_cell->isEnabledForSegment(segment))
        return;
    m_trackedSegment = segment;
    m_trackedInside = true;
    m_cell->setHighlightedSegment(segment);
    update();
    Menu *menu = m_cell->menuForSegment(segment);
    if (menu) {
        // Prepared first, so that the emptiness test sees the menu's current items. A menu without
        // items starts no timer and the press stays an ordinary click.
        menu->prepareItems();
        // Seconds become milliseconds: 0.5 gives 500.
        if (!menu->actions().isEmpty())
            m_menuTimer->start(int(std::lround(m_cell->menuDelayForSegment(segment) * 1000)));
    }
}

void SegmentedControl::openMenuOfTrackedSegment()
{
    const int segment = m_trackedSegment;
    Menu *menu = m_cell->menuForSegment(segment);
    // Tracking ends before the menu shows, so a button release that arrives later finds no tracked
    // segment and neither selects nor sends the action.
    m_trackedSegment = -1;
    m_cell->setHighlightedSegment(-1);
    update();
    if (!menu)
        return;
    const Rect rect = rectForSegment(segment);
    // The segment's lower left corner, taken from bounds to widget to screen coordinates. maxY()
    // is the lower edge because the view is flipped.
    const QPoint below
        = mapToGlobal(boundsTransform().map(QPointF(rect.minX(), rect.maxY())).toPoint());
    menu->showPositioningItem(nullptr, below);
}

Menu *SegmentedControl::menuForEvent(QMouseEvent *)
{
    return m_contextMenu;
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton)
        return; // the context menu event follows
    if (event->button() != Qt::LeftButton)
        return;
    // A Ctrl click for which menuForEvent() answers null falls through and is handled as a normal
    // press.
    if (event->modifiers() & Qt::ControlModifier) {
        if (Menu *menu = menuForEvent(event)) {
            menu->popUpContextMenu(event->globalPosition().toPoint());
            return;
        }
    }
    mouseDown(event);
}

void SegmentedControl::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (m_trackedSegment < 0)
        return;
    const bool inside = segmentAtPoint(Point(event->position())) == m_trackedSegment;
    // Only crossing the segment's edge changes the highlight, which saves a repaint on every move.
    // Coming back inside highlights it again, and the release then counts as a click.
    if (inside != m_trackedInside) {
        m_trackedInside = inside;
        m_cell->setHighlightedSegment(inside ? m_trackedSegment : -1);
        update();
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || m_trackedSegment < 0)
        return;
    // Stopped before anything else, or the menu could still open after a click that ended in time.
    m_menuTimer->stop();
    const int segment = m_trackedSegment;
    const bool inside = segmentAtPoint(Point(event->position())) == segment;
    m_trackedSegment = -1;
    m_cell->setHighlightedSegment(-1);
    update();
    if (!inside)
        return;
    // Read once, so a handler that changes the tracking mode during the action does not alter how
    // this click ends.
    const SegmentSwitchTracking mode = m_cell->trackingMode();
    // SelectAny toggles the segment; the other modes select it, even if it was selected already.
    // The action is sent in each case.
    if (mode == SegmentSwitchTracking::SelectAny)
        m_cell->setSelected(!m_cell->isSelectedForSegment(segment), segment);
    else
        m_cell->setSelectedSegment(segment);
    sendAction();
    // Deselected only after sendAction(), so that the handler can still read the clicked segment
    // from selectedSegment(), which is -1 afterwards.
    if (mode == SegmentSwitchTracking::Momentary)
        m_cell->setSelected(false, segment);
    update();
}

void SegmentedControl::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click arrives here after its press; the keyboard's menu key as well.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(event->pos()), QPointF(event->globalPos()),
                      Qt::RightButton, Qt::RightButton, event->modifiers());
    // The press is built here so that menuForEvent() gets a mouse event from the keyboard as well.
    // It lives on the stack, so an override must not keep the pointer.
    if (Menu *menu = menuForEvent(&press)) {
        menu->popUpContextMenu(event->globalPos());
        event->accept();
        return;
    }
    event->accept();
}

} // namespace Platform
