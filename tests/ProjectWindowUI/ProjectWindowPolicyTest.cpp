// The project window's answers to its area host (pruning, the ad hoc network question, drops,
// dragging out, hovering side bars), its toolbar and the editor section of the main menu that
// follow the active editor, its commands' validation, and the code and memo quotation windows.

#include "ProjectWindowFixture.h"

#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "ProjectControllerUI/VKTMainMenuAnchors.h"
#include "ProjectWindowUI/VKTEntitiesWindowController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QToolBar>

using namespace Qt::StringLiterals;
using namespace ProjectWindowTest;

namespace {

class ProjectWindowPolicy : public ProjectWindowFixture
{
};

// A bare command for validateUserInterfaceItem: a selector, and a sender for commands whose
// validation also works on the menu item behind them, as sortBy: does.
class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString selector, QObject *sender = nullptr)
        : selector(std::move(selector))
        , sender(sender)
    { }
    QString action() const override { return selector; }
    QObject *senderObject() override { return sender; }
    QString selector;
    QObject *sender;
};

QStringList identifiers(const QList<Platform::ToolbarItem *> &items)
{
    QStringList list;
    for (Platform::ToolbarItem *item : items)
        list.append(item->itemIdentifier());
    return list;
}

} // namespace

// Asks the policy about single areas first, then lets the host prune the real tree, so that the
// answers and their effect are both covered.
TEST_F(ProjectWindowPolicy, PruningNeverTakesAFixedColumnOrTheOnlyChildOfOne)
{
    VKTAreaHost *host = controller->areaHost();
    VKTTabArea *editors = firstTabArea();
    struct Case
    {
        const char *name;
        VKTArea *area;
        bool prunable;
    };
    // Checked before any editor is opened, while the primary area still has a single tab area and
    // each side column a single child.
    const Case single[] = {
        { "left column", controller->leftArea(), false },
        { "right column", controller->rightArea(), false },
        { "primary area", controller->primaryArea(), false },
        { "the left column's only child", controller->leftContainerArea(), false },
        { "the inspector, the right column's only child", controller->inspectorArea(), false },
        { "the primary area's only tab area", editors, false },
    };
    for (const Case &row : single)
        EXPECT_EQ(controller->shouldPruneArea(host, row.area), row.prunable) << row.name;

    // Opening B at side 1 of A's editor splits the primary area. With two children there, either
    // may go, so the same kind of tab area that was refused above is now prunable.
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(document(u"A"_s)));
    controller->openDocument(document(u"B"_s), editor, 1);
    ASSERT_GT(controller->primaryArea()->areas().size(), 1);
    EXPECT_TRUE(controller->shouldPruneArea(host, controller->primaryArea()->areas().first()))
        << "one of two children of the primary area";
    // Pruning may reduce the primary area again but must leave something in it, and each side
    // column keeps its one child.
    host->pruneUnnecessaryAreas();
    EXPECT_EQ(controller->leftArea()->areas().size(), 1);
    EXPECT_EQ(controller->rightArea()->areas().size(), 1);
    EXPECT_FALSE(controller->primaryArea()->areas().isEmpty());
}

