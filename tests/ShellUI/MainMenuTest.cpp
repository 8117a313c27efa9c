// The application's main menu: the anchors other parts of the application look for (the Open
// Recent item in the second menu with its clearing item last, the editor items' menu with its
// two markers), the key equivalents of its main commands; and, over a started library with its
// window's hooks, the library's commands as the application's next responder: Open Recent
// lists the recent projects most recent first above a separator and "Clear Menu" (disabled
// with no recent project), an entry opens its project and closes the library window, the
// switch-library wizard opens once however often it is asked for, and the library window
// shows the main menu.

#include "TestSupport/TavrelTest.h"

#include "Exports/VKTReportPresets.h"
#include "LibraryWindowFixture.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"
#include "ProjectController/VKTProjectOpening.h"
#include "ShellUI/VKTMainMenu.h"
#include "ShellUI/VKTProjectLibraryButtonTableView.h"
#include "ShellUI/VKTProjectLibraryCommands.h"
#include "ShellUI/VKTProjectLibraryWindowController.h"
#include "ShellUI/VKTSwitchLibraryWizardController.h"

#include <QApplication>
#include <QHash>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A separator is written as "-", so one list comparison checks titles, order and dividers
// together.
QStringList titlesOf(const Platform::Menu *menu)
{
    QStringList titles;
    for (const Platform::MenuItem *item : menu->items())
        titles.append(item->isSeparator() ? u"-"_s : item->title());
    return titles;
}

// Opens \a menu for real (its validation and rebuild run) and closes it again.
void openAndClose(QMenu *menu)
{
    // popup() returns at once, unlike exec(), so the wait is needed for the menu to be really
    // shown before it is closed.
    menu->popup(QPoint(10, 10));
    TavrelTest::processEventsUntil([&] { return menu->isVisible(); });
    menu->close();
}

// Searches depth first, testing an item before its submenu, and returns the first match in menu
// order or null. It takes the whole main menu or a single top-level one.
Platform::MenuItem *itemWithSelector(const Platform::Menu *menu, const QString &selector)
{
    for (Platform::MenuItem *item : menu->items()) {
        if (item->selector() == selector)
            return item;
        if (Platform::Menu *submenu = item->submenu()) {
            if (Platform::MenuItem *found = itemWithSelector(submenu, selector))
                return found;
        }
    }
    return nullptr;
}

TEST(MainMenu, HoldsTheAnchorsOtherPartsLookFor)
{
    Platform::Menu menu;
    VKTMainMenu::build(menu);

    // The order matters beyond the looks: tests here reach menus by position, File at 1, Reports
    // at 5 and Window at 7.
    EXPECT_EQ(titlesOf(&menu),
              (QStringList { u"Tavrel"_s, u"File"_s, u"Edit"_s, u"Project"_s, u"Tools"_s,
                             u"Reports"_s, u"View"_s, u"Window"_s, u"Help"_s }));
    Platform::Menu *file = menu.items().at(1)->submenu();
    ASSERT_NE(file, nullptr);
    Platform::MenuItem *recent = file->itemWithTag(VKTMainMenu::OpenRecentMenuItemTag);
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->submenu(), nullptr);
    // constLast() needs a list with at least one item, so this check has to stop the test first.
    ASSERT_FALSE(recent->submenu()->items().isEmpty());
    EXPECT_EQ(recent->submenu()->items().constLast()->title(), u"Clear Menu"_s);
    EXPECT_EQ(recent->submenu()->items().constLast()->selector(), u"clearRecentProjects:"_s);

    Platform::MenuItem *editor = menu.itemWithTag(VKTMainMenu::EditorMenuItemTag);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->submenu(), nullptr);
    const int start = editor->submenu()->indexOfItemWithTag(VKTMainMenu::EditorItemsStartMarkerTag);
    const int end = editor->submenu()->indexOfItemWithTag(VKTMainMenu::EditorItemsEndMarkerTag);
    ASSERT_GE(start, 0);
    // With the start marker at index 4, for instance, the end marker has to be at 5.
    EXPECT_EQ(end, start + 1) << "nothing between the markers until an editor fills them";
    // The marker only holds a place in the menu, so the user must not see it.
    EXPECT_FALSE(
        editor->submenu()->itemWithTag(VKTMainMenu::EditorItemsStartMarkerTag)->isVisible());
}

