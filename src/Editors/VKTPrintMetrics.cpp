#include "Editors/VKTPrintMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VKTPrintMetrics {

double clampedRelativeMarginWidth(double width)
{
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
    const double byWidth = placement.documentWidth / box.size.width;
    const double byHeight = placement.printableHeight / box.size.height;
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
    std::sort(extents.begin(), extents.end());
    QList<VKTVerticalExtent> unique;
    unique.reserve(extents.size());
    VKTVerticalExtent previous(std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max());
    for (const VKTVerticalExtent &extent : std::as_const(extents)) {
        if (extent.compare(previous) == 0)
            continue;
        unique.append(extent);
        previous = extent;
    }
    return unique;
}

namespace {

// The indexes of the extents from \a minIndex to \a maxIndex that a line at \a y crosses
// (top < y < bottom). The extents are sorted by top: the search ends at the first one that
// begins at or below the line.
QList<qsizetype> crossing(const QList<VKTVerticalExtent> &extents, double y, qsizetype minIndex,
                          qsizetype maxIndex)
{
    QList<qsizetype> found;
    const qsizetype last = std::min(maxIndex, extents.size() - 1);
    for (qsizetype i = minIndex; i <= last; ++i) {
        const VKTVerticalExtent &extent = extents.at(i);
        if (extent.top() >= y)
            break;
        if (extent.bottom() <= y)
            continue;
        found.append(i);
    }
    return found;
}

} // namespace

QList<Platform::Rect> paginate(const QList<VKTVerticalExtent> &extents, double documentHeight,
                               double pageHeight, double pageWidth)
{
    QList<Platform::Rect> pages;
    if (!(pageHeight > 0) || !std::isfinite(pageHeight) || !(documentHeight > 0))
        return pages;
    double top = 0;
    qsizetype minIndex = 0;
    while (top < documentHeight) {
        const double lowerEdge = top + pageHeight;
        const QList<qsizetype> cut = crossing(extents, lowerEdge, minIndex, extents.size() - 1);
        // The highest line that the lower edge cuts and that starts inside this page.
        double cutLine = lowerEdge;
        qsizetype cutIndex = extents.size() - 1;
        bool found = false;
        for (qsizetype index : cut) {
            const double lineTop = extents.at(index).top();
            if (lineTop > top && lineTop < cutLine) {
                cutLine = lineTop;
                cutIndex = index;
                found = true;
            }
        }
        double bottom = cutLine;
        if (found) {
            // A line that crosses the cut line but ends above the lower edge is printed whole
            // on this page; the next page still begins at the cut line.
            for (qsizetype index : crossing(extents, cutLine, minIndex, cutIndex)) {
                const bool alsoCut = std::any_of(cut.cbegin(), cut.cend(), [&](qsizetype other) {
                    return extents.at(other).isEqualToExtent(extents.at(index));
                });
                if (!alsoCut && extents.at(index).bottom() > bottom) {
                    bottom = extents.at(index).bottom();
                    minIndex = index;
                }
            }
        }
        const double pageBottom = std::min(bottom, documentHeight);
        if (std::round(pageBottom - top) > 0)
            pages.append(Platform::Rect(0, top, pageWidth, pageBottom - top));
        if (bottom >= documentHeight)
            break;
        top = cutLine;
    }
    return pages;
}

} // namespace VKTPrintMetrics
