/*
 * Shows the view of one area as the single subview and keeps its frame within the area's limits.
 * Observations live only between viewDidInstall() and viewWillUninstall(): a change of the area
 * leads to updateAreaView(), a change of its limits or of the container's size to updateSize().
 * The view is borrowed, so replacing it, uninstalling and destruction all pass through
 * removeAllSubviews().
 */
#include "Areas/VKTAreaContainerView.h"

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QResizeEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const int VKTAreaContainerObservationContextValue = 0;
const void *const VKTAreaContainerObservationContext = &VKTAreaContainerObservationContextValue;
} // namespace

const Platform::ObjectClass &VKTAreaContainerView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTAreaContainerView>(u"VKTAreaContainerView"_s)
              .property(u"area"_s, &VKTAreaContainerView::area, &VKTAreaContainerView::setArea)
              .build();
    return info;
}

VKTAreaContainerView::VKTAreaContainerView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setFlipped(true);
}

VKTAreaContainerView::~VKTAreaContainerView()
{
    WZObservations::removeAllObservationsForContext(this, VKTAreaContainerObservationContext);
    // A QWidget deletes its child widgets when it is destroyed, so the area's view has to be out
    // of the container by then.
    removeAllSubviews();
}

VKTArea *VKTAreaContainerView::area() const
{
    return m_area;
}

void VKTAreaContainerView::setArea(VKTArea *area)
{
    if (m_area == area)
        return;
    changeValueForKey(u"area"_s, [&] { m_area = area; });
}

void VKTAreaContainerView::viewDidInstall()
{
    WZView::viewDidInstall();
    WZObservations::addObservationWithObject(
        this, this, u"area"_s, WZKeyValueObservingOptionEqualCheck,
        [this](auto &, const auto &) { updateAreaView(); }, VKTAreaContainerObservationContext);
    WZObservations::addObservationWithObject(
        this, this, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        WZKeyValueObservingOptionEqualCheck, [this](auto &, const auto &) { updateSize(); },
        VKTAreaContainerObservationContext);
    // Shows an area that was set before the container was installed, when nothing was observing
    // yet.
    updateAreaView();
}

void VKTAreaContainerView::viewWillUninstall()
{
    WZView::viewWillUninstall();
    WZObservations::removeAllObservationsForContext(this, VKTAreaContainerObservationContext);
    removeAllSubviews();
}

void VKTAreaContainerView::removeAllSubviews()
{
    // The views go back to their controllers, which own a view without a parent widget.
    for (Platform::View *subview : subviews()) {
        // Hidden first, since a widget without a parent is a window of its own.
        subview->hide();
        subview->moveToParentWidget(nullptr);
    }
}

void VKTAreaContainerView::updateAreaView()
{
    Platform::View *view = m_area ? m_area->view() : nullptr;
    const QList<Platform::View *> current = subviews();
    if (view == (current.isEmpty() ? nullptr : current.first()))
        return;
    removeAllSubviews();
    if (!view)
        return;
    // The frame is set before the view is added, so it appears at its clamped size.
    updateSize();
    addSubview(view);
    view->show();
}

void VKTAreaContainerView::updateSize()
{
    if (!m_area || !m_area->isViewLoaded())
        return;
    const Platform::Rect b = bounds();
    const QSizeF m = m_area->minSize();
    const QSizeF M = m_area->maxSize();
    // With a width limit of 100 to 300, a container 500 wide gives 300 and one 50 wide gives 100,
    // overhanging the container. With a minimum of 400 and a maximum of 300 the result is 400, as
    // std::max is applied last.
    const Platform::Rect frame(
        b.origin,
        Platform::Size(std::max(m.width(), std::min(b.width(), M.width())),
                       std::max(m.height(), std::min(b.height(), M.height()))));
    Platform::View *view = m_area->view();
    if (view->frame() != frame)
        view->setFrame(frame);
}

void VKTAreaContainerView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    if (isInstalled())
        updateSize();
}
