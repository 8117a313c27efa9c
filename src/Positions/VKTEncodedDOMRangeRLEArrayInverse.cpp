/*
 * Turns a run-length array of ranges into a lookup from a start location to a code-unit index. The
 * builder walks the runs, makes one point of each, sorts the points by start-element hash and
 * offset, and enters each distinct hash in a probed table that refers to its group of points. A
 * query hashes its start, finds the group, searches it for the last point at or before the offset
 * and adds the distance from there. The finished index is held as const, which lets copies share
 * it.
 */
#include "Positions/VKTEncodedDOMRangeRLEArrayInverse.h"

#include "Platform/Foundation/Log.h"
#include "Positions/PositionsLogging.h"

#include <QStringList>

#include <algorithm>
#include <limits>

// Packs (5, -1) as 0x5FFFFFFFF: the element ID in the high half, the low 32 bits of the text-node
// index below it. The comparisons are signed, so the -1 of no element or no text node passes. The
// output is written only on success.
bool VKTHashFromStartElement(VKTEncodedDOMRange range, qint64 *hash)
{
    // From 2^31 on, an index in the low half would read back as negative in VKTElementFromHash,
    // and 2^32 would give the same hash as 0.
    constexpr qint64 limit = qint64(1) << 31;
    if (range.startElementID >= limit) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("%1  startElementID %2 is too large to be hashed")
                   .arg(QLatin1String(Q_FUNC_INFO))
                   .arg(range.startElementID);
        return false;
    }
    if (range.startTextNodeIndex >= limit) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("%1  startTextNodeIndex %2 is too large to be hashed")
                   .arg(QLatin1String(Q_FUNC_INFO))
                   .arg(range.startTextNodeIndex);
        return false;
    }
    *hash = qint64((quint64(range.startElementID) << 32)
                   | (quint64(range.startTextNodeIndex) & 0xFFFFFFFFu));
    return true;
}

// Undoes VKTHashFromStartElement: 0x5FFFFFFFF gives 5 and -1. The text-node index must pass
// through qint32 to get its sign back; widened directly, the -1 would come out as 4294967295.
void VKTElementFromHash(qint64 hash, qint64 *elementID, qint64 *textNodeIndex)
{
    *elementID = hash >> 32;
    *textNodeIndex = qint32(quint32(quint64(hash) & 0xFFFFFFFFu));
}

struct VKTEncodedDOMRangeRLEArrayInverse::Index
{
    struct Slot
    {
        qint64 hash = 0;
        // The group of this hash is points[first] to points[first + count - 1].
        quint32 first = 0;
        quint32 count = 0; // 0: an empty slot
    };
    std::vector<OffsetPoint> points; // by hash, then start offset
    std::vector<Slot> slots; // a power of two, at most half full
    // One less than the number of slots, so that a bitwise and wraps a probe round the table; this
    // works only for a power of two.
    quint64 mask = 0;
};

