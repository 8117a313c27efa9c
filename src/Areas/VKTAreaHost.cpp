#include "Areas/VKTAreaHost.h"

#include "Areas/VKTArea.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QResizeEvent>

using namespace Qt::StringLiterals;

VKTAreaHostDelegate::~VKTAreaHostDelegate() = default;

const Platform::ObjectClass &VKTAreaHost::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTAreaHost>(u"VKTAreaHost"_s)
                                 .readOnly(u"area"_s, &VKTAreaHost::area)
                                 .readOnly(u"activeArea"_s, &VKTAreaHost::activeArea)
                                 .manual(u"activeArea"_s)
                                 .build();
    return info;
}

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

VKTArea *VKTAreaHost::activeArea() const
{
    return m_activeArea;
}

void VKTAreaHost::makeAreaActive(VKTArea *area)
{
    TAVREL_ASSERT(!area || area->areaHost() == this,
                  Platform::invalidParameterMessage("!area || area.areaHost == self"));
    TAVREL_ASSERT(!area || area->isActivatable(),
                  Platform::invalidParameterMessage("!area || area.activatable"));
    if (m_activeArea == area)
        return;
    willChangeValueForKey(u"activeArea"_s);
    m_activeArea = area;
    didChangeValueForKey(u"activeArea"_s);
    if (m_delegate)
        m_delegate->didMakeAreaActive(this, area);
    VKTRestorable::markRestorableStateInvalid(static_cast<Platform::Object *>(this));
}
