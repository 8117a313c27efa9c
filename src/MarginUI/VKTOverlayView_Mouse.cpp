/*
 * Turns mouse input on the overlay view into selecting, creating, moving and resizing overlays. A
 * press is converted to view coordinates and given a click count; mouseDownAt then either handles
 * it at once or stores one Gesture in m_gesture. While a gesture is stored, a tracking loop feeds
 * it pointer positions through mouseDraggedTo, and mouseUpAt or endGesture closes it with finish()
 * and hands the answer to its `then` callback. Gestures work in location coordinates, ask the data
 * source to turn points into ranges or rects, write these to the overlays and report to the
 * delegate. Delegate calls can replace the overlays or end the gesture in mid-step, so the drivers
 * compare m_gesture and the tracked overlays again after a step.
 */
#include "MarginUI/VKTOverlayView_p.h"

#include "Margin/VKTOverlayGeometry.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTSynchroListEntryTextOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/MarginUILogging.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "MarginUI/VKTOverlayViewDelegate.h"
#include "Platform/AppKit/ClickCounter.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MouseTrackingLoop.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/StringFormat.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using G = VKTOverlayGeometry;
using Platform::Point;
using Platform::Rect;
using Platform::Size;

namespace {

// "No position" comes in two forms: an invalid QVariant, or a number equal to Platform::NotFound.
// Strings are excluded because toLongLong() also parses digits out of a QString, so a textual
// position could otherwise be mistaken for the marker.
bool isNoPosition(const QVariant &position)
{
    if (!position.isValid())
        return true;
    bool number = false;
    const qint64 value = position.toLongLong(&number);
    return number && position.typeId() != QMetaType::QString && value == Platform::NotFound;
}

// Compares by identity, so two overlays with the same range or rect still count as different.
bool holds(const VKTOverlayList &list, const VKTOverlay *overlay)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const VKTOverlayPtr &o) { return o.get() == overlay; });
}

} // namespace

// --- Gestures ------------------------------------------------------------------------------

namespace {

// The closing steps of the move and handle loops: out of resize mode, the open hand, and the
// delegate told of the change (also when nothing changed).
bool endChangeLoop(VKTOverlayView *view, const VKTOverlayList &overlays, bool changed)
{
    view->setInResizeMode(false);
    view->setCursor(Qt::OpenHandCursor);
    // The view is not touched after this call, because the delegate may delete it from inside the
    // callback.
    if (view->delegate())
        view->delegate()->didChangeOverlays(view, overlays);
    // Becomes the answer of finish(). After a move, false makes mouseDownAt's selectAfter treat
    // the press as a plain selection click.
    return changed;
}

// Counterpart of endChangeLoop for a running drag. Call it after the new geometry has been
// written, so that the delegate reads the current state.
void reportChanging(VKTOverlayView *view, const VKTOverlayList &overlays)
{
    if (view->delegate())
        view->delegate()->changingOverlays(view, overlays);
}

// Drags out a text overlay. If the press itself already yields a range with rects, a collapsible
// overlay is made at once; otherwise a non-collapsible one is made by the first step whose range
// has a start different from its end and covers at least one rect. Later steps change the range of
// that same overlay.
class TextCreation final : public VKTOverlayView::Gesture
{
public:
    // Needs a data source. It can already append an overlay and so call the delegate, at a time
    // when the view has not yet stored this gesture.
    TextCreation(VKTOverlayView *view, const Point &press, bool shift,
                 std::function<void(const VKTOverlayPtr &)> appendOverlay)
        : append(std::move(appendOverlay))
        , m_view(view)
        , m_press(press)
        , m_shift(shift)
    {
        last = press;
        VKTOverlayViewDataSource *ds = view->dataSource();
        const QVariant pos = ds->positionForRangeFromPoint(view, press);
        // With Shift the range runs between the data source's anchor and the press. If there is no
        // anchor, start and end both stay invalid and nothing is created here.
        if (shift) {
            m_anchor = ds->selectionAnchorForMousePosition(view, pos);
            if (m_anchor.isValid())
                order(m_anchor, pos);
        } else {
            m_start = m_end = pos;
        }
        // Without Shift both ends are the press position, so this asks for a range with no extent;
        // whether an overlay appears depends on the data source returning rects for it.
        if (m_end.isValid() && !isNoPosition(m_end)) {
            const QVariant range = ds->rangeFromStartPosition(view, m_start, m_end);
            if (range.isValid() && !ds->overlayRectsForRange(view, range, 0).isEmpty()) {
                view->setInResizeMode(true);
                create(range, true);
            }
        }
    }

    // Invalid without Shift or when the data source finds no anchor. mouseDownAt copies it into
    // the view after a Shift press.
    QVariant anchor() const { return m_anchor; }

