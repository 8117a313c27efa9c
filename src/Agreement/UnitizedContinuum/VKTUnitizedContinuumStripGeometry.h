#pragma once

#include "Agreement/DocumentUnit/VKTDocumentRange.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <vector>

struct VKTUnitizedContinuumRangeQuotationIDPair;

/*!
    \brief Where a coder's strip draws the units of its continuum: the plain geometry of the
    strip under a code of the agreement window, without a view.

    Coordinates grow upward, as the strip was laid out: a rectangle's y is its lower edge and
    y + height its upper edge. A view that draws with y growing downward turns a rectangle with
    toViewRect() and a point with fromViewPoint(), once, where it paints and where it is clicked.

    The continuum rectangle is the view's bounds less 25 points at the left, where the coder's
    icon goes; a range of units maps linearly onto its width, 3 points in from its lower and upper
    edges, with its edges rounded to whole points and never narrower than 1 point (a range at the
    very end is moved left to stay inside).
*/
namespace VKTUnitizedContinuumStripGeometry {

// The strip's own height.
inline constexpr double StripHeight = 17.0;
// Kept free at the left of the bounds for the coder's icon.
inline constexpr double IconInset = 25.0;
inline constexpr double VerticalInset = 3.0;
inline constexpr double TickHeight = 7.0;

// \a bounds less the icon's inset at its left (never of negative width).
QRectF continuumRect(const QRectF &bounds);
// The rectangle of \a range in a continuum of \a continuumLength units drawn in \a continuum.
// A continuum of no units puts every range at the continuum rectangle's left edge.
QRectF rectForDocumentRange(const QRectF &continuum, quint64 continuumLength,
                            VKTDocumentRange range);
// The lower edge of the baseline (1 point high).
double baselineY(const QRectF &continuum);
// The tick mark (1 × 7 points) at \a unit.
QRectF tickRect(const QRectF &continuum, quint64 continuumLength, quint64 unit);
// The units where ticks go: 0 and the end of every document laid end to end.
QList<quint64> tickUnits(const QList<quint64> &documentLengths);
// The highlight of a selected quotation's range (in its document's units) in a continuum that
// starts its document at \a documentOffset: the range's columns over the whole height of
// \a bounds. Empty (the zero rectangle) for the none range.
QRectF selectionRect(const QRectF &bounds, quint64 continuumLength, VKTDocumentRange range,
                     quint64 documentOffset);

QRectF toViewRect(const QRectF &rect, double boundsHeight);
QPointF fromViewPoint(const QPointF &point, double boundsHeight);

} // namespace VKTUnitizedContinuumStripGeometry

/*!
    \brief The rectangles of one coder's applications of one code in a strip, each with the
    quotation and coding it was drawn from, sorted by their left edges.

    One entry per recorded range: two quotations that start at one unit keep their own
    rectangles (the same range recorded twice keeps the later recording). A click takes the
    narrowest rectangle that contains it, so where a wide and a narrow quotation overlap the
    narrow one is chosen, and where two overlap at one start the point decides; of equally
    narrow ones the one recorded first.

    \note A plain value; rebuilt when the strip's size, data or code changes.
*/
class VKTUnitizedContinuumStripRects
{
public:
    struct Entry
    {
        QRectF rect;
        VKTDocumentRange range;
        VKTQuotationID quotationID;
        VKTTagQuotationLinkID linkID;
        // Position among the ranges as recorded.
        qsizetype order = 0;
    };

    VKTUnitizedContinuumStripRects() = default;
    VKTUnitizedContinuumStripRects(const QRectF &continuum, quint64 continuumLength,
                                   const QList<VKTUnitizedContinuumRangeQuotationIDPair> &ranges);

    const std::vector<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    // The narrowest entry whose rectangle holds \a point, or null: the left and upper edges
    // inside, the right and lower edges outside, so that a pixel row of the view hits exactly the
    // rows a mark is drawn on (the view's row r comes as y = height − r).
    const Entry *entryAtPoint(const QPointF &point) const;

private:
    std::vector<Entry> m_entries;
    double m_widest = 0.0;
};
