// TableView over a counting data source: the geometry queries of a 3-column table; a paint that
// draws only the visible cells of 100,000 rows; row changes as single model inserts, removals and
// moves, and a miscounted batch that reloads; selected rows drawn on the dark background; the sort
// state reported to every header cell; one field editor that commits once; cell widgets made
// only when asked; the floating group row; the header's height; wheel events as values; the
// selection hook with the selection it replaces, held-back selection reports, group rows of their
// own height, a relayout that keeps rows by mapping, the header menu, refused edits, the clicked
// row's lifetime and the rows a data source writes for a drag.

#include "Platform/AppKit/TableView.h"
#include "AppKitFixtures.h"
#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/ScrollWheelEvent.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttachment.h"
#include "TestSupport/ImageFixtures.h"
#include "TestSupport/PointerDriver.h"
#include "TestSupport/TavrelTest.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Platform::IndexSet;
using Platform::Point;
using Platform::Range;
using Platform::Rect;

// Gives every cell a value that names its place, such as "b 2" for column b and row 2, so a test
// can tell from a text which cell it came from. It serves as the base of most other sources here,
// which override only the call they are about.
class CountingSource : public Platform::TableViewDataSource
{
public:
    qint64 numberOfRowsInTableView(Platform::TableView *) override { return rows; }
    QVariant objectValueForTableColumn(Platform::TableView *, Platform::TableColumn *column,
                                       qint64 row) override
    {
        ++valueCalls;
        return QStringLiteral("%1 %2").arg(column->identifier()).arg(row);
    }
    void setObjectValueForTableColumn(Platform::TableView *, const QVariant &value,
                                      Platform::TableColumn *column, qint64 row) override
    {
        // An edit is logged as column, row and value: "b 3 new" is the text "new" written into row
        // 3 of column b. The row is the one the table passes at commit time, which is how the
        // editor tests see where a moved row ended up.
        edits.append(
            QStringLiteral("%1 %2 %3").arg(column->identifier()).arg(row).arg(value.toString()));
    }
    void sortDescriptorsDidChange(Platform::TableView *,
                                  const QList<Platform::SortDescriptor> &) override
    {
        ++sortChanges;
    }

    // Tests change this count directly and then tell the table about the change. It has to hold
    // the new number before the insert, removal or reload call, since the table compares its own
    // rows with what the source answers.
    qint64 rows = 10;
    qint64 valueCalls = 0;
    int sortChanges = 0;
    QStringList edits;
};

// Draws nothing and notes which row it was asked to draw and whether that row was floating at the
// time. One instance stands in for all rows, so row() and isFloating() have to be read during the
// call.
class RecordingRowView : public Platform::TableRowView
{
public:
    void drawBackgroundInRect(QPainter &, const Rect &) override
    {
        backgrounds.append({ row(), isFloating() });
        // The top edge is kept only for a floating row, so the size of this list is also the
        // number of floating backgrounds drawn since it was last cleared.
        if (isFloating())
            floatingTops.append(bounds().minY());
    }
    QList<std::pair<qint64, bool>> backgrounds;
    QList<double> floatingTops;
};

// Notes what the table asks during a paint and offers optional features through its fields: row
// views when useRowViews is set, group rows when groups is filled, and widgets in a column called
// "widget". With its defaults the table draws plain cells.
class RecordingDelegate : public Platform::TableViewDelegate
{
public:
    void willDisplayCell(Platform::TableView *, Platform::TextFieldCell *cell,
                         Platform::TableColumn *, qint64 row) override
    {
        // Keyed by row alone, so the columns of one row overwrite each other and the style of the
        // last cell drawn stays.
        styles[row] = cell->backgroundStyle();
    }
    QWidget *viewForTableColumn(Platform::TableView *, Platform::TableColumn *column,
                                qint64 row) override
    {
        // The fixture's columns are a, b and c, so no widget is made until a test renames a column
        // to "widget". Returning null leaves the cell to be drawn by its data cell.
        if (column->identifier() != u"widget")
            return nullptr;
        // A new label is made on each call and nothing is reused, so this counter equals the
        // number of times the table really asked for a widget.
        ++viewsMade;
        return new QLabel(QString::number(row));
    }
    Platform::TableRowView *rowViewForRow(Platform::TableView *, qint64) override
    {
        // The same object is handed out for every row and belongs to this delegate.
        return useRowViews ? &rowView : nullptr;
    }
    // Follows the index set, so filling or emptying groups switches the feature on or off. The
    // table has to be reloaded, or told of the rows, before a change to groups shows.
    bool hasGroupRows(Platform::TableView *) const override { return !groups.isEmpty(); }
    bool isGroupRow(Platform::TableView *, qint64 row) override
    {
        return groups.containsIndex(row);
    }

    QHash<qint64, int> styles;
    RecordingRowView rowView;
    IndexSet groups;
    int viewsMade = 0;
    bool useRowViews = false;
};

// Passes the state on to the base class first, so that sortPriority(), sortAscending() and
// showsSortIndicator() answer as usual, and then counts the report.
class RecordingHeaderCell : public Platform::TableHeaderCell
{
public:
    void setSortState(bool sortable, bool show, bool ascending, int priority, bool h) override
    {
        Platform::TableHeaderCell::setSortState(sortable, show, ascending, priority, h);
        ++reports;
    }
    int reports = 0;
};

class TableViewTest : public ::testing::Test
{
protected:
    // Builds the layout that the numbers in the tests rest on: column a covers x from 0 to 50, b
    // from 50 to 110 and c from 110 to 180. Ten rows of 17 points fill the 170 points under the
    // 23-point header.
    void SetUp() override
    {
        for (auto [identifier, width] : { std::pair { "a", 50 }, { "b", 60 }, { "c", 70 } }) {
            auto column = std::make_unique<Platform::TableColumn>(QString::fromLatin1(identifier));
            column->setWidth(width);
            table.addTableColumn(std::move(column));
        }
        // A visible scroll bar would take room from the viewport and change the 300-point row
        // width and the ten visible rows. The hidden bars still scroll when a test sets their
        // value.
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.resize(300, 170 + 23);
        table.setDataSource(&source);
    }

    // Showing the table and running events settles the layout; the grab then paints the whole
    // viewport whether or not anything was marked dirty. Tests that count drawing afterwards call
    // grab() themselves.
    void paint()
    {
        table.show();
        QCoreApplication::processEvents();
        table.viewport()->grab();
    }

    // The table shown with \a rows, its cell widgets from \a delegate's pool.
    void showPooled(Platform::TableViewDelegate &delegate, qint64 rows)
    {
        // Pooling is switched on before the delegate is set and the rows are reloaded, so the
        // first widgets the delegate supplies already come under the pool.
        table.setUsesViewPool(true);
        table.setDelegate(&delegate);
        source.rows = rows;
        table.reloadData();
        paint();
    }

    // Declared before the table and so destroyed after it: the source lasts as long as the table
    // that asks it. Delegates made inside a test body go before the table does.
    CountingSource source;
    Platform::TableView table;
};

TEST_F(TableViewTest, GeometryQueries)
{
    table.show();
    QCoreApplication::processEvents();
    // The row rectangles below are 300 wide because a row spans the viewport and not just its
    // columns, which end at 180.
    ASSERT_EQ(table.viewport()->width(), 300);
    // Row 2 begins at 2 × 17 = 34. An index equal to the row count, or a negative one, gives an
    // empty rectangle instead of one beside the rows.
    EXPECT_EQ(table.rectOfRow(2), Rect(0, 34, 300, 17));
    EXPECT_EQ(table.rectOfRow(10), Rect());
    EXPECT_EQ(table.rectOfRow(-1), Rect());
    // A column's rectangle covers all rows: column b starts at 50, is 60 wide and 10 × 17 = 170
    // high.
    EXPECT_EQ(table.rectOfColumn(1), Rect(50, 0, 60, 170));
    EXPECT_EQ(table.rectOfColumn(3), Rect());
    EXPECT_EQ(table.frameOfCellAtColumn(2, 1), Rect(110, 17, 70, 17));

    struct PointCase
    {
        Point point;
        qint64 row;
        qint64 column;
    };
    // Upper edges belong to the next cell. The point (49.9, 16.9) is still row 0 and column 0,
    // while (50, 17) is already row 1 and column 1. The last cell ends just before (180, 170),
    // where both answers become −1.
    for (const PointCase &c : { PointCase { { 0, 0 }, 0, 0 },
                                { { 49.9, 16.9 }, 0, 0 },
                                { { 50, 17 }, 1, 1 },
                                { { 179, 169 }, 9, 2 },
                                { { 180, 170 }, -1, -1 },
                                { { -1, -1 }, -1, -1 } }) {
        EXPECT_EQ(table.rowAtPoint(c.point), c.row) << c.point.toString().toStdString();
        EXPECT_EQ(table.columnAtPoint(c.point), c.column) << c.point.toString().toStdString();
    }
    // The span from y = 20 to 40 cuts row 1 (17 to 34) and row 2 (34 to 51). A Range is a start
    // and a length, so the answer reads as two rows from row 1.
    EXPECT_EQ(table.rowsInRect(Rect(0, 20, 10, 20)), Range(1, 2));
    // Below the last row the answer is an empty range that starts at the row count, not at 0.
    EXPECT_EQ(table.rowsInRect(Rect(0, 500, 10, 20)), Range(10, 0));
    // The strip from x = 40 to 60 lies across the border at 50, so it touches columns a and b; the
    // one from 200 lies right of all columns.
    EXPECT_EQ(table.columnIndexesInRect(Rect(40, 0, 20, 1)), (IndexSet { 0, 1 }));
    EXPECT_TRUE(table.columnIndexesInRect(Rect(200, 0, 20, 1)).isEmpty());

    // With no rows the visible rectangle still has a size, so the queries must answer from the row
    // count and not from the height alone.
    source.rows = 0;
    table.reloadData();
    EXPECT_EQ(table.rowsInRect(table.visibleRect()), Range(0, 0));
    EXPECT_EQ(table.rowAtPoint(Point(1, 1)), -1);
}

TEST_F(TableViewTest, APaintDrawsOnlyTheVisibleCells)
{
    source.rows = 100000;
    table.reloadData();
    paint();
    // The counter runs on over all paints. It is read after the first paint has settled the
    // layout, and the difference then belongs to one grab: 10 rows × 3 columns = 30 cells, however
    // many rows the source has.
    const quint64 before = table.cellDrawCount();
    table.viewport()->grab();
    // 10 rows of 3 columns fit 170 points.
    EXPECT_EQ(table.cellDrawCount() - before, 30u);

    // The bar counts in points, so 17 × 5000 puts row 5000 exactly at the top. An offset between
    // two rows would show parts of eleven rows and draw 33 cells.
    table.verticalScrollBar()->setValue(17 * 5000);
    const quint64 scrolled = table.cellDrawCount();
    table.viewport()->grab();
    EXPECT_EQ(table.cellDrawCount() - scrolled, 30u);
    EXPECT_EQ(table.rowsInRect(table.visibleRect()), Range(5000, 10));
}

// A repaint of a few cells far apart draws those cells, not every cell between them.
TEST_F(TableViewTest, ARepaintOfSomeCellsDrawsOnlyThose)
{
    paint();
    // The cell's frame in viewport pixels, drawn in by one pixel on each side so that rounding at
    // a shared edge does not bring a neighbouring cell into the region.
    const auto cell = [&](qint64 column, qint64 row) {
        return table.convertRectToViewport(table.frameOfCellAtColumn(column, row))
            .toAlignedRect()
            .adjusted(1, 1, -1, -1);
    };
    struct RegionCase
    {
        const char *name;
        QRegion region;
        quint64 drawn;
    };
    // Painting the bounding rectangle of a region would give other counts. The first case would
    // draw 3 cells, the third 4 (rows 2 to 5 of one column), and the two corners a block of 4 rows
    // × 3 columns, or 12.
    const QList<RegionCase> cases {
        { "first and last cell of a row", QRegion(cell(0, 2)) + cell(2, 2), 2 },
        { "a rectangle over a whole row", QRegion(cell(0, 2).united(cell(2, 2))), 3 },
        { "one cell of two rows apart", QRegion(cell(0, 2)) + cell(0, 5), 2 },
        { "two corners of a block", QRegion(cell(0, 1)) + cell(2, 4), 2 },
    };
    for (const RegionCase &c : cases) {
        const quint64 before = table.cellDrawCount();
        // repaint() paints at once and clips to the region, so the count can be read on the next
        // line without running events.
        table.viewport()->repaint(c.region);
        EXPECT_EQ(table.cellDrawCount() - before, c.drawn) << c.name;
    }
}

// The item model has to announce row changes as precise signals, because a reset throws away what
// views attach to rows: the selection, the current cell, an open editor.
TEST_F(TableViewTest, RowChangesAreModelChangesNeverResets)
{
    QAbstractItemModel *model = table.model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);

    table.beginUpdates();
    // The source already answers with the final count while the table is still told of the steps;
    // they are checked against each other at the end of the batch.
    source.rows = 13;
    // The indexes are 3 and 7 to 8. Neighbouring rows go into one signal, hence two insertions for
    // three rows.
    table.insertRowsAtIndexes(IndexSet { 3, 7, 8 });
    table.endUpdates();
    EXPECT_EQ(table.numberOfRows(), 13);
    EXPECT_EQ(inserts.count(), 2); // two ranges
    EXPECT_EQ(resets.count(), 0);

    // Outside a batch each call takes effect at once, so the source's count is lowered right
    // before it: 13 − 2 = 11. A move leaves the count alone.
    source.rows = 11;
    table.removeRowsAtIndexes(IndexSet { Range(0, 2) });
    EXPECT_EQ(removals.count(), 1);
    table.moveRowAtIndex(0, 5);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(table.numberOfRows(), 11);
    EXPECT_EQ(resets.count(), 0);

    // A batch whose changes do not add up to the data source's count shows the source's rows.
    table.beginUpdates();
    // The table had 11 rows and one insertion makes 12, but the source says 20. The steps cannot
    // be trusted to describe the new rows, so the table takes over the source's count with a
    // reset.
    source.rows = 20;
    table.insertRowsAtIndexes(IndexSet { 0 });
    table.endUpdates();
    EXPECT_EQ(table.numberOfRows(), 20);
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(TableViewTest, SelectedRowsDrawOnTheDarkBackground)
{
    RecordingDelegate delegate;
    table.setDelegate(&delegate);
    // The last argument says whether to extend: false replaces the selection, true adds to it. The
    // two calls together give {1, 3, 4}.
    table.selectRowIndexes(IndexSet { 1, 3 }, false);
    table.selectRowIndexes(IndexSet { 4 }, true);
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 1, 3, 4 }));
    EXPECT_EQ(table.selectedRow(), 4);
    paint();
    // The styles were noted by willDisplayCell during the paint above, so the table must have set
    // the background style on the cell before asking the delegate.
    EXPECT_EQ(delegate.styles.value(0), Platform::CellBackgroundStyleNormal);
    EXPECT_EQ(delegate.styles.value(1), Platform::CellBackgroundStyleDark);
    EXPECT_EQ(delegate.styles.value(2), Platform::CellBackgroundStyleNormal);
    EXPECT_EQ(delegate.styles.value(4), Platform::CellBackgroundStyleDark);

    table.selectRowIndexes(IndexSet { 2 }, false);
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet { 2 });
    table.deselectAll();
    EXPECT_EQ(table.selectedRow(), -1);
}

