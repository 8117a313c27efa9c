/*
 * Stores a set of non-negative indexes as a list of ranges that is sorted, disjoint and never has
 * two ranges touching. A range's max() is exclusive, so 2 to 4 is location 2 with max() 5. Adding
 * merges neighbours and removing cuts ranges apart, which keeps that form; lookups rely on it by
 * finding their range with a binary search. Code that writes m_ranges directly has to keep the
 * form too, or the searches give wrong answers.
 */
#include "Platform/Foundation/IndexSet.h"

#include "Platform/Foundation/Assertions.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace Platform {

IndexSet::IndexSet(qint64 index)
{
    addIndex(index);
}

IndexSet::IndexSet(const Range &range)
{
    addIndexes(range);
}

// The indexes may come in any order and with duplicates, since each one is merged into the ranges
// so far.
IndexSet::IndexSet(std::initializer_list<qint64> indexes)
{
    for (const qint64 index : indexes)
        addIndex(index);
}

// Returns a position in m_ranges, or its size when no range ends after index. The range found
// either contains index or lies wholly above it, so callers still check its location. With ranges
// 2-4 and 8, index 4 gives 0, index 5 gives 1 and index 9 gives 2.
qsizetype IndexSet::firstRangeEndingAfter(qint64 index) const
{
    const auto it = std::upper_bound(m_ranges.cbegin(), m_ranges.cend(), index,
                                     [](qint64 value, const Range &r) { return value < r.max(); });
    return it - m_ranges.cbegin();
}

void IndexSet::addIndex(qint64 index)
{
    addIndexes(Range(index, 1));
}

void IndexSet::addIndexes(const Range &range)
{
    TAVREL_PARAMETER_ASSERT(range.location >= 0 && range.length >= 0);
    // NotFound is the answer for "no such index", so it cannot be a member itself.
    TAVREL_PARAMETER_ASSERT(range.location < NotFound || range.length == 0);
    if (range.length == 0)
        return;
    const qint64 start = range.location;
    const qint64 stop = range.max();
    // Ranges that overlap or touch the new one merge with it.
    const qsizetype first = start == 0 ? 0 : firstRangeEndingAfter(start - 1);
    qsizetype last = first;
    // The comparison is <= so that a range starting right at stop is merged as well. Adding 5-7 to
    // 2-4 and 8 has start 5 and stop 8: both ranges qualify, and the result is the single range
    // 2-8.
    while (last < m_ranges.size() && m_ranges[last].location <= stop)
        ++last;
    // Nothing overlaps or touches, and first is the position that keeps the list sorted.
    if (first == last) {
        m_ranges.insert(first, Range(start, stop - start));
        return;
    }
    const qint64 mergedStart = std::min(start, m_ranges[first].location);
    const qint64 mergedStop = std::max(stop, m_ranges[last - 1].max());
    m_ranges[first] = Range(mergedStart, mergedStop - mergedStart);
    m_ranges.remove(first + 1, last - first - 1);
}

void IndexSet::addIndexes(const IndexSet &other)
{
    // For one or two ranges, separate insertions do without building a new list.
    if (other.m_ranges.size() <= 2) {
        for (const Range &range : other.m_ranges)
            addIndexes(range);
        return;
    }
    // One linear merge of both sorted lists, so that uniting large sets stays O(n + m).
    QList<Range> merged;
    merged.reserve(m_ranges.size() + other.m_ranges.size());
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m_ranges.size() || j < other.m_ranges.size()) {
        const bool takeOwn = j == other.m_ranges.size()
            || (i < m_ranges.size() && m_ranges[i].location <= other.m_ranges[j].location);
        const Range next = takeOwn ? m_ranges[i++] : other.m_ranges[j++];
        // Overlapping and touching ranges both extend the last one. The larger end wins, because
        // next may lie entirely inside it.
        if (!merged.isEmpty() && next.location <= merged.last().max()) {
            Range &last = merged.last();
            last.length = std::max(last.max(), next.max()) - last.location;
        } else {
            merged.append(next);
        }
    }
    m_ranges = std::move(merged);
}

void IndexSet::removeIndex(qint64 index)
{
    removeIndexes(Range(index, 1));
}

