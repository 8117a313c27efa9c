#include "MediaUI/VKTScrollForwardingView.h"

#include <QWheelEvent>

VKTScrollWheelTarget::~VKTScrollWheelTarget() = default;

VKTScrollForwardingView::~VKTScrollForwardingView() = default;

void VKTScrollForwardingView::setForwardingTarget(QObject *owner, VKTScrollWheelTarget *target)
{
    m_owner = owner;
    m_target = owner ? target : nullptr;
}

VKTScrollWheelTarget *VKTScrollForwardingView::forwardingTarget() const
{
    return m_owner ? m_target : nullptr;
}

void VKTScrollForwardingView::wheelEvent(QWheelEvent *event)
{
    // Taken here either way: the surface never passes scrolling to the views beneath.
    event->accept();
    if (VKTScrollWheelTarget *target = forwardingTarget())
        target->scrollWheel(event);
}

VKTFirstResponderView::~VKTFirstResponderView() = default;
