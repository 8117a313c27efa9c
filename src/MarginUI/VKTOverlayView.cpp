/*
 * Keeps drawing views in step with a list of overlays. The data source gives an overlay's
 * rectangles in location coordinates; they are converted to this view's coordinates, snapped to
 * pixels and set as frames of reused or new views. Changes of the lists and of observed overlay
 * values go through scheduleUpdate, which coalesces them into one updateView, while a scroll that
 * uncovers an overlay updates at once. updateView makes views only for overlays near the visible
 * part or held by a gesture, adds handles for selected ones, restacks, and then deletes the views
 * given up on the way. The data source may call back while it answers, so m_updatingViews blocks a
 * nested update and the data source is tested again after questions.
 */
#include "MarginUI/VKTOverlayView_p.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Margin/VKTOverlayGeometry.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTSynchroListEntryTextOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/MarginUILogging.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "MarginUI/VKTOverlayViewDelegate.h"
#include "MarginUI/VKTSynchroListEntryTextOverlayView.h"
#include "MarginUI/VKTTextOverlayView.h"
#include "Platform/AppKit/ClickCounter.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/MouseTrackingLoop.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Text/StringFormat.h"
#include "Shell/VKTConstants.h"

#include <QMoveEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using G = VKTOverlayGeometry;
using Platform::Point;
using Platform::Rect;
using Platform::Size;

namespace {

// The context of the view's observations of its overlays.
char overlayContext;

// observeOverlay and unobserveOverlay both take their keys from here, so an observer is removed
// for exactly the keys it was added for. A key added for one kind therefore needs no second edit.
// The empty list marks a kind the view can't draw.
QStringList observedKeys(const VKTOverlay *overlay)
{
    if (dynamic_cast<const VKTRectOverlay *>(overlay))
        return { u"rect"_s, u"fillColor"_s, u"borderColor"_s };
    if (dynamic_cast<const VKTTextOverlay *>(overlay))
        return { u"range"_s, u"fillColor"_s, u"borderColor"_s };
    if (dynamic_cast<const VKTSynchroListEntryTextOverlay *>(overlay))
        return { u"range"_s, u"time"_s, u"fillColor"_s, u"borderColor"_s };
    return {};
}

QString unsupportedKind(const VKTOverlay *overlay)
{
    return Platform::stringWithFormat(u"Unsupported kind of overlay: %@"_s,
                                      { overlay ? overlay->description() : u"(null)"_s });
}

// Compares addresses, not contents: two overlays with equal ranges and colours are still two. The
// search is linear in the length of the list.
bool contains(const VKTOverlayList &list, const VKTOverlay *overlay)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const VKTOverlayPtr &o) { return o.get() == overlay; });
}

WZView *makeHandleView(QWidget *parent)
{
    // The 7 by 7 size is only a start; updateHandleViewsForOverlay sets the frame that
    // rectForHandle works out. Mouse events pass through to the overlay view, which finds a handle
    // by geometry in handleIndexForOverlay.
    auto *view = new WZView(Rect(0, 0, 7, 7), parent);
    view->setBackgroundColor(VKTInterfaceColor::white());
    view->setBorderColor(VKTInterfaceColor::black());
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

template<class V> void setFrameIfDifferent(V *view, const Rect &frame)
{
    // An update that changes nothing then sets no frame, which spares the view a new layout.
    if (view->frame() != frame)
        view->setFrame(frame);
}

// Whether \a rect shares a point with \a region, edges included, so that an empty rectangle on
// the region counts; a rectangle with a non-finite field meets nothing.
bool meets(const Rect &rect, const Rect &region)
{
    // A caret of no width at x = 100 meets a region from 0 to 100, since 100 <= 100 holds on both
    // tests. Comparisons with NaN are false, so one such field is enough to fail.
    return rect.minX() <= region.maxX() && rect.maxX() >= region.minX()
        && rect.minY() <= region.maxY() && rect.maxY() >= region.minY();
}

} // namespace

Platform::ClipView *VKTOverlayView::enclosingClipView(const QWidget *view)
{
    // Starts at the parent, so a view that is itself a clip view is not its own answer. With
    // nested clip views the nearest one wins.
    for (QWidget *w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto *clip = qobject_cast<Platform::ClipView *>(w))
            return clip;
    }
    return nullptr;
}

const Platform::ObjectClass &VKTOverlayView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTOverlayView>(u"VKTOverlayView"_s).build();
    return info;
}

VKTOverlayView::VKTOverlayView(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    m_overlayViews.reserve(4000);
    m_handleViews.reserve(10);
    m_caretOverlays.reserve(1);
    // Made without a parent: the view has no superview to share with it yet.
    // placeBlendingContainer puts it among the siblings later, and until then the view alone owns
    // it.
    m_blendedViewsContainerView = new WZView(frame);
    m_blendedViewsContainerView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The block holds a guarded pointer, which turns null when the view is deleted, so a late call
    // does nothing.
    QPointer<VKTOverlayView> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        u"VKTOverlayView UVI"_s);
    // Event tracking is included so that updates also run while a mouse tracking loop has the run
    // loop, for instance during a drag.
    m_updateViewInvocation->setRunLoopModes(Platform::RunLoopModes(Platform::RunLoopMode::Default)
                                            | Platform::RunLoopMode::EventTracking);
    // The starting value resizeEvent compares with, so that only a size that differs from the one
    // given here schedules an update.
    m_previousViewSize = frame.size;
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    installActionHandlers();
    registerForDraggedTypes({ VKTPasteboardTypeManagedObjects });
    m_dropTarget = new Platform::DropTarget(this, this);
}

VKTOverlayView::~VKTOverlayView()
{
    // The data source and the delegate keep plain lists of the views that use them. The view takes
    // itself out, or they would be left with a pointer to a deleted object.
    if (m_dataSource)
        m_dataSource->m_usingViews.removeAll(this);
    if (m_delegate)
        m_delegate->m_usingViews.removeAll(this);
    m_trackingLoop.reset();
    m_gesture.reset();
    // Only the timer stops: the drawing views live in the container, a sibling the common parent
    // may have deleted already, so none is touched on the way out.
    if (m_caretTimer) {
        m_caretTimer->invalidate();
        m_caretTimer.reset();
    }
    // The overlays are shared and may outlive the view, so its observations have to be removed
    // from each of them before it goes.
    for (const VKTOverlayPtr &overlay : std::as_const(m_overlays))
        unobserveOverlay(overlay.get());
    for (const quint64 token : std::as_const(m_clipViewObservations))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_updateViewInvocation->cancel();
    // The container is a sibling, not a child: it goes with the view.
    delete m_blendedViewsContainerView.data();
}

// --- Settings ------------------------------------------------------------------------------

void VKTOverlayView::setDelegate(VKTOverlayViewDelegate *delegate)
{
    // The early return also keeps the view from being entered twice in the delegate's list.
    // Otherwise it leaves the old delegate's list before it joins the new one's, so it is listed
    // with the delegate it holds.
    if (m_delegate == delegate)
        return;
    if (m_delegate)
        m_delegate->m_usingViews.removeAll(this);
    m_delegate = delegate;
    if (delegate)
        delegate->m_usingViews.append(this);
}

void VKTOverlayView::setDataSource(VKTOverlayViewDataSource *dataSource)
{
    // Same bookkeeping as for the delegate. No update is scheduled here: a new source is first
    // asked for places at the next update.
    if (m_dataSource == dataSource)
        return;
    if (m_dataSource)
        m_dataSource->m_usingViews.removeAll(this);
    m_dataSource = dataSource;
    if (dataSource)
        dataSource->m_usingViews.append(this);
}

void VKTOverlayView::forgetDelegate(VKTOverlayViewDelegate *delegate)
{
    // A notice from a delegate that has been replaced in the meantime must not clear the present
    // one.
    if (m_delegate == delegate)
        m_delegate = nullptr;
}

