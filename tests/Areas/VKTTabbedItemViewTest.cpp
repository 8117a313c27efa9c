// The tab item and its view. Cases: the close button, backdrop and title frames of a 120 x 23
// tab at either side; a selected tab marked in an inactive bar; renaming while installed; the close
// report; a transparent tab over another control; the item's description.

#include "Areas/VKTTabbedItemView.h"
#include "Areas/VKTTabbedItem.h"
#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Checks one tab's view by itself, without a bar: its frames, its look when selected or active,
// how it follows its item's title, and its close button. The fixture gives a view of 120 x 23 an
// item with a title. Tests call the view's hooks for installing and hovering directly, so no
// window or mouse is needed. This delegate takes the bar's place and records which view asked to
// be closed.
class TabbedItemViewTestDelegate : public VKTTabbedItemViewDelegate
{
public:
    void tabbedItemViewDidSelectClose(VKTTabbedItemView *view) override { closed << view; }
    QList<VKTTabbedItemView *> closed;
};

class VKTTabbedItemViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        item->setTitle(u"Interview 1"_s);
        view.setItem(item);
    }

    std::shared_ptr<VKTTabbedItem> item = std::make_shared<VKTTabbedItem>();
    VKTTabbedItemView view { Platform::Rect(0, 0, 120, 23) };
};

TEST_F(VKTTabbedItemViewTest, CloseButtonAndBackdropAtTheLeft)
{
    const Platform::Rect button = view.buttonRectForBounds(view.bounds());
    EXPECT_EQ(button, Platform::Rect(6, 7, 10, 10));
    // The backdrop reaches from the view's left edge to 12 beyond the button: 6 + 10 + 12 = 28.
    EXPECT_EQ(VKTTabbedItemView::buttonBackgroundFrameForButtonFrame(button),
              Platform::Rect(0, 1, 28, 22));
    EXPECT_EQ(view.titleRectForBounds(view.bounds()), Platform::Rect(0, 4, 117, 17));
    // Qt's geometry of the unflipped frames.
    EXPECT_EQ(view.closeButton()->geometry(), QRect(6, 6, 10, 10));
    EXPECT_EQ(view.closeButtonBackground()->geometry(), QRect(0, 0, 28, 22));
}

TEST_F(VKTTabbedItemViewTest, CloseButtonAtTheRightMovesTheTitle)
{
    view.setCloseAtRightSide(true);
    // Mirrors the left side: 120 - 6 - 10 = 104 for the button, and the margin of 3 beside the
    // title moves from the right end to the left.
    EXPECT_EQ(view.buttonRectForBounds(view.bounds()).origin.x, 104);
    EXPECT_EQ(view.titleRectForBounds(view.bounds()).origin.x, 3);
    EXPECT_EQ(view.closeButton()->geometry().x(), 104);
}

// The selected tab is marked whether or not its bar's area has the focus; only the focused bar
// draws its tabs enabled.
TEST_F(VKTTabbedItemViewTest, SelectedTabIsMarkedInAnInactiveBarToo)
{
    // Compares drawn images because the flags alone would not show that the painting makes use of
    // them.
    const QImage unselected = view.grab().toImage();
    view.setSelected(true);
    const QImage selected = view.grab().toImage();
    EXPECT_NE(selected, unselected) << "the selected tab looks selected without the focus";
    EXPECT_TRUE(view.cellIsOn());
    EXPECT_FALSE(view.cellIsEnabled());
    EXPECT_FALSE(view.closeButton()->isEnabled());
    view.setActive(true);
    EXPECT_TRUE(view.cellIsOn());
    EXPECT_TRUE(view.cellIsEnabled());
    EXPECT_TRUE(view.closeButton()->isEnabled());
    EXPECT_NE(view.grab().toImage(), selected) << "and looks enabled with it";
}

TEST_F(VKTTabbedItemViewTest, RenamingWhileInstalledUpdatesTitleAndToolTip)
{
    // The view follows its item only between these two hooks, so the last rename changes the item
    // but not the cell.
    view.viewDidInstall();
    item->setTitle(u"Interview 2"_s);
    EXPECT_EQ(view.cellTitle(), u"Interview 2"_s);
    EXPECT_EQ(view.toolTip(), u"Interview 2"_s);
    view.viewWillUninstall();
    item->setTitle(u"Interview 3"_s);
    EXPECT_EQ(view.cellTitle(), u"Interview 2"_s) << "not followed outside a window";
}

TEST_F(VKTTabbedItemViewTest, HoverShowsTheCloseButtonWhichReportsToTheBar)
{
    TabbedItemViewTestDelegate delegate;
    view.setDelegate(&delegate);
    const double plain = view.preferredWidth();
    view.mouseEntered({});
    // isHidden() reads the button's own flag. isVisible() would be false here in any case, as the
    // view is never shown.
    EXPECT_FALSE(view.closeButton()->isHidden());
    EXPECT_FALSE(view.closeButtonBackground()->isHidden());
    // Hovering makes room for the button, so the preferred width grows by 24.
    EXPECT_EQ(view.preferredWidth(), plain + 24);
    // The close button is disabled while the view is inactive, and click() does nothing on a
    // disabled button.
    view.setActive(true);
    view.closeButton()->click();
    EXPECT_EQ(delegate.closed, QList<VKTTabbedItemView *>({ &view }));
    view.mouseExited({});
    // Leaving hides the button even though the view is still active.
    EXPECT_TRUE(view.closeButton()->isHidden());
}

TEST(VKTTabbedItemViewAlphaTest, TransparentTabTakesNoClick)
{
    QWidget bar;
    bar.resize(200, 23);
    auto *disclosure = new QPushButton(&bar);
    disclosure->setGeometry(170, 0, 30, 23);
    auto *tab = new VKTTabbedItemView(Platform::Rect(0, 0, 120, 23), &bar);
    // Covers x from 160 to 200 and so the whole disclosure button, and raise() puts the tab on
    // top. The point (180, 10) lies in both.
    tab->setGeometry(160, 0, 40, 23);
    tab->raise();
    EXPECT_EQ(bar.childAt(180, 10), tab);
    tab->setAlphaValue(0);
    // Alpha 0 must do more than stop the drawing: a tab outside the bar's visible run would
    // otherwise take clicks meant for the control below.
    EXPECT_EQ(bar.childAt(180, 10), disclosure);
}

TEST(VKTTabbedItemTest, DescriptionNamesTheTitle)
{
    VKTTabbedItem item;
    item.setTitle(u"Memo"_s);
    EXPECT_EQ(item.description(), u"VKTTabbedItem{title=Memo}"_s);
    // A new item cannot be closed until that is set.
    EXPECT_FALSE(item.isCloseable());
}

} // namespace
