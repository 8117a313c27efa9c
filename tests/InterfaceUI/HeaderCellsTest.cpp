// The header cells of ordinary and analysis tables, drawn into images for a table of two
// 50-point columns in a 300-point header (x 150–200 lies right of the last column, column −1):
// background, lines and separators per column, the colours that default to the table's grid or
// to white 0.756, the primary sort column's indicator and narrower title, the pressed overlay on
// the body only, the header updates that change nothing the second time, the row-header cell's
// suffix areas and the vertical header cell without a background.

#include "Common/VKTInterfaceColor.h"
#include "InterfaceUI/Tables/VKTAnalysisTableHeaderCell.h"
#include "InterfaceUI/Tables/VKTTableHeaderCell.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "Platform/AppKit/TableColumn.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using Platform::Rect;

// The table's grid colour in SetUp. No cell in these tests is given red, so a red pixel in an
// analysis header shows that a line or separator fell back to the grid of its table.
const QRgb red = qRgb(255, 0, 0);

class NoRows : public Platform::TableViewDataSource
{
public:
    // Three rows exist, but their values are empty variants; the tests here read the header and
    // the viewport's position, not the contents of rows.
    qint64 numberOfRowsInTableView(Platform::TableView *) override { return 3; }
    QVariant objectValueForTableColumn(Platform::TableView *, Platform::TableColumn *,
                                       qint64) override
    {
        return {};
    }
};

class HeaderCellsTest : public ::testing::Test
{
protected:
    // Gives the table two 50-point columns, so column 0 covers x 0–50 and column 1 covers x 50–100
    // of the header. Pending events are delivered at the end so that a test starts with the table
    // shown and laid out.
    void SetUp() override
    {
        for (const char *identifier : { "a", "b" }) {
            auto column = std::make_unique<Platform::TableColumn>(QString::fromLatin1(identifier));
            column->setWidth(50);
            column->setTitle(QString::fromLatin1(identifier));
            table.addTableColumn(std::move(column));
        }
        table.setGridColor(QColor(red));
        table.resize(300, 200);
        table.setDataSource(&rows);
        table.show();
        QCoreApplication::processEvents();
    }

    // Draws one cell in the coordinates of the whole header: the image is 300 wide and ends at the
    // frame's bottom, so a frame at x 150 is painted at pixel 150 and its bottom line lies in the
    // last pixel row (height 25, y 24). The position matters because a cell has no other hint here
    // of the column it is drawn for. A pressed cell goes through highlight instead of
    // drawWithFrame.
    QImage draw(Platform::TableHeaderCell &cell, const Rect &frame, bool pressed = false)
    {
        QImage image(300, int(frame.maxY()), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The control view is the cell's link to the table, from which the default colours and the
        // columns come, so it has to be set before either drawing call.
        cell.setControlView(table.headerView());
        if (pressed)
            cell.highlight(true, painter, frame, nullptr);
        else
            cell.drawWithFrame(painter, frame, nullptr);
        return image;
    }

    NoRows rows;
    VKTTableView table;
};

// Compares colour channels without transparency: QColor::rgb reports an opaque alpha, so an
// untouched transparent pixel reads as plain black here. Tests about transparency ask for alpha()
// instead.
QRgb rgb(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).rgb();
}

// Frame 150–200 belongs to no column. The cell then ignores its own green background and leaves
// out the separator at x 199, the frame's last pixel, but keeps the lines at the top (y 0) and at
// the bottom (y 45 of height 46).
TEST_F(HeaderCellsTest, AnalysisHeaderRightOfTheLastColumn)
{
    VKTAnalysisTableHeaderCell cell;
    cell.setBackgroundColor(Qt::green);
    cell.setStringValue(QStringLiteral("title"));
    // A text is set so that a cell painting its additional line here would leave pixels that the
    // scan at the end of the test finds.
    cell.vkt_additionalTextFieldCell()->setStringValue(QStringLiteral("extra"));
    const QImage image = draw(cell, Rect(150, 0, 50, 46));
    EXPECT_EQ(rgb(image, 175, 20), VKTInterfaceColor::analysisTableHeaderBackground().rgb());
    EXPECT_EQ(rgb(image, 199, 20), VKTInterfaceColor::analysisTableHeaderBackground().rgb())
        << "no separator";
    EXPECT_EQ(rgb(image, 175, 0), red);
    EXPECT_EQ(rgb(image, 175, 45), red);
    // No additional line: its area keeps the background.
    const Rect extra = cell.additionalTitleRectForBounds(Rect(150, 0, 50, 46));
    // Walks across the middle of the additional title's area, where glyphs would cross; ASSERT
    // stops at the first pixel that differs instead of reporting the rest of the row.
    for (int x = int(extra.minX()); x < int(extra.maxX()); ++x)
        ASSERT_EQ(rgb(image, x, int(extra.midY())),
                  VKTInterfaceColor::analysisTableHeaderBackground().rgb());
}

