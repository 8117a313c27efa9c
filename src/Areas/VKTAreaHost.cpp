/*
 * Shows one tree of areas in a container view and keeps track of which area is active, maximized
 * or hovering at an edge. Areas, the drag overlay and window notifications call in; the host
 * updates its own state where needed and passes the event on to its delegate. Maximizing and
 * hovering work alike: the area's frame is measured, the area is detached from its compound parent
 * and its view becomes a direct subview of the host, until reattachArea() puts it back. The tree's
 * state and the path of the active area are saved in one map and restored in that order.
 */
#include "Areas/VKTAreaHost.h"

#include "Areas/AreasLogging.h"
#include "Areas/VKTArea.h"
#include "Areas/VKTAreaContainerView.h"
#include "Areas/VKTCompoundArea.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "InterfaceUI/VKTGradientView.h"
#include "InterfaceUI/VKTWindowNotifications.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QResizeEvent>

using namespace Qt::StringLiterals;

VKTAreaHostDelegate::~VKTAreaHostDelegate() = default;

// Owns the tracking area over the hover area's view for the host.
class VKTAreaHost::HoverTracking : public Platform::TrackingAreaOwner
{
public:
    explicit HoverTracking(VKTAreaHost *host)
        : m_host(host)
    { }
    void mouseEntered(const Platform::TrackingEvent &event) override
    {
        m_host->hoverMouseMoved(true, event.location);
    }
    void mouseExited(const Platform::TrackingEvent &event) override
    {
        m_host->hoverMouseMoved(false, event.location);
    }

private:
    // Not owned. The host holds this object in m_hoverTracking, so the back pointer is good for as
    // long as the host keeps it.
    VKTAreaHost *m_host;
};

const Platform::ObjectClass &VKTAreaHost::staticObjectClass()
{
    // Built once, on the first call. The key names must stay equal to those given to
    // changeValueForKey() below, or observers of a key would miss its changes.
    static const auto info = Platform::ObjectClass::Builder<VKTAreaHost>(u"VKTAreaHost"_s)
                                 .readOnly(u"area"_s, &VKTAreaHost::area)
                                 .readOnly(u"activeArea"_s, &VKTAreaHost::activeArea)
                                 .readOnly(u"maximizedArea"_s, &VKTAreaHost::maximizedArea)
                                 .readOnly(u"hoverArea"_s, &VKTAreaHost::hoverArea)
                                 .build();
    return info;
}

VKTAreaHost::VKTAreaHost(const QRect &frame, QWidget *parent)
    : WZView(parent)
    , m_hoverTracking(std::make_unique<HoverTracking>(this))
{
    // A default QRect, or one of zero width or height, is not valid and leaves the widget's own
    // geometry in place.
    if (frame.isValid())
        setGeometry(frame);
    setBackgroundColor(VKTInterfaceColor::windowBackground());
    m_containerView = new VKTAreaContainerView(bounds());
    addSubview(m_containerView);
    m_containerView->setGeometry(rect());
    // The drop overlay lies above the tree, hidden until a tab drag starts anywhere.
    m_areaDragTargetView = new VKTAreaDragTargetView(bounds());
    addSubview(m_areaDragTargetView);
    m_areaDragTargetView->setFrame(bounds());
    m_areaDragTargetView->setDelegate(this);
    m_areaDragTargetView->hide();
    // The blocks hold a QPointer instead of this, so a notification that still reaches one after
    // the host is gone does nothing.
    QPointer<VKTAreaHost> self(this);
    m_dragStartToken = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTAreaWillStartDraggingNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self && self->m_areaDragTargetView) {
                // Maximized and hover views are added and raised after the overlay was, so it has
                // to be raised again at each drag start to lie above them.
                self->m_areaDragTargetView->setFrame(self->bounds());
                self->m_areaDragTargetView->show();
                self->m_areaDragTargetView->raise();
            }
        },
        u"VKTAreaHost"_s);
    m_dragEndToken = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTAreaDidEndDraggingNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self && self->m_areaDragTargetView)
                self->m_areaDragTargetView->hide();
        },
        u"VKTAreaHost"_s);
    // Registered for the windows of the whole application; firstResponderDidChange() drops the
    // notifications that are not about this host's window.
    m_firstResponderToken = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTWindowDidMakeFirstResponderNotification, nullptr,
        [self](const Platform::Notification &notification) {
            if (self)
                self->firstResponderDidChange(notification);
        },
        u"VKTAreaHost"_s);
}

