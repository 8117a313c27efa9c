// The documents, quotations, codes, memos and networks tabs of the project window of a project
// opened from the library window: each lists its own kind, its search field narrows the list by
// name, its selection reaches the window's inspector, and what is chosen opens through the
// window (a document as its editor tab).

#include "LibraryWindowFixture.h"

#include "Common/NSString+VKTAdditions.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/VKTEditor.h"
#include "InterfaceUI/Views/Export/VKTExcelExportAccessoryView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntityBrowserWindowController.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTConstants.h"

#include <QMenuBar>
#include <QTest>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace ShellUITest;

namespace {

// Drives a real project window: entities are put straight into the project's managed object
// context, and the navigators are then watched while events are processed until they show the
// expected state. A test first calls openAlphasWindow, which sets the project and projectWindow
// that the other helpers dereference without a check. It then makes entities with insert,
// textDocument and quotationIn, reaches a tab through navigatorOf and compares its rows with
// lists. It ends with closeDiscarding, because the entities made are never saved by the tests. The
// constructor and destructor set and reset static registrations and a user default that would
// otherwise outlive the test.
class EntityNavigatorsInProjectWindow : public ::testing::Test, public LibraryWindowFixture
{
protected:
    EntityNavigatorsInProjectWindow()
    {
        // The hooks and controllers are installed through static calls, so they have to be in
        // place before a test body opens the project. openAlphasWindow relies on the project
        // coming up as a VKTWindowedProjectController whose window is a
        // VKTProjectWindowController.
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        VKTWindowedProjectController::install();
        VKTProjectWindowController::install();
        VKTEditorsUI::install();
        // The plain comment editor: these windows need no web page for the comment pane and
        // the navigator's comment.
        VKTCommentInspector::setEditorFactory({});
        // The documents made here have no stored text table: the editor makes one.
        Platform::UserDefaults::standardUserDefaults().setBool(
            true, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
    }
    ~EntityNavigatorsInProjectWindow() override
    {
        // Writes an explicit false instead of removing the key, so the constructor's true does not
        // reach tests that run later with the same defaults.
        Platform::UserDefaults::standardUserDefaults().setBool(
            false, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
        // Static registrations outlive the fixture object. Empty ones replace them here, and the
        // next fixture's constructor runs the installs again.
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTEditorAreas::registerMemoEditorMaker({});
        VKTProjectController::setMaker({});
    }

    // Returns false when the project has no windowed controller, when it has any number of windows
    // other than one, when that window is of another class, or when it does not become active in
    // time. Callers assert the result, since project and projectWindow are used unchecked
    // afterwards.
    bool openAlphasWindow()
    {
        project = openAlpha();
        VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
        if (!windowed || windowed->projectWindowControllers().size() != 1)
            return false;
        projectWindow = dynamic_cast<VKTProjectWindowController *>(
            windowed->projectWindowControllers().first());
        if (!projectWindow)
            return false;
        Platform::Window *window = projectWindow->window();
        window->show();
        window->activateWindow();
        // Activation arrives as an event from the window system, not as part of activateWindow, so
        // it has to be awaited. The tests later send keys and set first responders, which depend
        // on this window being the active one.
        return TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); });
    }

    // The left column's navigator of \a entityType, shown, with its list loaded.
    VKTEntityNavigatorArea *navigatorOf(qint64 entityType)
    {
        // Goes by the entity type of the navigator's results, not by tab position or title. Areas
        // that are not entity navigators, such as the project navigator, fail the cast and are
        // skipped.
        for (VKTArea *area : projectWindow->leftContainerArea()->areas()) {
            auto *navigator = qobject_cast<VKTEntityNavigatorArea *>(area);
            if (!navigator || qint64(navigator->resultType().entityType) != entityType)
                continue;
            // The tab is shown before the wait, whose condition also allows for an entitiesArea
            // that does not exist yet. A timeout gives null, just as a missing tab does, so
            // callers assert the pointer.
            navigator->makeAreaVisible();
            if (!TavrelTest::processEventsUntil([navigator] {
                    return navigator->entitiesArea()
                        && !navigator->entitiesArea()->isLoadingEntities();
                }))
                return nullptr;
            return navigator;
        }
        return nullptr;
    }