// The Reports menu holds the twenty preset reports in their order, each sent down the responder
// chain, and shows the tool tips of the unavailable ones.
TEST(MainMenu, ReportsMenuHoldsThePresetReports)
{
    Platform::Menu menu;
    VKTMainMenu::build(menu);
    Platform::Menu *reports = menu.items().at(5)->submenu();
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(menu.items().at(5)->title(), u"Reports"_s);
    EXPECT_TRUE(reports->toolTipsVisible());
    QStringList selectors;
    for (const Platform::MenuItem *item : reports->items()) {
        // A separator stands for no report, and its entry would upset the comparison of selectors
        // below.
        if (item->isSeparator())
            continue;
        selectors.append(item->selector());
        // An item without a target leaves the choice of receiver to the responder chain when it is
        // triggered.
        EXPECT_EQ(item->target(), nullptr) << item->title().toStdString();
        EXPECT_TRUE(item->title().endsWith(u"\u2026"_s)) << item->title().toStdString();
    }
    // One comparison covers the number of reports, their order and their commands, so a preset
    // added on one side only fails here.
    EXPECT_EQ(selectors, VKTReportPresets::selectors());
}

// The project's commands sit in the menus their kind belongs to, titled as the window's
// validation and the documentation name them.
TEST(MainMenu, HoldsTheProjectCommandsInTheirMenus)
{
    Platform::Menu menu;
    VKTMainMenu::build(menu);
    struct Case
    {
        const char *menu;
        const char *selector;
        const char *title;
    };
    // The titles are those of a freshly built menu, before any window has validated it; the
    // toggles therefore read "Hide" here.
    const Case cases[] = {
        { "File", "newWindow:", "New Window" },
        { "File", "importDocuments:", "Import Documents\u2026" },
        { "File", "importLinkedDocuments:", "Import Linked Multimedia Documents\u2026" },
        { "File", "importCodelist:", "Import a Code List\u2026" },
        { "File", "mergeProject:", "Merge Project\u2026" },
        { "File", "exportSPSS:", "Export SPSS\u2026" },
        { "File", "saveProject:", "Save" },
        { "File", "printDocument:", "Print\u2026" },
        { "Project", "newTextDocument:", "New Text Document" },
        { "Project", "renumberAllEntities:", "Renumber All Entities" },
        { "Project", "toggleIntercoderAgreementMode:", "Intercoder Agreement Mode\u2026" },
        { "Project", "showProjectInfo:", "Project Info" },
        { "Project", "newCode:", "New Code(s)\u2026" },
        { "Project", "deleteTags:", "Delete Codes" },
        { "Project", "removePassword:", "Remove Password\u2026" },
        { "Project", "changeUser:", "Change User\u2026" },
        { "Tools", "openTagBrowser:", "Code Manager" },
        { "Tools", "openTagTree:", "Code Tree" },
        { "Tools", "openWordFrequencies:", "Word Frequencies" },
        { "View", "toggleJumpBar:", "Hide Drop-Down Lists" },
        { "View", "toggleInspector:", "Hide Inspector" },
        { "View", "sortBy:", "Sort By" },
        { "View", "zoomIn:", "Zoom In" },
        { "View", "zoomOut:", "Zoom Out" },
        { "View", "zoomToActualSize:", "Actual Size" },
        { "Edit", "performFindPanelAction:", "Find\u2026" },
        { "Edit", "centerSelectionInVisibleArea:", "Jump to Selection" },
    };
    for (const Case &row : cases) {
        // All rows share the same checks, so the selector is added to a failure to tell which row
        // it came from.
        SCOPED_TRACE(row.selector);
        Platform::Menu *top = nullptr;
        // The top-level menu is found by title, not by position. An unknown title leaves the
        // pointer null, and the check after it ends the whole test, later rows included.
        for (Platform::MenuItem *item : menu.items())
            if (item->title() == QString::fromUtf8(row.menu))
                top = item->submenu();
        ASSERT_NE(top, nullptr);
        // The search goes into submenus but stays below this top-level menu, so a command that
        // moved to another menu is not found.
        Platform::MenuItem *item = itemWithSelector(top, QString::fromLatin1(row.selector));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->title(), QString::fromUtf8(row.title));
    }
}

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct KeyEquivalentCase
{
    const char *name;
    const char *selector;
    QKeySequence keys;
};