void VKTOverlayView::forgetDataSource(VKTOverlayViewDataSource *dataSource)
{
    if (m_dataSource != dataSource)
        return;
    m_dataSource = nullptr;
    // The closing steps of a gesture would ask the data source, and tell a delegate that is
    // often the same, half-destroyed, object: the gesture is dropped as it stands. The tracking
    // loop runs on to the release (it may be what called out here) and finds no gesture.
    const bool wasTracking = m_gesture != nullptr;
    m_gesture.reset();
    m_inResizeMode = false;
    // With no data source, updateView leaves its overlay loop at once, remembers no overlay and so
    // drops the drawing views and handles.
    scheduleUpdate();
    // Emitted last, when gesture, resize mode and update are settled, because a slot may call back
    // into the view.
    if (wasTracking)
        Q_EMIT gestureDidEnd();
}

void VKTOverlayView::setAllowsMultiplyBlending(bool allows)
{
    if (m_allowsMultiplyBlending == allows)
        return;
    m_allowsMultiplyBlending = allows;
    scheduleUpdate();
}

void VKTOverlayView::setLocationRect(const Rect &rect)
{
    const auto change = G::locationRectChange(m_locationRect, rect);
    if (change == G::LocationRectChange::None)
        return;
    m_locationRect = rect;
    // During an update only the value is kept; conversions made from here on already use it.
    if (m_updatingViews)
        return;
    if (change == G::LocationRectChange::Origin) {
        // The views already made move with the bounds untouched; the update that follows makes
        // those of overlays scrolled into the shown region.
        updateBounds();
        // Has to follow updateBounds, since the visible part is measured within the bounds set
        // there.
        shownRegionMayHaveChanged(RegionChange::Scrolled);
    } else {
        // Any other change can alter the scale between location and view, and with it the frames
        // of views already made, so they are placed again at once rather than by the coalesced
        // update.
        updateView();
    }
}

// Replaces the list and moves the observations along with it. Null entries are skipped and a
// repeated overlay is kept at its first place only: A, null, B, A becomes A, B. A repeat would
// otherwise be observed twice and would claim the same views twice in one update.
void VKTOverlayView::setOverlays(const VKTOverlayList &overlays)
{
    VKTOverlayList unique;
    unique.reserve(overlays.size());
    for (const VKTOverlayPtr &overlay : overlays) {
        if (!overlay)
            continue;
        TAVREL_SOFT_ASSERT_MSG(
            !contains(unique, overlay.get()),
            Platform::stringWithFormat(u"Overlay %@ is listed twice"_s, { overlay->description() }),
            continue);
        unique.append(overlay);
    }
    // The copy keeps removed overlays alive until their observers are gone. Overlays in both lists
    // keep the observation they have; only the difference between the lists is touched.
    const VKTOverlayList old = m_overlays;
    m_overlays = unique;
    // The observations follow the list always; only the update waits for a running one.
    for (const VKTOverlayPtr &overlay : old) {
        if (contains(m_overlays, overlay.get()))
            continue;
        // Asked only for text overlays. When a caret leaves the list, blinking stops and the caret
        // views are hidden at once, without waiting for the scheduled update.
        const bool caret = dynamic_cast<VKTTextOverlay *>(overlay.get()) && isCaret(overlay.get());
        unobserveOverlay(overlay.get());
        if (caret)
            stopCaretTimer();
    }
    for (const VKTOverlayPtr &overlay : std::as_const(m_overlays)) {
        if (!contains(old, overlay.get()))
            observeOverlay(overlay.get());
    }
    // Comes after m_overlays is replaced, because cutDown tests membership in the new list. The
    // selection and the highlights thus can't hold on to an overlay that has just been removed.
    m_selectedOverlays = cutDown(m_selectedOverlays, true);
    m_highlightedOverlays = cutDown(m_highlightedOverlays, false);
    scheduleUpdate();
}

// Keeps the order of the list and drops overlays that are no longer in m_overlays or that refuse
// the state asked for: selection when the flag is true, highlighting when it is false.
VKTOverlayList VKTOverlayView::cutDown(const VKTOverlayList &list, bool selection) const
{
    VKTOverlayList out;
    for (const VKTOverlayPtr &overlay : list) {
        const bool can = selection ? overlay->canBecomeSelected() : overlay->canBecomeHighlighted();
        if (can && contains(m_overlays, overlay.get()))
            out.append(overlay);
    }
    return out;
}

void VKTOverlayView::setSelectedOverlays(const VKTOverlayList &overlays)
{
    // List comparison looks at order too, so the same overlays in another order count as a change.
    // The list is stored as given; an overlay that is not in m_overlays gets no handles, because
    // updateView makes them only for overlays it has just shown.
    if (m_selectedOverlays == overlays)
        return;
    m_selectedOverlays = overlays;
    scheduleUpdate();
}

void VKTOverlayView::setHighlightedOverlays(const VKTOverlayList &overlays)
{
    if (m_highlightedOverlays == overlays)
        return;
    m_highlightedOverlays = overlays;
    scheduleUpdate();
}

void VKTOverlayView::setInResizeMode(bool inResizeMode)
{
    if (m_inResizeMode == inResizeMode)
        return;
    m_inResizeMode = inResizeMode;
    // During an update, or with no handles made, storing the flag is enough:
    // updateHandleViewsForOverlay reads it when it sets up a handle.
    if (m_updatingViews || m_handleViews.isEmpty())
        return;
    for (const QList<Platform::View *> &views : std::as_const(m_handleViews)) {
        for (Platform::View *view : views)
            view->setHidden(inResizeMode);
    }
    // Handles are hidden without an update, but shown again with a full one, because the overlay
    // may have changed its size meanwhile and the handles must move to its new edges.
    if (!inResizeMode)
        updateView();
}

void VKTOverlayView::setFlipped(bool flipped)
{
    // Text views in the container get frames worked out in this view's coordinates, so both must
    // have their y axis run the same way.
    WZView::setFlipped(flipped);
    if (m_blendedViewsContainerView)
        m_blendedViewsContainerView->setFlipped(flipped);
}

// --- Observation ---------------------------------------------------------------------------

void VKTOverlayView::observeOverlay(VKTOverlay *overlay)
{
    const QStringList keys = observedKeys(overlay);
    // An overlay of an unknown kind stays in the list but is not observed, and updateOverlayViews
    // reports it again when it is asked to draw it.
    TAVREL_SOFT_ASSERT_MSG(!keys.isEmpty(), unsupportedKind(overlay), return );
    // The old value is requested along with the new one because observeValueForKeyPath compares
    // the two.
    for (const QString &key : keys)
        overlay->addObserver(
            this, key, Platform::KeyValueObservingOptionNew | Platform::KeyValueObservingOptionOld,
            &overlayContext);
}

void VKTOverlayView::unobserveOverlay(VKTOverlay *overlay)
{
    // Key and context must match those given to addObserver. For an unknown kind the key list is
    // empty, so nothing is removed that was never added.
    for (const QString &key : observedKeys(overlay))
        overlay->removeObserver(this, key, &overlayContext);
}

void VKTOverlayView::observeValueForKeyPath(const QString &, Platform::Object *,
                                            const Platform::KeyValueChangeRecord &change,
                                            void *context)
{
    // The address of overlayContext is unique to this code, so notices for observations made with
    // another context are left alone.
    if (context != &overlayContext)
        return;
    // Only real changes count.
    if (change.newValue() == change.oldValue())
        return;
    scheduleUpdate();
}

void VKTOverlayView::scheduleUpdate()
{
    // A change that comes in while updateView runs, say from a data source answering it, is not
    // queued. Otherwise an answer that changes something each time would keep updates going
    // without end.
    if (m_updatingViews)
        return;
    m_updateViewInvocation->schedule();
}