namespace {

using Index = VKTEncodedDOMRangeRLEArrayInverse::Index;

// The slot a hash's probe starts at: its bits mixed so that neighbouring element IDs spread.
quint64 inverseSlotOf(qint64 hash, quint64 mask)
{
    quint64 x = quint64(hash);
    // The element ID lies in the high 32 bits but the mask keeps low ones. Without the shifts, all
    // elements with the same text-node index would start probing at the same slot.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x & mask;
}

// Carries the hash beside the point for sorting only; the finished index keeps the hash once, in
// the slot.
struct BuiltPoint
{
    qint64 hash;
    VKTEncodedDOMRangeRLEArrayInverse::OffsetPoint point;
};

// The index of the array's runs, or none when a range cannot be hashed or indexed.
std::shared_ptr<Index> inverseIndexOfArray(const VKTEncodedDOMRangeRLEArray &array)
{
    // An empty array gives an index without slots, not null: the inverse exists and answers
    // NotFound to every query.
    auto index = std::make_shared<Index>();
    if (array.count() == 0)
        return index;
    std::vector<BuiltPoint> built;
    const Platform::IndexSet &baseIndexes = array.baseIndexes();
    const VKTIntegerToEncodedDOMRangeMapTable &values = array.valuesByBaseIndex();
    qint64 base = 0;
    VKTEncodedDOMRange carried = VKTEncodedDOMRangeMakeNone();
    // Each pass handles the run from base to next. The last base has no next and takes its range
    // from carried, which the pass before it prepared; with a single base that is still the none
    // range.
    for (;;) {
        const qint64 next = baseIndexes.indexGreaterThanIndex(base);
        const VKTEncodedDOMRange range = next != Platform::NotFound ? values.get(base) : carried;
        qint64 hash = 0;
        if (!VKTHashFromStartElement(range, &hash))
            return nullptr;
        if (range.startOffset == Platform::NotFound) {
            TAVREL_LOG(lcPositions, Warning)
                << "encoded DOM range run at" << base << "starts at no offset";
            return nullptr;
        }
        const bool inOneTextNode = range.startTextNodeIndex != VKTNoTextNode
            && range.startTextNodeIndex == range.endTextNodeIndex
            && range.startElementID == range.endElementID;
        // Within one text node the end follows from the run's length, not from the stored end
        // offset: start offset 3 with base 10 and next 15 ends at 8. The sum is unsigned so that
        // extreme values wrap and do not overflow a signed number.
        const qint64 end = next != Platform::NotFound && inOneTextNode
            ? qint64(quint64(range.startOffset) + quint64(next - base))
            : range.endOffset;
        if (next != Platform::NotFound) {
            carried = values.get(next);
            // A last base without a range of its own stands for the end of the run before it. If
            // base 0 covers (5, 0, 0) to (5, 0, 10) and base 10 holds none, the last point is (5,
            // 0, 10) with index 10.
            if (carried.startElementID == VKTNoElementID) {
                carried = VKTEncodedDOMRangeMakeInsertionPoint(range.endElementID,
                                                               range.endTextNodeIndex, end);
            }
        }
        // The point is keyed by the run's start offset but holds the run's end location, whose
        // offset indexForEncodedDOMRange uses as the limit of the run.
        built.push_back(
            { hash,
              { range.startOffset, { range.endElementID, range.endTextNodeIndex, end, base } } });
        if (next == Platform::NotFound)
            break;
        base = next;
    }
    // Slots store positions and counts as quint32, so this check must come before the narrowing
    // casts below.
    if (built.size() >= std::numeric_limits<quint32>::max()) {
        TAVREL_LOG(lcPositions, Warning)
            << "encoded DOM range array of" << built.size() << "runs is too long to be indexed";
        return nullptr;
    }
    // A later run at the same start replaces an earlier one.
    std::stable_sort(built.begin(), built.end(), [](const BuiltPoint &a, const BuiltPoint &b) {
        return a.hash != b.hash ? a.hash < b.hash : a.point.first < b.point.first;
    });
    index->points.reserve(built.size());
    std::vector<std::pair<qint64, quint32>> starts; // hash, first point
    for (std::size_t i = 0; i < built.size(); ++i) {
        // Relies on the stable sort having left equal keys in run order: of two runs at (5, 0, 0)
        // with bases 0 and 7, only the one with base 7 is kept.
        if (i + 1 < built.size() && built[i + 1].hash == built[i].hash
            && built[i + 1].point.first == built[i].point.first)
            continue;
        if (starts.empty() || starts.back().first != built[i].hash)
            starts.emplace_back(built[i].hash, quint32(index->points.size()));
        index->points.push_back(built[i].point);
    }
    // Four distinct hashes fit in 8 slots, five need 16. The slots left empty are what ends a
    // probe in findPoints.
    quint64 capacity = 8;
    while (capacity < 2 * starts.size())
        capacity *= 2;
    index->slots.resize(capacity);
    index->mask = capacity - 1;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const quint32 first = starts[i].second;
        // A group ends where the next begins, and each holds at least one point, so a count of 0
        // can mark an empty slot.
        const quint32 last
            = i + 1 < starts.size() ? starts[i + 1].second : quint32(index->points.size());
        quint64 slot = inverseSlotOf(starts[i].first, index->mask);
        // The hashes in starts are distinct, so a filled slot is always a collision and the next
        // one is tried.
        while (index->slots[slot].count != 0)
            slot = (slot + 1) & index->mask;
        index->slots[slot] = { starts[i].first, first, last - first };
    }
    return index;
}

} // namespace

std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse>
VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(
    const VKTEncodedDOMRangeRLEArray *array)
{
    if (!array)
        return nullptr;
    auto index = inverseIndexOfArray(*array);
    if (!index)
        return nullptr;
    auto inverse = std::make_shared<VKTEncodedDOMRangeRLEArrayInverse>();
    inverse->m_index = std::move(index);
    return inverse;
}

