#pragma once

#include "Interface/VKTIndexPath.h"

#include "Platform/Foundation/IndexSet.h"

#include <QList>

#include <optional>

class VKTFetchedResultsGroup;

/*!
    \brief The rows of an entity list: per group an optional header row and one row per entity,
    then the results row.

    Built from the group sizes of the list's fetched-results controller (or its groups) and the
    list's flags; a value that a list makes again after every content change. Lookups are by
    prefix sums, so a row or index path is found in O(log groups).

    Index paths are (group, item), as VKTAdditions::indexPathForItem() makes them. A path or group
    index that names nothing the map holds (a stale path kept across a change) is a soft
    assertion and answers −1 or nothing; callers go on without the row.

    \note A value; any thread.
*/
class VKTEntitiesRowMap
{
public:
    VKTEntitiesRowMap() = default;
    // \a hasPlaceholder: the list has a non-empty placeholder text (an empty list then shows the
    // placeholder instead of the results row).
    VKTEntitiesRowMap(const QList<quint64> &groupSizes, bool usingGroups, bool resultRowVisible,
                      bool hasPlaceholder);
    // Header rows on the first \a headedGroups groups only: the steps by which a list turns its
    // header rows on or off one row at a time.
    VKTEntitiesRowMap(const QList<quint64> &groupSizes, qint64 headedGroups, bool resultRowVisible,
                      bool hasPlaceholder);
    static VKTEntitiesRowMap fromGroups(const QList<VKTFetchedResultsGroup> &groups,
                                        bool usingGroups, bool resultRowVisible,
                                        bool hasPlaceholder);

    qint64 numberOfGroups() const { return m_sizes.size(); }
    bool usingGroups() const { return m_usingGroups; }
    bool resultRowVisible() const { return m_resultRowVisible; }
    // The rows of the groups (headers and entities), without the results row.
    qint64 numberOfGroupedRows() const { return m_starts.isEmpty() ? 0 : m_starts.last(); }
    qint64 numberOfRows() const;

    // −1 (soft assertion) for a path that is not (group, item) within the map.
    qint64 rowForIndexPath(const VKTIndexPath &indexPath) const;
    // Paths that name nothing are left out (each a soft assertion).
    Platform::IndexSet rowsForIndexPaths(const QList<VKTIndexPath> &indexPaths) const;
    // The rows of the items \a indexes of one group; empty (soft assertion) for a group index
    // outside the map. Items beyond the group are shifted all the same: a change report names
    // items of the group as it will be.
    Platform::IndexSet rowsForGroupIndex(qint64 groupIndex,
                                         const Platform::IndexSet &indexes) const;
    // None for header rows, the results row and rows beyond.
    std::optional<VKTIndexPath> indexPathForRow(qint64 row) const;
    // In ascending row order; rows without a path are left out.
    QList<VKTIndexPath> indexPathsForRows(const Platform::IndexSet &rows) const;
    // The first row of the group (its header row when groups are shown); the number of grouped
    // rows for the index one past the last group; −1 (soft assertion) beyond.
    qint64 rowForGroup(qint64 groupIndex) const;
    // The group whose header or items hold the row; Platform::NotFound beyond the groups.
    qint64 groupIndexForRow(qint64 row) const;
    bool groupStartsAtRow(qint64 row) const;
    bool isResultRow(qint64 row) const;
    // Header rows and the results row: both span the table and cannot be selected.
    bool isGroupRow(qint64 row) const { return groupStartsAtRow(row) || isResultRow(row); }

private:
    QList<quint64> m_sizes;
    // m_starts[g]: the first row of group g; one more entry holding the grouped row count.
    QList<qint64> m_starts { 0 };
    qint64 header(qint64 group) const { return group < m_headedGroups ? 1 : 0; }

    bool m_usingGroups = false;
    qint64 m_headedGroups = 0;
    bool m_resultRowVisible = false;
    bool m_hasPlaceholder = false;
};