    // Works for a model class that has insertInManagedObjectContext, setName and setProject.
    // Processing the pending changes at once lets the context announce the new entity without a
    // save, so lists that are already loaded can pick it up.
    template<class T> T *insert(const QString &name)
    {
        auto *entity = T::insertInManagedObjectContext(project->managedObjectContext().get());
        entity->setName(name);
        entity->setProject(project->project());
        project->managedObjectContext()->processPendingChanges();
        return entity;
    }
    // A text document that its editor can open.
    VKTDocument *textDocument(const QString &name, quint64 number)
    {
        const auto context = project->managedObjectContext();
        auto *document = insert<VKTDocument>(name);
        // The number drives the order in the documents tab: "Interview" with 2 is inserted first,
        // yet it is listed after "Field notes" with 1.
        document->setNumberValue(number);
        document->setRendererType(VKTRendererTypeText);
        auto *medium = VKTMedium::insertInManagedObjectContext(context.get());
        medium->setName(name);
        // The content handle is created in the library's context, reached from the project's one,
        // while the document, medium and layer live in the project's context. Keep the two apart
        // when changing this.
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s.toUtf8(),
            QString(), u"com.tavrel.qhtml2"_s,
            VKTModel::libraryManagedObjectContext(context.get()).get()));
        document->setMedium(medium);
        auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        // Remembers the layer so that quotationIn can attach quotations to this document later.
        layers.insert(document, layer);
        context->processPendingChanges();
        return document;
    }
    // The document has to come from textDocument: for another one layers.value yields null and the
    // quotation gets no layer. Unlike insert, this sets no project on the entity; its tie to the
    // document runs through the layer.
    VKTQuotation *quotationIn(VKTDocument *document, const QString &name, quint64 number)
    {
        auto *quotation
            = VKTQuotation::insertInManagedObjectContext(project->managedObjectContext().get());
        quotation->setName(name);
        quotation->setNumberValue(number);
        quotation->setLocator(QByteArray(61, '\x01'));
        quotation->setLayer(layers.value(document));
        project->managedObjectContext()->processPendingChanges();
        return quotation;
    }

    static QStringList namesOf(const QList<VKTEntity *> &entities)
    {
        QStringList names;
        // Reads the name by key, so one helper serves a mixed list of entity kinds through their
        // base class. The result keeps the list's order.
        for (VKTEntity *entity : entities)
            names.append(entity->valueForKey(u"name"_s).toString());
        return names;
    }
    // Waits until \a navigator lists \a names, in this order.
    static bool lists(VKTEntityNavigatorArea *navigator, const QStringList &names)
    {
        // Loading state and names are tested together on each pass, since a list can still hold
        // its old rows while it reloads. The comparison is exact: a wrong order, an extra row or a
        // missing one keeps it waiting until it times out and returns false.
        return TavrelTest::processEventsUntil([&] {
            return !navigator->entitiesArea()->isLoadingEntities()
                && namesOf(navigator->entities()) == names;
        });
    }

    bool closeDiscarding()
    {
        // The unsaved entities would otherwise raise the close question. Answering it in code
        // keeps the test from waiting for a user, and discarding drops what the test inserted.
        project->setCloseQuestion(
            [](const QString &) { return VKTProjectController::CloseAnswerDiscard; });
        return library->closeAll();
    }

    std::shared_ptr<VKTProjectController> project;
    // Not owned: openAlphasWindow takes it from the controller's window list, and it is null until
    // then.
    VKTProjectWindowController *projectWindow = nullptr;
    // Filled by textDocument and read by quotationIn. Both key and value are unowned pointers to
    // objects in the project's context.
    QHash<VKTDocument *, VKTLayer *> layers;
};

// A bare item that carries nothing but a selector, enough to ask a validator about an action
// without building a menu. SortItem below extends it with a sender.
struct SelectorItem : Platform::UserInterfaceItem
{
    explicit SelectorItem(const QString &selector)
        : selector(selector)
    { }
    QString action() const override { return selector; }
    QString selector;
};

