// The main menu as windows show it: bars and menu buttons share the main menu's items, follow
// items added later, and let a key equivalent fire once from the active window, only while its
// validation enables it.

#include "Platform/AppKit/MainMenu.h"

#include "AppKitFixtures.h"
#include "InputFixtures.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <ostream>
#include <vector>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Used both for the menu item and for what the responder answers, so the two cannot drift apart.
const QString Probe = u"probe:"_s;

// A main menu "File" with one item "Probe" (Ctrl+J); the application's next responder plays
// the chain.
class MainMenuTest : public ::testing::Test
{
protected:
    // log is declared before chain, so it exists when its address is passed on and is destroyed
    // after chain.
    MainMenuTest()
        : chain(u"chain"_s, &log)
    {
        Application::shared().setNextResponder(&chain);
        chain.answer(Probe);
        auto *file = new Menu(u"File"_s);
        probe = file->addItemWithTitle(u"Probe"_s, Probe, u"j"_s);
        // The returned item stands for the whole submenu; it is the action that bars, menu buttons
        // and windows are compared against below.
        fileItem = mainMenu.addSubmenu(file);
        MainMenu::setMenu(&mainMenu);
    }

    // The main menu and the application were given pointers to members of this fixture. The body
    // of the destructor runs before the members go, so both are cleared while the objects still
    // exist.
    ~MainMenuTest() override
    {
        MainMenu::setMenu(nullptr);
        Application::shared().setNextResponder(nullptr);
    }

    // First member, so the scope is in place before the menus and responder are made and ends
    // after them.
    AppKitTest::ApplicationScope scope;
    QStringList log;
    AppKitTest::TestResponder chain;
    Menu mainMenu;
    MenuItem *probe = nullptr;
    MenuItem *fileItem = nullptr;
};

TEST_F(MainMenuTest, ItemAddedLaterShowsInEveryBarAndButton)
{
    Window first;
    Window second;
    QMenuBar *firstBar = MainMenu::showInWindow(&first);
    QMenuBar *secondBar = MainMenu::showInWindow(&second);
    QToolButton *button = MainMenu::makeMenuButton(&second);
    EXPECT_EQ(MainMenu::showInWindow(&first), firstBar); // one bar per window

    // Added after the bars and the button were made, with no further call to MainMenu, so they
    // have to follow the menu by themselves.
    MenuItem *debug = mainMenu.addSubmenu(new Menu(u"Debug"_s));

    // Compared as pointers and in order: each bar and button must hold the very items of the main
    // menu, not copies.
    const QList<QAction *> expected { fileItem, debug };
    EXPECT_EQ(firstBar->actions(), expected);
    EXPECT_EQ(secondBar->actions(), expected);
    EXPECT_EQ(button->menu()->actions(), expected);

    // Deleting a QAction takes it out of the widgets it was added to, so the bar falls back to one
    // entry without being told.
    delete debug;
    EXPECT_EQ(firstBar->actions(), QList<QAction *> { fileItem });
    EXPECT_TRUE(MainMenu::windowShowsMainMenu(&first));
    EXPECT_TRUE(MainMenu::windowShowsMainMenu(&second));
    Window plain;
    EXPECT_FALSE(MainMenu::windowShowsMainMenu(&plain));
}

TEST_F(MainMenuTest, TwoWindowsShareOneMenu)
{
    Window first;
    Window second;
    QMenuBar *firstBar = MainMenu::showInWindow(&first);
    QMenuBar *secondBar = MainMenu::showInWindow(&second);

    // Asserted and not just expected, because constFirst() below must not be called on an empty
    // list.
    ASSERT_EQ(firstBar->actions().size(), 1);
    ASSERT_EQ(secondBar->actions().size(), 1);
    EXPECT_EQ(firstBar->actions().constFirst(), secondBar->actions().constFirst());
    EXPECT_EQ(firstBar->actions().constFirst()->menu(), fileItem->submenu());
    // Changes reach every bar: they are the same item.
    probe->setTitle(u"Renamed"_s);
    // Reads the title along the second bar's own path, from its action to the submenu and on to
    // the item there, though the change was made through the fixture's pointer.
    EXPECT_EQ(
        qobject_cast<MenuItem *>(secondBar->actions().constFirst()->menu()->actions().constFirst())
            ->title(),
        u"Renamed"_s);
}