TEST_F(TableViewTest, EverySortChangeReachesEveryHeaderCell)
{
    std::vector<RecordingHeaderCell *> cells;
    for (Platform::TableColumn *column : table.tableColumns()) {
        auto cell = std::make_unique<RecordingHeaderCell>();
        // The column takes ownership of the cell; the raw pointer stays usable for as long as the
        // cell sits in its column. The positions in this list match the columns: 0 is a, 1 is b, 2
        // is c.
        cells.push_back(cell.get());
        column->setHeaderCell(std::move(cell));
        column->setSortDescriptorPrototype(Platform::SortDescriptor(column->identifier()));
    }
    // Installing the cells and prototypes may already have caused reports, so the counters start
    // again from zero here.
    for (RecordingHeaderCell *cell : cells)
        cell->reports = 0;

    // Column b is the primary key, ascending, and a the secondary, descending. Priorities count
    // from 0 in list order, and the cell of c hears about the change as well, though it is not in
    // the list, so that an old indicator would be taken away.
    table.setSortDescriptors({ Platform::SortDescriptor(QStringLiteral("b")),
                               Platform::SortDescriptor(QStringLiteral("a"), false) });
    for (RecordingHeaderCell *cell : cells)
        EXPECT_EQ(cell->reports, 1);
    EXPECT_EQ(cells[1]->sortPriority(), 0);
    EXPECT_TRUE(cells[1]->showsSortIndicator());
    EXPECT_EQ(cells[0]->sortPriority(), 1);
    EXPECT_FALSE(cells[0]->sortAscending());
    EXPECT_FALSE(cells[2]->showsSortIndicator());
    EXPECT_EQ(source.sortChanges, 1);

    // A click on the primary column's header turns it round; on another makes that primary.
    table.show();
    QCoreApplication::processEvents();
    // x = 80 lies in column b, the primary one, so its direction turns from ascending to
    // descending.
    QTest::mouseClick(table.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_FALSE(table.sortDescriptors().first().ascending());
    // x = 20 lies in column a. It moves to the front and b falls back to second place; the list
    // keeps two entries because a is taken from its old place instead of being added twice.
    QTest::mouseClick(table.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(table.sortDescriptors().size(), 2);
    EXPECT_EQ(table.sortDescriptors().first().key(), u"a");
    EXPECT_EQ(cells[0]->sortPriority(), 0);
    EXPECT_EQ(cells[1]->sortPriority(), 1);
    // One change by code and two by clicks, each reported to the source once.
    EXPECT_EQ(source.sortChanges, 3);
}

TEST_F(TableViewTest, OneFieldEditorCommitsOnceAndShowsTheTableActive)
{
    AppKitTest::ApplicationScope scope;
    Platform::Window window;
    window.resize(400, 300);
    // The table is a member of the fixture, yet a QWidget deletes its children when it is
    // destroyed. That is why the parent is taken away again at the end of the test, before the
    // window goes.
    table.setParent(&window);
    table.tableColumns()[1]->setEditable(true);
    window.makeKeyAndOrderFront();
    QCoreApplication::processEvents();

    // Column first, then row. The editor opens with the source's value for that cell, "b 2".
    table.editColumn(1, 2, true);
    QLineEdit *editor = table.currentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(table.isAncestorOf(editor));
    EXPECT_EQ(editor->text(), u"b 2");
    editor->setFocus();
    // The focus is in a child of the table here and not in the table itself; it must still count
    // as active, or its selection would be drawn as inactive while the user types.
    EXPECT_TRUE(table.isEmphasized());

    table.editColumn(1, 3, true);
    EXPECT_EQ(table.currentEditor(), editor) << "one field editor at a time";
    // Opening the editor in another cell commits the first one even though its text was not
    // touched. The entry reads as column b, row 2 and the value "b 2".
    EXPECT_EQ(source.edits, QStringList { QStringLiteral("b 2 b 2") });
    editor->setText(QStringLiteral("new"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(source.edits, (QStringList { QStringLiteral("b 2 b 2"), QStringLiteral("b 3 new") }));
    EXPECT_EQ(table.currentEditor(), nullptr);
    // The widget outlives the edit, so a late Return can still reach it. With no edit open it must
    // not write the value a second time.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(source.edits.size(), 2);

    table.editColumn(1, 4, false);
    // Aborting reports that an edit was open and drops it, so the log keeps its two entries.
    EXPECT_TRUE(table.abortEditing());
    EXPECT_EQ(source.edits.size(), 2);

    // A delegate that refuses a row keeps the field editor closed there, and only there.
    struct OddRowsOnly : Platform::TableViewDelegate
    {
        bool shouldEditTableColumn(Platform::TableView *, Platform::TableColumn *,
                                   qint64 row) override
        {
            return row % 2 == 1;
        }
    } oddRowsOnly;
    // The refusal goes by row: 2 is even, so the editor stays closed, while 3 opens in the same
    // column.
    table.setDelegate(&oddRowsOnly);
    table.editColumn(1, 2, true);
    EXPECT_EQ(table.currentEditor(), nullptr);
    table.editColumn(1, 3, true);
    EXPECT_NE(table.currentEditor(), nullptr);
    EXPECT_TRUE(table.abortEditing());
    table.setDelegate(nullptr);
    table.setParent(nullptr);
}

TEST_F(TableViewTest, CellWidgetsAreMadeOnlyWhenAsked)
{
    RecordingDelegate delegate;
    table.setDelegate(&delegate);
    // The last argument lets the table make a missing widget. Here it still returns null, because
    // the delegate has none for this column.
    EXPECT_EQ(table.viewAtColumn(0, 0, true), nullptr) << "a column drawn by its cell";

    table.tableColumns()[2]->setIdentifier(QStringLiteral("widget"));
    // Without leave to make one, the query only looks, so it can be asked for any cell without
    // side effects; the counter stays at 0.
    EXPECT_EQ(table.viewAtColumn(2, 0, false), nullptr);
    EXPECT_EQ(delegate.viewsMade, 0);
    QWidget *view = table.viewAtColumn(2, 0, true);
    ASSERT_NE(view, nullptr);
    // The widget made on request is remembered for its cell, so a later look finds the same object
    // and the delegate is not asked again.
    EXPECT_EQ(table.viewAtColumn(2, 0, false), view);
    EXPECT_EQ(delegate.viewsMade, 1);
    // The source has 10 rows. A row beyond them yields null even when making is allowed, and the
    // delegate never hears of it.
    EXPECT_EQ(table.viewAtColumn(2, 99, true), nullptr);
}

TEST_F(TableViewTest, TheGroupRowAboveTheTopFloats)
{
    RecordingDelegate delegate;
    delegate.useRowViews = true;
    // The two group rows are far enough apart that one can float long before the next comes near
    // the top.
    delegate.groups = IndexSet { 0, 50 };
    source.rows = 100;
    table.setDelegate(&delegate);
    table.reloadData();
    paint();
    EXPECT_TRUE(table.isGroupRow(50));
    EXPECT_FALSE(table.isGroupRow(1));
    // At the top the first group row is drawn in place, not floating.
    EXPECT_TRUE(delegate.rowView.backgrounds.contains(std::pair<qint64, bool>(0, false)));
    EXPECT_FALSE(delegate.rowView.backgrounds.contains(std::pair<qint64, bool>(0, true)));

    delegate.rowView.backgrounds.clear();
    // Ten rows down, group row 0 has left the viewport and is drawn again as floating over the
    // rows of its group.
    table.verticalScrollBar()->setValue(17 * 10);
    table.viewport()->grab();
    EXPECT_TRUE(delegate.rowView.backgrounds.contains(std::pair<qint64, bool>(0, true)));

    // The next group row pushes the floating one up as it reaches the top, then floats itself.
    struct ScrollCase
    {
        int offset;
        qint64 floating;
        double top;
    };
    // Row 50 begins at 850. At offset 816 the floating row has room and sits at the offset itself.
    // At 843 only 7 points are left above row 50, so the 17-point row is pushed up to 850 − 17 =
    // 833. At 855 row 50 has passed the top by 5 and floats at 855.
    for (const ScrollCase &c :
         { ScrollCase { 17 * 48, 0, 17 * 48 }, ScrollCase { 17 * 49 + 10, 0, 17 * 49 },
           ScrollCase { 17 * 50 + 5, 50, 17 * 50 + 5 } }) {
        delegate.rowView.backgrounds.clear();
        delegate.rowView.floatingTops.clear();
        table.verticalScrollBar()->setValue(c.offset);
        table.viewport()->grab();
        EXPECT_TRUE(
            delegate.rowView.backgrounds.contains(std::pair<qint64, bool>(c.floating, true)))
            << c.offset;
        // A single floating row per paint, also while one pushes the other out. The assertion also
        // guards the front() call that follows.
        ASSERT_EQ(delegate.rowView.floatingTops.size(), 1) << c.offset;
        EXPECT_EQ(delegate.rowView.floatingTops.front(), c.top) << c.offset;
    }

    delegate.rowView.backgrounds.clear();
    table.setFloatsGroupRows(false);
    table.viewport()->grab();
    EXPECT_FALSE(delegate.rowView.backgrounds.contains(std::pair<qint64, bool>(0, true)));
}

// Rows changed under an open field editor: it stays with its row (which may move), ends without
// writing when its row or column goes, and never writes into another row or column.
TEST_F(TableViewTest, TheFieldEditorFollowsItsRowAndColumn)
{
    paint();

    struct Case
    {
        const char *name;
        // Takes the table and the source as arguments. A change of the row count sets the source's
        // rows first and then tells the table.
        std::function<void(Platform::TableView &, CountingSource &)> change;
        QString expectedEdit; // empty: the editor ended without writing
    };
    // The editor is open in column b at row 4 each time. A row inserted at 1 makes it 5 and one at
    // 8 leaves it at 4; rows 0 and 2 removed make it 2; a move from 0 to 6 closes the gap above it
    // and makes it 3.
    const Case cases[] = {
        { "a row inserted above",
          [](auto &t, auto &s) {
              s.rows = 11;
              t.insertRowsAtIndexes(IndexSet { 1 });
          },
          QStringLiteral("b 5 typed") },
        { "a row inserted below",
          [](auto &t, auto &s) {
              s.rows = 11;
              t.insertRowsAtIndexes(IndexSet { 8 });
          },
          QStringLiteral("b 4 typed") },
        { "rows removed above",
          [](auto &t, auto &s) {
              s.rows = 8;
              t.removeRowsAtIndexes(IndexSet { 0, 2 });
          },
          QStringLiteral("b 2 typed") },
        { "its row removed",
          [](auto &t, auto &s) {
              s.rows = 9;
              t.removeRowsAtIndexes(IndexSet { 4 });
          },
          QString() },
        { "its row moved", [](auto &t, auto &) { t.moveRowAtIndex(4, 9); },
          QStringLiteral("b 9 typed") },
        { "a row moved across it", [](auto &t, auto &) { t.moveRowAtIndex(0, 6); },
          QStringLiteral("b 3 typed") },
        { "a mixed batch",
          [](auto &t, auto &s) {
              // Ten rows before and after: the removal of row 0 brings the edited row to 3, and
              // the new row at 9 goes in below it, so the two changes cancel in the count but not
              // in the position.
              s.rows = 10;
              t.beginUpdates();
              t.removeRowsAtIndexes(IndexSet { 0 });
              t.insertRowsAtIndexes(IndexSet { 9 });
              t.endUpdates();
          },
          QStringLiteral("b 3 typed") },
        { "a column before it removed",
          [](auto &t, auto &) { t.removeTableColumn(t.tableColumns()[0]); },
          QStringLiteral("b 4 typed") },
        { "its column removed", [](auto &t, auto &) { t.removeTableColumn(t.tableColumns()[1]); },
          QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases remove a column, so all three are built again for every case; the editor of
        // the case before must not survive this either.
        while (table.numberOfColumns() > 0)
            table.removeTableColumn(table.tableColumns().front());
        for (const char *identifier : { "a", "b", "c" }) {
            auto column = std::make_unique<Platform::TableColumn>(QString::fromLatin1(identifier));
            column->setWidth(60);
            column->setEditable(true);
            table.addTableColumn(std::move(column));
        }
        source.rows = 10;
        source.edits.clear();
        table.reloadData();
        table.editColumn(1, 4, true);
        ASSERT_NE(table.currentEditor(), nullptr);
        // Kept to check that the same widget stays open. An editor closed and opened anew would
        // lose the typed text, the cursor and the focus.
        QLineEdit *editor = table.currentEditor();
        editor->setText(QStringLiteral("typed"));
        // The column is remembered as an object, since its index changes when a column before it
        // is removed: b then goes from 1 to 0.
        Platform::TableColumn *edited = table.tableColumns()[1];
        c.change(table, source);
        if (c.expectedEdit.isEmpty()) {
            EXPECT_EQ(table.currentEditor(), nullptr);
            EXPECT_TRUE(source.edits.isEmpty()) << source.edits.join(u',').toStdString();
        } else {
            ASSERT_EQ(table.currentEditor(), editor);
            EXPECT_EQ(table.tableColumns()[size_t(table.editedColumn())], edited);
            const Rect frame = table.frameOfCellAtColumn(table.editedColumn(), table.editedRow());
            // Only the position inside the viewport matters for a child widget, hence the
            // conversion. The editor has to have moved already, without a paint in between.
            EXPECT_EQ(editor->geometry().top(), int(table.convertRectToViewport(frame).top()));
            QTest::keyClick(editor, Qt::Key_Return);
            // The commit names the row's new index, which is what keeps the typed text out of
            // whichever row now stands at the old one.
            EXPECT_EQ(source.edits, QStringList { c.expectedEdit });
        }
    }
}

// Selection after rows go: the remaining selected rows keep their selection at their new
// indexes, and the table tells its observers when a selected row went.
TEST_F(TableViewTest, SelectionFollowsRowChanges)
{
    // The selection is traced through each step: removing row 3 turns {2, 5, 8} into {2, 4, 7};
    // removing the selected row 4 leaves {2, 6}; inserting at 0 gives {3, 7}; moving 3 to 0 gives
    // {0, 7}, as row 7 lies below both ends of the move.
    table.selectRowIndexes(IndexSet { 2, 5, 8 }, false);
    QSignalSpy changes(&table, &Platform::TableView::selectionDidChange);
    source.rows = 9;
    table.removeRowsAtIndexes(IndexSet { 3 });
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 2, 4, 7 }));
    source.rows = 8;
    table.removeRowsAtIndexes(IndexSet { 4 });
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 2, 6 }));
    // A lower bound only: what counts is that observers hear of the lost row 4, not how many
    // reports the index shifts cause.
    EXPECT_GE(changes.count(), 1);
    source.rows = 9;
    table.insertRowsAtIndexes(IndexSet { 0 });
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 3, 7 }));
    table.moveRowAtIndex(3, 0);
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 0, 7 }));
    source.rows = 0;
    table.removeRowsAtIndexes(IndexSet { Range(0, 9) });
    EXPECT_EQ(table.selectedRow(), -1);
}