class MainMenuKeyEquivalent : public ::testing::TestWithParam<KeyEquivalentCase>
{
};

TEST_P(MainMenuKeyEquivalent, IsTheUsualKey)
{
    Platform::Menu menu;
    VKTMainMenu::build(menu);
    // Searches the whole menu, since these rows check the key and not the place of the command.
    Platform::MenuItem *item = itemWithSelector(&menu, QString::fromLatin1(GetParam().selector));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), GetParam().keys);
}

// Qt reads "Ctrl" in a key sequence as the Command key on macOS, so the same rows serve both
// keyboards. In "Ctrl++" the second plus is the key itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuKeyEquivalent,
    ::testing::Values(
        KeyEquivalentCase { "Quit", "terminate:", QKeySequence(u"Ctrl+Q"_s) },
        KeyEquivalentCase { "NewProject", "newProject:", QKeySequence(u"Ctrl+N"_s) },
        KeyEquivalentCase { "Preferences", "showPreferences:", QKeySequence(u"Ctrl+,"_s) },
        KeyEquivalentCase { "Close", "performClose:", QKeySequence(u"Ctrl+W"_s) },
        KeyEquivalentCase { "Save", "saveProject:", QKeySequence(u"Ctrl+S"_s) },
        KeyEquivalentCase { "Print", "printDocument:", QKeySequence(u"Ctrl+P"_s) },
        KeyEquivalentCase { "ZoomIn", "zoomIn:", QKeySequence(u"Ctrl++"_s) },
        KeyEquivalentCase { "ActualSize", "zoomToActualSize:", QKeySequence(u"Ctrl+0"_s) },
        KeyEquivalentCase { "Find", "performFindPanelAction:", QKeySequence(u"Ctrl+F"_s) },
        KeyEquivalentCase { "CreateQuotation",
                            "newQuotationFromSelection:", QKeySequence(u"Ctrl+H"_s) },
        KeyEquivalentCase { "AddCoding", "assignTags:", QKeySequence(u"Ctrl+J"_s) },
        KeyEquivalentCase { "AddLastUsedCodes", "assignTagsAgain:", QKeySequence(u"Ctrl+L"_s) },
        KeyEquivalentCase { "CodeInVivo", "assignTagInVivo:", QKeySequence(u"Ctrl+Shift+V"_s) }),
    [](const ::testing::TestParamInfo<KeyEquivalentCase> &info) {
        // Names the tests after their rows, as in Cases/MainMenuKeyEquivalent.IsTheUsualKey/Quit,
        // instead of numbering them.
        return std::string(info.param.name);
    });

// A key belongs to one item of the whole main menu, the editors' coding commands too.
TEST(MainMenu, NoTwoItemsShareAKey)
{
    Platform::Menu menu;
    VKTMainMenu::build(menu);
    // Maps each key to the title of the item that has it, so a clash can name both items.
    QHash<QKeySequence, QString> owners;
    // A std::function, because the lambda calls itself for submenus and a plain lambda has no name
    // to call.
    const std::function<void(const Platform::Menu *)> collect = [&](const Platform::Menu *m) {
        for (Platform::MenuItem *item : m->items()) {
            if (Platform::Menu *submenu = item->submenu())
                collect(submenu);
            const QKeySequence keys = item->shortcut();
            // Items without a key are passed over; otherwise the second of them would clash with
            // the first on the empty sequence.
            if (keys.isEmpty())
                continue;
            EXPECT_FALSE(owners.contains(keys))
                << keys.toString().toStdString() << ": " << owners.value(keys).toStdString()
                << " and " << item->title().toStdString();
            // Done after a clash too, so a third item with the same key is reported against the
            // second.
            owners.insert(keys, item->title());
        }
    };
    collect(&menu);
    // Shows that the walk really collected keys; an empty menu would pass the clash check.
    EXPECT_TRUE(owners.contains(QKeySequence(u"Ctrl+J"_s)));
}

