// Tolerant equality and descriptions of text blocks, table cells, tables and lists. The width
// cases sit on both sides of the 1.1-point tolerance, on the zero that matches anything (for
// dimensions, not for edges) and on value types that must still agree when widths are ignored;
// the colour cases check that only the receiver's missing colour is forgiving. Cells and tables
// are checked for what they compare (rows, columns, spans, hiding of empty cells), what they do
// not (collapsing of borders) and the lines they log. The descriptions cover the uniform and the
// four-edge forms.

#include "TestSupport/TavrelTest.h"

#include "Common/NSTextBlock+VKTAdditions.h"
#include "Common/NSTextList+VKTAdditions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Text/TextList.h"
#include "Platform/Text/TextTableBlock.h"

#include <QColor>

using namespace VKTAdditions;
using namespace Qt::StringLiterals;
using Platform::TextBlock;
using Platform::TextList;
using Platform::TextTable;
using Platform::TextTableBlock;

namespace {

using Setup = std::function<void(TextBlock &)>;

// Applies one width to a block when the returned function is run. The number and type are captured
// by value, because the function is stored in a case and runs long after this call has returned.
Setup width(double value, TextBlock::ValueType type = TextBlock::Absolute)
{
    return [=](TextBlock &b) { b.setValue(value, type, TextBlock::Width); };
}

// The type has no default here because the cases that use it differ only in the type: both sides
// have the number 10.
Setup minimumHeight(double value, TextBlock::ValueType type)
{
    return [=](TextBlock &b) { b.setValue(value, type, TextBlock::MinimumHeight); };
}

// No edge is passed, so the padding goes on all four edges.
Setup padding(double value)
{
    return [=](TextBlock &b) { b.setWidth(value, TextBlock::Absolute, TextBlock::Padding); };
}

Setup background(const QColor &color)
{
    // The capture copies the colour although the parameter is a reference. The argument is usually
    // a temporary made from a Qt::GlobalColor and is gone by the time the case runs.
    return [=](TextBlock &b) { b.setBackgroundColor(color); };
}

// Leaves the block as constructed. It returns a callable that does nothing rather than an empty
// std::function, since calling an empty one would throw.
Setup nothing()
{
    return [](TextBlock &) {};
}

// One comparison of two fresh blocks. The sides are not interchangeable: own becomes the receiver
// and other the argument, and a missing colour is forgiven on the first side only.
struct BlockCase
{
    const char *name;
    Setup own;
    Setup other;
    std::optional<bool> ignoreWidth; // nothing: the two-argument form
    bool equal;
};

class BlockEquality : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(BlockEquality, ToleratesRounding)
{
    const BlockCase &c = GetParam();
    TextBlock own;
    TextBlock other;
    c.own(own);
    c.other(other);
    // An unset ignoreWidth has to pick the shorter call instead of passing some value, otherwise
    // the default of that parameter would never be exercised. IgnoredByDefault relies on it:
    // widths 100 and 200 are equal only because the default ignores them.
    const bool equal
        = c.ignoreWidth ? vkt_isEqual(own, &other, *c.ignoreWidth) : vkt_isEqual(own, &other);
    EXPECT_EQ(equal, c.equal);
}

// Traced against the tolerance: widths 100 and 101 differ by 1.0 and match, 100 and 101.5 differ
// by 1.5 and do not. Padding 2.0 and 3.05 differ by 1.05 and match, while 0 and 1.5 do not,
// although a width of 0 matches even 250. The last argument turns each case's name into the test's
// name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockEquality,
    ::testing::Values(
        BlockCase { "WidthWithinTolerance", width(100), width(101), false, true },
        BlockCase { "WidthBeyondTolerance", width(100), width(101.5), false, false },
        BlockCase { "ZeroWidthMatchesAny", width(0), width(250), false, true },
        BlockCase { "AnyMatchesZeroWidth", width(250), width(0), false, true },
        BlockCase { "WidthIgnored", width(100), width(200), true, true },
        BlockCase { "IgnoredByDefault", width(100), width(200), std::nullopt, true },
        BlockCase { "IgnoredWidthStillNeedsItsType", width(50, TextBlock::Percentage), width(50),
                    true, false },
        BlockCase { "MinimumHeightType", minimumHeight(10, TextBlock::Percentage),
                    minimumHeight(10, TextBlock::Absolute), false, false },
        BlockCase { "ZeroPaddingIsNotSpecial", padding(0), padding(1.5), false, false },
        BlockCase { "PaddingWithinTolerance", padding(2.0), padding(3.05), false, true },
        BlockCase { "OwnBackgroundMissing", nothing(), background(Qt::red), false, true },
        BlockCase { "OtherBackgroundMissing", background(Qt::red), nothing(), false, false },
        BlockCase { "BackgroundsDiffer", background(Qt::red), background(Qt::blue), false, false },
        BlockCase { "BorderColourMissingOnOwnSide", nothing(),
                    [](TextBlock &b) { b.setBorderColor(Qt::red, TextBlock::MaxYEdge); }, false,
                    true },
        BlockCase { "VerticalAlignment", nothing(),
                    [](TextBlock &b) { b.setVerticalAlignment(TextBlock::MiddleAlignment); }, false,
                    false }),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST, so GoogleTest lists it under BlockEquality, whereas the parameterised ones run as
// Cases/BlockEquality; a filter on one prefix does not select the other. A cell or a table as
// receiver needs an argument of its own kind, and a null argument is unequal, not an error.
TEST(BlockEquality, OtherKindsAreUnequal)
{
    TextBlock block;
    const auto table = std::make_shared<TextTable>();
    TextTableBlock cell(table, 0, 1, 0, 1);
    EXPECT_TRUE(vkt_isEqual(block, &block));
    EXPECT_FALSE(vkt_isEqual(block, nullptr));
    EXPECT_FALSE(vkt_isEqual(cell, &block));
    EXPECT_FALSE(vkt_isEqual(*table, &block));
    EXPECT_FALSE(vkt_isEqual(*table, &cell));
}

// Makes a new table on each call, so two results with the same column count are equal in content
// but never the same object. The EqualTable case depends on that to show that tables are compared
// by value.
std::shared_ptr<TextTable> tableOf(qint64 columns)
{
    auto table = std::make_shared<TextTable>();
    table->setNumberOfColumns(columns);
    return table;
}

struct CellCase
{
    const char *name;
    // A factory rather than a finished cell: the cell and any table changed for it are built when
    // the test runs, fresh for that case.
    std::function<std::shared_ptr<TextTableBlock>()> other;
    bool equal;
    // The messages expected during the comparison, in order; an empty list means that nothing may
    // be logged, even when the cells are unequal.
    QStringList logged;
};

// Shared by the receiver and by several cases, so no case may change it: a change would show on
// both sides at once and carry over into later cases. Cases that need a different table start from
// tableOf(3) instead.
const auto ownTable = tableOf(3);

class CellEquality : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(CellEquality, ComparesTablePositionAndSpans)
{
    const CellCase &c = GetParam();
    // The numbers are starting row, row span, starting column and column span, so this cell starts
    // at row 1, column 2 and spans one of each.
    const TextTableBlock own(ownTable, 1, 1, 2, 1);
    const std::shared_ptr<TextTableBlock> other = c.other();
    // Created after the other cell has been built and before the comparison, so the captured lines
    // come from comparing alone.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(vkt_isEqual(own, other.get()), c.equal);
    QStringList logged;
    for (const auto &line : sink.lines()) {
        EXPECT_EQ(line.level, Platform::LogLevel::Info);
        logged.append(line.message);
    }
    // Compares whole lists, so an extra, missing or reordered message fails as well.
    EXPECT_EQ(logged, c.logged);
}

// A difference in the table's own block logs two lines, the inner "text blocks not equal." before
// "tables not equal."; a difference in columns or in hiding empty cells logs only the second. The
// last three cases change only the position or a span (row 2 for 1, column span 2 for 1, row span
// 3 for 1) and are unequal without a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellEquality,
    ::testing::Values(
        CellCase { "SameTable",
                   [] { return std::make_shared<TextTableBlock>(ownTable, 1, 1, 2, 1); },
                   true,
                   {} },
        CellCase { "EqualTable",
                   [] { return std::make_shared<TextTableBlock>(tableOf(3), 1, 1, 2, 1); },
                   true,
                   {} },
        CellCase { "TableWithMoreColumns",
                   [] { return std::make_shared<TextTableBlock>(tableOf(4), 1, 1, 2, 1); },
                   false,
                   { u"tables not equal."_s } },
        CellCase { "TableBlockDiffers",
                   [] {
                       auto table = tableOf(3);
                       // A border of 2 against none is beyond the 1.1 tolerance, and a zero gets
                       // no special treatment on edges.
                       table->setWidth(2, TextBlock::Absolute, TextBlock::Border);
                       return std::make_shared<TextTableBlock>(table, 1, 1, 2, 1);
                   },
                   false,
                   { u"text blocks not equal."_s, u"tables not equal."_s } },
        CellCase { "TableCollapsesBorders",
                   [] {
                       auto table = tableOf(3);
                       // The one table setting here that differs and still leaves the cells equal
                       // and the log empty.
                       table->setCollapsesBorders(true);
                       return std::make_shared<TextTableBlock>(table, 1, 1, 2, 1);
                   },
                   true,
                   {} },
        CellCase { "TableHidesEmptyCells",
                   [] {
                       auto table = tableOf(3);
                       table->setHidesEmptyCells(true);
                       return std::make_shared<TextTableBlock>(table, 1, 1, 2, 1);
                   },
                   false,
                   { u"tables not equal."_s } },
        CellCase { "CellBlockDiffers",
                   [] {
                       auto cell = std::make_shared<TextTableBlock>(ownTable, 1, 1, 2, 1);
                       // The margin is set on the cell, not on its table. Both cells share
                       // ownTable, so the only line logged is the one about text blocks.
                       cell->setWidth(4, TextBlock::Absolute, TextBlock::Margin);
                       return cell;
                   },
                   false,
                   { u"text blocks not equal."_s } },
        CellCase { "OtherRow",
                   [] { return std::make_shared<TextTableBlock>(ownTable, 2, 1, 2, 1); },
                   false,
                   {} },
        CellCase { "OtherColumnSpan",
                   [] { return std::make_shared<TextTableBlock>(ownTable, 1, 1, 2, 2); },
                   false,
                   {} },
        CellCase { "OtherRowSpan",
                   [] { return std::make_shared<TextTableBlock>(ownTable, 1, 3, 2, 1); },
                   false,
                   {} }),
    [](const auto &info) { return std::string(info.param.name); });