    void step(const Point &p) override
    {
        if (p == last)
            return;
        VKTOverlayViewDataSource *ds = m_view->dataSource();
        const QVariant pos2 = ds->positionForRangeFromPoint(m_view, p);
        // Set for movement off the remembered point even if no overlay comes of it; finish() then
        // no longer reports a click.
        m_dragged = true;
        // The press gave no start, so the first drag position becomes the start. If that is
        // invalid too, the next step tries again.
        if (!m_start.isValid()) {
            m_start = pos2;
            last = p;
            return;
        }
        // The anchor stays put while the pointer may cross it: with anchor 10, pointer 4 gives 4
        // to 10 and pointer 15 gives 10 to 15. An invalid pos2 takes the other branch, invalidates
        // m_end and ends the step below, so an existing overlay keeps its last range.
        if (m_shift && pos2.isValid()) {
            const QVariant anchor = m_view->selectionAnchor();
            if (anchor.isValid())
                order(anchor, pos2);
        } else {
            m_end = pos2;
        }
        if (!m_end.isValid())
            return;
        // Equal ends mean an empty range. That is accepted just for an overlay created as
        // collapsible at the press, which may shrink back to nothing during the drag.
        if (!(m_overlay && m_overlay->isCollapsible()) && m_end == m_start)
            return;
        const QVariant range = ds->rangeFromStartPosition(m_view, m_start, m_end);
        if (!range.isValid() || ds->overlayRectsForRange(m_view, range, 0).isEmpty())
            return;
        m_view->setInResizeMode(true);
        if (!m_overlay) {
            // The comparison with m_lastRange keeps pointer moves within the same position from
            // rewriting the overlay and calling the delegate again.
            create(range, false);
        } else if (!m_lastRange.isValid() || range != m_lastRange) {
            m_overlay->setRange(range);
            if (m_view->delegate())
                m_view->delegate()->changingOverlays(m_view, { m_overlay });
            m_lastRange = range;
        }
    }

    // A press without movement is reported as a click first. If a non-collapsed text overlay lies
    // under it and Alt is not held at release, that overlay is selected instead and `created` is
    // withdrawn: didAddOverlay is not sent, and the false answer lets selectAfter go on with the
    // selection click.
    bool finish(Qt::KeyboardModifiers release) override
    {
        VKTOverlayViewDelegate *delegate = m_view->delegate();
        if (!m_dragged && delegate)
            delegate->handleClickAtPoint(m_view, m_press);
        bool created = m_overlay != nullptr;
        if (delegate) {
            VKTTextOverlay *topmost
                = delegate->topmostNonCollapsedTextOverlayAtPoint(m_view, m_press);
            if (!m_dragged && topmost && !(release & Qt::AltModifier)) {
                VKTOverlayList selection;
                // The delegate returns a raw pointer while the selection holds shared ones, so the
                // owner is looked up in the view's list. An overlay that is not listed there gives
                // an empty selection.
                for (const VKTOverlayPtr &o : m_view->overlays()) {
                    if (o.get() == topmost)
                        selection.append(o);
                }
                m_view->setSelectedOverlays(selection);
                m_view->stopCaretTimer();
                created = false;
            }
        }
        m_view->setInResizeMode(false);
        if (created && delegate)
            delegate->didAddOverlay(m_view, m_overlay.get());
        return created;
    }

    // Empty until an overlay exists, so the drivers do not end the gesture over an overlay that
    // was never made.
    VKTOverlayList tracked() const override
    {
        return m_overlay ? VKTOverlayList { m_overlay } : VKTOverlayList();
    }

    std::function<void(const VKTOverlayPtr &)> append;

private:
    // Sorts the two positions into m_start and m_end by the data source's order; the types behind
    // the QVariants are not compared here.
    void order(const QVariant &a, const QVariant &b)
    {
        if (m_view->dataSource()->comparePositions(m_view, a, b) < 0) {
            m_start = a;
            m_end = b;
        } else {
            m_start = b;
            m_end = a;
        }
    }

    // The overlay gets its range and flag, and the members are set, before append() runs. append()
    // puts it into the view and calls the delegate; if that ends a running drag, finish() already
    // knows the overlay.
    void create(const QVariant &range, bool collapsible)
    {
        auto overlay = std::make_shared<VKTTextOverlay>();
        overlay->setRange(range);
        overlay->setCollapsible(collapsible);
        m_overlay = overlay;
        m_lastRange = range;
        append(overlay);
    }

    VKTOverlayView *m_view;
    Point m_press;
    bool m_shift;
    bool m_dragged = false;
    QVariant m_anchor;
    QVariant m_start;
    QVariant m_end;
    QVariant m_lastRange;
    std::shared_ptr<VKTTextOverlay> m_overlay;
};

// The text handle and timestamp loops: a range from the pointer, applied when it differs.
class RangeDrag final : public VKTOverlayView::Gesture
{
public:
    using RangeAt = std::function<QVariant(const Point &)>;

    // rangeAt maps a pointer location to the wanted range and returns an invalid QVariant for
    // "leave it as it is". The affinity is passed on when asking for the rects of a range.
    RangeDrag(VKTOverlayView *view, const VKTOverlayPtr &overlay, quint64 affinity, RangeAt rangeAt,
              const Point &press)
        : m_view(view)
        , m_overlay(overlay)
        , m_affinity(affinity)
        , m_rangeAt(std::move(rangeAt))
    {
        last = press;
        view->setCursor(Qt::ClosedHandCursor);
    }

    // The early returns leave both the overlay and `last` as they were, so a rejected point is
    // tried again if it is reported again, for instance at the release.
    void step(const Point &p) override
    {
        if (p == last)
            return;
        VKTOverlayViewDataSource *ds = m_view->dataSource();
        QVariant range = m_rangeAt(p);
        if (!range.isValid())
            return;
        // The range from the data source's validRange(), not the raw one from the pointer, is what
        // gets checked for rects, compared and applied.
        range = ds->validRange(m_view, range, m_overlay.get());
        if (!range.isValid() || ds->overlayRectsForRange(m_view, range, m_affinity).isEmpty())
            return;
        m_view->setInResizeMode(true);
        // Compared with the overlay's live range. m_changed is not taken back when the drag
        // returns to the original range, so such a drag still counts as a change.
        if (range != currentRange()) {
            setRange(range);
            if (m_view->delegate())
                m_view->delegate()->changingOverlays(m_view, { m_overlay });
            m_changed = true;
        }
        last = p;
    }

