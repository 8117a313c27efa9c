/*
 * Pins how the saved state of an entities area is written to a QVariantMap and read back. The
 * tests build a state, turn it into a map or hand-write a damaged one, and compare what
 * fromStateData makes of it with an expected state by equality. A capturing sink counts the
 * warnings logged on the way, so a value that is dropped without notice fails a test as well. Row
 * numbers are checked against the list's length in a separate, later step, because reading the map
 * knows no length.
 */
#include "TestSupport/TavrelTest.h"

#include "EntityLists/VKTEntitiesAreaState.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Lines of other log levels are captured too but do not count, so extra informational output
// leaves the expected numbers alone.
qsizetype warningsIn(const Platform::CapturingDiagnosticsSink &sink)
{
    qsizetype count = 0;
    for (const auto &line : sink.lines())
        count += line.level == Platform::LogLevel::Warning ? 1 : 0;
    return count;
}

} // namespace

TEST(EntitiesAreaState, WrittenStateReadsBack)
{
    VKTEntitiesAreaState state;
    state.columns = QList<VKTEntitiesAreaColumnState> {
        { VKTTableColumnName, 120.5, false },
        { VKTTableColumnComments, 40.0, true },
    };
    state.grouping = 3;
    state.sortByColumn = VKTTableColumnName;
    state.sortAscending = true;
    state.selectedRows = { 1, 4 };
    state.checkedEntities = QStringList { u"0b5c4c4e-9f55-4b4e-8d6a-3f1e2a7b9c01"_s };

    const QVariantMap data = state.stateData();
    // A visible column is written without a Hidden key, so a reader has to take a missing key as
    // visible.
    EXPECT_FALSE(data.value(u"Columns"_s).toList()[0].toMap().contains(u"Hidden"_s));
    EXPECT_EQ(data.value(u"CheckedEntities"_s).toList()[0].toString(),
              u"0B5C4C4E-9F55-4B4E-8D6A-3F1E2A7B9C01"_s);

    // Created after the write, so the zero below speaks for the reading alone.
    Platform::CapturingDiagnosticsSink sink;
    const VKTEntitiesAreaState read = VKTEntitiesAreaState::fromStateData(data);
    EXPECT_EQ(warningsIn(sink), 0);
    // The round trip changes one thing: the lower-case UUID comes back in upper case, as it was
    // written.
    VKTEntitiesAreaState expected = state;
    expected.checkedEntities = QStringList { u"0B5C4C4E-9F55-4B4E-8D6A-3F1E2A7B9C01"_s };
    EXPECT_EQ(read, expected);
    // Checked entities compare whatever the case of the UUID.
    EXPECT_TRUE(read.isCheckedEntityUUID(u"0b5c4c4e-9f55-4b4e-8d6a-3f1e2a7b9c01"_s));
    EXPECT_FALSE(read.isCheckedEntityUUID(u"not a uuid"_s));
}

TEST(EntitiesAreaState, MissingKeysReadAsDefaults)
{
    const VKTEntitiesAreaState read = VKTEntitiesAreaState::fromStateData({});
    EXPECT_EQ(read, VKTEntitiesAreaState {});
    EXPECT_FALSE(read.sortAscending); // a state without a direction sorts descending
    // Unset, which is different from an empty list: a state whose Columns list held no usable
    // entry reads as an empty list.
    EXPECT_FALSE(read.columns);
    EXPECT_FALSE(read.checkedEntities);
}

