/*
 * Maps ranges of document units linearly onto a horizontal strip and finds the recorded range
 * under a point. Rectangles are computed with y growing upward, and two small helpers flip them
 * for a view whose y grows downward. VKTUnitizedContinuumStripRects gets its rectangles from
 * rectForDocumentRange, drops repeated ranges and keeps the rest sorted by left edge, an order
 * that the binary search in entryAtPoint depends on.
 */
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumStripGeometry.h"

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"

#include <algorithm>
#include <cmath>

namespace VKTUnitizedContinuumStripGeometry {

QRectF continuumRect(const QRectF &bounds)
{
    return QRectF(bounds.x() + IconInset, bounds.y(), std::max(0.0, bounds.width() - IconInset),
                  bounds.height());
}

namespace {

// At least one point wide, inside the continuum's right edge where that is possible.
QRectF keptOnePointWide(QRectF rect, const QRectF &continuum)
{
    // A width of exactly 1 does not return here, so the tick from tickRect still gets the check
    // against the right edge.
    if (rect.width() > 1.0)
        return rect;
    rect.setWidth(1.0);
    // For a continuum that ends at x = 100, a rectangle of no width at 100 gets width 1, sticks
    // out by 1 and moves to 99.
    const double excess = rect.x() + 1.0 - continuum.right();
    if (excess > 0.0)
        rect.moveLeft(rect.x() - excess);
    return rect;
}

} // namespace

QRectF rectForDocumentRange(const QRectF &continuum, quint64 continuumLength,
                            VKTDocumentRange range)
{
    // A width of 200 points for 1000 units gives a scale of 0.2, so the range { 250, 100 } covers
    // 50 to 70 points from the continuum's left.
    const double scale = continuumLength > 0 ? continuum.width() / double(continuumLength) : 0.0;
    const double left = continuum.x() + double(range.location) * scale;
    const double right = continuum.x() + (double(range.location) + double(range.length)) * scale;
    const double bottom = continuum.y() + VerticalInset;
    const double top = continuum.y() + continuum.height() - VerticalInset;
    // Every edge to the nearest whole point.
    const double x = std::round(left);
    const double y = std::round(bottom);
    // The width is the difference of two rounded edges, so ranges that touch in units also touch
    // on screen. At a scale of 0.33 from x = 0, { 0, 10 } covers 0 to 3 and { 10, 5 } covers 3 to
    // 5.
    QRectF rect(x, y, std::round(right) - x, std::max(0.0, std::round(top) - y));
    return keptOnePointWide(rect, continuum);
}

double baselineY(const QRectF &continuum)
{
    return std::floor(continuum.y() + continuum.height() * 0.5);
}

QRectF tickRect(const QRectF &continuum, quint64 continuumLength, quint64 unit)
{
    // A range of no length gives the tick the same rounding as the marks. In a continuum 17 points
    // high at y = 0 the tick spans 5 to 12, with the baseline at 8.
    const QRectF at = rectForDocumentRange(continuum, continuumLength, { unit, 0 });
    const QRectF tick(at.x(),
                      std::floor(continuum.y() + continuum.height() * 0.5 - TickHeight * 0.5), 1.0,
                      TickHeight);
    return keptOnePointWide(tick, continuum);
}

QList<quint64> tickUnits(const QList<quint64> &documentLengths)
{
    QList<quint64> units { 0 };
    quint64 end = 0;
    for (const quint64 length : documentLengths) {
        // Lengths of 100 and 50 give the units 0, 100 and 150; no documents give just 0.
        end += length;
        units.append(end);
    }
    return units;
}

QRectF selectionRect(const QRectF &bounds, quint64 continuumLength, VKTDocumentRange range,
                     quint64 documentOffset)
{
    if (VKTDocumentRangeEqualsNone(range))
        return {};
    // The none range is sorted out before this shift, as it need not compare equal to none
    // afterwards. Location 20 in a document that starts at 100 becomes 120.
    const VKTDocumentRange placed { range.location + documentOffset, range.length };
    const QRectF columns = rectForDocumentRange(continuumRect(bounds), continuumLength, placed);
    return QRectF(columns.x(), 0.0, columns.width(), bounds.height());
}

QRectF toViewRect(const QRectF &rect, double boundsHeight)
{
    return QRectF(rect.x(), boundsHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF fromViewPoint(const QPointF &point, double boundsHeight)
{
    return QPointF(point.x(), boundsHeight - point.y());
}

} // namespace VKTUnitizedContinuumStripGeometry

VKTUnitizedContinuumStripRects::VKTUnitizedContinuumStripRects(
    const QRectF &continuum, quint64 continuumLength,
    const QList<VKTUnitizedContinuumRangeQuotationIDPair> &ranges)
{
    m_entries.reserve(size_t(ranges.size()));
    for (qsizetype index = 0; index < ranges.size(); ++index) {
        const VKTUnitizedContinuumRangeQuotationIDPair &pair = ranges.at(index);
        m_entries.push_back({ VKTUnitizedContinuumStripGeometry::rectForDocumentRange(
                                  continuum, continuumLength, pair.range),
                              pair.range, pair.quotationID, pair.linkID, index });
    }
    // One entry per range: a range recorded again replaces the earlier recording.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        if (a.range.location != b.range.location)
            return a.range.location < b.range.location;
        return a.range.length < b.range.length;
    });
    std::vector<Entry> unique;
    unique.reserve(m_entries.size());
    for (Entry &entry : m_entries) {
        // The stable sort left equal ranges in recorded order, so the later one overwrites the
        // earlier and brings its own order along.
        if (!unique.empty() && unique.back().range == entry.range)
            unique.back() = std::move(entry);
        else
            unique.push_back(std::move(entry));
    }
    // By left edge, then as recorded.
    std::stable_sort(unique.begin(), unique.end(), [](const Entry &a, const Entry &b) {
        if (a.rect.x() != b.rect.x())
            return a.rect.x() < b.rect.x();
        return a.order < b.order;
    });
    m_entries = std::move(unique);
    for (const Entry &entry : m_entries)
        m_widest = std::max(m_widest, entry.rect.width());
}

const VKTUnitizedContinuumStripRects::Entry *
VKTUnitizedContinuumStripRects::entryAtPoint(const QPointF &point) const
{
    // Only rectangles starting at or before the point, and no further left than the widest
    // rectangle reaches, can hold it.
    const auto end
        = std::upper_bound(m_entries.begin(), m_entries.end(), point.x(),
                           [](double x, const Entry &entry) { return x < entry.rect.x(); });
    const Entry *best = nullptr;
    for (auto it = end; it != m_entries.begin();) {
        --it;
        // Entries further left start further left still, so none of them can reach the point. With
        // a widest rectangle of 40 and a point at 100, the walk ends at the first entry that
        // starts before 60.
        if (it->rect.x() < point.x() - m_widest)
            break;
        const QRectF &rect = it->rect;
        if (point.x() < rect.x() || point.x() >= rect.right() || point.y() <= rect.y()
            || point.y() > rect.bottom())
            continue;
        if (!best || rect.width() < best->rect.width()
            || (rect.width() == best->rect.width() && it->order < best->order))
            best = &*it;
    }
    // The pointer leads into m_entries, so it holds as long as this object is neither destroyed
    // nor assigned to.
    return best;
}