    bool finish(Qt::KeyboardModifiers) override
    {
        return endChangeLoop(m_view, VKTOverlayList { m_overlay }, m_changed);
    }

    VKTOverlayList tracked() const override { return { m_overlay }; }

private:
    // Just two overlay types are supported. Whatever is not a VKTTextOverlay is cast unchecked to
    // VKTSynchroListEntryTextOverlay, so passing another kind would be undefined behaviour.
    // setRange follows the same rule.
    QVariant currentRange() const
    {
        if (auto *text = dynamic_cast<VKTTextOverlay *>(m_overlay.get()))
            return text->range();
        return static_cast<VKTSynchroListEntryTextOverlay *>(m_overlay.get())->range();
    }
    void setRange(const QVariant &range)
    {
        if (auto *text = dynamic_cast<VKTTextOverlay *>(m_overlay.get()))
            text->setRange(range);
        else
            static_cast<VKTSynchroListEntryTextOverlay *>(m_overlay.get())->setRange(range);
    }

    VKTOverlayView *m_view;
    VKTOverlayPtr m_overlay;
    quint64 m_affinity;
    RangeAt m_rangeAt;
    bool m_changed = false;
};

// Spans a rect from the press to the pointer. The overlay is created by the first step that gives
// it an area, so a plain click creates nothing and finish() answers false, which leads to the
// selection click.
class RectCreation final : public VKTOverlayView::Gesture
{
public:
    RectCreation(VKTOverlayView *view, const Point &press)
        : m_view(view)
    {
        m_start = G::roundedLocationPoint(press, view->allowFractions());
        m_bounds = view->dataSource()->boundsForRectOverlayForPoint(view, m_start);
        // Bounds are looked up for the rounded press point, then the corner is pulled inside them.
        // Having no bounds means no clamping, here and in step().
        if (m_bounds)
            m_start = G::clampPoint(m_start, *m_bounds);
        last = m_start;
    }

    void step(const Point &location) override
    {
        Point p = G::roundedLocationPoint(location, m_view->allowFractions());
        if (m_bounds)
            p = G::clampPoint(p, *m_bounds);
        if (p == last)
            return;
        const Rect r = G::rectSpannedBy(m_start, p);
        // A rect without area is skipped and `last` stays. From a start of (10,10), the pointer at
        // (10,30) spans width 0, so an overlay made earlier keeps its previous shape.
        if (r.size.width == 0 || r.size.height == 0 || r == m_current)
            return;
        m_view->setInResizeMode(true);
        VKTOverlayViewDataSource *ds = m_view->dataSource();
        if (!m_overlay) {
            auto overlay = std::make_shared<VKTRectOverlay>();
            // Overlays store their rect in the data source's own form. rectForOverlayRect converts
            // from location coordinates, overlayRectForRect converts back.
            overlay->setRect(ds->rectForOverlayRect(m_view, r));
            m_overlay = overlay;
            append(overlay);
        } else {
            m_overlay->setRect(ds->rectForOverlayRect(m_view, r));
            if (m_view->delegate())
                m_view->delegate()->changingOverlays(m_view, { m_overlay });
        }
        // m_current holds the rect in location coordinates, so the next step can compare it
        // without converting the stored one back.
        m_current = r;
        last = p;
    }

    // Reports an added overlay rather than a changed one, which is why endChangeLoop is not used
    // here.
    bool finish(Qt::KeyboardModifiers) override
    {
        m_view->setInResizeMode(false);
        if (m_overlay && m_view->delegate())
            m_view->delegate()->didAddOverlay(m_view, m_overlay.get());
        return m_overlay != nullptr;
    }

    VKTOverlayList tracked() const override
    {
        return m_overlay ? VKTOverlayList { m_overlay } : VKTOverlayList();
    }

    // Must be set before the first step(), because calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(const VKTOverlayPtr &)> append;

private:
    VKTOverlayView *m_view;
    Point m_start;
    std::optional<Rect> m_bounds;
    Rect m_current;
    std::shared_ptr<VKTRectOverlay> m_overlay;
};

// Moves a group of rect overlays as one block. The overlays must all be VKTRectOverlay, since they
// are cast unchecked; mouseDownAt makes sure of that. Overlays whose rect is invalid at the press
// are left out of the move.
class RectMove final : public VKTOverlayView::Gesture
{
public:
    // Refuses (isRefused()) when the overlays do not all lie in their common bounds.
    RectMove(VKTOverlayView *view, const VKTOverlayList &overlays, const Point &press)
        : m_view(view)
        , m_overlays(overlays)
    {
        VKTOverlayViewDataSource *ds = view->dataSource();
        m_start = G::roundedLocationPoint(press, view->allowFractions());
        last = m_start;
        // The full intersection of bounds has to be known before a rect can be tested against it,
        // hence two passes. Bounds of x 0 to 100 and 50 to 150 meet in 50 to 100, so a rect at x
        // 10 to 30 makes the move refuse. Rects without bounds add no limit.
        for (const VKTOverlayPtr &o : overlays) {
            auto *r = static_cast<VKTRectOverlay *>(o.get());
            if (!r->rect().isValid())
                continue;
            const Rect rect = ds->overlayRectForRect(view, r->rect());
            const auto b = ds->boundsForRectOverlayForPoint(view, rect.origin);
            if (!b)
                continue;
            m_bounds = m_bounds ? m_bounds->intersected(*b) : *b;
        }
        for (const VKTOverlayPtr &o : overlays) {
            auto *r = static_cast<VKTRectOverlay *>(o.get());
            if (!r->rect().isValid())
                continue;
            const Rect rect = ds->overlayRectForRect(view, r->rect());
            if (m_bounds && !m_bounds->contains(rect)) {
                TAVREL_LOG(lcMarginUI, Warning).noquote()
                    << Platform::stringWithFormat(u"Overlay rect %@ in not in bounds %@"_s,
                                                  { rect.toString(), m_bounds->toString() });
                m_refused = true;
                // Leaves before the cursor is changed. mouseDownAt drops a refused move and
                // applies the press as a selection click.
                return;
            }
            // Remembers where each rect was gripped, relative to its origin. Pressing at (30,40)
            // on a rect with origin (10,20) stores (20,20); a pointer at (35,40) then puts the
            // origin at (15,20).
            m_grabs.insert(o.get(), Point(m_start.x - rect.origin.x, m_start.y - rect.origin.y));
            m_union = m_union.united(rect);
        }
        // The same offset for the rect around the whole group, needed to clamp the group rather
        // than its members.
        m_grab = Point(m_start.x - m_union.origin.x, m_start.y - m_union.origin.y);
        view->setCursor(Qt::ClosedHandCursor);
    }