// Each row closes a changed ad hoc network through its tab area and answers the alert by script;
// the last part shows that without changes no alert comes.
TEST_F(ProjectWindowPolicy, AChangedAdHocNetworkAsksReturnSavesAndEscapeDeletes)
{
    Alerts alerts;
    QList<VKTNetwork *> deleted;
    // The deleter only records, so the network entity stays alive and its flags can still be read
    // after the row that deletes.
    VKTProjectWindowController::setNetworkDeleter(
        [&](VKTProjectWindowController *, VKTNetwork *network) { deleted.append(network); });
    struct Case
    {
        const char *name;
        int answer;
        bool closes;
        bool adHocAfter;
        bool deletedAfter;
    };
    // The answer is an index into the alert's buttons: 0 is the delete button, 1 the save button,
    // and 7 matches neither, which stands for an alert that ended without a choice.
    const Case cases[] = {
        { "Return: close and save network", 1, true, false, false },
        { "Escape: close and delete network", 0, true, true, true },
        { "any other ending keeps the editor", 7, false, true, false },
    };
    for (const Case &row : cases) {
        deleted.clear();
        VKTNetwork *net = network(u"Ad hoc"_s);
        net->setAdHocValue(true);
        // Both flags are needed for the question: the network at the end of the test is ad hoc but
        // not dirty and closes without one.
        net->setDirtyValue(true);
        auto *editor = qobject_cast<VKTArea *>(controller->openNetwork(net));
        ASSERT_NE(editor, nullptr);
        alerts.answers = { row.answer };
        // The alerts add up over the rows, so each row counts from its own start and expects
        // exactly one more.
        const qsizetype before = alerts.shown.size();
        qobject_cast<VKTTabArea *>(editor->parentArea())->closeArea(editor);
        ASSERT_EQ(alerts.shown.size(), before + 1) << row.name;
        const Alerts::Shown &asked = alerts.shown.last();
        EXPECT_EQ(asked.message, u"Delete Ad Hoc Network \"Ad hoc\"?"_s);
        EXPECT_EQ(asked.buttons,
                  QStringList({ u"Close and delete network"_s, u"Close and save network"_s }));
        // The keys stand in button order: Escape belongs to button 0 and Return to button 1, so
        // the first button is not the one Return presses.
        EXPECT_EQ(asked.keys, QStringList({ u"\x1b"_s, u"\r"_s }))
            << "Escape deletes, Return saves";
        // The editor may be gone after closing; its pointer is only compared with the list here,
        // not followed.
        EXPECT_EQ(firstTabArea()->areas().contains(editor), !row.closes) << row.name;
        // Saving clears the ad hoc flag and so turns the network into a lasting one. The delete
        // row keeps the flag, because the recording deleter changes nothing.
        EXPECT_EQ(net->adHocValue(), row.adHocAfter) << row.name;
        EXPECT_EQ(deleted.contains(net), row.deletedAfter) << row.name;
        // The row with answer 7 leaves its editor open. Once the dirty flag is cleared, the second
        // close asks nothing, so the next row starts without a leftover editor or alert.
        if (!row.closes) {
            net->setDirtyValue(false);
            qobject_cast<VKTTabArea *>(editor->parentArea())->closeArea(editor);
        }
    }
    // The deleter captures the local list by reference, so it has to be removed before the test
    // returns.
    VKTProjectWindowController::setNetworkDeleter({});

    VKTNetwork *unchanged = network(u"Unchanged"_s);
    unchanged->setAdHocValue(true);
    auto *editor = qobject_cast<VKTArea *>(controller->openNetwork(unchanged));
    const qsizetype before = alerts.shown.size();
    EXPECT_TRUE(controller->shouldCloseArea(controller->areaHost(), editor));
    EXPECT_EQ(alerts.shown.size(), before) << "an unchanged ad hoc network closes without asking";
}