bool VKTOverlayView::isUpdateScheduled() const
{
    return m_updateViewInvocation->isPending();
}

// --- The shown region ----------------------------------------------------------------------

Rect VKTOverlayView::visiblePart() const
{
    // Intersects the bounds with what the enclosing clip view shows, both in this view's
    // coordinates. Bounds from y 0 to 1000 under a clip showing 200 to 500 give y 200 and height
    // 300. Without a clip view the bounds alone count.
    Rect visible = bounds().standardized();
    if (Platform::ClipView *clip = enclosingClipView(this)) {
        const Rect shown = convertRectFromView(clip->bounds(), clip).standardized();
        const double minX = std::max(visible.minX(), shown.minX());
        const double maxX = std::min(visible.maxX(), shown.maxX());
        const double minY = std::max(visible.minY(), shown.minY());
        const double maxY = std::min(visible.maxY(), shown.maxY());
        visible = Rect(minX, minY, maxX - minX, maxY - minY);
    }
    // If the two lie apart, the subtraction gives a negative size: a lower end of 100 and an upper
    // start of 200 give -100. The negated tests catch that, zero and NaN alike, and callers
    // recognise the result by isNull.
    if (!(visible.size.width > 0) || !(visible.size.height > 0))
        return Rect();
    return visible;
}

Rect VKTOverlayView::shownRegion() const
{
    return widenedByItsHeight(visiblePart());
}

// Adds one visible height above and one below, so that short scrolls find their views already
// made. A visible part at y 200 with height 300 becomes y -100 with height 900, ending at 800. The
// width stays as it is.
Rect VKTOverlayView::widenedByItsHeight(const Rect &visible)
{
    if (visible.isNull())
        return Rect();
    const double h = visible.size.height;
    return Rect(visible.origin.x, visible.origin.y - h, visible.size.width, 3 * h);
}

// The infinities stand for no overlay left out on that side: no finite edge reaches them, so
// mayMeet answers false until add has recorded something.
VKTOverlayView::OutsideEdges::OutsideEdges()
    : above(-std::numeric_limits<double>::infinity())
    , below(std::numeric_limits<double>::infinity())
    , left(-std::numeric_limits<double>::infinity())
    , right(std::numeric_limits<double>::infinity())
{ }

// Keeps, for each side, the edge nearest to the region. With a region from y 100 to 400,
// rectangles ending at 40 and at 70 leave above at 70. A rectangle that is off in both directions
// is recorded only under the first side that matches.
void VKTOverlayView::OutsideEdges::add(const Rect &rect, const Rect &region)
{
    // Any one edge would do (a region meeting the rectangle reaches all four); the side the
    // rectangle lies on keeps the test tight.
    if (rect.maxY() < region.minY())
        above = std::max(above, rect.maxY());
    else if (rect.minY() > region.maxY())
        below = std::min(below, rect.minY());
    else if (rect.maxX() < region.minX())
        left = std::max(left, rect.maxX());
    else if (rect.minX() > region.maxX())
        right = std::min(right, rect.minX());
}

bool VKTOverlayView::OutsideEdges::mayMeet(const Rect &region) const
{
    // May say yes for nothing, as when the rectangle at that height lies far to the left, but a
    // recorded rectangle that meets the region can't be missed. A wrong yes costs one needless
    // update; a wrong no would leave an overlay undrawn.
    return region.minY() <= above || region.maxY() >= below || region.minX() <= left
        || region.maxX() >= right;
}

void VKTOverlayView::shownRegionMayHaveChanged(RegionChange change)
{
    if (m_updatingViews)
        return;
    const Rect visible = visiblePart();
    const Rect region = widenedByItsHeight(visible);
    // m_shownRegion is written only by updateView, so the comparison is with the region the
    // present views were made for, not with the last scroll position. When nothing is visible, the
    // views stay as they are.
    if (region == m_shownRegion || region.isNull())
        return;
    // A scroll that brings an overlay into the visible part itself (a jump of more than its
    // height: End, a far match, a scroll bar click) makes its views now, before the part is
    // painted without them; one that brings overlays only into the margin around it leaves them
    // to the coalesced update. Views of overlays gone out stay until an update runs for another
    // reason: a scroll that brings no overlay in touches nothing.
    const bool cameIntoView = m_shownRegion.isNull() || m_outsideEdges.mayMeet(visible);
    // Say the visible part was 1000 to 1300, the region 700 to 1600, and the only overlay left out
    // starts at 1700. A scroll by 200 gives 1200 to 1500 and 900 to 1800: only the margin reaches
    // it, so the update is scheduled. A scroll by 500 gives 1500 to 1800, which reaches it, so the
    // views are made at once.
    if (change == RegionChange::Scrolled && cameIntoView)
        updateView();
    else if (cameIntoView || m_outsideEdges.mayMeet(region))
        scheduleUpdate();
}

void VKTOverlayView::followEnclosingClipView()
{
    Platform::ClipView *clip = enclosingClipView(this);
    if (clip == m_followedClipView)
        return;
    auto &center = Platform::NotificationCenter::defaultCenter();
    // The old observations go before new ones are added, or scrolling a clip view this view has
    // left would still reach it.
    for (const quint64 token : std::as_const(m_clipViewObservations))
        center.removeObserver(token);
    m_clipViewObservations.clear();
    m_followedClipView = clip;
    if (!clip)
        return;
    // The observations rely on the clip view posting these notices. A change of its bounds is a
    // scroll, a change of its frame a resize, and either alters what shows.
    clip->setPostsBoundsChangedNotifications(true);
    clip->setPostsFrameChangedNotifications(true);
    QPointer<VKTOverlayView> self(this);
    for (const QString &name : { Platform::NSViewBoundsDidChangeNotification,
                                 Platform::NSViewFrameDidChangeNotification })
        m_clipViewObservations.append(center.addObserver(
            name, static_cast<const Platform::View *>(clip),
            [self](const Platform::Notification &) {
                if (self)
                    self->shownRegionMayHaveChanged(RegionChange::Scrolled);
            },
            u"VKTOverlayView clip view"_s));
}

// Answers whether the overlay should have views, and leaves its rectangles, in location
// coordinates, in rects so that the caller need not ask the data source twice. An overlay outside
// the region is recorded in edges, which is how a later scroll learns that it has come near. An
// overlay with no rectangles is neither shown nor recorded.
bool VKTOverlayView::isShown(VKTOverlay *overlay, const Rect &region, const VKTOverlayList &tracked,
                             QList<Rect> &rects, OutsideEdges *edges) const
{
    auto *self = const_cast<VKTOverlayView *>(this);
    // updateView passes the same list for one overlay after another, so without this an overlay
    // with an invalid range would inherit the rectangles of the one before.
    rects.clear();
    // Text first: most overlays are passages.
    if (m_dataSource) {
        if (auto *text = dynamic_cast<VKTTextOverlay *>(overlay)) {
            if (text->range().isValid())
                rects = m_dataSource->overlayRectsForRange(self, text->range(), text->affinity());
        } else if (auto *rectOverlay = dynamic_cast<VKTRectOverlay *>(overlay)) {
            if (rectOverlay->rect().isValid())
                rects.append(m_dataSource->overlayRectForRect(self, rectOverlay->rect()));
        } else if (auto *timestamp = dynamic_cast<VKTSynchroListEntryTextOverlay *>(overlay)) {
            if (timestamp->range().isValid())
                rects = m_dataSource->overlayRectsForRange(self, timestamp->range(), 0);
        }
    }
    // An overlay held by a gesture keeps its views even when it is scrolled away. The test comes
    // after the rectangles are collected, because the caller needs them in this case too.
    if (contains(tracked, overlay))
        return true;
    if (region.isNull())
        return false;
    if (std::any_of(rects.cbegin(), rects.cend(),
                    [&](const Rect &r) { return meets(convertRectFromLocation(r), region); }))
        return true;
    if (edges) {
        for (const Rect &r : std::as_const(rects))
            edges->add(convertRectFromLocation(r), region);
    }
    return false;
}