void IndexSet::removeIndexes(const Range &range)
{
    TAVREL_PARAMETER_ASSERT(range.location >= 0 && range.length >= 0);
    if (range.length == 0)
        return;
    const qint64 start = range.location;
    const qint64 stop = range.max();
    // Unlike in addIndexes(), ranges that merely touch the removed one are left out: the search
    // wants an end after start, and the loop below a location before stop.
    const qsizetype first = firstRangeEndingAfter(start);
    qsizetype last = first;
    while (last < m_ranges.size() && m_ranges[last].location < stop)
        ++last;
    if (first == last)
        return;
    QList<Range> kept;
    // Only the first and last affected ranges can stick out of the removed part. They may be the
    // same range: removing 4-5 from 2-9 keeps 2-3 and 6-9, so the list grows by one.
    const Range head = m_ranges[first];
    const Range tail = m_ranges[last - 1];
    if (head.location < start)
        kept.append(Range(head.location, start - head.location));
    if (tail.max() > stop)
        kept.append(Range(stop, tail.max() - stop));
    m_ranges.remove(first, last - first);
    for (qsizetype i = 0; i < kept.size(); ++i)
        m_ranges.insert(first + i, kept[i]);
}

// Removing indexes that are not in the set has no effect, so other need not be a subset.
void IndexSet::removeIndexes(const IndexSet &other)
{
    for (const Range &range : other.m_ranges)
        removeIndexes(range);
}

qint64 IndexSet::count() const
{
    qint64 total = 0;
    for (const Range &range : m_ranges)
        total += range.length;
    return total;
}

qint64 IndexSet::countOfIndexesInRange(const Range &range) const
{
    qint64 total = 0;
    for (qsizetype i = firstRangeEndingAfter(range.location); i < m_ranges.size(); ++i) {
        if (m_ranges[i].location >= range.max())
            break;
        total += m_ranges[i].intersection(range).length;
    }
    return total;
}

bool IndexSet::containsIndex(qint64 index) const
{
    const qsizetype i = firstRangeEndingAfter(index);
    return i < m_ranges.size() && m_ranges[i].location <= index;
}

bool IndexSet::containsIndexes(const Range &range) const
{
    if (range.length == 0)
        return true;
    // One range has to cover it all: touching ranges are always merged, so a run of consecutive
    // indexes is never split over two.
    const qsizetype i = firstRangeEndingAfter(range.location);
    return i < m_ranges.size() && m_ranges[i].location <= range.location
        && m_ranges[i].max() >= range.max();
}

bool IndexSet::containsIndexes(const IndexSet &other) const
{
    // An empty set is contained in every set, the empty one included.
    return std::all_of(other.m_ranges.cbegin(), other.m_ranges.cend(),
                       [this](const Range &range) { return containsIndexes(range); });
}

bool IndexSet::intersectsIndexesInRange(const Range &range) const
{
    if (range.length == 0)
        return false;
    const qsizetype i = firstRangeEndingAfter(range.location);
    return i < m_ranges.size() && m_ranges[i].location < range.max();
}

qint64 IndexSet::firstIndex() const
{
    return m_ranges.isEmpty() ? NotFound : m_ranges.first().location;
}

qint64 IndexSet::lastIndex() const
{
    return m_ranges.isEmpty() ? NotFound : m_ranges.last().max() - 1;
}

qint64 IndexSet::indexLessThanIndex(qint64 index) const
{
    if (index <= 0)
        return NotFound;
    return indexLessThanOrEqualToIndex(index - 1);
}

qint64 IndexSet::indexLessThanOrEqualToIndex(qint64 index) const
{
    if (index < 0)
        return NotFound;
    // The last range that starts at or before index.
    const auto it
        = std::upper_bound(m_ranges.cbegin(), m_ranges.cend(), index,
                           [](qint64 value, const Range &r) { return value < r.location; });
    if (it == m_ranges.cbegin())
        return NotFound;
    const Range &range = *(it - 1);
    // With ranges 2-4 and 8, index 6 finds the range 2-4 and gives its last index, 4, while index
    // 3 lies inside the range and gives 3.
    return std::min(range.max() - 1, index);
}

qint64 IndexSet::indexGreaterThanIndex(qint64 index) const
{
    // Keeps index + 1 below NotFound in the call that follows.
    if (index >= NotFound - 1)
        return NotFound;
    return indexGreaterThanOrEqualToIndex(index + 1);
}