// Both windows belong to one project controller, but their documents belong to two projects, so a
// refusal can come from the kind of area, the target or the document's project.
TEST_F(ProjectWindowPolicy,
       DropsKeepNavigatorsInTheSideColumnsAndEditorsOfThisProjectInThePrimaryArea)
{
    auto *own = VKTProject::insertInManagedObjectContext(stores.project());
    auto *foreign = VKTProject::insertInManagedObjectContext(stores.project());
    controller->setProject(own);
    VKTDocument *mine = document(u"Mine"_s);
    mine->setProject(own);
    VKTDocument *theirs = document(u"Theirs"_s);
    theirs->setProject(foreign);
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(mine));
    // A second window is needed for drags that cross windows; its editors are made by the same
    // makers as those of the first.
    VKTProjectWindowController *other = makeWindow();
    other->setProject(own);
    auto *sameProject = qobject_cast<VKTArea *>(other->openDocument(document(u"Also mine"_s)));
    // The document was made inside the call above and is reached through its editor. The cast
    // holds because the fixture's maker builds a DocumentEditor for each text document.
    static_cast<DocumentEditor *>(sameProject)->document()->setProject(own);
    auto *otherProject = qobject_cast<VKTArea *>(other->openDocument(theirs));
    auto *otherMemo = qobject_cast<VKTArea *>(other->openMemo(memo(u"Memo"_s)));
    VKTArea *navigator = controller->navigatorAreas().at(1);
    VKTAreaHost *host = controller->areaHost();

    struct Case
    {
        const char *name;
        VKTArea *dragged;
        VKTArea *target;
        VKTAreaSide side;
        bool allowed;
    };
    // A navigator may go to either side column but not to the primary area or the tab area it is
    // already in. An editor is held to the primary area, and one from another window has to be a
    // document of this project.
    const Case cases[] = {
        { "navigator into the inspector column", navigator, controller->rightArea(), 4, true },
        { "navigator beside the inspector", navigator, controller->inspectorArea(), 1, true },
        { "navigator back into the left column", navigator, controller->leftArea(), 4, true },
        { "navigator into the primary area", navigator, firstTabArea(), 4, false },
        { "navigator onto its own tab area", navigator, controller->leftContainerArea(), 4, false },
        { "editor beside its tab area", editor, firstTabArea(), 3, true },
        { "editor into the primary area", editor, controller->primaryArea(), 4, true },
        { "editor into a side column", editor, controller->leftContainerArea(), 4, false },
        { "document of this project from another window", sameProject, firstTabArea(), 4, true },
        { "document of another project", otherProject, firstTabArea(), 4, false },
        { "memo from another window", otherMemo, firstTabArea(), 4, false },
    };
    // Only the policy is asked and nothing is moved, so the rows do not affect each other and can
    // stand in any order.
    for (const Case &row : cases)
        EXPECT_EQ(controller->shouldDragAreaAtArea(host, row.dragged, row.target, row.side),
                  row.allowed)
            << row.name;
}

// The editor itself moves to the new window rather than being made again, which the pointer
// comparisons below check.
TEST_F(ProjectWindowPolicy, ATabDraggedOutOpensAProjectWindowWithCollapsedColumnsAndNoJumpBar)
{
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(document(u"Out"_s)));
    const qsizetype before = project->projectWindowControllers().size();
    controller->didDragAreaToLeaveAtRect(controller->areaHost(), editor,
                                         Platform::Rect(QRectF(300, 200, 500, 400)));
    ASSERT_EQ(project->projectWindowControllers().size(), before + 1);
    // The new window is the last in the project's list. The test did not make it with makeWindow,
    // so the fixture's destructor finds it through that list instead of madeWindows.
    auto *made
        = dynamic_cast<VKTProjectWindowController *>(project->projectWindowControllers().last());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->mainArea()->isAreaCollapsed(made->leftArea()));
    EXPECT_TRUE(made->mainArea()->isAreaCollapsed(made->rightArea()));
    EXPECT_TRUE(made->isJumpBarHidden());
    EXPECT_EQ(made->activeWorkArea(), editor);
    EXPECT_EQ(VKTProjectWindowController::findFirstTabAreaInArea(made->primaryArea())->areas(),
              QList<VKTArea *>({ editor }));
    // The old window must let go of the editor: if it still held it as active, two windows would
    // answer for one area.
    EXPECT_EQ(controller->activeWorkArea(), nullptr);
}