// The Window menu lists the shown windows below its own items, sorted by title, the key one
// ticked; a sheet and a window left out of the list are not there, and choosing a window
// brings it forward as the key window.
TEST(MainMenu, WindowMenuListsTheShownWindowsAndBringsTheChosenOneForward)
{
    Platform::Menu menu;
    VKTMainMenu::build(menu);
    Platform::Menu *windowMenu = menu.items().at(7)->submenu();
    ASSERT_NE(windowMenu, nullptr);
    // Rebuilds the menu and returns what follows "Bring All to Front". If that title were missing,
    // indexOf() would give -1 and mid(0) the whole menu, which the comparisons below would catch.
    const auto listed = [&] {
        windowMenu->prepareItems();
        QStringList titles = titlesOf(windowMenu);
        const qsizetype bring = titles.indexOf(u"Bring All to Front"_s);
        return titles.mid(bring + 1);
    };
    // Taken before any window of this test exists, to show that the list adds nothing of its own
    // but perhaps a separator.
    const QStringList without = listed();

    Platform::Window beta;
    beta.setWindowTitle(u"Beta"_s);
    Platform::Window alpha;
    alpha.setWindowTitle(u"Alpha"_s);
    Platform::Window manager;
    manager.setWindowTitle(u"Alpha - Code Manager"_s);
    Platform::Window hidden;
    hidden.setWindowTitle(u"Progress"_s);
    // This window is shown like the others, so only the exclusion can keep it out of the list.
    hidden.setExcludedFromWindowsMenu(true);
    for (Platform::Window *window : { &beta, &alpha, &manager, &hidden })
        window->makeKeyAndOrderFront();
    // The loop made each window key in turn and ended with the excluded one, so Alpha is made key
    // again for the tick checked below.
    alpha.makeKeyAndOrderFront();
    // The window system reports the key window through events, so the change has to be waited for.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return Platform::Application::shared().keyWindow() == &alpha; }));

    EXPECT_TRUE(without.isEmpty() || without == QStringList { u"-"_s })
        << without.join(u", "_s).toStdString();
    // Beta was created and shown first but comes last, and "Alpha" sorts before the longer title
    // that begins with it.
    EXPECT_EQ(listed(), (QStringList { u"-"_s, u"Alpha"_s, u"Alpha - Code Manager"_s, u"Beta"_s }));

    // Looks the item up by title on each use instead of keeping a pointer, since rebuilding the
    // menu may replace its items.
    const auto itemTitled = [&](const QString &title) -> Platform::MenuItem * {
        for (Platform::MenuItem *item : windowMenu->items()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    };
    // Opening the menu runs the validation that sets the tick and the enabled state, so it comes
    // before the checks.
    openAndClose(windowMenu);
    ASSERT_NE(itemTitled(u"Alpha"_s), nullptr);
    EXPECT_EQ(itemTitled(u"Alpha"_s)->state(), Platform::ControlState::On);
    EXPECT_EQ(itemTitled(u"Beta"_s)->state(), Platform::ControlState::Off);
    ASSERT_TRUE(itemTitled(u"Beta"_s)->isEnabled());
    itemTitled(u"Beta"_s)->trigger();
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return Platform::Application::shared().keyWindow() == &beta; }));
    // The list runs from front to back, and value(0) gives null instead of failing when it is
    // empty.
    EXPECT_EQ(Platform::Application::shared().orderedWindows().value(0), &beta);

    beta.orderOut();
    EXPECT_EQ(listed(), (QStringList { u"-"_s, u"Alpha"_s, u"Alpha - Code Manager"_s }))
        << "a window put away leaves the list";
}

// The main menu in place before the library starts, as the application's launch does.
class MainMenuOverMenu
{
protected:
    MainMenuOverMenu()
    {
        VKTMainMenu::build(mainMenu);
        Platform::MainMenu::setMenu(&mainMenu);
    }
    // Runs before the menu member is destroyed, so the application is not left with a pointer to a
    // dead menu.
    ~MainMenuOverMenu() { Platform::MainMenu::setMenu(nullptr); }

    Platform::Menu mainMenu;
};