// How the key reaches the active window's menu: a bar, or a menu button.
struct KeyEquivalentCase
{
    const char *name;
    bool menuButton;
    bool valid;
    // Number of entries expected in log, which grows by one each time the responder carries out
    // the probe action.
    int fired;
};

// MainMenuTest is a plain fixture, so the parameter support has to be added as a second base.
class MainMenuKeyEquivalentTest : public MainMenuTest,
                                  public ::testing::WithParamInterface<KeyEquivalentCase>
{
};

TEST_P(MainMenuKeyEquivalentTest, FiresOnceFromTheActiveWindowWhenValid)
{
    const KeyEquivalentCase &c = GetParam();
    // Holds the same items with the same shortcut. If the inactive window also took part, the
    // command could fire twice, or Qt could find the shortcut ambiguous and fire nothing.
    Window other; // a second window showing the same menu, not active
    MainMenu::showInWindow(&other);
    other.resize(200, 200);
    other.show();
    InputTest::ActiveWindow active;
    // The window is already visible here, so the new bar or button needs its own show().
    if (c.menuButton)
        MainMenu::makeMenuButton(active.window.get())->show();
    else
        MainMenu::showInWindow(active.window.get())->show();
    active.window->makeKeyAndOrderFront();
    active.window->activateWindow();
    // Without an active window the key press would prove nothing, and the cases that expect 0
    // would pass for the wrong reason.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return active.isActive(); }));
    // Set after the menu is on show, so an enabled state kept from then would make the invalid
    // cases fail; validation has to be asked again when the key comes.
    chain.validationAnswer = c.valid;

    // Sent to the window handle, so the key takes the window-system path on which Qt matches
    // shortcuts.
    QTest::keyClick(active.window->windowHandle(), Qt::Key_J, Qt::ControlModifier);

    EXPECT_EQ(log.size(), c.fired);
    other.closeWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, MainMenuKeyEquivalentTest,
                         ::testing::Values(KeyEquivalentCase { "Bar", false, true, 1 },
                                           KeyEquivalentCase { "BarInvalid", false, false, 0 },
                                           KeyEquivalentCase { "MenuButton", true, true, 1 },
                                           KeyEquivalentCase { "MenuButtonInvalid", true, false,
                                                               0 }),
                         [](const ::testing::TestParamInfo<KeyEquivalentCase> &info) {
                             return std::string(info.param.name);
                         });

// A window that does not show the main menu (an about or preferences window) answers its key
// equivalents as the screen-wide menu bar does, once, while validation enables them; the
// window that had them before drops them.
struct PlainWindowCase
{
    const char *name;
    bool valid;
    int fired;
};

class MainMenuPlainWindowTest : public MainMenuTest,
                                public ::testing::WithParamInterface<PlainWindowCase>
{
};

TEST_P(MainMenuPlainWindowTest, KeyEquivalentFiresOnceFromAWindowWithoutTheMainMenu)
{
    const PlainWindowCase &c = GetParam();
    // Has the items in its bar while another window is active; the press must still count once and
    // not once for each window.
    Window shown; // showing the main menu, not active
    MainMenu::showInWindow(&shown);
    shown.resize(200, 200);
    shown.show();
    InputTest::ActiveWindow active;
    active.window->makeKeyAndOrderFront();
    active.window->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return active.isActive(); }));
    chain.validationAnswer = c.valid;

    QTest::keyClick(active.window->windowHandle(), Qt::Key_J, Qt::ControlModifier);

    EXPECT_EQ(log.size(), c.fired);
    // The key equivalent has to work without the window gaining a visible menu: it must neither
    // count as showing the main menu nor have been given a bar.
    EXPECT_FALSE(MainMenu::windowShowsMainMenu(active.window.get()));
    EXPECT_TRUE(active.window->findChildren<QMenuBar *>().isEmpty());
    shown.closeWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, MainMenuPlainWindowTest,
                         ::testing::Values(PlainWindowCase { "Valid", true, 1 },
                                           PlainWindowCase { "Invalid", false, 0 }),
                         [](const ::testing::TestParamInfo<PlainWindowCase> &info) {
                             return std::string(info.param.name);
                         });