// Hovering works only on a collapsed column, so the test collapses the left one first and checks
// at the end that an open column is not hovered.
TEST_F(ProjectWindowPolicy, TheHoveringNavigatorsHideASecondAfterThePointerLeftTheButton)
{
    controller->showWindow(nullptr);
    controller->jumpBarDidChangeShowsLeftSidebar(false);
    ASSERT_TRUE(controller->mainArea()->isAreaCollapsed(controller->leftArea()));
    controller->jumpBarDidEnterLeftSidebarButton();
    EXPECT_EQ(controller->areaHost()->hoverArea(), controller->leftArea());
    controller->jumpBarDidExitLeftSidebarButton();
    // No events have run since the pointer left, so a delayed hiding cannot have happened yet.
    EXPECT_EQ(controller->areaHost()->hoverArea(), controller->leftArea()) << "not at once";
    // The limit of three seconds leaves room beyond the one second of the delay, so a slow machine
    // does not fail the test.
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return controller->areaHost()->hoverArea() == nullptr; },
        std::chrono::milliseconds(3000)));

    controller->jumpBarDidChangeShowsLeftSidebar(true);
    controller->jumpBarDidEnterLeftSidebarButton();
    EXPECT_EQ(controller->areaHost()->hoverArea(), nullptr) << "nothing while not collapsed";
}

// --- Toolbar and menus ---

TEST_F(ProjectWindowPolicy, TheNewEntityPullDownHasSixEntriesOrSevenWithTextEditing)
{
    // The flag adds one entry at index 2, between the others, so the entries after it move down by
    // one: 6 become 7.
    Platform::Menu plain;
    VKTProjectWindowController::fillNewEntityMenu(plain, false);
    EXPECT_EQ(plain.items().size(), 6);
    Platform::Menu withText;
    VKTProjectWindowController::fillNewEntityMenu(withText, true);
    ASSERT_EQ(withText.items().size(), 7);
    EXPECT_EQ(withText.items().at(2)->title(), u"New Text Document"_s);
    EXPECT_EQ(withText.items().at(2)->selector(), u"newTextDocument:"_s);
}

// Built by the tests themselves and opened with openEditorArea, so it does not pass through the
// fixture's makers or their counts.
class ToolbarEditor : public DocumentEditor
{
public:
    ToolbarEditor(VKTDocument *document, const QStringList &items, const QStringList &menu)
        : DocumentEditor(document)
    {
        QList<Platform::ToolbarItem *> toolbar;
        for (const QString &identifier : items)
            toolbar.append(new Platform::ToolbarItem(identifier, this));
        setToolbarItems(toolbar);
        QList<Platform::MenuItem *> menuItems;
        for (const QString &title : menu) {
            auto *item = new Platform::MenuItem(title, u"editorCommand:"_s);
            // The editor is the parent, so the item belongs to it and not to the menu that shows
            // it for a while.
            item->setParent(this);
            menuItems.append(item);
        }
        setMenuItems(menuItems);
    }
};

// The window's own items frame those of the editor: from new-entity and undoRedoGroup, an editor
// with a and b gives new-entity, a, b, undoRedoGroup.
TEST_F(ProjectWindowPolicy, TheActiveEditorsToolbarItemsStandBeforeTheWindowsLastItem)
{
    const QStringList own = identifiers(controller->toolbar()->items());
    EXPECT_EQ(own, QStringList({ u"new-entity"_s, u"undoRedoGroup"_s }));
    auto *first = new ToolbarEditor(document(u"One"_s), { u"a"_s, u"b"_s }, {});
    controller->openEditorArea(first);
    EXPECT_EQ(identifiers(controller->toolbar()->items()),
              QStringList({ u"new-entity"_s, u"a"_s, u"b"_s, u"undoRedoGroup"_s }));
    // Opening the second editor makes it the active one, so a and b have to leave before c comes
    // in; otherwise the items of both would stand side by side.
    auto *second = new ToolbarEditor(document(u"Two"_s), { u"c"_s }, {});
    controller->openEditorArea(second);
    EXPECT_EQ(identifiers(controller->toolbar()->items()),
              QStringList({ u"new-entity"_s, u"c"_s, u"undoRedoGroup"_s }));
    // Without an active area the toolbar must match the list taken at the start, in order as well
    // as content.
    controller->selectActiveArea(nullptr);
    EXPECT_EQ(identifiers(controller->toolbar()->items()), own);
    EXPECT_EQ(first->toolbarItems().size(), 2) << "the editor's items survive";
    EXPECT_NE(controller->newEntityToolbarItem()->view(), nullptr);
}