TEST_F(EntityNavigatorsInProjectWindow, EachTabListsItsKindAndTheSearchNarrowsByName)
{
    ASSERT_TRUE(openAlphasWindow());
    // Documents and quotations are inserted in the reverse of their numbers, so a list that kept
    // insertion order would fail the comparison.
    VKTDocument *interview = textDocument(u"Interview"_s, 2);
    textDocument(u"Field notes"_s, 1);
    quotationIn(interview, u"Opening"_s, 2);
    quotationIn(interview, u"Closing"_s, 1);
    // Kept in a variable because the search part selects it later. "Emotion" and "Remote" both
    // contain "emo" and "Anger" does not, which is what the narrowing relies on.
    VKTTag *emotion = insert<VKTTag>(u"Emotion"_s);
    insert<VKTTag>(u"Anger"_s);
    insert<VKTTag>(u"Remote"_s);
    insert<VKTMemo>(u"Method notes"_s);
    insert<VKTNetwork>(u"Overview"_s);

    struct Case
    {
        qint64 entityType;
        const char *title;
        const char *placeholder;
        const char *empty;
        const char *metrics;
        // Given before 44 is subtracted: the documents tab is expected to have a top inset of -22
        // - 44 = -66, the others -21 - 44 = -65.
        double insetTop;
        QStringList names;
        const char *sortedBy;
    };
    // The order of the rows matters, because the case at index i is compared with the tab at i +
    // 1.
    const Case cases[] = {
        { 3,
          "Documents",
          "Search Documents",
          "No Documents",
          "VKTEntityNavigatorArea Document",
          -22,
          { u"Field notes"_s, u"Interview"_s },
          "number" },
        { 6,
          "Quotations",
          "Search Quotations",
          "No Quotations",
          "VKTEntityNavigatorArea Quotation",
          -21,
          { u"Closing"_s, u"Opening"_s },
          "number" },
        { 8,
          "Codes",
          "Search Codes",
          "No Codes",
          "VKTEntityNavigatorArea Tag",
          -21,
          { u"Anger"_s, u"Emotion"_s, u"Remote"_s },
          "name" },
        { 7,
          "Memos",
          "Search Memos",
          "No Memos",
          "VKTEntityNavigatorArea Memo",
          -21,
          { u"Method notes"_s },
          "name" },
        { 12,
          "Networks",
          "Search Networks",
          "No Networks",
          "VKTEntityNavigatorArea Network",
          -21,
          { u"Overview"_s },
          "name" },
    };
    // The tabs follow the project navigator, in this order.
    const QList<VKTArea *> tabs = projectWindow->leftContainerArea()->areas();
    for (qsizetype index = 0; index < qsizetype(std::size(cases)); ++index) {
        const Case &c = cases[index];
        SCOPED_TRACE(c.title);
        // Stops the test before at(index + 1) could run past the end. The last case has index 4,
        // so at least six tabs are needed.
        ASSERT_GT(tabs.size(), index + 1);
        EXPECT_EQ(tabs.at(index + 1)->title(), QString::fromUtf8(c.title));
        VKTEntityNavigatorArea *navigator = navigatorOf(c.entityType);
        ASSERT_TRUE(navigator);
        EXPECT_EQ(navigator->areaIdentifier(), QString::fromUtf8(c.title));
        EXPECT_EQ(navigator->delegate(), projectWindow);
        EXPECT_EQ(navigator->vkt_nameForMetrics(), QString::fromUtf8(c.metrics));
        EXPECT_FALSE(navigator->titleImage().isNull());
        EXPECT_EQ(navigator->searchField()->placeholderText(), QString::fromUtf8(c.placeholder));
        EXPECT_EQ(navigator->entitiesArea()->placeholderString(), QString::fromUtf8(c.empty));
        EXPECT_EQ(navigator->entitiesArea()->placeholderEdgeInsets().top, c.insetTop - 44);
        EXPECT_EQ(navigator->entitiesArea()->viewMode(), 1u) << "compact";
        // The string_view makes this a comparison of text; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(navigator->sortByColumn(),
                  std::string_view(c.sortedBy) == "number" ? VKTTableColumnNumber
                                                           : VKTTableColumnName);
        EXPECT_TRUE(lists(navigator, c.names))
            << namesOf(navigator->entities()).join(u", "_s).toStdString();
        // The window's sort menu sorts the shown navigator.
        Platform::MenuItem sortBy(u"Sort By"_s, u"sortBy:"_s);
        // The submenu starts empty. Validating the sort item is what fills it, so the two entries
        // checked below are the window's work.
        auto submenu = std::make_unique<Platform::Menu>();
        sortBy.setSubmenu(submenu.get());
        struct SortItem : SelectorItem
        {
            using SelectorItem::SelectorItem;
            // The window gets at the menu item, and through it the submenu to fill, by way of the
            // sender, which a plain SelectorItem does not supply.
            QObject *senderObject() override { return menuItem; }
            Platform::MenuItem *menuItem = nullptr;
        } sortItem(u"sortBy:"_s);
        sortItem.menuItem = &sortBy;
        EXPECT_TRUE(projectWindow->validateUserInterfaceItem(sortItem));
        ASSERT_EQ(submenu->items().size(), 2);
        // The first entry stands for sorting by number, so it must be ticked for documents and
        // quotations and unticked for codes, memos and networks.
        EXPECT_EQ(submenu->items().at(0)->state() == Platform::ControlState::On,
                  navigator->sortByColumn() == VKTTableColumnNumber);
    }

    // Typing narrows the codes to the names that hold the text, in any case; clearing brings
    // them back.
    VKTEntityNavigatorArea *codes = navigatorOf(8);
    ASSERT_TRUE(codes);
    codes->searchField()->setFocus();
    // Upper case input tests that case is ignored, and the matches cover both positions: "Emotion"
    // holds the text at its start, "Remote" in its middle.
    QTest::keyClicks(codes->searchField(), u"EMO"_s);
    EXPECT_EQ(codes->searchString(), u"EMO"_s);
    EXPECT_TRUE(lists(codes, { u"Emotion"_s, u"Remote"_s }))
        << namesOf(codes->entities()).join(u", "_s).toStdString();
    EXPECT_EQ(codes->stateDataForRestoration()->value(u"SearchString"_s).toString(), u"EMO"_s);
    // Return in the field searches; it does not choose (open) the selected code.
    codes->setSelectedEntities({ emotion });
    auto *windowed = VKTWindowedProjectController::from(project.get());
    // Counted before Return is pressed, so that a window opened for the selected code would show
    // up as a difference.
    const qsizetype windows = windowed->windowControllers().size();
    QTest::keyClick(codes->searchField(), Qt::Key_Return);
    // Something that must not happen cannot be awaited with a condition. This gives the event loop
    // a short while in which a wrongly opened window could appear.
    QTest::qWait(50);
    EXPECT_EQ(windowed->windowControllers().size(), windows);
    codes->searchField()->clearSearch();
    EXPECT_TRUE(lists(codes, { u"Anger"_s, u"Emotion"_s, u"Remote"_s }));

    // The window's sort menu item sorts the shown navigator by its column.
    Platform::MenuItem byNumber(u"Number"_s, u"sortEntitiesBy:"_s);
    // The column travels as the item's represented object, so the one sortEntitiesBy: action can
    // serve different columns.
    byNumber.setRepresentedObject(VKTTableColumnNumber);
    // Reaches the codes because navigatorOf(8) was the last call to bring a tab to the front.
    projectWindow->sortEntitiesBy(&byNumber);
    EXPECT_EQ(codes->sortByColumn(), VKTTableColumnNumber);
    EXPECT_EQ(codes->sortButton()->property("faceImage").toString(),
              u"VKTSortNumberAscendingTemplate"_s);

    ASSERT_TRUE(closeDiscarding());
}