// --- Geometry ------------------------------------------------------------------------------

Point VKTOverlayView::convertPointFromLocation(const Point &point) const
{
    // This and the three conversions below depend on the location rectangle and the current
    // bounds. After the location rectangle changes, updateBounds must run before their results fit
    // the new place.
    return G::convertPointFromLocation(point, m_locationRect, bounds());
}

Point VKTOverlayView::convertPointToLocation(const Point &point) const
{
    return G::convertPointToLocation(point, m_locationRect, bounds());
}

Rect VKTOverlayView::convertRectFromLocation(const Rect &rect) const
{
    return G::convertRectFromLocation(rect, m_locationRect, bounds());
}

Rect VKTOverlayView::convertRectToLocation(const Rect &rect) const
{
    return G::convertRectToLocation(rect, m_locationRect, bounds());
}

void VKTOverlayView::updateBounds()
{
    // The container gets the same frame and bounds as this view, so a rectangle in this view's
    // coordinates means the same place inside it.
    const Rect b = G::boundsForLocationRect(m_locationRect, frame().size);
    if (bounds() != b)
        setBounds(b);
    if (m_blendedViewsContainerView) {
        // Only when they differ: each set lays out every text overlay view inside again.
        if (m_blendedViewsContainerView->frame() != frame())
            m_blendedViewsContainerView->setFrame(frame());
        if (m_blendedViewsContainerView->bounds() != b)
            m_blendedViewsContainerView->setBounds(b);
    }
}

Size VKTOverlayView::windowPointInUnits() const
{
    // Measures how large a 1 by 1 square of the window is in this view's units. A flipped axis may
    // yield a negative size, hence the absolute values; a zero becomes 1 because pixelsPerUnit
    // divides by the width.
    const Rect unit = convertRectFromView(Rect(0, 0, 1, 1), nullptr);
    const double w = std::abs(unit.size.width);
    const double h = std::abs(unit.size.height);
    return Size(w > 0 ? w : 1, h > 0 ? h : 1);
}

double VKTOverlayView::pixelsPerUnit() const
{
    // Asked once per overlay: a full update answers from the value it took at its start.
    if (m_updatePixelsPerUnit > 0)
        return m_updatePixelsPerUnit;
    // If one window point covers 0.5 units and the backing scale is 2, the result is 2 / 0.5 = 4
    // pixels per unit. A backing scale that is not positive counts as 1.
    const double scale = backingScaleFactor() > 0 ? backingScaleFactor() : 1;
    return scale / windowPointInUnits().width;
}

Rect VKTOverlayView::drawnRectOfRectOverlay(VKTRectOverlay *overlay) const
{
    // Both the drawing and the handles of a rectangle overlay take their place from here, so the
    // handles sit on the edges as drawn. Rectangles are snapped outward, while text is snapped
    // inward.
    const Rect location = m_dataSource
        ? m_dataSource->overlayRectForRect(const_cast<VKTOverlayView *>(this), overlay->rect())
        : Rect();
    return G::snapRectOutward(convertRectFromLocation(location), pixelsPerUnit());
}

bool VKTOverlayView::isCaret(VKTOverlay *overlay) const
{
    auto *text = dynamic_cast<VKTTextOverlay *>(overlay);
    // A caret is a text overlay with a valid range whose start and end positions are equal by the
    // data source's own measure. Without a data source the question can't be decided, and the
    // answer is false.
    if (!text || !m_dataSource || !text->range().isValid())
        return false;
    auto *self = const_cast<VKTOverlayView *>(this);
    return m_dataSource->startPositionForRange(self, text->range())
        == m_dataSource->endPositionForRange(self, text->range());
}

bool VKTOverlayView::isInOverlays(const VKTOverlay *overlay) const
{
    return contains(m_overlays, overlay);
}

// --- Updates -------------------------------------------------------------------------------

void VKTOverlayView::dropViews(const QList<Platform::View *> &views)
{
    // Views are only collected here; updateView deletes them once its new lists are in place. The
    // test for duplicates matters, because a view listed twice would be deleted twice.
    for (Platform::View *view : views) {
        if (!m_droppedViews.contains(view))
            m_droppedViews.append(view);
    }
}

QList<Platform::View *> VKTOverlayView::overlayViewsForOverlay(VKTOverlay *overlay) const
{
    return overlay ? m_overlayViews.value(VKTWeakReferenceKey(overlay)) : QList<Platform::View *>();
}

QList<Platform::View *> VKTOverlayView::handleViewsForOverlay(VKTOverlay *overlay) const
{
    return overlay ? m_handleViews.value(VKTWeakReferenceKey(overlay)) : QList<Platform::View *>();
}

void VKTOverlayView::updateOverlayViewForOverlay(VKTOverlay *overlay, bool selected,
                                                 bool highlighted)
{
    // The null pointer makes updateOverlayViews ask the data source for the rectangles itself.
    updateOverlayViews(overlay, selected, highlighted, nullptr);
}

