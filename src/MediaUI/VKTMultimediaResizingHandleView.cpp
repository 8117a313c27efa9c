#include "MediaUI/VKTMultimediaResizingHandleView.h"

#include "Platform/AppKit/CursorRects.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

VKTMultimediaResizingHandleViewDelegate::~VKTMultimediaResizingHandleViewDelegate() = default;

namespace {

QColor resizingHandleDefaultColor()
{
    return QColor::fromRgbF(0.384f, 0.471f, 0.580f, 1.0f);
}

} // namespace

VKTMultimediaResizingHandleView::VKTMultimediaResizingHandleView(const Platform::Rect &frame,
                                                                 QWidget *parent)
    : Platform::View(frame, parent)
{
    Platform::TrackingArea::replaceWithBoundsArea(
        this, m_trackingArea,
        Platform::TrackingAreaOption::MouseEnteredAndExited
            | Platform::TrackingAreaOption::InVisibleRect
            | Platform::TrackingAreaOption::ActiveInActiveApp
            | Platform::TrackingAreaOption::EnabledDuringMouseDrag,
        this);
    Platform::CursorRects::setResetHandler(this, [this] { resetCursorRects(); });
}

VKTMultimediaResizingHandleView::~VKTMultimediaResizingHandleView()
{
    Platform::CursorRects::setResetHandler(this, {});
}

void VKTMultimediaResizingHandleView::setDelegate(VKTMultimediaResizingHandleViewDelegate *delegate)
{
    m_delegate = delegate;
    Platform::CursorRects::invalidate(this);
}

void VKTMultimediaResizingHandleView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void VKTMultimediaResizingHandleView::setHighlightColor(const QColor &color)
{
    m_highlightColor = color;
    update();
}

QColor VKTMultimediaResizingHandleView::lineColor() const
{
    if (m_highlighted && m_highlightColor.isValid())
        return m_highlightColor;
    return m_color.isValid() ? m_color : resizingHandleDefaultColor();
}

std::optional<Platform::Cursor> VKTMultimediaResizingHandleView::cursor() const
{
    if (!m_delegate)
        return std::nullopt;
    auto *self = const_cast<VKTMultimediaResizingHandleView *>(this);
    const bool up = m_delegate->resizingHandleCanMoveUpward(self);
    const bool down = m_delegate->resizingHandleCanMoveDownward(self);
    if (up && down)
        return Platform::Cursor::resizeUpDownCursor();
    if (up)
        return Platform::Cursor::resizeUpCursor();
    if (down)
        return Platform::Cursor::resizeDownCursor();
    return std::nullopt;
}

void VKTMultimediaResizingHandleView::resetCursorRects()
{
    const std::optional<Platform::Cursor> shown = cursor();
    if (!shown)
        return;
    // {0, padding − 3, width, 7} in the unflipped bounds, in the widget's own pixels.
    const QRectF rect = boundsTransform().mapRect(QRectF(0, Padding - 3, bounds().size.width, 7));
    Platform::CursorRects::add(this, rect, *shown);
}

void VKTMultimediaResizingHandleView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
    if (m_delegate)
        m_delegate->resizingHandleDidHighlight(this, highlighted);
}

void VKTMultimediaResizingHandleView::mouseEntered(const Platform::TrackingEvent &)
{
    setHighlighted(true);
}

void VKTMultimediaResizingHandleView::mouseExited(const Platform::TrackingEvent &)
{
    setHighlighted(false);
}

void VKTMultimediaResizingHandleView::drawRect(QPainter &painter, const Platform::Rect &)
{
    painter.fillRect(QRectF(0, Padding, bounds().size.width, 1.0), lineColor());
}

void VKTMultimediaResizingHandleView::dragTo(double superviewY)
{
    if (const std::optional<Platform::Cursor> shown = cursor())
        setCursor(shown->qCursor());
    double legal = superviewY;
    if (m_delegate)
        m_delegate->resizingHandleCanMoveToPosition(this, superviewY, &legal);
    setFrameOrigin(Platform::Point(frame().origin.x, std::round(legal - Padding)));
    if (m_delegate)
        m_delegate->resizingHandleDidMoveToYPosition(this, legal);
}

void VKTMultimediaResizingHandleView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_delegate)
        m_delegate->resizingHandleDidClickHandle(this);
}

void VKTMultimediaResizingHandleView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        Platform::View::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // The pointer in the superview's coordinates.
    const QPointF local = boundsTransform().inverted().map(event->position());
    const Platform::Point inSuperview = superview()
        ? superview()->convertPointFromView(Platform::Point(local.x(), local.y()), this)
        : Platform::Point(local.x(), local.y() + frame().origin.y);
    dragTo(inSuperview.y);
}

void VKTMultimediaResizingHandleView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_delegate)
        m_delegate->resizingHandleDidEndResizing(this);
}
