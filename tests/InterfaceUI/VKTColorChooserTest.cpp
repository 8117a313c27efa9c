// The colour chooser and the colour table, over a project store with its 13 preset colours.
// The table's cases are what an opening shows (rows, size, the selected row for a colour in the
// list, not in it, and none) and what a click does (a colour or "No Color": told and closed;
// beside the rows: nothing). The chooser's cases are how it draws a reference (a colour, a
// marker) and that a click is read in the chooser's own window, a panel that is never main.

#include "InterfaceUI/ColorChooser/VKTColorChooser.h"
#include "../ModelKit/ModelStores.h"
#include "InterfaceUI/ColorChooser/VKTColorChooserCell.h"
#include "InterfaceUI/ColorChooser/VKTColorTableController.h"
#include "ModelKit/Model/VKTColor.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ObjectValue.h"
#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Tests the table through a real popover and the chooser through its cell, its painted pixels and
// a real click. The table's fixture fills a project store with the presets, shows a window with an
// anchor view and hands the store to the controller; a test then opens the table, clicks at a
// row's rectangle and reads what the delegate recorded. The delegate has to be set before each
// opening, because the controller lets go of it once a choice is made. The chooser's tests set a
// store and a reference, which may be a name, a UUID or a marker, and check the colour that comes
// out.
class RecordingColorDelegate : public VKTColorTableControllerDelegate
{
public:
    void didChooseColor(VKTColorTableController *, VKTColor *color) override
    {
        // A null colour is recorded as "nil", so being told of "No Color" differs from not being
        // told at all, which leaves the list empty.
        chosen.append(color ? color->name() : u"nil"_s);
    }
    QStringList chosen;
};

class ColorTableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Error error;
        // A fatal failure here skips the test's body, yet TearDown still runs, so it has to cope
        // with a table that was never opened.
        ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project(), &error))
            << error.debugDescription().toStdString();
        window.resize(300, 200);
        window.setContentView(content);
        anchor = new Platform::View(content);
        anchor->setFrame(Platform::Rect(10, 10, 20, 20));
        window.makeKeyAndOrderFront();
        table.setManagedObjectContext(stores.project());
    }
    void TearDown() override
    {
        // A choice closes the popover and leaves this null, so it is checked first. The popover
        // goes before the window that holds its anchor.
        if (table.popover())
            table.popover()->close();
        window.closeWindow();
    }
    void open(VKTColor *color, bool allowNoColor)
    {
        // Both settings come before the opening: the first decides whether row 0 is "No Color" or
        // a colour, the second who hears of the choice.
        table.setAllowNoColor(allowNoColor);
        table.setDelegate(&delegate);
        table.editColor(color, anchor, Platform::Rect(0, 0, 20, 20));
    }
    void clickAtRow(qint64 row)
    {
        Platform::TableView *list = table.tableColorList();
        // The list gives the row's rectangle, so the click lands at mid height of the row whatever
        // the row height is.
        const Platform::Rect rect = list->rectOfRow(row);
        const QPoint point(int(rect.origin.x + 10), int(rect.origin.y + rect.size.height / 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    }
    VKTColor *preset(qint64 number) { return VKTColor::colorForPreset(number, stores.project()); }

    // Members are destroyed in reverse order, so the table goes before the delegate and the stores
    // it refers to. Keep these two above it.
    ModelKitTest::ModelStores stores;
    RecordingColorDelegate delegate;
    VKTColorTableController table;
    Platform::Window window;
    Platform::View *content = new Platform::View;
    Platform::View *anchor = nullptr;
};

TEST_F(ColorTableFixture, ThirteenColoursWithNoColorAreFourteenRows)
{
    open(preset(1), true);
    ASSERT_TRUE(table.popover() && table.popover()->isShown());
    EXPECT_EQ(table.colors().size(), 13);
    // 13 colours and the "No Color" row.
    EXPECT_EQ(table.tableColorList()->numberOfRows(), 14);
    EXPECT_EQ(table.contentSize().height, 268.0);
    EXPECT_GE(table.contentSize().width, 50.0);
    EXPECT_EQ(table.tableColorList()->selectedRow(), table.rowForColor(preset(1)));
    EXPECT_EQ(table.colorFowRow(table.rowForColor(preset(1))), preset(1));
    // With "No Color" shown the colours begin at row 1, and row 0 stands for no colour in both
    // directions.
    EXPECT_EQ(table.colorFowRow(0), nullptr) << "the No Color row";
}

struct ColorSelectionCase
{
    const char *name;
    int preset; // -1: none, -2: a colour of another project
    bool allowNoColor;
    // -1 means no row is selected; -3 means the test asks the table for the colour's row, so the
    // cases don't fix the order of the list.
    qint64 selected;
};

class ColorTableSelection : public ColorTableFixture,
                            public ::testing::WithParamInterface<ColorSelectionCase>
{
};

TEST_P(ColorTableSelection, OpensWithTheColoursRow)
{
    const ColorSelectionCase &c = GetParam();
    ModelKitTest::ModelStores other;
    VKTColor *color = nullptr;
    if (c.preset >= 0) {
        color = preset(c.preset);
    } else if (c.preset == -2) {
        ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(other.project()));
        // The table's own project has a preset 0 as well. The expected -1 shows that an equal
        // preset number is not enough for a match; the colour must be one of the listed objects.
        color = VKTColor::colorForPreset(0, other.project());
    }
    open(color, c.allowNoColor);
    const qint64 expected = c.selected == -3 ? table.rowForColor(color) : c.selected;
    EXPECT_EQ(table.tableColorList()->selectedRow(), expected);
}

