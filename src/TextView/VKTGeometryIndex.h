#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Positions/VKTEncodedDOMRange.h"
#include "TextView/VKTVerticalExtent.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

#include <limits>
#include <optional>
#include <utility>

/*!
    \brief The page's layout as the page last measured it, answering caret and selection
    rectangles and the position under a point without asking the page.

    Built from the page's snapshot (a JSON object):
        {"generation": load generation, "layout": layout generation, "texts": ...,
         "boxes": [[top, bottom], ...], "contentHeight": number}
    "texts" holds, in document order, one entry per text node whose parent element has a
    numeric id: its element id, its index among the parent's child nodes, its lines ([top,
    height, first code unit, x of the line's end], in document coordinates: CSS px, scroll
    offsets added) and the x of every code-unit boundary of the node (length + 1 numbers). The
    page writes it as one string of integers in 1/64 px, separated by commas: per node the
    element id, the index, the number of lines and of boundaries, then per line top, height,
    first unit and end, then the x of the first boundary and the distance of every later one
    from the one before it. It may also be an array of [element id, text-node index, lines, xs]
    in px (the readable form of hand-written layouts). A caret at the first unit of a line other
    than the node's first is where the line wraps: two rectangles, the end of the upper line and
    the start of the lower one. "boxes" are the vertical extents of the pictures and other
    replaced content, "contentHeight" the body's height with its margins; both are optional.

    An entry that breaks the shape (xs of the wrong length, lines out of order, values that are
    not finite numbers; in the string also boundaries summing past 15 digits) is left out; in
    the string a token that is not an integer, or a count the rest of the string cannot hold,
    ends the reading, the entries before it kept. A snapshot that is not an object gives an
    empty index; lookups of a missing text node answer no rectangles.

    A long page is measured in parts: first the text nodes around its view port, then the rest
    in slices. A part names the run of the page's measurable text nodes it holds ("from" and
    "to", in document order, of "count" in all); the first part also names the band of the
    page it measured whole ("band": [top, bottom]: every text node that reaches into it is in
    the part). Later parts of the same layout are added with addPart(). A snapshot without
    "count" is the whole page. Until every part is in, answersRange() and answersPoint() tell
    whether an answer is already the one the whole measurement would give.
*/
class VKTGeometryIndex
{
public:
    VKTGeometryIndex() = default;
    static VKTGeometryIndex fromSnapshot(const QJsonObject &snapshot);
    // Adds a later part of the same load and layout; false (nothing added) for one of another
    // measurement, one that overlaps the parts already in, or one that is not a part.
    bool addPart(const QJsonObject &snapshot);
    // Whether every part of the page's measurement is in.
    bool isComplete() const;
    // Where the page goes on measuring: the next run of text nodes not measured yet, [from,
    // to), after the last part to the page's end, then from its start; nothing when complete.
    std::optional<std::pair<qint64, qint64>> nextUnmeasuredRun() const;
    // Whether rectsForRange() of \a range already gives what the whole measurement gives: both
    // ends in measured text, nothing unmeasured between them.
    bool answersRange(const VKTEncodedDOMRange &range) const;
    // Whether rangeForPoint() of \a point already gives what the whole measurement gives: the
    // point inside the band measured whole, no unmeasured line nearer than the one found.
    bool answersPoint(const Platform::Point &point) const;
    // Whether the band measured whole holds the vertical span [top, bottom]; always for a
    // snapshot of the whole page.
    bool bandHolds(double top, double bottom) const
    {
        return isComplete() || (top >= m_bandTop && bottom <= m_bandBottom);
    }

    quint64 loadGeneration() const { return m_loadGeneration; }
    quint64 layoutGeneration() const { return m_layoutGeneration; }
    bool isEmpty() const { return m_texts.isEmpty(); }

    // The caret rectangles (width 0) of a text location: one, two at a wrap, none when the
    // location is not a measured text position.
    QList<Platform::Rect> caretRects(qint64 elementID, qint64 textNodeIndex, qint64 offset) const;
    // The rectangles of a range: its carets when collapsed, else one rectangle per line part of
    // each text node from the start to the end, in document order. None when an end is unknown.
    QList<Platform::Rect> rectsForRange(const VKTEncodedDOMRange &range) const;
    // The text location nearest to a point: on the line whose vertical span holds the point (the
    // nearest line otherwise), the boundary whose x is nearest. The none range when empty.
    VKTEncodedDOMRange rangeForPoint(const Platform::Point &point) const;

    // The top and bottom of every measured line and of every box the snapshot lists, unsorted.
    QList<VKTVerticalExtent> verticalExtents() const;
    // The body's height with its top and bottom margins; not a number when not measured.
    double contentHeight() const { return m_contentHeight; }

private:
    struct Line
    {
        double top;
        double height;
        qint64 start;
        double endX;
    };
    struct TextEntry
    {
        qint64 elementID;
        qint64 textNodeIndex;
        QList<Line> lines;
        QList<double> xs;
        // The first node of the part the entry came in.
        qint64 part = 0;
    };
    // The runs of the page's text nodes measured so far, [from, to), in document order.
    struct Part
    {
        qint64 from;
        qint64 to;
    };
    // The index of the line holding the boundary \a offset.
    static qsizetype lineOfOffset(const TextEntry &text, qint64 offset);
    qsizetype entryIndex(qint64 elementID, qint64 textNodeIndex) const;
    void addTexts(const QJsonObject &snapshot, QList<TextEntry> &into) const;
    void addCompactTexts(QStringView texts, QList<TextEntry> &into) const;
    void rebuildNodeIndex();
    // The text nearest to a point and its vertical distance; nothing when empty.
    std::optional<std::pair<VKTEncodedDOMRange, double>>
    nearestToPoint(const Platform::Point &point) const;

    QList<TextEntry> m_texts;
    QHash<QPair<qint64, qint64>, qsizetype> m_indexByNode;
    QList<Part> m_parts;
    // How many text nodes the page measures in all; -1 for a snapshot of the whole page.
    qint64 m_nodeCount = -1;
    // The band of the first part, measured whole.
    double m_bandTop = 0;
    double m_bandBottom = -1;
    QList<VKTVerticalExtent> m_boxes;
    double m_contentHeight = std::numeric_limits<double>::quiet_NaN();
    quint64 m_loadGeneration = 0;
    quint64 m_layoutGeneration = 0;
};
