#pragma once

#include <QList>

#include <optional>
#include <utility>

/*!
    The rows of a table of grouped items, each group a group row followed by its items: the row
    count and the mapping between rows and (group, item) positions, from the groups' item counts
    alone. Pure functions.
*/
namespace VKTWordListRows {

// The sum over the groups of their items plus one.
qint64 rowCount(const QList<qint64> &groupCounts);
// The group whose group row \a row is; none for an item row or a row beyond the rows.
std::optional<qint64> groupOfGroupRow(const QList<qint64> &groupCounts, qint64 row);
// The (group, item) of an item row; none for a group row or a row beyond the rows.
std::optional<std::pair<qint64, qint64>> indexPathForRow(const QList<qint64> &groupCounts,
                                                         qint64 row);
// The row of (\a group, \a item); a group beyond the groups fails the hard assertion
// "indexPath.group < groups.count".
qint64 rowForIndexPath(const QList<qint64> &groupCounts, qint64 group, qint64 item);

} // namespace VKTWordListRows
