// The button table header: its cell's geometry and copies, and clicks tracked over a real
// table's header — released over the button, dragged off, dragged back, on the title, without
// an action, and at a column's edge, where the column is resized.

#include "CodingToolsUI/VKTButtonTableHeaderCell.h"
#include "CodingToolsUI/VKTButtonTableHeaderView.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

class HeaderBeeps : public Platform::BeepSink
{
public:
    HeaderBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~HeaderBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// A table of a plain sortable column, a column whose button counts its clicks and one whose
// button has no action, 120 points each.
class ButtonHeader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.resize(500, 200);
        addColumn(u"plain"_s, nullptr, false);
        counted = addColumn(
            u"counted"_s,
            [this](QWidget *sender) {
                ++clicks;
                EXPECT_EQ(sender, table.headerView());
            },
            true);
        silent = addColumn(u"silent"_s, nullptr, true);
        header = new VKTButtonTableHeaderView(&table);
        table.show();
        TavrelTest::processEventsUntil([this] { return table.isVisible(); });
    }

    VKTButtonTableHeaderCell *addColumn(const QString &identifier,
                                        VKTButtonTableHeaderCell::Action action, bool button)
    {
        auto column = std::make_unique<Platform::TableColumn>(identifier);
        column->setWidth(120);
        column->setSortDescriptorPrototype(Platform::SortDescriptor(identifier));
        VKTButtonTableHeaderCell *cell = nullptr;
        if (button) {
            auto owned = std::make_unique<VKTButtonTableHeaderCell>();
            cell = owned.get();
            cell->setAction(std::move(action));
            column->setHeaderCell(std::move(owned));
        }
        column->setTitle(identifier);
        table.addTableColumn(std::move(column));
        return cell;
    }

    QWidget *viewport() const { return table.headerView()->viewport(); }
    // The middle of \a column's button, in the header's viewport.
    QPointF buttonPoint(qint64 column) const
    {
        auto *cell = static_cast<VKTButtonTableHeaderCell *>(
            table.tableColumnList()[size_t(column)]->headerCell());
        const Platform::Rect rect = cell->buttonRectForBounds(header->headerRectOfColumn(column));
        return QPointF(rect.midX(), rect.midY());
    }
    QPointF titlePoint(qint64 column) const
    {
        const Platform::Rect frame = header->headerRectOfColumn(column);
        return QPointF(frame.minX() + 20, frame.height() / 2);
    }
    void send(QEvent::Type type, const QPointF &point, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, point, viewport()->mapToGlobal(point), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    }
    void press(const QPointF &point) { send(QEvent::MouseButtonPress, point, Qt::LeftButton); }
    void drag(const QPointF &point) { send(QEvent::MouseMove, point, Qt::LeftButton); }
    void release(const QPointF &point) { send(QEvent::MouseButtonRelease, point, Qt::NoButton); }
    bool pressedLook(const VKTButtonTableHeaderCell *cell) const
    {
        return cell->buttonCell()->state() == Platform::CellStateOn;
    }

    Platform::TableView table;
    VKTButtonTableHeaderView *header = nullptr;
    VKTButtonTableHeaderCell *counted = nullptr;
    VKTButtonTableHeaderCell *silent = nullptr;
    int clicks = 0;
};

} // namespace

TEST(ButtonTableHeaderCell, TitleAndButtonRectangles)
{
    VKTButtonTableHeaderCell cell;
    const Platform::Rect bounds(10, 0, 100, 23);
    const Platform::Rect plain = cell.Platform::TableHeaderCell::titleRectForBounds(bounds);
    const Platform::Rect title = cell.titleRectForBounds(bounds);
    EXPECT_EQ(title.minX(), plain.minX());
    EXPECT_EQ(title.width(), plain.width() - 11);
    const Platform::Rect button = cell.buttonRectForBounds(bounds);
    EXPECT_EQ(button.width(), 9);
    EXPECT_EQ(button.height(), plain.height());
    // The rightmost 9 points after a 2-point gap, moved 1 left and 1 down.
    EXPECT_EQ(button.maxX(), plain.maxX() - 2 - 1);
    EXPECT_EQ(button.minY(), plain.minY() + 1);

    EXPECT_EQ(cell.buttonCell()->buttonType(), Platform::ButtonType::Switch);
    EXPECT_EQ(cell.buttonCell()->imagePosition(), Platform::CellImagePosition::ImageOnly);
    EXPECT_FALSE(cell.buttonCell()->isBordered());
}