// The File menu's Close (Ctrl+W) closes the active window when it has a close button, as the
// title bar's button would; a window without one (no frame, or buttons chosen without it)
// stays.
struct CloseCase
{
    const char *name;
    Qt::WindowFlags flags;
    bool closes;
};

class MainMenuCloseTest : public MainMenuTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(MainMenuCloseTest, CloseClosesAWindowWithACloseButton)
{
    const CloseCase &c = GetParam();
    auto *file = fileItem->submenu();
    MenuItem *close = file->addItemWithTitle(u"Close"_s, u"performClose:"_s, u"w"_s);
    // Made here and not with InputTest::ActiveWindow, which shows its window at once:
    // setWindowFlags() hides a window that is already visible, so the flags have to come first.
    Window window;
    window.setWindowFlags(c.flags);
    window.resize(200, 200);
    window.makeKeyAndOrderFront();
    window.activateWindow();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    TavrelTest::releaseHeldInput(window.windowHandle());

    // Asked before the key press, because afterwards the window may be closed and the answer would
    // be about another state. Validation and effect must agree in each case.
    EXPECT_EQ(UserInterfaceValidation::validateAction(close), c.closes);
    QTest::keyClick(window.windowHandle(), Qt::Key_W, Qt::ControlModifier);

    // A case that closes must leave the window hidden, one that does not must leave it visible.
    EXPECT_EQ(window.isVisible(), !c.closes);
    EXPECT_TRUE(log.isEmpty()); // the window answered, or nobody did
    window.closeWindow();
}

// Plain names no buttons and gets the default set with a close button. Once buttons or
// Qt::CustomizeWindowHint are given, the close button is there only if Qt::WindowCloseButtonHint
// is among them. A tool window counts as having one, a frameless window does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuCloseTest,
    ::testing::Values(CloseCase { "Plain", Qt::Window, true },
                      CloseCase { "ChosenCloseButton",
                                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                      | Qt::WindowCloseButtonHint,
                                  true },
                      CloseCase { "ChosenWithoutCloseButton",
                                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                                  false },
                      // Buttons chosen without Qt::CustomizeWindowHint: Qt adds no close
                      // button either.
                      CloseCase { "ButtonsWithoutCloseButton",
                                  Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint,
                                  false },
                      CloseCase { "Tool", Qt::Tool, true },
                      CloseCase { "Frameless", Qt::Window | Qt::FramelessWindowHint, false }),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// Quit and Close pressed while a sheet blocks the window (an import's progress sheet) are not
// dropped: each waits, however often it is pressed, and runs once when the sheet has gone.
struct BlockedRequestCase
{
    const char *name;
    Qt::Key key;
    int terminations; // asked for after the sheet
    bool closes;
};

class MainMenuBlockedRequestTest : public MainMenuTest,
                                   public ::testing::WithParamInterface<BlockedRequestCase>
{
};

