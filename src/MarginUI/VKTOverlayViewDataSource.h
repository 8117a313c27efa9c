#pragma once

#include "Platform/AppKit/DragOperation.h"
#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"

#include <QList>
#include <QVariant>

#include <optional>

class VKTOverlay;
class VKTOverlayView;

namespace Platform {
class DraggingInfo;
class Menu;
} // namespace Platform

/*!
    \brief What an overlay view asks its owner about the document's geometry.

    Ranges, positions and rect objects are the owner's own values (the text view boxes natural
    ranges and positions; the paged editors box a page with a rectangle); the view only stores
    them in overlays and hands them back, and compares positions with == (a type of the owner's
    own needs an operator== declared with it). An invalid QVariant means "none". Points and
    rectangles are in location coordinates (the document's).

    Every member has a default body. An owner that shows rect overlays must answer
    overlayRectForRect() and rectForOverlayRect(); one that shows text or timestamp overlays
    overlayRectsForRange(), startPositionForRange(), endPositionForRange() and
    rangeFromStartPosition(). boundsForRectOverlayForPoint() answers std::nullopt by default,
    which stands for "no bounds at all" (the view then neither clamps nor enables select all on
    it); an owner that has bounds answers them, the zero rectangle where there are none.

    A data source destroyed before its views is forgotten by them: they ask nothing of it
    again, and a gesture running in one of them is dropped without its closing steps.

    \note Main thread only.
*/
class VKTOverlayViewDataSource
{
public:
    VKTOverlayViewDataSource() = default;
    // A copy is the data source of no view.
    VKTOverlayViewDataSource(const VKTOverlayViewDataSource &) { }
    VKTOverlayViewDataSource &operator=(const VKTOverlayViewDataSource &) { return *this; }
    virtual ~VKTOverlayViewDataSource();

    // Whether the owner answers rangeOfTextOverlayForPoint() (a text document) and
    // boundsForRectOverlayForPoint() (pages or images): they enable select all. Both default to
    // false; an owner that answers the question says so here too.
    virtual bool answersTextUnits() const { return false; }
    virtual bool answersBounds() const { return false; }

    // --- Rect overlays --------------------------------------------------------------------

    // The area a rect overlay at \a point must stay within (the page under it).
    virtual std::optional<Platform::Rect>
    boundsForRectOverlayForPoint(VKTOverlayView *view, const Platform::Point &point);
    // The rect object of a new rect overlay made by a multiple click at \a point (the image
    // under it), or none.
    virtual QVariant rectOfRectOverlayForPoint(VKTOverlayView *view, const Platform::Point &point);
    // The rectangle of a rect object.
    virtual Platform::Rect overlayRectForRect(VKTOverlayView *view, const QVariant &rect);
    // The rect object for a rectangle.
    virtual QVariant rectForOverlayRect(VKTOverlayView *view, const Platform::Rect &rect);

    // --- Text and timestamp overlays ------------------------------------------------------

    // The line rectangles of \a range in reading order; for a collapsed range the caret
    // rectangle. \a affinity is the overlay's (0 upstream, 1 downstream at a line wrap).
    virtual QList<Platform::Rect> overlayRectsForRange(VKTOverlayView *view, const QVariant &range,
                                                       quint64 affinity);
    // The order of two positions: negative, 0 or positive as \a a lies before, at or after \a b.
    // By default the variants' own order (numbers by value).
    virtual int comparePositions(VKTOverlayView *view, const QVariant &a, const QVariant &b);
    // The text position nearest \a point, or none; a number holding NotFound also means none.
    virtual QVariant positionForRangeFromPoint(VKTOverlayView *view, const Platform::Point &point);
    virtual QVariant startPositionForRange(VKTOverlayView *view, const QVariant &range);
    virtual QVariant endPositionForRange(VKTOverlayView *view, const QVariant &range);
    // The range between two positions given in either order; equal positions give a collapsed
    // range.
    virtual QVariant rangeFromStartPosition(VKTOverlayView *view, const QVariant &start,
                                            const QVariant &end);
    // The text unit around \a point: \a type 1 word, 2 line, 3 sentence, 4 paragraph,
    // 5 chapter, 6 the whole document.
    virtual QVariant rangeOfTextOverlayForPoint(VKTOverlayView *view, const Platform::Point &point,
                                                quint64 type);
    // The end of the current selection a shift-click keeps; none by default.
    virtual QVariant selectionAnchorForMousePosition(VKTOverlayView *view,
                                                     const QVariant &position);
    virtual quint64 selectionAffinityForOverlayView(VKTOverlayView *view);
    // The range to apply when a text handle is dragged or a timestamp moved; \a proposed by
    // default, none to leave that step without effect.
    virtual QVariant validRange(VKTOverlayView *view, const QVariant &proposed,
                                VKTOverlay *overlay);

    // --- Drops and menus ------------------------------------------------------------------

    // Whether a drag over \a overlay may drop there (0: no).
    virtual Platform::DragOperation
    validateDrop(VKTOverlayView *view, const Platform::DraggingInfo &info, VKTOverlay *overlay);
    virtual bool acceptDrop(VKTOverlayView *view, const Platform::DraggingInfo &info,
                            VKTOverlay *overlay);
    // The context menu for the clicked overlay (null: none); the view does not own it.
    virtual Platform::Menu *menuForOverlay(VKTOverlayView *view, VKTOverlay *overlay);

private:
    friend class VKTOverlayView;
    // The views that use this object; its destructor makes them forget it.
    QList<VKTOverlayView *> m_usingViews;
};