// \a locationRects, when given, are the data source's answers the caller already has.
void VKTOverlayView::updateOverlayViews(VKTOverlay *overlay, bool selected, bool highlighted,
                                        const QList<Rect> *locationRects)
{
    TAVREL_ASSERT(m_dataSource, u"Data source is necessary"_s);
    const VKTWeakReferenceKey key(overlay);
    // The views the overlay already has are reused by position, the first for the first rectangle
    // and so on. The branches below create what is lacking, hand surplus or wrong views to
    // dropViews, and write the new list back under the same key.
    const QList<Platform::View *> existing = m_overlayViews.value(key);
    auto dropAll = [&] {
        dropViews(existing);
        m_overlayViews.remove(key);
    };
    auto invalidView = [&](Platform::View *view) {
        return Platform::stringWithFormat(u"Invalid view for overlay %@ and key %@: %@"_s,
                                          { overlay->description(), key.description(),
                                            QString::fromLatin1(view->metaObject()->className()) });
    };

    if (auto *rectOverlay = dynamic_cast<VKTRectOverlay *>(overlay)) {
        if (!rectOverlay->rect().isValid()) {
            dropAll();
            return;
        }
        const Rect frame = locationRects && !locationRects->isEmpty()
            ? G::snapRectOutward(convertRectFromLocation(locationRects->first()), pixelsPerUnit())
            : drawnRectOfRectOverlay(rectOverlay);
        WZView *view = existing.isEmpty() ? nullptr : qobject_cast<WZView *>(existing.first());
        // Only a plain rectangle view may be reused. A text view found under this key is refused
        // even where the cast to WZView accepts it.
        if (!existing.isEmpty() && (!view || qobject_cast<VKTTextOverlayView *>(view))) {
            TAVREL_SOFT_ASSERT_MSG(false, invalidView(existing.first()), );
            view = nullptr;
        }
        if (!view) {
            dropViews(existing);
            // Made inside the view: a parentless widget shown later would be a window.
            view = new WZView(Rect(), this);
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_overlayViews.insert(key, { view });
        } else if (existing.size() > 1) {
            dropViews(existing.mid(1));
            m_overlayViews.insert(key, { view });
        }
        // Being selected does not change the colours of a rectangle overlay; it shows through the
        // handles updateView adds.
        view->setBackgroundColor(highlighted ? overlay->highlightFillColor()
                                             : overlay->fillColor());
        view->setBorderColor(highlighted ? overlay->highlightBorderColor()
                                         : overlay->borderColor());
        setFrameIfDifferent(view, frame);
        // A child made after the view was shown stays hidden until it is shown itself.
        if (view->isHidden())
            view->setHidden(false);
        return;
    }

    if (auto *text = dynamic_cast<VKTTextOverlay *>(overlay)) {
        const QList<Rect> rects = locationRects ? *locationRects
            : text->range().isValid()
            ? m_dataSource->overlayRectsForRange(this, text->range(), text->affinity())
            : QList<Rect>();
        if (rects.isEmpty()) {
            dropAll();
            return;
        }
        const bool collapsed = isCaret(text);
        // The caret list holds owning pointers, so the one belonging to this overlay is looked up
        // in m_overlays. A caret that is not in that list is drawn but doesn't blink.
        if (collapsed && !contains(m_caretOverlays, text)) {
            for (const VKTOverlayPtr &o : std::as_const(m_overlays)) {
                if (o.get() == text)
                    m_caretOverlays.append(o);
            }
        }
        QList<Platform::View *> views = existing;
        // With five views and three rectangles, the first three views stay and two are dropped.
        // With three views and five rectangles, three stay and the loop below makes the other two.
        if (views.size() != rects.size()) {
            views = existing.mid(0, std::min(existing.size(), rects.size()));
            dropViews(existing.mid(views.size()));
        }
        const qsizetype n = rects.size();
        const double k = pixelsPerUnit();
        for (qsizetype i = 0; i < n; ++i) {
            Rect r = G::snapRectInward(convertRectFromLocation(rects[i]), k);
            // A caret's rectangle may have no width at all and would then be invisible, so it gets
            // at least one unit.
            if (collapsed && r.size.width < 1)
                r.size.width = 1;
            VKTTextOverlayView *view = nullptr;
            if (i < views.size()) {
                view = qobject_cast<VKTTextOverlayView *>(views[i]);
                if (!view) {
                    TAVREL_SOFT_ASSERT_MSG(false, invalidView(views[i]), );
                    dropViews({ views[i] });
                }
            }
            bool placed = false;
            if (!view) {
                QWidget *parent = m_allowsMultiplyBlending && m_blendedViewsContainerView
                    ? static_cast<QWidget *>(m_blendedViewsContainerView.data())
                    : this;
                // Made at its place: placing it again would lay it out twice.
                view = new VKTTextOverlayView(r, parent);
                view->setAttribute(Qt::WA_TransparentForMouseEvents);
                placed = true;
                if (i < views.size())
                    views[i] = view;
                else
                    views.append(view);
            }
            // The first rectangle carries the start mark and the last one the end mark, so a
            // passage of a single rectangle has both and the ones between have none. A caret gets
            // neither.
            view->setMarkStart(i == 0 && !collapsed);
            view->setMarkEnd(i == n - 1 && !collapsed);
            // A caret that is new or has moved restarts the blinking, so that it stays visible for
            // the first interval at its new place instead of vanishing in mid-move.
            if (placed || view->frame() != r) {
                if (collapsed)
                    startCaretTimer();
                if (!placed)
                    view->setFrame(r);
            }
            QColor fill;
            QColor mark;
            // A caret is black whatever colours its overlay has, and its mark colour stays an
            // invalid QColor, since it shows no marks.
            if (collapsed) {
                fill = VKTInterfaceColor::black();
            } else {
                fill = highlighted ? overlay->highlightFillColor() : overlay->fillColor();
                mark = highlighted ? overlay->highlightBorderColor() : overlay->borderColor();
            }
            view->setBackgroundColor(fill);
            view->setMarkColor(mark);
            if (view->isHidden())
                view->setHidden(false);
        }
        m_overlayViews.insert(key, views);
        return;
    }

    if (auto *timestamp = dynamic_cast<VKTSynchroListEntryTextOverlay *>(overlay)) {
        const QList<Rect> rects = locationRects ? *locationRects
            : timestamp->range().isValid()
            ? m_dataSource->overlayRectsForRange(this, timestamp->range(), 0)
            : QList<Rect>();
        if (rects.isEmpty()) {
            dropAll();
            return;
        }
        QList<Platform::View *> views = existing;
        // Counts only the usable rectangles, so views are taken without gaps: if the second of
        // three rectangles is unusable, the first and third use views 0 and 1.
        qsizetype k = 0;
        // Unlike the other kinds, a timestamp looks the same selected or highlighted: either state
        // gives it the highlight colours and shows its time.
        const bool marked = selected || highlighted;
        QList<Platform::View *> placed;
        for (const Rect &location : rects) {
            if (!G::isUsableTimestampRect(location)) {
                TAVREL_LOG(lcMarginUI, Info).noquote() << u"zero rect for synchro point overlay"_s;
                continue;
            }
            const Rect r = G::snapRectInward(convertRectFromLocation(location), pixelsPerUnit());
            VKTSynchroListEntryTextOverlayView *view = nullptr;
            if (k < views.size()) {
                view = qobject_cast<VKTSynchroListEntryTextOverlayView *>(views[k]);
                if (!view) {
                    TAVREL_SOFT_ASSERT_MSG(false, invalidView(views[k]), );
                    dropViews({ views[k] });
                }
            }
            if (!view)
                view = new VKTSynchroListEntryTextOverlayView(r, Platform::MediaTime(), this);
            view->setTime(timestamp->time());
            view->setCaretRect(r);
            view->setBackgroundColor(marked ? overlay->highlightFillColor() : overlay->fillColor());
            view->setBorderColor(marked ? overlay->highlightBorderColor() : overlay->borderColor());
            view->setShowTime(marked);
            placed.append(view);
            ++k;
        }
        // Takes in both views beyond the number of usable rectangles and views of the wrong class.
        // dropViews ignores the latter if they were handed over already.
        for (Platform::View *view : existing) {
            if (!placed.contains(view))
                dropViews({ view });
        }
        if (placed.isEmpty())
            m_overlayViews.remove(key);
        else
            m_overlayViews.insert(key, placed);
        return;
    }

    TAVREL_SOFT_ASSERT_MSG(false, unsupportedKind(overlay), );
}

void VKTOverlayView::updateHandleViewsForOverlay(VKTOverlay *overlay)
{
    // A rectangle has four handles, a text passage two. A caret, a timestamp, and an overlay that
    // can't be selected or changed have none, and any handles left from before are then dropped
    // below.
    qint64 count = 0;
    if (overlay->canBecomeSelected() && overlay->canBeChanged()) {
        if (dynamic_cast<VKTRectOverlay *>(overlay)) {
            count = 4;
        } else if (auto *text = dynamic_cast<VKTTextOverlay *>(overlay)) {
            count = text->range().isValid() && !isCaret(text) ? 2 : 0;
        }
    }
    // Every place is asked for before the handles are looked up: an answer may lay the page out
    // again and run a full update, which sets this overlay's handles itself. Handles looked up
    // before it would be written back over the update's own, which would then belong to no list
    // and leave this view at the next update without being deleted.
    std::vector<std::pair<qint64, Rect>> places;
    for (qint64 handle = 0; handle < count; ++handle) {
        const Rect r = rectForHandle(handle, overlay);
        // An empty rectangle is how rectForHandle says that a handle has no place at the moment,
        // so no view is made for it.
        if (r.size.width > 0 && r.size.height > 0)
            places.emplace_back(handle, r);
    }
    const VKTWeakReferenceKey key(overlay);
    const QList<Platform::View *> existing = m_handleViews.value(key);
    QList<Platform::View *> views;
    for (const auto &[handle, r] : places) {
        Platform::View *view
            = handle < existing.size() ? existing[qsizetype(handle)] : makeHandleView(this);
        view->update();
        // In resize mode handles are still placed but kept hidden. Outside it, this also shows a
        // handle that has just been made.
        if (view->isHidden() != m_inResizeMode)
            view->setHidden(m_inResizeMode);
        setFrameIfDifferent(view, r);
        views.append(view);
    }
    for (Platform::View *view : existing) {
        if (!views.contains(view))
            dropViews({ view });
    }
    if (views.isEmpty())
        m_handleViews.remove(key);
    else if (views != existing)
        m_handleViews.insert(key, views);
}

