/*
 * Diverts a wheel event to the zoom target and accepts it, so that Qt does not pass it on to
 * parent widgets; returning false leaves the event to ordinary scrolling.
 */
#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"

#include "NetworksUI/VKTScrollWheelZoomable.h"

#include <QWheelEvent>

VKTScrollWheelZoomForwardingClipView::VKTScrollWheelZoomForwardingClipView(QWidget *parent)
    : Platform::ClipView(parent)
{ }

VKTScrollWheelZoomForwardingClipView::~VKTScrollWheelZoomForwardingClipView() = default;

bool VKTScrollWheelZoomForwardingClipView::scrollWheel(QWheelEvent *event)
{
    if (!m_zoomForwardingTarget || !(event->modifiers() & Qt::ShiftModifier))
        return false;
    m_zoomForwardingTarget->magnifyWithScrollEvent(event);
    event->accept();
    return true;
}
