// The preferences window: a pane change titles the window, selects the pane's toolbar item and
// gives the pane exactly its minimum size with the window's top-left corner kept; choosing the
// shown pane changes nothing; the toolbar offers one selectable item per pane; the panes'
// check boxes write the application settings; the window hides while the application is
// inactive.

#include "Areas/VKTArea.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/Window.h"
#include "Shell/VKTApplicationState.h"
#include "ShellUI/VKTPreferencesWindowController.h"
#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own controller with the window already shown, and the destructor closes it
// even when an assertion ended the test early.
class PreferencesWindowTest : public ::testing::Test
{
protected:
    PreferencesWindowTest() { preferences.showWindow(nullptr); }
    ~PreferencesWindowTest() override { preferences.close(); }

    // Measures the area host and not the window, so the expected sizes are those of the pane
    // itself.
    QSize paneSize() const { return preferences.areaHost()->size(); }
    // The index has to be within the toolbar's items and counts in the same order as the panes.
    // The cast gives null for an item of another type.
    Platform::ToolbarItem *item(int index) const
    {
        return qobject_cast<Platform::ToolbarItem *>(preferences.toolbar()->items().at(index));
    }

    VKTPreferencesWindowController preferences;
};

TEST_F(PreferencesWindowTest, OpensOnTheFirstPane)
{
    EXPECT_EQ(preferences.selectedAreaIndex(), 0u);
    EXPECT_EQ(preferences.window()->windowTitle(), u"General"_s);
    EXPECT_EQ(preferences.selectedItemIdentifier(), u"Item0"_s);
    EXPECT_EQ(paneSize(), QSize(300, 300));
    EXPECT_EQ(preferences.areaHost()->area(), preferences.areas().at(0));
}

TEST_F(PreferencesWindowTest, HidesWhileTheApplicationIsInactive)
{
    ASSERT_TRUE(preferences.window()->isVisible());
    EXPECT_TRUE(preferences.window()->hidesOnDeactivate());
    // The state is passed in by hand, so the test does not depend on the desktop really activating
    // or deactivating the application.
    Platform::Window::applicationStateDidChange(Qt::ApplicationInactive);
    EXPECT_FALSE(preferences.window()->isVisible());
    Platform::Window::applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_TRUE(preferences.window()->isVisible());
    EXPECT_EQ(preferences.window()->windowTitle(), u"General"_s);
}

// The new size is waited for because it need not be in place when setSelectedAreaIndex returns.
// The corner is compared only after that, in both directions: the pane grows from 300 by 300 to
// 300 by 400 and shrinks back, so neither growing nor shrinking may move the corner.
TEST_F(PreferencesWindowTest, PaneChangesResizeAndKeepTheTopLeftCorner)
{
    const QPoint topLeft = preferences.window()->geometry().topLeft();
    preferences.setSelectedAreaIndex(1);
    EXPECT_EQ(preferences.window()->windowTitle(), u"Quoting"_s);
    EXPECT_EQ(preferences.selectedItemIdentifier(), u"Item1"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return paneSize() == QSize(300, 400); }));
    EXPECT_EQ(preferences.window()->geometry().topLeft(), topLeft);
    EXPECT_EQ(preferences.areaHost()->area(), preferences.areas().at(1));

    preferences.setSelectedAreaIndex(0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return paneSize() == QSize(300, 300); }));
    EXPECT_EQ(preferences.window()->geometry().topLeft(), topLeft);
    EXPECT_EQ(preferences.window()->windowTitle(), u"General"_s);
}

// 500 by 600 is deliberately not the pane's own 300 by 300, so applying the pane's size again
// would show up as a changed window.
TEST_F(PreferencesWindowTest, ChoosingTheShownPaneChangesNothing)
{
    QRect enlarged = preferences.window()->geometry();
    enlarged.setSize(QSize(500, 600));
    preferences.window()->setGeometry(enlarged);
    preferences.setSelectedAreaIndex(0);
    EXPECT_EQ(preferences.window()->geometry().size(), QSize(500, 600));
}

TEST_F(PreferencesWindowTest, ToolbarItemsSendChangeAreaWithTheirTag)
{
    EXPECT_EQ(preferences.toolbarSelectableItemIdentifiers(),
              (QStringList { u"Item0"_s, u"Item1"_s }));
    // More identifiers are allowed than are shown: five here, against the two pane items that are
    // in the toolbar and selectable.
    EXPECT_EQ(preferences.toolbarAllowedItemIdentifiers().size(), 5);
    ASSERT_EQ(preferences.toolbar()->items().size(), 2);
    EXPECT_EQ(item(1)->label(), u"Quoting"_s);
    EXPECT_EQ(item(1)->tag(), 1);
    EXPECT_EQ(item(1)->selector(), u"changeArea:"_s);
    // The item is passed as the sender, and its tag of 1 is the index of the pane to choose.
    // Choosing it must also uncheck item 0, so that a single item is marked.
    preferences.changeArea(item(1));
    EXPECT_EQ(preferences.selectedAreaIndex(), 1u);
    EXPECT_TRUE(item(1)->isChecked());
    EXPECT_FALSE(item(0)->isChecked());
}

// The application state is a shared instance that outlives this test. The second click therefore
// does two jobs: it checks the way back and restores the value found at the start, whichever it
// was.
TEST_F(PreferencesWindowTest, CheckBoxesWriteTheSettings)
{
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const bool before = state.findWrapAround();
    // The box is found by its object name, so renaming it in the pane makes this lookup return
    // null, which the assertion catches before the pointer is used.
    auto *box = preferences.areas().at(0)->view()->findChild<QCheckBox *>(u"findWrapAround"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isChecked(), before);
    box->click();
    EXPECT_EQ(state.findWrapAround(), !before);
    box->click();
    EXPECT_EQ(state.findWrapAround(), before);
}

// Each pane's content fits the size the pane is shown at: no check box's text is cut off.
TEST_F(PreferencesWindowTest, EveryPaneFitsItsSize)
{
    for (VKTArea *area : preferences.areas()) {
        // Converting to int drops any fraction, so the content is compared with no more room than
        // the pane's minimum size offers.
        const QSize shown(int(area->minSize().width()), int(area->minSize().height()));
        const QSize needed = area->view()->minimumSizeHint();
        EXPECT_LE(needed.width(), shown.width()) << area->title().toStdString();
        EXPECT_LE(needed.height(), shown.height()) << area->title().toStdString();
    }
}

} // namespace