std::pair<const VKTEncodedDOMRangeRLEArrayInverse::OffsetPoint *, quint32>
VKTEncodedDOMRangeRLEArrayInverse::findPoints(qint64 hash) const
{
    // A default-constructed inverse has no index and one from an empty array has no slots; probing
    // either would read out of bounds.
    if (!m_index || m_index->slots.empty())
        return { nullptr, 0 };
    const Index &index = *m_index;
    for (quint64 slot = inverseSlotOf(hash, index.mask);; slot = (slot + 1) & index.mask) {
        const Index::Slot &found = index.slots[slot];
        // Tested before the hash, because an empty slot holds hash 0, which is also the real hash
        // of element 0 with text node 0.
        if (found.count == 0)
            return { nullptr, 0 };
        if (found.hash == hash)
            return { index.points.data() + found.first, found.count };
    }
}

quint64 VKTEncodedDOMRangeRLEArrayInverse::indexForEncodedDOMRange(VKTEncodedDOMRange range) const
{
    qint64 hash = 0;
    if (!VKTHashFromStartElement(range, &hash))
        return quint64(Platform::NotFound);
    const auto [points, count] = findPoints(hash);
    if (count == 0)
        return quint64(Platform::NotFound);
    // The last point that starts at or before the offset.
    const OffsetPoint *after = std::upper_bound(
        points, points + count, range.startOffset,
        [](qint64 offset, const OffsetPoint &point) { return offset < point.first; });
    // The offset lies before the first run that starts in this element.
    if (after == points)
        return quint64(Platform::NotFound);
    const qint64 key = (after - 1)->first;
    const VKTEncodedDOMRangeMappedPoint &point = (after - 1)->second;
    if (point.elementID == VKTNoElementID)
        return quint64(Platform::NotFound);
    const quint64 distance = quint64(range.startOffset) - quint64(key);
    if (distance == 0)
        return quint64(point.index);
    // With start 3, end 8 and base 10, offset 5 gives 12 and the end itself gives 15, while offset
    // 9 is past the run and gives NotFound.
    if (distance > quint64(point.offset) - quint64(key))
        return quint64(Platform::NotFound);
    return quint64(point.index) + distance;
}

qsizetype VKTEncodedDOMRangeRLEArrayInverse::startElementCount() const
{
    if (!m_index)
        return 0;
    qsizetype count = 0;
    // Each filled slot is one distinct hash; the count is not stored, so each call walks the whole
    // table.
    for (const Index::Slot &slot : m_index->slots)
        count += slot.count != 0 ? 1 : 0;
    return count;
}

QList<VKTEncodedDOMRangeRLEArrayInverse::OffsetPoint>
VKTEncodedDOMRangeRLEArrayInverse::pointsOfStartElement(qint64 hash) const
{
    const auto [points, count] = findPoints(hash);
    return QList<OffsetPoint>(points, points + count);
}

std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse> VKTEncodedDOMRangeRLEArrayInverse::copy() const
{
    auto inverse = std::make_shared<VKTEncodedDOMRangeRLEArrayInverse>();
    inverse->m_index = m_index;
    return inverse;
}

QString VKTEncodedDOMRangeRLEArrayInverse::description() const
{
    QString text
        = QStringLiteral("<VKTEncodedDOMRangeRLEArrayInverse: 0x%1>").arg(quintptr(this), 0, 16);
    if (!m_index)
        return text;
    // The slots of the start elements, ascending by hash as the points lie.
    std::vector<Index::Slot> starts;
    for (const Index::Slot &slot : m_index->slots)
        if (slot.count != 0)
            starts.push_back(slot);
    std::sort(starts.begin(), starts.end(),
              [](const Index::Slot &a, const Index::Slot &b) { return a.hash < b.hash; });
    for (const Index::Slot &slot : starts) {
        qint64 elementID = 0;
        qint64 textNodeIndex = 0;
        VKTElementFromHash(slot.hash, &elementID, &textNodeIndex);
        text += QStringLiteral("\n    (%1, %2):").arg(elementID).arg(textNodeIndex);
        for (quint32 i = 0; i < slot.count; ++i) {
            // A point at offset 0 of a run to (5, 0, 10) with index 0 prints as "0: 5  0  10  -->
            // 0": the start offset, then the end location and index.
            const OffsetPoint &point = m_index->points[slot.first + i];
            text += QStringLiteral("\n        %1: %2")
                        .arg(point.first)
                        .arg(VKTStringFromEncodedDOMRangeMappedPoint(point.second));
        }
    }
    return text;
}