void VKTOverlayView::replaceSubviews(Platform::View *parent, const QList<Platform::View *> &views)
{
    // Makes the children of parent exactly these views, in this order from bottom to top. Views
    // taken out are not deleted here; that is left to updateView's list of dropped views.
    const QList<Platform::View *> current = parent->subviews();
    if (current == views)
        return;
    const QSet<Platform::View *> wanted(views.begin(), views.end());
    for (Platform::View *view : current) {
        if (!wanted.contains(view))
            view->removeFromSuperview();
    }
    for (Platform::View *view : views) {
        if (view->superview() != parent)
            parent->addSubview(view);
    }
    // Added views come last in order; restack only when the order still differs (restacking
    // thousands of overlapping views one by one is slow).
    if (parent->subviews() != views) {
        // Each raise puts a view on top of those before it, so after one pass over the list the
        // stacking order equals the list order.
        for (Platform::View *view : views)
            view->raise();
    }
}

void VKTOverlayView::placeBlendingContainer()
{
    if (!m_blendedViewsContainerView)
        return;
    Platform::View *parent = superview();
    // Without a superview the container has no place to be, so it is detached and waits until the
    // view is installed again.
    if (!parent) {
        if (m_blendedViewsContainerView->superview())
            m_blendedViewsContainerView->removeFromSuperview();
        return;
    }
    if (m_blendedViewsContainerView->superview() != parent)
        parent->addSubview(m_blendedViewsContainerView);
    const QList<Platform::View *> siblings = parent->subviews();
    const qsizetype mine = siblings.indexOf(this);
    // The container has to lie directly beneath this view, so that rectangles, timestamps and
    // handles are drawn over the blended text. With siblings page, container, view, mine is 2 and
    // entry 1 is the container, so nothing moves. An index of 0 means there is nothing beneath
    // yet.
    if (mine <= 0 || siblings[mine - 1] != m_blendedViewsContainerView)
        m_blendedViewsContainerView->stackUnder(this);
    m_blendedViewsContainerView->show();
}

void VKTOverlayView::updateView()
{
    // Synchronous and not re-entrant: a call that comes from a data source's answer returns at
    // once and leaves the work to the running update.
    if (m_updatingViews)
        return;
    m_updatingViews = true;
    // This run covers whatever a pending invocation was scheduled for.
    m_updateViewInvocation->cancel();
    placeBlendingContainer();
    followEnclosingClipView();
    // The bounds come first, because both the pixel scale and the shown region below are computed
    // from them.
    updateBounds();
    m_updatePixelsPerUnit = pixelsPerUnit();
    // The carets and the edges of left-out overlays are gathered afresh: updateOverlayViews
    // refills the first, isShown the second.
    m_caretOverlays.clear();
    m_shownRegion = shownRegion();
    m_outsideEdges = OutsideEdges();

    QList<Platform::View *> own;
    QList<Platform::View *> blended;
    QSet<VKTWeakReferenceKey> remembered;
    // The selected overlays that get views, and so handles.
    QSet<const VKTOverlay *> shownSelection;
    const bool blending = m_allowsMultiplyBlending && m_blendedViewsContainerView;
    // Copies: an owner answering a question of the loop may set new lists meanwhile.
    const VKTOverlayList overlays = m_overlays;
    const VKTOverlayList selectedOverlays = m_selectedOverlays;
    QList<Rect> rects;
    const VKTOverlayList tracked = m_gesture ? m_gesture->tracked() : VKTOverlayList();
    for (const VKTOverlayPtr &overlay : overlays) {
        // The data source may go away while it answers, which clears m_dataSource through
        // forgetDataSource. It is therefore tested before each overlay, and once more after
        // isShown has asked it.
        if (!m_dataSource)
            break;
        // Overlays outside the shown region get no views; those they had go below.
        if (!isShown(overlay.get(), m_shownRegion, tracked, rects, &m_outsideEdges)
            || !m_dataSource)
            continue;
        const bool selected = contains(m_selectedOverlays, overlay.get());
        if (selected)
            shownSelection.insert(overlay.get());
        updateOverlayViews(overlay.get(), selected, contains(m_highlightedOverlays, overlay.get()),
                           &rects);
        const QList<Platform::View *> views = overlayViewsForOverlay(overlay.get());
        const bool text = dynamic_cast<VKTTextOverlay *>(overlay.get()) != nullptr;
        (blending && text ? blended : own).append(views);
        if (!views.isEmpty())
            remembered.insert(VKTWeakReferenceKey(overlay.get()));
    }
    // Removes the entries of overlays that left the list, went out of the region or lost their
    // rectangles. erase returns the next entry, so the iterator moves on by hand only when an
    // entry stays.
    for (auto it = m_overlayViews.begin(); it != m_overlayViews.end();) {
        if (remembered.contains(it.key())) {
            ++it;
        } else {
            dropViews(it.value());
            it = m_overlayViews.erase(it);
        }
    }
    if (m_caretOverlays.isEmpty())
        stopCaretTimer();

    QSet<VKTWeakReferenceKey> withHandles;
    // Handles are appended after the views of all overlays and so end up above them in the
    // stacking order. A selected overlay that wasn't shown gets none.
    for (const VKTOverlayPtr &overlay : selectedOverlays) {
        if (!m_dataSource)
            break;
        if (!shownSelection.contains(overlay.get()))
            continue;
        updateHandleViewsForOverlay(overlay.get());
        const QList<Platform::View *> handles = handleViewsForOverlay(overlay.get());
        own.append(handles);
        if (!handles.isEmpty())
            withHandles.insert(VKTWeakReferenceKey(overlay.get()));
    }
    for (auto it = m_handleViews.begin(); it != m_handleViews.end();) {
        if (withHandles.contains(it.key())) {
            ++it;
        } else {
            dropViews(it.value());
            it = m_handleViews.erase(it);
        }
    }

    replaceSubviews(this, own);
    if (m_blendedViewsContainerView)
        replaceSubviews(m_blendedViewsContainerView, blended);
    // Views no overlay uses any more leave now.
    if (!m_droppedViews.isEmpty()) {
        // A dropped view that is in use again in either list must survive. The list of dropped
        // views is emptied before the first deletion, so none of them is met a second time at the
        // next update.
        QSet<Platform::View *> kept(own.begin(), own.end());
        kept.unite(QSet<Platform::View *>(blended.begin(), blended.end()));
        for (Platform::View *view : std::exchange(m_droppedViews, {})) {
            if (!kept.contains(view))
                delete view;
        }
    }
    // Zero makes pixelsPerUnit measure again. The value holds for one update only, since zoom or
    // screen may change before the next.
    m_updatePixelsPerUnit = 0;
    m_updatingViews = false;
}

void VKTOverlayView::reloadOverlays()
{
    updateView();
}