// A data source or delegate destroyed before its table is forgotten: the table paints, clicks
// and reloads without asking it.
TEST_F(TableViewTest, ADataSourceOrDelegateGoneFirstIsForgotten)
{
    // On the heap so that both can be destroyed while the table lives. The delegate also supplies
    // the row view and a group row, so the paint before its end has made the table use objects
    // that vanish with it.
    auto gone = std::make_unique<CountingSource>();
    auto goneDelegate = std::make_unique<RecordingDelegate>();
    goneDelegate->useRowViews = true;
    goneDelegate->groups = IndexSet { 0 };
    table.setDataSource(gone.get());
    table.setDelegate(goneDelegate.get());
    paint();
    gone.reset();
    goneDelegate.reset();
    EXPECT_EQ(table.dataSource(), nullptr);
    EXPECT_EQ(table.delegate(), nullptr);
    // Without a source the table has no rows, instead of keeping the last count it was told.
    EXPECT_EQ(table.numberOfRows(), 0);
    // Each of these calls would normally ask the source or the delegate: the grab for values and
    // row views, the reload for the count, the sort change for a report. A pointer kept by the
    // table would be used after its object is gone.
    table.viewport()->grab();
    table.reloadData();
    table.setSortDescriptors({ Platform::SortDescriptor(QStringLiteral("a")) });

    // A table that changed its data source is not touched by the old one's end.
    {
        // The old source dies after it was replaced. Its end may clear the table's source only if
        // it is still the current one, or the table would lose the new one.
        CountingSource old;
        table.setDataSource(&old);
        table.setDataSource(&source);
    }
    EXPECT_EQ(table.dataSource(), &source);
    EXPECT_EQ(table.numberOfRows(), 10);

    // A table destroyed first is not told later.
    auto later = std::make_unique<CountingSource>();
    {
        // Here the table goes first. It has to sign off from its source, so that the source's end
        // does not reach back to a destroyed table.
        Platform::TableView other;
        other.setDataSource(later.get());
    }
    later.reset();
}

TEST_F(TableViewTest, CellWidgetsOfRowsScrolledOutAreMadeWhenAsked)
{
    RecordingDelegate delegate;
    table.tableColumns()[2]->setIdentifier(QStringLiteral("widget"));
    source.rows = 1000;
    table.setDelegate(&delegate);
    table.reloadData();
    paint();
    // Taken as the base for later counts. Only the ten visible rows of the renamed column have
    // widgets, although the source has 1000.
    const int made = delegate.viewsMade;
    EXPECT_EQ(made, 10) << "the visible rows' widgets";
    EXPECT_EQ(table.viewAtColumn(2, 900, false), nullptr);
    QWidget *view = table.viewAtColumn(2, 900, true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(delegate.viewsMade, made + 1);
    // Bringing the row into view and painting it must find the widget made beforehand; asking
    // without leave to make one shows that it was kept.
    table.scrollRowToVisible(900);
    table.viewport()->grab();
    EXPECT_EQ(table.viewAtColumn(2, 900, false), view) << "kept, not made again";
    // A removed row's widget goes with it; the row that moves up keeps its own.
    QWidget *next = table.viewAtColumn(2, 901, true);
    // A guarded pointer, because the table may delete the widget: it turns null by itself, where a
    // plain pointer could not be asked any more.
    QPointer<QWidget> removed = view;
    source.rows = 999;
    table.removeRowsAtIndexes(IndexSet { 900 });
    QCoreApplication::processEvents();
    // Row 901 has become 900 and brought its widget along, so the lookup goes by the row as it
    // moves and not by the old number.
    EXPECT_EQ(table.viewAtColumn(2, 900, false), next);
    EXPECT_TRUE(removed.isNull() || !removed->isVisible());
}

TEST_F(TableViewTest, HeaderHeightChangesOnlyWhenItDiffers)
{
    Platform::TableHeaderView *header = table.headerView();
    EXPECT_EQ(header->headerHeight(), 23);
    // The result says whether anything changed, so a caller can skip a relayout for the height it
    // already has.
    EXPECT_FALSE(header->setHeaderHeight(23));
    EXPECT_TRUE(header->setHeaderHeight(46));
    table.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(header->height(), 46);
    // The header shares the columns' x positions: 55 falls into b (50 to 110), and 250 is right of
    // the last column's end at 180.
    EXPECT_EQ(header->columnAtPoint(Point(55, 10)), 1);
    EXPECT_EQ(header->columnAtPoint(Point(250, 10)), -1);
}

// A column's limits hold for drags of its header edge too; hiding keeps its width and place.
TEST_F(TableViewTest, ColumnsKeepTheirLimitsAndHideWithoutLosingTheirWidth)
{
    table.show();
    QCoreApplication::processEvents();
    Platform::TableColumn *b = table.tableColumnWithIdentifier(QStringLiteral("b"));
    b->setMinWidth(40);
    b->setMaxWidth(80);
    QHeaderView *header = table.horizontalHeader();
    struct DragCase
    {
        int size;
        double width;
    };
    // The limits are 40 and 80: 200 comes back as 80, both 5 and 0 as 40, and 66 passes. The
    // header's section is checked as well, because it took the requested size first and has to be
    // pulled back to the column's width.
    for (const DragCase &c : { DragCase { 200, 80 }, { 5, 40 }, { 0, 40 }, { 66, 66 } }) {
        header->resizeSection(1, c.size);
        EXPECT_EQ(b->width(), c.width) << c.size;
        EXPECT_EQ(header->sectionSize(1), int(c.width)) << c.size;
    }

    b->setHidden(true);
    EXPECT_TRUE(header->isSectionHidden(1));
    // Hiding keeps the stored width of 66 while the column takes no room on screen, so the point
    // at x = 55 now falls into c, which has moved up to 50.
    EXPECT_EQ(b->width(), 66);
    EXPECT_EQ(table.rectOfColumn(1).size.width, 0);
    EXPECT_EQ(table.columnAtPoint(Point(55, 1)), 2);
    b->setHidden(false);
    EXPECT_FALSE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(1), 66);
    EXPECT_EQ(table.columnAtPoint(Point(55, 1)), 1);

    // A column hidden before it joins the table comes hidden.
    auto d = std::make_unique<Platform::TableColumn>(QStringLiteral("d"));
    d->setHidden(true);
    // The resizing mask is carried into the header too: no user resizing means a Fixed section,
    // and changing the mask of a column already in the table must change the mode at once.
    d->setResizingMask(Platform::TableColumn::NoResizing);
    table.addTableColumn(std::move(d));
    EXPECT_TRUE(header->isSectionHidden(3));
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::Fixed);
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive);
    table.tableColumnWithIdentifier(QStringLiteral("d"))
        ->setResizingMask(Platform::TableColumn::UserResizingMask);
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::Interactive);
}

// Typing finds rows by the delegate's type-select strings: prefixes grow while the keys come
// fast, case and diacritics do not count, group rows and hidden columns are passed over.
TEST_F(TableViewTest, TypingSelectsTheRowWhoseStringBeginsWithTheKeys)
{
    using namespace Qt::StringLiterals;
    struct NamesDelegate : Platform::TableViewDelegate
    {
        // The position in the list is the row. Rows 0 and 4 are the group rows and the only names
        // that start with "#"; "Émile" needs the accent ignored and "Banana" the case.
        QStringList names { u"# Fruit"_s, u"apple"_s,    u"Banana"_s, u"blueberry"_s, u"# More"_s,
                            u"Émile"_s,   u"bluebell"_s, u"cherry"_s, u"date"_s,      u"elder"_s };
        QString typeSelectStringForTableColumn(Platform::TableView *, Platform::TableColumn *column,
                                               qint64 row) override
        {
            if (column->identifier() == u"b"_s)
                return u"zzz"_s; // a second column: found only where it is shown
            return column->identifier() == u"a"_s ? names.value(row) : QString();
        }
        bool hasGroupRows(Platform::TableView *) const override { return true; }
        bool isGroupRow(Platform::TableView *, qint64 row) override { return row == 0 || row == 4; }
    } delegate;
    table.setDelegate(&delegate);
    table.reloadData();
    // Keys typed in quick succession form one prefix. A fresh key starts a new one, and the row is
    // the selection expected after it.
    struct Key
    {
        QString typed;
        bool fresh; // after a pause
        qint64 row;
    };
    // "b" finds Banana at 2, "bl" goes on to blueberry at 3, and "blu" and "blue" stay there
    // because the current row still matches the longer prefix; moving on with each key would reach
    // bluebell at 6. A fresh "a" finds nothing below row 5 and starts over from the top, at 1.
    const Key keys[] = {
        { u"b"_s, true, 2 },  { u"l"_s, false, 3 }, { u"u"_s, false, 3 },
        { u"e"_s, false, 3 }, { u"e"_s, true, 5 }, // "e" from the selected row on: Émile
        { u"#"_s, true, 5 }, // group rows are not found
        { u"a"_s, true, 1 }, // wraps round
        { u"z"_s, true, 1 }, // column b is shown: "zzz" is found at the selected row
    };
    for (const Key &key : keys) {
        // Waits a little longer than the interval within which Qt joins keys into one search, so
        // that the next key begins a new prefix.
        if (key.fresh)
            QTest::qWait(QApplication::keyboardInputInterval() + 20);
        table.keyboardSearch(key.typed);
        EXPECT_EQ(table.selectedRowIndexes(), IndexSet(key.row)) << key.typed.toStdString();
    }
    table.tableColumnWithIdentifier(u"b"_s)->setHidden(true);
    // Row 7 is selected so that a match would show. With column b hidden no other string begins
    // with "z", and a search without a result leaves the selection alone.
    table.selectRowIndexes(IndexSet(7), false);
    QTest::qWait(QApplication::keyboardInputInterval() + 20);
    table.keyboardSearch(u"z"_s);
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet(7));
    table.setDelegate(nullptr);
}

// A source whose edits may be refused, and a delegate that drops odd rows from user selections.
class RefusingSource : public CountingSource
{
public:
    // Answers false for the text "bad" before anything is written, so a refused value leaves no
    // entry in the log. Other values go to the base class, after the callback has had its chance
    // to change the rows in the middle of the commit.
    bool acceptObjectValueForTableColumn(Platform::TableView *table, const QVariant &value,
                                         Platform::TableColumn *column, qint64 row) override
    {
        if (value.toString() == u"bad")
            return false;
        if (whileAccepting)
            whileAccepting(table);
        return CountingSource::acceptObjectValueForTableColumn(table, value, column, row);
    }
    // Runs as a value is taken (a rename that moves the row, for one).
    std::function<void(Platform::TableView *)> whileAccepting;
};

// Takes the base class's answer first and then, if asked to, drops the odd rows from it. The two
// counters let a test tell a selection that passed the hook from one that did not, and count the
// reports of a changed selection.
class HookDelegate : public RecordingDelegate
{
public:
    IndexSet selectionIndexesForProposedSelection(Platform::TableView *table,
                                                  const IndexSet &proposed) override
    {
        ++hookCalls;
        IndexSet kept
            = Platform::TableViewDelegate::selectionIndexesForProposedSelection(table, proposed);
        if (dropOdd) {
            IndexSet even;
            kept.enumerateIndexes([&](qint64 row, bool *) {
                if (row % 2 == 0)
                    even.addIndex(row);
            });
            kept = even;
        }
        return kept;
    }
    void selectionDidChange(Platform::TableView *) override { ++selectionReports; }
    int hookCalls = 0;
    int selectionReports = 0;
    bool dropOdd = false;
};

