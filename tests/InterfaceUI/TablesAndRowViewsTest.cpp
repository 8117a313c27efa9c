// The program's tables, outlines and row painters, offscreen with distinct active and inactive
// selection colours: the selection colour follows the field editor and the key window; a
// selected column is filled below the rows too; no grid below the last row or in an empty
// table; drag images from a data source that draws them, else the platform's; outline levels
// only from a delegate that declares them; the group row painter floating and in place; where
// popovers anchor; an unfocusable table passed by Tab.

#include "Common/VKTInterfaceColor.h"
#include "InterfaceUI/Tables/NSTableView+VKTAdditions.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "InterfaceUI/Tables/VKTTableRowView.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Tables/VKTUnfocusableTableView.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;
using Platform::IndexSet;
using Platform::Rect;

// Two colours that cannot be confused, so a single pixel tells which palette group a selection was
// painted with.
const QColor activeColor(200, 0, 0);
const QColor inactiveColor(0, 0, 200);

// The row count is a public field that a test may change while the table is in use; the table is
// told through reloadData.
class Rows : public Platform::TableViewDataSource
{
public:
    qint64 numberOfRowsInTableView(Platform::TableView *) override { return rows; }
    QVariant objectValueForTableColumn(Platform::TableView *, Platform::TableColumn *,
                                       qint64) override
    {
        return QVariant();
    }
    qint64 rows = 3;
};

// Adds the drag image interface to the ordinary rows, so the table must recognise it on its data
// source. The 7 by 7 image and the offset (3, 4) are easy to tell from an image of the platform,
// which is a row, 17 points, high.
class DrawingRows : public Rows, public VKTTableViewDragImageSource
{
public:
    QPixmap tableViewDragImageForRowsWithIndexes(Platform::TableView *, const IndexSet &,
                                                 const QList<Platform::TableColumn *> &,
                                                 QPoint *offset) override
    {
        *offset = QPoint(3, 4);
        QPixmap image(7, 7);
        image.fill(Qt::green);
        return image;
    }
};

// Changes the palette of the whole application for its lifetime. The old palette is saved before
// the change and put back by the destructor, also when a test ends early through a failed
// assertion.
class PaletteScope
{
public:
    PaletteScope()
        : m_saved(QApplication::palette())
    {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Active, QPalette::Highlight, activeColor);
        palette.setColor(QPalette::Inactive, QPalette::Highlight, inactiveColor);
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// The order of the members matters: the palette is in place before the window and table are made,
// and destruction runs the other way round. The window deletes its child table while the data
// source rows still exists.
class VKTTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *identifier : { "name", "count" }) {
            auto column = std::make_unique<Platform::TableColumn>(QString::fromLatin1(identifier));
            column->setWidth(60);
            column->setEditable(true);
            table->addTableColumn(std::move(column));
        }
        // Without scroll bars the viewport keeps the full width of the table, so the pixel
        // positions in the tests do not depend on the style's bar size.
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setPalette(QApplication::palette());
        window.resize(300, 200);
        table->setGeometry(0, 0, 300, 200);
        table->setDataSource(&rows);
        window.makeKeyAndOrderFront();
        QCoreApplication::processEvents();
    }
    // Takes a fresh picture of the viewport on each call, so the position is counted from the top
    // of row 0, not from the header. Rows are 17 high: row 1 starts at y 17 and three rows end at
    // y 51.
    QColor pixel(double x, double y)
    {
        const QImage image = table->viewport()->grab().toImage();
        return image.pixelColor(QPointF(x, y).toPoint());
    }

    PaletteScope palette;
    Rows rows;
    Platform::Window window;
    VKTTableView *table = new VKTTableView(&window);
};