// The Code Manager shows the main menu as its bar, and its Tools > Code Tree, validated as the
// menu opens while the manager is key, follows the manager's selection as the "Code Tree" of its
// context menu does: enabled with codes selected, off with none.
TEST_F(EntityNavigatorsInProjectWindow, TheMainMenusCodeTreeFollowsTheCodeManagersSelection)
{
    Platform::Menu mainMenu;
    auto *tools = new Platform::Menu(u"Tools"_s);
    Platform::MenuItem *tree = tools->addItemWithTitle(u"Code Tree"_s, u"openTagTree:"_s);
    mainMenu.addSubmenu(tools);
    // The menu is in place before the manager is opened, and the manager's bar is later expected
    // to contain this very Tools menu.
    Platform::MainMenu::setMenu(&mainMenu);
    ASSERT_TRUE(openAlphasWindow());
    auto *anger = insert<VKTTag>(u"Anger"_s);
    auto *remote = insert<VKTTag>(u"Remote"_s);

    auto *windowed = VKTWindowedProjectController::from(project.get());
    // The action hands back no window, so the manager is found afterwards by its class among the
    // controller's windows.
    windowed->performAction(u"openTagBrowser:"_s, nullptr);
    VKTEntityBrowserWindowController *manager = nullptr;
    for (VKTWindowController *controller : windowed->windowControllers()) {
        if (auto *browser = dynamic_cast<VKTEntityBrowserWindowController *>(controller))
            manager = browser;
    }
    ASSERT_NE(manager, nullptr);
    Platform::Window *window = manager->window();
    window->makeKeyAndOrderFront();
    // Waits for three things at once: the manager is key, its list exists and has finished
    // loading, and both codes are in it. Selecting earlier could address rows that are not there
    // yet.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return Platform::Application::shared().keyWindow() == window && manager->entitiesArea()
            && !manager->entitiesArea()->isLoadingEntities()
            && manager->entitiesArea()->entities().size() == 2;
    }));
    QMenuBar *bar = Platform::MainMenu::menuBarOfWindow(window);
    ASSERT_NE(bar, nullptr) << "the manager shows the main menu";
    EXPECT_TRUE(bar->actions().contains(tools->menuAction()));

    struct Case
    {
        const char *name;
        QList<VKTEntity *> selected;
        bool enabled;
    };
    // The empty selection comes last on purpose for this check: the item has been enabled by the
    // two cases before it, so finding it off shows that it was validated anew.
    for (const Case &c :
         { Case { "a code", { anger }, true }, Case { "two codes", { anger, remote }, true },
           Case { "none", {}, false } }) {
        manager->entitiesArea()->setSelectedEntities(c.selected);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return manager->entitiesArea()->selectedEntities() == c.selected; }));
        // Stands in for the user opening the menu: the signal sets off validation without a popup
        // on screen. The matching aboutToHide ends the cycle before the next case.
        Q_EMIT tools->aboutToShow();
        EXPECT_EQ(tree->isEnabled(), c.enabled) << c.name;
        Q_EMIT tools->aboutToHide();
    }
    window->orderOut();
    // mainMenu is a local object, so it has to be withdrawn as the application's menu before it
    // goes out of scope.
    Platform::MainMenu::setMenu(nullptr);
    ASSERT_TRUE(closeDiscarding());
}

