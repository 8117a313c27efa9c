/*
 * Turns keys, wheel turns, context-menu requests and drags into changes of the selection, the
 * overlays or the highlight. Keys and menu items arrive as named actions, and a handler that
 * cannot act forwards its action to the next responder. Changes are applied to the view first and
 * reported to the delegate afterwards. During a drag, dragUpdatedAt() remembers the accepting
 * overlay, which performDragOperation() uses up and draggingEnded() clears.
 */
#include "MarginUI/VKTOverlayView_p.h"

#include "Margin/VKTOverlayGeometry.h"
#include "Margin/VKTRectOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "MarginUI/VKTOverlayViewDelegate.h"
#include "NetworksUI/VKTScrollWheelZoomable.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using Platform::Point;

void VKTOverlayView::installActionHandlers()
{
    struct Move
    {
        QString action;
        double dx, dy;
    };
    // The offsets are in a space where y grows downwards, hence -1 for up.
    const Move moves[] = { { u"moveLeft:"_s, -1, 0 },
                           { u"moveRight:"_s, 1, 0 },
                           { u"moveUp:"_s, 0, -1 },
                           { u"moveDown:"_s, 0, 1 } };
    for (const Move &move : moves) {
        // The entry is captured by value because the array is gone by the time the handler runs.
        addActionHandler(move.action, [this, move](QObject *sender) {
            moveSelection(move.dx, move.dy, move.action, sender);
        });
    }
    addActionHandler(u"delete:"_s,
                     [this](QObject *sender) { deleteSelection(u"delete:"_s, sender); });
    for (const QString &action : { u"deleteBackward:"_s, u"deleteForward:"_s }) {
        // When removal is not allowed, the action is forwarded under its own name, so the next
        // responder still sees deleteBackward: or deleteForward: and not delete:.
        addActionHandler(action, [this, action](QObject *sender) {
            if (m_allowRemovingOverlays)
                deleteSelection(u"delete:"_s, sender);
            else
                forwardAction(action, sender);
        });
    }
    addActionHandler(u"selectAll:"_s, [this](QObject *sender) { selectAll(sender); });
    addActionHandler(u"deselectAll:"_s, [this](QObject *) { deselectAll(); });
}

void VKTOverlayView::moveSelection(double dx, double dy, const QString &action, QObject *sender)
{
    // An action carries no key event, so Shift is read from the current keyboard state. With Shift
    // held, moveUp: becomes the offset (0, -10).
    const bool shift
        = Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Shift);
    const double step = shift ? 10 : 1;
    if (!moveOverlayByOffset(Point(dx * step, dy * step)))
        forwardAction(action, sender);
}

void VKTOverlayView::deleteSelection(const QString &action, QObject *sender)
{
    if (!m_allowRemovingOverlays) {
        forwardAction(action, sender);
        return;
    }
    // An empty selection ends the action here without forwarding it, unlike the case where removal
    // is not allowed.
    if (m_selectedOverlays.isEmpty())
        return;
    // This copy is needed because the selection is cleared below, while the list still has to
    // filter the overlays and be reported. With A, B, C present and B selected, A and C remain in
    // their old order.
    const VKTOverlayList removed = m_selectedOverlays;
    VKTOverlayList remaining;
    for (const VKTOverlayPtr &o : std::as_const(m_overlays)) {
        if (!removed.contains(o))
            remaining.append(o);
    }
    // Cleared before the overlays are replaced, so the selection does not name overlays that are
    // no longer in the view.
    m_selectedOverlays.clear();
    setOverlays(remaining);
    if (m_delegate)
        m_delegate->didRemoveOverlays(this, removed);
}

void VKTOverlayView::selectAll(QObject *sender)
{
    if (m_allowsMultipleSelection) {
        setSelectedOverlays(m_overlays);
        if (m_delegate)
            m_delegate->didSelectOverlays(this, m_selectedOverlays);
        return;
    }
    // Five clicks select the whole document.
    const Point centre(bounds().midX(), bounds().midY());
    // With single selection, text is selected from the centre of the visible bounds. Without a
    // data source, or if no overlay could be made there, the action goes to the next responder.
    if (!m_dataSource || !createTextOverlayWithClickCount(convertPointToLocation(centre), 5))
        forwardAction(u"selectAll:"_s, sender);
}