TEST_F(TableViewTest, UserSelectionsPassTheHookAndSkipGroupRows)
{
    // Watches every signal of the model and aborts on the first that breaks the item model's
    // rules, so the checks run in the background of the whole test.
    QAbstractItemModelTester tester(table.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    HookDelegate delegate;
    delegate.groups = IndexSet { 0, 4 };
    table.setDelegate(&delegate);
    paint();

    // Select All from the keyboard: every row but the group rows.
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 1, 2, 3, 5, 6, 7, 8, 9 }));
    // At least once and not exactly once, since Qt may propose a selection in several steps for
    // one key.
    EXPECT_GE(delegate.hookCalls, 1);

    // A click on a group row selects nothing.
    table.deselectAll();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.convertRectToViewport(table.rectOfRow(4)).center().toPoint());
    EXPECT_TRUE(table.selectedRowIndexes().isEmpty());

    // The delegate's answer replaces what the click proposed; code bypasses the hook.
    delegate.dropOdd = true;
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    // All but the group rows 0 and 4 would be {1, 2, 3, 5, 6, 7, 8, 9}; the even ones among these
    // are 2, 6 and 8.
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 2, 6, 8 }));
    const int calls = delegate.hookCalls;
    // A selection set by code is taken as it is: both rows are odd and stay, and the hook's
    // counter does not move.
    table.selectRowIndexes(IndexSet { 1, 3 }, false);
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 1, 3 }));
    EXPECT_EQ(delegate.hookCalls, calls);

    // Without empty selection a click beside every row keeps the rows.
    delegate.dropOdd = false;
    table.setAllowsEmptySelection(false);
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    // With all ten rows turned into group rows, Select All has nothing left to propose. As an
    // empty selection is not allowed, row 1 has to stay.
    delegate.groups = IndexSet(Range(0, 10));
    table.reloadDataForRowIndexes(IndexSet(Range(0, 10)), IndexSet(0));
    table.selectRowIndexes(IndexSet { 1 }, false);
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 1 }));
}

// Home and End go to the first and last row that is no group row (a group's header, a list's
// results row) and select it (with Shift, up to it; with Control only the current row moves), in
// the column the user is in. The list's end comes into view with it, group rows beyond it
// included; a list wider than its view stays scrolled where it was sideways.
TEST_F(TableViewTest, HomeAndEndGoToTheListsEnds)
{
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        IndexSet groups;
        // The row that becomes current, which is also where the selection ends in most cases. With
        // Control the current row moves to 9 while the selection stays at 3, so the two are
        // checked apart.
        int reached;
        IndexSet expected;
    } cases[] = {
        { "End", Qt::Key_End, Qt::NoModifier, {}, 9, IndexSet { 9 } },
        { "Home", Qt::Key_Home, Qt::NoModifier, {}, 0, IndexSet { 0 } },
        { "ShiftEnd", Qt::Key_End, Qt::ShiftModifier, {}, 9, IndexSet(Range(3, 7)) },
        { "ShiftHome", Qt::Key_Home, Qt::ShiftModifier, {}, 0, IndexSet(Range(0, 4)) },
        { "ControlEnd", Qt::Key_End, Qt::ControlModifier, {}, 9, IndexSet { 3 } },
        { "EndBeforeAResultsRow", Qt::Key_End, Qt::NoModifier, IndexSet { 0, 9 }, 8,
          IndexSet { 8 } },
        { "HomeAfterAGroupRow", Qt::Key_Home, Qt::NoModifier, IndexSet { 0, 9 }, 1,
          IndexSet { 1 } },
    };
    RecordingDelegate delegate;
    table.setDelegate(&delegate);
    // Small on purpose: under the 23-point header 37 points are left, room for two rows of 17, and
    // 120 points are narrower than the 180 of the columns. Both directions can scroll, so an
    // unwanted jump shows.
    table.resize(120, 60);
    paint();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        delegate.groups = c.groups;
        table.reloadData();
        table.scrollRowToVisible(3);
        // The click goes into column b, which makes it the current column. The keys must then keep
        // column 1 instead of going to the first or last cell of the row, as they would in a plain
        // Qt table.
        QTest::mouseClick(
            table.viewport(), Qt::LeftButton, {},
            table.convertRectToViewport(table.frameOfCellAtColumn(1, 3)).center().toPoint());
        ASSERT_EQ(table.selectedRowIndexes(), IndexSet { 3 });
        // Read after the click, which may itself scroll a partly hidden cell into view; from here
        // on nothing may move sideways.
        const int sideways = table.horizontalScrollBar()->value();
        QTest::keyClick(&table, c.key, c.modifiers);
        EXPECT_EQ(table.selectedRowIndexes(), c.expected);
        EXPECT_EQ(table.currentIndex().row(), c.reached);
        EXPECT_EQ(table.currentIndex().column(), 1);
        EXPECT_EQ(table.horizontalScrollBar()->value(), sideways);
        const QRectF visible(table.viewport()->rect());
        EXPECT_TRUE(table.convertRectToViewport(table.rectOfRow(c.reached)).intersects(visible))
            << "the row reached is scrolled into view";
        // The end of the list is row 9 or 0 even if that is a group row. With group rows 0 and 9,
        // End selects 8 but row 9 has to be fully visible too; two rows of 17 fit the 37 points.
        const qint64 end = c.key == Qt::Key_End ? 9 : 0;
        const QRectF endRow = table.convertRectToViewport(table.rectOfRow(end));
        EXPECT_TRUE(endRow.top() >= visible.top() && endRow.bottom() <= visible.bottom())
            << "with the list's end";
    }
    table.setDelegate(nullptr);
}

// The current row going (a renamed entity leaves its place in a sorted list) moves the current
// cell to a neighbour without scrolling the list to it: a group row above it spans every column
// and took the list sideways; a row out of view took it there.
TEST_F(TableViewTest, TheCurrentRowGoingLeavesTheListWhereItWas)
{
    RecordingDelegate delegate;
    table.setDelegate(&delegate);
    table.resize(120, 60);
    paint();
    const struct
    {
        const char *name;
        IndexSet groups;
        qint64 current;
        // The vertical scroll position, in points, that has to be the same before and after the
        // removal.
        int top;
    } cases[] = {
        { "AfterAGroupRow", IndexSet { 0 }, 1, 0 },
        { "OutOfView", {}, 1, 5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source.rows = 10;
        delegate.groups = c.groups;
        table.reloadData();
        table.scrollRowToVisible(0);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.convertRectToViewport(table.frameOfCellAtColumn(1, c.current))
                              .center()
                              .toPoint());
        ASSERT_EQ(table.currentIndex().row(), c.current);
        // Set after the click, so the position that is compared does not depend on any scrolling
        // the click caused.
        table.verticalScrollBar()->setValue(c.top);
        const int sideways = table.horizontalScrollBar()->value();
        source.rows = 9;
        table.removeRowsAtIndexes(IndexSet { c.current });
        EXPECT_EQ(table.horizontalScrollBar()->value(), sideways);
        EXPECT_EQ(table.verticalScrollBar()->value(), c.top);
        // Qt picks a neighbouring cell when the current row goes. Keeping the list still must not
        // be bought by giving up the current cell, or the arrow keys would have nowhere to start
        // from.
        EXPECT_TRUE(table.currentIndex().isValid());
    }
    table.setDelegate(nullptr);
}

// The list is kept still only while rows go: afterwards the keys bring the row they reach into
// view again, and a list that was not scrolling to its current row still does not.
TEST_F(TableViewTest, AfterRowsGoTheListScrollsAsBefore)
{
    RecordingDelegate delegate;
    table.setDelegate(&delegate);
    table.resize(120, 60);
    paint();
    // Both settings are run, since putting back a fixed "on" after the removal would pass the
    // first round and fail the second.
    for (const bool autoScrolls : { true, false }) {
        SCOPED_TRACE(autoScrolls ? "Scrolling" : "Still");
        table.setAutoScroll(autoScrolls);
        source.rows = 10;
        table.reloadData();
        table.scrollRowToVisible(0);
        QTest::mouseClick(
            table.viewport(), Qt::LeftButton, {},
            table.convertRectToViewport(table.frameOfCellAtColumn(1, 1)).center().toPoint());
        ASSERT_EQ(table.currentIndex().row(), 1);
        source.rows = 9;
        table.removeRowsAtIndexes(IndexSet { 1 });
        EXPECT_EQ(table.hasAutoScroll(), autoScrolls);
        // The removal of row 1 leaves row 0 current, and seven steps down lead to row 7. It begins
        // at 119, far below the 37 visible points, so it is in view only if the table scrolled
        // along.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(&table, Qt::Key_Down);
        ASSERT_EQ(table.currentIndex().row(), 7);
        EXPECT_EQ(table.convertRectToViewport(table.rectOfRow(7))
                      .intersects(QRectF(table.viewport()->rect())),
                  autoScrolls);
    }
    table.setAutoScroll(true);
    table.setDelegate(nullptr);
}

// Qt has applied a proposal before the hook hears it: the hook reads the selection it replaces
// from the table, which keeps it only for as long as the hook runs.
TEST_F(TableViewTest, TheHookSeesTheSelectionBeforeTheProposal)
{
    struct BeforeDelegate : RecordingDelegate
    {
        IndexSet selectionIndexesForProposedSelection(Platform::TableView *table,
                                                      const IndexSet &proposed) override
        {
            // The table's answer is read inside the hook because it is kept only for that time;
            // after the click it is empty, as the end of the test checks.
            seen.append({ table->selectedRowIndexesBeforeProposal(), proposed });
            return proposed;
        }
        QList<std::pair<IndexSet, IndexSet>> seen;
    } delegate;
    table.setDelegate(&delegate);
    paint();
    const auto click = [&](qint64 row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers,
                          table.convertRectToViewport(table.rectOfRow(row)).center().toPoint());
    };
    // The selection goes from {1} to {1, 3} and then to {3}, since a Control-click on a selected
    // row takes it out.
    click(1, {});
    click(3, Qt::ControlModifier);
    click(1, Qt::ControlModifier);
    ASSERT_FALSE(delegate.seen.isEmpty());
    // The last word of each click is the one that stands.
    EXPECT_EQ(delegate.seen.last(), (std::pair { IndexSet { 1, 3 }, IndexSet { 3 } }));
    // Looks for the middle step anywhere in the list, because a click may bring more than one
    // proposal and its position is not fixed.
    EXPECT_TRUE(std::any_of(delegate.seen.cbegin(), delegate.seen.cend(), [](const auto &seen) {
        return seen == std::pair { IndexSet { 1 }, IndexSet { 1, 3 } };
    }));
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet { 3 });
    EXPECT_TRUE(table.selectedRowIndexesBeforeProposal().isEmpty());
}

// A drag of the selected rows carries what the data source writes for them; a data source that
// declines leaves the drag to the model's data.
TEST(TableViewDragTest, TheDataSourceWritesTheDraggedRows)
{
    struct WritingSource : CountingSource
    {
        bool writeRowsWithIndexes(Platform::TableView *, const IndexSet &rows,
                                  Platform::Pasteboard *pasteboard) override
        {
            asked.append(rows);
            // Tells whether the table cleared the pasteboard before asking. Without that, types
            // left by an earlier drag would travel along with the new rows.
            writtenOnEmpty = pasteboard->stringForType().isEmpty();
            // When writing is switched off the && stops before the pasteboard is touched, so
            // declining leaves nothing behind.
            return writes && pasteboard->setString(u"rows %1"_s.arg(rows.count()));
        }
        QList<IndexSet> asked;
        bool writes = true;
        bool writtenOnEmpty = false;
    } source;
    // Makes the protected startDrag() callable, so that the test needs no pointer movement to
    // begin a drag.
    struct DraggingTable : Platform::TableView
    {
        using Platform::TableView::startDrag;
    } table;
    table.addTableColumn(std::make_unique<Platform::TableColumn>(u"a"_s));
    table.setDataSource(&source);
    table.resize(200, 200);
    table.show();
    Platform::Pasteboard *drag
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    // A leftover for the table to clear; writtenOnEmpty would be false if it were still there when
    // the source is asked.
    drag->setString(u"left from before"_s);

    // Nothing selected: no drag, nothing asked.
    table.startDrag(Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(source.asked.isEmpty());

    table.selectRowIndexes(IndexSet { 2, 4 }, false);
    // Offscreen, the drag ends at once without a drop.
    table.startDrag(Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(source.asked, QList<IndexSet> { (IndexSet { 2, 4 }) });
    EXPECT_TRUE(source.writtenOnEmpty);
    EXPECT_EQ(drag->stringForType(), u"rows 2"_s);
    // The drag offered a move, which in Qt's item views ends with the source rows being removed.
    // Here the rows belong to the data source, so the table takes none away.
    EXPECT_EQ(source.rows, 10) << "the rows stay";

    source.writes = false;
    table.startDrag(Qt::CopyAction | Qt::MoveAction);
    // The source was asked again but declined, and the rows are still all there.
    EXPECT_EQ(source.asked.size(), 2);
    EXPECT_EQ(table.numberOfRows(), 10);
}

// A real drag under X: the pointer driven by xdotool, Qt's drag loop. Run as
// PlatformUIXcbDragTests under xvfb-run; skipped elsewhere.
class TableViewDragXcbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty reason means the pointer can be driven. Skipping in SetUp keeps the test body
        // from running at all.
        if (const QString reason
            = TavrelTest::xcbPointerUnavailableReason(u"PlatformUIXcbDragTests"_s);
            !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    }
};

// Rows dragged within the program take the operation their destination answers (a link, a
// move, the generic operation of a merge); whatever the drop did, the table keeps them.
class TableViewDragAnswerXcbTest : public TableViewDragXcbTest,
                                   public ::testing::WithParamInterface<Platform::DragOperation>
{
};

TEST_P(TableViewDragAnswerXcbTest, RowsDroppedWithinTheProgramTakeTheDestinationsAnswer)
{
    struct WritingSource : CountingSource
    {
        bool writeRowsWithIndexes(Platform::TableView *, const IndexSet &rows,
                                  Platform::Pasteboard *pasteboard) override
        {
            return pasteboard->setString(u"rows %1"_s.arg(rows.count()));
        }
    } source;
    struct LinkingDestination : Platform::DraggingDestination
    {
        // A destination hears only of drags that carry a type it registered; the source writes a
        // string, so this is the one needed.
        LinkingDestination() { registerForDraggedTypes({ Platform::PasteboardTypeString }); }
        Platform::DragOperation draggingEntered(Platform::DraggingInfo &) override
        {
            // Entering and moving give the same answer, because the latest one before the release
            // decides the operation.
            return answer;
        }
        Platform::DragOperation draggingUpdated(Platform::DraggingInfo &) override
        {
            return answer;
        }
        bool performDragOperation(Platform::DraggingInfo &info) override
        {
            // Doubles as the sign that the drop has arrived: the test waits until this text is no
            // longer empty.
            dropped = info.draggingPasteboard()->stringForType();
            return true;
        }
        Platform::DragOperation answer = Platform::DragOperationNone;
        QString dropped;
    } destination;
    destination.answer = GetParam();
    // Declared after the source and the destination, so the window and the table and target inside
    // it are destroyed before the objects they refer to.
    QWidget window;
    window.setGeometry(100, 100, 500, 300);
    auto *table = new Platform::TableView(&window);
    table->setGeometry(0, 0, 200, 300);
    table->addTableColumn(std::make_unique<Platform::TableColumn>(u"a"_s));
    table->setDataSource(&source);
    table->setDragEnabled(true);
    auto *target = new QWidget(&window);
    target->setGeometry(300, 0, 200, 300);
    new Platform::DropTarget(target, &destination);
    window.show();
    // The pointer is real, so the window has to be on the screen before xdotool moves to it;
    // otherwise the press would land on whatever is there.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    table->selectRowIndexes(IndexSet { 1 }, false);
    QCoreApplication::processEvents();

    const QRectF row = table->convertRectToViewport(table->rectOfRow(1));
    const QPoint from
        = table->viewport()->mapToGlobal(QPoint(int(row.left()) + 20, int(row.center().y())));
    const QPoint to = target->mapToGlobal(QPoint(100, 150));
    // The pointer goes to the row, presses and moves 20 pixels sideways, enough to pass the
    // distance at which Qt starts a drag. It then jumps to one pixel beside the goal and on to the
    // goal, so the target gets a move after the entry. The pauses leave the drag loop time for
    // each step.
    const QString steps = u"mousemove %1 %2 sleep 0.3 mousedown 1 sleep 0.2 mousemove %3 %2 "
                          "sleep 0.2 mousemove %4 %5 sleep 0.4 mousemove %6 %5 sleep 0.4 "
                          "mouseup 1"_s.arg(from.x())
                              .arg(from.y())
                              .arg(from.x() + 20)
                              .arg(to.x() - 1)
                              .arg(to.y())
                              .arg(to.x());
    ASSERT_TRUE(TavrelTest::runXdotool(steps));
    // Running events here is what lets the press arrive and the drag loop start; the wait gives up
    // after ten seconds if no drop comes.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !destination.dropped.isEmpty(); },
                                               std::chrono::seconds(10)));
    EXPECT_EQ(destination.dropped, u"rows 1"_s);
    // Also for the answer Move: the count shows that the table did not take the dragged row away
    // itself.
    EXPECT_EQ(table->numberOfRows(), 10);
}