void VKTOverlayView::reloadOverlay(VKTOverlay *overlay)
{
    // Refreshes a single overlay without going through the others. A running update makes it
    // unnecessary to start, and an overlay that isn't in the list would get views that nothing
    // keeps track of.
    if (!overlay || !m_dataSource || m_updatingViews || !isInOverlays(overlay))
        return;
    QList<Rect> rects;
    // Left out, it joins the overlays a scroll towards them brings in.
    const VKTOverlayList tracked = m_gesture ? m_gesture->tracked() : VKTOverlayList();
    if (!isShown(overlay, shownRegion(), tracked, rects, &m_outsideEdges)) {
        hideViewsOfOverlay(overlay);
        if (m_caretOverlays.isEmpty())
            stopCaretTimer();
        return;
    }
    if (!m_dataSource)
        return;
    updateOverlayViews(overlay, contains(m_selectedOverlays, overlay),
                       contains(m_highlightedOverlays, overlay), &rects);
    // Views made just now already have their parent; one that is found elsewhere is added at the
    // bottom, so that it doesn't cover handles or views above it.
    for (Platform::View *view : overlayViewsForOverlay(overlay)) {
        if (view->superview() != this && view->superview() != m_blendedViewsContainerView) {
            addSubview(view);
            view->lower();
        }
    }
    if (m_caretOverlays.isEmpty())
        stopCaretTimer();
    // Handles are raised each time, because views added or changed above could otherwise cover
    // them.
    if (contains(m_selectedOverlays, overlay)) {
        updateHandleViewsForOverlay(overlay);
        for (Platform::View *view : handleViewsForOverlay(overlay)) {
            if (view->superview() != this)
                addSubview(view);
            view->raise();
        }
    }
}

void VKTOverlayView::hideViewsOfOverlay(VKTOverlay *overlay)
{
    // Takes the overlay out of both tables and hides its views at once: they are deleted only at
    // the next updateView and would stay on the screen until then. It leaves the caret list too,
    // which lets reloadOverlay see whether the timer is still needed.
    const VKTWeakReferenceKey key(overlay);
    for (QHash<VKTWeakReferenceKey, QList<Platform::View *>> *table :
         { &m_overlayViews, &m_handleViews }) {
        const QList<Platform::View *> views = table->take(key);
        for (Platform::View *view : views)
            view->setHidden(true);
        dropViews(views);
    }
    m_caretOverlays.removeIf([&](const VKTOverlayPtr &o) { return o.get() == overlay; });
}

// --- Questions -----------------------------------------------------------------------------

VKTOverlayList VKTOverlayView::overlaysForLocationPoint(const Point &point) const
{
    // Rectangles and passages are tested with the data source's own rectangles, in location
    // coordinates and without snapping. Timestamps are tested by the frame drawn, which is not the
    // same as their text rectangle. The hits are then ordered by area, where a rectangle of 20 by
    // 10 counts 200 and a passage the area of its rectangles.
    auto *self = const_cast<VKTOverlayView *>(this);
    std::vector<G::Hit> hits;
    // A copy: the data source may set new overlays while it answers.
    const VKTOverlayList overlays = m_overlays;
    for (qsizetype i = 0; i < overlays.size(); ++i) {
        VKTOverlay *overlay = overlays[i].get();
        if (auto *rectOverlay = dynamic_cast<VKTRectOverlay *>(overlay)) {
            if (!m_dataSource || !rectOverlay->rect().isValid())
                continue;
            const Rect r = m_dataSource->overlayRectForRect(self, rectOverlay->rect());
            if (r.contains(point))
                hits.push_back({ quint64(i), r.width() * r.height() });
        } else if (auto *text = dynamic_cast<VKTTextOverlay *>(overlay)) {
            if (!m_dataSource || !text->range().isValid())
                continue;
            const QList<Rect> list
                = m_dataSource->overlayRectsForRange(self, text->range(), text->affinity());
            const std::vector<Rect> rects(list.begin(), list.end());
            if (G::anyRectContains(rects, point))
                hits.push_back({ quint64(i), G::areaOfRects(rects) });
        } else if (auto *timestamp = dynamic_cast<VKTSynchroListEntryTextOverlay *>(overlay)) {
            std::vector<Rect> rects;
            // The frames of existing views are converted back to location coordinates, since that
            // is what the point is given in.
            const QList<Platform::View *> views = overlayViewsForOverlay(overlay);
            for (Platform::View *view : views)
                rects.push_back(convertRectToLocation(view->frame()));
            // Outside the shown region: where its views would be.
            if (views.isEmpty())
                rects = timestampFramesInLocation(timestamp,
                                                  contains(m_selectedOverlays, overlay)
                                                      || contains(m_highlightedOverlays, overlay));
            if (G::anyRectContains(rects, point))
                hits.push_back({ quint64(i), G::areaOfRects(rects) });
        } else {
            TAVREL_SOFT_ASSERT_MSG(false, unsupportedKind(overlay), );
        }
    }
    G::sortHitsByArea(hits);
    VKTOverlayList out;
    for (const G::Hit &hit : hits)
        out.append(overlays[qsizetype(hit.index)]);
    return out;
}

std::vector<Rect> VKTOverlayView::timestampFramesInLocation(VKTSynchroListEntryTextOverlay *overlay,
                                                            bool marked) const
{
    // Goes through the same steps as updateOverlayViews, skipping unusable rectangles and snapping
    // inward, then asks the view class what frame it would take. The marked flag matters because
    // the frame depends on it. The result is in location coordinates.
    std::vector<Rect> out;
    if (!m_dataSource || !overlay->range().isValid())
        return out;
    auto *self = const_cast<VKTOverlayView *>(this);
    const double k = pixelsPerUnit();
    for (const Rect &location : m_dataSource->overlayRectsForRange(self, overlay->range(), 0)) {
        if (!G::isUsableTimestampRect(location))
            continue;
        const Rect caret = G::snapRectInward(convertRectFromLocation(location), k);
        out.push_back(convertRectToLocation(
            VKTSynchroListEntryTextOverlayView::frameForCaretRect(caret, overlay->time(), marked)));
    }
    return out;
}

QList<Rect> VKTOverlayView::textSelectionRects() const
{
    QList<Rect> out;
    auto *self = const_cast<VKTOverlayView *>(this);
    for (const VKTOverlayPtr &overlay : m_overlays) {
        auto *text = dynamic_cast<VKTTextOverlay *>(overlay.get());
        if (!text)
            continue;
        // Frames in the container and in this view are in the same coordinates, because
        // updateBounds gives both the same frame and bounds. The computed rectangles below repeat
        // the snapping and the least caret width, so an overlay yields the same result with or
        // without views.
        const QList<Platform::View *> views = overlayViewsForOverlay(text);
        for (Platform::View *view : views)
            out.append(view->frame());
        // Outside the shown region: where its views would be.
        if (!views.isEmpty() || !m_dataSource || !text->range().isValid())
            continue;
        const bool collapsed = isCaret(text);
        const double k = pixelsPerUnit();
        for (const Rect &location :
             m_dataSource->overlayRectsForRange(self, text->range(), text->affinity())) {
            Rect r = G::snapRectInward(convertRectFromLocation(location), k);
            if (collapsed && r.size.width < 1)
                r.size.width = 1;
            out.append(r);
        }
    }
    return out;
}

bool VKTOverlayView::moveOverlayByOffset(const Point &offset)
{
    if ((offset.x == 0 && offset.y == 0) || m_selectedOverlays.isEmpty() || !m_dataSource)
        return false;
    std::vector<VKTRectOverlay *> moved;
    // The move is for rectangles only: one selected overlay of another kind refuses it for the
    // whole selection, before anything has changed.
    for (const VKTOverlayPtr &overlay : std::as_const(m_selectedOverlays)) {
        auto *rectOverlay = dynamic_cast<VKTRectOverlay *>(overlay.get());
        if (!rectOverlay)
            return false;
        moved.push_back(rectOverlay);
    }
    // The first pass only measures, each rectangle together with the bounds it must stay in. One
    // offset is then agreed for all, so the overlays keep their places relative to each other.
    std::vector<G::MovedRect> rects;
    for (VKTRectOverlay *overlay : moved) {
        if (!overlay->rect().isValid())
            continue;
        const Rect r = m_dataSource->overlayRectForRect(this, overlay->rect());
        rects.push_back({ r, m_dataSource->boundsForRectOverlayForPoint(this, r.origin) });
    }
    const auto clamped = G::clampedKeyboardOffset(offset, rects);
    if (!clamped)
        return false;
    for (VKTRectOverlay *overlay : moved) {
        if (!overlay->rect().isValid())
            continue;
        const Rect r = m_dataSource->overlayRectForRect(this, overlay->rect());
        // The shifted rectangle is converted back to the overlay's own form by the data source. No
        // update is asked for here: an observed overlay reports the new rect, and that schedules
        // one.
        overlay->setRect(
            m_dataSource->rectForOverlayRect(this, r.offsetBy(clamped->x, clamped->y)));
    }
    // The delegate is told once, after the last overlay has moved, and gets the whole selection.
    if (m_delegate)
        m_delegate->didChangeOverlays(this, m_selectedOverlays);
    return true;
}