qint64 IndexSet::indexGreaterThanOrEqualToIndex(qint64 index) const
{
    const qsizetype i = firstRangeEndingAfter(index);
    if (i == m_ranges.size())
        return NotFound;
    // An index inside the range is its own answer; one in a gap before the range gives the range's
    // start. A negative index thus gives the first index of the set.
    return std::max(m_ranges[i].location, index);
}

// Moves the indexes from index upwards by delta and leaves the lower ones where they are. A
// positive delta opens a gap: 3-7 shifted at 5 by 2 becomes 3-4 and 7-9. A negative delta first
// deletes the indexes that the moved ones would land on: 1-7 shifted at 5 by -2 loses 3 and 4,
// then 5-7 moves to 3-5, giving 1-5.
void IndexSet::shiftIndexesStartingAtIndex(qint64 index, qint64 delta)
{
    TAVREL_PARAMETER_ASSERT(index >= 0);
    if (delta == 0 || m_ranges.isEmpty())
        return;
    IndexSet shifted;
    if (delta < 0) {
        // Clamp first: delta may be as low as the smallest qint64.
        const qint64 gapStart = delta <= -index ? 0 : index + delta;
        removeIndexes(Range(gapStart, index - gapStart));
    }
    for (const Range &range : std::as_const(m_ranges)) {
        if (range.max() <= index) {
            shifted.m_ranges.append(range);
            continue;
        }
        qint64 start = range.location;
        // A range that straddles index is split: its lower part stays and the rest goes on to be
        // moved.
        if (start < index) {
            shifted.m_ranges.append(Range(start, index - start));
            start = index;
        }
        qint64 stop = range.max();
        if (delta < 0) {
            // Indexes that would fall below 0 leave the set.
            // -delta overflows for the smallest qint64; no index is that large anyway.
            const qint64 floor = delta == std::numeric_limits<qint64>::min() ? NotFound : -delta;
            // Only indexes from -delta upwards stay at 0 or above after the move, so lower ones
            // are cut off before delta is added.
            start = std::max(start, floor);
            if (stop <= start)
                continue;
            // addIndexes() is used instead of append() because a moved range can now touch the one
            // before it and has to merge with it.
            shifted.addIndexes(Range(start + delta, stop - start));
        } else {
            // Indexes pushed past NotFound - 1 leave the set.
            if (start >= NotFound - delta)
                continue;
            // Trimming before the addition keeps stop + delta at NotFound or below, so the sum
            // cannot overflow.
            stop = std::min(stop, NotFound - delta);
            shifted.addIndexes(Range(start + delta, stop - start));
        }
    }
    m_ranges = std::move(shifted.m_ranges);
}

// The visitor ends the walk by setting the flag it is given. The number of ranges is read once up
// front, so the visitor must not change this set.
void IndexSet::enumerateRanges(const RangeVisitor &visit, Order order) const
{
    bool stop = false;
    const qsizetype n = m_ranges.size();
    for (qsizetype k = 0; k < n && !stop; ++k)
        visit(m_ranges[order == Order::Forward ? k : n - 1 - k], &stop);
}

void IndexSet::enumerateIndexes(const IndexVisitor &visit, Order order) const
{
    bool stop = false;
    enumerateRanges(
        [&](const Range &range, bool *stopRanges) {
            // The visitor's flag ends this inner loop and is then handed to enumerateRanges(),
            // which would otherwise go on with the next range.
            for (qint64 k = 0; k < range.length && !stop; ++k)
                visit(order == Order::Forward ? range.location + k : range.max() - 1 - k, &stop);
            *stopRanges = stop;
        },
        order);
}

QString IndexSet::debugDescription() const
{
    QStringList parts;
    for (const Range &range : m_ranges) {
        if (range.length == 1)
            parts.append(QString::number(range.location));
        else
            parts.append(QString::number(range.location) + u'-' + QString::number(range.max() - 1));
    }
    // Gives "(2-4, 8)" for the indexes 2, 3, 4 and 8, with inclusive ends, and "()" for an empty
    // set.
    return u'(' + parts.join(u", ") + u')';
}

} // namespace Platform