INSTANTIATE_TEST_SUITE_P(Answers, TableViewDragAnswerXcbTest,
                         ::testing::Values(Platform::DragOperationLink, Platform::DragOperationMove,
                                           Platform::DragOperationGeneric),
                         [](const ::testing::TestParamInfo<Platform::DragOperation> &info) {
                             // Gives the three instances readable names. The default branch stands
                             // for Generic, the one value left, so a further value in the list
                             // would need a case of its own to keep the names distinct.
                             switch (info.param) {
                             case Platform::DragOperationLink:
                                 return std::string("Link");
                             case Platform::DragOperationMove:
                                 return std::string("Move");
                             default:
                                 return std::string("Generic");
                             }
                         });

TEST_F(TableViewTest, SelectionReportsWaitForTheEndOfAnUpdate)
{
    HookDelegate delegate;
    table.setDelegate(&delegate);
    QSignalSpy spy(&table, &Platform::TableView::selectionDidChange);
    table.selectRowIndexes(IndexSet { 2, 3, 4 }, false);
    ASSERT_EQ(spy.count(), 1);

    // From here the reports are held back. The removal takes 3 and 4 out of {2, 3, 4}, row 5 is
    // added, everything is deselected and row 1 selected: four changes, and one report when the
    // bracket closes.
    table.beginUpdates();
    source.rows = 8;
    table.removeRowsAtIndexes(IndexSet { 3, 4 });
    table.selectRowIndexes(IndexSet { 5 }, true);
    table.deselectAll();
    table.selectRowIndexes(IndexSet { 1 }, false);
    EXPECT_EQ(spy.count(), 1);
    table.endUpdates();
    EXPECT_EQ(spy.count(), 2);
    // The delegate and the signal are told equally often: once for the selection before the
    // bracket and once for the bracket.
    EXPECT_EQ(delegate.selectionReports, 2);
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 1 }));

    // A bracket without selection change reports nothing.
    table.beginUpdates();
    table.endUpdates();
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(TableViewTest, GroupRowsTakeTheirOwnHeightAndSpanTheRow)
{
    HookDelegate delegate;
    delegate.groups = IndexSet { 0, 3 };
    table.setDelegate(&delegate);
    table.setRowHeight(110);
    table.setGroupRowHeight(18);
    paint();
    struct RowCase
    {
        qint64 row;
        double top;
        double height;
    };
    // Rows 0 and 3 are 18 high, the others 110. The tops add up: 18 for row 1, 18 + 110 = 128 for
    // row 2, 238 for row 3 and 256 for row 4.
    for (const RowCase &c :
         { RowCase { 0, 0, 18 }, { 1, 18, 110 }, { 3, 238, 18 }, { 4, 256, 110 } }) {
        EXPECT_EQ(table.rectOfRow(c.row).minY(), c.top) << c.row;
        EXPECT_EQ(table.rectOfRow(c.row).height(), c.height) << c.row;
        // A cell (and the widget placed over it) lies in its row, also below a group row.
        EXPECT_EQ(table.frameOfCellAtColumn(1, c.row).minY(), c.top) << c.row;
        EXPECT_EQ(table.frameOfCellAtColumn(1, c.row).height(), c.height) << c.row;
    }
    // y = 17 is the last full point of group row 0, and 240 lies just inside row 3. With even
    // heights both points would fall into other rows or at other offsets.
    EXPECT_EQ(table.rowAtPoint(Point(1, 17)), 0);
    EXPECT_EQ(table.rowAtPoint(Point(1, 240)), 3);
    // From y = 100 to 250 the rectangle cuts row 1 (18 to 128), row 2 (128 to 238) and the top of
    // row 3, so three rows from row 1.
    EXPECT_EQ(table.rowsInRect(Rect(0, 100, 10, 150)), Range(1, 3));
    // The arguments are row and column. The group row's first cell covers all three columns, a
    // common row's just its own.
    EXPECT_EQ(table.columnSpan(3, 0), 3);
    EXPECT_EQ(table.columnSpan(1, 0), 1);
    EXPECT_EQ(table.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    // A row that stops being a group row gets the row height back.
    delegate.groups = IndexSet { 0 };
    // The table keeps heights and spans per row and does not see the delegate's set change; naming
    // the row makes it ask again and undo both.
    table.reloadDataForRowIndexes(IndexSet(3), IndexSet(0));
    EXPECT_EQ(table.rectOfRow(3).height(), 110);
    EXPECT_EQ(table.columnSpan(3, 0), 1);
}

// A group row's cell with a trackable part (its right 40 points, as a button at the row's end).
class GroupButtonCell : public Platform::TextFieldCell
{
public:
    // The one place that defines the button, used for the hit test and the tracking alike so that
    // both agree. In a 300-point row it covers x from 260 to 300.
    static Rect buttonOf(const Rect &frame)
    {
        return Rect(frame.maxX() - 40, frame.minY(), 40, frame.height());
    }
    Platform::CellHitResults hitTestForEvent(const Point &location, const Rect &frame,
                                             Platform::View *view) const override
    {
        // The trackable flag is what makes the table follow the press instead of selecting.
        // Everywhere else the text cell's own answer holds.
        if (buttonOf(frame).contains(location))
            return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
        return Platform::TextFieldCell::hitTestForEvent(location, frame, view);
    }
    bool trackMouse(const Point &location, const Rect &frame, Platform::View *, bool) override
    {
        // True only for a location on the button, so a press that ends on the title does not count
        // as a click.
        return buttonOf(frame).contains(location);
    }
};

class GroupButtonDelegate : public HookDelegate
{
public:
    Platform::TextFieldCell *dataCellForGroupRow(Platform::TableView *, qint64) override
    {
        // One cell serves all group rows and belongs to the delegate, so it must carry no state of
        // a single row.
        return &cell;
    }
    void didClickGroupRowCell(Platform::TableView *table, Platform::TextFieldCell *clicked,
                              qint64 row) override
    {
        // Notes both the row passed in and what clickedRow() says meanwhile; the two have to agree
        // during the call, and clickedRow() is −1 again afterwards.
        clicks.append({ row, table->clickedRow() });
        EXPECT_EQ(clicked, &cell);
    }
    GroupButtonCell cell;
    QList<std::pair<qint64, qint64>> clicks;
};

TEST_F(TableViewTest, ATrackablePartOfAGroupRowsCellTakesClicksWithoutSelecting)
{
    GroupButtonDelegate delegate;
    delegate.groups = IndexSet { 0, 3 };
    table.setDelegate(&delegate);
    int doubleActions = 0;
    table.setDoubleAction([&](Platform::TableView *) { ++doubleActions; });
    paint();
    const auto at = [&](qint64 row, double x) {
        const QRectF rect = table.convertRectToViewport(table.rectOfRow(row));
        return QPoint(int(rect.left() + x), int(rect.center().y()));
    };
    // The middle of the 40-point button: 300 − 20 = 280, measured from the left edge of the row.
    const double button = table.rectOfRow(3).width() - 20;

    struct Case
    {
        const char *what;
        qint64 row;
        double pressX;
        double releaseX;
        QList<std::pair<qint64, qint64>> clicks;
    };
    // Only a press and a release on the button of a group row give an entry. The last case uses
    // the same x in a common row, whose cell has no such part.
    const Case cases[] = {
        { "on the button of row 3", 3, button, button, { { 3, 3 } } },
        { "on the title", 3, 20, 20, {} },
        { "pressed on the button, let go on the title", 0, button, 20, {} },
        { "on an entity row's end", 1, button, button, {} },
    };
    for (const Case &c : cases) {
        delegate.clicks.clear();
        QTest::mousePress(table.viewport(), Qt::LeftButton, {}, at(c.row, c.pressX));
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at(c.row, c.releaseX));
        EXPECT_EQ(delegate.clicks, c.clicks) << c.what;
        EXPECT_EQ(table.clickedRow(), -1) << c.what;
        // The click on row 1 selects it, as it should for a common row, so the check for an empty
        // selection covers the group rows only.
        if (c.row != 1) {
            EXPECT_TRUE(table.selectedRowIndexes().isEmpty()) << c.what;
        }
        table.deselectAll();
    }

    // A double click on the button is two clicks, not the double action (the second press
    // comes as the double-click event).
    delegate.clicks.clear();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at(0, button));
    // Qt sends the second press as a double-click event with no separate press. The button has to
    // take it as a second press, or fast clicking would lose every other click.
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at(0, button));
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at(0, button));
    EXPECT_EQ(delegate.clicks.size(), 2);
    EXPECT_EQ(doubleActions, 0);
    // The same gesture on the title is not tracked and so runs the double action once, also in a
    // group row.
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at(0, 20));
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at(0, 20));
    EXPECT_EQ(doubleActions, 1);
}

// The item model (what accessibility reads of a cell) gives an attributed value as its text,
// as it gives a plain one.
TEST_F(TableViewTest, TheModelReadsAnAttributedValueAsItsText)
{
    struct AttributedSource : CountingSource
    {
        QVariant objectValueForTableColumn(Platform::TableView *table,
                                           Platform::TableColumn *column, qint64 row) override
        {
            // Row 0 alone is attributed; the others keep the plain "a 1" form, so both kinds pass
            // through the same model.
            if (row != 0)
                return CountingSource::objectValueForTableColumn(table, column, row);
            Platform::AttributedString title(u"Group "_s);
            title.append(Platform::AttributedString(
                u"(2)"_s, { { Platform::ForegroundColorAttributeName, QColor(Qt::gray) } }));
            return QVariant::fromValue(title);
        }
    } attributed;
    table.setDataSource(&attributed);
    QAbstractItemModel *model = table.model();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), u"Group (2)"_s);
    EXPECT_EQ(model->data(model->index(1, 0), Qt::DisplayRole).toString(), u"a 1"_s);
    table.setDataSource(nullptr);
}

// While a press on a cell's trackable part is held, the pointer moving over other rows selects
// none of them; let go away from the part, it is no click.
TEST_F(TableViewTest, DraggingFromATrackedGroupRowPartSelectsNothing)
{
    GroupButtonDelegate delegate;
    delegate.groups = IndexSet { 0, 3 };
    table.setDelegate(&delegate);
    // With multiple selection a drag over rows would normally extend the selection, which is
    // exactly what must not happen here.
    table.setAllowsMultipleSelection(true);
    paint();
    const auto at = [&](qint64 row, double x) {
        const QRectF rect = table.convertRectToViewport(table.rectOfRow(row));
        return QPoint(int(rect.left() + x), int(rect.center().y()));
    };
    const double button = table.rectOfRow(3).width() - 20;
    const auto moveHeld = [&](const QPoint &to) {
        // The move is built by hand so that it carries the left button among the held ones; as
        // with any mouse move, the button that caused the event is none.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), table.viewport()->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &move);
    };
    // An earlier click on an entity row: the view keeps where that press was.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at(1, 20));
    // The later checks compare with this selection: the tracked press may neither extend it nor
    // clear it.
    ASSERT_EQ(table.selectedRowIndexes(), IndexSet(1));

    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, at(3, button));
    for (qint64 row : { 4, 5, 6 })
        moveHeld(at(row, 20));
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at(6, 20));
    EXPECT_TRUE(delegate.clicks.isEmpty());
    // Row 1 is still selected and rows 4, 5 and 6 are not; the release happened on row 6, so the
    // button of row 3 reports nothing either.
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet(1));
}