// Uses a small main menu with one Edit menu, in which two tagged marker items enclose the place
// for the editor's items.
TEST_F(ProjectWindowPolicy, TheEditorSectionOfTheMenuHoldsTheActiveEditorsItemsOnly)
{
    Platform::Menu mainMenu;
    auto *edit = new Platform::Menu(u"Edit"_s);
    edit->addItem(new Platform::MenuItem(u"Undo"_s, u"undo:"_s));
    auto *start = new Platform::MenuItem(u"start"_s, QString());
    start->setTag(VKTMainMenu::EditorItemsStartMarkerTag);
    edit->addItem(start);
    auto *end = new Platform::MenuItem(u"end"_s, QString());
    end->setTag(VKTMainMenu::EditorItemsEndMarkerTag);
    edit->addItem(end);
    // The tag goes on the item that holds the Edit menu; the markers inside the menu carry tags of
    // their own.
    mainMenu.addSubmenu(edit)->setTag(VKTMainMenu::EditorMenuItemTag);
    Platform::MainMenu::setMenu(&mainMenu);
    controller->showWindow(nullptr);
    controller->window()->makeKeyWindow();
    // The main menu is shared by all windows, so the test waits until this one is key before it
    // expects its editor's items there.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return controller->window()->isKeyWindow(); }));

    // Collects the titles between the markers: for Undo, start, Bold, Italic, end it begins at
    // index 2 and stops at the end marker, giving Bold and Italic. Undo, before the start marker,
    // is never counted.
    const auto section = [&] {
        QStringList titles;
        const QList<Platform::MenuItem *> items = edit->items();
        for (int i = edit->indexOfItemWithTag(VKTMainMenu::EditorItemsStartMarkerTag) + 1;
             i < items.size() && items.at(i)->tag() != VKTMainMenu::EditorItemsEndMarkerTag; ++i)
            titles.append(items.at(i)->title());
        return titles;
    };
    controller->updateMenuItems();
    EXPECT_TRUE(section().isEmpty());
    // The start marker shows only while the section has items, so an empty section leaves no trace
    // of it in the menu.
    EXPECT_FALSE(start->isVisible());

    controller->openEditorArea(
        new ToolbarEditor(document(u"One"_s), {}, { u"Bold"_s, u"Italic"_s }));
    EXPECT_EQ(section(), QStringList({ u"Bold"_s, u"Italic"_s }));
    EXPECT_TRUE(start->isVisible());
    controller->openEditorArea(new ToolbarEditor(document(u"Two"_s), {}, { u"Zoom"_s }));
    EXPECT_EQ(section(), QStringList({ u"Zoom"_s }));
    controller->selectActiveArea(nullptr);
    EXPECT_TRUE(section().isEmpty());
    EXPECT_FALSE(start->isVisible());
    // The menu is a local object, so the global pointer to it has to be cleared before the test
    // returns and the fixture takes its windows down.
    Platform::MainMenu::setMenu(nullptr);
}

// Goes from no editor to one and then two, because closing a tab needs one editor and moving a tab
// to a new window needs another that stays behind.
TEST_F(ProjectWindowPolicy, CommandsThatNeedEditorsAreDisabledOrBeepWithout)
{
    Beeps beeps;
    controller->showWindow(nullptr);
    controller->window()->makeKeyWindow();
    // The result is not asserted, since a test environment may never give the window the focus;
    // the check of the move command below allows for both.
    TavrelTest::processEventsUntil([&] { return controller->window()->isKeyWindow(); });
    Item close(u"performClose:"_s);
    Item move(u"moveCurrentTabToNewWindow:"_s);
    EXPECT_FALSE(controller->validateUserInterfaceItem(close));
    // Calling the command directly, past its disabled state, has to beep instead of closing the
    // window.
    controller->performClose(nullptr);
    EXPECT_EQ(beeps.count, 1) << "closing the tab without an editor beeps";

    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(document(u"A"_s)));
    EXPECT_TRUE(controller->validateUserInterfaceItem(close));
    EXPECT_FALSE(controller->validateUserInterfaceItem(move)) << "one editor in the window";
    controller->openDocument(document(u"B"_s), editor, 3);
    // With two editors the command depends only on whether the window is key, so the expectation
    // is read from the window instead of being fixed to true.
    EXPECT_EQ(controller->validateUserInterfaceItem(move), controller->window()->isKeyWindow());

    Platform::MenuItem sort(u"Sort By"_s, u"sortBy:"_s);
    // An item does not own its submenu.
    auto submenuOwner = std::make_unique<Platform::Menu>();
    Platform::Menu *submenu = submenuOwner.get();
    submenu->addItem(new Platform::MenuItem(u"old"_s, u"sortEntitiesBy:"_s));
    sort.setSubmenu(submenu);
    // The sender leads the validation to the menu item and from there to its submenu, which it
    // refills; the entry named old must not survive that.
    Item sortItem(u"sortBy:"_s, &sort);
    EXPECT_FALSE(controller->validateUserInterfaceItem(sortItem))
        << "the project navigator (the selected tab) does not sort";
    EXPECT_TRUE(submenu->items().isEmpty());
}