// The first drawing has no colours of its own set, so separator and lines are both the table's
// red. Pixel 49 is the last one of the 50-point column; y 0 and y 24 are the first and last rows
// of height 25.
TEST_F(HeaderCellsTest, AnalysisHeaderColoursDefaultToTheTableGrid)
{
    VKTAnalysisTableHeaderCell cell;
    QImage image = draw(cell, Rect(0, 0, 50, 25));
    EXPECT_EQ(rgb(image, 49, 12), red) << "separator";
    EXPECT_EQ(rgb(image, 20, 0), red);
    EXPECT_EQ(rgb(image, 20, 24), red);
    EXPECT_EQ(rgb(image, 20, 12), VKTInterfaceColor::analysisTableHeaderBackground().rgb());

    // Different colours for the two settings show that they are independent: the separator must
    // turn green while the top line turns blue, with red gone from both.
    cell.setGridColor(Qt::blue);
    cell.setSeparatorColor(Qt::green);
    image = draw(cell, Rect(0, 0, 50, 25));
    EXPECT_EQ(rgb(image, 49, 12), QColor(Qt::green).rgb());
    EXPECT_EQ(rgb(image, 20, 0), QColor(Qt::blue).rgb());
}

// The indicator needs both conditions, the show flag and priority 0. Each cell type is reused
// through the cases, so a state left by the case before must be replaced completely by the next
// setSortState.
TEST_F(HeaderCellsTest, OnlyThePrimarySortColumnShowsItsIndicator)
{
    const Rect frame(0, 0, 50, 25);
    struct Case
    {
        bool show;
        int priority;
        bool indicator;
    };
    VKTAnalysisTableHeaderCell analysis;
    VKTTableHeaderCell plain;
    for (Platform::TableHeaderCell *cell : { static_cast<Platform::TableHeaderCell *>(&analysis),
                                             static_cast<Platform::TableHeaderCell *>(&plain) }) {
        // The width without an indicator is the baseline: show is false and the priority is −1,
        // which is no sort position. Cases with an indicator must be 4 points narrower than this,
        // the others equally wide.
        cell->setSortState(true, false, true, -1, false);
        const double unsorted = cell->titleRectForBounds(frame).width();
        for (const Case &c :
             { Case { true, 0, true }, Case { true, 1, false }, Case { false, 0, false } }) {
            cell->setSortState(true, c.show, true, c.priority, false);
            EXPECT_EQ(cell->titleRectForBounds(frame).width(), unsorted - (c.indicator ? 4 : 0));
            const QImage image = draw(*cell, frame);
            const Rect strip = cell->sortIndicatorRectForBounds(frame);
            // The strip is the same whether or not an indicator is painted in it: 7 points wide
            // and ending 4 points before the right edge, 50 − 4 − 7 = 39.
            EXPECT_EQ(strip, Rect(39, 0, 7, 25));
            bool painted = false;
            // Looks along the strip's middle row for a pixel unlike the cell body, sampled at (30,
            // 18) outside the strip. One differing pixel is enough, so the test does not depend on
            // the indicator's exact shape.
            for (int x = 39; x < 46; ++x)
                painted |= rgb(image, x, 12) != rgb(image, 30, 18);
            EXPECT_EQ(painted, c.indicator) << c.priority;
        }
    }
    // The last case left priority 0 with the show flag off, so both values are stored as given and
    // the priority alone does not bring the indicator back.
    EXPECT_EQ(analysis.vkt_priority(), 0);
    EXPECT_FALSE(analysis.vkt_showSortIndicator());
}