// The last two cases both expect row 0 but mean different things: without the "No Color" row it is
// the first colour, with it the row for none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorTableSelection,
    ::testing::Values(ColorSelectionCase { "AColourOfTheList", 4, false, -3 },
                      ColorSelectionCase { "UnknownColourSelectsNothing", -2, true, -1 },
                      ColorSelectionCase { "NoColourWithoutNoColorRowIsTheFirst", -1, false, 0 },
                      ColorSelectionCase { "NoColourWithNoColorRow", -1, true, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ColorTableFixture, ClickingNoColorReportsNilAndCloses)
{
    open(preset(2), true);
    clickAtRow(0);
    // Exactly one entry, so the click is reported once.
    EXPECT_EQ(delegate.chosen, QStringList({ u"nil"_s }));
    EXPECT_EQ(table.selectedColor(), nullptr);
    EXPECT_EQ(table.popover(), nullptr);
    EXPECT_EQ(table.delegate(), nullptr) << "each opening configures its delegate again";
}

TEST_F(ColorTableFixture, ClickingAColourReportsItAndABesideClickDoesNothing)
{
    // With no colour given and no "No Color" row, the first colour is already selected when the
    // table opens.
    open(nullptr, false);
    // Below the last of the 13 rows.
    QTest::mouseClick(table.tableColorList()->viewport(), Qt::LeftButton, {},
                      QPoint(10, 13 * 16 + 8));
    // The point's y is 13 * 16 + 8 = 216, the middle of where a fourteenth row would be. Row 0 is
    // selected all the same, so a report must come from the clicked row and not from the
    // selection.
    EXPECT_TRUE(delegate.chosen.isEmpty());
    ASSERT_NE(table.popover(), nullptr);
    EXPECT_TRUE(table.popover()->isShown());

    // Clicks the row that was selected from the start: choosing it counts although the selection
    // does not change.
    clickAtRow(0);
    ASSERT_EQ(delegate.chosen.size(), 1);
    EXPECT_EQ(delegate.chosen.first(), table.colors().first()->name());
    EXPECT_EQ(table.selectedColor(), table.colors().first());
}

// The table is shared by every project: after a project closes, its colours are read no more,
// and the next project's opening lists its own.
TEST_F(ColorTableFixture, TheColoursOfAClosedProjectAreForgotten)
{
    // Held by pointer so that the project can end in the middle of the test while the table lives
    // on.
    auto closing = std::make_unique<ModelKitTest::ModelStores>();
    Platform::Error error;
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(closing->project(), &error));
    table.setManagedObjectContext(closing->project());
    open(nullptr, true);
    // Row 1, as row 0 is "No Color" here.
    clickAtRow(1);
    // The table must really have loaded its colours and kept a choice before the project ends, or
    // the empty answers below would show nothing.
    ASSERT_EQ(delegate.chosen.size(), 1);
    ASSERT_NE(table.selectedColor(), nullptr);

    // The table still has this project as its context and is not told separately; everything it
    // kept from it must be gone by the next call.
    closing.reset();
    EXPECT_TRUE(table.colors().isEmpty());
    EXPECT_EQ(table.selectedColor(), nullptr);
    EXPECT_EQ(table.numberOfRowsInTableView(table.tableColorList()), 1) << "No Color only";
    table.setAllowNoColor(false);
    // With no colours and no "No Color" row even row 0 is past the end, and the answer is null
    // instead of a read outside the list.
    EXPECT_EQ(table.colorFowRow(0), nullptr);
    // This colour is alive, but it belongs to the fixture's project, which the table has not been
    // given back yet.
    EXPECT_EQ(table.rowForColor(preset(1)), -1);
    // The 268 of the full list less 13 * 16 = 208 for the forgotten colours.
    EXPECT_EQ(table.contentSize().height, 60.0);

    table.setManagedObjectContext(stores.project());
    EXPECT_TRUE(table.colors().isEmpty()) << "loaded at the next opening";
    // Opening is what loads the list; setting the context above only changes where it will be read
    // from.
    open(preset(1), false);
    EXPECT_EQ(table.tableColorList()->numberOfRows(), 13);
    EXPECT_EQ(table.colorFowRow(table.rowForColor(preset(1))), preset(1));
}

