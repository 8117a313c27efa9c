// The row header ruler beside a table of 17-point rows in a window: an empty table shows only
// the background and the right border; headers follow their rows when the table scrolls and are
// truncated inside their border; a click selects its row and one below the rows beeps; only the
// ruler's own table's selection redraws it; tool tips come from the delegate.

#include "InterfaceUI/Tables/VKTRowHeaderRulerView.h"
#include "Common/VKTInterfaceColor.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

namespace {

using Platform::IndexSet;
using Platform::Point;

// Geometry, pixel and mouse tests that drive a real ruler and table through one fixture. One
// RulerRows object is both the table's data source and the ruler's delegate, so a test changes the
// row count or header there and looks at what the ruler paints, hits or reports. A new row count
// needs reloadData before the table takes it up. Beeps reach a counter through the shared
// application, and a ruler subclass counts paints. Expected positions are multiples of the
// 17-point row height, less the scroll offset.
class CountingBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class RulerRows : public Platform::TableViewDataSource, public VKTRowHeaderRulerViewDelegate
{
public:
    qint64 numberOfRowsInTableView(Platform::TableView *) override { return rows; }
    QVariant objectValueForTableColumn(Platform::TableView *, Platform::TableColumn *,
                                       qint64) override
    {
        // Cells stay empty because the tests depend only on the number of rows and the selection.
        return {};
    }
    QString rowHeaderRulerViewHeaderForRow(VKTRowHeaderRulerView *, qint64 row) override
    {
        // An empty header means each row shows its own number; any other text is given to every
        // row alike.
        return header.isEmpty() ? QString::number(row) : header;
    }
    QString rowHeaderRulerViewToolTipForRow(VKTRowHeaderRulerView *, qint64 row) override
    {
        return QStringLiteral("tip %1").arg(row);
    }
    qint64 rows = 30;
    QString header;
};

class CountingRuler : public VKTRowHeaderRulerView
{
public:
    int draws = 0;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override
    {
        // Counting first and then calling the base keeps the real drawing, which the pixel tests
        // read through image().
        ++draws;
        VKTRowHeaderRulerView::drawRect(painter, dirtyRect);
    }
};

class RulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared application outlives the fixture and holds a pointer to this member, so
        // TearDown has to take it out again.
        Platform::Application::shared().setBeepSink(&beeps);
        auto column = std::make_unique<Platform::TableColumn>(QStringLiteral("c"));
        table->addTableColumn(std::move(column));
        table->setDataSource(&rows);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The width of 40 puts the right border at x 39, the column the pixel tests read.
        ruler->resize(40, 100);
        ruler->setTableView(table);
        ruler->setDelegate(&rows);
        table->setVerticalRulerView(ruler);
        window.resize(300, 200);
        table->setGeometry(0, 0, 300, 200);
        window.makeKeyAndOrderFront();
        // Lets the pending show and layout events run before a test reads geometry or pixels.
        QCoreApplication::processEvents();
    }
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    QImage image() { return ruler->grab().toImage(); }

    CountingBeeps beeps;
    RulerRows rows;
    // Declaration order matters here: the table's initialiser needs the window, and the window is
    // destroyed before rows and beeps, which its views still point to.
    Platform::Window window;
    VKTTableView *table = new VKTTableView(&window);
    CountingRuler *ruler = new CountingRuler;
};

TEST_F(RulerTest, SitsBesideTheRowsAndFollowsThemWhenScrolling)
{
    // QRect::right() is the last pixel inside the rectangle, hence the + 1.
    EXPECT_EQ(ruler->geometry().right() + 1, table->viewport()->geometry().left());
    EXPECT_EQ(ruler->geometry().top(), table->viewport()->geometry().top());
    EXPECT_EQ(ruler->rectForRow(2).minY(), 34);
    EXPECT_EQ(ruler->rectForRow(2).height(), 17);
    // Row 2 covers y 34 to 50, so 40 falls inside it.
    EXPECT_EQ(ruler->rowForPoint(Point(0, 40)), 2);
    EXPECT_EQ(ruler->rowForPoint(Point(39, 40)), 2) << "any x";
    // Scrolling by 34 hides exactly two rows; a point at y 5 then means 39 in the table, still row
    // 2.
    table->verticalScrollBar()->setValue(34);
    EXPECT_EQ(ruler->rectForRow(2).minY(), 0);
    EXPECT_EQ(ruler->rowForPoint(Point(0, 5)), 2);
}

TEST_F(RulerTest, AnEmptyTableShowsOnlyTheBackgroundAndTheBorder)
{
    rows.rows = 0;
    table->reloadData();
    const QImage shown = image();
    const QRgb white = QColor(Qt::white).rgb();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width() - 1; ++x)
            ASSERT_EQ(shown.pixelColor(x, y).rgb(), white) << x << "," << y;
        ASSERT_EQ(shown.pixelColor(shown.width() - 1, y).rgb(),
                  VKTInterfaceColor::lightGray().rgb());
    }
}

TEST_F(RulerTest, LongHeadersStayInsideTheirBorder)
{
    rows.header = QStringLiteral("A header far too long for the ruler to show");
    const QImage shown = image();
    const QRgb border = VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0().rgb();
    // Row 1's right border, and nothing of its text in the leftmost column.
    for (int y = 17; y < 33; ++y) {
        EXPECT_EQ(shown.pixelColor(39, y).rgb(), border) << y;
        EXPECT_EQ(shown.pixelColor(0, y).rgb(), QColor(Qt::white).rgb()) << y;
    }
    bool text = false;
    // Guards against a row left blank, which would pass the checks above. The line at y 25 runs
    // through the middle of row 1.
    for (int x = 1; x < 38; ++x)
        text |= shown.pixelColor(x, 25).rgb() != QColor(Qt::white).rgb();
    EXPECT_TRUE(text);
}

TEST_F(RulerTest, ClicksSelectRowsOrBeep)
{
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(10, 17 * 3 + 4));
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet { 3 });
    EXPECT_EQ(window.firstResponder(), table);
    EXPECT_EQ(beeps.count, 0);

    // Four rows end at y 68, so the click at 72 is below them. Row 1 is selected first to show
    // that the click leaves the selection alone.
    rows.rows = 4;
    table->reloadData();
    table->selectRowIndexes(IndexSet { 1 }, false);
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(10, 17 * 4 + 4));
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet { 1 });
}

TEST_F(RulerTest, OnlyItsOwnTablesSelectionRedrawsIt)
{
    VKTTableView other(&window);
    other.addTableColumn(std::make_unique<Platform::TableColumn>(QStringLiteral("c")));
    other.setDataSource(&rows);
    // Flushes repaints still pending from the setup, which would otherwise be counted after the
    // reading below.
    QCoreApplication::processEvents();
    const int before = ruler->draws;
    other.selectRowIndexes(IndexSet { 2 }, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(ruler->draws, before);
    table->selectRowIndexes(IndexSet { 2 }, false);
    QCoreApplication::processEvents();
    // Only an increase is checked, as one selection change may lead to more than one paint.
    EXPECT_GT(ruler->draws, before);
}

TEST_F(RulerTest, ToolTipsFromTheDelegate)
{
    QTest::mouseMove(ruler, QPoint(10, 17 * 5 + 3));
    EXPECT_EQ(ruler->toolTip(), u"tip 5");
    rows.rows = 2;
    table->reloadData();
    // Two rows end at y 34, so the point at 88 no longer lies on a row.
    QTest::mouseMove(ruler, QPoint(10, 17 * 5 + 3));
    EXPECT_EQ(ruler->toolTip(), u"tip 5") << "no row: the tool tip stays";
}

} // namespace