// Row 1 is selected while a cell in row 2 is being edited, so the keyboard focus is in the editor
// and not in the table; the selection must still be active. The pixel at x 250 lies right of both
// columns, which end at 120, and at y 25 in the middle of row 1.
TEST_F(VKTTablesTest, TheSelectionColourFollowsTheFieldEditorAndTheKeyWindow)
{
    table->selectRowIndexes(IndexSet { 1 }, false);
    table->editColumn(0, 2, false);
    ASSERT_NE(table->currentEditor(), nullptr);
    table->currentEditor()->setFocus();
    ASSERT_TRUE(window.isKeyWindow());
    EXPECT_EQ(pixel(250, 17 + 8), activeColor);

    // Making another window key leaves the selection and the first window's editor untouched; the
    // same pixel must now have the inactive colour.
    Platform::Window other;
    other.makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isKeyWindow());
    EXPECT_EQ(pixel(250, 17 + 8), inactiveColor);
}

// Column 1 covers x 60–120. At y 150, well below the last row's end at 51, x 90 must be filled and
// x 30 in column 0 must not.
TEST_F(VKTTablesTest, ASelectedColumnIsFilledWhole)
{
    table->selectColumnIndexes(IndexSet { 1 }, false);
    // Below the three rows, inside the column.
    EXPECT_NE(pixel(90, 150), table->backgroundColor());
    EXPECT_EQ(pixel(30, 150), table->backgroundColor());
}

TEST_F(VKTTablesTest, NoGridBelowTheLastRowOrInAnEmptyTable)
{
    // Black is set explicitly so that a grid line differs from the background. Pixel 59 is the
    // last one of the 60-point column 0, where the vertical line is drawn.
    table->setGridColor(Qt::black);
    table->setGridStyleMask(Platform::TableViewSolidVerticalGridLine
                            | Platform::TableViewSolidHorizontalGridLine);
    EXPECT_EQ(pixel(59, 10), QColor(Qt::black)) << "between columns, within the rows";
    EXPECT_EQ(pixel(59, 100), table->backgroundColor()) << "below the last row";
    EXPECT_EQ(pixel(200, 50.5), table->backgroundColor()) << "right of the last column";
    // The count alone does not change what is displayed; the table has to reload before the
    // picture is taken again.
    rows.rows = 0;
    table->reloadData();
    EXPECT_EQ(pixel(59, 10), table->backgroundColor());
}

// The same call is made with two data sources. The plain one gets the platform's image, one row
// high; the drawing one must have both its image and its offset passed through unchanged.
TEST_F(VKTTablesTest, DragImagesComeFromADataSourceThatDrawsThem)
{
    QPoint offset(-1, -1);
    const QPixmap platformImage = table->dragImageForRowsWithIndexes(IndexSet { 0 }, {}, &offset);
    EXPECT_FALSE(platformImage.isNull());
    EXPECT_EQ(platformImage.height(), 17);

    DrawingRows drawing;
    table->setDataSource(&drawing);
    const QPixmap own = table->dragImageForRowsWithIndexes(IndexSet { 0 }, {}, &offset);
    EXPECT_EQ(own.size(), QSize(7, 7));
    EXPECT_EQ(offset, QPoint(3, 4));
}