    bool isRefused() const { return m_refused; }

    void step(const Point &location) override
    {
        Point p = G::roundedLocationPoint(location, m_view->allowFractions());
        // Clamping uses the union, so when one overlay reaches the edge the whole group stops and
        // the distances inside it are kept.
        if (m_bounds)
            p = G::clampedMovePoint(p, m_grab, m_union, *m_bounds);
        if (p == last)
            return;
        m_view->setInResizeMode(true);
        VKTOverlayViewDataSource *ds = m_view->dataSource();
        for (const VKTOverlayPtr &o : std::as_const(m_overlays)) {
            auto *r = static_cast<VKTRectOverlay *>(o.get());
            // Skips overlays that had no valid rect at the press and so have no grip, as well as
            // ones whose rect has become invalid since.
            if (!r->rect().isValid() || !m_grabs.contains(o.get()))
                continue;
            // The size is read afresh from the overlay, and just the origin is replaced.
            const Rect rect = ds->overlayRectForRect(m_view, r->rect());
            const Point grab = m_grabs.value(o.get());
            r->setRect(
                ds->rectForOverlayRect(m_view, Rect(Point(p.x - grab.x, p.y - grab.y), rect.size)));
        }
        reportChanging(m_view, m_overlays);
        m_moved = true;
        last = p;
    }

    bool finish(Qt::KeyboardModifiers) override
    {
        return endChangeLoop(m_view, m_overlays, m_moved);
    }

    VKTOverlayList tracked() const override { return m_overlays; }

private:
    VKTOverlayView *m_view;
    VKTOverlayList m_overlays;
    Point m_start;
    std::optional<Rect> m_bounds;
    QHash<const VKTOverlay *, Point> m_grabs;
    Rect m_union;
    Point m_grab;
    bool m_refused = false;
    bool m_moved = false;
};

// Resizes one rect overlay by a handle while the corner chosen for that handle stays fixed. It
// refuses when the overlay has no valid rect or when its bounds equal an empty Rect().
class RectHandleDrag final : public VKTOverlayView::Gesture
{
public:
    RectHandleDrag(VKTOverlayView *view, qint64 handle, const VKTOverlayPtr &overlay,
                   const Point &press, const Size &pixel)
        : m_view(view)
        , m_overlay(overlay)
        , m_pixel(pixel)
    {
        auto *r = static_cast<VKTRectOverlay *>(overlay.get());
        if (!r->rect().isValid()) {
            m_refused = true;
            return;
        }
        VKTOverlayViewDataSource *ds = view->dataSource();
        m_current = ds->overlayRectForRect(view, r->rect());
        m_bounds = ds->boundsForRectOverlayForPoint(view, m_current.origin);
        // An empty Rect() leaves no room to resize and refuses the drag, whereas a missing value
        // means there is no limit.
        if (m_bounds && *m_bounds == Rect()) {
            m_refused = true;
            return;
        }
        m_fixed = G::fixedCornerForHandle(handle, m_current);
        last = G::roundedLocationPoint(press, view->allowFractions());
        view->setCursor(Qt::ClosedHandCursor);
    }

    bool isRefused() const { return m_refused; }

    void step(const Point &location) override
    {
        const Point p = G::roundedLocationPoint(location, m_view->allowFractions());
        const Point c = m_bounds ? G::clampPoint(p, *m_bounds) : p;
        // Here `last` holds the unclamped point, unlike in the move and creation gestures, so
        // movement outside the bounds still reaches resizedRect, which gets both points.
        if (p == last)
            return;
        const Rect n = G::resizedRect(m_current, m_fixed, p, c, m_pixel);
        // A result without width or height is dropped, so this drag cannot shrink the overlay to
        // nothing.
        if (n.size.width == 0 || n.size.height == 0 || n == m_current)
            return;
        m_view->setInResizeMode(true);
        static_cast<VKTRectOverlay *>(m_overlay.get())
            ->setRect(m_view->dataSource()->rectForOverlayRect(m_view, n));
        reportChanging(m_view, VKTOverlayList { m_overlay });
        // The next step resizes from this result, not from the rect at the press; the fixed corner
        // remains the one found in the constructor.
        m_current = n;
        m_changed = true;
        last = p;
    }

    bool finish(Qt::KeyboardModifiers) override
    {
        return endChangeLoop(m_view, VKTOverlayList { m_overlay }, m_changed);
    }

