// VKTTabbedBar: the run of visible tabs and their width. Cases (bar width, tabs, selection): one
// tab in 1,500 points; ten in 600 (six of 96 beside the disclosure button); choosing tab 8 from
// the disclosure menu; no tabs; a bar narrower than one tab. Then the click reports, the
// disclosure choice that asks nothing, the disclosure menu's entries and the tab commands.

#include "Areas/VKTTabbedBar.h"
#include "Areas/VKTTabbedItem.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Menu.h"
#include "TestSupport/TavrelTest.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Checks which tabs a bar shows, how wide they are and what it reports to its delegate. Layout
// tests build a bar of a given width, set items and a selection and read the visible run, the tab
// width and the frames. Click tests share a fixture with ten tabs in a bar of 600 and compare the
// order of the delegate's calls, which this class writes to one list of texts. Its allowSelection
// flag lets a test refuse a selection.
class TabbedBarTestDelegate : public VKTTabbedBarDelegate
{
public:
    void didClickItem(VKTTabbedBar *, VKTTabbedItem *item) override
    {
        calls << u"click "_s + item->title();
    }
    bool shouldSelectItem(VKTTabbedBar *, VKTTabbedItem *item) override
    {
        calls << u"should "_s + item->title();
        return allowSelection;
    }
    void didSelectItem(VKTTabbedBar *, VKTTabbedItem *item) override
    {
        calls << u"did "_s + item->title();
    }
    void didSelectCloseItem(VKTTabbedBar *, VKTTabbedItem *item) override
    {
        calls << u"close "_s + item->title();
    }
    void didSelectCloseAllItemsExcept(VKTTabbedBar *, VKTTabbedItem *item) override
    {
        calls << u"others "_s + item->title();
    }
    void didSelectDuplicateItem(VKTTabbedBar *, VKTTabbedItem *item, quint64 side) override
    {
        calls << u"duplicate %1 %2"_s.arg(item->title()).arg(side);
    }
    QStringList calls;
    // Read at each question, so a test can refuse one click and allow the next.
    bool allowSelection = true;
};

// Titles count from zero like the list, so "Tab 8" is items.at(8), the ninth tab.
VKTTabbedBar::ItemList tabbedBarTestItems(int count)
{
    VKTTabbedBar::ItemList items;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<VKTTabbedItem>();
        item->setTitle(u"Tab %1"_s.arg(i));
        items << item;
    }
    return items;
}

struct TabbedBarCase
{
    const char *name;
    double width;
    int tabs;
    int selected; // -1: none
    // Location and length: { 3, 6 } stands for the tabs 3 to 8.
    Platform::Range run;
    double tabWidth;
    bool disclosure;
};

class VKTTabbedBarRunTest : public ::testing::TestWithParam<TabbedBarCase>
{
protected:
    void SetUp() override { Platform::AnimationContext::setDurationScale(0); }
};

TEST_P(VKTTabbedBarRunTest, RunAndWidthFitTheBar)
{
    const TabbedBarCase &c = GetParam();
    VKTTabbedBar bar(Platform::Rect(0, 0, c.width, 23));
    bar.show();
    const auto items = tabbedBarTestItems(c.tabs);
    bar.setItems(items);
    // The run first shows the first tab, as a new bar of a tab area does.
    if (c.selected >= 0) {
        // The case without tabs must not get here, as there is no first item to take from the
        // list.
        bar.setSelectedItem(items.at(0));
        // The run moves only as far as the selection needs. For index 8 the run { 0, 6 } shifts
        // until that tab is its last one: 8 - 6 + 1 = 3.
        bar.setSelectedItem(items.at(c.selected));
    }
    EXPECT_EQ(bar.visibleItemRange(), c.run);
    EXPECT_EQ(bar.tabWidth(), c.tabWidth);
    EXPECT_EQ(bar.isDisclosureShown(), c.disclosure);
    // The widget has to agree with the bar's own answer, so both are checked.
    EXPECT_EQ(bar.disclosureButton()->isHidden(), !c.disclosure);
}

