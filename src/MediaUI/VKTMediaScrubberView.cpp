#include "MediaUI/VKTMediaScrubberView.h"

#include "Common/VKTInterfaceColor.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

VKTMediaScrubberDelegate::~VKTMediaScrubberDelegate() = default;

namespace {

// The play head: a line of the palette's red.
class VKTMediaScrubberHandle : public Platform::View
{
public:
    using Platform::View::View;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &) override
    {
        painter.fillRect(QRectF(0, 0, bounds().size.width, bounds().size.height),
                         VKTInterfaceColor::red());
    }
};

} // namespace

VKTMediaScrubberView::VKTMediaScrubberView(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{
    m_handleView = new VKTMediaScrubberHandle(Platform::Rect(0, 0, 1, frame.size.height));
    m_handleView->setAttribute(Qt::WA_TransparentForMouseEvents);
    addSubview(m_handleView);
}

VKTMediaScrubberView::~VKTMediaScrubberView() = default;

void VKTMediaScrubberView::setDuration(const Platform::MediaTime &duration)
{
    m_duration = duration;
    updateHandlePosition();
}

void VKTMediaScrubberView::setCurrentTime(const Platform::MediaTime &time)
{
    m_currentTime = time;
    updateHandlePosition();
}

void VKTMediaScrubberView::updateHandlePosition()
{
    double share = m_currentTime.seconds() / m_duration.seconds();
    if (!std::isfinite(share))
        share = 0;
    const Platform::Size size = bounds().size;
    // Placed on whole pixels, as its widget is, and left alone while they stay: a playing medium
    // moves the handle by a small share of a pixel each step, and every placing repaints all
    // beneath it (a bar per quotation at that time).
    const Platform::Rect frame(std::round((size.width - 1) * share), 0, 1, size.height);
    if (m_handleView->frame() != frame)
        m_handleView->setFrame(frame);
}

void VKTMediaScrubberView::handleMouseEventAtX(double x)
{
    const double share = x / (bounds().size.width - 1);
    if (std::isnan(share) || !m_delegate)
        return;
    m_delegate->scrubberDidMoveToTime(this, m_duration.multipliedByFloat64(share));
}

void VKTMediaScrubberView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        handleMouseEventAtX(boundsTransform().inverted().map(event->position()).x());
}

void VKTMediaScrubberView::mouseMoveEvent(QMouseEvent *event)
{
    // A drag keeps reporting while the pointer is outside the view (the press grabs the mouse).
    if (!(event->buttons() & Qt::LeftButton)) {
        Platform::View::mouseMoveEvent(event);
        return;
    }
    event->accept();
    handleMouseEventAtX(boundsTransform().inverted().map(event->position()).x());
}

void VKTMediaScrubberView::resizeEvent(QResizeEvent *event)
{
    Platform::View::resizeEvent(event);
    updateHandlePosition();
}