// Only the other list gets options and a starting number. The receiver is built from its format
// alone, so the values that match it are its defaults, options 0 and start 1, as the Same case
// shows.
struct ListCase
{
    const char *name;
    QString ownFormat;
    QString otherFormat;
    TextList::Options otherOptions;
    qint64 otherStart;
    bool equal;
};

class ListEquality : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ListEquality, ComparesFormatOptionsAndStart)
{
    const ListCase &c = GetParam();
    const TextList own(c.ownFormat);
    TextList other(c.otherFormat, c.otherOptions);
    other.setStartingItemNumber(c.otherStart);
    EXPECT_EQ(vkt_isEqual(own, &other), c.equal);
}

// A missing format is forgiven on the receiver's side only: a null format matches "{decimal}.",
// but "{disc}" does not match a null one. The last two cases keep the formats alike, so the
// options or the start of 3 alone decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListEquality,
    ::testing::Values(ListCase { "Same", u"{disc}"_s, u"{disc}"_s, 0, 1, true },
                      ListCase { "OwnFormatMissing", QString(), u"{decimal}."_s, 0, 1, true },
                      ListCase { "OtherFormatMissing", u"{disc}"_s, QString(), 0, 1, false },
                      ListCase { "Formats", u"{disc}"_s, u"{circle}"_s, 0, 1, false },
                      ListCase { "Options", u"{disc}"_s, u"{disc}"_s,
                                 TextList::PrependEnclosingMarker, 1, false },
                      ListCase { "StartingNumber", u"{decimal}"_s, u"{decimal}"_s, 0, 3, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ListEquality, NullIsUnequal)
{
    const TextList list(u"{disc}"_s);
    EXPECT_FALSE(vkt_isEqual(list, nullptr));
    EXPECT_TRUE(vkt_isEqual(list, &list));
}

// --- Descriptions --------------------------------------------------------------------------

struct DescriptionCase
{
    const char *name;
    Setup setup;
    // Fragments that must occur somewhere in the text. Their punctuation counts: " height 100.00;"
    // with its semicolon shows that no bounds in brackets follow the value.
    QStringList contains;
    QStringList lacks;
};

class BlockDescription : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(BlockDescription, ListsTheSetValues)
{
    const DescriptionCase &c = GetParam();
    TextBlock block;
    c.setup(block);
    const QString text = vkt_debugDescription(block);
    // The additions come after the block's own description, which has to stay intact as the
    // prefix.
    EXPECT_TRUE(text.startsWith(block.debugDescription())) << text.toStdString();
    for (const QString &part : c.contains)
        EXPECT_TRUE(text.contains(part)) << text.toStdString() << " lacks " << part.toStdString();
    for (const QString &part : c.lacks)
        EXPECT_FALSE(text.contains(part)) << text.toStdString() << " has " << part.toStdString();
}

// Edges that agree shrink to one value, as in "padding 4.00"; otherwise all four are listed as L,
// R, T and B. An untouched margin is left out, but an untouched border still appears in the
// four-edge form, with (null) for each missing colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockDescription,
    ::testing::Values(
        DescriptionCase { "PercentWidthAndPadding",
                          [](TextBlock &b) {
                              b.setValue(50, TextBlock::Percentage, TextBlock::Width);
                              b.setWidth(4, TextBlock::Absolute, TextBlock::Padding);
                          },
                          { u" width 50.00%"_s, u"; padding 4.00;"_s, u"; v-align top"_s,
                            u"; border L 0.00 (null) R 0.00 (null) T 0.00 (null) B 0.00 (null)"_s },
                          { u"height"_s, u"margin"_s, u"background"_s } },
        DescriptionCase { "WidthWithBounds",
                          [](TextBlock &b) {
                              b.setValue(100, TextBlock::Absolute, TextBlock::Width);
                              b.setValue(50, TextBlock::Absolute, TextBlock::MinimumWidth);
                              b.setValue(200, TextBlock::Absolute, TextBlock::MaximumWidth);
                          },
                          { u" width 100.00 (50.00 - 200.00)"_s },
                          {} },
        DescriptionCase { "BoundsOfMixedUnitsLeftOut",
                          [](TextBlock &b) {
                              b.setValue(100, TextBlock::Absolute, TextBlock::Height);
                              // The minimum is a percentage while the height and the maximum are
                              // absolute. Such bounds cannot be shown as one range, so the text
                              // gives the height alone.
                              b.setValue(50, TextBlock::Percentage, TextBlock::MinimumHeight);
                              b.setValue(200, TextBlock::Absolute, TextBlock::MaximumHeight);
                          },
                          { u" height 100.00;"_s },
                          { u" (50"_s } },
        DescriptionCase { "UniformBorder",
                          [](TextBlock &b) {
                              b.setWidth(1, TextBlock::Absolute, TextBlock::Border);
                              // Without an edge the colour applies to all four, and both width and
                              // colour have to agree for the short form to be used.
                              b.setBorderColor(Qt::red);
                          },
                          { u"; border 1.00 #ff0000;"_s },
                          { u"border L"_s } },
        DescriptionCase { "EdgesDiffer",
                          [](TextBlock &b) {
                              b.setWidth(1, TextBlock::Absolute, TextBlock::Margin);
                              // Overrides one edge after the call above has set all of them, so
                              // the order matters. MaxYEdge is printed as B, and the percent sign
                              // belongs to that edge alone.
                              b.setWidth(2, TextBlock::Percentage, TextBlock::Margin,
                                         TextBlock::MaxYEdge);
                          },
                          { u"; margin L 1.00 R 1.00 T 1.00 B 2.00%;"_s },
                          {} },
        DescriptionCase { "AlignmentAndBackground",
                          [](TextBlock &b) {
                              b.setVerticalAlignment(TextBlock::BaselineAlignment);
                              // The red part of 0.5 gives 127.5 of 255, which is cut to 127 and
                              // printed as 7f; rounding up would give 80.
                              b.setBackgroundColor(QColor::fromRgbF(0.5f, 0.0f, 1.0f));
                          },
                          { u"; v-align baseline; background color #7f00ff"_s },
                          {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlockDescription, CellsAndTablesAddTheirPlaces)
{
    const auto table = tableOf(3);
    table->setCollapsesBorders(true);
    // Kept for the comparison with the cell's text below, which embeds the table's description. It
    // matches only as long as the table is not changed in between.
    const QString tableText = vkt_debugDescription(*table);
    EXPECT_TRUE(tableText.endsWith(u" (3 columns, collapses borders)"_s))
        << tableText.toStdString();

    // Both spans are 1, and a span of 1 is not mentioned: only the starting row and column are
    // printed.
    const TextTableBlock cell(table, 1, 1, 2, 1);
    const QString cellText = vkt_debugDescription(cell);
    EXPECT_TRUE(cellText.contains(u" (startingRow 1, startingColumn 2) in "_s + tableText))
        << cellText.toStdString();

    // Set only after the first cell has been checked, since it lengthens the table's description
    // and tableText would no longer match. The spanning cell is therefore checked only up to " in
    // ".
    table->setHidesEmptyCells(true);
    const TextTableBlock spanning(table, 0, 2, 1, 3);
    EXPECT_TRUE(vkt_debugDescription(spanning).contains(
        u" (startingRow 0, rowSpan 2, startingColumn 1, columnSpan 3) in "_s))
        << vkt_debugDescription(spanning).toStdString();
    EXPECT_TRUE(vkt_debugDescription(*table).endsWith(
        u" (3 columns, collapses borders, hides empty cells)"_s));
}

// Alpha plays no part: 0.2 leaves no trace in the result. An invalid colour gives a null string,
// which is stricter than an empty one.
TEST(HexadecimalValue, TruncatesComponents)
{
    EXPECT_EQ(vkt_hexadecimalValue(Qt::red), u"#ff0000"_s);
    EXPECT_EQ(vkt_hexadecimalValue(QColor::fromRgbF(0.5f, 0.0f, 0.0f, 0.2f)), u"#7f0000"_s);
    EXPECT_TRUE(vkt_hexadecimalValue(QColor()).isNull());
}

} // namespace
