// VKTTabArea. Cases: the strip height in the limits of an empty tab area per style; the saved
// selection (a good index, indexes at and beyond the number of children, values of the wrong
// kind); a tab moved to the front; "Close Other Tabs"; renaming and growing children; "Move Tab
// to New Window" from a window at (100, 200); a click on the selected tab; and every close path
// committing the child's pending edits first, closing nothing when the commit fails.

#include "Areas/VKTTabArea.h"
#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTTabbedItem.h"
#include "InterfaceUI/EditorTestSupport.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Checks a tab area from both sides: its children and saved state on one, the calls it receives
// from its bar and from menu actions on the other. The fixture installs three leaves through a
// host in a shown window. Tests call the bar's callbacks on the tab area directly, passing the bar
// and an item, instead of sending mouse events. Results are read from the tab area, the items of
// its bar and the host's delegate, which agrees to each close and records what it was asked and
// told. Scripted editors play the part of pending edits and write their commits to a shared log.
class TabAreaTestDelegate : public VKTAreaHostDelegate
{
public:
    void didSelectArea(VKTAreaHost *, VKTArea *area) override { selected << area; }
    bool shouldCloseArea(VKTAreaHost *, VKTArea *area) override
    {
        asked << area;
        return true;
    }
    // Keeps the identifier instead of the pointer, so the record stays readable even if the closed
    // area is destroyed.
    void didCloseArea(VKTAreaHost *, VKTArea *area) override { closed << area->areaIdentifier(); }
    void didDragAreaToLeaveAtRect(VKTAreaHost *, VKTArea *, const Platform::Rect &rect) override
    {
        newWindowFrames << rect;
    }
    QList<VKTArea *> selected;
    QList<VKTArea *> asked;
    QStringList closed;
    QList<Platform::Rect> newWindowFrames;
};

struct TabAreaEmptyCase
{
    const char *name;
    quint64 style;
    double minHeight;
};

class VKTTabAreaEmptyTest : public ::testing::TestWithParam<TabAreaEmptyCase>
{
};

// Without children the strip is all that counts: 23 in styles 0 and 1, nothing in style 2. The
// maximum height must stay at the largest double in each style, with or without a strip.
TEST_P(VKTTabAreaEmptyTest, StripHeightCountsInStylesWithAStrip)
{
    VKTTabArea area;
    area.setStyle(GetParam().style);
    area.updateSizes();
    EXPECT_EQ(area.minSize(), QSizeF(0, GetParam().minHeight));
    EXPECT_EQ(area.maxSize().height(), std::numeric_limits<double>::max());
}

INSTANTIATE_TEST_SUITE_P(Cases, VKTTabAreaEmptyTest,
                         ::testing::Values(TabAreaEmptyCase { "TabbedBar", 0, 23 },
                                           TabAreaEmptyCase { "KitTabBar", 1, 23 },
                                           TabAreaEmptyCase { "NoStrip", 2, 0 }),
                         [](const auto &info) { return std::string(info.param.name); });

class VKTTabAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no animation time, tests can check the outcome right after a call.
        Platform::AnimationContext::setDurationScale(0);
        tabs->setAreas({ a, b, c });
        for (AreaTestLeaf *child : { a, b, c }) {
            // Titles repeat the identifiers, and each child may be closed and activated. A test
            // that needs a child to refuse changes that itself.
            child->setTitle(child->areaIdentifier());
            child->setCloseable(true);
            child->setActivatable(true);
        }
        host = new VKTAreaHost(QRect(0, 0, 600, 400));
        window.setContentView(host);
        window.setGeometry(100, 200, 600, 400);
        host->setDelegate(&delegate);
        host->setArea(tabs);
        tabs->view();
        window.show();
        // Installation may need events to be processed first. If it does not come about, the fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return host->isInstalled(); }));
    }
    // The delegate is declared after the window and so destroyed before it. The host, which is the
    // window's content, must not point to it any more by then.
    void TearDown() override { host->setDelegate(nullptr); }

    VKTTabbedItem *itemOf(VKTArea *area) { return tabs->tabbedItemForArea(area); }
    // Starts an edit in the given child. The answer decides whether a commit succeeds and can be
    // changed later through the returned pointer, which the caller must keep for as long as the
    // edit is to count.
    std::shared_ptr<InterfaceUITest::ScriptedEditor> editing(VKTArea *area, bool commits)
    {
        auto editor
            = std::make_shared<InterfaceUITest::ScriptedEditor>(area->areaIdentifier(), &log);
        editor->host = area;
        editor->answer = commits;
        area->objectDidBeginEditing(editor);
        return editor;
    }

    Platform::Window window;
    VKTAreaHost *host = nullptr;
    TabAreaTestDelegate delegate;
    QStringList log;
    VKTTabArea *tabs = new VKTTabArea;
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *c = new AreaTestLeaf(u"c"_s);
};

