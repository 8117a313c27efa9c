/*
 * Turns paper, margin and zoom numbers into positions for printing. The functions keep no state: a
 * sheet's margins feed contentRect(), whose result columnsFor() splits into two columns for
 * flowing text, while placePage() fits a page of fixed size straight from the sheet and its
 * margins. Both bring the margin share into range first, so callers may pass raw settings. Sorting
 * the line extents and cutting pages is handed on to VKTPagination.
 */
#include "Editors/VKTPrintMetrics.h"

#include "TextView/VKTPagination.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VKTPrintMetrics {

double clampedRelativeMarginWidth(double width)
{
    // Tested first because std::clamp hands NaN back unchanged: its comparisons with NaN are all
    // false.
    if (std::isnan(width))
        return MaximumRelativeMarginWidth;
    return std::clamp(width, 0.0, MaximumRelativeMarginWidth);
}

double sanitizedDocumentZoom(double zoom)
{
    return std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
}

Margins marginsForImageableBounds(const Platform::Size &paper, const Platform::Rect &imageable)
{
    double x = imageable.origin.x;
    double y = imageable.origin.y;
    double width = imageable.size.width;
    double height = imageable.size.height;
    // Each axis is corrected on its own. On paper 600 wide, an imageable x of -10 with width 620
    // becomes 0 and 600, so both side margins are 0; x 20 with width 560 gives 20 on each side.
    if (width > paper.width) {
        x = 0;
        width = paper.width;
    }
    if (height > paper.height) {
        y = 0;
        height = paper.height;
    }
    Margins margins;
    margins.left = x;
    margins.right = paper.width - x - width;
    margins.top = y;
    margins.bottom = paper.height - y - height;
    return margins;
}

Platform::Rect contentRect(const Platform::Size &paper, const Margins &margins)
{
    return { margins.left, margins.top, paper.width - margins.left - margins.right,
             paper.height - margins.top - margins.bottom };
}

Columns columnsFor(const Platform::Rect &content, double zoom, double relativeMarginWidth)
{
    const double z = sanitizedDocumentZoom(zoom);
    const double r = clampedRelativeMarginWidth(relativeMarginWidth);
    Columns columns;
    columns.scaledContentRect = Platform::Rect(content.origin.x / z, content.origin.y / z,
                                               content.size.width / z, content.size.height / z);
    const double margin = r * columns.scaledContentRect.size.width;
    // std::round takes halves away from zero.
    columns.marginWidth = std::round(margin);
    // Subtracts the unrounded margin, so the two widths need not add up to the content's: 450 at a
    // share of 0.25 gives 112.5 and 337.5, rounded to 113 and 338.
    columns.documentWidth = std::round(columns.scaledContentRect.size.width - margin);
    return columns;
}

PagePlacement placePage(const Platform::Rect &pageRect, const Margins &margins, bool landscape,
                        double relativeMarginWidth, const Platform::Rect &box, double scalingFactor)
{
    PagePlacement placement;
    placement.horizontalMargins
        = landscape ? margins.top + margins.bottom : margins.left + margins.right;
    placement.verticalMargins
        = landscape ? margins.left + margins.right : margins.top + margins.bottom;
    placement.printableWidth = pageRect.size.width - placement.horizontalMargins;
    placement.printableHeight = pageRect.size.height - placement.verticalMargins;
    placement.documentWidth
        = (1 - clampedRelativeMarginWidth(relativeMarginWidth)) * placement.printableWidth;
    // With a printable area of 500 x 700, a share of 0.25 and a box of 500 x 700, the document
    // width is 375, the ratios are 0.75 and 1, and the scale is 0.75 before the panel's factor.
    const double byWidth = placement.documentWidth / box.size.width;
    const double byHeight = placement.printableHeight / box.size.height;
    // std::min returns its first argument when either one is NaN, so only a NaN byWidth (0 / 0)
    // needs a test of its own.
    double scale = std::isnan(byWidth) ? byHeight : std::min(byWidth, byHeight);
    scale *= scalingFactor;
    // A page without area has no scale to fit it by: it is not drawn.
    if (!std::isfinite(scale))
        scale = 0;
    placement.scale = scale;
    placement.freeHeight = placement.printableHeight - box.size.height * scale;
    return placement;
}

QList<VKTVerticalExtent> normalizedExtents(QList<VKTVerticalExtent> extents)
{
    return VKTPagination::normalizedExtents(std::move(extents));
}

QList<Platform::Rect> paginate(const QList<VKTVerticalExtent> &extents, double documentHeight,
                               double pageHeight, double pageWidth)
{
    return VKTPagination::paginate(extents, documentHeight, pageHeight, pageWidth);
}

} // namespace VKTPrintMetrics