// The order of the bases matters: they are built left to right and destroyed in reverse, so the
// menu is in place before the library starts and stays until it has shut down.
class MainMenuLibrary : public ::testing::Test,
                        protected MainMenuOverMenu,
                        protected ShellUITest::LibraryWindowFixture
{
protected:
    Platform::Menu *openRecentMenu() const
    {
        // Relies on the position and the tag that the anchors test checks; nothing is tested for
        // null here.
        Platform::Menu *file = mainMenu.items().at(1)->submenu();
        return file->itemWithTag(VKTMainMenu::OpenRecentMenuItemTag)->submenu();
    }

    void openWithDisplay(VKTProjectProxy *proxy)
    {
        // A failed ASSERT leaves only this helper, so the calling test goes on and fails at its
        // own expectations.
        ASSERT_NE(proxy, nullptr);
        ASSERT_NE(VKTProjectOpening::openProjectController(*library, proxy, {}, true), nullptr);
    }
};

TEST_F(MainMenuLibrary, LibraryCommandsAreTheApplicationsNextResponderWhileTheLibraryRuns)
{
    ASSERT_TRUE(library) << error.debugDescription().toStdString();
    Platform::Application &app = Platform::Application::shared();
    EXPECT_EQ(app.nextResponder(), &VKTProjectLibraryCommands::shared());
    EXPECT_EQ(app.targetForAction(u"newProject:"_s), &VKTProjectLibraryCommands::shared());
    // The Open Recent item is wired to the controller's validation.
    Platform::Menu *file = mainMenu.items().at(1)->submenu();
    EXPECT_EQ(file->itemWithTag(VKTMainMenu::OpenRecentMenuItemTag)->selector(),
              u"_recentProjects:"_s);

    // The library is shut down here rather than by the fixture, whose destructor then finds it
    // stopped and skips that step.
    library->closeAll();
    ASSERT_TRUE(library->shutdown(&error));
    EXPECT_EQ(app.nextResponder(), nullptr);
}

TEST_F(MainMenuLibrary, OpenRecentListsTheProjectsMostRecentFirstThenClearMenu)
{
    ASSERT_TRUE(library) << error.debugDescription().toStdString();
    // Both projects get the same last-opened time, so their order in the menu has to come from the
    // two openings below.
    VKTProjectProxy *alpha = createProject(u"Alpha"_s);
    VKTProjectProxy *beta = createProject(u"Beta"_s);
    openWithDisplay(alpha);
    openWithDisplay(beta);

    Platform::Menu *recent = openRecentMenu();
    openAndClose(recent);

    EXPECT_EQ(titlesOf(recent), (QStringList { u"Beta"_s, u"Alpha"_s, u"-"_s, u"Clear Menu"_s }));
    const QList<Platform::MenuItem *> items = recent->items();
    // The tag is the position in the recent list: 0 for Beta, opened last, and 1 for Alpha.
    EXPECT_EQ(items.at(0)->tag(), 0);
    EXPECT_EQ(items.at(1)->tag(), 1);
    EXPECT_EQ(items.at(1)->selector(), u"openRecentProject:"_s);
    EXPECT_TRUE(items.constLast()->isEnabled());

    // Opening again rebuilds without doubling the entries.
    openAndClose(recent);
    EXPECT_EQ(titlesOf(recent), (QStringList { u"Beta"_s, u"Alpha"_s, u"-"_s, u"Clear Menu"_s }));

    // Triggers the item as a click would; the menu on screen changes only when it is opened again.
    recent->items().constLast()->trigger();
    EXPECT_TRUE(library->recentProjects().isEmpty());
    openAndClose(recent);
    // With no entries left the separator has to go too, leaving the one disabled item.
    EXPECT_EQ(titlesOf(recent), QStringList { u"Clear Menu"_s });
    EXPECT_FALSE(recent->items().constLast()->isEnabled());
}

TEST_F(MainMenuLibrary, ClearMenuIsDisabledWithoutRecentProjects)
{
    ASSERT_TRUE(library) << error.debugDescription().toStdString();
    Platform::Menu *recent = openRecentMenu();
    openAndClose(recent);

    EXPECT_EQ(titlesOf(recent), QStringList { u"Clear Menu"_s });
    EXPECT_FALSE(recent->items().constLast()->isEnabled());
}

