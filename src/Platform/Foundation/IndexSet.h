#pragma once

#include "Platform/Foundation/Range.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

namespace Platform {

/*!
    \brief A sorted set of non-negative indexes, kept as the fewest disjoint ranges.

    Indexes run from 0 to NotFound - 1. Searches that find nothing answer NotFound. Adding or
    removing a negative index or range is a programming error: it throws
    Platform::InternalInconsistency. Values; not thread-safe for concurrent writes.

    \code
    IndexSet rows{Range(2, 3)};          // 2, 3, 4
    rows.addIndex(7);                    // 2, 3, 4, 7
    rows.indexGreaterThanIndex(4);       // 7
    rows.shiftIndexesStartingAtIndex(3, -1); // 2 is overwritten: 2, 3, 6
    \endcode
*/
class IndexSet
{
public:
    enum class Order { Forward, Reverse };
    // Called per range or index; set *stop to true to end the walk early.
    using RangeVisitor = std::function<void(const Range &range, bool *stop)>;
    using IndexVisitor = std::function<void(qint64 index, bool *stop)>;

    IndexSet() = default;
    explicit IndexSet(qint64 index);
    explicit IndexSet(const Range &range);
    IndexSet(std::initializer_list<qint64> indexes);

    void addIndex(qint64 index);
    void addIndexes(const Range &range);
    void addIndexes(const IndexSet &other);
    void removeIndex(qint64 index);
    void removeIndexes(const Range &range);
    void removeIndexes(const IndexSet &other);
    void removeAllIndexes() { m_ranges.clear(); }

    bool isEmpty() const { return m_ranges.isEmpty(); }
    qint64 count() const;
    qint64 countOfIndexesInRange(const Range &range) const;

    bool containsIndex(qint64 index) const;
    // True when every index of \a range (or \a other) is in the set; vacuously true when empty.
    bool containsIndexes(const Range &range) const;
    bool containsIndexes(const IndexSet &other) const;
    bool intersectsIndexesInRange(const Range &range) const;

    // NotFound when the set is empty.
    qint64 firstIndex() const;
    qint64 lastIndex() const;

    // The closest index on the given side of \a index, or NotFound. \a index itself need not be
    // in the set and may lie outside 0 ... NotFound.
    qint64 indexLessThanIndex(qint64 index) const;
    qint64 indexLessThanOrEqualToIndex(qint64 index) const;
    qint64 indexGreaterThanIndex(qint64 index) const;
    qint64 indexGreaterThanOrEqualToIndex(qint64 index) const;

    // Moves every index >= \a index by \a delta, as when rows are inserted (delta > 0) or removed
    // (delta < 0) before them. With a negative delta the indexes in
    // [index + delta, index) are overwritten and leave the set, and indexes that would become
    // negative are dropped; with a positive delta a range that spans \a index is split and indexes
    // pushed past NotFound - 1 are dropped.
    void shiftIndexesStartingAtIndex(qint64 index, qint64 delta);

    // The ranges in increasing order, disjoint and never adjacent.
    const QList<Range> &ranges() const { return m_ranges; }
    void enumerateRanges(const RangeVisitor &visit, Order order = Order::Forward) const;
    void enumerateIndexes(const IndexVisitor &visit, Order order = Order::Forward) const;

    friend bool operator==(const IndexSet &, const IndexSet &) = default;

    // "(2-4, 7)" for logs and test output; "()" when empty.
    QString debugDescription() const;

private:
    // The position of the first range whose max() is greater than \a index.
    qsizetype firstRangeEndingAfter(qint64 index) const;

    QList<Range> m_ranges;
};

} // namespace Platform