TEST_F(TableViewTest, ARelayoutMovesSelectionEditorAndTopRowByTheMapping)
{
    QAbstractItemModelTester tester(table.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    source.rows = 2000;
    table.reloadData();
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    paint();
    auto *column = table.tableColumnWithIdentifier(u"a"_s);
    column->setEditable(true);
    table.selectRowIndexes(IndexSet { 10, 11 }, false);
    table.scrollRowToVisible(1500);
    // Puts the top edge of row 1000 exactly at the top of the viewport, so the first visible row
    // is known before the rows change places.
    table.verticalScrollBar()->setValue(int(table.rectOfRow(1000).minY()));
    // The last argument is false so that opening the editor does not replace the selection of rows
    // 10 and 11.
    table.editColumn(0, 1001, false);
    QSignalSpy resets(table.model(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(table.model(), &QAbstractItemModel::layoutChanged);

    // The order turned round and one row more at the top.
    source.rows = 2001;
    // The function gives the new index for an old one. Rows 10 and 11 go to 1990 and 1989, the
    // edited row 1001 to 999, and the top row 1000 stays 1000. No old row maps to 0, which is the
    // place of the new one.
    table.relayoutRows(2001, [](qint64 old) { return 2000 - old; });
    EXPECT_EQ(resets.count(), 0);
    // One layout change and no reset, so the persistent indexes behind the selection, the editor
    // and the scroll position can be carried over.
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(table.numberOfRows(), 2001);
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 1989, 1990 }));
    EXPECT_EQ(table.editedRow(), 999);
    // The visible content stays put: the row at the top edge is the image of the one that was
    // there before, 2000 − 1000.
    EXPECT_EQ(table.rowAtPoint(Point(0, table.visibleRect().minY())), 1000);

    // Rows mapped to −1 go; so does the editor of one.
    table.relayoutRows(2001, [](qint64 old) { return old == 1989 ? -1 : old; });
    EXPECT_EQ(table.selectedRowIndexes(), (IndexSet { 1990 }));
    EXPECT_EQ(table.editedRow(), 999);
    table.relayoutRows(2001, [](qint64 old) { return old == 999 ? -1 : old; });
    EXPECT_EQ(table.editedRow(), -1);
}

TEST_F(TableViewTest, TheHeaderMenuOpensOnTheHeaderWithItsColumn)
{
    paint();
    QMenu menu;
    menu.addAction(u"item"_s);
    table.setHeaderMenu(&menu);
    // x = 60 lies in column b, which starts at 50. The event goes to the header's viewport, so the
    // position is in its coordinates.
    const QPoint inB(60, 5);
    QContextMenuEvent request(QContextMenuEvent::Mouse, inB,
                              table.horizontalHeader()->viewport()->mapToGlobal(inB));
    QApplication::sendEvent(table.horizontalHeader()->viewport(), &request);
    EXPECT_TRUE(menu.isVisible());
    // The clicked column is valid while the menu is open, for its actions to ask, and is taken
    // back after it has closed and events have run.
    EXPECT_EQ(table.clickedColumn(), 1);
    menu.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(table.clickedColumn(), -1);

    // Without a menu nothing opens.
    table.setHeaderMenu(nullptr);
    QApplication::sendEvent(table.horizontalHeader()->viewport(), &request);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A delegate whose widget cells come from the table's pool, each filled with its row.
class PoolDelegate : public Platform::TableViewDelegate
{
public:
    QWidget *viewForTableColumn(Platform::TableView *table, Platform::TableColumn *column,
                                qint64 row) override
    {
        if (column->identifier() != u"b")
            return nullptr;
        // Asks the pool first. A null answer means that no spare widget of this name is there, and
        // only then is a new one made and counted.
        auto *label = qobject_cast<QLabel *>(table->makeViewWithIdentifier(u"label"_s));
        if (!label) {
            label = new QLabel;
            // The name is what brings the widget back under "label" when its row leaves; without
            // it the next request would not find it.
            Platform::TableView::setIdentifierOfView(label, u"label"_s);
            ++made;
        }
        // Set for new and reused labels alike, as a reused one still shows the row it served
        // before.
        label->setText(QString::number(row));
        return label;
    }
    // Keeps the rows in the order in which they are reported, so a test can check order and
    // repetition as well as the number.
    void didRemoveRowView(Platform::TableView *, qint64 row) override { removed.append(row); }
    int made = 0;
    QList<qint64> removed;
};

TEST_F(TableViewTest, PooledCellWidgetsServeOnlyTheRowsShown)
{
    PoolDelegate delegate;
    showPooled(delegate, 100000);
    const qint64 visible = table.rowsInRect(table.visibleRect()).length;
    ASSERT_GT(visible, 0);
    // One widget per visible row, since the delegate supplies them for column b alone.
    EXPECT_EQ(table.numberOfPlacedViews(), visible);
    EXPECT_TRUE(delegate.removed.isEmpty());
    // Scrolled a page on: the rows that left are told once each, in order.
    const qint64 firstTop = table.rowAtPoint(Platform::Point(0, table.visibleRect().minY()));
    // The new top row lies five rows past the old view, so none of the rows shown before remains
    // and all of them have to be reported.
    table.verticalScrollBar()->setValue(int(table.rectOfRow(firstTop + visible + 5).minY()));
    table.viewport()->grab();
    QList<qint64> left;
    for (qint64 row = firstTop; row < firstTop + visible; ++row)
        left.append(row);
    EXPECT_EQ(delegate.removed, left);
    delegate.removed.clear();
    // Fifty far jumps, the last to row 99950. Each shows entirely different rows, so a table that
    // did not reuse its widgets would make a page of new ones per jump.
    for (int step = 1; step <= 50; ++step) {
        table.verticalScrollBar()->setValue(int(table.rectOfRow(step * 1999).minY()));
        table.viewport()->grab();
        EXPECT_LE(table.numberOfPooledViews(), 2 * visible);
    }
    // Two pages is the ceiling for the whole run: the new rows may be filled before the old ones
    // have handed their widgets back.
    EXPECT_LE(delegate.made, 2 * visible);
    // The widget over a cell shows that cell's row and is no index widget.
    const qint64 top = table.rowAtPoint(Platform::Point(0, table.visibleRect().minY()));
    auto *label = qobject_cast<QLabel *>(table.viewAtColumn(1, top, false));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::number(top));
    // The widget is placed by the table itself and not set through Qt's index widgets, which stay
    // bound to one index and could not be reused for other rows.
    EXPECT_EQ(table.indexWidget(table.model()->index(int(top), 1)), nullptr);
    EXPECT_EQ(label->geometry(),
              table.convertRectToViewport(table.frameOfCellAtColumn(1, top)).toAlignedRect());

    // A row change sends every widget back, each shown row told; the next paint fills them
    // anew.
    const qint64 placed = table.numberOfPlacedViews();
    delegate.removed.clear();
    source.rows = 100001;
    table.insertRowsAtIndexes(IndexSet(Range(0, 1)));
    // The insertion shifts the rows below it, so the text of every placed label would be wrong.
    // All go back to the pool at once and are not renumbered.
    EXPECT_EQ(table.numberOfPlacedViews(), 0);
    EXPECT_EQ(delegate.removed.size(), placed);
    // The paint fetches widgets again and the delegate fills them, so the label at the old top
    // index shows that index once more.
    table.viewport()->grab();
    label = qobject_cast<QLabel *>(table.viewAtColumn(1, top, false));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::number(top));
}

// After each change that moves cells, the widgets painted next lie over their own cells: a
// paint places only the rows it draws, so every other move must place them itself.
TEST_F(TableViewTest, PooledCellWidgetsFollowTheirCellsAfterEveryMove)
{
    PoolDelegate delegate;
    showPooled(delegate, 1000);
    struct MoveCase
    {
        const char *name;
        std::function<void()> move;
    };
    const auto scrollBy = [this](QScrollBar *bar, int by) { bar->setValue(bar->value() + by); };
    // The cases run on the same table one after the other, and each starts where the last one
    // ended. "Made wide again" and "that column shown again" depend on the case before them, so
    // the order matters.
    const QList<MoveCase> cases {
        { "scrolled down a few pixels", [&] { scrollBy(table.verticalScrollBar(), 7); } },
        { "scrolled down a page", [&] { scrollBy(table.verticalScrollBar(), 400); } },
        { "scrolled back up a little", [&] { scrollBy(table.verticalScrollBar(), -30); } },
        { "made lower", [this] { table.resize(300, 120); } },
        { "made narrower and scrolled sideways",
          [&] {
              table.resize(120, 193);
              // The range of the horizontal bar is updated only when the new size has been laid
              // out. Scrolling by 40 before that would be cut off at the old limit.
              QCoreApplication::processEvents();
              scrollBy(table.horizontalScrollBar(), 40);
          } },
        { "made wide again", [this] { table.resize(300, 193); } },
        { "a column before it wider", [this] { table.horizontalHeader()->resizeSection(0, 90); } },
        { "a column before it hidden",
          [this] { table.tableColumnWithIdentifier(u"a"_s)->setHidden(true); } },
        { "that column shown again",
          [this] { table.tableColumnWithIdentifier(u"a"_s)->setHidden(false); } },
        { "its column moved first", [this] { table.horizontalHeader()->moveSection(1, 0); } },
        { "sorted and reloaded",
          [this] {
              table.setSortDescriptors({ Platform::SortDescriptor(u"a"_s, false) });
              table.reloadData();
          } },
        { "a row inserted above",
          [this] {
              source.rows += 1;
              table.insertRowsAtIndexes(IndexSet(Range(0, 1)));
          } },
        { "a row removed above",
          [this] {
              source.rows -= 1;
              table.removeRowsAtIndexes(IndexSet(Range(0, 1)));
          } },
        { "a row moved from above to below",
          [this] {
              // Takes the first visible row to the place of the last visible one, so all rows on
              // screen shift without a change in the count.
              const Range shown = table.rowsInRect(table.visibleRect());
              table.moveRowAtIndex(shown.location, shown.location + shown.length - 1);
          } },
        { "the row height changed", [this] { table.setRowHeight(23); } },
    };
    for (const MoveCase &c : cases) {
        c.move();
        // The repaints Qt asks for, not a paint of the whole table.
        QCoreApplication::processEvents();
        const Range shown = table.rowsInRect(table.visibleRect());
        qint64 placed = 0;
        for (qint64 row = shown.location; row < shown.location + shown.length; ++row) {
            QWidget *view = table.viewAtColumn(1, row, false);
            // A row may have no widget yet, for the table is free to fill it later. The count
            // after the loop makes sure that the check does not pass with no widget at all.
            if (!view)
                continue;
            ++placed;
            EXPECT_EQ(
                view->geometry(),
                table.convertRectToViewport(table.frameOfCellAtColumn(1, row)).toAlignedRect())
                << c.name << ", row " << row;
        }
        EXPECT_GT(placed, 0) << c.name;
    }
}

namespace {

// Pooled labels in column b, rows 2 and 5 the heights in \c heights.
class TallRowsDelegate : public PoolDelegate
{
public:
    // Without this answer the table does not ask for single heights, which spares plain tables one
    // call per row.
    bool hasVariableRowHeights(Platform::TableView *) const override { return true; }
    double heightOfRow(Platform::TableView *, qint64 row) override
    {
        ++asked;
        // Rows not in the map answer 0, which stands for the table's own row height, as the
        // explicit 0 for row 5 does.
        return heights.value(row, 0);
    }
    QHash<qint64, double> heights;
    int asked = 0;
};

} // namespace

// Rows the delegate gives a height are that high and the rows below move; the widgets over
// cells follow a later change of one row's height. A delegate without variable heights leaves
// every row the row height.
TEST_F(TableViewTest, RowHeightsFromTheDelegateMoveTheRowsBelow)
{
    TallRowsDelegate delegate;
    delegate.heights = { { 2, 50 }, { 5, 0 } };
    table.setUsesViewPool(true);
    table.setDelegate(&delegate);
    table.setRowHeight(17);
    paint();
    EXPECT_EQ(table.rectOfRow(2).height(), 50);
    // Two rows of 17 and the tall one of 50 lie above row 3, so it begins at 84. Row 4 follows at
    // 101, and the widget placed over it must start there.
    EXPECT_EQ(table.rectOfRow(3).minY(), 2 * 17 + 50);
    EXPECT_EQ(table.rectOfRow(5).height(), 17) << "0 is the row height";
    QWidget *label = table.viewAtColumn(1, 4, true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry().top(), 3 * 17 + 50);

    // Changing the map does nothing by itself; the table keeps the heights it asked for until it
    // is told which rows to ask again.
    delegate.heights[2] = 20;
    delegate.asked = 0;
    table.noteHeightOfRowsWithIndexesChanged(IndexSet { 2 });
    EXPECT_EQ(delegate.asked, 1) << "only the row named is asked";
    // Row 4 moves from 101 up to 51 + 20 = 71, although only the height of row 2 was asked for.
    EXPECT_EQ(table.rectOfRow(4).minY(), 3 * 17 + 20);
    table.viewport()->grab();
    label = table.viewAtColumn(1, 4, false);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry().top(), 3 * 17 + 20);

    PoolDelegate uniform;
    // The new delegate answers no to variable heights, so the 20 points of row 2 must not survive
    // the change: row 9 starts at 9 × 17 = 153.
    table.setDelegate(&uniform);
    table.reloadData();
    EXPECT_EQ(table.rectOfRow(9).minY(), 9 * 17);
}