// In 600 the disclosure button takes 24, leaving 576, and 576 / 6 = 96. A seventh tab would get
// about 82, less than the 90 reported when there are no tabs or no room. A bar of 50 still shows
// one tab, the selected one, at that width. A single tab in 1500 reports 1000, not the width of
// the bar.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTTabbedBarRunTest,
    ::testing::Values(TabbedBarCase { "OneTabWideBar", 1500, 1, 0, { 0, 1 }, 1000, false },
                      TabbedBarCase { "TenTabsIn600", 600, 10, 0, { 0, 6 }, 96, true },
                      TabbedBarCase { "TenTabsSelectingTheEighth", 600, 10, 8, { 3, 6 }, 96, true },
                      TabbedBarCase { "NoTabs", 600, 0, -1, { 0, 0 }, 90, false },
                      TabbedBarCase { "NarrowerThanATab", 50, 3, 1, { 1, 1 }, 90, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VKTTabbedBarTest, SingleTabFillsTheBarAndHiddenTabsAreTransparent)
{
    Platform::AnimationContext::setDurationScale(0);
    VKTTabbedBar bar(Platform::Rect(0, 0, 1500, 23));
    bar.show();
    bar.setItems(tabbedBarTestItems(1));
    ASSERT_EQ(bar.itemViews().size(), 1);
    // The view of a single tab is stretched over the whole bar, although tabWidth() gives 1000 for
    // the same bar in the case above.
    EXPECT_EQ(bar.itemViews().at(0)->frame().width(), 1500);

    bar.setFrameSize(Platform::Size(600, 23));
    const auto items = tabbedBarTestItems(10);
    bar.setItems(items);
    bar.setSelectedItem(items.at(0));
    // Views exist for tabs outside the run too, and the run { 0, 6 } ends at tab 5. They are found
    // by tab index and merely made transparent.
    EXPECT_EQ(bar.itemViews().at(7)->alphaValue(), 0);
    EXPECT_EQ(bar.itemViews().at(2)->alphaValue(), 1);

    // The run starts at the bar's left edge.
    bar.chooseTabbedItem(9);
    // Entry 9 of the disclosure menu is tab 8, since entry 0 is the title.
    ASSERT_EQ(bar.visibleItemRange(), Platform::Range(3, 6));
    EXPECT_EQ(bar.itemViews().at(3)->geometry(), QRect(0, 0, 96, 23));
    // Tab 8 is five places after the first visible tab: 5 x 96 = 480. It ends at 576, where the
    // disclosure button begins.
    EXPECT_EQ(bar.itemViews().at(8)->geometry(), QRect(480, 0, 96, 23));
    EXPECT_EQ(bar.disclosureButton()->geometry().x(), 576);
}

class VKTTabbedBarClickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        bar.setItems(items);
        bar.setSelectedItem(items.at(0));
        // Set last, so that the selection made during setup does not appear among the recorded
        // calls.
        bar.setDelegate(&delegate);
    }

    TabbedBarTestDelegate delegate;
    VKTTabbedBar bar { Platform::Rect(0, 0, 600, 23) };
    VKTTabbedBar::ItemList items = tabbedBarTestItems(10);
};

TEST_F(VKTTabbedBarClickTest, ClickOnTheSelectedTabOnlyReportsTheClick)
{
    bar.clickItem(items.at(0));
    EXPECT_EQ(delegate.calls, QStringList({ u"click Tab 0"_s }));
}

TEST_F(VKTTabbedBarClickTest, ClickOnAnotherTabAsksAndSelects)
{
    // The refused click is still reported and still asks, but it brings no "did" call and leaves
    // the selection alone. The second click runs through all three calls in order.
    delegate.allowSelection = false;
    bar.clickItem(items.at(2));
    EXPECT_EQ(bar.selectedItem(), items.at(0).get());
    delegate.allowSelection = true;
    bar.clickItem(items.at(2));
    EXPECT_EQ(bar.selectedItem(), items.at(2).get());
    EXPECT_EQ(delegate.calls,
              QStringList({ u"click Tab 2"_s, u"should Tab 2"_s, u"click Tab 2"_s,
                            u"should Tab 2"_s, u"did Tab 2"_s }));
    // The views are checked as well, because the mark has to move with the selection.
    EXPECT_TRUE(bar.itemViews().at(2)->isSelected());
    EXPECT_FALSE(bar.itemViews().at(0)->isSelected());
}

TEST_F(VKTTabbedBarClickTest, DisclosureChoiceSelectsWithoutAsking)
{
    const QList<QAction *> entries = bar.disclosureMenu()->actions();
    // Ten tabs and the title entry, which shifts the tabs by one: entry 3 is tab 2.
    ASSERT_EQ(entries.size(), 11);
    EXPECT_TRUE(entries.at(0)->text().isEmpty()) << "the title entry names no tab";
    EXPECT_EQ(entries.at(3)->text(), u"Tab 2"_s);
    EXPECT_TRUE(entries.at(1)->isChecked());
    bar.chooseTabbedItem(9);
    EXPECT_EQ(bar.selectedItem(), items.at(8).get());
    // Neither a click nor a question is reported for a choice from the menu, only the finished
    // selection.
    EXPECT_EQ(delegate.calls, QStringList({ u"did Tab 8"_s }));
    // These are the actions fetched before the choice, so the check mark must move within the
    // existing menu. Rebuilding it would leave the list with pointers to old actions.
    EXPECT_TRUE(entries.at(9)->isChecked());
    EXPECT_FALSE(entries.at(1)->isChecked());
}

TEST_F(VKTTabbedBarClickTest, TabCommandsReportTheirTab)
{
    // The caller owns the returned menu and has to delete it.
    std::unique_ptr<Platform::Menu> menu(bar.menuForItem(items.at(4)));
    const QList<QAction *> entries = menu->actions();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.at(0)->text(), u"Close Tab"_s);
    EXPECT_EQ(entries.at(1)->text(), u"Close Other Tabs"_s);
    EXPECT_EQ(entries.at(2)->text(), u"Move Tab to New Window"_s);
    EXPECT_TRUE(entries.at(3)->isSeparator());
    EXPECT_EQ(entries.at(4)->text(), u"Duplicate Tab"_s);
    entries.at(0)->trigger();
    entries.at(1)->trigger();
    entries.at(4)->trigger();
    // Closing from a tab's own view takes the same way to the delegate as the menu entry, with the
    // item of that view.
    bar.itemViews().at(5)->selectClose();
    // The duplicate command passes a side along with the item, which is 3 from this menu.
    EXPECT_EQ(delegate.calls,
              QStringList({ u"close Tab 4"_s, u"others Tab 4"_s, u"duplicate Tab 4 3"_s,
                            u"close Tab 5"_s }));
}

} // namespace