class ColorChooserResponder : public QObject, public Platform::Responder
{
public:
    ColorChooserResponder()
    {
        addActionHandler(u"chooseColor:"_s, [this](QObject *) { ++chosen; });
    }
    QObject *responderObject() override { return this; }
    int chosen = 0;
};

TEST(VKTColorChooser, AMarkerDrawsAWhiteDotNamedNoColor)
{
    ModelKitTest::ModelStores stores;
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    VKTColorChooser chooser;
    chooser.setManagedObjectContext(stores.project());
    // The name is looked up in the store, so the context has to be set before the colour is asked
    // for.
    chooser.setObjectValue(u"Red"_s);
    EXPECT_EQ(chooser.cell().dotFillColor(),
              VKTColor::colorForPreset(1, stores.project())->foregroundNSColor());
    EXPECT_EQ(chooser.cell().labelText(), u"Red"_s);
    EXPECT_EQ(chooser.toolTip(), u"Red"_s);

    // Follows a real colour on purpose: the marker must also clear the tool tip, which would
    // otherwise still say "Red". The label says "No Color" while the tool tip stays empty.
    chooser.setObjectValue(Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues));
    EXPECT_EQ(chooser.cell().dotFillColor(), QColor(Qt::white));
    EXPECT_EQ(chooser.cell().labelText(), u"No Color"_s);
    EXPECT_TRUE(chooser.toolTip().isEmpty());

    // By UUID, as the table's rows give it.
    VKTColor *blue = VKTColor::colorForPreset(9, stores.project());
    chooser.setObjectValue(blue->UUID());
    EXPECT_EQ(chooser.cell().resolvedColor(), blue);
}

// What a list row shows: the painted dot is filled with the referenced colour (white for a
// marker), its label or none alike.
TEST(VKTColorChooser, ThePaintedDotShowsTheReferencedColor)
{
    ModelKitTest::ModelStores stores;
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    const QColor red = VKTColor::colorForPreset(1, stores.project())->foregroundNSColor();
    struct Case
    {
        const char *name;
        QVariant reference;
        bool showsLabel;
        QColor fill;
    };
    const Case cases[] = {
        { "name, labelled", u"Red"_s, true, red },
        { "name, dot alone", u"Red"_s, false, red },
        { "marker", Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues), true,
          QColor(Qt::white) },
    };
    for (const Case &c : cases) {
        VKTColorChooserCell cell;
        cell.setManagedObjectContext(stores.project());
        // Without its label the dot sits elsewhere in the frame, which is why its rectangle is
        // asked from the cell below and not written out.
        cell.setShowsLabel(c.showsLabel);
        cell.setObjectValue(c.reference);
        const Platform::Rect frame(0, 0, 120, 20);
        QImage image(120, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The painter lives in a block of its own so that painting has ended before the
            // image's pixels are read.
            QPainter painter(&image);
            cell.drawInteriorWithFrame(painter, frame, nullptr);
        }
        const Platform::Rect dot = cell.dotRectForBounds(frame);
        const QPoint centre(int(dot.origin.x + dot.size.width / 2),
                            int(dot.origin.y + dot.size.height / 2));
        // Only the centre is compared, away from the dot's edge. The image starts transparent,
        // which reads as black in rgb(), so a dot that was not painted matches neither red nor
        // white.
        EXPECT_EQ(image.pixelColor(centre).rgb(), c.fill.rgb()) << c.name;
    }
}

