/*
 * Translates between table rows and (group, item) paths with running totals that the constructor
 * fills once. Entry g of m_starts is the first row of group g and the last entry is the number of
 * grouped rows, so path to row is an addition and row to path a binary search. The lookups share
 * header(), the one extra row of a headed group. The results row follows the grouped rows and is
 * not in the totals.
 */
#include "EntityLists/VKTEntitiesRowMap.h"

#include "Interface/NSIndexPath+VKTAdditions.h"
#include "Interface/VKTFetchedResultsGroup.h"

#include "Platform/Foundation/Assertions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

VKTEntitiesRowMap::VKTEntitiesRowMap(const QList<quint64> &groupSizes, bool usingGroups,
                                     bool resultRowVisible, bool hasPlaceholder)
    : VKTEntitiesRowMap(groupSizes, usingGroups ? groupSizes.size() : 0, resultRowVisible,
                        hasPlaceholder)
{
    // Set again after the delegated constructor, which stores false for an empty group list
    // whatever the caller asked for.
    m_usingGroups = usingGroups;
}

VKTEntitiesRowMap::VKTEntitiesRowMap(const QList<quint64> &groupSizes, qint64 headedGroups,
                                     bool resultRowVisible, bool hasPlaceholder)
    : m_sizes(groupSizes)
    , m_usingGroups(!groupSizes.isEmpty() && headedGroups >= groupSizes.size())
    , m_headedGroups(std::clamp<qint64>(headedGroups, 0, groupSizes.size()))
    , m_resultRowVisible(resultRowVisible)
    , m_hasPlaceholder(hasPlaceholder)
{
    // m_starts begins with a single 0 from its member initializer, so last() is valid in the first
    // round. Sizes 3, 0 and 2 give 0, 4, 5, 8 with headers and 0, 3, 3, 5 without.
    m_starts.reserve(groupSizes.size() + 1);
    for (qint64 g = 0; g < groupSizes.size(); ++g)
        m_starts.append(m_starts.last() + qint64(groupSizes[g]) + header(g));
}

VKTEntitiesRowMap VKTEntitiesRowMap::fromGroups(const QList<VKTFetchedResultsGroup> &groups,
                                                bool usingGroups, bool resultRowVisible,
                                                bool hasPlaceholder)
{
    QList<quint64> sizes;
    sizes.reserve(groups.size());
    for (const VKTFetchedResultsGroup &group : groups)
        sizes.append(group.numberOfObjects());
    return VKTEntitiesRowMap(sizes, usingGroups, resultRowVisible, hasPlaceholder);
}

qint64 VKTEntitiesRowMap::numberOfRows() const
{
    const qint64 grouped = numberOfGroupedRows();
    if (!m_resultRowVisible)
        return grouped;
    // An empty list with a placeholder shows the placeholder, not the results row.
    if (grouped == 0 && m_hasPlaceholder)
        return 0;
    return grouped + 1;
}

qint64 VKTEntitiesRowMap::rowForIndexPath(const VKTIndexPath &indexPath) const
{
    TAVREL_SOFT_ASSERT_MSG(indexPath.length() >= 2,
                           u"No row for index path: %1"_s.arg(indexPath.description()), return -1);
    const qint64 group = VKTAdditions::group(indexPath);
    const qint64 item = VKTAdditions::item(indexPath);
    TAVREL_SOFT_ASSERT_MSG(group >= 0 && group < m_sizes.size() && item >= 0
                               && item < qint64(m_sizes[group]),
                           u"No row for index path: %1"_s.arg(indexPath.description()), return -1);
    // With sizes 3, 0 and 2 and headers, path (2, 1) is start 5 plus header 1 plus item 1, row 7.
    return m_starts[group] + header(group) + item;
}

Platform::IndexSet VKTEntitiesRowMap::rowsForIndexPaths(const QList<VKTIndexPath> &indexPaths) const
{
    Platform::IndexSet rows;
    for (const VKTIndexPath &path : indexPaths) {
        const qint64 row = rowForIndexPath(path);
        if (row >= 0)
            rows.addIndex(row);
    }
    return rows;
}