// Quit shows in the delegate's counter and Close in the document's visibility, so both are checked
// in both cases: neither command may set off the other.
TEST_P(MainMenuBlockedRequestTest, WaitsForTheSheetThenRuns)
{
    struct Delegate : ApplicationDelegate
    {
        // Counts the request and refuses it, so the test can go on after Quit and the document
        // stays open.
        TerminateReply shouldTerminate() override
        {
            ++asked;
            return TerminateReply::TerminateCancel;
        }
        int asked = 0;
    } delegate;
    Application::shared().setDelegate(&delegate);
    Menu *file = fileItem->submenu();
    file->addItemWithTitle(u"Close"_s, u"performClose:"_s, u"w"_s);
    file->addItemWithTitle(u"Quit"_s, u"terminate:"_s, u"q"_s);
    Window document;
    document.resize(300, 200);
    document.makeKeyAndOrderFront();
    Window sheet;
    sheet.resize(100, 50);
    document.beginSheet(&sheet, {});
    // The keys go to the sheet, so it must be the active window first.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return QApplication::activeWindow() == &sheet; }));
    TavrelTest::releaseHeldInput(sheet.windowHandle());

    const BlockedRequestCase &c = GetParam();
    QTest::keyClick(sheet.windowHandle(), c.key, Qt::ControlModifier);
    // Pressed a second time to show that repeated requests are merged and not queued one by one.
    QTest::keyClick(sheet.windowHandle(), c.key, Qt::ControlModifier);
    // Several passes, since work handled in one pass may post more for the next; a request that
    // was merely delayed would show up here.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(delegate.asked, 0) << "nothing runs while the sheet is up";
    EXPECT_TRUE(document.isVisible());

    document.endSheet(&sheet, ModalResponseOK);
    // Waits for both results together. For Quit that is one request with the document still
    // visible, for Close no request and a hidden document.
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return delegate.asked == c.terminations && document.isVisible() == !c.closes; }));
    // The wait above ends at the first match, so a second run of the same request could still be
    // on its way; these passes give it time to show.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(delegate.asked, c.terminations) << "once, however often it was pressed";
    EXPECT_EQ(document.isVisible(), !c.closes);
    // The delegate is a local object, so the application must let go of it before the test
    // returns.
    Application::shared().setDelegate(nullptr);
    document.closeWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, MainMenuBlockedRequestTest,
                         ::testing::Values(BlockedRequestCase { "Quit", Qt::Key_Q, 1, false },
                                           BlockedRequestCase { "Close", Qt::Key_W, 0, true }),
                         [](const ::testing::TestParamInfo<BlockedRequestCase> &info) {
                             return std::string(info.param.name);
                         });

