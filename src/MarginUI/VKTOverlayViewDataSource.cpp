/*
 * Supplies a neutral answer to every question an overlay view can ask, so a subclass overrides
 * just the ones its overlays need. Most bodies ignore their arguments and return an empty value
 * that the view reads as "none". Two do more: comparePositions() orders the two values it is
 * given, and validRange() passes the proposal through. The destructor breaks the link from the
 * other side by telling each registered view to drop its pointer.
 */
#include "MarginUI/VKTOverlayViewDataSource.h"

#include "MarginUI/VKTOverlayView.h"

#include <utility>

VKTOverlayViewDataSource::~VKTOverlayViewDataSource()
{
    // std::exchange empties the member first and the loop walks the old list, so a view that edits
    // m_usingViews while forgetting cannot disturb the iteration. The subclass part is already
    // destroyed here, so a virtual call from a view would reach just the default bodies below.
    for (VKTOverlayView *view : std::exchange(m_usingViews, {}))
        view->forgetDataSource(this);
}

std::optional<Platform::Rect>
VKTOverlayViewDataSource::boundsForRectOverlayForPoint(VKTOverlayView *, const Platform::Point &)
{
    return std::nullopt;
}

QVariant VKTOverlayViewDataSource::rectOfRectOverlayForPoint(VKTOverlayView *,
                                                             const Platform::Point &)
{
    return {};
}

Platform::Rect VKTOverlayViewDataSource::overlayRectForRect(VKTOverlayView *, const QVariant &)
{
    return {};
}

QVariant VKTOverlayViewDataSource::rectForOverlayRect(VKTOverlayView *, const Platform::Rect &)
{
    return {};
}

QList<Platform::Rect> VKTOverlayViewDataSource::overlayRectsForRange(VKTOverlayView *,
                                                                     const QVariant &, quint64)
{
    return {};
}

int VKTOverlayViewDataSource::comparePositions(VKTOverlayView *, const QVariant &a,
                                               const QVariant &b)
{
    // QVariant::compare() can also answer Unordered, for values that have no order between them.
    // That falls through to 0 like equality, so such positions count as the same place. With
    // numbers, 3 against 7 gives -1 and 7 against 3 gives 1.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

QVariant VKTOverlayViewDataSource::positionForRangeFromPoint(VKTOverlayView *,
                                                             const Platform::Point &)
{
    return {};
}

QVariant VKTOverlayViewDataSource::startPositionForRange(VKTOverlayView *, const QVariant &)
{
    return {};
}

QVariant VKTOverlayViewDataSource::endPositionForRange(VKTOverlayView *, const QVariant &)
{
    return {};
}

QVariant VKTOverlayViewDataSource::rangeFromStartPosition(VKTOverlayView *, const QVariant &,
                                                          const QVariant &)
{
    return {};
}

QVariant VKTOverlayViewDataSource::rangeOfTextOverlayForPoint(VKTOverlayView *,
                                                              const Platform::Point &, quint64)
{
    return {};
}

QVariant VKTOverlayViewDataSource::selectionAnchorForMousePosition(VKTOverlayView *,
                                                                   const QVariant &)
{
    return {};
}

quint64 VKTOverlayViewDataSource::selectionAffinityForOverlayView(VKTOverlayView *)
{
    return 0;
}

QVariant VKTOverlayViewDataSource::validRange(VKTOverlayView *, const QVariant &proposed,
                                              VKTOverlay *)
{
    return proposed;
}

Platform::DragOperation VKTOverlayViewDataSource::validateDrop(VKTOverlayView *,
                                                               const Platform::DraggingInfo &,
                                                               VKTOverlay *)
{
    // In dragUpdatedAt() a 0 makes the search go on to the next overlay under the point, so
    // without an override no overlay becomes a drop target.
    return 0;
}

bool VKTOverlayViewDataSource::acceptDrop(VKTOverlayView *, const Platform::DraggingInfo &,
                                          VKTOverlay *)
{
    return false;
}

Platform::Menu *VKTOverlayViewDataSource::menuForOverlay(VKTOverlayView *, VKTOverlay *)
{
    // With null, contextMenuEvent() shows nothing itself and passes the event to its base class.
    return nullptr;
}