// --- Entity windows ---

TEST_F(ProjectWindowPolicy, OneCodeQuotationsWindowFollowsTheCodeItShows)
{
    auto *a = VKTTag::insertInManagedObjectContext(stores.project());
    a->setName(u"A"_s);
    auto *b = VKTTag::insertInManagedObjectContext(stores.project());
    b->setName(u"B"_s);
    // The first opening creates the window. The project controller has no store, so the loop below
    // hands the window the context of the test's stores.
    project->openTag(a);
    for (VKTWindowController *registered : project->windowControllers())
        if (auto *window = qobject_cast<VKTTagQuotationsWindowController *>(registered))
            window->setManagedObjectContext(std::shared_ptr<VKTManagedObjectContext>(
                stores.project(), [](VKTManagedObjectContext *) {}));
    project->openTag(b);
    // Opening B must reuse the window made for A, so exactly one is found and it now shows B.
    QList<VKTTagQuotationsWindowController *> windows;
    for (VKTWindowController *registered : project->windowControllers())
        if (auto *window = qobject_cast<VKTTagQuotationsWindowController *>(registered))
            windows.append(window);
    ASSERT_EQ(windows.size(), 1);
    VKTTagQuotationsWindowController *window = windows.first();
    EXPECT_EQ(window->tag(), b);
    EXPECT_EQ(window->window()->windowTitle(), u"Quotations of Code B"_s);
    EXPECT_EQ(window->window()->level(), Platform::WindowLevel::Floating);
    ASSERT_NE(window->filterQueryTerm(), nullptr);
    EXPECT_EQ(window->filterQueryTerm()->operation(), 13u);
    // The filter has to be rebuilt along with the title; a term still pointing at A would list the
    // wrong quotations under B's name.
    ASSERT_EQ(window->filterQueryTerm()->subTerms().size(), 1);
    EXPECT_EQ(window->filterQueryTerm()->subTerms().first()->entity(), b);

    b->setName(u"Bee"_s);
    // The context reports changes when it processes them, so the rename reaches the title only
    // after this call.
    stores.project()->processPendingChanges();
    EXPECT_EQ(window->window()->windowTitle(), u"Quotations of Code Bee"_s);

    // Closed with its code, the window leaves the project and goes, its context with it.
    const QPointer<Platform::Window> shown = window->window();
    const QPointer<VKTTagQuotationsWindowController> guard(window);
    stores.project()->deleteObject(b);
    stores.project()->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !shown || !shown->isVisible(); }));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        // Plain event processing outside a running event loop does not deliver deferred deletions,
        // so they are sent explicitly on each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }));
    for (VKTWindowController *registered : project->windowControllers())
        EXPECT_EQ(qobject_cast<VKTTagQuotationsWindowController *>(registered), nullptr);
}

