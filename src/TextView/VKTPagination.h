#pragma once

#include "Platform/Foundation/Rect.h"
#include "TextView/VKTVerticalExtent.h"

#include <QList>

#include <optional>

class QJsonValue;

/*!
    The cutting of a flowing text into pages that never cut through a line, from the vertical
    extents of its client rectangles. Lengths are in the page's top-down coordinates.

    \note Pure.
*/
namespace VKTPagination {

// The extents sorted (top, then bottom, ascending) and without equal neighbours.
QList<VKTVerticalExtent> normalizedExtents(QList<VKTVerticalExtent> extents);

// The extents of a page's client rectangles: an array of objects with "top" and "bottom" whose
// entry 0 (the whole document's rectangle) is skipped, normalised. An entry without both
// numbers is left out. Nothing when \a rects is not an array.
std::optional<QList<VKTVerticalExtent>> extentsOfClientRects(const QJsonValue &rects);

// The indexes of the extents from \a minIndex to \a maxIndex (the last one at most) that a
// horizontal line at \a y crosses (top < y < bottom). The search ends at the first extent that
// begins at or below the line. Nothing when minIndex > maxIndex or minIndex is past the list.
std::optional<QList<qsizetype>> crossingIndexes(const QList<VKTVerticalExtent> &extents, double y,
                                                qsizetype minIndex, qsizetype maxIndex);

// The pages of a text of height \a documentHeight (from 0) whose lines have the sorted
// \a extents, each page \a pageHeight high and \a pageWidth wide: a page ends above the
// highest line its lower edge would cut and the next page begins at that line; a page whose
// cut line is crossed by a line that reaches further down is extended to that line's bottom.
// Where no line starts inside the page (a line taller than a page), the page ends at its
// lower edge. Slices thinner than half a unit are no pages. No pages for a page height that
// is not positive.
QList<Platform::Rect> paginate(const QList<VKTVerticalExtent> &extents, double documentHeight,
                               double pageHeight, double pageWidth);

} // namespace VKTPagination
