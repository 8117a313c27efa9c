#pragma once

#include "Platform/Foundation/Rect.h"
#include "TextView/VKTVerticalExtent.h"

#include <QList>

/*!
    The arithmetic of printing a document beside its coding margin, without widgets: the print
    settings' limits, the margins taken from the printer's imageable area, the widths of the
    document and margin columns at a zoom, where a fixed page (a PDF page, an image, a map
    picture) stands on the sheet, and the cutting of a flowing text into pages that never cut
    through a line.

    Lengths are points. Sheet coordinates run top-down from the paper's upper left corner, as the
    painter of a print draws.

    \note Pure.
*/
namespace VKTPrintMetrics {

// The margin column's default share of the usable width, and the largest share it may take
// (the document column always keeps a tenth).
inline constexpr double DefaultRelativeMarginWidth = 0.25;
inline constexpr double MaximumRelativeMarginWidth = 0.9;
// The margin column of a fixed page prints at this share of the panel's scale.
inline constexpr double PagedMarginScale = 0.75;

// Clamped to 0 … 0.9; a value that is not a number becomes 0.9.
double clampedRelativeMarginWidth(double width);
// A zoom that is not a positive finite number becomes 1.0.
double sanitizedDocumentZoom(double zoom);

struct Margins
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;

    friend constexpr bool operator==(const Margins &, const Margins &) = default;
};

// The margins equal to the printer's unprintable border: an imageable width (height) larger
// than the paper's counts as the paper's from 0. \a imageable is in top-down paper
// coordinates.
Margins marginsForImageableBounds(const Platform::Size &paper, const Platform::Rect &imageable);

// The usable part of the sheet: (left, top, paper width − left − right, paper height − top −
// bottom), top-down.
Platform::Rect contentRect(const Platform::Size &paper, const Margins &margins);

// The two columns of a flowing document at zoom \a zoom: the content rectangle in view units
// (divided by the zoom), the margin's share of its width and the document's rest, each rounded
// to a whole number (halves away from zero).
struct Columns
{
    Platform::Rect scaledContentRect;
    double documentWidth = 0;
    double marginWidth = 0;
};
Columns columnsFor(const Platform::Rect &contentRect, double zoom, double relativeMarginWidth);

// Where a fixed page of box \a box stands on a sheet of \a pageRect (top-down), with the
// margins of the print info (in landscape the top and bottom ones count as horizontal, the left
// and right ones as vertical): it is scaled to fit the document's share (1 − relative margin
// width) of the printable width or the printable height, whichever is smaller, times the
// panel's scale, and centred vertically in the printable height.
struct PagePlacement
{
    double printableWidth = 0; // W
    double printableHeight = 0; // H
    double horizontalMargins = 0;
    double verticalMargins = 0;
    double documentWidth = 0; // D, the width left for the document column
    double scale = 0; // s
    double freeHeight = 0; // F = H − box height × s
};
PagePlacement placePage(const Platform::Rect &pageRect, const Margins &margins, bool landscape,
                        double relativeMarginWidth, const Platform::Rect &box,
                        double scalingFactor);

// The vertical extents of a text's lines, sorted and without equal neighbours (the first one,
// the whole document's, is not a line and is left out by the caller).
QList<VKTVerticalExtent> normalizedExtents(QList<VKTVerticalExtent> extents);

// The pages of a text of height \a documentHeight (top-down, from 0) whose lines have the
// sorted \a extents, each page \a pageHeight high and \a pageWidth wide: a page ends above the
// highest line its lower edge would cut and the next page begins at that line; a page whose
// cut line is crossed by a line that reaches further down is extended to that line's bottom.
// Where no line starts inside the page (a line taller than a page), the page ends at its
// lower edge. Slices thinner than half a point are no pages. No pages for a page height that
// is not positive.
QList<Platform::Rect> paginate(const QList<VKTVerticalExtent> &extents, double documentHeight,
                               double pageHeight, double pageWidth);

} // namespace VKTPrintMetrics