// Escape in the window, wherever the focus is in it, closes it.
TEST_F(ProjectWindowPolicy, EscapeClosesACodeWindow)
{
    auto *code = VKTTag::insertInManagedObjectContext(stores.project());
    code->setName(u"A"_s);
    project->openTag(code);
    VKTTagQuotationsWindowController *window = nullptr;
    for (VKTWindowController *registered : project->windowControllers())
        if (auto *found = qobject_cast<VKTTagQuotationsWindowController *>(registered))
            window = found;
    ASSERT_NE(window, nullptr);
    const QPointer<Platform::Window> shown = window->window();
    shown->makeKeyAndOrderFront();
    ASSERT_TRUE(shown->isVisible());
    // The key goes to the widget with the focus, or to the window itself when none has it. It is
    // sent directly, so the test does not depend on the system's keyboard focus.
    QWidget *target = shown->focusWidget() ? shown->focusWidget() : shown.data();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &escape);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !shown || !shown->isVisible(); }));
}

// The window grows with what its list needs, on a later turn, and never shrinks by itself.
TEST_F(ProjectWindowPolicy, ACodeWindowGrowsWithItsListsMinimumSizeAndNeverShrinks)
{
    auto *code = VKTTag::insertInManagedObjectContext(stores.project());
    code->setName(u"A"_s);
    project->openTag(code);
    VKTTagQuotationsWindowController *window = nullptr;
    for (VKTWindowController *registered : project->windowControllers())
        if (auto *found = qobject_cast<VKTTagQuotationsWindowController *>(registered))
            window = found;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->entitiesArea(), nullptr);
    Platform::Window *shown = window->window();
    const QSize before = shown->size();
    // Larger than the window in both directions: a window of 400 by 300 would have to reach 550 by
    // 400.
    const QSize needed = before + QSize(150, 100);

    // The list's area only states its need; the window takes it over later, hence the waiting
    // below instead of a check at once.
    window->entitiesArea()->setMinSize(QSizeF(needed));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return shown->width() >= needed.width() && shown->height() >= needed.height();
    })) << shown->width()
        << " x " << shown->height();
    EXPECT_EQ(shown->minimumSize(), needed);

    window->entitiesArea()->setMinSize(QSizeF(before));
    // The lower minimum arriving proves that the later turn has run; only then does an unchanged
    // window size show that it does not shrink.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return shown->minimumSize() == before; }));
    EXPECT_GE(shown->width(), needed.width()) << "the window kept its size";
    EXPECT_GE(shown->height(), needed.height());
}

// Closing is finished only on a later pass, so the same code can be opened again in between. The
// test covers that case, then a completed close, then the closing of the project.
TEST_F(ProjectWindowPolicy, ACodeWindowReopenedBeforeTheLateCloseNoticeStaysAndGoesWithTheProject)
{
    auto *a = VKTTag::insertInManagedObjectContext(stores.project());
    a->setName(u"A"_s);
    const auto codeWindow = [&]() -> VKTTagQuotationsWindowController * {
        for (VKTWindowController *registered : project->windowControllers())
            if (auto *window = qobject_cast<VKTTagQuotationsWindowController *>(registered))
                return window;
        return nullptr;
    };
    // True once the condition holds, false when half a second has passed without it. Where false
    // is expected, the wait has to run out in full to show that nothing was deleted.
    const auto deferredDeletes = [](const auto &gone) {
        return TavrelTest::processEventsUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return gone();
            },
            std::chrono::milliseconds(500));
    };
    project->openTag(a);
    const QPointer<VKTTagQuotationsWindowController> first(codeWindow());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->window()->isVisible());

    // Closed and opened again on the same pass: the late notice finds it shown and keeps it.
    first->window()->performClose();
    project->openTag(a);
    EXPECT_FALSE(deferredDeletes([&] { return first.isNull(); }));
    ASSERT_TRUE(first);
    // The same controller has to be registered still; a new one would mean that the reopened
    // window had been replaced.
    EXPECT_EQ(codeWindow(), first.data());
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_EQ(first->projectController(), project->projectController());

    // Closed for good: the next opening makes a new one.
    first->window()->performClose();
    EXPECT_TRUE(deferredDeletes([&] { return first.isNull(); }));
    // The finished close also has to take the controller out of the project's list, or the next
    // opening would find one that is gone.
    EXPECT_EQ(codeWindow(), nullptr);
    project->openTag(a);
    const QPointer<VKTTagQuotationsWindowController> second(codeWindow());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->window()->isVisible());

    // The project's closing lets every window go first, then closes them.
    project->closeWindows(VKTProjectController::WindowClosing::Deferred);
    EXPECT_TRUE(deferredDeletes([&] { return second.isNull(); }));
}