void VKTOverlayView::deselectAll()
{
    // The delegate is told even if nothing was selected before.
    setSelectedOverlays({});
    if (m_delegate)
        m_delegate->didSelectOverlays(this, {});
}

// Follows the handlers' conditions, so an item is enabled where its action would have an effect
// here, and the next responder decides where the handler would forward.
bool VKTOverlayView::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (!m_userInteractionEnabled)
        return validateUserInterfaceItemByNextResponder(item);
    const QString action = item.action();
    if (action == u"delete:"_s) {
        if (!m_allowRemovingOverlays)
            return validateUserInterfaceItemByNextResponder(item);
        return !m_selectedOverlays.isEmpty();
    }
    if (action == u"moveLeft:"_s || action == u"moveRight:"_s || action == u"moveUp:"_s
        || action == u"moveDown:"_s || action == u"deselectAll:"_s)
        return !m_selectedOverlays.isEmpty();
    if (action == u"selectAll:"_s) {
        // Disabled once everything is selected: 3 of 5 overlays enables it, 5 of 5 does not.
        if (m_allowsMultipleSelection)
            return m_selectedOverlays.size() < m_overlays.size();
        if (m_dataSource && (m_dataSource->answersTextUnits() || m_dataSource->answersBounds()))
            return true;
        return validateUserInterfaceItemByNextResponder(item);
    }
    // Actions not named above, deleteBackward: and deleteForward: among them, count as enabled.
    return true;
}

bool VKTOverlayView::becomeFirstResponder()
{
    startCaretTimer();
    return true;
}

bool VKTOverlayView::resignFirstResponder()
{
    stopCaretTimer();
    return true;
}

void VKTOverlayView::keyPressEvent(QKeyEvent *event)
{
    // The key is accepted even if the handler forwards the action, since forwarding follows the
    // responder chain; letting the Qt event travel on as well could handle one key press twice.
    if (event->key() == Qt::Key_Backspace) {
        performAction(u"deleteBackward:"_s, this);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        performAction(u"deleteForward:"_s, this);
        event->accept();
        return;
    }
    WZView::keyPressEvent(event);
}

void VKTOverlayView::wheelEvent(QWheelEvent *event)
{
    // Both a target and Shift are needed; otherwise the wheel event takes its ordinary route
    // through the base class.
    if (m_zoomForwardingTarget && (event->modifiers() & Qt::ShiftModifier)) {
        m_zoomForwardingTarget->magnifyWithScrollEvent(event);
        event->accept();
        return;
    }
    WZView::wheelEvent(event);
}

// Adjusts the selection to the click before asking for the menu, so the data source builds it for
// what is now selected.
Platform::Menu *VKTOverlayView::menuForViewPoint(const Point &viewPoint)
{
    if (!m_userInteractionEnabled || (m_delegate && !m_delegate->canChangeSelectedOverlays(this)))
        return nullptr;
    const VKTOverlayPtr hit
        = firstOverlayAt(convertPointToLocation(viewPoint), &VKTOverlay::canBecomeSelected);
    VKTOverlayList selection = m_selectedOverlays;
    if (hit) {
        // A click on one member of a larger selection narrows it: with A and B selected, a click
        // on B leaves B alone. A click on no selectable overlay clears the selection.
        if (!(selection.size() == 1 && selection.first() == hit))
            selection = { hit };
    } else if (!selection.isEmpty()) {
        selection.clear();
    }
    selection.removeIf([](const VKTOverlayPtr &o) { return !o->canBecomeSelected(); });
    // Guards the delegate against a report when the click changed nothing.
    if (selection != m_selectedOverlays) {
        setSelectedOverlays(selection);
        if (m_delegate)
            m_delegate->didSelectOverlays(this, m_selectedOverlays);
    }
    return m_dataSource ? m_dataSource->menuForOverlay(this, hit.get()) : nullptr;
}