// A state of the wrong shape loses only its bad keys, with one warning each.
TEST(EntitiesAreaState, BadKeysAreIgnoredOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        QVariantMap data;
        VKTEntitiesAreaState expected;
    };
    // A bad width costs the column its width but not its place: Name and Icon stay in order with
    // no width, and Color keeps 12.
    VKTEntitiesAreaState columnsKept;
    columnsKept.columns
        = QList<VKTEntitiesAreaColumnState> { { VKTTableColumnName, {}, false },
                                              { VKTTableColumnIcon, {}, false },
                                              { VKTTableColumnColor, 12.0, false } };
    // The key did hold a list, so the result is an empty list and not the unset columns of a
    // default state.
    VKTEntitiesAreaState noColumns;
    noColumns.columns = QList<VKTEntitiesAreaColumnState> {};
    // From 5, -1, "x", 2.5, 2 and NaN the whole, non-negative numbers 2 and 5 remain; the index
    // set does not keep the order they were listed in.
    VKTEntitiesAreaState rowsKept;
    rowsKept.selectedRows = { 2, 5 };
    // The plain form is accepted and put in upper case. The same UUID in braces counts as
    // malformed, next to "zzz" and the number 12.
    VKTEntitiesAreaState uuidsKept;
    uuidsKept.checkedEntities = QStringList { u"0B5C4C4E-9F55-4B4E-8D6A-3F1E2A7B9C01"_s };
    // An expected value of {} is the default state, which means the bad key left no trace.
    const Case cases[] = {
        { "negative and NaN widths",
          { { u"Columns"_s,
              QVariantList {
                  QVariantMap { { u"Identifier"_s, VKTTableColumnName }, { u"Width"_s, -4.0 } },
                  QVariantMap { { u"Identifier"_s, VKTTableColumnIcon }, { u"Width"_s, nan } },
                  QVariantMap { { u"Identifier"_s, VKTTableColumnColor },
                                { u"Width"_s, 12.0 } } } } },
          columnsKept },
        { "columns not a list", { { u"Columns"_s, u"Name"_s } }, {} },
        { "a column entry without identifier",
          { { u"Columns"_s, QVariantList { QVariantMap { { u"Width"_s, 3.0 } }, 7 } } },
          noColumns },
        { "grouping out of range", { { u"Grouping"_s, 18 } }, {} },
        { "grouping negative", { { u"Grouping"_s, -1 } }, {} },
        { "unknown sort column", { { u"SortByColumn"_s, u"VKTTableColumnNope"_s } }, {} },
        { "sort column not a string", { { u"SortByColumn"_s, 4 } }, {} },
        { "sort direction not a number", { { u"SortAscending"_s, u"yes"_s } }, {} },
        { "selected rows of the wrong kinds",
          { { u"SelectedRows"_s, QVariantList { 5, -1, u"x"_s, 2.5, 2, nan } } },
          rowsKept },
        { "selection not a list", { { u"SelectedRows"_s, 3 } }, {} },
        { "malformed checked UUIDs",
          { { u"CheckedEntities"_s,
              QVariantList { u"0b5c4c4e-9f55-4b4e-8d6a-3f1e2a7b9c01"_s, u"zzz"_s, 12,
                             u"{0b5c4c4e-9f55-4b4e-8d6a-3f1e2a7b9c01}"_s } } },
          uuidsKept },
        { "checked entities not a list", { { u"CheckedEntities"_s, u"abc"_s } }, {} },
    };
    // Matched to the cases by index, so a new case needs its number at the same position. Columns
    // and checked UUIDs warn per bad entry (two bad widths give 2, three bad UUIDs give 3), while
    // the four bad row numbers share a single warning.
    const qsizetype warnings[] = { 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 3, 1 };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A new sink for each case, so that counts do not add up across cases.
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_EQ(VKTEntitiesAreaState::fromStateData(cases[i].data), cases[i].expected);
        EXPECT_EQ(warningsIn(sink), warnings[i]);
    }
}

TEST(EntitiesAreaState, SelectedRowsBeyondTheListAreDropped)
{
    VKTEntitiesAreaState state;
    state.selectedRows = { 0, 3, 9, 12 };
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(state.selectedRowsWithin(10), (Platform::IndexSet { 0, 3, 9 }));
    EXPECT_EQ(warningsIn(sink), 1);
    // Row 12 is back with the larger limit: the first call left the state's own selection
    // untouched. The sink is shared by both calls, so a count still at 1 means this one logged
    // nothing.
    EXPECT_EQ(state.selectedRowsWithin(100), (Platform::IndexSet { 0, 3, 9, 12 }));
    EXPECT_EQ(warningsIn(sink), 1);
}