TEST(TableViewEditTest, ARefusedEditKeepsTheEditorOpen)
{
    RefusingSource source;
    Platform::TableView table;
    auto column = std::make_unique<Platform::TableColumn>(u"a"_s);
    column->setEditable(true);
    table.addTableColumn(std::move(column));
    table.setDataSource(&source);
    table.resize(200, 200);
    table.show();
    QCoreApplication::processEvents();

    table.editColumn(0, 2, true);
    table.currentEditor()->setText(u"bad"_s);
    QTest::keyClick(table.currentEditor(), Qt::Key_Return);
    // A refusal changes nothing for the user: same row, same widget, and the rejected text still
    // there to be corrected.
    EXPECT_EQ(table.editedRow(), 2);
    EXPECT_TRUE(table.currentEditor()->isVisible());
    EXPECT_EQ(table.currentEditor()->text(), u"bad"_s);
    EXPECT_TRUE(source.edits.isEmpty());
    // Escape gives the refused edit up: the editor closes and the source hears nothing more.
    QTest::keyClick(table.currentEditor(), Qt::Key_Escape);
    EXPECT_EQ(table.editedRow(), -1);
    EXPECT_EQ(table.currentEditor(), nullptr);
    EXPECT_TRUE(source.edits.isEmpty());

    table.editColumn(0, 2, true);
    table.currentEditor()->setText(u"good"_s);
    QTest::keyClick(table.currentEditor(), Qt::Key_Return);
    EXPECT_EQ(table.editedRow(), -1);
    // The earlier refusal and the Escape left no trace; the one entry is the value that was taken.
    EXPECT_EQ(source.edits, QStringList { u"a 2 good"_s });

    // A taken value that moves its row (the list sorts by it) still ends the edit.
    source.whileAccepting = [](Platform::TableView *t) {
        const qint64 rows = t->numberOfRows();
        // Row 3 goes to 0, rows 0 to 2 move down by one, the rest stay. It runs while the table is
        // still committing the edit of row 3, so the row that the table closes the editor for is
        // no longer the row it started with.
        t->relayoutRows(rows, [](qint64 old) { return old == 3 ? 0 : old < 3 ? old + 1 : old; });
    };
    table.editColumn(0, 3, true);
    QLineEdit *editor = table.currentEditor();
    editor->setText(u"first"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(table.editedRow(), -1);
    EXPECT_EQ(table.currentEditor(), nullptr);
    // The editor widget is asked after the edit has ended; it has to be hidden and not left
    // standing over a cell.
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(TableViewTest, TheClickedRowLastsUntilTheActionHasRun)
{
    paint();
    struct Seen
    {
        // −2 is neither a row nor the −1 for "beside the rows", so a handler that never ran cannot
        // be mistaken for one that saw no row.
        qint64 row = -2;
        qint64 column = -2;
    } single, twice;
    table.setAction([&](Platform::TableView *t) {
        // Read inside the handler, the only time at which the clicked row and column are promised;
        // after the click they are −1 again.
        single = { t->clickedRow(), t->clickedColumn() };
    });
    table.setDoubleAction([&](Platform::TableView *t) {
        twice = { t->clickedRow(), t->clickedColumn() };
    });
    const QPoint cell
        = table.convertRectToViewport(table.frameOfCellAtColumn(1, 3)).center().toPoint();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(single.row, 3);
    EXPECT_EQ(single.column, 1);
    EXPECT_EQ(table.clickedRow(), -1);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(twice.row, 3);
    EXPECT_EQ(twice.column, 1);
    EXPECT_EQ(table.clickedRow(), -1);

    // Beside the rows: −1 for both.
    source.rows = 2;
    table.reloadData();
    // Two rows end at y = 34, so 150 lies below them. The double action still runs and finds −1
    // for both.
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, QPoint(60, 150));
    EXPECT_EQ(twice.row, -1);
    EXPECT_EQ(twice.column, -1);
}

TEST(ScrollWheelEventTest, WheelEventsBecomeValues)
{
    struct Case
    {
        QPoint pixels;
        QPoint angle;
        double deltaY;
        double deviceDeltaY;
        bool precise;
    };
    // Qt counts 120 units of angle for one wheel step, so 240 gives 2 and −120 gives −1. The pixel
    // distance becomes the device's own delta, and having one is what makes an event precise.
    for (const Case &c : { Case { {}, { 0, 240 }, 2, 0, false },
                           Case { { 0, -30 }, { 0, -120 }, -1, -30, true } }) {
        const QWheelEvent wheel(QPointF(10, 20), QPointF(10, 20), c.pixels, c.angle, Qt::NoButton,
                                Qt::NoModifier, Qt::NoScrollPhase, false);
        const Platform::ScrollWheelEvent event
            = Platform::ScrollWheelEvent::fromWheelEvent(wheel, 100);
        // The height of 100 turns the y axis over, from Qt's top-left origin to one at the bottom:
        // 100 − 20 = 80.
        EXPECT_EQ(event.locationInWindow, Point(10, 80));
        EXPECT_EQ(event.deltaY, c.deltaY);
        EXPECT_EQ(event.scrollingDeltaY(), c.deviceDeltaY);
        EXPECT_EQ(event.hasPreciseScrollingDeltas, c.precise);
    }
    const auto made
        = Platform::ScrollWheelEvent::make(Point(1, 2), 0, 3.5, 7, 1, 2, 3, 4, 0, 0, true, 1);
    EXPECT_EQ(made.scrollingDeltaX(), 3);
    EXPECT_EQ(made.timestamp, 3.5);
    EXPECT_EQ(made.locationInWindow, Point(1, 2));
}

} // namespace

namespace {

// Holds one on/off value per row for a column of switches. Rows that were never written count as
// off.
class SwitchSource : public Platform::TableViewDataSource
{
public:
    qint64 numberOfRowsInTableView(Platform::TableView *) override { return 3; }
    QVariant objectValueForTableColumn(Platform::TableView *, Platform::TableColumn *,
                                       qint64 row) override
    {
        return checked.value(row, false);
    }
    void setObjectValueForTableColumn(Platform::TableView *, const QVariant &value,
                                      Platform::TableColumn *, qint64 row) override
    {
        // The cell hands back a state number. Anything but On is stored as false, so the mixed
        // state would read as off.
        checked[row] = value.toInt() == Platform::CellStateOn;
        ++writes;
    }
    QHash<qint64, bool> checked;
    int writes = 0;
};

TEST(ButtonCellTest, ASwitchColumnTogglesItsRowsValueWithoutSelecting)
{
    Platform::TableView table;
    auto column = std::make_unique<Platform::TableColumn>(QStringLiteral("on"));
    auto cell = std::make_unique<Platform::ButtonCell>();
    cell->setButtonType(Platform::ButtonType::Switch);
    column->setDataCell(std::move(cell));
    table.addTableColumn(std::move(column));
    SwitchSource source;
    table.setDataSource(&source);
    table.resize(200, 120);
    table.show();
    QCoreApplication::processEvents();

    // y = 25 lies in row 1 (17 to 34). The first click turns the value on and the second turns it
    // off, which shows that the shared cell is loaded with the row's current value before it
    // toggles.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(10, 17 + 8));
    EXPECT_TRUE(source.checked.value(1));
    EXPECT_TRUE(table.selectedRowIndexes().isEmpty());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(10, 17 + 8));
    EXPECT_FALSE(source.checked.value(1));
    // Pressed in one row, released in another: the click does not count.
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, QPoint(10, 8));
    // Pressed in row 0 and let go at y = 42, in row 2. Neither row is written, so the counter
    // keeps the 2 of the clicks above.
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, QPoint(10, 17 * 2 + 8));
    EXPECT_EQ(source.writes, 2);
}

TEST(ButtonCellTest, StatesAndImageScaling)
{
    Platform::ButtonCell cell;
    cell.setButtonType(Platform::ButtonType::Switch);
    // A new cell is off. The states go round as off, on, off; once the mixed state is allowed it
    // comes after on.
    EXPECT_EQ(cell.nextState(), Platform::CellStateOn);
    cell.setState(Platform::CellStateOn);
    EXPECT_EQ(cell.nextState(), Platform::CellStateOff);
    cell.setAllowsMixedState(true);
    EXPECT_EQ(cell.nextState(), Platform::CellStateMixed);
    cell.setObjectValue(true);
    EXPECT_EQ(cell.state(), Platform::CellStateOn);
    // The whole frame of a switch is trackable, so any press inside it toggles; x = 11 is outside
    // a frame that ends at 10.
    EXPECT_EQ(cell.hitTestForEvent(Point(1, 1), Rect(0, 0, 10, 10), nullptr),
              Platform::CellHitContentArea | Platform::CellHitTrackableArea);
    EXPECT_EQ(cell.hitTestForEvent(Point(11, 1), Rect(0, 0, 10, 10), nullptr),
              Platform::CellHitNone);

    QImage image(32, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    cell.setImage(image);
    cell.setImagePosition(Platform::CellImagePosition::ImageOnly);
    struct Case
    {
        Platform::ImageScaling scaling;
        Rect frame;
        Rect expected;
    };
    // The picture is 32 × 16. Scaled down into 16 × 16 it becomes 16 × 8, centred at y = 4. In 64
    // × 64 it is not enlarged and sits at (16, 24), while UpOrDown doubles it. Without scaling it
    // is centred and overhangs by (16 − 32) / 2 = −8.
    for (const Case &c :
         { Case { Platform::ImageScaling::ProportionallyDown, Rect(0, 0, 16, 16),
                  Rect(0, 4, 16, 8) },
           Case { Platform::ImageScaling::ProportionallyDown, Rect(0, 0, 64, 64),
                  Rect(16, 24, 32, 16) },
           Case { Platform::ImageScaling::ProportionallyUpOrDown, Rect(0, 0, 64, 64),
                  Rect(0, 16, 64, 32) },
           Case { Platform::ImageScaling::AxesIndependently, Rect(0, 0, 16, 16),
                  Rect(0, 0, 16, 16) },
           Case { Platform::ImageScaling::None, Rect(0, 0, 16, 16), Rect(-8, 0, 32, 16) } }) {
        cell.setImageScaling(c.scaling);
        EXPECT_EQ(cell.imageRectForBounds(c.frame), c.expected) << int(c.scaling);
    }
}

} // namespace

namespace {

TEST(TextFieldCellTest, AttributedValuesDrawWithTheirOwnColours)
{
    Platform::TextFieldCell cell;
    Platform::AttributedString text(QStringLiteral("WWWW"));
    text.addAttribute(Platform::ForegroundColorAttributeName, QColor(Qt::red),
                      Platform::Range(0, 4));
    cell.setObjectValue(QVariant::fromValue(text));
    EXPECT_EQ(cell.stringValue(), u"WWWW");
    QImage image(80, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.drawInteriorWithFrame(painter, Rect(0, 0, 80, 20), nullptr);
    painter.end();
    bool red = false;
    // One clearly red pixel is enough. The limits leave out the pale mixtures that antialiasing
    // makes at the edges of the letters, and the W's have strokes wide enough to reach the full
    // colour.
    for (int x = 0; x < 80 && !red; ++x)
        for (int y = 0; y < 20 && !red; ++y)
            red = image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 60;
    EXPECT_TRUE(red);
}

// Attachments of an attributed value draw as their pictures, from the cell's provider or read
// from the attachment's own bytes, standing on the baseline moved by the baseline offset; the
// cell's height counts a picture taller than the font.
TEST(TextFieldCellTest, AttachmentsDrawAsTheirPicturesOnTheBaseline)
{
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        // The inner scope closes the buffer before the bytes are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    QFont font;
    font.setPixelSize(12);
    const double baseline = QFontMetricsF(font).ascent();
    struct Case
    {
        const char *what;
        // Decides which of the two sources has the picture. The other is left empty, so the test
        // fails if the cell looks in the wrong place.
        bool provided;
        double offset;
        double bottom;
    };
    // A negative baseline offset moves down: −4 puts the picture's lower edge 4 points below the
    // baseline. Without an offset it stands on the baseline, one font ascent below the top of the
    // cell.
    const Case cases[] = {
        { "provided, on the baseline", true, 0, baseline },
        { "provided, 4 points down", true, -4, baseline + 4 },
        { "read from its bytes", false, 0, baseline },
    };
    for (const Case &c : cases) {
        const auto attachment = std::make_shared<Platform::TextAttachment>(
            c.provided ? QByteArray() : png, u"public.png"_s);
        Platform::AttributedString text
            = Platform::AttributedString::withAttachment(QVariant::fromValue(attachment));
        // The attachment takes up one character, so the offset goes on the range (0, 1) and leaves
        // the text after it where it was.
        if (c.offset != 0)
            text.addAttribute(Platform::BaselineOffsetAttributeName, c.offset,
                              Platform::Range(0, 1));
        text.append(Platform::AttributedString(u" x"_s));
        Platform::TextFieldCell cell;
        cell.setFont(font);
        if (c.provided)
            cell.setAttachmentImageProvider([&](const QVariant &value) {
                // Compares pointers, so the provider answers for this very attachment and gives an
                // empty image for another.
                return value.value<Platform::TextAttachmentPointer>() == attachment ? red
                                                                                    : QImage();
            });
        cell.setObjectValue(QVariant::fromValue(text));
        QImage image(60, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        cell.drawInteriorWithFrame(painter, Rect(0, 0, 60, 30), nullptr);
        painter.end();
        // Grows around each pixel of pure red. The text after the attachment is not red and so
        // does not widen the box.
        QRect box;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) == QColor(Qt::red))
                    box |= QRect(x, y, 1, 1);
        EXPECT_EQ(box.size(), QSize(8, 8)) << c.what;
        // After the field editor's 2-point margin.
        EXPECT_EQ(box.left(), 2) << c.what;
        // QRect::bottom() is the last row inside the box, so the edge is one further down. One
        // pixel of play covers a baseline that is not a whole number.
        EXPECT_NEAR(box.bottom() + 1, c.bottom, 1.0) << c.what;
    }

    // A picture taller than the font makes the cell taller.
    QImage tall(4, 40, QImage::Format_ARGB32);
    tall.fill(Qt::blue);
    Platform::TextFieldCell cell;
    cell.setFont(font);
    // Answers for any attachment, here one without bytes, so the height of 40 can only come from
    // the provider.
    cell.setAttachmentImageProvider([&](const QVariant &) { return tall; });
    cell.setObjectValue(QVariant::fromValue(Platform::AttributedString::withAttachment(
        QVariant::fromValue(std::make_shared<Platform::TextAttachment>()))));
    EXPECT_GE(cell.cellSize().height, 40.0);
    // The bounds are 10 high and the answer is still at least 40: the height is what the picture
    // needs, not what the bounds allow.
    EXPECT_GE(cell.cellSizeForBounds(Rect(0, 0, 10, 10)).height, 40.0);
}

// An attributed value too long for one line ends in an ellipsis where the line break mode
// truncates the tail, and is cut off where it clips.
// Twenty W's in a 14-pixel font, the runs of \a colours coloured, drawn by a cell of the line
// break mode \a mode into 64 × 24 pixels.
QImage longValueDrawn(Platform::LineBreakMode mode,
                      const QList<std::pair<Platform::Range, QColor>> &colours)
{
    QFont font;
    // A fixed pixel size keeps the text far wider than the 64-pixel image on any screen, so each
    // mode has something to cut.
    font.setPixelSize(14);
    Platform::TextFieldCell cell;
    cell.setFont(font);
    cell.setLineBreakMode(mode);
    Platform::AttributedString text(u"WWWWWWWWWWWWWWWWWWWW"_s);
    for (const auto &[range, colour] : colours)
        text.addAttribute(Platform::ForegroundColorAttributeName, colour, range);
    cell.setObjectValue(QVariant::fromValue(text));
    QImage image(64, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.drawInteriorWithFrame(painter, Rect(0, 0, 64, 24), nullptr);
    painter.end();
    return image;
}

TEST(TextFieldCellTest, ALongAttributedValueEndsInAnEllipsis)
{
    QFont font;
    font.setPixelSize(14);
    const double ascent = QFontMetricsF(font).ascent();
    for (const auto mode :
         { Platform::LineBreakMode::ByTruncatingTail, Platform::LineBreakMode::ByClipping }) {
        const QImage image = longValueDrawn(mode, { { Platform::Range(0, 20), QColor(Qt::red) } });
        // The upper part of the line at its right end: the W's reach it, an ellipsis does not.
        int high = 0;
        // The eight pixel columns just inside the 2-point margin on the right, x = 54 to 61, and
        // of those only the upper half of the ascent. An ellipsis has its dots down at the
        // baseline and leaves this part empty.
        for (int x = 64 - 2 - 8; x < 64 - 2; ++x)
            for (int y = 0; y < int(ascent * 0.5); ++y)
                if (image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).green() < 120)
                    ++high;
        if (mode == Platform::LineBreakMode::ByTruncatingTail)
            EXPECT_EQ(high, 0);
        else
            EXPECT_GT(high, 0);
    }
}

// An attributed value too long for its line keeps its start and its end where the line break
// mode truncates the middle (the ellipsis takes the place of the middle), and only its start
// where it truncates the tail.
TEST(TextFieldCellTest, ALongAttributedValueLosesItsMiddleOrItsTail)
{
    for (const auto mode : { Platform::LineBreakMode::ByTruncatingMiddle,
                             Platform::LineBreakMode::ByTruncatingTail }) {
        SCOPED_TRACE(int(mode));
        // The first ten letters are red and the last ten blue, so the colours tell which end of
        // the text was kept.
        const QImage image = longValueDrawn(mode,
                                            { { Platform::Range(0, 10), QColor(Qt::red) },
                                              { Platform::Range(10, 10), QColor(Qt::blue) } });
        int red = 0;
        int blue = 0;
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 24; ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // The comparison counts as 0 or 1. Dark antialiased mixtures pass, while white
                // fails because its other channels are high.
                red += pixel.red() > 150 && pixel.green() < 120 && pixel.blue() < 120;
                blue += pixel.blue() > 150 && pixel.green() < 120 && pixel.red() < 120;
            }
        EXPECT_GT(red, 0);
        if (mode == Platform::LineBreakMode::ByTruncatingMiddle)
            EXPECT_GT(blue, 0);
        else
            EXPECT_EQ(blue, 0);
    }
}

