/*
 * Does the arithmetic for showing, hitting, moving and resizing overlays, as functions that keep
 * no state. Conversions map between location and view coordinates through a location rectangle and
 * matching bounds, which boundsForLocationRect() supplies. Handle rectangles are built from a
 * corner, nudged inwards, snapped to pixels and then used for hit tests. For a corner drag,
 * fixedCornerForHandle() gives the corner that stays and resizedRect() the new rectangle, so both
 * must agree with the handle numbering in rectForRectHandle().
 */
#include "Margin/VKTOverlayGeometry.h"

#include <algorithm>
#include <cmath>

using Platform::Point;
using Platform::Rect;
using Platform::Size;

namespace {

double clampValue(double value, double low, double high)
{
    // The upper limit is applied last, so it wins if low is greater than high.
    return std::min(std::max(value, low), high);
}

} // namespace

Rect VKTOverlayGeometry::boundsForLocationRect(const Rect &locationRect, const Size &frameSize)
{
    // The origin is scaled by the same factors as the size: location (10, 20, 100, 50) in a 200 x
    // 100 frame gives bounds (20, 40, 200, 100). A zero extent counts as 1 unit, which avoids the
    // division.
    const double sx = locationRect.size.width != 0 ? frameSize.width / locationRect.size.width
                                                   : frameSize.width;
    const double sy = locationRect.size.height != 0 ? frameSize.height / locationRect.size.height
                                                    : frameSize.height;
    return Rect(sx * locationRect.origin.x, sy * locationRect.origin.y, frameSize.width,
                frameSize.height);
}

Point VKTOverlayGeometry::convertPointFromLocation(const Point &point, const Rect &locationRect,
                                                   const Rect &bounds)
{
    const Rect &l = locationRect;
    if (l.size.width == 0)
        return bounds.origin;
    // A zero height gives the factor 0, not a division by zero.
    const double fy = l.size.height != 0 ? bounds.size.height / l.size.height : 0;
    // With the location and bounds of that example, x = 30 becomes (30 - 10) * 200 / 100 + 20 =
    // 60.
    return Point((point.x - l.origin.x) * bounds.size.width / l.size.width + bounds.origin.x,
                 (point.y - l.origin.y) * fy + bounds.origin.y);
}

Point VKTOverlayGeometry::convertPointToLocation(const Point &point, const Rect &locationRect,
                                                 const Rect &bounds)
{
    // Scales without any origin shift. This reverses convertPointFromLocation() only if the bounds
    // origin is the scaled location origin, as boundsForLocationRect() makes it: x = 60 goes back
    // to 60 * 100 / 200 = 30.
    if (bounds.size.width == 0)
        return Point();
    const double fy = bounds.size.height != 0 ? locationRect.size.height / bounds.size.height : 0;
    return Point(point.x * locationRect.size.width / bounds.size.width, point.y * fy);
}

Rect VKTOverlayGeometry::convertRectFromLocation(const Rect &rect, const Rect &locationRect,
                                                 const Rect &bounds)
{
    // Like the point conversion to locations, this only scales and relies on bounds whose origin
    // is already scaled. A zero width gives a default Rect, a zero height flattens the result.
    if (locationRect.size.width == 0)
        return Rect();
    const double fx = bounds.size.width / locationRect.size.width;
    const double fy
        = locationRect.size.height != 0 ? bounds.size.height / locationRect.size.height : 0;
    return Rect(rect.origin.x * fx, rect.origin.y * fy, rect.size.width * fx,
                rect.size.height * fy);
}

Rect VKTOverlayGeometry::convertRectToLocation(const Rect &rect, const Rect &locationRect,
                                               const Rect &bounds)
{
    // The divisor is now the bounds, so the zero checks move to them as well.
    if (bounds.size.width == 0)
        return Rect();
    const double fx = locationRect.size.width / bounds.size.width;
    const double fy = bounds.size.height != 0 ? locationRect.size.height / bounds.size.height : 0;
    return Rect(rect.origin.x * fx, rect.origin.y * fy, rect.size.width * fx,
                rect.size.height * fy);
}

VKTOverlayGeometry::LocationRectChange VKTOverlayGeometry::locationRectChange(const Rect &oldRect,
                                                                              const Rect &newRect)
{
    // Each component is compared on its own, the tolerance included. NaN is never near anything
    // and so counts as a change.
    auto near = [](double a, double b) { return std::abs(a - b) <= LocationRectTolerance; };
    const bool sameSize = near(oldRect.size.width, newRect.size.width)
        && near(oldRect.size.height, newRect.size.height);
    const bool sameOrigin
        = near(oldRect.origin.x, newRect.origin.x) && near(oldRect.origin.y, newRect.origin.y);
    // A size change is reported even when the origin moved too, so Origin means that the size
    // stayed the same.
    if (!sameSize)
        return LocationRectChange::Size;
    return sameOrigin ? LocationRectChange::None : LocationRectChange::Origin;
}