VKTAreaHost::~VKTAreaHost()
{
    // Tearing down reports nothing: the delegate may be going away with this host.
    m_delegate = nullptr;
    Platform::NotificationCenter::defaultCenter().removeObserver(m_firstResponderToken);
    Platform::NotificationCenter::defaultCenter().removeObserver(m_dragStartToken);
    Platform::NotificationCenter::defaultCenter().removeObserver(m_dragEndToken);
    // The overlay is a subview and is still there after this body has run, so its raw delegate
    // pointer to this host has to be cleared here.
    if (m_areaDragTargetView)
        m_areaDragTargetView->setDelegate(nullptr);
    if (m_hideHoverInvocation)
        m_hideHoverInvocation->cancel();
    removeHoverDecorations();
    // Has to run here, while the container view exists: setArea() uses it, and Qt deletes child
    // widgets only later, in the QWidget destructor.
    setArea(nullptr);
}

VKTArea *VKTAreaHost::area() const
{
    return m_area;
}

// Replaces the root in a fixed order: the area leaves its previous host, the old root is let go,
// then the container, the overlay and the new root are connected. Null empties the host.
void VKTAreaHost::setArea(VKTArea *area)
{
    if (m_area == area)
        return;
    // An area is the root of one host: the host showing it gives it up first.
    if (VKTAreaHost *previous = area ? area->areaHost() : nullptr;
        previous && previous != this && previous->area() == area)
        previous->setArea(nullptr);
    // An area deeper in another host's tree is not that host's root, so the step above leaves it
    // there and it is refused here, before anything in this host has changed.
    TAVREL_SOFT_ASSERT_MSG(!area || !area->parentArea(), u"Unexpected parent area"_s, return );

    VKTArea *old = m_area;
    changeValueForKey(u"area"_s, [&] { m_area = area; });
    if (old) {
        // The back pointer is cleared only while it still names this host; an old root that has
        // another host by now keeps it.
        if (old->areaHost() == this)
            old->setAreaHost(nullptr);
        // The host lets go only of an area it is the QObject parent of. One with another parent
        // stays with that parent, which matches the test before setParent(this) below.
        if (old->parent() == this) {
            old->setParent(nullptr);
            old->releaseWhenOrphaned();
        }
    }
    m_containerView->setArea(area);
    if (m_areaDragTargetView)
        m_areaDragTargetView->setArea(area);
    if (area) {
        if (!area->parent())
            area->setParent(this);
        area->setAreaHost(this);
    }
    markRestorableStateInvalid();
}

VKTArea *VKTAreaHost::activeArea() const
{
    return m_activeArea;
}

bool VKTAreaHost::isMaximizedArea(const VKTArea *area) const
{
    // The null test matters: with nothing maximized, a null area would otherwise compare equal and
    // count as maximized.
    return area && m_maximizedArea.data() == area;
}

VKTArea *VKTAreaHost::maximizedArea() const
{
    return m_maximizedArea;
}

VKTArea *VKTAreaHost::hoverArea() const
{
    return m_hoverArea;
}

WZSeparator *VKTAreaHost::hoverSeparator() const
{
    return m_hoverSeparator;
}

VKTGradientView *VKTAreaHost::hoverShadowView() const
{
    return m_hoverShadowView;
}