TEST_F(VKTTabAreaTest, FirstChildIsSelectedAndShown)
{
    // No test code has selected anything: taking the first child is the tab area's own doing, and
    // the bar's selection must agree with it.
    EXPECT_EQ(tabs->selectedArea(), a);
    EXPECT_EQ(tabs->visibleAreas(), QList<VKTArea *>({ a }));
    ASSERT_NE(tabs->tabbedBar(), nullptr);
    EXPECT_EQ(tabs->tabbedBar()->items().size(), 3);
    EXPECT_EQ(tabs->tabbedBar()->selectedItem(), itemOf(a));
    // The item leads back to its child, which is how a callback that carries only an item can find
    // the area.
    EXPECT_EQ(itemOf(b)->representedObject(), b);
}

struct TabAreaIndexCase
{
    const char *name;
    QVariant index;
    const char *selected;
};

class VKTTabAreaIndexTest : public VKTTabAreaTest,
                            public ::testing::WithParamInterface<TabAreaIndexCase>
{
};

TEST_P(VKTTabAreaIndexTest, SavedIndexSelectsOnlyAChild)
{
    // Starts from the middle child, so an ignored index leaves b selected, while a fallback to the
    // first or last child would show as a or c.
    tabs->setSelectedArea(b);
    tabs->restoreStateWithData({ { u"SelectedAreaIndex"_s, GetParam().index } });
    EXPECT_EQ(tabs->selectedArea()->areaIdentifier(), QString::fromUtf8(GetParam().selected));
}

