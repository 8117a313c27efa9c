/*
 * Checks the arithmetic that turns group sizes into table rows and back. A map is built from the
 * sizes and three switches: headers, results row and placeholder shown. Each group takes an
 * optional header row followed by its entities, and the results row comes after the last group.
 * The tests ask about rows in both directions, including rows past the end, empty groups and paths
 * that no longer fit.
 */
#include "TestSupport/TavrelTest.h"

#include "EntityLists/VKTEntitiesRowMap.h"

#include "Interface/NSIndexPath+VKTAdditions.h"
#include "Interface/VKTFetchedResultsGroup.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include <optional>

using VKTAdditions::indexPathForItem;

namespace {

// What one row of a map is: a header, an entity (its path), the results row or nothing.
struct RowKind
{
    bool header = false;
    bool results = false;
    std::optional<VKTIndexPath> path;
};

QList<RowKind> rowsOf(const VKTEntitiesRowMap &map)
{
    QList<RowKind> rows;
    for (qint64 row = 0; row < map.numberOfRows(); ++row)
        rows.append({ map.groupStartsAtRow(row), map.isResultRow(row), map.indexPathForRow(row) });
    return rows;
}

} // namespace

// Three groups of 2, 1 and 1 entities with headers and the results row.
TEST(EntitiesRowMap, GroupedRowsHeadersAndResultsRow)
{
    // The rows are header 0, entities 1 and 2, header 3, entity 4, header 5, entity 6 and results
    // 7. A header's row is the one before it plus one plus that group's size: 0 + 1 + 2 = 3, then
    // 3 + 1 + 1 = 5.
    const VKTEntitiesRowMap map({ 2, 1, 1 }, true, true, false);
    ASSERT_EQ(map.numberOfRows(), 8);
    const QList<RowKind> rows = rowsOf(map);
    const QList<qint64> headers { 0, 3, 5 };
    for (qint64 row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row].header, headers.contains(row));
        EXPECT_EQ(rows[row].results, row == 7);
        EXPECT_EQ(map.isGroupRow(row), headers.contains(row) || row == 7);
        EXPECT_EQ(rows[row].path.has_value(), !headers.contains(row) && row != 7);
    }
    // indexPathForItem takes the item first and the group second, so this is item 0 of group 1.
    EXPECT_EQ(map.indexPathForRow(4), indexPathForItem(0, 1));
    EXPECT_EQ(map.indexPathForRow(2), indexPathForItem(1, 0));
    EXPECT_EQ(map.indexPathForRow(6), indexPathForItem(0, 2));
    EXPECT_EQ(map.groupIndexForRow(3), 1);
    EXPECT_EQ(map.groupIndexForRow(4), 1);
    // The results row belongs to no group, even though it directly follows the last one.
    EXPECT_EQ(map.groupIndexForRow(7), Platform::NotFound);
    EXPECT_EQ(map.rowForGroup(0), 0);
    EXPECT_EQ(map.rowForGroup(2), 5);
    // The group number just past the last is accepted and answers with the row after all groups,
    // here the results row.
    EXPECT_EQ(map.rowForGroup(3), 7);

    // Every entity row maps back to itself.
    for (qint64 row = 0; row < 8; ++row) {
        if (const std::optional<VKTIndexPath> path = map.indexPathForRow(row)) {
            EXPECT_EQ(map.rowForIndexPath(*path), row);
        }
    }
    EXPECT_EQ(map.rowsForGroupIndex(1, Platform::IndexSet { 0, 1 }), (Platform::IndexSet { 4, 5 }));
    // The range covers rows 0 to 8, one more than the map has. Headers, the results row and the
    // row past the end are left out, and only the four entity rows give paths.
    EXPECT_EQ(map.indexPathsForRows(Platform::IndexSet { Platform::Range(0, 9) }),
              (QList<VKTIndexPath> { indexPathForItem(0, 0), indexPathForItem(1, 0),
                                     indexPathForItem(0, 1), indexPathForItem(0, 2) }));
}