    VKTOverlayList tracked() const override { return { m_overlay }; }

private:
    VKTOverlayView *m_view;
    VKTOverlayPtr m_overlay;
    Size m_pixel;
    Rect m_current;
    std::optional<Rect> m_bounds;
    Point m_fixed;
    bool m_refused = false;
    bool m_changed = false;
};

} // namespace

// --- The press -----------------------------------------------------------------------------

quint64 VKTOverlayView::textSelectionTypeForClickCount(int clickCount)
{
    static constexpr quint64 types[] = { 1, 3, 4, 6 };
    const int c = std::max(clickCount, 2);
    // The types repeat every four clicks: 2 gives 1, 3 gives 3, 4 gives 4, 5 gives 6, and 6 starts
    // again at 1. Counts below 2 are treated as 2.
    return types[(c - 2) % 4];
}

// Finds the owning pointer for a raw one by identity; null when the overlay is not in the list.
VKTOverlayPtr VKTOverlayView::sharedOverlay(const VKTOverlay *overlay) const
{
    for (const VKTOverlayPtr &o : m_overlays) {
        if (o.get() == overlay)
            return o;
    }
    return nullptr;
}

// Takes the first overlay at the point for which the given member function returns true. Overlays
// that fail the test are passed over, so one lying behind them can still be hit.
VKTOverlayPtr VKTOverlayView::firstOverlayAt(const Point &locationPoint,
                                             bool (VKTOverlay::*flag)() const) const
{
    for (const VKTOverlayPtr &o : overlaysForLocationPoint(locationPoint)) {
        if (((*o).*flag)())
            return o;
    }
    return nullptr;
}

// The overlay is already listed when willAddOverlay is called. didAddOverlay is left to the
// callers: the multi-click functions send it right after this, the creation gestures in finish().
void VKTOverlayView::appendCreatedOverlay(const VKTOverlayPtr &overlay)
{
    VKTOverlayList overlays = m_overlays;
    overlays.append(overlay);
    setOverlays(overlays);
    if (m_delegate)
        m_delegate->willAddOverlay(this, overlay.get());
    // Not when the delegate took it out again: the selection holds only listed overlays.
    if (overlay->canBecomeSelected() && isInOverlays(overlay.get())) {
        setSelectedOverlays({ overlay });
        if (m_delegate)
            m_delegate->didSelectOverlays(this, m_selectedOverlays);
    }
}

// False means nothing was created, and mouseDownAt goes on to try a rect overlay and then the
// ordinary press.
bool VKTOverlayView::createTextOverlayWithClickCount(const Point &locationPoint, int clickCount)
{
    if (!m_dataSource)
        return false;
    const QVariant range = m_dataSource->rangeOfTextOverlayForPoint(
        this, locationPoint, textSelectionTypeForClickCount(clickCount));
    if (!range.isValid())
        return false;
    auto overlay = std::make_shared<VKTTextOverlay>();
    overlay->setRange(range);
    appendCreatedOverlay(overlay);
    if (m_delegate)
        m_delegate->didAddOverlay(this, overlay.get());
    return true;
}

bool VKTOverlayView::createRectOverlayAtPoint(const Point &locationPoint)
{
    if (!m_dataSource)
        return false;
    const QVariant rect = m_dataSource->rectOfRectOverlayForPoint(this, locationPoint);
    if (!rect.isValid())
        return false;
    auto overlay = std::make_shared<VKTRectOverlay>();
    overlay->setRect(rect);
    appendCreatedOverlay(overlay);
    if (m_delegate)
        m_delegate->didAddOverlay(this, overlay.get());
    return true;
}

// `selection` is the selection as it was at the press; a gesture may have altered
// m_selectedOverlays since. Starting from A and B with multiple selection allowed, a plain click
// on C gives C, a Shift-click on C gives A, B and C, and a Shift-click on B gives A. A click on
// empty space clears the selection.
void VKTOverlayView::applySelectionClick(const VKTOverlayPtr &hit, Qt::KeyboardModifiers modifiers,
                                         const VKTOverlayList &selection)
{
    // On macOS Qt reports the Command key as ControlModifier, so Command extends the selection
    // there as Shift does.
    const bool extend = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    auto tell = [&] {
        if (m_delegate)
            m_delegate->didSelectOverlays(this, m_selectedOverlays);
    };
    if (!hit) {
        if (!selection.isEmpty()) {
            setSelectedOverlays({});
            tell();
        }
        return;
    }
    const bool selected = holds(selection, hit.get());
    if (selected) {
        // A plain click on a selected overlay leaves the selection alone unless the delegate asks
        // for it to be deselected.
        if (extend || (m_delegate && m_delegate->shouldDeselectOverlay(this, hit.get()))) {
            VKTOverlayList without = selection;
            without.removeAll(hit);
            setSelectedOverlays(without);
            tell();
        }
        return;
    }
    if (extend && m_allowsMultipleSelection) {
        VKTOverlayList with = selection;
        with.append(hit);
        setSelectedOverlays(with);
    } else {
        setSelectedOverlays({ hit });
    }
    tell();
}

// The gesture becomes shared so that the drivers can keep it alive while a callback clears
// m_gesture. A gesture already stored would be dropped without finish(); mouseDownAt prevents this
// by ignoring presses while one is running.
void VKTOverlayView::startGesture(std::unique_ptr<Gesture> gesture)
{
    m_gesture = std::move(gesture);
}