// Goes through the anchor rules in order: no selection gives no row, one selected row gives that
// row, and two give none. The selection of rows 0 and 1 from the last case stays in force for the
// checks of the target view that follow.
TEST_F(VKTTablesTest, WhereAPopoverAnchors)
{
    auto *views = new QLabel(u"view"_s);
    struct Delegate : Platform::TableViewDelegate
    {
        QWidget *view;
        // A view exists for column "count" in row 0 and nowhere else, so a non-null result proves
        // that both the column and the row were found as expected.
        QWidget *viewForTableColumn(Platform::TableView *, Platform::TableColumn *column,
                                    qint64 row) override
        {
            return column->identifier() == u"count" && row == 0 ? view : nullptr;
        }
    } delegate;
    delegate.view = views;
    table->setDelegate(&delegate);

    struct Case
    {
        IndexSet selection;
        qint64 row;
    };
    for (const Case &c :
         { Case { {}, -1 }, Case { IndexSet { 2 }, 2 }, Case { IndexSet { 0, 1 }, -1 } }) {
        table->selectRowIndexes(c.selection, false);
        EXPECT_EQ(VKTAdditions::vkt_rowForPopPover(*table), c.row)
            << c.selection.debugDescription().toStdString();
        EXPECT_EQ(VKTAdditions::vkt_hasItemForPopOver(*table), c.row != -1);
    }
    // Two selected rows: row 0; never a new view.
    EXPECT_EQ(VKTAdditions::vkt_targetViewForPopOverWithPreferredColumnName(*table, u"count"_s),
              nullptr);
    // Here the view is made on purpose. The lookup before this line returned null because it may
    // not create one; the same lookup afterwards finds it.
    table->viewAtColumn(1, 0, true);
    EXPECT_EQ(VKTAdditions::vkt_targetViewForPopOverWithPreferredColumnName(*table, u"count"_s),
              views);
    EXPECT_EQ(VKTAdditions::vkt_targetViewForPopOverWithPreferredColumnName(*table, u"none"_s),
              nullptr)
        << "an unknown column is column 0";
    EXPECT_EQ(VKTAdditions::vkt_targetViewForPopOver(*table), nullptr);

    // The click lands at y 17 · 2 + 5 = 39, inside row 2, which covers 34 to 51.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 17 * 2 + 5));
    EXPECT_EQ(VKTAdditions::vkt_rowForPopPover(*table), 2) << "the clicked row";
    // The delegate is a local object, so the table has to let go of it before the function ends;
    // the table itself lives until the fixture is destroyed.
    table->setDelegate(nullptr);
}

// Places the table between two line edits, so one Tab from the first must reach the last. The
// table must also refuse focus given by program, not just by the keyboard.
TEST_F(VKTTablesTest, AnUnfocusableTableIsPassedByTab)
{
    Platform::Window tabs;
    auto *layout = new QVBoxLayout(&tabs);
    auto *first = new QLineEdit;
    auto *unfocusable = new VKTUnfocusableTableView;
    auto *last = new QLineEdit;
    for (QWidget *widget : { static_cast<QWidget *>(first), static_cast<QWidget *>(unfocusable),
                             static_cast<QWidget *>(last) })
        layout->addWidget(widget);
    tabs.makeKeyAndOrderFront();
    first->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_FALSE(unfocusable->acceptsFirstResponder());
    EXPECT_FALSE(tabs.makeFirstResponder(unfocusable));
}

// An outline delegate with the level operation but without the program's protocol.
class UndeclaredDelegate : public Platform::OutlineViewDelegate
{
public:
    // Has the same signature as the declared operation but overrides nothing, so the outline can
    // reach it only by the program's protocol, which this class does not have. The level 5 must
    // therefore not appear.
    std::optional<qint64> outlineViewLevelForItem(VKTOutlineView *, void *) { return 5; }
};

class DeclaredDelegate : public VKTOutlineViewDelegate
{
public:
    std::optional<qint64> outlineViewLevelForItem(VKTOutlineView *, void *) override { return 5; }
    // Moves the proposed frame down by one point, a change small enough to be told from the
    // indentation, which acts on x.
    std::optional<Rect> outlineViewFrameOfCellAtColumn(VKTOutlineView *, qint64, qint64,
                                                       const Rect &proposed) override
    {
        return proposed.offsetBy(0, 1);
    }
};

// A null item stands for the root, which has two children; the children have none. The addresses
// of the array's elements serve as the items, and the numbers stored there mean nothing.
class Flat : public Platform::OutlineViewDataSource
{
public:
    qint64 numberOfChildrenOfItem(Platform::OutlineView *, void *item) override
    {
        return item ? 0 : 2;
    }
    void *childOfItem(Platform::OutlineView *, qint64 index, void *) override
    {
        return &items[index];
    }
    bool isItemExpandable(Platform::OutlineView *, void *) override { return false; }
    QVariant objectValueForTableColumn(Platform::OutlineView *, Platform::TableColumn *,
                                       void *) override
    {
        return QVariant();
    }
    int items[2] = {};
};

