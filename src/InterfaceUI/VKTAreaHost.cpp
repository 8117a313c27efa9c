#include "InterfaceUI/VKTAreaHost.h"

#include "InterfaceUI/VKTArea.h"
#include "Platform/AppKit/View.h"

#include <QResizeEvent>

VKTAreaHostDelegate::~VKTAreaHostDelegate() = default;

VKTAreaHost::VKTAreaHost(const QRect &frame, QWidget *parent)
    : WZView(parent)
{
    if (frame.isValid())
        setGeometry(frame);
}

VKTAreaHost::~VKTAreaHost()
{
    setArea(nullptr);
}

VKTArea *VKTAreaHost::area() const
{
    return m_area;
}

void VKTAreaHost::setArea(VKTArea *area)
{
    if (m_area == area)
        return;
    if (VKTArea *old = m_area) {
        if (old->areaHost() == this)
            old->setAreaHost(nullptr);
        if (old->isViewLoaded() && old->view()->parentWidget() == this) {
            old->view()->hide();
            // The view goes back to its area, which owns a view without a parent.
            old->view()->setParent(nullptr);
        }
    }
    // An area is shown by one host: the host showing it gives it up first.
    if (VKTAreaHost *previous = area ? area->areaHost() : nullptr; previous && previous != this)
        previous->setArea(nullptr);
    m_area = area;
    if (area) {
        Platform::View *view = area->view();
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
        area->setAreaHost(this);
    }
}

void VKTAreaHost::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    if (m_area && m_area->isViewLoaded())
        m_area->view()->setGeometry(rect());
}