TEST_F(ProjectWindowPolicy, ACodeWindowShownAsASheetEndsTheSheetAndStaysTheProjects)
{
    auto *a = VKTTag::insertInManagedObjectContext(stores.project());
    a->setName(u"A"_s);
    project->openTag(a);
    // Guarded, because the end of the test waits for the controller's deletion and must not keep a
    // dangling pointer.
    QPointer<VKTTagQuotationsWindowController> window;
    for (VKTWindowController *registered : project->windowControllers())
        if (auto *found = qobject_cast<VKTTagQuotationsWindowController *>(registered))
            window = found;
    ASSERT_TRUE(window);
    // Opening the code has already shown the window by itself, so it is taken off the screen
    // before it is attached as a sheet.
    window->window()->orderOut();
    controller->window()->beginSheet(window->window());
    ASSERT_EQ(window->window()->sheetParent(), controller->window());

    // Escape ends the sheet: the window is ordered out, not closed, and its controller stays.
    window->cancelOperation(nullptr);
    EXPECT_EQ(controller->window()->attachedSheet(), nullptr);
    EXPECT_FALSE(window->window()->isVisible());
    const auto deleted = [&] {
        return TavrelTest::processEventsUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return window.isNull();
            },
            std::chrono::milliseconds(500));
    };
    // The wait has to run out: a hidden window that was not closed keeps its controller, and the
    // project keeps it registered.
    EXPECT_FALSE(deleted());
    ASSERT_TRUE(window);
    EXPECT_TRUE(project->windowControllers().contains(window.data()));

    // The project's closing takes it along, hidden as it is.
    project->closeWindows(VKTProjectController::WindowClosing::Deferred);
    EXPECT_TRUE(deleted());
}

// The title for the user and the name for metrics are checked separately, because they can differ:
// type 14 is shown as Transcripts but counted as Synchro Lists.
TEST_F(ProjectWindowPolicy, EntityWindowTitlesFollowTheResultType)
{
    struct Case
    {
        VKTResultType type;
        const char *title;
        const char *metrics;
    };
    // The first number picks the kind and decides which other one is filled in: the second for 11,
    // the third for 9, the fourth for 10, none for 6, 14 and 15. For 11, a second number of 12
    // gives Network Groups, while 6 gives plain Groups.
    const Case cases[] = {
        { { 6, 0, 0, 0 }, "Quotations", "VKTEntitiesWindowController Quotations" },
        { { 9, 0, 3, 0 },
          "Code Quotation Links",
          "VKTEntitiesWindowController Code Quotation Links" },
        { { 10, 0, 0, 7 },
          "Memo Memo Relations",
          "VKTEntitiesWindowController Memo Memo Relations" },
        { { 11, 12, 0, 0 }, "Network Groups", "VKTEntitiesWindowController Network Groups" },
        { { 11, 6, 0, 0 }, "Groups", "VKTEntitiesWindowController Groups" },
        { { 14, 0, 0, 0 }, "Transcripts", "VKTEntitiesWindowController Synchro Lists" },
        { { 15, 0, 0, 0 }, "Timestamps", "VKTEntitiesWindowController Synchro Entries" },
    };
    for (const Case &row : cases) {
        EXPECT_EQ(VKTEntitiesWindowController::titleForResultType(row.type),
                  QString::fromLatin1(row.title));
        EXPECT_EQ(VKTEntitiesWindowController::metricsNameForResultType(row.type),
                  QString::fromLatin1(row.metrics));
    }
}