TEST_F(EntityNavigatorsInProjectWindow, TheSelectionReachesTheInspectorAndReturnOpensTheDocument)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocument(u"Interview"_s, 1);
    VKTEntityNavigatorArea *documents = navigatorOf(3);
    ASSERT_TRUE(documents);
    // The document must be in the loaded list before its row can be looked up below.
    ASSERT_TRUE(lists(documents, { u"Interview"_s }));

    // With one document in the list, a single selection is also a full one. Selecting it therefore
    // flips both answers: select all goes from enabled to disabled, delete from disabled to
    // enabled.
    SelectorItem selectAll(u"selectAll:"_s);
    SelectorItem remove(u"delete:"_s);
    EXPECT_TRUE(documents->validateUserInterfaceItem(selectAll));
    EXPECT_FALSE(documents->validateUserInterfaceItem(remove)) << "nothing selected";

    // Selecting with the list in focus: the window's inspector shows the document.
    VKTTableView *table = documents->entitiesArea()->tableView();
    projectWindow->window()->makeFirstResponder(table);
    table->selectRowIndexes(
        Platform::IndexSet(documents->entitiesArea()->rowsForEntities({ document }).firstIndex()),
        false);
    EXPECT_EQ(documents->selectedEntities(), QList<VKTEntity *>({ document }));
    EXPECT_FALSE(documents->validateUserInterfaceItem(selectAll)) << "every entity selected";
    EXPECT_TRUE(documents->validateUserInterfaceItem(remove));
    auto *inspector = qobject_cast<VKTInspectorArea *>(projectWindow->inspectorArea());
    ASSERT_TRUE(inspector);
    // The selection reaches the inspector through event processing, so its content is awaited. The
    // size is tested first because first() needs a non-empty list.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return inspector->inspectedObjects().size() == 1
            && inspector->inspectedObjects().first().object() == document;
    }));

    // Return in the list opens the document as the window's active editor tab.
    QTest::keyClick(table, Qt::Key_Return);
    // Until the editor has opened, the active work area may be something else, in which case the
    // cast gives null and the wait goes on.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        auto *editor = dynamic_cast<VKTDocumentEditor *>(projectWindow->activeWorkArea());
        return editor && editor->document() == document;
    }));
    // Looking the document up must lead to the same area object that is active, not to a second
    // editor for it.
    EXPECT_EQ(projectWindow->areaForDocument(document), projectWindow->activeWorkArea());

    ASSERT_TRUE(closeDiscarding());
}