TEST(EntitiesRowMap, UngroupedAndEmptyLists)
{
    struct Case
    {
        const char *name;
        QList<quint64> sizes;
        bool resultRow;
        bool placeholder;
        qint64 rows;
        qint64 resultsRow; // −1: none
    };
    // The placeholder removes the results row of an empty list, whereas a list with no groups at
    // all, as before a fetch, counts as empty and keeps it.
    const Case cases[] = {
        { "five entities", { 5 }, true, false, 6, 5 },
        { "five, results hidden", { 5 }, false, false, 5, -1 },
        { "empty, no placeholder", { 0 }, true, false, 1, 0 },
        { "empty, placeholder shown", { 0 }, true, true, 0, -1 },
        { "empty, placeholder, results hidden", { 0 }, false, true, 0, -1 },
        { "before the first fetch", {}, true, false, 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VKTEntitiesRowMap map(c.sizes, false, c.resultRow, c.placeholder);
        EXPECT_EQ(map.numberOfRows(), c.rows);
        // Goes one row past the end, so even a map with no rows is asked about row 0 and must
        // answer no.
        for (qint64 row = 0; row < c.rows + 1; ++row) {
            EXPECT_EQ(map.isResultRow(row), row == c.resultsRow) << row;
            EXPECT_FALSE(map.groupStartsAtRow(row)) << row;
        }
        if (c.resultsRow >= 0) {
            EXPECT_FALSE(map.indexPathForRow(c.resultsRow));
        }
    }
}

// Empty groups without headers share their start with the next group: rows go to the group
// that holds them.
TEST(EntitiesRowMap, EmptyGroupsWithoutHeaders)
{
    // The groups start at rows 0, 0, 2 and 2. Row 0 is shared by groups 0 and 1 and must go to 1,
    // which has entities; row 2 must go to 3 rather than the empty group 2.
    const VKTEntitiesRowMap map({ 0, 2, 0, 1 }, false, false, false);
    EXPECT_EQ(map.numberOfRows(), 3);
    EXPECT_EQ(map.indexPathForRow(0), indexPathForItem(0, 1));
    EXPECT_EQ(map.indexPathForRow(2), indexPathForItem(0, 3));
    EXPECT_EQ(map.rowForIndexPath(indexPathForItem(0, 3)), 2);
}

TEST(EntitiesRowMap, FromTheControllersGroups)
{
    const QList<VKTFetchedResultsGroup> groups {
        VKTFetchedResultsGroup(QStringLiteral("a"), Platform::Range(0, 2)),
        VKTFetchedResultsGroup(QStringLiteral("b"), Platform::Range(2, 3)),
    };
    // Only the lengths of the ranges matter here, 2 and 3: header 0, entities 1 and 2, header 3,
    // entities 4 to 6, results 7. Item 2 of group 1 is therefore row 6.
    const VKTEntitiesRowMap map = VKTEntitiesRowMap::fromGroups(groups, true, true, false);
    EXPECT_EQ(map.numberOfRows(), 8);
    EXPECT_EQ(map.rowForIndexPath(indexPathForItem(2, 1)), 6);
}

// A path kept across a change may name a row that is gone: no row, a soft assertion, no stop.
TEST(EntitiesRowMap, StalePathsAnswerNoRow)
{
    // Two groups, so group 2 does not exist, and group 1 holds only item 0. The calls below go
    // wrong in different ways: a missing group, an item past the end of its group, a path with one
    // index instead of two, and a group number beyond the one just past the last.
    const VKTEntitiesRowMap map({ 2, 1 }, true, true, false);
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(map.rowForIndexPath(indexPathForItem(0, 2)), -1);
    EXPECT_EQ(map.rowForIndexPath(indexPathForItem(1, 1)), -1);
    EXPECT_EQ(map.rowForIndexPath(VKTIndexPath { 0 }), -1);
    EXPECT_EQ(map.rowForGroup(3), -1);
    EXPECT_TRUE(map.rowsForGroupIndex(2, Platform::IndexSet { 0 }).isEmpty());
    // A stale path in a list is skipped and the rest still count: item 1 of group 0 is row 2.
    EXPECT_EQ(map.rowsForIndexPaths({ indexPathForItem(5, 0), indexPathForItem(1, 0) }),
              Platform::IndexSet { 2 });
    qsizetype assertions = 0;
    for (const auto &line : sink.lines())
        assertions += line.message.contains(QStringLiteral("FAILED ASSERTION")) ? 1 : 0;
    // Six calls above each hold one stale argument; the valid path in the last call adds no
    // assertion.
    EXPECT_EQ(assertions, 6);
}