// With three children the valid indexes are 0 to 2, so 3 is the first one to be refused. The text
// "0" must not be converted, or a would be selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTTabAreaIndexTest,
    ::testing::Values(TabAreaIndexCase { "Third", QVariant(quint64(2)), "c" },
                      TabAreaIndexCase { "OnePastTheEnd", QVariant(quint64(3)), "b" },
                      TabAreaIndexCase { "BeyondTheChildren", QVariant(5), "b" },
                      TabAreaIndexCase { "Negative", QVariant(-1), "b" },
                      TabAreaIndexCase { "Fraction", QVariant(0.5), "b" },
                      TabAreaIndexCase { "NaN", QVariant(std::nan("")), "b" },
                      TabAreaIndexCase { "Text", QVariant(u"0"_s), "b" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTTabAreaTest, SavedStateHasTheSelectionWhenThereIsOne)
{
    tabs->setSelectedArea(c);
    // The index is saved as a quint64, the same type that the first restore case passes in.
    EXPECT_EQ(tabs->stateDataForRestoration()->value(u"SelectedAreaIndex"_s), QVariant(quint64(2)));
    VKTTabArea empty;
    // An empty tab area still returns a state, just without the key.
    EXPECT_FALSE(empty.stateDataForRestoration()->contains(u"SelectedAreaIndex"_s));
}

TEST_F(VKTTabAreaTest, TabDraggedToTheFrontIsFirstAndSelected)
{
    // Installing the tabs may already have reported a selection, so the list is emptied to leave
    // only what the drag causes.
    delegate.selected.clear();
    tabs->draggedItemToPosition(tabs->tabbedBar(), itemOf(b), 0);
    EXPECT_EQ(tabs->areas(), QList<VKTArea *>({ b, a, c }));
    // Before the drag a was selected, so moving a tab also selects it.
    EXPECT_EQ(tabs->selectedArea(), b);
    EXPECT_TRUE(delegate.selected.contains(b));
}

TEST_F(VKTTabAreaTest, CloseOtherTabsClosesTheRestAskingForEach)
{
    tabs->didSelectCloseAllItemsExcept(tabs->tabbedBar(), itemOf(b));
    EXPECT_EQ(tabs->areas(), QList<VKTArea *>({ b }));
    // The delegate is asked in the order of the children, and not at all about b, the tab that
    // stays.
    EXPECT_EQ(delegate.asked, QList<VKTArea *>({ a, c }));
    EXPECT_EQ(delegate.closed, QStringList({ u"a"_s, u"c"_s }));
}

TEST_F(VKTTabAreaTest, RenamingAndGrowingChildrenShowAtOnce)
{
    b->setTitle(u"Renamed"_s);
    EXPECT_EQ(itemOf(b)->title(), u"Renamed"_s);
    c->setMinSize(QSizeF(300, 100));
    // The child's height of 100 plus the strip of 23. It counts although c is not the selected
    // tab, so switching to it later needs no larger minimum.
    EXPECT_EQ(tabs->minSize(), QSizeF(300, 123));
}

TEST_F(VKTTabAreaTest, MoveTabToNewWindowCascadesFromTheWindow)
{
    // The expected frame depends on this position, so the test stops here if the window was placed
    // elsewhere.
    ASSERT_EQ(window.geometry().topLeft(), QPoint(100, 200));
    tabs->didSelectMoveItemToNewWindow(tabs->tabbedBar(), itemOf(b));
    ASSERT_EQ(delegate.newWindowFrames.size(), 1);
    // The new frame is offset by 20 in both directions from the window's corner: 100 + 20 and 200
    // + 20.
    EXPECT_EQ(delegate.newWindowFrames.at(0).origin, Platform::Point(120, 220));
}

TEST_F(VKTTabAreaTest, ClickOnTheSelectedTabActivatesItsChild)
{
    // The selection does not change here, so activating the child has to follow from the click
    // itself.
    tabs->didClickItem(tabs->tabbedBar(), itemOf(a));
    EXPECT_EQ(host->activeArea(), a);
}

TEST_F(VKTTabAreaTest, EveryClosePathCommitsFirst)
{
    // The edit is in a, the selected child, because the menu action takes no item and acts on the
    // selection.
    const auto refusing = editing(a, false);
    tabs->selectClose();
    EXPECT_EQ(tabs->areas().size(), 3) << "the tab menu's Close keeps a child that cannot commit";
    tabs->didSelectCloseItem(tabs->tabbedBar(), itemOf(a));
    EXPECT_EQ(tabs->areas().size(), 3) << "so does the close button";
    // One entry per attempt shows that each path really asked the editor, and asked it once.
    EXPECT_EQ(log, QStringList({ u"a commit async"_s, u"a commit async"_s }));

    // The same editor now agrees, so the close that was refused before goes through and removes a.
    refusing->answer = true;
    tabs->selectClose();
    EXPECT_EQ(tabs->areas(), QList<VKTArea *>({ b, c }));
}

// Closing the others is not all or nothing. The children are taken in order, a is gone before b
// refuses and is not brought back, and d is never reached.
TEST_F(VKTTabAreaTest, CloseOtherTabsStopsAtTheFirstFailedCommit)
{
    auto *d = new AreaTestLeaf(u"d"_s);
    tabs->addArea(d);
    const auto refusing = editing(b, false); // the host holds its editors weakly
    tabs->didSelectCloseAllItemsExcept(tabs->tabbedBar(), itemOf(c));
    EXPECT_EQ(tabs->areas(), QList<VKTArea *>({ b, c, d })) << "a closed, b refused, d kept";
    EXPECT_EQ(delegate.closed, QStringList({ u"a"_s }));
}

TEST_F(VKTTabAreaTest, ValidationFollowsTheHostAndTheSelection)
{
    EXPECT_TRUE(tabs->validateAction(u"selectMaximize:"_s));
    // Nothing has been maximized in this test, so only the opposite action is offered.
    EXPECT_FALSE(tabs->validateAction(u"selectMinimize:"_s));
    EXPECT_TRUE(tabs->validateAction(u"selectClose:"_s));
    // b and c can still be closed, so the answer depends on the selected child alone.
    a->setCloseable(false);
    EXPECT_FALSE(tabs->validateAction(u"selectClose:"_s));
}

} // namespace