bool VKTAreaHost::firstResponderLiesIn(const VKTArea *area) const
{
    Platform::Window *window = platformWindow();
    if (!window || !area)
        return false;
    Platform::Responder *responder = window->firstResponder();
    // Focus on the area itself counts as well as focus on a responder below it.
    return responder && (responder == area || responder->isDescendantOfResponder(area));
}

// Makes an activatable area of this host the active one, or none for null. The change can be
// refused, so a caller that depends on it has to look at activeArea() afterwards.
void VKTAreaHost::makeAreaActive(VKTArea *area)
{
    TAVREL_ASSERT(!area || area->areaHost() == this,
                  Platform::invalidParameterMessage("!area || area.areaHost == self"));
    TAVREL_ASSERT(!area || area->isActivatable(),
                  Platform::invalidParameterMessage("!area || area.activatable"));
    // Focus moving about within the active area also arrives here, through
    // firstResponderDidChange(). It ends at this test, with no delegate call and no new state to
    // save.
    if (m_activeArea == area)
        return;
    // firstResponderLiesIn() is true only with a window, so platformWindow() can be used below
    // without another test.
    if (m_activeArea && firstResponderLiesIn(m_activeArea)) {
        // An editor that will not end editing keeps its area active.
        if (!platformWindow()->makeFirstResponder(nullptr))
            return;
    }
    changeValueForKey(u"activeArea"_s, [&] { m_activeArea = area; });
    if (m_delegate)
        m_delegate->didMakeAreaActive(this, area);
    markRestorableStateInvalid();
}

namespace {

// Takes the responder out of a notification value that holds either a Platform::Object or a
// QObject. A Platform::Object that is no responder gives null, without trying the second form.
Platform::Responder *areaHostResponderFromValue(const QVariant &value)
{
    if (auto *object = Platform::objectFromVariant(value))
        return dynamic_cast<Platform::Responder *>(object);
    if (value.canConvert<QObject *>())
        return Platform::Responder::fromObject(value.value<QObject *>());
    return nullptr;
}

} // namespace

// Lets the active area follow the keyboard focus: it walks up the responder chain from the new
// first responder, and the innermost activatable area of this host wins. With no such area the
// active one stays as it is.
void VKTAreaHost::firstResponderDidChange(const Platform::Notification &notification)
{
    Platform::Window *window = platformWindow();
    // The sender is kept as an untyped address, so the window is compared as one too.
    if (!window || notification.object != static_cast<const void *>(window))
        return;
    Platform::Responder *responder
        = areaHostResponderFromValue(notification.userInfo.value(VKTWindowFirstResponderKey));
    // Bounded: a responder chain that loops back on itself must not hang the focus change.
    for (int step = 0; responder && step < 10000; ++step, responder = responder->nextResponder()) {
        auto *area = dynamic_cast<VKTArea *>(responder);
        if (area && area->areaHost() == this && area->isActivatable()) {
            makeAreaActive(area);
            break;
        }
    }
    // Focus outside the hover area starts the delayed hide. While hideHoverArea() is taking the
    // view out, the flag keeps a focus change caused by that from scheduling another hide.
    if (!m_hidingHoverView && m_hoverArea && !firstResponderLiesIn(m_hoverArea))
        hideHoverArea(m_hoverArea, true);
}

// The delegate hears of the selection even when the area cannot become active. Activation comes
// first, so activeArea() is already up to date in the delegate's call.
void VKTAreaHost::didSelectArea(VKTArea *area)
{
    if (area && area->isActivatable() && area->areaHost() == this)
        makeAreaActive(area);
    if (m_delegate)
        m_delegate->didSelectArea(this, area);
}

void VKTAreaHost::pruneUnnecessaryAreas()
{
    // Only a compound root has areas below it to prune; a single area as root is left alone.
    if (auto *compound = qobject_cast<VKTCompoundArea *>(m_area.data()))
        compound->pruneUnnecessaryAreas();
}