// The active window without the main menu that had its key equivalents is deleted (closed with
// Ctrl+W): the next such window made active answers them.
TEST_F(MainMenuTest, KeyEquivalentReachesTheNextWindowAfterTheOneThatHadItIsDeleted)
{
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<InputTest::ActiveWindow>();
    ASSERT_TRUE(first->isActive());
    QTest::keyClick(first->window->windowHandle(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(log.size(), 1);
    // The destructor closes the window and then deletes it, while it is the one that last answered
    // the key equivalent.
    first.reset();

    InputTest::ActiveWindow next;
    ASSERT_TRUE(next.isActive());
    QTest::keyClick(next.window->windowHandle(), Qt::Key_J, Qt::ControlModifier);

    EXPECT_EQ(log.size(), 2);
    // A window without the main menu carries the menu's items among its own actions; that is how
    // the shortcut works there without a bar.
    EXPECT_TRUE(next.window->actions().contains(fileItem));
}

// Windows without the main menu made active, closed and deleted in different orders, with a
// window that shows the main menu in between: every press of the key equivalent in the active
// window fires it once.
enum class Step {
    ShowA,
    ShowB,
    ShowMenuWindow,
    KeyA,
    KeyB,
    KeyMenuWindow,
    HideA,
    DeleteA,
    DeleteB
};

struct CloseOrderCase
{
    const char *name;
    // Played from first to last by the test below. A window must not be used after its Delete
    // step, since its pointer is then null.
    std::vector<Step> steps;
    // Found by GoogleTest when it prints the parameter; without it a failure would show the raw
    // bytes of the struct.
    friend void PrintTo(const CloseOrderCase &order, std::ostream *os) { *os << order.name; }
};

class MainMenuCloseOrderTest : public MainMenuTest,
                               public ::testing::WithParamInterface<CloseOrderCase>
{
};

TEST_P(MainMenuCloseOrderTest, EveryPressInTheActiveWindowFiresOnce)
{
    auto a = std::make_unique<Window>();
    auto b = std::make_unique<Window>();
    Window menuWindow;
    MainMenu::showInWindow(&menuWindow);
    // The wait may end without success, so the state is read once more for the result, and the
    // caller asserts on it.
    const auto activate = [](Window *window) {
        window->resize(200, 200);
        window->makeKeyAndOrderFront();
        window->activateWindow();
        TavrelTest::processEventsUntil(
            [window] { return window->isVisible() && QApplication::activeWindow() == window; });
        TavrelTest::releaseHeldInput(window->windowHandle());
        return QApplication::activeWindow() == window;
    };
    // Closes, deletes and then runs the event loop once, so that work posted by the closing is
    // done before the next step.
    const auto remove = [](std::unique_ptr<Window> &window) {
        window->closeWindow();
        window.reset();
        QCoreApplication::processEvents();
    };
    qsizetype presses = 0;
    for (const Step step : GetParam().steps) {
        // Stays null for steps that only show, hide or delete a window; those skip the key press
        // below.
        Window *pressed = nullptr;
        switch (step) {
        case Step::ShowA:
            ASSERT_TRUE(activate(a.get()));
            break;
        case Step::ShowB:
            ASSERT_TRUE(activate(b.get()));
            break;
        case Step::ShowMenuWindow:
            ASSERT_TRUE(activate(&menuWindow));
            break;
        case Step::KeyA:
            pressed = a.get();
            break;
        case Step::KeyB:
            pressed = b.get();
            break;
        case Step::KeyMenuWindow:
            pressed = &menuWindow;
            break;
        // The window is hidden but stays alive, so unlike after DeleteA it can be shown again
        // later in the script.
        case Step::HideA:
            a->hide();
            QCoreApplication::processEvents();
            break;
        case Step::DeleteA:
            remove(a);
            break;
        case Step::DeleteB:
            remove(b);
            break;
        }
        if (!pressed)
            continue;
        QTest::keyClick(pressed->windowHandle(), Qt::Key_J, Qt::ControlModifier);
        ++presses;
        // Checked after each press, so a failure names the press that went wrong. In
        // DeletedThenNext the log must hold 1 entry after KeyA and 2 after KeyB; a lost press
        // leaves it behind, a double one puts it ahead.
        ASSERT_EQ(log.size(), presses) << "press " << presses;
    }
}

// The orders differ in which window had the key equivalents last and what became of it: deleted
// while active, deleted after another took over, followed by the menu window, or shown again after
// the other was deleted, once with a hide in between.
INSTANTIATE_TEST_SUITE_P(
    Orders, MainMenuCloseOrderTest,
    ::testing::Values(
        CloseOrderCase { "DeletedThenNext",
                         { Step::ShowA, Step::KeyA, Step::DeleteA, Step::ShowB, Step::KeyB } },
        CloseOrderCase { "DeletedWhileTheNextIsActive",
                         { Step::ShowA, Step::KeyA, Step::ShowB, Step::DeleteA, Step::KeyB } },
        CloseOrderCase { "DeletedThenTheMenuWindowThenNext",
                         { Step::ShowA, Step::KeyA, Step::DeleteA, Step::ShowMenuWindow,
                           Step::KeyMenuWindow, Step::ShowB, Step::KeyB } },
        CloseOrderCase { "NextDeletedThenTheFirstAgain",
                         { Step::ShowA, Step::KeyA, Step::ShowB, Step::KeyB, Step::DeleteB,
                           Step::ShowA, Step::KeyA } },
        CloseOrderCase { "HiddenThenNextDeletedThenTheFirstAgain",
                         { Step::ShowA, Step::KeyA, Step::HideA, Step::ShowB, Step::KeyB,
                           Step::DeleteB, Step::ShowA, Step::KeyA } }),
    [](const ::testing::TestParamInfo<CloseOrderCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(MainMenuTest, KeyEquivalentLeavesAWindowThatShowsTheMainMenuAgain)
{
    InputTest::ActiveWindow active;
    ASSERT_TRUE(active.isActive());
    QTest::keyClick(active.window->windowHandle(), Qt::Key_J, Qt::ControlModifier);
    // Makes sure the window really had the key equivalents before the bar is added; otherwise
    // there would be nothing to give up.
    ASSERT_EQ(log.size(), 1);

    // Now the window shows the main menu itself: one press, one command.
    MainMenu::showInWindow(active.window.get())->show();
    QTest::keyClick(active.window->windowHandle(), Qt::Key_J, Qt::ControlModifier);

    EXPECT_EQ(log.size(), 2);
    // The item must have left the window's own actions, because the bar now offers it; with both
    // in place, one window would hold the same shortcut twice.
    EXPECT_FALSE(active.window->actions().contains(fileItem));
}

} // namespace