// Compares a normal and a pressed drawing of the same cell. The body must get darker, while the
// line in the last row (y 24 of height 25) keeps its colour, so an overlay filling the whole frame
// would fail.
TEST_F(HeaderCellsTest, ThePressedOverlayCoversTheBodyOnly)
{
    VKTAnalysisTableHeaderCell analysis;
    VKTTableHeaderCell plain;
    for (Platform::TableHeaderCell *cell : { static_cast<Platform::TableHeaderCell *>(&analysis),
                                             static_cast<Platform::TableHeaderCell *>(&plain) }) {
        const QImage normal = draw(*cell, Rect(0, 0, 50, 25));
        const QImage pressed = draw(*cell, Rect(0, 0, 50, 25), true);
        EXPECT_LT(pressed.pixelColor(20, 12).lightness(), normal.pixelColor(20, 12).lightness());
        EXPECT_EQ(rgb(pressed, 20, 24), rgb(normal, 20, 24)) << "bottom line";
    }
    // The analysis cell is checked further, at the top line and at the separator in x 49, which
    // the overlay must leave out as well.
    const QImage normal = draw(analysis, Rect(0, 0, 50, 25));
    const QImage pressed = draw(analysis, Rect(0, 0, 50, 25), true);
    EXPECT_EQ(rgb(pressed, 20, 0), rgb(normal, 20, 0)) << "top line";
    EXPECT_EQ(rgb(pressed, 49, 12), rgb(normal, 49, 12)) << "separator";
}

// The frame's position chooses the separator: 0–50 is the first column, 50–100 the last, 150–200
// the space after it. Each is probed in the last pixel column of its frame, at y 20, just above
// the bottom line in y 22.
TEST_F(HeaderCellsTest, PlainHeaderSeparatorsAndGridColour)
{
    VKTTableHeaderCell cell;
    const QRgb background = VKTInterfaceColor::analysisTableHeaderBackground().rgb();
    // The first column has a fading separator, the last none, the space after it one again.
    const QImage first = draw(cell, Rect(0, 0, 50, 23));
    EXPECT_NE(rgb(first, 49, 20), background);
    const QImage last = draw(cell, Rect(50, 0, 50, 23));
    EXPECT_EQ(rgb(last, 99, 20), background);
    const QImage after = draw(cell, Rect(150, 0, 50, 23));
    EXPECT_NE(rgb(after, 199, 20), background);
    EXPECT_EQ(rgb(after, 175, 10), background);
    // Lines in white 0.756 whatever the table's grid colour.
    EXPECT_EQ(rgb(first, 20, 22), VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0().rgb());
    // The getter gives the default without any colour set and without a drawing to trigger it.
    EXPECT_EQ(cell.gridColor(), VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0());
}