// Visits the root first and then, through the compound root, the areas below it. The options are
// passed on for those and have no effect on the visit to the root. Setting stop at the root ends
// the walk there.
void VKTAreaHost::enumerateAreaWithOptions(quint64 options, const EnumerationBlock &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (!m_area)
        return;
    bool stop = false;
    block(m_area, &stop);
    if (stop)
        return;
    if (auto *compound = qobject_cast<VKTCompoundArea *>(m_area.data()))
        compound->enumerateAreaWithOptions(options, block);
}

bool VKTAreaHost::shouldPruneArea(VKTArea *area)
{
    // Without a delegate the answer is yes. The other questions to the delegate below follow the
    // same rule, so a host with no delegate permits everything.
    return !m_delegate || m_delegate->shouldPruneArea(this, area);
}

bool VKTAreaHost::shouldMaximizeArea(VKTArea *area)
{
    return !m_delegate || m_delegate->shouldMaximizeArea(this, area);
}

void VKTAreaHost::didCollapseArea(VKTArea *area)
{
    if (m_delegate)
        m_delegate->didCollapseArea(this, area);
}

void VKTAreaHost::didUncollapseArea(VKTArea *area)
{
    if (m_delegate)
        m_delegate->didUncollapseArea(this, area);
}

bool VKTAreaHost::shouldCloseArea(VKTArea *area)
{
    return !m_delegate || m_delegate->shouldCloseArea(this, area);
}

void VKTAreaHost::willCloseArea(VKTArea *area)
{
    if (m_delegate)
        m_delegate->willCloseArea(this, area);
}

void VKTAreaHost::didCloseArea(VKTArea *area)
{
    // A closed area must not stay the active one. It is cleared through makeAreaActive(), so that
    // observers and the delegate learn of it before didCloseArea().
    if (m_activeArea && m_activeArea == area)
        makeAreaActive(nullptr);
    if (m_delegate)
        m_delegate->didCloseArea(this, area);
}

void VKTAreaHost::didAddSplitArea(VKTArea *tabArea)
{
    if (m_delegate)
        m_delegate->addSplitArea(this, tabArea);
}

void VKTAreaHost::didRemoveSplitArea(VKTArea *tabArea)
{
    if (m_delegate)
        m_delegate->removeSplitArea(this, tabArea);
}

bool VKTAreaHost::shouldDragAreaToLeaveTabArea(VKTArea *area, VKTArea *tabArea)
{
    return !m_delegate || m_delegate->shouldDragAreaToLeaveTabArea(this, area, tabArea);
}

bool VKTAreaHost::shouldDragAreaToLeaveAtRect(VKTArea *area, const Platform::Rect &screenRect)
{
    return !m_delegate || m_delegate->shouldDragAreaToLeaveAtRect(this, area, screenRect);
}

void VKTAreaHost::didDragAreaToLeaveAtRect(VKTArea *area, const Platform::Rect &screenRect)
{
    if (m_delegate)
        m_delegate->didDragAreaToLeaveAtRect(this, area, screenRect);
}

bool VKTAreaHost::areaDragTargetViewShouldDragArea(VKTAreaDragTargetView *, VKTArea *area,
                                                   VKTArea *target, quint64 side)
{
    return !m_delegate || m_delegate->shouldDragAreaAtArea(this, area, target, side);
}

void VKTAreaHost::areaDragTargetViewDidDragArea(VKTAreaDragTargetView *, VKTArea *area,
                                                VKTArea *target, quint64 side)
{
    if (m_delegate)
        m_delegate->didDragAreaAtArea(this, area, target, side);
}

bool VKTAreaHost::shouldDuplicateArea(VKTArea *area, VKTAreaSide side)
{
    return !m_delegate || m_delegate->shouldDuplicateArea(this, area, side);
}

// The area's frame in this host's coordinates. It is empty for a view that is not loaded, which is
// tested before view() is called, and for one without a superview, where there is nothing to
// convert from.
Platform::Rect VKTAreaHost::areaFrameInHost(VKTArea *area)
{
    if (!area->isViewLoaded())
        return {};
    Platform::View *view = area->view();
    Platform::View *superview = view->superview();
    return superview ? convertRectFromView(view->frame(), superview) : Platform::Rect();
}