Rect VKTOverlayGeometry::snapRectOutward(const Rect &rect, double pixelsPerUnit)
{
    const double k = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    // floor and ceil below take the origin for the lower edge, so a negative size has to be turned
    // round first.
    const Rect r = rect.standardized();
    // Snaps the edges, not the size: at 2 pixels per unit, 1.2 to 3.3 becomes 1.0 to 3.5.
    const double x0 = std::floor(r.origin.x * k) / k;
    const double y0 = std::floor(r.origin.y * k) / k;
    const double x1 = std::ceil((r.origin.x + r.size.width) * k) / k;
    const double y1 = std::ceil((r.origin.y + r.size.height) * k) / k;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect VKTOverlayGeometry::snapRectInward(const Rect &rect, double pixelsPerUnit)
{
    const double k = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    const Rect r = rect.standardized();
    // The reverse rounding: at 2 pixels per unit, 1.2 to 3.3 becomes 1.5 to 3.0, while 1.1 to 1.3
    // would end at 1.0 before its start at 1.5 and gets the width 0.
    const double x0 = std::ceil(r.origin.x * k) / k;
    const double y0 = std::ceil(r.origin.y * k) / k;
    const double x1 = std::floor((r.origin.x + r.size.width) * k) / k;
    const double y1 = std::floor((r.origin.y + r.size.height) * k) / k;
    // A rectangle narrower than a pixel collapses onto its snapped start instead of turning over.
    return Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}

Point VKTOverlayGeometry::snapPointToPixelCentre(const Point &point, const Size &pixelsPerUnit,
                                                 double backingScale)
{
    // Below a backing scale of 2 the result lies on a half pixel (3.2 becomes 3.5), from 2 upwards
    // on a whole one (3.2 becomes 3).
    const bool halfPoints = backingScale < 2;
    auto snap = [&](double c, double k) {
        // Written as a negation so that NaN falls back to 1 as well as zero and negative factors.
        if (!(k > 0))
            k = 1;
        const double pixels = c * k;
        return (halfPoints ? std::round(pixels + 0.5) - 0.5 : std::round(pixels)) / k;
    };
    return Point(snap(point.x, pixelsPerUnit.width), snap(point.y, pixelsPerUnit.height));
}

namespace {

Rect handleSquareAround(Point centre, const Size &unit, double backingScale)
{
    const double scale = backingScale > 0 ? backingScale : 1;
    // Pixels per coordinate unit: a unit of 0.5 at scale 2 gives 4. Multiplying by the unit below
    // keeps the handle's size on screen independent of the zoom.
    const Size pixels(unit.width > 0 ? scale / unit.width : scale,
                      unit.height > 0 ? scale / unit.height : scale);
    // The centre is snapped before the square is built, so the square's size is not changed by
    // rounding.
    const Point c = VKTOverlayGeometry::snapPointToPixelCentre(centre, pixels, scale);
    const double half = VKTOverlayGeometry::HandleSize / 2;
    return Rect(c.x - half * unit.width, c.y - half * unit.height,
                VKTOverlayGeometry::HandleSize * unit.width,
                VKTOverlayGeometry::HandleSize * unit.height);
}

} // namespace

Rect VKTOverlayGeometry::rectForRectHandleOfRect(const Rect &rect, bool left, bool bottom,
                                                 const Size &unit, double backingScale)
{
    // The centre lies half a unit inside the corner. Here bottom means minY; the orientation of
    // the view is not considered.
    const Point centre(left ? rect.minX() + unit.width / 2 : rect.maxX() - unit.width / 2,
                       bottom ? rect.minY() + unit.height / 2 : rect.maxY() - unit.height / 2);
    return handleSquareAround(centre, unit, backingScale);
}

std::optional<Rect> VKTOverlayGeometry::rectForRectHandle(qint64 handle, const Rect &rect,
                                                          const Size &unit, double backingScale)
{
    // Bit 0 of the number selects maxX and bit 1 selects maxY. fixedCornerForHandle() has to
    // return the opposite corner for the same number.
    switch (handle) {
    case 0:
        return rectForRectHandleOfRect(rect, true, true, unit, backingScale);
    case 1:
        return rectForRectHandleOfRect(rect, false, true, unit, backingScale);
    case 2:
        return rectForRectHandleOfRect(rect, true, false, unit, backingScale);
    case 3:
        return rectForRectHandleOfRect(rect, false, false, unit, backingScale);
    default:
        return std::nullopt;
    }
}

Point VKTOverlayGeometry::pointForTextHandleOfRect(const Rect &rect, bool start, bool flipped)
{
    const double x = start ? rect.minX() : rect.maxX();
    // Puts the start at the top left and the end at the bottom right on screen: flipped, the start
    // is at minY and the end at maxY; unflipped, the other way round.
    const double y = flipped == start ? rect.minY() : rect.maxY();
    return Point(x, y);
}

Rect VKTOverlayGeometry::rectForTextHandleOfRect(const Rect &rect, bool start, bool flipped,
                                                 const Size &unit, double backingScale)
{
    const Point p = pointForTextHandleOfRect(rect, start, flipped);
    // Half a window point inwards: the start right and down on screen, the end left and up.
    const double dx = start ? unit.width / 2 : -unit.width / 2;
    // The y step that leads down on screen, which is positive only in flipped coordinates.
    const double down = flipped ? unit.height / 2 : -unit.height / 2;
    const double dy = start ? down : -down;
    return handleSquareAround(Point(p.x + dx, p.y + dy), unit, backingScale);
}

qint64 VKTOverlayGeometry::textHandleIndexForRect(const Rect &rect, const Point &point,
                                                  bool flipped, const Size &unit,
                                                  double backingScale)
{
    // The start is tested first, so it wins where the two handles overlap on a small rectangle.
    if (rectForTextHandleOfRect(rect, true, flipped, unit, backingScale).contains(point))
        return 0;
    if (rectForTextHandleOfRect(rect, false, flipped, unit, backingScale).contains(point))
        return 1;
    return NotFound;
}

qint64 VKTOverlayGeometry::firstHandleContaining(const std::vector<Rect> &handleRects,
                                                 const Point &point)
{
    for (std::size_t i = 0; i < handleRects.size(); ++i) {
        // An empty rectangle is passed over but keeps its place, so the index returned still
        // matches the caller's list.
        if (!handleRects[i].isEmpty() && handleRects[i].contains(point))
            return qint64(i);
    }
    return NotFound;
}

void VKTOverlayGeometry::sortHitsByArea(std::vector<Hit> &hits)
{
    // Smallest first, so a small overlay inside a large one comes before it. Comparing as float
    // makes nearly equal areas tie, such as 16777216 and 16777217, and ties keep their earlier
    // order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit &a, const Hit &b) { return float(a.area) < float(b.area); });
}

double VKTOverlayGeometry::areaOfRects(const std::vector<Rect> &rects)
{
    // A plain sum: parts where rectangles overlap count more than once.
    double area = 0;
    for (const Rect &r : rects)
        area += r.width() * r.height();
    return area;
}

bool VKTOverlayGeometry::anyRectContains(const std::vector<Rect> &rects, const Point &point)
{
    return std::any_of(rects.begin(), rects.end(),
                       [&](const Rect &r) { return r.contains(point); });
}

std::optional<Point> VKTOverlayGeometry::clampedKeyboardOffset(const Point &offset,
                                                               const std::vector<MovedRect> &rects)
{
    // An empty result means there is nothing to move, so the caller needs no zero check.
    if ((offset.x == 0 && offset.y == 0) || rects.empty())
        return std::nullopt;
    double dx = offset.x;
    double dy = offset.y;
    std::optional<Rect> limit;
    // The group must stay inside the area common to the bounds given. Rectangles without bounds
    // add no limit, and if none has bounds the offset is returned unclamped.
    for (const MovedRect &moved : rects) {
        if (!moved.bounds)
            continue;
        limit = limit ? limit->intersected(*moved.bounds) : *moved.bounds;
    }
    if (limit) {
        // Rectangles whose bounds share no area (on two pages) cannot move together: clamping
        // into the empty intersection would drag them to its origin.
        if (limit->isEmpty())
            return std::nullopt;
        // The group is clamped as one rectangle, which keeps the distances between its members.
        Rect u;
        for (const MovedRect &moved : rects)
            u = u.united(moved.rect);
        // A group from 10 to 40 within 0 to 50 that is asked to move by 20 would end at 60, so dx
        // becomes 50 - 40 = 10.
        if (u.minX() + dx < limit->minX())
            dx = limit->minX() - u.minX();
        else if (u.maxX() + dx > limit->maxX())
            dx = limit->maxX() - u.maxX();
        if (u.minY() + dy < limit->minY())
            dy = limit->minY() - u.minY();
        else if (u.maxY() + dy > limit->maxY())
            dy = limit->maxY() - u.maxY();
        // The group already touches the edge it was pushed against.
        if (dx == 0 && dy == 0)
            return std::nullopt;
    }
    return Point(dx, dy);
}

Point VKTOverlayGeometry::roundedLocationPoint(const Point &point, bool allowFractions)
{
    if (allowFractions)
        return point;
    // std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return Point(std::round(point.x), std::round(point.y));
}

Point VKTOverlayGeometry::clampPoint(const Point &point, const Rect &bounds)
{
    // The edges count as inside, so a point may come to lie exactly on maxX or maxY.
    return Point(clampValue(point.x, bounds.minX(), bounds.maxX()),
                 clampValue(point.y, bounds.minY(), bounds.maxY()));
}

Rect VKTOverlayGeometry::rectSpannedBy(const Point &a, const Point &b)
{
    // The corners may come in any order; equal points give a rectangle of size zero.
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

Point VKTOverlayGeometry::clampedMovePoint(const Point &point, const Point &grab,
                                           const Rect &unionRect, const Rect &bounds)
{
    // The grab is the pointer's offset from the group's origin, so p - grab is where that origin
    // would go. With bounds 0 to 100, a width of 30 and a grab of 5, a pointer at 90 would end the
    // group at 115; it is set to 75, which puts the origin at 70.
    Point p = point;
    if (p.x - grab.x < bounds.minX())
        p.x = bounds.minX() + grab.x;
    // Runs after the lower check and uses its result, so a group wider than the bounds ends up
    // aligned with maxX.
    if (p.x - grab.x + unionRect.width() > bounds.maxX())
        p.x = bounds.maxX() - unionRect.width() + grab.x;
    if (p.y - grab.y < bounds.minY())
        p.y = bounds.minY() + grab.y;
    if (p.y - grab.y + unionRect.height() > bounds.maxY())
        p.y = bounds.maxY() - unionRect.height() + grab.y;
    return p;
}

Point VKTOverlayGeometry::fixedCornerForHandle(qint64 handle, const Rect &rect)
{
    switch (handle) {
    case 0:
        return Point(rect.maxX(), rect.maxY());
    case 1:
        return Point(rect.minX(), rect.maxY());
    case 2:
        return Point(rect.maxX(), rect.minY());
    // Handle 3 and also any unknown number, where rectForRectHandle() returns nothing instead.
    default:
        return Point(rect.minX(), rect.minY());
    }
}

namespace {

// One axis of a corner drag: the extent from the fixed edge to the clamped pointer, or, with the
// clamped pointer on the fixed edge, the kept extent or one pixel against the bound pushed past.
void resizeAxis(double &origin, double &extent, double fixed, double point, double clamped,
                double pixel)
{
    // The pointer may cross the fixed edge: with fixed 40 and clamped 60 the extent becomes 40 to
    // 60, on the other side.
    if (clamped != fixed) {
        origin = std::min(clamped, fixed);
        extent = std::abs(clamped - fixed);
    } else if (extent > pixel) {
        // Fixed and clamped at 40 with an extent from 10 to 40: a pointer at 45 leaves one pixel,
        // 39 to 40. The origin must be moved before the extent is overwritten. A pointer exactly
        // on the edge keeps the old extent.
        if (point > clamped) {
            origin = origin + extent - pixel;
            extent = pixel;
        } else if (point < clamped) {
            extent = pixel;
        }
    }
}

} // namespace

Rect VKTOverlayGeometry::resizedRect(const Rect &current, const Point &fixed, const Point &point,
                                     const Point &clamped, const Size &pixel)
{
    // Starts from the current rectangle, because an axis whose pointer sits on the fixed edge may
    // keep its extent. The axes are independent of each other.
    Rect r = current.standardized();
    resizeAxis(r.origin.x, r.size.width, fixed.x, point.x, clamped.x, pixel.width);
    resizeAxis(r.origin.y, r.size.height, fixed.y, point.y, clamped.y, pixel.height);
    return r;
}

bool VKTOverlayGeometry::isUsableTimestampRect(const Rect &rect)
{
    // Only an origin of exactly (0, 0) is refused; one zero coordinate is fine. The width is not
    // looked at, and a NaN height fails both comparisons.
    if (rect.origin.x == 0 && rect.origin.y == 0)
        return false;
    return rect.size.height > 0 && rect.size.height <= 100;
}

Rect VKTOverlayGeometry::timestampFrame(const Rect &caret, const std::optional<Size> &labelSize)
{
    // A 40 x 12 label over a caret at (100, 200) of height 16 gives the frame (93, 188, 42, 28).
    // Without a label the frame is 14 wide, 7 to either side of the caret's x.
    const double w = labelSize ? labelSize->width + 2 : 14;
    const double e = labelSize ? labelSize->height : 2;
    // A width that is not a number falls back to the minimum of 8.
    const double width = std::isnan(w) ? 8 : std::max(8.0, w);
    return Rect(caret.origin.x - 7, caret.origin.y - e, width, caret.size.height + e);
}