// A list row gives the colour its entity holds with the reference: the cell draws it without
// the store, and looks the reference up again once the value changes or the colour is deleted.
TEST(VKTColorChooser, AColourGivenWithItsReferenceHoldsWhileTheReferenceStays)
{
    // One store serves all the cases, so a change made to it in one case is seen by those after
    // it.
    ModelKitTest::ModelStores stores;
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    VKTColor *red = VKTColor::colorForPreset(1, stores.project());
    VKTColor *blue = VKTColor::colorForPreset(9, stores.project());
    const QColor white(Qt::white);
    const QColor blueFill = blue->foregroundNSColor();
    struct Case
    {
        const char *name;
        bool withContext;
        QVariant reference;
        // Kept apart from the colour because giving null is an answer of its own ("this reference
        // has no colour"), unlike giving nothing, which leaves the cell to look the reference up.
        bool given;
        VKTColor *color; // given with the reference
        QVariant then; // the value set afterwards; invalid for none
        bool deleteGiven;
        QColor fill;
    };
    // In the first case the cell has no store, so blue can come only from the given colour. In the
    // third blue is given, then the value becomes red's UUID, and the cell must drop blue and find
    // red.
    const Case cases[] = {
        { "given, no store to look in", false, blue->UUID(), true, blue, {}, false, blueFill },
        { "given as none", true, QUuid(), true, nullptr, {}, false, white },
        { "value changed since", true, blue->UUID(), true, blue, red->UUID(), false,
          red->foregroundNSColor() },
        { "nothing given", true, red->UUID(), false, nullptr, {}, false, red->foregroundNSColor() },
        // Last: the store keeps the deletion.
        { "given colour deleted", true, blue->UUID(), true, blue, {}, true, white },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTColorChooserCell cell;
        if (c.withContext)
            cell.setManagedObjectContext(stores.project());
        // The value comes before the given colour: a new value discards the colour given with the
        // old one, so the other order would lose it.
        cell.setObjectValue(c.reference);
        if (c.given)
            cell.setReferencedColor(c.color);
        if (c.then.isValid())
            cell.setObjectValue(c.then);
        // The cell still holds the deleted colour here. It must notice and look the UUID up again,
        // which finds nothing and gives white.
        if (c.deleteGiven)
            stores.project()->deleteObject(c.color);
        EXPECT_EQ(cell.dotFillColor().rgb(), c.fill.rgb());
    }
}

TEST(VKTColorChooser, RectanglesOfTheDotTheTitleAndThePopover)
{
    VKTColorChooserCell cell;
    const Platform::Rect bounds(0, 0, 100, 17);
    // The dot is 8 points high in 17: (17 - 8) / 2 = 4.5, placed at 5.
    EXPECT_EQ(cell.dotRectForBounds(bounds), Platform::Rect(1, 5, 8, 8));
    // The title begins at 12 and takes the rest of the width: 100 - 12 = 88.
    EXPECT_EQ(cell.titleRectForBounds(bounds), Platform::Rect(12, 0, 88, 17));
    // The dot's column over the full height of the bounds.
    EXPECT_EQ(cell.popoverRectForBounds(bounds), Platform::Rect(1, 0, 8, 17));
    cell.setShowsLabel(false);
    // Without a label the dot is centred across: (100 - 8) / 2 = 46.
    EXPECT_EQ(cell.dotRectForBounds(bounds), Platform::Rect(46, 5, 8, 8));
    // The bounds end before the 12 points that precede a title; the width is 0 and not 5 - 12 =
    // -7.
    EXPECT_EQ(cell.titleRectForBounds(Platform::Rect(0, 0, 5, 17)).size.width, 0.0);
}

TEST(VKTColorChooser, AClickIsReadInTheChoosersOwnWindow)
{
    // A panel beside a main window elsewhere: the click counts where it happened.
    Platform::Window mainWindow;
    // Far from the panel, so a click read in the main window's coordinates would miss the chooser.
    mainWindow.move(400, 300);
    mainWindow.resize(100, 100);
    mainWindow.makeKeyAndOrderFront();
    Platform::Window panel;
    panel.setPanel(true);
    panel.resize(120, 40);
    auto *content = new Platform::View;
    panel.setContentView(content);
    auto *chooser = new VKTColorChooser(content);
    chooser->setFrame(Platform::Rect(10, 10, 60, 17));
    ColorChooserResponder target;
    chooser->setTarget(&target);
    chooser->setAction(u"chooseColor:"_s);
    // Shown without being made key, which leaves the other window as the main one.
    panel.show();
    // The point is in the chooser's own coordinates and falls on the dot, which spans 1 to 9
    // across and 5 to 13 down.
    QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(target.chosen, 1);
    panel.closeWindow();
    mainWindow.closeWindow();
}

} // namespace