// A plain string that truncates its tail is drawn as its elided form wherever it does not fit,
// and whole wherever it does, however often the same text was drawn in frames of other widths;
// a string of alternatives shows the first that fits.
TEST(TextFieldCellTest, APlainStringIsElidedInEveryFrameTooNarrowForIt)
{
    QFont font;
    font.setPixelSize(14);
    const QString wide = u"WWWWWWWWWWWWWWWWWWWW"_s;
    // The long text comes twice at 400 with 64 in between: a result remembered for one width and
    // used for another would show here. The last text holds two alternatives, parted by the
    // character U+009C, from which the first that fits is taken.
    const struct
    {
        QString text;
        int width;
    } cases[] = {
        { wide, 400 }, { wide, 64 },     { wide, 400 },
        { wide, 120 }, { u"Abc"_s, 64 }, { u"A rather long alternative\u009cShort"_s, 80 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(qPrintable(u"%1 in %2"_s.arg(row.text).arg(row.width)));
        // Draws the text in a new cell and image each time, so two results can be compared pixel
        // by pixel. Clipping the text that QFontMetricsF has elided gives the expected picture for
        // truncating the tail.
        const auto drawn = [&](Platform::LineBreakMode mode, const QString &text) {
            Platform::TextFieldCell cell;
            cell.setFont(font);
            cell.setLineBreakMode(mode);
            cell.setStringValue(text);
            QImage image(row.width, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            cell.drawInteriorWithFrame(painter, Rect(0, 0, row.width, 24), nullptr);
            painter.end();
            return image;
        };
        // The cell keeps two points of room at either side.
        const QString elided
            = QFontMetricsF(font).elidedText(row.text, Qt::ElideRight, row.width - 4);
        EXPECT_EQ(drawn(Platform::LineBreakMode::ByTruncatingTail, row.text),
                  drawn(Platform::LineBreakMode::ByClipping, elided));
        // Makes sure that the narrow cases do elide. If the text fitted, both drawings would be
        // the same for the wrong reason.
        if (row.text == wide && row.width < 200)
            EXPECT_NE(elided, row.text);
    }
}

// Fonts that compare equal but were made for devices of other resolutions (a window's font on a
// screen of its own) are as wide as their own metrics say: a text that fit in one does not
// count as fitting in the other.
TEST(TextFieldCellTest, AFontOfAnotherResolutionElidesByItsOwnWidth)
{
    const auto deviceOf = [](int dpi) {
        QImage device(1, 1, QImage::Format_ARGB32);
        // Image resolution is given in dots per metre, and an inch is 0.0254 m: 96 becomes 3780.
        // The image is never drawn on; it only lends its resolution to a font.
        device.setDotsPerMeterX(qRound(dpi / 0.0254));
        device.setDotsPerMeterY(qRound(dpi / 0.0254));
        return device;
    };
    const QImage low = deviceOf(96);
    const QImage high = deviceOf(192);
    QFont base;
    // A size in points is needed, because it is turned into pixels by the device's resolution; a
    // pixel size would be the same on both.
    base.setPointSize(12);
    const QFont lowFont(base, &low);
    const QFont highFont(base, &high);
    const QString text = u"Interview with the second group"_s;
    // The conditions the test rests on: the fonts compare equal, yet the same text is at least
    // half as wide again in one. Should either fail, the rest would prove nothing.
    ASSERT_EQ(lowFont, highFont);
    const qreal lowWidth = QFontMetricsF(lowFont).horizontalAdvance(text);
    ASSERT_LT(lowWidth * 1.5, QFontMetricsF(highFont).horizontalAdvance(text));
    // The cell keeps two points of room at either side.
    const int width = int(std::ceil(lowWidth)) + 8;
    const auto drawn = [&](const QFont &font, Platform::LineBreakMode mode, const QString &value) {
        Platform::TextFieldCell cell;
        cell.setFont(font);
        cell.setLineBreakMode(mode);
        cell.setStringValue(value);
        QImage image(width, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        cell.drawInteriorWithFrame(painter, Rect(0, 0, width, 40), nullptr);
        painter.end();
        return image;
    };
    // The low font comes before and after the high one, so a width remembered for an equal font
    // would give a wrong result in either direction.
    for (const QFont *font : { &lowFont, &highFont, &lowFont }) {
        SCOPED_TRACE(font == &highFont ? "high resolution" : "low resolution");
        const QString elided = QFontMetricsF(*font).elidedText(text, Qt::ElideRight, width - 4);
        EXPECT_EQ(elided == text, font == &lowFont);
        EXPECT_EQ(drawn(*font, Platform::LineBreakMode::ByTruncatingTail, text),
                  drawn(*font, Platform::LineBreakMode::ByClipping, elided));
    }
}

// An attributed value lies where the cell's alignment puts the same text as a plain string, in
// either writing direction: right means the right edge, also for right-to-left text.
TEST(TextFieldCellTest, AnAttributedValueTakesTheCellsAlignmentAsThePlainStringDoes)
{
    QFont font;
    font.setPixelSize(14);
    // The Hebrew samples are there because "left" and "right" could be taken as start and end of
    // the line, which would mirror them for right-to-left text.
    const struct
    {
        Platform::TextAlignment alignment;
        QString text;
    } cases[] = {
        { Platform::TextAlignment::Right, u"Abc"_s },
        { Platform::TextAlignment::Center, u"Abc"_s },
        { Platform::TextAlignment::Right, u"\u05E9\u05DC\u05D5\u05DD"_s },
        { Platform::TextAlignment::Center, u"\u05E9\u05DC\u05D5\u05DD"_s },
        { Platform::TextAlignment::Left, u"\u05E9\u05DC\u05D5\u05DD"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.alignment) << " " << c.text.toStdString());
        // Draws any value with the case's alignment and gives the first and last columns that hold
        // ink, so only the horizontal place is compared.
        const auto inked = [&](const QVariant &value) {
            Platform::TextFieldCell cell;
            cell.setFont(font);
            cell.setTextColor(Qt::black);
            cell.setAlignment(c.alignment);
            cell.setObjectValue(value);
            QImage image(120, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            cell.drawInteriorWithFrame(painter, Rect(0, 0, 120, 24), nullptr);
            painter.end();
            return TavrelTest::inkedColumns(image, Qt::white);
        };
        // The plain string is the reference and not a computed position; the 2 pixels allow for
        // the two ways of laying out the same letters.
        const auto plain = inked(c.text);
        const auto attributed = inked(QVariant::fromValue(Platform::AttributedString(c.text)));
        EXPECT_NEAR(attributed.first, plain.first, 2);
        EXPECT_NEAR(attributed.second, plain.second, 2);
    }
}

TEST(TextFieldCellTest, TextKeepsTheFieldEditorsMarginAndTheCellSizeCountsIt)
{
    const QFontMetricsF metrics(QApplication::font());
    for (const QString &text : { u"Hello"_s, u"1:12"_s, u"W"_s }) {
        SCOPED_TRACE(text.toStdString());
        Platform::TextFieldCell cell;
        cell.setFont(QApplication::font());
        cell.setTextColor(Qt::black);
        cell.setStringValue(text);
        const double advance = metrics.horizontalAdvance(text);
        // Two points of margin on either side of the text make the 4.
        EXPECT_DOUBLE_EQ(cell.cellSize().width, advance + 4);
        EXPECT_DOUBLE_EQ(cell.cellSizeForBounds(Rect(0, 0, 1000, 20)).width, advance + 4);
        // The width is held to the bounds: 3 is less than the margins alone and comes back as it
        // is.
        EXPECT_DOUBLE_EQ(cell.cellSizeForBounds(Rect(0, 0, 3, 20)).width, 3);

        const auto draw = [&](double width, Platform::TextAlignment alignment) {
            cell.setAlignment(alignment);
            QImage image(120, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            // The frame starts at x = 10 inside a wider image, so ink that leaves it on the left
            // would be seen and not cut off by the image.
            cell.drawInteriorWithFrame(painter, Rect(10, 0, width, 24), nullptr);
            painter.end();
            return image;
        };
        // A frame as wide as the cell size shows the whole text, as a wider one does.
        const double fitting = std::ceil(cell.cellSize().width);
        EXPECT_EQ(draw(fitting, Platform::TextAlignment::Left),
                  draw(100, Platform::TextAlignment::Left));
        // Left and right aligned text stays 2 points inside its frame (antialiasing may reach
        // half a pixel out).
        const auto left
            = TavrelTest::inkedColumns(draw(100, Platform::TextAlignment::Left), Qt::white);
        // The frame begins at 10 and the margin ends at 12; a letter's antialiased edge may touch
        // the column before, hence 11.
        EXPECT_GE(left.first, 11);
        const auto right
            = TavrelTest::inkedColumns(draw(100, Platform::TextAlignment::Right), Qt::white);
        EXPECT_LE(right.second, 10 + 100 - 2);
    }
}

TEST(TextFieldCellTest, TheFieldEditorsTextStartsWhereTheDrawnTextDoes)
{
    Platform::View view;
    view.resize(200, 30);
    Platform::TextFieldCell cell;
    cell.setFont(QApplication::font());
    cell.setTextColor(Qt::black);
    cell.setStringValue(u"Hello"_s);
    // Away from the view's corner, so an editor placed at the origin, or one that takes the
    // frame's x twice, would not match.
    const Rect frame(20, 4, 150, 22);

    QImage drawn(200, 30, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    cell.drawInteriorWithFrame(painter, frame, &view);
    painter.end();

    auto *editor = new QLineEdit;
    // The cell sets the editor up for the frame; the test then renders it alone and adds its
    // position in the view to compare it with the drawing.
    cell.editWithFrame(frame, &view, editor);
    QPalette palette = editor->palette();
    // Black on white as in the drawn picture, because the ink is searched as whatever differs from
    // white.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    editor->setPalette(palette);
    // A selected text has a coloured background, which would count as ink and start before the
    // first letter.
    editor->deselect();
    // The caret after the text, out of the way of its first letter.
    editor->setCursorPosition(int(editor->text().size()));
    QImage edited(editor->size(), QImage::Format_ARGB32);
    edited.fill(Qt::white);
    editor->render(&edited, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto drawnInk = TavrelTest::inkedColumns(drawn, Qt::white);
    const auto editedInk = TavrelTest::inkedColumns(edited, Qt::white);
    // Both pictures must contain ink at all; without it there would be no first column to compare.
    ASSERT_GE(drawnInk.first, 0);
    ASSERT_GE(editedInk.first, 0);
    // The editor's own picture starts at its left edge, so its x in the view is added. A
    // difference would show to the user as text that jumps when editing begins.
    EXPECT_NEAR(drawnInk.first, editor->geometry().x() + editedInk.first, 1.0);
}

} // namespace
