#pragma once

#include "Common/VKTWeakReferenceKey.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Margin/VKTOverlay.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

class VKTOverlayViewDataSource;
class VKTOverlayViewDelegate;
class VKTRectOverlay;
class VKTTextOverlay;
class VKTSynchroListEntryTextOverlay;
class VKTScrollWheelZoomable;
class WZDelayedInvocation;

namespace Platform {
class ClickCounter;
class ClipView;
class DropTarget;
class Menu;
class MouseTrackingLoop;
class Timer;
} // namespace Platform

/*!
    \brief A transparent layer over the visible part of a document that shows overlays: text
    passages as marked rectangles, rectangles on images and pages, transcript timestamps as
    carets; with resize handles on the selected changeable overlays and a blinking caret for
    collapsed text overlays.

    The owner keeps the view's frame equal to the visible region and locationRect() equal to that
    region in document (location) coordinates; the view's bounds then show exactly that rectangle,
    so scrolling moves only the bounds origin. All geometry comes from the data source, all
    meaning goes to the delegate (VKTOverlayViewDataSource.h, VKTOverlayViewDelegate.h).

    Drawing and handle views are made only for overlays that meet the shown region: the visible
    part of the view (its bounds, clipped by the enclosing clip view's visible rectangle when
    there is one), widened by its own height above and below. A change of that region (a new
    location rectangle, a frame change, the clip view scrolling) schedules the coalesced update,
    which makes the views of overlays coming in and drops those of overlays gone out. The
    overlays a mouse gesture changes keep their views wherever they are. Hit tests, handle hits,
    keyboard moves, the selection and textSelectionRects() answer for every overlay, shown or not.

    Updates are coalesced ("VKTOverlayView UVI", in the default and event-tracking run-loop
    modes): changes of overlays, selection, highlight, size and of the observed properties of
    each overlay lead to one full update, which reuses every drawing view per overlay and per
    rectangle and sets colours, marks, frames and hidden states only when they change.

    With allowsMultiplyBlending() the text overlay views live in a blending container, a sibling
    directly below the view, so that an owner can composite them over the document on its own.

    \note Main thread only.
*/
class VKTOverlayView : public WZView,
                       public Platform::DraggingDestination,
                       private Platform::KeyValueObserver
{
    Q_OBJECT
    TAVREL_OBJECT(VKTOverlayView, WZView)

public:
    static constexpr double CaretInterval = 0.5;

    explicit VKTOverlayView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTOverlayView() override;

    // --- Settings ------------------------------------------------------------------------

    bool allowsMultiplyBlending() const { return m_allowsMultiplyBlending; }
    void setAllowsMultiplyBlending(bool allows);
    Platform::Rect locationRect() const { return m_locationRect; }
    void setLocationRect(const Platform::Rect &rect);

    // Each overlay at most once: a second entry fails a soft assertion and is dropped.
    const VKTOverlayList &overlays() const { return m_overlays; }
    void setOverlays(const VKTOverlayList &overlays);
    const VKTOverlayList &selectedOverlays() const { return m_selectedOverlays; }
    void setSelectedOverlays(const VKTOverlayList &overlays);
    const VKTOverlayList &highlightedOverlays() const { return m_highlightedOverlays; }
    void setHighlightedOverlays(const VKTOverlayList &overlays);

    bool userInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool allowCreatingRectOverlays() const { return m_allowCreatingRectOverlays; }
    void setAllowCreatingRectOverlays(bool allow) { m_allowCreatingRectOverlays = allow; }
    bool allowCreatingTextOverlays() const { return m_allowCreatingTextOverlays; }
    void setAllowCreatingTextOverlays(bool allow) { m_allowCreatingTextOverlays = allow; }
    bool allowRemovingOverlays() const { return m_allowRemovingOverlays; }
    void setAllowRemovingOverlays(bool allow) { m_allowRemovingOverlays = allow; }
    bool allowFractions() const { return m_allowFractions; }
    void setAllowFractions(bool allow) { m_allowFractions = allow; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    // Handles are hidden while a mouse move or resize runs; leaving it updates at once.
    bool inResizeMode() const { return m_inResizeMode; }
    void setInResizeMode(bool inResizeMode);

    // Not owned. One destroyed before the view is forgotten: nothing is asked of it again, and
    // a gesture running when the data source goes is dropped without its closing steps.
    VKTOverlayViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTOverlayViewDelegate *delegate);
    VKTOverlayViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(VKTOverlayViewDataSource *dataSource);
    // Receives Shift-scrolling as zoom; not owned.
    VKTScrollWheelZoomable *zoomForwardingTarget() const { return m_zoomForwardingTarget; }
    void setZoomForwardingTarget(VKTScrollWheelZoomable *target)
    {
        m_zoomForwardingTarget = target;
    }

    // --- Geometry ------------------------------------------------------------------------

    Platform::Point convertPointFromLocation(const Platform::Point &point) const;
    Platform::Point convertPointToLocation(const Platform::Point &point) const;
    Platform::Rect convertRectFromLocation(const Platform::Rect &rect) const;
    Platform::Rect convertRectToLocation(const Platform::Rect &rect) const;
    void updateBounds();

    // --- Updates -------------------------------------------------------------------------

    void updateView();
    void updateOverlayViewForOverlay(VKTOverlay *overlay, bool selected, bool highlighted);
    void updateHandleViewsForOverlay(VKTOverlay *overlay);
    QList<Platform::View *> overlayViewsForOverlay(VKTOverlay *overlay) const;
    QList<Platform::View *> handleViewsForOverlay(VKTOverlay *overlay) const;
    void reloadOverlays();
    void reloadOverlay(VKTOverlay *overlay);
    // Whether a coalesced update is pending.
    bool isUpdateScheduled() const;

    // --- Questions -----------------------------------------------------------------------

    // The overlays whose area holds \a point (location coordinates), smallest area first.
    VKTOverlayList overlaysForLocationPoint(const Platform::Point &point) const;
    // The frames (view coordinates) of the drawing views of all text overlays.
    QList<Platform::Rect> textSelectionRects() const;
    // Moves the selected rect overlays by \a offset (location units); false when nothing moved.
    bool moveOverlayByOffset(const Platform::Point &offset);

    Platform::Rect rectForHandle(qint64 handle, VKTOverlay *overlay) const;
    qint64 handleIndexForOverlay(VKTOverlay *overlay, const Platform::Point &point) const;

    // --- Caret ---------------------------------------------------------------------------

    void startCaretTimer();
    void stopCaretTimer();
    void caretTimerFired();
    bool isCaretTimerRunning() const;
    const VKTOverlayList &caretOverlays() const { return m_caretOverlays; }

    // The container of the text overlay views while multiply blending is on.
    WZView *blendedViewsContainerView() const { return m_blendedViewsContainerView; }

    // --- Mouse ---------------------------------------------------------------------------
    //
    // A press is classified (double click, handle of a selected overlay, overlay, empty space)
    // and either changes the selection or starts a gesture that follows the drags until the
    // release. Command is Control here, Option is Alt: Shift or Control extends the selection,
    // Alt tries rectangles before text and, at the release, places the caret in a quotation.
    // The Qt handlers feed these; tests drive them directly (view coordinates).

    void mouseDownAt(const Platform::Point &viewPoint, int clickCount,
                     Qt::KeyboardModifiers modifiers);
    void mouseDraggedTo(const Platform::Point &viewPoint);
    void mouseUpAt(const Platform::Point &viewPoint, Qt::KeyboardModifiers modifiers);
    // Ends a running gesture as a release at its last point (grab loss, focus loss, hiding,
    // Escape). Nothing happens without one.
    void endGesture();
    bool isTrackingGesture() const { return m_gesture != nullptr; }
    bool createTextOverlayWithClickCount(const Platform::Point &locationPoint, int clickCount);
    bool createRectOverlayAtPoint(const Platform::Point &locationPoint);
    // The hover highlight for a point in view coordinates.
    void updateHighlightForViewPoint(const Platform::Point &viewPoint);
    // The text unit a multiple click selects: 2 clicks a word (1), 3 a sentence (3),
    // 4 a paragraph (4), 5 the document (6), 6 a word again, and so on.
    static quint64 textSelectionTypeForClickCount(int clickCount);
    QVariant selectionAnchor() const { return m_selectionAnchor; }
    Platform::Point lastCaretMouseDownPosition() const { return m_lastCaretMouseDownPosition; }
    bool caretIsPositionedByMouse() const { return m_caretIsPositionedByMouse; }

    // --- Keyboard, menu, drops ------------------------------------------------------------
    //
    // The actions "moveLeft:", "moveRight:", "moveUp:", "moveDown:" (1 location unit, 10 with
    // Shift held), "delete:", "deleteBackward:", "deleteForward:", "selectAll:" and
    // "deselectAll:" answer on the responder chain; what the view does not act on goes on to
    // the next responder (a beep when none takes it). Backspace and Delete send the two delete
    // commands.

    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    // The context menu for a press at \a viewPoint, after making what lies there the selection;
    // null for none (not owned).
    Platform::Menu *menuForViewPoint(const Platform::Point &viewPoint);
    VKTOverlay *dragTargetOverlay() const { return m_dragTargetOverlay.get(); }

    QObject *destinationObject() override { return this; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    void draggingEnded(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;
    // The drag's decisions for a dragging location in view coordinates.
    Platform::DragOperation dragUpdatedAt(const Platform::Point &viewPoint,
                                          const Platform::DraggingInfo &info);

    void viewWillUninstall() override;
    void viewDidMoveToWindow() override;
    void viewDidMoveToSuperview() override;
    void viewDidChangeBackingProperties() override;
    void setFlipped(bool flipped);

    struct Gesture;

Q_SIGNALS:
    // The running gesture is over (released, ended or dropped): isTrackingGesture() is false.
    void gestureDidEnd();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class VKTOverlayViewDataSource;
    friend class VKTOverlayViewDelegate;
    void forgetDataSource(VKTOverlayViewDataSource *dataSource);
    void forgetDelegate(VKTOverlayViewDelegate *delegate);
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change,
                                void *context) override;
    void scheduleUpdate();
    // The part of the view that shows, in view coordinates: its bounds, clipped by the
    // enclosing clip view's visible rectangle; the null rectangle when nothing of it shows.
    Platform::Rect visiblePart() const;
    // The shown region: the visible part widened by its own height above and below.
    Platform::Rect shownRegion() const;
    static Platform::Rect widenedByItsHeight(const Platform::Rect &visible);
    enum class RegionChange { Scrolled, Other };
    // When the shown region is no longer the one the last update used and an overlay left
    // without views may now meet it: updates now after a scroll that may bring one into the
    // visible part itself, else schedules the update.
    void shownRegionMayHaveChanged(RegionChange change);
    // Observes the bounds and frame of the enclosing clip view, when it changed.
    void followEnclosingClipView();
    // The nearest edges (view coordinates) of the rectangles of the overlays left without views
    // on each side of the region they were left out of: a region that reaches none of them
    // meets none of those overlays.
    struct OutsideEdges
    {
        double above;
        double below;
        double left;
        double right;
        OutsideEdges();
        void add(const Platform::Rect &rect, const Platform::Rect &region);
        bool mayMeet(const Platform::Rect &region) const;
    };
    // Fills \a rects with the overlay's rectangles in location coordinates (none without data
    // source, rect or range) and answers whether one meets \a region (view coordinates) or the
    // overlay is among \a tracked (those the running gesture changes); when not, adds its
    // rectangles to \a edges.
    bool isShown(VKTOverlay *overlay, const Platform::Rect &region, const VKTOverlayList &tracked,
                 QList<Platform::Rect> &rects, OutsideEdges *edges) const;
    static Platform::ClipView *enclosingClipView(const QWidget *view);
    void updateOverlayViews(VKTOverlay *overlay, bool selected, bool highlighted,
                            const QList<Platform::Rect> *locationRects);
    // Drops an overlay's drawing and handle views at once, hidden until the next full update.
    void hideViewsOfOverlay(VKTOverlay *overlay);
    // Where the views of a timestamp overlay are (would be) drawn, in location coordinates.
    std::vector<Platform::Rect> timestampFramesInLocation(VKTSynchroListEntryTextOverlay *overlay,
                                                          bool marked) const;
    void installActionHandlers();
    void moveSelection(double dx, double dy, const QString &action, QObject *sender);
    void deleteSelection(const QString &action, QObject *sender);
    void selectAll(QObject *sender);
    void deselectAll();
    void appendCreatedOverlay(const VKTOverlayPtr &overlay);
    VKTOverlayPtr firstOverlayAt(const Platform::Point &locationPoint,
                                 bool (VKTOverlay::*flag)() const) const;
    void applySelectionClick(const VKTOverlayPtr &hit, Qt::KeyboardModifiers modifiers,
                             const VKTOverlayList &selection);
    void startGesture(std::unique_ptr<Gesture> gesture);
    VKTOverlayPtr sharedOverlay(const VKTOverlay *overlay) const;
    void observeOverlay(VKTOverlay *overlay);
    void unobserveOverlay(VKTOverlay *overlay);
    bool isCaret(VKTOverlay *overlay) const;
    bool isInOverlays(const VKTOverlay *overlay) const;
    Platform::Size windowPointInUnits() const;
    double pixelsPerUnit() const;
    Platform::Rect drawnRectOfRectOverlay(VKTRectOverlay *overlay) const;
    void dropViews(const QList<Platform::View *> &views);
    void replaceSubviews(Platform::View *parent, const QList<Platform::View *> &views);
    void placeBlendingContainer();
    VKTOverlayList cutDown(const VKTOverlayList &list, bool selection) const;

    bool m_allowsMultiplyBlending = true;
    Platform::Rect m_locationRect;
    VKTOverlayList m_overlays;
    VKTOverlayList m_selectedOverlays;
    VKTOverlayList m_highlightedOverlays;
    bool m_userInteractionEnabled = true;
    bool m_allowCreatingRectOverlays = true;
    bool m_allowCreatingTextOverlays = false;
    bool m_allowRemovingOverlays = true;
    bool m_allowFractions = true;
    bool m_allowsMultipleSelection = false;
    bool m_inResizeMode = false;
    VKTOverlayViewDelegate *m_delegate = nullptr;
    VKTOverlayViewDataSource *m_dataSource = nullptr;
    VKTScrollWheelZoomable *m_zoomForwardingTarget = nullptr;
    VKTOverlayPtr m_dragTargetOverlay;
    Platform::DropTarget *m_dropTarget = nullptr;

    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    QHash<VKTWeakReferenceKey, QList<Platform::View *>> m_overlayViews;
    QHash<VKTWeakReferenceKey, QList<Platform::View *>> m_handleViews;
    VKTOverlayList m_caretOverlays;
    // Drawing views no overlay uses any more; they leave at the next full update.
    QList<Platform::View *> m_droppedViews;
    Platform::Size m_previousViewSize;
    // The shown region (view coordinates) the last full update made views for.
    Platform::Rect m_shownRegion;
    OutsideEdges m_outsideEdges;
    QPointer<Platform::ClipView> m_followedClipView;
    QList<quint64> m_clipViewObservations;
    std::shared_ptr<Platform::Timer> m_caretTimer;
    bool m_updatingViews = false;
    // The device pixels per view unit while a full update runs, else 0.
    double m_updatePixelsPerUnit = 0;
    QPointer<WZView> m_blendedViewsContainerView;

    // Shared so that a gesture ended from inside one of its own steps (a delegate callback that
    // moves the focus or hides the view) lives until that step returns.
    std::shared_ptr<Gesture> m_gesture;
    std::unique_ptr<Platform::ClickCounter> m_clickCounter;
    std::unique_ptr<Platform::MouseTrackingLoop> m_trackingLoop;
    QVariant m_selectionAnchor;
    Platform::Point m_lastCaretMouseDownPosition;
    bool m_caretIsPositionedByMouse = false;
};
