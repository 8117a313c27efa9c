/*
 * Splits a tall page into printable slices whose edges avoid cutting lines of text. Client
 * rectangles become sorted, distinct vertical extents, and the paginator asks at each proposed
 * page edge which extents cross it, then moves the edge up to the start of a crossed line. The
 * searches depend on the extents being sorted by top.
 */
#include "TextView/VKTPagination.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace VKTPagination {

QList<VKTVerticalExtent> normalizedExtents(QList<VKTVerticalExtent> extents)
{
    // Sorting brings equal extents together, so comparing with the previous one is enough to
    // remove duplicates.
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

std::optional<QList<VKTVerticalExtent>> extentsOfClientRects(const QJsonValue &rects)
{
    if (!rects.isArray())
        return std::nullopt;
    const QJsonArray array = rects.toArray();
    QList<VKTVerticalExtent> extents;
    extents.reserve(array.size());
    for (qsizetype i = 1; i < array.size(); ++i) {
        const QJsonObject rect = array.at(i).toObject();
        const QJsonValue top = rect.value("top"_L1), bottom = rect.value("bottom"_L1);
        // An entry that is not an object reads as an empty one, fails this test and is left out.
        if (top.isDouble() && bottom.isDouble())
            extents.append(VKTVerticalExtent(float(top.toDouble()), float(bottom.toDouble())));
    }
    return normalizedExtents(std::move(extents));
}

// For extents 0–20, 5–50 and 40–60, a line at 45 gives indexes 1 and 2. An extent that merely
// touches the line is not crossed.
std::optional<QList<qsizetype>> crossingIndexes(const QList<VKTVerticalExtent> &extents, double y,
                                                qsizetype minIndex, qsizetype maxIndex)
{
    if (minIndex < 0 || minIndex > maxIndex || extents.size() <= minIndex)
        return std::nullopt;
    QList<qsizetype> found;
    const qsizetype last = std::min(maxIndex, extents.size() - 1);
    for (qsizetype i = minIndex; i <= last; ++i) {
        const VKTVerticalExtent &extent = extents.at(i);
        // Tops ascend, so no later extent can cross. Bottoms are in no such order, which is why
        // the next test only skips.
        if (extent.top() >= y)
            break;
        if (extent.bottom() <= y)
            continue;
        found.append(i);
    }
    return found;
}

namespace {

// The crossing extents, none where there are none to consider.
QList<qsizetype> crossing(const QList<VKTVerticalExtent> &extents, double y, qsizetype minIndex,
                          qsizetype maxIndex)
{
    return crossingIndexes(extents, y, minIndex, maxIndex).value_or(QList<qsizetype>());
}

} // namespace

QList<Platform::Rect> paginate(const QList<VKTVerticalExtent> &extents, double documentHeight,
                               double pageHeight, double pageWidth)
{
    QList<Platform::Rect> pages;
    // Written as negated comparisons so that NaN is refused too.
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
            // A line that starts at or above the page's top cannot be moved to the next page.
            // Skipping it keeps cutLine below top, so each round advances.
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
                    // Earlier lines start above the next page's top and cannot become its cut
                    // line, so later searches begin here.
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

} // namespace VKTPagination