void VKTAreaHost::didMaximizeArea(VKTArea *area)
{
    TAVREL_PARAMETER_ASSERT(area);
    // Only one area is maximized at a time, so the previous one goes back into its parent before
    // the new one is measured and taken out.
    if (VKTArea *previous = m_maximizedArea; previous && previous != area) {
        if (VKTCompoundArea *parent = previous->parentArea())
            parent->reattachArea(previous);
        m_maximizedArea = nullptr;
    }
    // Measured before the view moves: once it is a subview of this host, its frame in the tree is
    // lost and the growth would have no starting point.
    Platform::Rect start = areaFrameInHost(area);
    // A collapsed split child's view is out of its split view and keeps the frame it had there:
    // the growth starts from that frame.
    if (start.isEmpty() && area->isViewLoaded() && !area->view()->superview())
        start = area->view()->frame();
    if (VKTCompoundArea *parent = area->parentArea())
        parent->detachArea(area);
    Platform::View *view = area->view();
    addSubview(view);
    // Set after addSubview(), because the start frame is in this host's coordinates.
    view->setFrame(start);
    // Qt hides a widget whose parent changes, so the view has to be shown again after the move.
    view->show();
    view->raise();
    changeValueForKey(u"maximizedArea"_s, [&] { m_maximizedArea = area; });
    // Grows the view from its old place to the whole host in 0.3 seconds. maximizedArea has
    // already changed when this starts.
    Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
        context.setDuration(0.3);
        context.animate(view, "geometry", rect());
    });
}

void VKTAreaHost::didMinimizeArea(VKTArea *area)
{
    // Only the area that is maximized now can be minimized; any other, null included, fails the
    // assertion.
    TAVREL_ASSERT(area && m_maximizedArea == area,
                  Platform::invalidParameterMessage("maximizedArea == area"));
    if (VKTCompoundArea *parent = area->parentArea())
        parent->reattachArea(area);
    changeValueForKey(u"maximizedArea"_s, [&] { m_maximizedArea = nullptr; });
}

// Ends the maximized or hover state of an area, returning it to its parent if it has one. Areas in
// neither state are left untouched.
void VKTAreaHost::areaWillLeave(VKTArea *area)
{
    if (!area || (area != m_maximizedArea && area != m_hoverArea))
        return;
    // Otherwise the pending block could fire later and hide whichever area is hovering by then.
    if (area == m_hoverArea && m_hideHoverInvocation)
        m_hideHoverInvocation->cancel();
    if (VKTCompoundArea *parent = area->parentArea()) {
        parent->reattachArea(area);
    } else {
        // A root has no parent to reattach it, so its view is taken out by hand, if it lies
        // directly in this host, and the detached mark is cleared.
        if (area->isViewLoaded() && area->view()->superview() == this) {
            area->view()->hide();
            area->view()->removeFromSuperview();
        }
        area->setDetached(false);
    }
    if (area == m_maximizedArea)
        changeValueForKey(u"maximizedArea"_s, [&] { m_maximizedArea = nullptr; });
    // Tested apart from the maximized case, so an area that is both has both states cleared. The
    // delegate is told last, when hoverArea() is already null.
    if (area == m_hoverArea) {
        removeHoverDecorations();
        changeValueForKey(u"hoverArea"_s, [&] { m_hoverArea = nullptr; });
        if (m_delegate)
            m_delegate->areaHostDidHideHoverArea(this, m_hoverSideLeft);
    }
}

void VKTAreaHost::removeHoverDecorations()
{
    if (m_hoverTrackingArea) {
        // Removal needs the pointer, so the tracking area is taken off the view before the
        // reference is dropped.
        Platform::TrackingArea::removeFromView(this, m_hoverTrackingArea.get());
        m_hoverTrackingArea.reset();
    }
    delete m_hoverSeparator.data();
    delete m_hoverShadowView.data();
}