// Tries, in this order, the multi-click actions, a handle of a selected overlay, moving the
// selected rects, creating an overlay, and the selection click. If m_gesture is still null
// afterwards, the press is done with and mousePressEvent starts no tracking.
void VKTOverlayView::mouseDownAt(const Point &viewPoint, int clickCount,
                                 Qt::KeyboardModifiers modifiers)
{
    if (!m_userInteractionEnabled || m_gesture)
        return;
    // The platform's Control-click is the context click, handled by the menu.
    if (modifiers & Qt::MetaModifier)
        return;
    if (m_delegate && !m_delegate->canChangeSelectedOverlays(this))
        return;
    const Point location = convertPointToLocation(viewPoint);

    // A multi-click that finds nothing to open or create falls through and is handled like a
    // single press.
    if (clickCount >= 2) {
        const VKTOverlayPtr target = firstOverlayAt(location, &VKTOverlay::canBeDoubleClicked);
        if (target && m_delegate) {
            m_delegate->didDoubleClickOverlay(this, target.get());
            return;
        }
        if (m_allowCreatingTextOverlays && createTextOverlayWithClickCount(location, clickCount))
            return;
        if (m_allowCreatingRectOverlays && createRectOverlayAtPoint(location))
            return;
    }

    TAVREL_ASSERT(m_dataSource, u"Data source is necessary"_s);
    // A copy, because creating an overlay changes m_selectedOverlays while the loop below and
    // selectAfter need the state at the press.
    const VKTOverlayList selection = m_selectedOverlays;

    for (const VKTOverlayPtr &o : selection) {
        if (!o->canBecomeSelected() || !o->canBeChanged())
            continue;
        // Handles are tested in view coordinates, unlike the overlay hits, which use the location.
        const qint64 handle = handleIndexForOverlay(o.get(), viewPoint);
        if (handle == G::NotFound)
            continue;
        if (dynamic_cast<VKTRectOverlay *>(o.get())) {
            // One device pixel expressed in location units. With a backing scale of 2 it is 0.5
            // view units wide, and the second conversion carries that into the location's scale.
            const Size pixelInView = convertSizeFromBacking(Size(1, 1));
            const Size pixel = convertRectToLocation(Rect(Point(), pixelInView)).size;
            auto g = std::make_unique<RectHandleDrag>(this, handle, o, location, pixel);
            if (!g->isRefused())
                startGesture(std::move(g));
        } else if (auto *text = dynamic_cast<VKTTextOverlay *>(o.get())) {
            if (handle != 0 && handle != 1)
                return;
            // Handle 0 moves the start, so the end stays fixed; handle 1 is the reverse. For a
            // range of 5 to 12, dragging handle 0 keeps 12. The fixed end is captured by value, so
            // it does not shift as the overlay's range changes.
            const QVariant fixed = handle == 0
                ? m_dataSource->endPositionForRange(this, text->range())
                : m_dataSource->startPositionForRange(this, text->range());
            auto rangeAt = [this, fixed](const Point &p) -> QVariant {
                const QVariant pos = m_dataSource->positionForRangeFromPoint(this, p);
                // A pointer exactly on the fixed end gives no range, so the drag does not ask for
                // an empty one.
                if (!pos.isValid() || isNoPosition(pos) || pos == fixed)
                    return {};
                return m_dataSource->rangeFromStartPosition(this, fixed, pos);
            };
            startGesture(std::make_unique<RangeDrag>(this, o, text->affinity(), rangeAt, location));
        } else {
            TAVREL_SOFT_ASSERT_MSG(false,
                                   Platform::stringWithFormat(u"Unsupported kind of overlay: %@"_s,
                                                              { o->description() }), );
        }
        // A press on a handle ends here even if the gesture was refused, so it does not also act
        // as a selection click.
        return;
    }

    const VKTOverlayPtr hit = firstOverlayAt(location, &VKTOverlay::canBecomeSelected);
    const bool timestamp = dynamic_cast<VKTSynchroListEntryTextOverlay *>(hit.get()) != nullptr;
    // Runs when the gesture ends. True means something was created or changed; on false the press
    // is handled as a selection click after all. The captures are copies because mouseDownAt has
    // returned by then.
    auto selectAfter = [this, hit, modifiers, selection](bool answer) {
        if (!answer)
            applySelectionClick(hit, modifiers, selection);
    };
    if (!timestamp) {
        // RectMove casts its overlays unchecked, so one selected overlay of another kind rules out
        // the move. The empty check is needed because all_of is true for an empty list.
        const bool allRects = !selection.isEmpty()
            && std::all_of(selection.begin(), selection.end(), [](const VKTOverlayPtr &o) {
                   return dynamic_cast<VKTRectOverlay *>(o.get()) != nullptr;
               });
        if (hit && holds(selection, hit.get()) && allRects) {
            auto g = std::make_unique<RectMove>(this, selection, location);
            if (!g->isRefused()) {
                g->then = selectAfter;
                startGesture(std::move(g));
                return;
            }
        } else {
            // The delegate is asked after the view's own flag, and just when this choice is
            // reached. Without a delegate the flag alone decides.
            auto mayText = [&] {
                return m_allowCreatingTextOverlays
                    && (!m_delegate || m_delegate->shouldStartTextOverlayAtPoint(this, location));
            };
            auto mayRect = [&] {
                return m_allowCreatingRectOverlays
                    && (!m_delegate || m_delegate->shouldStartRectOverlayAtPoint(this, location));
            };
            auto append = [this](const VKTOverlayPtr &o) { appendCreatedOverlay(o); };
            auto startText = [&] {
                const bool shift = modifiers & Qt::ShiftModifier;
                auto g = std::make_unique<TextCreation>(this, location, shift, append);
                // Later Shift steps read the anchor from the view, so it has to be stored there
                // before the first drag.
                if (shift)
                    m_selectionAnchor = g->anchor();
                g->then = selectAfter;
                startGesture(std::move(g));
            };
            auto startRect = [&] {
                auto g = std::make_unique<RectCreation>(this, location);
                g->append = append;
                g->then = selectAfter;
                startGesture(std::move(g));
            };
            // Alt reverses the preference: without it text is tried before a rect, with it the
            // rect comes first and text is the fallback.
            const bool alt = modifiers & Qt::AltModifier;
            if (!alt && mayText()) {
                startText();
                return;
            }
            if (mayRect()) {
                startRect();
                return;
            }
            if (alt && mayText()) {
                startText();
                return;
            }
        }
    }
    // Reached when no move or creation began, and for timestamps, which are selected at the press
    // rather than after the drag.
    applySelectionClick(hit, modifiers, selection);
    if (timestamp) {
        auto *stamp = static_cast<VKTSynchroListEntryTextOverlay *>(hit.get());
        const QList<Rect> rects = m_dataSource->overlayRectsForRange(this, stamp->range(), 0);
        // Offset from the pointer to the middle of the stamp, so that it does not jump when
        // gripped off-centre. With the middle at (50,20) and a press at (47,22) the offset is
        // (3,-2), and a pointer at (60,22) looks up (63,20).
        const Point grab = rects.isEmpty()
            ? Point()
            : Point(rects.first().midX() - location.x, rects.first().midY() - location.y);
        auto rangeAt = [this, grab](const Point &p) -> QVariant {
            const QVariant pos
                = m_dataSource->positionForRangeFromPoint(this, Point(p.x + grab.x, p.y + grab.y));
            if (!pos.isValid() || isNoPosition(pos))
                return {};
            // A timestamp marks a single position, so both ends of the range are the same.
            return m_dataSource->rangeFromStartPosition(this, pos, pos);
        };
        startGesture(std::make_unique<RangeDrag>(this, hit, 0, rangeAt, location));
    }
}

