#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <QtGlobal>

#include <limits>
#include <optional>
#include <vector>

/*!
    \brief The overlay view's geometry as pure functions: location <-> view mapping, snapping to
    device pixels, handle squares, hit-test order, the keyboard-move clamp and the clamps of the
    rectangle gestures (create, move, resize).

    Location coordinates are the data source's for the whole document; view coordinates are the
    overlay view's bounds. \a unit is the size of one window point in view units, \a backingScale
    the window's device pixels per point; one view unit is thus backingScale / unit pixels.

    \note Pure functions, any thread.
*/
class VKTOverlayGeometry
{
public:
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();
    // Handles are this many window points square.
    static constexpr double HandleSize = 7;
    // Changes of the location rectangle smaller than this in every field are no change.
    static constexpr double LocationRectTolerance = 0.0001;

    // --- Mapping -------------------------------------------------------------------------

    // The bounds that make \a frame show exactly \a locationRect: (s.x L.x, s.y L.y, F.w, F.h)
    // with s = F / L per axis; an axis of zero extent in L uses F's extent as its scale.
    static Platform::Rect boundsForLocationRect(const Platform::Rect &locationRect,
                                                const Platform::Size &frameSize);
    static Platform::Point convertPointFromLocation(const Platform::Point &point,
                                                    const Platform::Rect &locationRect,
                                                    const Platform::Rect &bounds);
    static Platform::Point convertPointToLocation(const Platform::Point &point,
                                                  const Platform::Rect &locationRect,
                                                  const Platform::Rect &bounds);
    static Platform::Rect convertRectFromLocation(const Platform::Rect &rect,
                                                  const Platform::Rect &locationRect,
                                                  const Platform::Rect &bounds);
    static Platform::Rect convertRectToLocation(const Platform::Rect &rect,
                                                const Platform::Rect &locationRect,
                                                const Platform::Rect &bounds);

    enum class LocationRectChange { None, Origin, Size };
    // How far a new location rectangle differs from the old one, by LocationRectTolerance.
    static LocationRectChange locationRectChange(const Platform::Rect &oldRect,
                                                 const Platform::Rect &newRect);

    // --- Snapping ------------------------------------------------------------------------

    // Outward (rect overlays): minimum corner down, maximum corner up, in whole pixels.
    static Platform::Rect snapRectOutward(const Platform::Rect &rect, double pixelsPerUnit);
    // Inward (text and timestamp rectangles): minimum corner up, maximum corner down.
    static Platform::Rect snapRectInward(const Platform::Rect &rect, double pixelsPerUnit);
    // The nearest pixel centre (below 2 pixels per point), or pixel edge (from 2 on, where a
    // half point already is an edge), as the kit's view snapping answers.
    static Platform::Point snapPointToPixelCentre(const Platform::Point &point,
                                                  const Platform::Size &pixelsPerUnit,
                                                  double backingScale);

    // --- Handles -------------------------------------------------------------------------

    static Platform::Rect rectForRectHandleOfRect(const Platform::Rect &rect, bool left,
                                                  bool bottom, const Platform::Size &unit,
                                                  double backingScale);
    // Handle number 0 to 3 (0 smallest x and y, 1 largest x, 2 largest y, 3 both largest);
    // std::nullopt for another number.
    static std::optional<Platform::Rect> rectForRectHandle(qint64 handle,
                                                           const Platform::Rect &rect,
                                                           const Platform::Size &unit,
                                                           double backingScale);
    static Platform::Point pointForTextHandleOfRect(const Platform::Rect &rect, bool start,
                                                    bool flipped);
    static Platform::Rect rectForTextHandleOfRect(const Platform::Rect &rect, bool start,
                                                  bool flipped, const Platform::Size &unit,
                                                  double backingScale);
    // 0 in the start square, else 1 in the end square, else NotFound.
    static qint64 textHandleIndexForRect(const Platform::Rect &rect, const Platform::Point &point,
                                         bool flipped, const Platform::Size &unit,
                                         double backingScale);
    // The first of \a handleRects (in order) that is not empty and contains \a point; NotFound.
    static qint64 firstHandleContaining(const std::vector<Platform::Rect> &handleRects,
                                        const Platform::Point &point);

    // --- Hit testing ---------------------------------------------------------------------

    struct Hit
    {
        quint64 index; // of the overlay in the view's list
        double area;
    };
    // Smallest area first, the areas compared as 32-bit floats; equal areas keep their order.
    static void sortHitsByArea(std::vector<Hit> &hits);
    static double areaOfRects(const std::vector<Platform::Rect> &rects);
    static bool anyRectContains(const std::vector<Platform::Rect> &rects,
                                const Platform::Point &point);

    // --- Keyboard move -------------------------------------------------------------------

    struct MovedRect
    {
        Platform::Rect rect; // the overlay's rectangle in location coordinates
        // The bounds the data source gives for the rectangle's origin; none when it gives none.
        std::optional<Platform::Rect> bounds;
    };
    // The offset a keyboard move applies to the selected rectangles, clamped so that their
    // union stays inside the intersection of their bounds. std::nullopt when nothing moves: a
    // zero offset, no rectangle, bounds that share no area (rectangles on two pages), or an
    // offset clamped to zero.
    static std::optional<Platform::Point>
    clampedKeyboardOffset(const Platform::Point &offset, const std::vector<MovedRect> &rects);

    // --- Rectangle gestures --------------------------------------------------------------

    // Each coordinate to the nearest whole number (halves away from zero) unless fractions are
    // allowed.
    static Platform::Point roundedLocationPoint(const Platform::Point &point, bool allowFractions);
    // Each coordinate to the nearest value within the bounds.
    static Platform::Point clampPoint(const Platform::Point &point, const Platform::Rect &bounds);
    // The rectangle spanned by two points.
    static Platform::Rect rectSpannedBy(const Platform::Point &a, const Platform::Point &b);
    // The pointer of a group move, clamped so that the union \a unionRect, grabbed \a grab from
    // its origin, stays in \a bounds; where the union is larger than the bounds the maximum edge
    // wins.
    static Platform::Point clampedMovePoint(const Platform::Point &point,
                                            const Platform::Point &grab,
                                            const Platform::Rect &unionRect,
                                            const Platform::Rect &bounds);
    // The corner a drag of \a handle keeps fixed.
    static Platform::Point fixedCornerForHandle(qint64 handle, const Platform::Rect &rect);
    // One step of a corner drag: the rectangle from \a current with the pointer at \a point
    // (rounded, unclamped) and \a clamped (clamped into the bounds). Where the clamped pointer
    // sits on the fixed edge the extent is kept, or shrinks to one pixel against the bound the
    // pointer is pushed past.
    static Platform::Rect resizedRect(const Platform::Rect &current, const Platform::Point &fixed,
                                      const Platform::Point &point, const Platform::Point &clamped,
                                      const Platform::Size &pixel);

    // --- Timestamps ----------------------------------------------------------------------

    // Whether a rectangle of a timestamp's range can carry its view: not at (0, 0), height above
    // 0 and at most 100.
    static bool isUsableTimestampRect(const Platform::Rect &rect);
    // The frame of a timestamp view for caret rectangle \a caret: 7 left of the caret, reaching
    // the label's height (or 2) above it, at least 8 wide; \a labelSize when the time is shown.
    static Platform::Rect timestampFrame(const Platform::Rect &caret,
                                         const std::optional<Platform::Size> &labelSize);
};
