#pragma once

#include "Positions/VKTIntegerMapTable.h"
#include "Positions/VKTRLEArray.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

/*!
    \brief The reverse index of an encoded-DOM-range run-length array: the code-unit index of the
    range that starts at a given location.

    Keyed by the start-element hash, (startElementID << 32) | (startTextNodeIndex & 0xFFFFFFFF),
    which holds only element IDs and text-node indexes below 2^31. An array whose runs start at
    larger ones (hostile or corrupt stored data) gives no inverse, with a log line; a query with
    one answers NotFound, with a log line.

    The points of all start elements lie in one array ordered by hash, then start offset, found
    through an open-addressed table of the hashes: a query reads one slot of that table and the
    points of its start element, which lie side by side (a text node's run has one or two).

    Built once from a finished array and never changed, so that an inverse may be read from any
    thread. Not archived: rebuilt from the array.
*/
class VKTEncodedDOMRangeRLEArrayInverse
{
public:
    // A start offset of a start element and the point it maps to.
    using OffsetPoint = std::pair<qint64, VKTEncodedDOMRangeMappedPoint>;

    // No inverse (null) for a missing array or one whose ranges cannot be hashed.
    static std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse>
    inverseWithEncodedDOMRangeRLEArray(const VKTEncodedDOMRangeRLEArray *array);

    // The code-unit index of the range that starts at \a range's start, or NotFound.
    quint64 indexForEncodedDOMRange(VKTEncodedDOMRange range) const;

    // The number of start elements, and the points of the start element of \a hash ascending by
    // start offset (none for a hash the array does not start at).
    qsizetype startElementCount() const;
    QList<OffsetPoint> pointsOfStartElement(qint64 hash) const;
    // A copy sharing the (unchanging) index.
    std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse> copy() const;
    QString description() const;

    // The index itself; public only for the builder.
    struct Index;

private:
    // The points of \a hash: a pointer to the first and their number (0: none).
    std::pair<const OffsetPoint *, quint32> findPoints(qint64 hash) const;

    std::shared_ptr<const Index> m_index;
};

// The start-element hash; false when an input is 2^31 or more.
bool VKTHashFromStartElement(VKTEncodedDOMRange range, qint64 *hash);
// The element ID (arithmetic shift) and text-node index (signed low 32 bits) of a hash.
void VKTElementFromHash(qint64 hash, qint64 *elementID, qint64 *textNodeIndex);