void VKTOverlayView::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt measures y down from the window's top, while the conversion with a null view takes window
    // coordinates measured up from the bottom. In a window 600 high, a click 150 below the top
    // becomes y = 450.
    const QPointF inTop = mapTo(window(), QPointF(event->pos()));
    const Point viewPoint
        = convertPointFromView(Point(inTop.x(), window()->height() - inTop.y()), nullptr);
    if (Platform::Menu *menu = menuForViewPoint(viewPoint)) {
        menu->popUpContextMenu(event->globalPos());
        event->accept();
        return;
    }
    WZView::contextMenuEvent(event);
}

// --- Drops ---------------------------------------------------------------------------------

Platform::DragOperation VKTOverlayView::draggingEntered(Platform::DraggingInfo &info)
{
    if (!m_userInteractionEnabled)
        return DraggingDestination::draggingEntered(info);
    return draggingUpdated(info);
}

Platform::DragOperation VKTOverlayView::draggingUpdated(Platform::DraggingInfo &info)
{
    if (!m_userInteractionEnabled)
        return DraggingDestination::draggingUpdated(info);
    return dragUpdatedAt(convertPointFromView(info.draggingLocation(), nullptr), info);
}

Platform::DragOperation VKTOverlayView::dragUpdatedAt(const Point &viewPoint,
                                                      const Platform::DraggingInfo &info)
{
    if (!m_dataSource)
        return Platform::DragOperationNone;
    updateHighlightForViewPoint(viewPoint);
    if (!bounds().contains(viewPoint))
        return Platform::DragOperationNone;
    VKTOverlayPtr target;
    Platform::DragOperation operation = Platform::DragOperationNone;
    // The first overlay that can be highlighted and gets a nonzero operation wins, and later ones
    // are not asked. If A cannot be highlighted, B answers 0 and C accepts, C is the target.
    for (const VKTOverlayPtr &o : overlaysForLocationPoint(convertPointToLocation(viewPoint))) {
        if (!o->canBecomeHighlighted())
            continue;
        operation = m_dataSource->validateDrop(this, info, o.get());
        if (operation != Platform::DragOperationNone) {
            target = o;
            break;
        }
    }
    if (target) {
        m_dragTargetOverlay = target;
        // Drag updates repeat while the pointer moves, so the highlight is set and reported just
        // when the target differs from the single highlighted overlay.
        if (!(m_highlightedOverlays.size() == 1 && m_highlightedOverlays.first() == target)) {
            setHighlightedOverlays({ target });
            if (m_delegate)
                m_delegate->didHighlightOverlay(this, target.get());
        }
        return operation;
    }
    if (!m_highlightedOverlays.isEmpty()) {
        setHighlightedOverlays({});
        if (m_delegate)
            m_delegate->didHighlightOverlay(this, nullptr);
    }
    return Platform::DragOperationNone;
}

void VKTOverlayView::draggingEnded(Platform::DraggingInfo &info)
{
    if (!m_userInteractionEnabled) {
        DraggingDestination::draggingEnded(info);
        return;
    }
    m_dragTargetOverlay.reset();
    if (!m_highlightedOverlays.isEmpty()) {
        setHighlightedOverlays({});
        if (m_delegate)
            m_delegate->didHighlightOverlay(this, nullptr);
    }
}

bool VKTOverlayView::performDragOperation(Platform::DraggingInfo &info)
{
    if (!m_userInteractionEnabled)
        return DraggingDestination::performDragOperation(info);
    // Taking the target out of the member means one drop can use it once, and the local pointer
    // stays set during acceptDrop() even if the member changes meanwhile.
    const VKTOverlayPtr target = std::exchange(m_dragTargetOverlay, nullptr);
    // A target that left the overlays meanwhile takes no drop.
    if (!target || !isInOverlays(target.get()) || !m_dataSource)
        return false;
    return m_dataSource->acceptDrop(this, info, target.get());
}