Rect VKTOverlayView::rectForHandle(qint64 handle, VKTOverlay *overlay) const
{
    TAVREL_ASSERT(m_dataSource, u"Data source is necessary"_s);
    auto *self = const_cast<VKTOverlayView *>(this);
    const Size unit = windowPointInUnits();
    const double scale = backingScaleFactor() > 0 ? backingScaleFactor() : 1;
    // Handles are placed around the rectangle as drawn, not the one the data source returned. A
    // number that has no place on a rectangle fails the assertion and gives an empty result.
    if (auto *rectOverlay = dynamic_cast<VKTRectOverlay *>(overlay)) {
        if (!rectOverlay->rect().isValid())
            return Rect();
        const auto r
            = G::rectForRectHandle(handle, drawnRectOfRectOverlay(rectOverlay), unit, scale);
        TAVREL_SOFT_ASSERT_MSG(r, u"Unsupported case"_s, return Rect());
        return *r;
    }
    if (auto *text = dynamic_cast<VKTTextOverlay *>(overlay)) {
        // For text, 0 is the handle at the start and 1 the one at the end.
        if (handle != 0 && handle != 1)
            return Rect();
        const bool start = handle == 0;
        const QVariant position = start ? m_dataSource->startPositionForRange(self, text->range())
                                        : m_dataSource->endPositionForRange(self, text->range());
        if (!position.isValid())
            return Rect();
        // The data source gives rectangles only for ranges, so the position is turned into a range
        // that starts and ends there. Its first rectangle is the spot where the handle is
        // attached.
        const QVariant collapsed = m_dataSource->rangeFromStartPosition(self, position, position);
        if (!collapsed.isValid())
            return Rect();
        const QList<Rect> rects
            = m_dataSource->overlayRectsForRange(self, collapsed, start ? 0 : 1);
        if (rects.isEmpty())
            return Rect();
        const Rect r = G::snapRectInward(convertRectFromLocation(rects.first()), pixelsPerUnit());
        return G::rectForTextHandleOfRect(r, start, isFlipped(), unit, scale);
    }
    TAVREL_SOFT_ASSERT_MSG(false, unsupportedKind(overlay), );
    return Rect();
}

qint64 VKTOverlayView::handleIndexForOverlay(VKTOverlay *overlay, const Point &point) const
{
    TAVREL_ASSERT(m_dataSource, u"Data source is necessary"_s);
    // Works from geometry alone, without asking whether the overlay is selected or its handles are
    // visible. A timestamp has no handles, so the answer for it is NotFound.
    qint64 count = 0;
    if (dynamic_cast<VKTRectOverlay *>(overlay))
        count = 4;
    else if (dynamic_cast<VKTTextOverlay *>(overlay))
        count = 2;
    else if (dynamic_cast<VKTSynchroListEntryTextOverlay *>(overlay))
        return G::NotFound;
    else {
        TAVREL_SOFT_ASSERT_MSG(false, unsupportedKind(overlay), );
        return G::NotFound;
    }
    std::vector<Rect> rects;
    // Empty rectangles are kept in the list, so that the position in it remains the handle's
    // number.
    for (qint64 handle = 0; handle < count; ++handle)
        rects.push_back(rectForHandle(handle, overlay));
    return G::firstHandleContaining(rects, point);
}

// --- Caret ---------------------------------------------------------------------------------

void VKTOverlayView::startCaretTimer()
{
    // Starts the interval anew and shows the carets first, so each is visible for 500 ms before
    // the first toggle and hidden for the next 500 ms.
    if (m_caretTimer)
        m_caretTimer->invalidate();
    for (const VKTOverlayPtr &overlay : std::as_const(m_caretOverlays)) {
        for (Platform::View *view : overlayViewsForOverlay(overlay.get()))
            view->setHidden(false);
    }
    m_caretTimer = Platform::Timer::schedule(
        std::chrono::milliseconds(500), true,
        Platform::Timer::weakly(this, [this](Platform::Timer &) { caretTimerFired(); }),
        Platform::RunLoopMode::Default);
}

void VKTOverlayView::stopCaretTimer()
{
    // Callers that find no caret left come with an empty list, and then only the timer stops.
    // Otherwise the caret views are hidden too, so none is left standing still.
    if (m_caretTimer) {
        m_caretTimer->invalidate();
        m_caretTimer.reset();
    }
    for (const VKTOverlayPtr &overlay : std::as_const(m_caretOverlays)) {
        for (Platform::View *view : overlayViewsForOverlay(overlay.get()))
            view->setHidden(true);
    }
}

void VKTOverlayView::caretTimerFired()
{
    // Each view is toggled from its own state. They stay in step because startCaretTimer shows
    // them together.
    for (const VKTOverlayPtr &overlay : std::as_const(m_caretOverlays)) {
        for (Platform::View *view : overlayViewsForOverlay(overlay.get()))
            view->setHidden(!view->isHidden());
    }
}

bool VKTOverlayView::isCaretTimerRunning() const
{
    return m_caretTimer && m_caretTimer->isValid();
}

// --- Platform hooks ------------------------------------------------------------------------

void VKTOverlayView::viewWillUninstall()
{
    WZView::viewWillUninstall();
    // A view that is being taken down needs neither blinking nor the update that may be pending.
    stopCaretTimer();
    m_updateViewInvocation->cancel();
}

void VKTOverlayView::viewDidMoveToWindow()
{
    WZView::viewDidMoveToWindow();
    // The clip view above may be another one after the move, so it is followed anew before the
    // shown region is measured.
    followEnclosingClipView();
    shownRegionMayHaveChanged(RegionChange::Other);
}

void VKTOverlayView::viewDidMoveToSuperview()
{
    WZView::viewDidMoveToSuperview();
    // The container is a sibling and does not move along by itself; it has to be brought to the
    // new superview.
    placeBlendingContainer();
    followEnclosingClipView();
    shownRegionMayHaveChanged(RegionChange::Other);
}

void VKTOverlayView::viewDidChangeBackingProperties()
{
    WZView::viewDidChangeBackingProperties();
    // A new backing scale changes the pixel grid the frames were snapped to, so they are worked
    // out again at once.
    updateView();
}

void VKTOverlayView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    // The size is compared in window coordinates, so a change of scale counts as well as one of
    // the frame. The tolerance of 0.0001 keeps rounding in the conversion from scheduling updates.
    const Size size = convertRectToView(bounds(), nullptr).size;
    if (std::abs(size.width - m_previousViewSize.width) > 0.0001
        || std::abs(size.height - m_previousViewSize.height) > 0.0001) {
        m_previousViewSize = size;
        scheduleUpdate();
    }
    shownRegionMayHaveChanged(RegionChange::Other);
}

void VKTOverlayView::moveEvent(QMoveEvent *event)
{
    WZView::moveEvent(event);
    // Inside a clip view a move changes what of the view shows.
    shownRegionMayHaveChanged(RegionChange::Other);
}