TEST(VKTOutlineView, OnlyADeclaredDelegateChoosesLevelsAndFrames)
{
    VKTOutlineView outline;
    outline.addTableColumn(std::make_unique<Platform::TableColumn>(u"name"_s));
    Flat source;
    outline.setOutlineDataSource(&source);
    // Taken without a delegate and used as the reference for both delegates below.
    const Rect platformFrame = outline.frameOfCellAtColumn(0, 1);

    UndeclaredDelegate undeclared;
    outline.setOutlineDelegate(&undeclared);
    EXPECT_EQ(outline.levelForItem(outline.itemAtRow(1)), 0);
    EXPECT_EQ(outline.frameOfCellAtColumn(0, 1), platformFrame);

    DeclaredDelegate declared;
    outline.setOutlineDelegate(&declared);
    // Level 5 shows in the frame too: the proposal handed to the delegate is already indented for
    // it, so x grows while y moves by the delegate's one point.
    EXPECT_EQ(outline.levelForItem(outline.itemAtRow(1)), 5);
    const Rect chosen = outline.frameOfCellAtColumn(0, 1);
    EXPECT_EQ(chosen.minY(), platformFrame.minY() + 1);
    EXPECT_GT(chosen.minX(), platformFrame.minX()) << "the chosen level indents the proposal";
    // Delegates are declared after the outline and so are destroyed before it; the reference is
    // cleared while the delegate still exists.
    outline.setOutlineDelegate(nullptr);
}

// Paints a 20 by 20 group row into a transparent image, but asks for the 5 by 5 corner only. The
// tests read x 10 and y 19, so the row has to paint its background over its whole bounds and not
// just over the rectangle requested.
QImage paintedGroupRow(bool drawsBackground, bool floating)
{
    VKTTableGroupRowView row;
    row.setDrawsBackground(drawsBackground);
    row.setState(0, Rect(0, 0, 20, 20), false, false, floating, true);
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    row.drawBackgroundInRect(painter, Rect(0, 0, 5, 5));
    return image;
}

// Lines are compared with their alpha, in the first and last pixel rows, 0 and 19. The gradient is
// read in between, so the lines do not disturb it.
TEST(VKTTableGroupRowView, GradientAndLines)
{
    const QRgb line = VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0().rgba();
    const QImage inPlace = paintedGroupRow(true, false);
    EXPECT_EQ(inPlace.pixelColor(10, 0).rgba(), line);
    EXPECT_EQ(inPlace.pixelColor(10, 19).rgba(), line);
    // The gradient runs from the lighter grey at the top to the darker one at the bottom.
    EXPECT_GT(inPlace.pixelColor(10, 1).lightness(), inPlace.pixelColor(10, 18).lightness());
    EXPECT_EQ(inPlace.pixelColor(10, 10).alpha(), 255);

    const QImage floating = paintedGroupRow(true, true);
    EXPECT_NE(floating.pixelColor(10, 0).rgba(), line) << "no top line while floating";
    EXPECT_LT(floating.pixelColor(10, 10).alpha(), 255) << "translucent while floating";
    EXPECT_EQ(floating.pixelColor(10, 19).rgba(), line);

    // With the background switched off the pixel in the middle stays transparent.
    EXPECT_EQ(paintedGroupRow(false, false).pixelColor(10, 10).alpha(), 0);
}

// The row is given its state directly, without a table or window, so the emphasized flag alone
// must choose between the palette's active and inactive highlight.
TEST(VKTTableRowView, SelectionInTheActiveOrInactiveColour)
{
    PaletteScope palette;
    for (bool emphasized : { true, false }) {
        VKTTableRowView row;
        row.setState(0, Rect(0, 0, 4, 4), true, emphasized, false, false);
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        row.drawSelectionInRect(painter, Rect(0, 0, 4, 4));
        painter.end();
        EXPECT_EQ(image.pixelColor(3, 3), emphasized ? activeColor : inactiveColor);
    }
}

} // namespace