TEST_F(MainMenuLibrary, RecentEntryOpensItsProjectAndClosesTheLibraryWindow)
{
    ASSERT_TRUE(library) << error.debugDescription().toStdString();
    VKTProjectOpening::install(*library); // the recent entries' opener
    VKTProjectProxy *alpha = createProject(u"Alpha"_s);
    VKTProjectProxy *beta = createProject(u"Beta"_s);
    openWithDisplay(alpha);
    openWithDisplay(beta);
    // Closes both projects but leaves the library running, so an open Alpha below can only come
    // from the menu entry.
    ASSERT_TRUE(library->closeAll());
    VKTProjectLibraryWindowController::showLibraryWindow();
    ASSERT_TRUE(window()->window()->isVisible());
    Platform::Menu *recent = openRecentMenu();
    // The entries are made when the menu opens, so this has to come before an item is taken by
    // index.
    openAndClose(recent);

    // The library window closes only while another main window shows; without this one the last
    // expectation would fail.
    showProjectWindowStandIn();
    recent->items().at(1)->trigger(); // "Alpha", the older one

    EXPECT_TRUE(isOpen(alpha));
    EXPECT_FALSE(isOpen(beta));
    EXPECT_FALSE(window()->window()->isVisible());
}

TEST_F(MainMenuLibrary, SwitchLibraryOpensTheWizardOnce)
{
    ASSERT_TRUE(library) << error.debugDescription().toStdString();
    Platform::Application &app = Platform::Application::shared();
    VKTProjectLibraryCommands &commands = VKTProjectLibraryCommands::shared();

    // No target is named, so the action has to find its receiver through the responder chain, as a
    // menu item's would.
    ASSERT_TRUE(app.sendAction(u"switchLibrary:"_s, nullptr, nullptr));
    // A QPointer turns null when its object is deleted, so the comparison below cannot match a
    // controller that is gone.
    QPointer<VKTSwitchLibraryWizardController> first = commands.switchLibraryController();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->wizardWindow()->isVisible());
    ASSERT_TRUE(app.sendAction(u"switchLibrary:"_s, nullptr, nullptr));

    EXPECT_EQ(commands.switchLibraryController(), first);
    // Catches a second controller that was created but not handed out, which the pointer
    // comparison would miss.
    EXPECT_EQ(commands.findChildren<VKTSwitchLibraryWizardController *>().size(), 1);
    // Closes the wizard so that its window does not stay up into the next test.
    first->wizardWindow()->closeWindow();
}

TEST_F(MainMenuLibrary, LibraryWindowShowsTheMainMenu)
{
    ASSERT_TRUE(library) << error.debugDescription().toStdString();
    VKTProjectLibraryWindowController::showLibraryWindow();
    Platform::Window *shown = window()->window();
    ASSERT_TRUE(shown->isVisible());

    EXPECT_TRUE(Platform::MainMenu::windowShowsMainMenu(shown));
    auto *button = shown->findChild<QToolButton *>(u"mainMenuButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // Compares the action pointers, so the button has to offer the very items of the main menu and
    // not copies with the same titles.
    EXPECT_EQ(button->menu()->actions(), mainMenu.actions());
}

// The library window has no menu bar: its menu button carries the main menu's key equivalents.
TEST_F(MainMenuLibrary, KeyEquivalentOfTheMainMenuWorksInTheLibraryWindow)
{
    ASSERT_TRUE(library) << error.debugDescription().toStdString();
    VKTProjectLibraryWindowController::showLibraryWindow();
    Platform::Window *shown = window()->window();
    shown->makeKeyAndOrderFront();
    // Shortcuts go to the active window, and activation arrives through events, hence the wait
    // that follows.
    shown->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return shown->isVisible() && QApplication::activeWindow() == shown; }));

    // Sent to the window handle and not to a widget, so the key takes the path of real input and
    // the shortcuts see it. Ctrl+W is the key of performClose:.
    QTest::keyClick(shown->windowHandle(), Qt::Key_W, Qt::ControlModifier); // Close

    EXPECT_FALSE(shown->isVisible());
}

} // namespace