// Shows an area over the tree at the left or right edge, at its own width and the host's full
// height. An area already hovering is put back at once, without the delay and without regard to
// focus inside it.
void VKTAreaHost::showHoverArea(VKTArea *area, bool left)
{
    TAVREL_PARAMETER_ASSERT(area);
    // A hide left over from the previous hover area would otherwise fire and take away the new
    // one.
    if (m_hideHoverInvocation)
        m_hideHoverInvocation->cancel();
    if (VKTArea *previous = m_hoverArea) {
        if (previous->isViewLoaded())
            previous->view()->removeFromSuperview();
        if (VKTCompoundArea *parent = previous->parentArea())
            parent->reattachArea(previous);
        changeValueForKey(u"hoverArea"_s, [&] { m_hoverArea = nullptr; });
        // m_hoverSideLeft still holds the side of the previous area here; it must not be set to
        // the new side before this call.
        if (m_delegate)
            m_delegate->areaHostDidHideHoverArea(this, m_hoverSideLeft);
    }
    // Only the width of this frame is used below. It has to be read before detachArea() and
    // addSubview() change where the view lies.
    Platform::Rect start = areaFrameInHost(area);
    // A collapsed split child's view is out of its split view and keeps the frame it had there:
    // the hover area shows at that width.
    if (start.isEmpty() && area->isViewLoaded() && !area->view()->superview())
        start = area->view()->frame();
    if (VKTCompoundArea *parent = area->parentArea())
        parent->detachArea(area);
    const Platform::Rect b = bounds();
    // In a host 800 wide, an area 200 wide gets x 0 on the left and x 600 on the right.
    const Platform::Rect hover(left ? b.minX() : b.maxX() - start.width(), b.minY(), start.width(),
                               b.height());
    Platform::View *view = area->view();
    addSubview(view);
    view->setFrame(hover);
    view->show();
    view->raise();
    changeValueForKey(u"hoverArea"_s, [&] { m_hoverArea = area; });
    m_hoverSideLeft = left;

    removeHoverDecorations();
    // The line lies just outside the inner edge. In the example above it is at x 200 for the left
    // side and at x 599 for the right.
    auto *separator = new WZSeparator(
        Platform::Rect(left ? hover.maxX() : hover.minX() - 1, b.minY(), 1, b.height()));
    addSubview(separator);
    separator->show();
    m_hoverSeparator = separator;
    // The shadow covers the 10 points next to the inner edge, x 200 to 210 or 590 to 600 in the
    // same example. Added after the separator, it overlaps it.
    auto *shadow = new VKTGradientView(
        Platform::Rect(left ? hover.maxX() : hover.minX() - 10, b.minY(), 10, b.height()));
    shadow->setGradient(
        Platform::Gradient({ { VKTInterfaceColor::calibratedWhite_0_0_alpha_0_2(), 0.0 },
                             { VKTInterfaceColor::calibratedWhite_0_0_alpha_0_05(), 0.5 },
                             { VKTInterfaceColor::clear(), 1.0 } }));
    // Turned by 180 degrees on the right side, so that the strong end of the gradient lies against
    // the hover area on both sides.
    shadow->setAngle(left ? 0 : 180);
    addSubview(shadow);
    shadow->show();
    m_hoverShadowView = shadow;
    // The rectangle and the tracking area both belong to the host's coordinates, not the hover
    // view's, which is what hoverMouseMoved() compares against.
    m_hoverTrackingArea = std::make_shared<Platform::TrackingArea>(
        view->geometry(),
        Platform::TrackingAreaOption::MouseEnteredAndExited
            | Platform::TrackingAreaOption::ActiveInActiveApp,
        m_hoverTracking.get());
    Platform::TrackingArea::addToView(this, m_hoverTrackingArea);
    if (m_delegate)
        m_delegate->areaHostDidShowHoverArea(this, left);
}