void VKTOverlayView::mouseDraggedTo(const Point &viewPoint)
{
    if (!m_gesture)
        return;
    // The steps use the data source unchecked, so the gesture is closed instead of stepped once it
    // is gone.
    if (!m_dataSource) {
        endGesture();
        return;
    }
    // The delegate may have replaced the overlays since the last step: a gesture whose overlay
    // left ends, before and after this step.
    const auto trackedLeft = [this](const Gesture &gesture) {
        const VKTOverlayList tracked = gesture.tracked();
        return std::any_of(tracked.begin(), tracked.end(),
                           [this](const VKTOverlayPtr &o) { return !isInOverlays(o.get()); });
    };
    if (trackedLeft(*m_gesture)) {
        endGesture();
        return;
    }
    // Held here: a delegate callback of the step may end the gesture (a focus change, hiding).
    const std::shared_ptr<Gesture> gesture = m_gesture;
    gesture->step(convertPointToLocation(viewPoint));
    // If the callback has already ended this gesture, m_gesture no longer matches and there is
    // nothing left to close.
    if (m_gesture == gesture && trackedLeft(*gesture))
        endGesture();
}

void VKTOverlayView::mouseUpAt(const Point &viewPoint, Qt::KeyboardModifiers modifiers)
{
    if (!m_gesture)
        return;
    bool gone = !m_dataSource;
    for (const VKTOverlayPtr &o : m_gesture->tracked())
        gone = gone || !isInOverlays(o.get());
    const std::shared_ptr<Gesture> gesture = m_gesture;
    // The release counts as one last step, so its position is applied even without a preceding
    // drag. It is skipped when the data source or a tracked overlay is gone, but finish() still
    // runs.
    if (!gone)
        gesture->step(convertPointToLocation(viewPoint));
    // A delegate callback of the step may have ended it already.
    if (m_gesture != gesture)
        return;
    // Cleared before finish(), so a delegate call that leads back to endGesture finds nothing and
    // the closing steps run once.
    m_gesture.reset();
    // The closing steps tell the delegate, which may delete the view.
    const QPointer<VKTOverlayView> self(this);
    const bool answer = gesture->finish(modifiers);
    if (gesture->then)
        gesture->then(answer);
    if (self)
        Q_EMIT self->gestureDidEnd();
}

// Closes the gesture without a release, as on cancelling, hiding or losing focus. No last step is
// made, and what earlier steps applied stays in place rather than being rolled back. Does nothing
// when no gesture is running.
void VKTOverlayView::endGesture()
{
    if (!m_gesture)
        return;
    const std::shared_ptr<Gesture> gesture = std::exchange(m_gesture, nullptr);
    // The closing steps tell the delegate, which may delete the view.
    const QPointer<VKTOverlayView> self(this);
    const bool answer = gesture->finish(Qt::NoModifier);
    if (gesture->then)
        gesture->then(answer);
    if (self)
        Q_EMIT self->gestureDidEnd();
}

void VKTOverlayView::updateHighlightForViewPoint(const Point &viewPoint)
{
    if (!bounds().contains(viewPoint))
        return;
    const VKTOverlayPtr h
        = firstOverlayAt(convertPointToLocation(viewPoint), &VKTOverlay::canBecomeHighlighted);
    if (h) {
        // Over a selected overlay the present highlight is left as it is, neither moved nor
        // cleared.
        if (holds(m_selectedOverlays, h.get()))
            return;
        // Avoids telling the delegate again on each mouse move over the same overlay.
        if (m_highlightedOverlays.size() == 1 && m_highlightedOverlays.first() == h)
            return;
        setHighlightedOverlays({ h });
        if (m_delegate)
            m_delegate->didHighlightOverlay(this, h.get());
        return;
    }
    if (m_highlightedOverlays.isEmpty())
        return;
    setHighlightedOverlays({});
    // A null overlay tells the delegate that the highlight is gone.
    if (m_delegate)
        m_delegate->didHighlightOverlay(this, nullptr);
}