TEST(ButtonTableHeaderCell, ACopyHasAButtonCellOfItsOwn)
{
    VKTButtonTableHeaderCell cell;
    cell.setStringValue(u"Joy"_s);
    int sent = 0;
    cell.setAction([&sent](QWidget *) { ++sent; });
    const auto copy = cell.copy();
    EXPECT_NE(copy->buttonCell(), cell.buttonCell());
    EXPECT_EQ(copy->stringValue(), u"Joy"_s);
    copy->buttonCell()->setState(Platform::CellStateOn);
    EXPECT_EQ(cell.buttonCell()->state(), Platform::CellStateOff);
    copy->sendAction(nullptr);
    EXPECT_EQ(sent, 1);
}

TEST_F(ButtonHeader, AClickSendsTheActionOnlyWhenReleasedOverTheButton)
{
    const QPointF off = titlePoint(1);
    const struct
    {
        const char *name;
        QList<QPointF> drags; // between the press on the button and the release
        bool releasedOver;
        int clicks;
    } cases[] = {
        { "released over it", {}, true, 1 },
        { "dragged off", { off }, false, 0 },
        { "dragged off and back", { off, buttonPoint(1) }, true, 1 },
        { "dragged into the next column", { titlePoint(2) }, false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        press(buttonPoint(1));
        EXPECT_EQ(header->trackedColumn(), 1);
        EXPECT_TRUE(pressedLook(counted));
        for (const QPointF &point : c.drags) {
            drag(point);
            // Pressed only while the pointer is over the button.
            EXPECT_EQ(pressedLook(counted), point == buttonPoint(1));
        }
        release(c.releasedOver ? buttonPoint(1) : off);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(header->trackedColumn(), -1);
        EXPECT_FALSE(pressedLook(counted));
    }
}

TEST_F(ButtonHeader, AClickOnTheTitleSendsNothingAndDoesNotSort)
{
    press(titlePoint(1));
    release(titlePoint(1));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(header->trackedColumn(), -1);
    EXPECT_TRUE(table.sortDescriptors().isEmpty());
    // A plain column's header sorts as before.
    press(titlePoint(0));
    release(titlePoint(0));
    ASSERT_EQ(table.sortDescriptors().size(), 1);
    EXPECT_EQ(table.sortDescriptors().first().key(), u"plain"_s);
}

TEST_F(ButtonHeader, AButtonWithoutAnActionBeeps)
{
    HeaderBeeps beeps;
    press(buttonPoint(2));
    release(buttonPoint(2));
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(clicks, 0);
}

namespace {

// Read by the action below once its column has gone, so not through its captures.
std::weak_ptr<int> removedColumnToken;
long removedColumnHeld = 0;

} // namespace

// A remove button: the action takes its own column out of the table, and the header cell with
// it, while the click is still being handled.
TEST_F(ButtonHeader, AnActionMayRemoveItsOwnColumn)
{
    const auto token = std::make_shared<int>(0);
    removedColumnToken = token;
    removedColumnHeld = 0;
    counted->setAction([this, token](QWidget *) {
        table.removeTableColumn(table.tableColumnList()[1].get());
        // The running action is still whole (its captures alive) once its cell has gone.
        removedColumnHeld = removedColumnToken.use_count();
    });
    press(buttonPoint(1));
    release(buttonPoint(1));
    EXPECT_EQ(table.numberOfColumns(), 2);
    EXPECT_GE(removedColumnHeld, 2);
    EXPECT_EQ(header->trackedColumn(), -1);
    // The header goes on working for the columns that are left.
    HeaderBeeps beeps;
    press(buttonPoint(1));
    release(buttonPoint(1));
    EXPECT_EQ(beeps.count, 1);
}

TEST_F(ButtonHeader, APressAtAColumnsEdgeResizesIt)
{
    const Platform::Rect frame = header->headerRectOfColumn(1);
    const QPointF edge(frame.maxX() - 1, frame.height() / 2);
    press(edge);
    EXPECT_EQ(header->trackedColumn(), -1);
    drag(edge + QPointF(30, 0));
    release(edge + QPointF(30, 0));
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(table.tableColumnList()[1]->width(), 150, 1);
}