// The save panels shown: the proposed name and the rows the accessory was given; each one is
// cancelled.
class SavePanelsShown : public Platform::FilePanelPresenter
{
public:
    // Registers itself for the lifetime of the object and is removed by the destructor, so a local
    // variable covers exactly one test.
    SavePanelsShown() { Platform::SavePanel::setPresenter(this); }
    ~SavePanelsShown() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        const auto *accessory
            = qobject_cast<const VKTExcelExportAccessoryView *>(panel.accessoryView());
        // A panel without the Excel accessory is recorded with 0 rows, which matches no expected
        // count and so fails the comparison.
        shown.append({ panel.nameFieldStringValue(), accessory ? accessory->numberOfRows() : 0 });
        return Platform::ModalResponseCancel;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        // A sheet is answered on the spot: done is called before beginSheet returns, and the panel
        // is recorded the same way as a modal one.
        done(runModal(panel));
    }
    QList<std::pair<QString, quint64>> shown;
};

// File > Export Code List... as the menu sends it, with the list of each navigator in focus: the
// navigator answers it, enabled; the codes' one offers the codes its list shows, every other
// one all the project's codes, each under "<project> - Code List".
TEST_F(EntityNavigatorsInProjectWindow, ExportCodeListWorksFromEveryNavigator)
{
    ASSERT_TRUE(openAlphasWindow());
    textDocument(u"Interview"_s, 1);
    insert<VKTMemo>(u"Method notes"_s);
    for (const QString &name : { u"Anger"_s, u"Emotion"_s, u"Remote"_s })
        insert<VKTTag>(name);
    SavePanelsShown panels;
    // The expected name goes through the same file system conversion, so the comparison also holds
    // for a project name with characters that the conversion changes.
    const QString proposed = VKTAdditions::vkt_filesystemCompatibleString(project->project()->name()
                                                                          + u" - Code List"_s);

    struct Case
    {
        qint64 entityType;
        const char *search;
        QStringList listed;
        quint64 rows;
    };
    // The counts include the header row: three codes give 3 + 1 = 4, and the two codes left by
    // "EMO" give 2 + 1 = 3. The documents and memos cases expect 4 although each of those lists
    // has a single row.
    const Case cases[] = {
        { 3, "", { u"Interview"_s }, 4 },
        { 7, "", { u"Method notes"_s }, 4 },
        { 8, "EMO", { u"Emotion"_s, u"Remote"_s }, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entityType);
        VKTEntityNavigatorArea *navigator = navigatorOf(c.entityType);
        ASSERT_TRUE(navigator);
        // An empty search text means that the navigator's search is left untouched.
        if (*c.search)
            navigator->setSearchString(QString::fromUtf8(c.search));
        ASSERT_TRUE(lists(navigator, c.listed))
            << namesOf(navigator->entities()).join(u", "_s).toStdString();
        // The action's target is looked up from the focused view, so the list must be first
        // responder for this navigator to be the one that answers.
        projectWindow->window()->makeFirstResponder(navigator->entitiesArea()->tableView());
        EXPECT_EQ(Platform::Application::shared().targetForAction(u"exportCodeList:"_s), navigator);

        Platform::MenuItem item(u"Export Code List\u2026"_s, u"exportCodeList:"_s);
        Platform::ActionItem validated(&item);
        EXPECT_TRUE(Platform::UserInterfaceValidation::validate(validated));
        // The recorder lives through all the cases and keeps adding to its list, so each case
        // expects one panel more than it started with: 1, 2 and then 3.
        const qsizetype before = panels.shown.size();
        item.trigger();
        // Has to be an assertion that stops the test, since last() below needs at least one
        // recorded panel.
        ASSERT_TRUE(
            TavrelTest::processEventsUntil([&] { return panels.shown.size() == before + 1; }));
        EXPECT_EQ(panels.shown.last().first, proposed);
        EXPECT_EQ(panels.shown.last().second, c.rows) << "the header and a row per code offered";
    }
    ASSERT_TRUE(closeDiscarding());
}

} // namespace
