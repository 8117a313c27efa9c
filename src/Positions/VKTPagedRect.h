#pragma once

#include "Positions/VKTComparisonResult.h"

#include "Platform/Foundation/Rect.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

/*!
    \brief A rectangle on a page: the page index (0 is the first page) and a rectangle in that
    page's coordinates, with the platform's rectangle geometry (Platform::Rect: negative sizes
    standardised, touching rectangles do not intersect, the union skips empty rectangles).

    A plain structure passed by value.
*/
struct VKTPagedRect
{
    quint64 pageIndex = 0;
    Platform::Rect rect;
};

// The type encoding of a boxed paged rectangle.
inline constexpr char VKTPagedRectEncoding[] = "{_VKTPagedRect=Q{CGRect={CGPoint=dd}{CGSize=dd}}}";

[[nodiscard]] inline VKTPagedRect VKTPagedRectMake(quint64 pageIndex, const Platform::Rect &rect)
{
    return { pageIndex, rect };
}

// The rectangle's width and height are both 0.
bool VKTPagedRectIsEmpty(const VKTPagedRect &p);
// The same page and equal rectangles.
bool VKTPagedRectEquals(const VKTPagedRect &a, const VKTPagedRect &b);
inline bool operator==(const VKTPagedRect &a, const VKTPagedRect &b)
{
    return VKTPagedRectEquals(a, b);
}
// h = 31 × pageIndex + 961, then h + x, 31 × h + y, 31 × h + width, 31 × h + height of the
// standardised rectangle, each sum taken in doubles and truncated back to an unsigned whole
// number (a negative sum wraps modulo 2^64, NaN and the infinities give 0).
quint64 VKTPagedRectHash(const VKTPagedRect &p);
// The same page and a's rectangle contains b's.
bool VKTPagedRectEncloses(const VKTPagedRect &a, const VKTPagedRect &b);
// On the same page, intersecting: with equal origin y, b starts right of a's origin and before
// a's right edge; otherwise b's origin y lies above a's origin y and below a's top.
bool VKTPagedRectOverlapsAtStart(const VKTPagedRect &a, const VKTPagedRect &b);
// On the same page, intersecting: when a's origin y is b's top, b's right edge lies inside a's
// x extent; otherwise b's top lies above a's origin y and below a's top.
bool VKTPagedRectOverlapsAtEnd(const VKTPagedRect &a, const VKTPagedRect &b);
// Other pages: (NotFound, NotFound); intersecting: (-2, 0); otherwise (-3, gap) with the
// straight-line gap between the two, rounded to a whole number.
VKTComparisonResult VKTPagedRectDistanceTo(const VKTPagedRect &a, const VKTPagedRect &b);

// "{page=%li, rect={{x, y}, {w, h}}}".
QString NSStringFromVKTPagedRect(const VKTPagedRect &p);

Q_DECLARE_METATYPE(VKTPagedRect)

// The boxed form; unboxing does not check the type (another value answers the zero rectangle
// on page 0).
namespace VKTPagedRectBoxing {
QVariant valueWithPagedRect(const VKTPagedRect &p);
VKTPagedRect pagedRectValue(const QVariant &value);
} // namespace VKTPagedRectBoxing

// The gap of two rectangles on one page: dx = minX(b) - maxX(a) when that is not negative, else
// the larger of 0 and minX(a) - maxX(b), dy likewise; the square root of dx² + dy² narrowed to
// single precision and rounded half away from zero. Shared with the legacy rectangles.
quint64 VKTRectGap(const Platform::Rect &a, const Platform::Rect &b);