// --- Qt events -----------------------------------------------------------------------------

namespace {

// Qt counts y downwards from the top, so the point is flipped in the top-level window before it is
// converted to this view: at a window height of 600, y 150 becomes 450.
Point viewPointOfEvent(const VKTOverlayView *view, const QPointF &widgetPosition)
{
    const QWidget *top = view->window();
    const QPointF inTop = view->mapTo(top, widgetPosition);
    return view->convertPointFromView(Point(inTop.x(), top->height() - inTop.y()), nullptr);
}

} // namespace

void VKTOverlayView::mousePressEvent(QMouseEvent *event)
{
    // Without a data source nothing here can be hit or made.
    if (!m_userInteractionEnabled || event->button() != Qt::LeftButton || !m_dataSource) {
        WZView::mousePressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::MetaModifier) {
        // The platform's Control-click: the context menu.
        if (Platform::Menu *menu = menuForViewPoint(viewPointOfEvent(this, event->position())))
            menu->popUpContextMenu(event->globalPosition().toPoint());
        // The press is consumed even when there is no menu to show.
        return;
    }
    if (!m_clickCounter)
        m_clickCounter = std::make_unique<Platform::ClickCounter>();
    // The counter lives on between presses, since a click count depends on the presses before this
    // one.
    const int clicks = m_clickCounter->press(event->position(), event->button());
    mouseDownAt(viewPointOfEvent(this, event->position()), clicks, event->modifiers());
    if (!m_gesture)
        return;
    Platform::MouseTrackingLoop::Handlers handlers;
    QPointer<VKTOverlayView> self(this);
    handlers.dragged = [self](const QPointF &location) {
        if (!self)
            return;
        // Outside the visible part the enclosing clip view scrolls towards the pointer.
        if (Platform::ClipView *clip = enclosingClipView(self))
            clip->autoscrollToPointer(self->mapToGlobal(location).toPoint());
        self->mouseDraggedTo(viewPointOfEvent(self, location));
    };
    handlers.finished = [self](Platform::MouseTrackingLoop::Outcome outcome,
                               const QPointF &location) {
        if (!self)
            return;
        if (Platform::ClipView *clip = enclosingClipView(self))
            clip->stopAutoscroll();
        // Cancelling keeps the steps made so far but ignores the final position. Otherwise the
        // modifiers are read now rather than at the press, because a text creation checks Alt at
        // the release.
        if (outcome == Platform::MouseTrackingLoop::Outcome::Cancelled)
            self->endGesture();
        else
            self->mouseUpAt(viewPointOfEvent(self, location), QGuiApplication::keyboardModifiers());
    };
    m_trackingLoop = std::make_unique<Platform::MouseTrackingLoop>(this, handlers);
    m_trackingLoop->begin(*event);
}

// Updates the highlight, then picks the cursor by priority: a timestamp under the pointer, a
// handle of a selected overlay, the delegate's choice, the arrow. During a gesture the event goes
// to the base class, so the gesture's own cursor stays.
void VKTOverlayView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_userInteractionEnabled || m_gesture) {
        WZView::mouseMoveEvent(event);
        return;
    }
    const Point viewPoint = viewPointOfEvent(this, event->position());
    updateHighlightForViewPoint(viewPoint);
    if (!bounds().contains(viewPoint))
        return;
    const Point location = convertPointToLocation(viewPoint);
    for (const VKTOverlayPtr &o : overlaysForLocationPoint(location)) {
        if (dynamic_cast<VKTSynchroListEntryTextOverlay *>(o.get())) {
            setCursor(Qt::OpenHandCursor);
            return;
        }
    }
    // Without a data source mousePressEvent starts no drag, so no open hand is offered for
    // handles. Timestamps are left out because they are dragged by their body, which the loop
    // above covers.
    if (m_dataSource) {
        for (const VKTOverlayPtr &o : std::as_const(m_selectedOverlays)) {
            if (!dynamic_cast<VKTSynchroListEntryTextOverlay *>(o.get())
                && handleIndexForOverlay(o.get(), viewPoint) != G::NotFound) {
                setCursor(Qt::OpenHandCursor);
                return;
            }
        }
    }
    const std::optional<QCursor> cursor
        = m_delegate ? m_delegate->cursorForMouseMoved(this, *event) : std::nullopt;
    setCursor(cursor ? *cursor : QCursor(Qt::ArrowCursor));
}

void VKTOverlayView::leaveEvent(QEvent *event)
{
    WZView::leaveEvent(event);
    if (!m_userInteractionEnabled)
        return;
    unsetCursor();
    // No further move event arrives once the pointer is outside, so the highlight has to be
    // cleared here.
    if (!m_highlightedOverlays.isEmpty()) {
        setHighlightedOverlays({});
        if (m_delegate)
            m_delegate->didHighlightOverlay(this, nullptr);
    }
}

void VKTOverlayView::hideEvent(QHideEvent *event)
{
    WZView::hideEvent(event);
    // A hidden view should not keep a drag open; the overlays stay as the last step left them, and
    // the delegate gets the closing calls.
    endGesture();
}

void VKTOverlayView::focusOutEvent(QFocusEvent *event)
{
    WZView::focusOutEvent(event);
    endGesture();
}