void VKTAreaHost::hoverMouseMoved(bool entered, const QPointF &location)
{
    if (!m_hoverArea || !m_hoverArea->isViewLoaded())
        return;
    // The event counts only when the position agrees with it: an exit reported inside the frame,
    // or an entry outside it, changes nothing. The point is rounded first, so with a frame 200
    // wide at x 0, 199.4 is inside and 199.6 is not.
    const bool inside = m_hoverArea->view()->geometry().contains(location.toPoint());
    if (entered && inside) {
        if (m_hideHoverInvocation)
            m_hideHoverInvocation->cancel();
    } else if (!entered && !inside) {
        hideHoverArea(m_hoverArea, true);
    }
}

// Hides the hover area now or after HoverHideDelay. The immediate form may decline, and then the
// area stays until another hide is asked for.
void VKTAreaHost::hideHoverArea(VKTArea *area, bool delayed)
{
    if (delayed) {
        // Scheduling again restarts the delay.
        if (m_hideHoverInvocation)
            m_hideHoverInvocation->cancel();
        QPointer<VKTAreaHost> self(this);
        // The block hides whichever area is hovering when it fires, not the one passed in, and the
        // conditions below are tested only then.
        m_hideHoverInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
            [self] {
                if (self && self->m_hoverArea)
                    self->hideHoverArea(self->m_hoverArea, false);
            },
            u"VKTAreaHost hideHoverInvocation"_s);
        m_hideHoverInvocation->setDelay(HoverHideDelay);
        m_hideHoverInvocation->schedule();
        return;
    }
    // While a sheet is attached to the window the hover area stays as it is.
    if (Platform::Window *window = platformWindow(); window && window->attachedSheet())
        return;
    if (!area || area != m_hoverArea) {
        TAVREL_LOG(lcAreas, Info).noquote() << u"Skip area %1 is not the hover area %2"_s.arg(
            area ? area->description() : u"(null)"_s,
            m_hoverArea ? m_hoverArea->description() : u"(null)"_s);
        return;
    }
    // Set before the view is removed, since that can move the focus and call
    // firstResponderDidChange(). The guard clears it on every way out, the early return included.
    m_hidingHoverView = true;
    const auto done = qScopeGuard([this] { m_hidingHoverView = false; });
    // An area with the focus stays visible. When the focus leaves it, firstResponderDidChange()
    // schedules the hide again.
    if (firstResponderLiesIn(area))
        return;
    if (area->isViewLoaded())
        area->view()->removeFromSuperview();
    if (VKTCompoundArea *parent = area->parentArea())
        parent->reattachArea(area);
    removeHoverDecorations();
    changeValueForKey(u"hoverArea"_s, [&] { m_hoverArea = nullptr; });
    if (m_delegate)
        m_delegate->areaHostDidHideHoverArea(this, m_hoverSideLeft);
}

// Makes no window itself: the area takes the same path as one dragged out of its window, and the
// delegate does the rest. shouldDragAreaToLeaveAtRect() is not asked, and without a delegate
// nothing happens.
void VKTAreaHost::moveAreaToNewWindow(VKTArea *area, const Platform::Rect &screenFrame)
{
    TAVREL_PARAMETER_ASSERT(area);
    TAVREL_ASSERT(
        screenFrame.width() > 0 && screenFrame.height() > 0,
        Platform::invalidParameterMessage("frame.size.width > 0 && frame.size.height > 0"));
    didDragAreaToLeaveAtRect(area, screenFrame);
}

// Does not ask shouldDuplicateArea(); a caller that needs the answer has to get it first.
void VKTAreaHost::duplicateArea(VKTArea *area, VKTAreaSide side)
{
    TAVREL_PARAMETER_ASSERT(area);
    if (m_delegate)
        m_delegate->duplicateArea(this, area, side);
}