Platform::IndexSet VKTEntitiesRowMap::rowsForGroupIndex(qint64 groupIndex,
                                                        const Platform::IndexSet &indexes) const
{
    TAVREL_SOFT_ASSERT_MSG(groupIndex >= 0 && groupIndex < m_sizes.size(),
                           u"No group for index: %1"_s.arg(groupIndex), return {});
    Platform::IndexSet rows = indexes;
    // Item n of the group is row n plus this shift: in a headed group starting at row 5, items 0
    // and 1 become rows 6 and 7.
    const qint64 shift = m_starts[groupIndex] + header(groupIndex);
    if (shift != 0 && !rows.isEmpty())
        rows.shiftIndexesStartingAtIndex(0, shift);
    return rows;
}

qint64 VKTEntitiesRowMap::groupIndexForRow(qint64 row) const
{
    if (row < 0 || row >= numberOfGroupedRows())
        return Platform::NotFound;
    // The last start at or before the row; empty groups (without header) share their start
    // with the next group, and the row belongs to the last of them.
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), row);
    // For sizes 3, 0 and 2 without headers the starts are 0, 3, 3, 5. Row 3 has its upper bound at
    // entry 3, so the answer is group 2, not the empty group 1.
    return qint64(it - m_starts.cbegin()) - 1;
}

std::optional<VKTIndexPath> VKTEntitiesRowMap::indexPathForRow(qint64 row) const
{
    const qint64 group = groupIndexForRow(row);
    if (group == Platform::NotFound)
        return std::nullopt;
    qint64 item = row - m_starts[group];
    // The header takes offset 0, so the items behind it count from 1 and move back by one: row 7
    // in a headed group starting at 5 is item 1.
    if (header(group)) {
        if (item == 0)
            return std::nullopt;
        --item;
    }
    return VKTAdditions::indexPathForItem(item, group);
}

QList<VKTIndexPath> VKTEntitiesRowMap::indexPathsForRows(const Platform::IndexSet &rows) const
{
    QList<VKTIndexPath> paths;
    rows.enumerateRanges([&](const Platform::Range &range, bool *stop) {
        const qint64 grouped = numberOfGroupedRows();
        for (qint64 row = range.location; row < range.location + range.length; ++row) {
            // No later row can have a path either; return leaves only this range, and stop ends
            // the enumeration.
            if (row >= grouped) {
                *stop = true;
                return;
            }
            if (const std::optional<VKTIndexPath> path = indexPathForRow(row))
                paths.append(*path);
        }
    });
    return paths;
}

qint64 VKTEntitiesRowMap::rowForGroup(qint64 groupIndex) const
{
    TAVREL_SOFT_ASSERT_MSG(groupIndex >= 0 && groupIndex <= m_sizes.size(),
                           u"No group for index: %1"_s.arg(groupIndex), return -1);
    return m_starts[groupIndex];
}

// Only the starts of headed groups are searched. With sizes 3, 0 and 2 and one headed group the
// starts are 0, 4, 4, 6, and row 4 is an item, not a header.
bool VKTEntitiesRowMap::groupStartsAtRow(qint64 row) const
{
    if (m_headedGroups == 0 || row < 0 || row >= numberOfGroupedRows())
        return false;
    // With headers no group is without rows, so the headed groups' starts strictly increase.
    return std::binary_search(m_starts.cbegin(), m_starts.cbegin() + m_headedGroups, row);
}

// Must agree with numberOfRows(), which counts this row last: row 5 after five grouped rows, or
// row 0 of an empty list without a placeholder.
bool VKTEntitiesRowMap::isResultRow(qint64 row) const
{
    if (!m_resultRowVisible)
        return false;
    const qint64 grouped = numberOfGroupedRows();
    if (grouped > 0)
        return row == grouped;
    return row == 0 && !m_hasPlaceholder;
}