// Follows one table through repeated updates. The return value tells whether something changed,
// and the pointers to header cells show whether a cell was replaced or kept. Events are processed
// before geometry is compared, so a layout still pending cannot hide a difference.
TEST_F(HeaderCellsTest, HeaderUpdatesChangeNothingTheSecondTime)
{
    using VKTAnalysisTableHeaderAdditions::updateAnalysisTableHeaderWithHeight;
    EXPECT_TRUE(updateAnalysisTableHeaderWithHeight(table, 46, QColor(Qt::yellow)));
    Platform::TableHeaderCell *cell = table.tableColumns()[0]->headerCell();
    ASSERT_NE(dynamic_cast<VKTAnalysisTableHeaderCell *>(cell), nullptr);
    // The title from SetUp must survive the exchange of the column's header cell for an analysis
    // cell.
    EXPECT_EQ(cell->stringValue(), u"a");
    EXPECT_EQ(cell->backgroundColor(), QColor(Qt::yellow));
    QCoreApplication::processEvents();
    const QRect extended = table.viewport()->geometry();
    EXPECT_EQ(table.headerView()->height(), 46);

    // The same height with another colour counts as no change: the result is false, the cell
    // object stays and its background remains yellow. A caller cannot recolour an existing
    // analysis header through this call at an unchanged height.
    EXPECT_FALSE(updateAnalysisTableHeaderWithHeight(table, 46, QColor(Qt::blue)));
    EXPECT_EQ(table.tableColumns()[0]->headerCell(), cell);
    EXPECT_EQ(cell->backgroundColor(), QColor(Qt::yellow));
    QCoreApplication::processEvents();
    EXPECT_EQ(table.viewport()->geometry(), extended);

    // A new height is a real change even though the cells already have the right type. The header
    // shrinks from 46 to 25, so the viewport's top has to move up by 46 − 25 = 21.
    EXPECT_TRUE(updateAnalysisTableHeaderWithHeight(table, 25, QColor()));
    QCoreApplication::processEvents();
    EXPECT_EQ(table.viewport()->geometry().top(), extended.top() - 21) << "content moves up";

    // Switching to the plain header exchanges the analysis cells for plain ones and brings the
    // height to 23.
    VKTTableHeaderAdditions::updateTableHeaderWithBackgroundColor(table, QColor());
    Platform::TableHeaderCell *plain = table.tableColumns()[1]->headerCell();
    ASSERT_NE(dynamic_cast<VKTTableHeaderCell *>(plain), nullptr);
    EXPECT_EQ(table.headerView()->headerHeight(), 23);
    // The second plain update keeps the existing cell object although a different colour is
    // passed.
    VKTTableHeaderAdditions::updateTableHeaderWithBackgroundColor(table, QColor(Qt::red));
    EXPECT_EQ(table.tableColumns()[1]->headerCell(), plain);
}

// The areas are laid out from the right edge with a gap of 2 before each suffix. In 100 points,
// suffix 2 starts at 100 − 20 = 80, suffix 1 at 80 − 2 − 10 = 68, and the title ends at 68 − 2 =
// 66. Suffixes of no width still cost their gaps, hence 100 − 2 − 2 = 96 at first.
TEST(VKTSecondaryAnalysisTableHeaderCell, SuffixesAndTheirGaps)
{
    VKTSecondaryAnalysisTableHeaderCell cell;
    cell.setStringValue(QStringLiteral("row"));
    const Rect frame(0, 0, 100, 30);
    EXPECT_EQ(cell.titleRectForBounds(frame).width(), 96) << "two gaps without suffixes";
    cell.setSuffix1Width(10);
    cell.setSuffix2Width(20);
    const auto areas = cell.areasForFrame(frame);
    EXPECT_EQ(areas.suffix2, Rect(80, 0, 20, 30));
    EXPECT_EQ(areas.suffix1, Rect(68, 0, 10, 30));
    EXPECT_EQ(areas.title, Rect(0, 0, 66, 30));
    const Rect title = cell.titleRectForBounds(frame);
    EXPECT_EQ(title.width(), 66);
    // The title is centred by the height of its text and then rounded up to a whole point; the
    // expected value uses the measured cell size, so it holds for whatever font is in use.
    EXPECT_EQ(title.minY(), std::ceil((30 - cell.cellSize().height) / 2));
}

// Starts from a transparent image so that alpha 0 at (2, 10) proves that nothing was filled there.
// The line is read at the bottom right corner, the last pixel in both directions.
TEST(VKTVerticalTableHeaderCell, WithoutBackgroundStillTheLineAndText)
{
    VKTVerticalTableHeaderCell cell(QStringLiteral("Header"));
    cell.setDrawsBackground(false);
    QImage image(100, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    cell.drawWithFrame(painter, Rect(0, 0, 100, 20), nullptr);
    painter.end();
    EXPECT_EQ(image.pixelColor(2, 10).alpha(), 0) << "unfilled";
    EXPECT_EQ(rgb(image, 99, 19), VKTInterfaceColor::calibratedWhite_0_8_alpha_1_0().rgb());
    bool text = false;
    // Searches for any painted pixel in an area that stays clear of the image's edges, so the line
    // cannot be mistaken for text.
    for (int x = 6; x < 60; ++x)
        for (int y = 2; y < 18; ++y)
            text |= image.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(text);
}

} // namespace