// Saves the tree under "Area", as an empty map if the root has no state, and the active area as
// its index path: indexes 1 and 0 become "1,0". An active area without a path gives an empty text,
// which restoring skips.
std::optional<QVariantMap> VKTAreaHost::stateDataForRestoration() const
{
    QVariantMap state;
    if (m_area)
        state.insert(u"Area"_s, m_area->stateDataForRestoration().value_or(QVariantMap()));
    if (m_activeArea) {
        QStringList pieces;
        if (const auto path = m_activeArea->indexPathForArea()) {
            for (qint64 index : path->indexes())
                pieces << QString::number(index);
        }
        state.insert(u"ActiveArea"_s, pieces.join(u','));
    }
    return state;
}

namespace {

// The index path of a saved "ActiveArea", or none when any piece is not a non-negative
// integer: read as integers such pieces would become 0 and activate the wrong pane.
std::optional<VKTIndexPath> areaHostIndexPathFromText(const QString &text)
{
    QList<qint64> indexes;
    for (const QString &piece : text.split(u',')) {
        // Nine digits at most, so the largest value is 999999999 and toLongLong() cannot overflow.
        // An empty piece, as in "1,,0", rejects the whole path.
        if (piece.isEmpty() || piece.size() > 9)
            return std::nullopt;
        for (QChar c : piece) {
            // Only the ASCII digits pass, so "-1" and "1a" are rejected too.
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        indexes << piece.toLongLong();
    }
    return VKTIndexPath(indexes);
}

} // namespace

// Missing entries and entries of another type are skipped, so an incomplete map restores what it
// can.
void VKTAreaHost::restoreStateWithData(const QVariantMap &data)
{
    const QVariant areaState = data.value(u"Area"_s);
    // The tree comes first, because the saved index path refers to positions in the restored tree.
    if (m_area && areaState.typeId() == QMetaType::QVariantMap)
        m_area->restoreStateWithData(areaState.toMap());
    const QVariant active = data.value(u"ActiveArea"_s);
    if (active.typeId() != QMetaType::QString || active.toString().isEmpty())
        return;
    const std::optional<VKTIndexPath> path = areaHostIndexPathFromText(active.toString());
    auto *root = qobject_cast<VKTCompoundArea *>(m_area.data());
    // An index path can only be followed from a compound root; with a single area as root nothing
    // is activated.
    if (!path || !root)
        return;
    VKTArea *target = root->areaForIndexPath(*path);
    if (target && target->isActivatable() && !target->isActive()) {
        // Made visible first, so that the area is on show by the time it becomes active.
        target->makeAreaVisible();
        target->makeActive();
    }
}

void VKTAreaHost::markRestorableStateInvalid()
{
    // The qualified name is needed because this method hides the other one of the same name. The
    // cast picks the Platform::Object base of this object.
    VKTRestorable::markRestorableStateInvalid(static_cast<Platform::Object *>(this));
}

void VKTAreaHost::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    m_containerView->setGeometry(rect());
    if (m_areaDragTargetView)
        m_areaDragTargetView->setFrame(bounds());
    // A maximized view is no longer laid out by its parent, so the host has to keep it at full
    // size itself, here without animation.
    if (m_maximizedArea && m_maximizedArea->isViewLoaded())
        m_maximizedArea->view()->setGeometry(rect());
    if (m_hoverArea && m_hoverArea->isViewLoaded()) {
        // The hover area and its decorations keep to their edge, at the full height.
        Platform::View *view = m_hoverArea->view();
        const int width = view->width();
        // The width stays and only the position follows the edge. When the host grows to 1000, a
        // right-hand area 200 wide moves to x 800, its separator to 799 and its shadow to 790, the
        // same offsets as in showHoverArea().
        const int x = m_hoverSideLeft ? 0 : this->width() - width;
        view->setGeometry(x, 0, width, height());
        if (m_hoverSeparator)
            m_hoverSeparator->setGeometry(m_hoverSideLeft ? x + width : x - 1, 0, 1, height());
        if (m_hoverShadowView)
            m_hoverShadowView->setGeometry(m_hoverSideLeft ? x + width : x - 10, 0, 10, height());
    }
}
