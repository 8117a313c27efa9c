// The manager window over a real project opened headless: what each kind assembles, the list
// of codes narrowed by the search field, the selection made before the list loaded, the
// inspector and highlights following the selection, Backspace deleting the selection, the
// project's rename retitling the window, and the saved state coming back (a query that does
// not validate is dropped with its warning).

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "../QueryEditorsUI/FilterEditorUser.h"
#include "Actions/VKTAction.h"
#include "Areas/VKTSplitArea.h"
#include "EntityLists/VKTInfoSheet.h"
#include "EntityListsUI/VKTEntityFilterArea.h"
#include "EntityListsUI/VKTEntityGroupShuttleArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntityBrowserWindowController.h"
#include "NavigatorsUI/VKTEntityGroupBrowserWindowController.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "ProjectControllerUI/VKTProjectSheets.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTConstants.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The warnings logged while it lives.
class ManagerWarnings
{
public:
    // Installs the recording handler in place of the current one and keeps the old one for the
    // destructor. The list is cleared first because it is static and outlives each object, so
    // lines from an earlier recorder would otherwise still answer contains().
    ManagerWarnings()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                // Debug, info and critical messages are dropped, and while this handler is
                // installed the earlier one sees nothing, so warnings are recorded and not
                // printed.
                if (type == QtWarningMsg)
                    lines().append(message);
            });
    }
    ~ManagerWarnings() { qInstallMessageHandler(m_previous); }
    bool contains(const QString &text) const
    {
        return std::any_of(lines().cbegin(), lines().cend(),
                           [&text](const QString &line) { return line.contains(text); });
    }

private:
    // The list is static because qInstallMessageHandler takes a plain function pointer: the lambda
    // can capture nothing and so cannot reach a member. Two recorders alive at once would
    // therefore share one list, and the second would empty it.
    static QStringList &lines()
    {
        static QStringList logged;
        return logged;
    }
    QtMessageHandler m_previous = nullptr;
};

// Stands in for the system beep so that a refused command can be counted. Tests read count before
// and after a call instead of expecting an absolute number, since earlier steps of the same test
// may have beeped.
class ManagerBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// The smallest item a window can validate: it carries a selector and nothing else. It serves where
// the enabled state is enough; tests that also check the tool tip wrap a real QAction in a
// Platform::ActionItem, which gives validation somewhere to write the text.
struct ManagerCommand : Platform::UserInterfaceItem
{
    explicit ManagerCommand(const QString &selector)
        : selector(selector)
    { }
    QString action() const override { return selector; }
    QString selector;
};

// An action that succeeds without touching anything. The recording exports hand it out so that a
// window asking for an export gets a real action to run, while the test looks at the request that
// led to it.
class DoNothingAction : public VKTAction
{
public:
    QString className() const override { return u"DoNothingAction"_s; }
    VKTActionResultPtr performWithContext(VKTActionContext &) override
    {
        return VKTActionResult::success();
    }
    VKTActionResultPtr finishSuccessfully(bool, VKTActionContext &) override
    {
        return VKTActionResult::success();
    }
};

// Records what the windows export and report while it is installed.
class RecordingExports : public VKTManagerExports
{
public:
    // The request is copied into the list, so a test can read it after the window's own request
    // object has gone.
    VKTActionPtr entitiesExportAction(const VKTManagerListRequest &request) override
    {
        exported.append(request);
        return std::make_shared<DoNothingAction>();
    }
    // No workbook comes out of the do-nothing action, so null is the answer for whichever action
    // is passed.
    std::shared_ptr<VKTExcelExport> workbookOfAction(const VKTActionPtr &) override
    {
        return nullptr;
    }
    // Answers from the reports flag, which a test can flip while the exports are installed to see
    // the report command disabled on its own.
    bool canShowReports() const override { return reports; }
    void showReportSheet(VKTWindowController *, const VKTManagerListRequest &request,
                         Platform::Window *) override
    {
        reported.append(request);
    }

    bool reports = true;
    QList<VKTManagerListRequest> exported;
    QList<VKTManagerListRequest> reported;
};

// Keeps a recorder installed for the length of a scope. The exports are global to the process, so
// the destructor must take them out again: tests that expect the unavailable tool tip rely on
// nothing being installed when they start.
class InstalledExports
{
public:
    InstalledExports()
        : exports(std::make_shared<RecordingExports>())
    {
        VKTManagerExports::install(exports);
    }
    ~InstalledExports() { VKTManagerExports::install(nullptr); }
    // Shared with the installation, so the recorded requests can still be read after a test has
    // uninstalled the exports itself.
    std::shared_ptr<RecordingExports> exports;
};

// An add-user sheet that adds the user named \a name at once, while it is installed.
class AddingUserSheets : public VKTProjectSheets
{
public:
    // Only the add-user half does any work. The rename, change-user and password members are there
    // because the interface asks for them; their makers return null and their show methods return
    // without calling back.
    explicit AddingUserSheets(QString name)
        : name(std::move(name))
    { }
    VKTWindowController *makeRenameProjectSheet() override { return nullptr; }
    void showRenameProjectSheet(VKTWindowController *, VKTProjectProxy *,
                                Platform::Window *) override
    { }
    VKTWindowController *makeChangeUserSheet() override { return nullptr; }
    void showChangeUserSheet(VKTWindowController *, VKTProject *, Platform::Window *) override { }
    void showSetPasswordSheet(const QUuid &, const QByteArray &, Platform::Window *,
                              std::function<void(bool, const QString &)>) override
    { }
    VKTWindowController *makeAddUserSheet() override
    {
        ++made;
        // The cast chooses the constructor that takes a window, since a bare nullptr could fit
        // more than one. The controller has no window of its own, which is enough here because
        // showAddUserSheet ignores it.
        return new VKTWindowController(static_cast<Platform::Window *>(nullptr));
    }
    // Plays the whole sheet in one synchronous call: it inserts the user, names it, and lets the
    // context process the insertion before done is told. By the time done runs, the new user is a
    // named object whose changes have been announced.
    void showAddUserSheet(VKTWindowController *, VKTProject *project, Platform::Window *,
                          std::function<void(VKTUser *)> done) override
    {
        auto *user = VKTUser::insertInManagedObjectContext(project->managedObjectContext());
        user->setName(name);
        project->managedObjectContext()->processPendingChanges();
        done(user);
    }

    QString name;
    int made = 0;
};

// Gives each test a freshly opened project, a counter for beeps and a place to own its managers.
// The members are declared in the order they depend on each other, so that on destruction the
// managers go first and the fixture holding the project goes last.
class EntityBrowserWindowTest : public ::testing::Test
{
protected:
    // The model hooks go in before the project is opened, so the objects it loads already find
    // them. The assertion at the end is fatal, and googletest does not run the test body after a
    // fatal failure here, so tests may use controller without checking it.
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        Platform::Application::shared().setBeepSink(&beeps);
        // The tests count on this project holding three codes: indexes 0 to 2 of codes() are used
        // throughout, and list sizes such as 3, then 1 after deleting two, follow from it.
        controller = fixture.openSavedProject(3);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        for (const auto &manager : managers) {
            // Asked first because window() loads the window when there is none yet; a manager that
            // never got that far must not build one during teardown.
            if (manager->isWindowLoaded())
                manager->window()->hide();
        }
        // The managers are destroyed while the beep sink, the controller and the project still
        // exist. The sink is taken out of the shared application afterwards, because beeps dies
        // with the fixture and the application does not.
        managers.clear();
        Platform::Application::shared().setBeepSink(nullptr);
    }

    // Builds a manager in the order loading needs: type, project, context and project controller
    // first, then window(), which assembles the areas from them. With show false the areas exist
    // but nothing appears on screen. The returned pointer is borrowed: managers owns the object
    // until teardown or until a test pops it, and later calls may grow the vector without moving
    // the controller itself.
    VKTEntityBrowserWindowController *open(const VKTResultType &type, bool show = true)
    {
        auto manager = std::make_unique<VKTEntityBrowserWindowController>();
        manager->setResultType(type);
        manager->setProject(controller->project());
        manager->setManagedObjectContext(controller->managedObjectContext());
        manager->setProjectController(controller);
        manager->window();
        if (show)
            manager->showWindow(nullptr);
        managers.push_back(std::move(manager));
        return managers.back().get();
    }
    // Runs the event loop until the list has finished loading and reports whether that happened in
    // time. A manager without a list counts as not loaded. The result has to be checked by the
    // caller, as nothing is asserted here.
    static bool loaded(VKTEntityBrowserWindowController *manager)
    {
        return TavrelTest::processEventsUntil([manager] {
            return manager->entitiesArea() && !manager->entitiesArea()->isLoadingEntities();
        });
    }
    static QStringList names(VKTEntityBrowserWindowController *manager)
    {
        QStringList shown;
        for (VKTEntity *entity : manager->entitiesArea()->entities())
            shown.append(entity->name());
        // Sorted so that a comparison does not depend on the order or the grouping in which the
        // list shows its rows.
        shown.sort();
        return shown;
    }
    // The project's codes by name.
    QList<VKTTag *> codes() const
    {
        QList<VKTTag *> all;
        Platform::Error error;
        // Reads the codes from the context rather than from any window, so tests can compare a
        // list with what the project really holds. Objects marked deleted are left out, which is
        // how a test sees the count fall from 3 to 1 straight after a deletion.
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(), u"Tag"_s, {}, {}, &error))
            if (auto *tag = dynamic_cast<VKTTag *>(object); tag && !tag->isDeleted())
                all.append(tag);
        // Sorting by name makes the indexes stable: all.at(0) is the same code on every call as
        // long as no code is renamed, added or deleted.
        std::sort(all.begin(), all.end(),
                  [](VKTTag *a, VKTTag *b) { return a->name() < b->name(); });
        return all;
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    ManagerBeeps beeps;
    std::vector<std::unique_ptr<VKTEntityBrowserWindowController>> managers;
};

} // namespace

TEST_F(EntityBrowserWindowTest, EachKindAssemblesItsAreasAndTexts)
{
    // One row per kind of manager. rootChildren also tells whether there is a side area: 3 means
    // there is one, 2 means there is not, and the loop derives its toggleFilter expectations from
    // that number.
    struct Case
    {
        VKTResultType type;
        qsizetype rootChildren;
        qsizetype mainChildren;
        QString title;
        QString metrics;
        QString addToolTip;
        bool addEnabled;
    };
    const QString project = controller->project()->name();
    // The user row expects Add to be disabled because no project sheets are installed in this
    // test; with sheets installed the same command is enabled, as the test that adds a user shows.
    const Case cases[] = {
        { VKTResultTypeWithEntityType(8), 3, 5, u"%1 - Code Manager"_s.arg(project),
          u"VKTEntityBrowserWindowController Code"_s, u"Add Code"_s, true },
        { VKTResultTypeWithEntityType(4), 2, 4, u"%1 - User Manager"_s.arg(project),
          u"VKTEntityBrowserWindowController User"_s, u"Add User"_s, false },
        { VKTResultTypeWithRelationType(1), 2, 4, u"%1 - Code Code Relation Manager"_s.arg(project),
          u"VKTEntityBrowserWindowController Code Code Relation"_s, u"Add Relation"_s, true },
        { VKTResultTypeWithLinkType(1), 3, 4, u"%1 - Code Code Link Manager"_s.arg(project),
          u"VKTEntityBrowserWindowController Code Code Link"_s, u"Add Link"_s, false },
        { VKTResultTypeWithRelationType(2), 2, 4,
          u"%1 - Quotation Quotation Relation Manager"_s.arg(project),
          u"VKTEntityBrowserWindowController Quotation Quotation Relation"_s, u"Add Relation"_s,
          true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The window is assembled but not shown, since the areas, texts and validation checked
        // below do not need it on screen.
        VKTEntityBrowserWindowController *manager = open(c.type, false);
        EXPECT_EQ(manager->area()->areas().size(), c.rootChildren);
        EXPECT_EQ(manager->mainArea()->areas().size(), c.mainChildren);
        EXPECT_EQ(manager->window()->windowTitle(), c.title);
        EXPECT_EQ(manager->vkt_nameForMetrics(), c.metrics);
        EXPECT_EQ(manager->addEntityControl()->toolTip(), c.addToolTip);
        ManagerCommand add(u"addEntity:"_s);
        EXPECT_EQ(manager->validateUserInterfaceItem(add), c.addEnabled);
        // Without a side area the filter toggle is disabled and beeps.
        ManagerCommand toggle(u"toggleFilter:"_s);
        const bool hasSide = c.rootChildren == 3;
        EXPECT_EQ(manager->validateUserInterfaceItem(toggle), hasSide);
        // Counted per row because beeps accumulate over the loop. For the user row, with 2 root
        // children, toggleFilter() must add exactly one beep; for the code row, with 3, it is not
        // called at all.
        const int before = beeps.count;
        if (!hasSide) {
            manager->toggleFilter();
            EXPECT_EQ(beeps.count, before + 1);
        }
        // The editors start hidden: no global filters, no side selection, no active query.
        EXPECT_TRUE(manager->mainArea()->isAreaCollapsed(manager->queryEditorArea()));
        EXPECT_TRUE(manager->mainArea()->isAreaCollapsed(manager->localFilterEditorArea()));
    }
    // Without the exports installed: disabled, however full the list, saying why.
    QAction exportAction;
    Platform::ActionItem::configure(&exportAction, u"export:"_s);
    Platform::ActionItem exportList(&exportAction);
    // The first row opened the code manager, and open() appends in order, so front() is that
    // manager. A real QAction is used because validation has to leave its explanation in the tool
    // tip read on the next line.
    EXPECT_FALSE(managers.front()->validateUserInterfaceItem(exportList));
    EXPECT_EQ(exportAction.toolTip(), VKTManagerExports::unavailableToolTip());
}

TEST_F(EntityBrowserWindowTest, TheCodeManagerListsFiltersAndSelectsForItsInspector)
{
    // Selected before the list has loaded: applied once it has.
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(8));
    const QList<VKTTag *> all = codes();
    ASSERT_EQ(all.size(), 3);
    // Called straight after opening, when the list may still be loading, so the manager has to
    // hold on to the choice. The middle code is taken so that a list which simply selects its
    // first row would not pass.
    manager->selectEntityList({ all.at(1) });
    ASSERT_TRUE(loaded(manager));
    EXPECT_EQ(names(manager).size(), 3);
    // Polled separately from loading, as the selection may be applied in a later turn of the event
    // loop than the one that ends the load.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return manager->entitiesArea()->selectedEntities() == QList<VKTEntity *> { all.at(1) };
    }));
    const std::optional<VKTSelectionList> selection = manager->activeSelection();
    ASSERT_TRUE(selection && selection->size() == 1);
    EXPECT_EQ(selection->first().object(), all.at(1)) << "the inspector's source";

    // Return in the search field commits the text's name test, ignoring case, as the query.
    const QString wanted = all.at(0)->name();
    // The name is typed in capitals, so the list can come down to this one code only if the
    // comparison ignores case.
    manager->searchField()->setText(wanted.toUpper());
    QTest::keyClick(manager->searchField(), Qt::Key_Return);
    ASSERT_TRUE(manager->isQueryActive());
    // With no local filter in force the list is given the query's own term object, not a copy or a
    // wrapper, so the two pointers are equal.
    EXPECT_EQ(manager->entitiesArea()->filterQueryTerm(), manager->queryTerm());
    EXPECT_TRUE(manager->searchField()->text().isEmpty());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loaded(manager) && names(manager) == QStringList { wanted }; }));
    // Return in the empty field previews nothing; switched off, the query filters nothing.
    QTest::keyClick(manager->searchField(), Qt::Key_Return);
    EXPECT_EQ(manager->suggestionQueryTerm(), nullptr);
    // Switching off keeps the query in the manager but withdraws it from the list. It also clears
    // the way for the group below: with the query still on, the list would be narrowed by both.
    manager->toggleQuery();
    EXPECT_EQ(manager->entitiesArea()->filterQueryTerm(), nullptr);

    // A group selected in the side area narrows the list to its members: its own filter term,
    // shown in the local editor.
    auto *group
        = VKTEntityGroup::insertInManagedObjectContext(controller->managedObjectContext().get());
    group->setName(u"Theme"_s);
    group->setItemEntityTypeValue(8);
    group->setProject(controller->project());
    group->setIncludedTags({ all.at(2) });
    // The context announces the new group only once its pending changes are processed; the side
    // area learns of it that way and lists it in a later turn, hence the wait that follows.
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return manager->entityFilterArea()->entities().contains(group); }));
    manager->entityFilterArea()->setSelectedEntities({ group });
    // The handler is called directly with the group just selected, so the local filter is in place
    // when the next line looks at the editor, without waiting for the event loop.
    manager->didChangeSelectedEntities(manager->entityFilterArea(), { group });
    EXPECT_FALSE(manager->mainArea()->isAreaCollapsed(manager->localFilterEditorArea()));
    const VKTEphemeralQueryTermPointer term = manager->entitiesArea()->filterQueryTerm();
    ASSERT_NE(term, nullptr);
    // Operation 22 is the one that holds several sub-terms, as a committed query does. A single
    // filter needs no such wrapper, so the list must get the filter's term as it is.
    EXPECT_NE(term->operation(), 22u) << "one local filter is its own term";
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loaded(manager) && names(manager) == QStringList { all.at(2)->name() }; }));

    // Selecting the member marks its group in the side area.
    manager->entitiesArea()->setSelectedEntities({ all.at(2) });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return manager->entityFilterArea()->highlightedEntities() == QList<VKTEntity *> { group };
    }));
}

TEST_F(EntityBrowserWindowTest, BackspaceDeletesTheSelectionAndTheProjectsNameRetitles)
{
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(8));
    // A second manager of another kind is open at the same time, so the test shows that one rename
    // reaches every open window and not just the front one.
    VKTEntityBrowserWindowController *other = open(VKTResultTypeWithEntityType(7));
    ASSERT_TRUE(loaded(manager));
    controller->project()->setName(u"Renamed"_s);
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return manager->window()->windowTitle() == u"Renamed - Code Manager"_s
            && other->window()->windowTitle() == u"Renamed - Memo Manager"_s;
    }));

    // Nothing selected: a beep.
    manager->entitiesArea()->tableView()->setFocus();
    // The beep count is taken right before the call, so the single beep expected is the one from
    // deleting with an empty selection.
    int before = beeps.count;
    manager->deleteSelectedEntities();
    EXPECT_EQ(beeps.count, before + 1);
    ManagerCommand remove(u"deleteBackward:"_s);
    EXPECT_FALSE(manager->validateUserInterfaceItem(remove));

    // Two selected: both go with one Backspace.
    const QList<VKTTag *> all = codes();
    manager->entitiesArea()->setSelectedEntities({ all.at(0), all.at(1) });
    EXPECT_TRUE(manager->validateUserInterfaceItem(remove));
    // The key goes to the table itself, so this covers the path from the keyboard to the delete
    // command and not just the command.
    QTest::keyClick(manager->entitiesArea()->tableView(), Qt::Key_Backspace);
    // First the project has to lose the codes, then the list has to follow: of three codes, two
    // are deleted and one must remain in both. Checking them one after the other tells a failed
    // deletion from a list that was not refreshed.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return codes().size() == 1; }));
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loaded(manager) && names(manager).size() == 1; }));
}

TEST_F(EntityBrowserWindowTest, TheLayoutGroupingAndActiveQueryComeBack)
{
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(8));
    ASSERT_TRUE(loaded(manager));
    manager->toggleInspector();
    EXPECT_TRUE(manager->area()->isAreaCollapsed(manager->inspectorArea()));
    // The toolbar segment mirrors the layout: it is unchecked exactly while the inspector is
    // collapsed, and the same pair is checked again on the restored window.
    EXPECT_FALSE(manager->areasControlSegment(2)->isChecked());

    // A committed suggestion makes the active query saved as "Filter".
    manager->searchField()->setText(u"code"_s);
    // Return in the field commits its name test.
    manager->search();
    ASSERT_TRUE(manager->isQueryActive());
    EXPECT_EQ(manager->suggestionQueryTerm(), nullptr);
    EXPECT_EQ(manager->queryEditorArea()->queryTerm(), manager->queryTerm());
    EXPECT_FALSE(manager->mainArea()->isAreaCollapsed(manager->queryEditorArea()));
    // The optional is dereferenced at once, since a manager with a loaded window and a query is
    // expected to have a state to save.
    const QVariantMap state = *manager->stateDataForRestoration();
    EXPECT_TRUE(state.contains(u"Filter"_s));
    EXPECT_TRUE(state.contains(u"AreaHost"_s));

    // A separate manager of the same type receives the state, so everything checked below must
    // have come out of the saved map and not from the first window.
    VKTEntityBrowserWindowController *again = open(VKTResultTypeWithEntityType(8));
    again->restoreStateWithData(state);
    EXPECT_TRUE(again->area()->isAreaCollapsed(again->inspectorArea()));
    EXPECT_FALSE(again->areasControlSegment(2)->isChecked());
    EXPECT_TRUE(again->isQueryActive());
    ASSERT_NE(again->queryTerm(), nullptr);
    // A first commit makes AND(name); it comes back as the name test it stands for.
    EXPECT_EQ(again->queryTerm()->operation(), 3u);
    EXPECT_EQ(again->queryTerm()->string(), u"code"_s);
    EXPECT_EQ(again->window()->geometry().size(), manager->window()->geometry().size());

    // Bad input: a frame without area, a pin of the wrong type, a query that does not validate.
    QVariantMap bad = state;
    // The size is 0 wide and -5 high, so the rectangle covers nothing and cannot be used as a
    // window frame.
    bad.insert(u"Frame"_s, u"{{10, 10}, {0, -5}}"_s);
    bad.insert(u"Pinned"_s, u"yes"_s);
    VKTEphemeralQueryTermPointer broken = VKTEphemeralQueryTerm::make();
    broken->setResultType(VKTResultTypeWithEntityType(8));
    broken->setOperation(22);
    // The outer term has a result type and an operation, but its one sub-term is freshly made and
    // has neither set here. Writing the state does not check this, so the refusal has to come when
    // the state is read.
    broken->setSubTerms({ VKTEphemeralQueryTerm::make() });
    bad.insert(u"Filter"_s, VKTEphemeralQueryTermRestoreableData::stateDataForRestoration(*broken));
    VKTEntityBrowserWindowController *third = open(VKTResultTypeWithEntityType(8));
    // Remembered before restoring, so the later comparison shows that the bad frame left the
    // window as it was.
    const QSize size = third->window()->size();
    // Created after the third manager, so that only warnings from the restore are recorded;
    // opening the window cannot satisfy the check by accident.
    ManagerWarnings log;
    third->restoreStateWithData(bad);
    EXPECT_FALSE(third->isQueryActive());
    EXPECT_TRUE(log.contains(u"Illegal query term: "_s));
    EXPECT_EQ(third->window()->size(), size);
    // The pin was given as the text "yes" where a boolean belongs. It must be ignored, not
    // converted, so the window stays unpinned.
    EXPECT_FALSE(qobject_cast<VKTPinnableWindow *>(third->window())->isPinned());
}

namespace {

// Adds group managers to the same project set-up. Tests on this fixture may open both kinds of
// window; each kind has its own list of owners.
class EntityGroupBrowserWindowTest : public EntityBrowserWindowTest
{
protected:
    // The group managers go first, and the base version runs last, because it also takes the beep
    // sink out and destroys the other managers while the project is still open.
    void TearDown() override
    {
        for (const auto &manager : groupManagers) {
            if (manager->isWindowLoaded())
                manager->window()->hide();
        }
        groupManagers.clear();
        EntityBrowserWindowTest::TearDown();
    }
    // Makes a manager for the groups whose members are of itemType, shows it and waits until its
    // list has loaded, so callers can use the list at once. As in open(), the pointer is borrowed
    // and groupManagers owns the object.
    VKTEntityGroupBrowserWindowController *openGroups(VKTEntityType itemType)
    {
        auto manager = std::make_unique<VKTEntityGroupBrowserWindowController>();
        manager->setEntityType(itemType);
        manager->setProject(controller->project());
        manager->setManagedObjectContext(controller->managedObjectContext());
        manager->setProjectController(controller);
        manager->showWindow(nullptr);
        groupManagers.push_back(std::move(manager));
        VKTEntityGroupBrowserWindowController *made = groupManagers.back().get();
        // An EXPECT and not an ASSERT, since the fatal form returns without a value and so does
        // not compile in a function that returns a pointer.
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [made] { return !made->entitiesArea()->isLoadingEntities(); }));
        return made;
    }
    // Waits until a list both has finished loading and shows exactly count entities. Asking for
    // the two together avoids accepting the old count while a reload is still going on. A null
    // list is never listed, so the call then ends in false.
    static bool listed(VKTEntitiesArea *list, qsizetype count)
    {
        return TavrelTest::processEventsUntil([list, count] {
            return list && !list->isLoadingEntities() && list->entities().size() == count;
        });
    }

    std::vector<std::unique_ptr<VKTEntityGroupBrowserWindowController>> groupManagers;
};

} // namespace

TEST_F(EntityGroupBrowserWindowTest, TwoCodesPutInANewGroupAreItsMembers)
{
    VKTEntityGroupBrowserWindowController *manager = openGroups(8);
    EXPECT_EQ(manager->window()->windowTitle(),
              u"%1 - Code Group Manager"_s.arg(controller->project()->name()));
    EXPECT_EQ(manager->vkt_nameForMetrics(), u"VKTEntityGroupBrowserWindowController Code Group"_s);
    EXPECT_EQ(manager->mainArea()->areas().size(), 3);
    EXPECT_TRUE(manager->mainArea()->isAreaCollapsed(manager->queryEditorArea()));

    // A new group is selected and handed to the shuttle, which lists every code outside it.
    ManagerCommand add(u"addGroup:"_s);
    EXPECT_TRUE(manager->validateUserInterfaceItem(add));
    manager->addGroup();
    ASSERT_TRUE(listed(manager->entitiesArea(), 1));
    // The group is listed first and selected afterwards, so the two are awaited in turn; first()
    // below needs the selection to be there.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return manager->entitiesArea()->selectedEntities().size() == 1; }));
    auto *group
        = dynamic_cast<VKTEntityGroup *>(manager->entitiesArea()->selectedEntities().first());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(manager->groupShuttleArea()->group(), group);
    const std::optional<VKTSelectionList> selection = manager->activeSelection();
    ASSERT_TRUE(selection && selection->size() == 1) << "the inspector's source";

    VKTEntitiesArea *out = manager->groupShuttleArea()->outEntitiesArea();
    ASSERT_TRUE(listed(out, 3));
    const QList<VKTTag *> all = codes();
    // The first and the third code are moved and the middle one is left, so a shuttle that moved a
    // continuous range or everything would be noticed.
    out->setSelectedEntities({ all.at(0), all.at(2) });
    manager->groupShuttleArea()->moveIn();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return group->includedTags().size() == 2; }));
    QList<VKTTag *> members = group->includedTags();
    // The relation gives its members in no promised order, so they are sorted as codes() is before
    // the comparison.
    std::sort(members.begin(), members.end(),
              [](VKTTag *a, VKTTag *b) { return a->name() < b->name(); });
    EXPECT_EQ(members, (QList<VKTTag *> { all.at(0), all.at(2) }));
    // The two sides must always add up to the three codes: 2 inside after the move leaves 1
    // outside.
    EXPECT_TRUE(listed(manager->groupShuttleArea()->inEntitiesArea(), 2));
    EXPECT_TRUE(listed(out, 1));

    // Two groups selected: the shuttle has none and says so.
    manager->addGroup();
    ASSERT_TRUE(listed(manager->entitiesArea(), 2));
    manager->entitiesArea()->setSelectedEntities(manager->entitiesArea()->entities());
    EXPECT_EQ(manager->groupShuttleArea()->group(), nullptr);
    EXPECT_EQ(manager->groupShuttleArea()->placeholderView()->string(), u"No group selected"_s);

    // A smart group's members come from its query: the shuttle moves nothing and says why.
    VKTEntityGroup *smart = nullptr;
    // Two groups are listed and one of them is already known, so the other is the one just added.
    // The loop variable hides the helper of the same name inside the loop.
    for (VKTEntity *listed : manager->entitiesArea()->entities())
        if (listed != group)
            smart = dynamic_cast<VKTEntityGroup *>(listed);
    ASSERT_NE(smart, nullptr);
    auto *query
        = VKTQueryTerm::insertInManagedObjectContext(controller->managedObjectContext().get());
    query->setOperationValue(2);
    query->setRepresentedTag(all.at(1));
    // Owning a query is what turns the group into a smart one; no flag is set, and isSmart() is
    // checked before the shuttle is asked to react to it.
    query->setOwningGroup(smart);
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(smart->isSmart());
    manager->entitiesArea()->setSelectedEntities({ smart });
    EXPECT_EQ(manager->groupShuttleArea()->group(), smart);
    EXPECT_EQ(manager->groupShuttleArea()->placeholderView()->string(), u"Smart Group"_s);
    // isVisibleTo asks whether the widget would show whenever the window does, so the answer
    // depends on the placeholder not being hidden and not on the state of the window.
    EXPECT_TRUE(manager->groupShuttleArea()->placeholderView()->isVisibleTo(manager->window()));
    // Both groups are selected again so that the single delete below has to empty the list, the
    // smart group included.
    manager->entitiesArea()->setSelectedEntities(manager->entitiesArea()->entities());

    // Backspace deletes the selected groups, one action; with none it beeps.
    ManagerCommand remove(u"deleteBackward:"_s);
    EXPECT_TRUE(manager->validateUserInterfaceItem(remove));
    manager->deleteSelectedGroups();
    ASSERT_TRUE(listed(manager->entitiesArea(), 0));
    const int before = beeps.count;
    manager->deleteSelectedGroups();
    EXPECT_EQ(beeps.count, before + 1);
}

TEST_F(EntityGroupBrowserWindowTest, ItemTypesWithoutACreationActionOfferNoAddGroup)
{
    // creates decides everything the loop checks: whether the command is enabled, whether the tool
    // tip stays empty, and whether addGroup() is called to show that it makes nothing.
    struct Case
    {
        VKTEntityType itemType;
        bool creates;
        QString title;
    };
    const QString project = controller->project()->name();
    const Case cases[] = {
        { 3, true, u"%1 - Document Group Manager"_s.arg(project) },
        { 6, false, u"%1 - Group Manager"_s.arg(project) },
        { 4, false, u"%1 - User Group Manager"_s.arg(project) },
        { 12, true, u"%1 - Network Group Manager"_s.arg(project) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        VKTEntityGroupBrowserWindowController *manager = openGroups(c.itemType);
        EXPECT_EQ(manager->window()->windowTitle(), c.title);
        QAction action;
        Platform::ActionItem::configure(&action, u"addGroup:"_s);
        Platform::ActionItem item(&action);
        EXPECT_EQ(manager->validateUserInterfaceItem(item), c.creates);
        // The two go together: for item type 3 the command is on and the tip is empty, for item
        // type 4 it is off and the tip must hold a reason.
        EXPECT_EQ(action.toolTip().isEmpty(), c.creates) << "says why it is off";
        if (!c.creates) {
            // Nothing made when asked anyway.
            manager->addGroup();
            // Waiting for the list to settle gives a group made by mistake time to appear before
            // the list is checked for being empty.
            ASSERT_TRUE(TavrelTest::processEventsUntil(
                [&] { return !manager->entitiesArea()->isLoadingEntities(); }));
            EXPECT_TRUE(manager->entitiesArea()->entities().isEmpty());
        }
    }
}

TEST_F(EntityBrowserWindowTest, ExportsAndReportsTakeOnlyWhatFiltersTheList)
{
    // Installed before the manager is opened and destroyed at the end of the test, before the
    // fixture's teardown runs.
    InstalledExports installed;
    RecordingExports &exports = *installed.exports;
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(8));
    ASSERT_TRUE(loaded(manager));
    ManagerCommand exportCommand(u"export:"_s);
    ManagerCommand reportCommand(u"report:"_s);
    EXPECT_TRUE(manager->validateUserInterfaceItem(exportCommand));
    EXPECT_TRUE(manager->validateUserInterfaceItem(reportCommand));
    // Exports that cannot report yet leave the report disabled, the export not.
    exports.reports = false;
    EXPECT_TRUE(manager->validateUserInterfaceItem(exportCommand));
    EXPECT_FALSE(manager->validateUserInterfaceItem(reportCommand));
    exports.reports = true;

    // A local filter from a group of the side area, then switched off in its editor.
    const QList<VKTTag *> all = codes();
    auto *group
        = VKTEntityGroup::insertInManagedObjectContext(controller->managedObjectContext().get());
    group->setName(u"Theme"_s);
    group->setItemEntityTypeValue(8);
    group->setProject(controller->project());
    group->setIncludedTags({ all.at(2) });
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return manager->entityFilterArea()->entities().contains(group); }));
    manager->entityFilterArea()->setSelectedEntities({ group });
    manager->didChangeSelectedEntities(manager->entityFilterArea(), { group });
    VKTConcreteEntityFilterEditorArea *local = manager->localFilterEditorArea();
    // Fatal because the next line takes the first filter, which would not exist in an empty list.
    ASSERT_EQ(local->concreteEntityFilters().size(), 1);
    FilterEditorUser::setEnabled(local, local->concreteEntityFilters().first(), false);
    // Changing the filter through the editor does not by itself prove that the list was told, so
    // the terms are rebuilt here before the list is asked what it filters by.
    manager->updateQueries();
    EXPECT_EQ(manager->entitiesArea()->filterQueryTerm(), nullptr) << "the list leaves it out";

    // A query made, then switched off: it filters nothing, so nothing records it.
    manager->searchField()->setText(all.at(0)->name());
    // Return in the field commits its name test.
    manager->search();
    ASSERT_TRUE(manager->isQueryActive());
    manager->toggleQuery();
    ASSERT_FALSE(manager->isQueryActive());
    ASSERT_TRUE(loaded(manager));

    // At this point the manager holds a local filter and a query, both switched off. The list
    // shows all codes, and the requests must describe that list and not the settings kept in the
    // editors.
    manager->exportList();
    manager->reportList();
    ASSERT_EQ(exports.exported.size(), 1);
    ASSERT_EQ(exports.reported.size(), 1);
    // This refers into the recorder's list. Another exportList() appends to that list and may move
    // its elements, so the reference must not be used after the second export below, which reads
    // last() afresh.
    const VKTManagerListRequest &exported = exports.exported.first();
    ASSERT_NE(exported.infoSheet, nullptr);
    EXPECT_EQ(exported.infoSheet->title, u"Tavrel - Codes"_s);
    EXPECT_EQ(exported.infoSheet->searchTerm, nullptr);
    EXPECT_TRUE(exported.infoSheet->scopeFilter.isEmpty());
    EXPECT_TRUE(exported.concreteEntityFilters.isEmpty());
    EXPECT_EQ(exported.resultType.entityType, 8u);
    const VKTManagerListRequest &reported = exports.reported.first();
    EXPECT_EQ(reported.name, manager->window()->windowTitle());
    EXPECT_EQ(reported.filterQueryTerm, nullptr);
    EXPECT_TRUE(reported.concreteEntityFilters.isEmpty()) << "no switched-off local filter";

    // Switched on again, the query is recorded and reported.
    manager->toggleQuery();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loaded(manager) && names(manager) == QStringList { all.at(0)->name() }; }));
    manager->exportList();
    manager->reportList();
    ASSERT_EQ(exports.exported.size(), 2);
    EXPECT_EQ(exports.exported.last().infoSheet->searchTerm, manager->queryTerm());
    // The export carries the term the list really uses, while the info sheet records the query the
    // user made; the two are checked separately because a local filter in force would make them
    // differ.
    EXPECT_EQ(exports.exported.last().filterQueryTerm, manager->entitiesArea()->filterQueryTerm());
    EXPECT_EQ(exports.reported.last().filterQueryTerm, manager->queryTerm());
}

TEST_F(EntityBrowserWindowTest, CodingCommandsBelongToTheQuotationManager)
{
    struct Case
    {
        VKTResultType type;
        QString selector;
        bool enabled;
    };
    // Nothing selected anywhere: the quotation manager has nothing to code, the others no
    // quotations at all; the documents' export needs selected documents.
    const Case cases[] = {
        { VKTResultTypeWithEntityType(6), u"assignTags:"_s, false },
        { VKTResultTypeWithEntityType(6), u"assignTagsAgain:"_s, false },
        { VKTResultTypeWithEntityType(8), u"assignTags:"_s, false },
        { VKTResultTypeWithEntityType(6), u"assignTagInVivo:"_s, false },
        { VKTResultTypeWithEntityType(3), u"exportDocuments:"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector.toStdString());
        VKTEntityBrowserWindowController *manager = open(c.type, false);
        ManagerCommand command(c.selector);
        EXPECT_EQ(manager->validateUserInterfaceItem(command), c.enabled);
    }
    // Sent anyway, the quotation manager's commands beep and do nothing.
    VKTEntityBrowserWindowController *quotations = managers.front().get();
    // Two commands are sent with nothing selected, and each must give its own beep, so the count
    // goes up by 2.
    const int before = beeps.count;
    quotations->assignTags();
    quotations->assignTagsAgain();
    EXPECT_EQ(beeps.count, before + 2);
}

TEST_F(EntityGroupBrowserWindowTest, AnEmptyListIsReportedButNotExported)
{
    InstalledExports installed;
    VKTEntityGroupBrowserWindowController *manager = openGroups(8);
    ASSERT_TRUE(listed(manager->entitiesArea(), 0));
    ManagerCommand exportCommand(u"export:"_s);
    ManagerCommand reportCommand(u"report:"_s);
    // The two commands follow different rules for a list without rows: an export needs something
    // to write, a report can state that there is nothing.
    EXPECT_FALSE(manager->validateUserInterfaceItem(exportCommand));
    EXPECT_TRUE(manager->validateUserInterfaceItem(reportCommand));

    // With a group and an inactive query: the export records no query.
    manager->addGroup();
    ASSERT_TRUE(listed(manager->entitiesArea(), 1));
    EXPECT_TRUE(manager->validateUserInterfaceItem(exportCommand));
    manager->searchField()->setText(u"group"_s);
    // Return in the field commits its name test.
    manager->search();
    // The query exists but is off. The list then shows the group whatever its name is, and the
    // info sheet must leave the query out just as for the codes.
    manager->toggleQuery();
    ASSERT_FALSE(manager->isQueryActive());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !manager->entitiesArea()->isLoadingEntities(); }));
    manager->exportList();
    ASSERT_EQ(installed.exports->exported.size(), 1);
    const VKTManagerListRequest &exported = installed.exports->exported.first();
    EXPECT_EQ(exported.infoSheet->title, u"Tavrel - Code Groups"_s);
    EXPECT_EQ(exported.infoSheet->searchTerm, nullptr);
    // The request is typed by what the list shows, which is groups, and not by the type of their
    // members, which is 8 here.
    EXPECT_EQ(exported.resultType.entityType, 11u);
}

// Entities chosen for a manager whose window is not loaded yet are selected once its list has
// loaded them.
TEST_F(EntityBrowserWindowTest, EntitiesChosenBeforeTheListLoadedAreSelectedAfterIt)
{
    const QList<VKTTag *> all = codes();
    // Put together by hand and not with open(), which loads the window at once and would leave no
    // time in which the choice is made without one.
    auto manager = std::make_unique<VKTEntityBrowserWindowController>();
    manager->setResultType(VKTResultTypeWithEntityType(8));
    manager->setProject(controller->project());
    manager->setManagedObjectContext(controller->managedObjectContext());
    manager->setProjectController(controller);
    manager->selectEntities({ all.at(0), all.at(2) });
    // Choosing entities must not load the window as a side effect; it only leaves something for
    // the list to pick up later.
    EXPECT_FALSE(manager->isWindowLoaded());
    manager->showWindow(nullptr);
    // Handed over once shown, so that teardown hides and destroys it with the others. The local
    // pointer is empty from here on, hence the new one taken from the vector.
    managers.push_back(std::move(manager));
    VKTEntityBrowserWindowController *shown = managers.back().get();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return loaded(shown)
            && shown->entitiesArea()->selectedEntities()
            == QList<VKTEntity *> { all.at(0), all.at(2) };
    }));
}

TEST_F(EntityBrowserWindowTest, AUserAddedThroughTheSheetIsSelectedOnceListed)
{
    // The test keeps its own reference so that it can still read made while the project controller
    // class uses the same object.
    auto sheets = std::make_shared<AddingUserSheets>(u"Second coder"_s);
    VKTWindowedProjectController::setProjectSheets(sheets);
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(4));
    ASSERT_TRUE(loaded(manager));
    ManagerCommand add(u"addEntity:"_s);
    EXPECT_TRUE(manager->validateUserInterfaceItem(add));
    manager->addEntity();
    // The second request on the same window must not make another sheet, so made stays at 1.
    manager->addEntity();
    EXPECT_EQ(sheets->made, 1) << "one sheet per window";
    // The result is kept instead of asserted, so the sheets are uninstalled on the next line
    // whether the user was selected or not. They are global, and later tests expect none.
    const bool selected = TavrelTest::processEventsUntil([&] {
        const QList<VKTEntity *> chosen = manager->entitiesArea()->selectedEntities();
        return chosen.size() == 1 && chosen.first()->name() == u"Second coder"_s;
    });
    VKTWindowedProjectController::setProjectSheets(nullptr);
    EXPECT_TRUE(selected);
}

// The project restores its managers before anything has asked for their windows: the saved
// layout, grouping and query still reach the window that restoring loads.
TEST_F(EntityGroupBrowserWindowTest, AStateRestoredBeforeTheWindowLoadedIsApplied)
{
    const QList<VKTEntityGrouping> groupings
        = VKTEntityGroupings::groupingsForResultType(VKTResultTypeWithEntityType(8));
    // The second grouping is used below, so there must be at least two.
    ASSERT_GE(groupings.size(), 2);
    VKTEntityBrowserWindowController *codes = open(VKTResultTypeWithEntityType(8));
    ASSERT_TRUE(loaded(codes));
    codes->toggleInspector();
    codes->changeGrouping(groupings.at(1));
    codes->searchField()->setText(u"code"_s);
    // Return in the field commits its name test.
    codes->search();
    const QVariantMap state = *codes->stateDataForRestoration();

    // Built without open() so that no window exists when the state arrives. Every setter is called
    // before restoring, because restoring loads the window and loading needs all of them.
    auto restored = std::make_unique<VKTEntityBrowserWindowController>();
    restored->setResultType(VKTResultTypeWithEntityType(8));
    restored->setProject(controller->project());
    restored->setManagedObjectContext(controller->managedObjectContext());
    restored->setProjectController(controller);
    ASSERT_FALSE(restored->isWindowLoaded());
    restored->restoreStateWithData(state);
    EXPECT_TRUE(restored->area()->isAreaCollapsed(restored->inspectorArea()));
    // The list keeps its grouping as a plain number, so the enumerator is converted before the two
    // are compared.
    EXPECT_EQ(restored->entitiesArea()->grouping(), quint64(groupings.at(1)));
    EXPECT_TRUE(restored->isQueryActive());
    managers.push_back(std::move(restored));

    VKTEntityGroupBrowserWindowController *groups = openGroups(8);
    groups->toggleInspector();
    const QVariantMap groupState = *groups->stateDataForRestoration();
    // The group manager goes through the same steps with its own class. Only the collapsed
    // inspector is changed before saving, which is enough to tell a restored layout from a fresh
    // one.
    auto restoredGroups = std::make_unique<VKTEntityGroupBrowserWindowController>();
    restoredGroups->setEntityType(8);
    restoredGroups->setProject(controller->project());
    restoredGroups->setManagedObjectContext(controller->managedObjectContext());
    restoredGroups->setProjectController(controller);
    restoredGroups->restoreStateWithData(groupState);
    EXPECT_TRUE(restoredGroups->area()->isAreaCollapsed(restoredGroups->inspectorArea()));
    groupManagers.push_back(std::move(restoredGroups));
}

namespace {

// The titles of the actions pop-up's items, validated as the pop-up opens: "title" or
// "title (off)".
QStringList actionsShown(QToolButton *actions)
{
    QStringList shown;
    if (!actions || !actions->menu())
        return shown;
    // The menu is not really opened, so the signal that makes the window validate the items is
    // sent by hand. Without it the texts and enabled states would be those of the last validation.
    Q_EMIT actions->menu()->aboutToShow();
    for (QAction *item : actions->menu()->actions())
        shown.append(item->isEnabled() ? item->text() : item->text() + u" (off)"_s);
    return shown;
}

// Finds an item by its exact text, or gives null when there is none. It does not validate, so the
// item is as actionsShown() last left it, and callers use it only for titles they have just seen
// there.
QAction *actionTitled(QToolButton *actions, const QString &title)
{
    for (QAction *item : actions->menu()->actions())
        if (item->text() == title)
            return item;
    return nullptr;
}

} // namespace

TEST_F(EntityBrowserWindowTest, TheToolbarsControlsReachTheirCommandsAsValidated)
{
    InstalledExports installed;
    // The expected texts follow the order of the menu and carry the "(off)" mark that
    // actionsShown() adds, so order, presence and enabled state are all checked in one comparison.
    struct Case
    {
        VKTEntityType kind;
        QStringList shown;
    };
    // Only the codes' list has entities to export and report; with nothing selected the
    // document export and the coding commands are off.
    const Case cases[] = {
        { 8, { u"Export as Spreadsheet"_s, u"Export as Report"_s } },
        { 3,
          { u"Export as Spreadsheet (off)"_s, u"Export as Report (off)"_s,
            u"Export Documents… (off)"_s } },
        { 6,
          { u"Export as Spreadsheet (off)"_s, u"Export as Report (off)"_s, u"Add Coding (off)"_s,
            u"Add Last Used Codes (off)"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(c.kind));
        ASSERT_TRUE(loaded(manager));
        EXPECT_EQ(actionsShown(manager->actionsButton()), c.shown);
    }

    // The code manager's items reach export and report.
    VKTEntityBrowserWindowController *manager = managers.front().get();
    // Called for its effect and not its result: the items are validated again for this window,
    // because a QAction that is disabled ignores trigger().
    actionsShown(manager->actionsButton());
    actionTitled(manager->actionsButton(), u"Export as Spreadsheet"_s)->trigger();
    actionTitled(manager->actionsButton(), u"Export as Report"_s)->trigger();
    EXPECT_EQ(installed.exports->exported.size(), 1);
    EXPECT_EQ(installed.exports->reported.size(), 1);

    // The query button switches a committed query off and on, showing its state.
    QToolButton *query = manager->queryButton();
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query->isChecked());
    manager->searchField()->setText(codes().at(0)->name());
    // Return in the field commits its name test.
    manager->search();
    ASSERT_TRUE(manager->isQueryActive());
    EXPECT_TRUE(query->isChecked());
    // The first click takes the query out of force without discarding it; the second brings the
    // same one back. The button's checked state must agree with isQueryActive() after each.
    query->click();
    EXPECT_FALSE(manager->isQueryActive());
    EXPECT_FALSE(query->isChecked());
    query->click();
    EXPECT_TRUE(manager->isQueryActive());
    EXPECT_TRUE(query->isChecked());

    // Without installed exports both items are off and say why.
    VKTManagerExports::install(nullptr);
    // This call also runs the validation that writes the tool tip, so it has to come before the
    // tip is read.
    EXPECT_EQ(actionsShown(manager->actionsButton()),
              (QStringList { u"Export as Spreadsheet (off)"_s, u"Export as Report (off)"_s }));
    EXPECT_EQ(actionTitled(manager->actionsButton(), u"Export as Spreadsheet"_s)->toolTip(),
              VKTManagerExports::unavailableToolTip());
}

TEST_F(EntityGroupBrowserWindowTest, TheToolbarsControlsReachTheirCommandsAsValidated)
{
    InstalledExports installed;
    VKTEntityGroupBrowserWindowController *manager = openGroups(8);
    ASSERT_TRUE(listed(manager->entitiesArea(), 0));
    // An empty list is reported, not exported.
    EXPECT_EQ(actionsShown(manager->actionsButton()),
              (QStringList { u"Export as Spreadsheet (off)"_s, u"Export as Report"_s }));
    // The report is triggered while the list is still empty and must really reach the exports, not
    // just look enabled.
    actionTitled(manager->actionsButton(), u"Export as Report"_s)->trigger();
    EXPECT_EQ(installed.exports->reported.size(), 1);

    manager->addGroup();
    ASSERT_TRUE(listed(manager->entitiesArea(), 1));
    EXPECT_EQ(actionsShown(manager->actionsButton()),
              (QStringList { u"Export as Spreadsheet"_s, u"Export as Report"_s }));
    actionTitled(manager->actionsButton(), u"Export as Spreadsheet"_s)->trigger();
    EXPECT_EQ(installed.exports->exported.size(), 1);

    // A query restored active can be switched off from the toolbar, and on again.
    QToolButton *query = manager->queryButton();
    ASSERT_NE(query, nullptr);
    manager->searchField()->setText(u"group"_s);
    // Return in the field commits its name test.
    manager->search();
    const QVariantMap state = manager->stateDataForRestoration().value_or(QVariantMap());
    ASSERT_TRUE(state.contains(u"Filter"_s));
    // A second window of the same kind takes over the state while the first stays open, so its
    // button has to follow its own query.
    VKTEntityGroupBrowserWindowController *restored = openGroups(8);
    restored->restoreStateWithData(state);
    ASSERT_TRUE(restored->isQueryActive());
    EXPECT_TRUE(restored->queryButton()->isChecked());
    restored->queryButton()->click();
    EXPECT_FALSE(restored->isQueryActive());
    EXPECT_FALSE(restored->queryButton()->isChecked());
    restored->queryButton()->click();
    EXPECT_TRUE(restored->isQueryActive());
    EXPECT_TRUE(query->isEnabled());
}

// A manager gone takes its whole area tree at once, the preview with it: no later turn of the
// event loop, which the last window of a run never gets, is left to free it.
TEST_F(EntityGroupBrowserWindowTest, AManagerGoneTakesItsAreasWithIt)
{
    VKTEntityBrowserWindowController *codes = open(VKTResultTypeWithEntityType(8));
    ASSERT_TRUE(loaded(codes));
    // A QPointer turns null when its object is destroyed, which lets the test ask about areas
    // after their manager has gone.
    const QPointer<VKTSplitArea> root = codes->area();
    const QPointer<VKTEntitiesArea> list = codes->entitiesArea();
    // The preview is in the tree only through its view; the tree owns it all the same.
    const QPointer<VKTEntityPreviewArea> preview = codes->previewArea();
    ASSERT_FALSE(preview.isNull());
    codes->window()->hide();
    // The code manager was opened last, so this destroys it. No events are processed before the
    // checks, so an area left to deleteLater() would still be there and fail them. The window is
    // hidden first because teardown no longer sees a manager that was popped.
    managers.pop_back();
    EXPECT_TRUE(root.isNull());
    EXPECT_TRUE(list.isNull());
    EXPECT_TRUE(preview.isNull());

    VKTEntityGroupBrowserWindowController *groups = openGroups(8);
    const QPointer<VKTSplitArea> groupRoot = groups->area();
    const QPointer<VKTEntityGroupShuttleArea> shuttle = groups->groupShuttleArea();
    groups->window()->hide();
    groupManagers.pop_back();
    EXPECT_TRUE(groupRoot.isNull());
    EXPECT_TRUE(shuttle.isNull());
}

// A window that fails part-way through loading (here the list, made without a project
// controller) leaves no area it made behind: each is in the tree that goes with the manager.
TEST_F(EntityGroupBrowserWindowTest, AManagerWhoseWindowFailsToLoadFreesTheAreasItMade)
{
    // Deferred deletions are carried out first, so an area counts as freed whether it was deleted
    // at once or by deleteLater(). What remains non-null after that has no owner left to delete
    // it.
    const auto freed = [](const QList<QPointer<VKTArea>> &made) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::all_of(made.begin(), made.end(),
                           [](const QPointer<VKTArea> &area) { return area.isNull(); });
    };

    auto codes = std::make_unique<VKTEntityBrowserWindowController>();
    codes->setResultType(VKTResultTypeWithEntityType(8));
    codes->setProject(controller->project());
    codes->setManagedObjectContext(controller->managedObjectContext());
    // The project controller was left unset above, which is what makes loading fail after some
    // areas have already been made. The manager itself survives the exception and can still be
    // asked for them.
    EXPECT_ANY_THROW(codes->window());
    const QList<QPointer<VKTArea>> codeAreas { codes->globalFilterEditorArea(),
                                               codes->localFilterEditorArea(),
                                               codes->queryEditorArea() };
    // Every pointer must be set to begin with; an area that was never made would read as null
    // later and pass for one that had been freed.
    ASSERT_FALSE(codeAreas.contains(nullptr));
    codes.reset();
    EXPECT_TRUE(freed(codeAreas));

    auto groups = std::make_unique<VKTEntityGroupBrowserWindowController>();
    groups->setEntityType(8);
    groups->setProject(controller->project());
    groups->setManagedObjectContext(controller->managedObjectContext());
    EXPECT_ANY_THROW(groups->window());
    const QList<QPointer<VKTArea>> groupAreas { groups->queryEditorArea() };
    ASSERT_FALSE(groupAreas.contains(nullptr));
    groups.reset();
    EXPECT_TRUE(freed(groupAreas));
}

// Typing in the search field previews the suggestion under the cursor (or the text's name
// test), Down moves to the rows, Return commits the chosen one and empties the field, Escape
// and Return in an empty field take the preview back.
TEST_F(EntityBrowserWindowTest, TheSearchFieldsSuggestionsArePreviewedAndCommitted)
{
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(8));
    ASSERT_TRUE(loaded(manager));
    VKTNonAnimatedSearchField *field = manager->searchField();
    ASSERT_NE(manager->querySuggestionController(), nullptr);
    // The window is made active so that the field can hold the keyboard focus, as it does when a
    // user types.
    QApplication::setActiveWindow(manager->window());
    field->setFocus(Qt::OtherFocusReason);
    const QString name = codes().at(1)->name();

    QTest::keyClicks(field, name);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loaded(manager) && names(manager) == QStringList { name }; }));
    ASSERT_NE(manager->suggestionQueryTerm(), nullptr);
    EXPECT_EQ(manager->suggestionQueryTerm()->operation(), 3u) << "the text's name test";
    EXPECT_EQ(manager->suggestionQueryTerm()->comparator(), 99u);
    // A preview narrows the list but is not a query: nothing is committed until Return, so the
    // manager must not call itself filtered by one.
    EXPECT_FALSE(manager->isQueryActive());

    // Down previews the first row ("Begins with"); Return commits it into a new query.
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_NE(manager->suggestionQueryTerm(), nullptr);
    EXPECT_EQ(manager->suggestionQueryTerm()->comparator(), 8u);
    // Kept from before the commit, because committing clears the suggestion; the query is then
    // checked to hold this very term and not an equal one.
    const VKTEphemeralQueryTermPointer chosen = manager->suggestionQueryTerm();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(manager->isQueryActive());
    EXPECT_EQ(manager->suggestionQueryTerm(), nullptr);
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_NE(manager->queryTerm(), nullptr);
    EXPECT_EQ(manager->queryTerm()->operation(), 22u);
    EXPECT_EQ(manager->queryTerm()->subTerms(), VKTEphemeralQueryTerms { chosen });

    // Typed again, then Escape: the field empties and the preview goes.
    QTest::keyClicks(field, u"zz"_s);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return manager->suggestionQueryTerm() != nullptr; }));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(manager->suggestionQueryTerm(), nullptr);
    EXPECT_TRUE(field->text().isEmpty());
    // Return in the empty field commits nothing.
    QTest::keyClick(field, Qt::Key_Return);
    // The query still has the one term committed earlier, so neither the cancelled text nor the
    // empty Return added to it.
    EXPECT_EQ(manager->queryTerm()->subTerms().size(), 1);
    EXPECT_EQ(manager->suggestionQueryTerm(), nullptr);

    // Deleting the last character takes the preview back.
    QTest::keyClicks(field, u"z"_s);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return manager->suggestionQueryTerm() != nullptr; }));
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return manager->suggestionQueryTerm() == nullptr; }));

    // A click on a row commits it: the row's term joins the query.
    QTest::keyClicks(field, name);
    // Fetched after typing and checked for null inside the wait, so a pop-up that was never made
    // fails the assertion instead of crashing the test.
    VKTSuggestionsWindowController *popup
        = manager->querySuggestionController()->suggestionsController();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return popup && popup->isVisible(); }));
    // The mouse is played in two steps: selecting the row previews its term, and releasing the
    // button commits it. The term is read between the two, as it is gone from the preview
    // afterwards.
    popup->selectRow(popup->firstItemRow());
    const VKTEphemeralQueryTermPointer clicked = manager->suggestionQueryTerm();
    ASSERT_NE(clicked, nullptr);
    popup->mouseUp();
    // One term was committed with Return before, so the clicked one makes two and stands last.
    EXPECT_EQ(manager->queryTerm()->subTerms().size(), 2);
    EXPECT_EQ(manager->queryTerm()->subTerms().last(), clicked);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(popup->isVisible());
}

// A row chosen for a shorter text does not outlive the rows typing replaces: Return then commits
// the text's own term, the one the list previews, not the row that is gone.
TEST_F(EntityBrowserWindowTest, TypingAfterChoosingARowCommitsTheNewTextsTerm)
{
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(8));
    ASSERT_TRUE(loaded(manager));
    VKTNonAnimatedSearchField *field = manager->searchField();
    QApplication::setActiveWindow(manager->window());
    field->setFocus(Qt::OtherFocusReason);
    const QString name = codes().at(1)->name();
    // The name is typed in two parts, the first two characters and the rest, so it needs a third
    // character for the second part to change anything.
    ASSERT_GE(name.size(), 3);

    QTest::keyClicks(field, name.left(2));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return manager->suggestionQueryTerm() != nullptr; }));
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_NE(manager->suggestionQueryTerm(), nullptr);
    ASSERT_EQ(manager->suggestionQueryTerm()->comparator(), 8u) << "the first row is chosen";

    QTest::keyClicks(field, name.mid(2));
    // Waiting for any term would not do, because the row's term is still there from before. The
    // wait ends once the preview carries the full name, which shows that the new text was taken
    // up.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return manager->suggestionQueryTerm() && manager->suggestionQueryTerm()->string() == name;
    }));
    EXPECT_EQ(manager->suggestionQueryTerm()->comparator(), 99u) << "the text's name test";
    VKTSuggestionsWindowController *popup
        = manager->querySuggestionController()->suggestionsController();
    ASSERT_NE(popup, nullptr);
    // The rows were rebuilt for the longer text, and the choice made among the old ones must not
    // have passed to whatever row now stands in that place.
    EXPECT_EQ(popup->selectedSuggestion(), nullptr);

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_NE(manager->queryTerm(), nullptr);
    ASSERT_EQ(manager->queryTerm()->subTerms().size(), 1);
    // Return could have committed either term. Comparator 99 with the full name tells the text's
    // own test from the row's, which had comparator 8 and the first two characters.
    const VKTEphemeralQueryTermPointer committed = manager->queryTerm()->subTerms().first();
    EXPECT_EQ(committed->string(), name);
    EXPECT_EQ(committed->comparator(), 99u);
}

TEST_F(EntityGroupBrowserWindowTest, TheGroupManagersFieldSuggestsGroupTerms)
{
    VKTEntityGroupBrowserWindowController *manager = openGroups(8);
    ASSERT_NE(manager->querySuggestionController(), nullptr);
    // The suggestions are for what the list shows, groups, though the manager was opened for item
    // type 8.
    EXPECT_EQ(manager->querySuggestionController()->resultType().entityType, 11u);
    manager->searchField()->setFocus();
    QTest::keyClicks(manager->searchField(), u"gr"_s);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return manager->suggestionQueryTerm() != nullptr; }));
    EXPECT_EQ(manager->suggestionQueryTerm()->resultType().entityType, 11u);
    QTest::keyClick(manager->searchField(), Qt::Key_Return);
    EXPECT_TRUE(manager->isQueryActive());
    EXPECT_FALSE(manager->mainArea()->isAreaCollapsed(manager->queryEditorArea()));
}

// Typing with the caret inside the text: the suggestions are built from the text before the
// caret, and what followed it goes.
TEST_F(EntityBrowserWindowTest, SuggestionsTakeTheTextBeforeTheCaret)
{
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(8));
    ASSERT_TRUE(loaded(manager));
    VKTNonAnimatedSearchField *field = manager->searchField();
    field->setText(u"Codexyz"_s);
    field->setCursorPosition(4);
    // Setting the text and the caret from code is not typing, so the controller is told of the
    // change directly, once the caret stands where the test wants it. With 7 characters and the
    // caret at 4, "Code" is used and "xyz" is dropped.
    manager->querySuggestionController()->controlTextDidChange();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return manager->suggestionQueryTerm() != nullptr; }));
    EXPECT_EQ(manager->suggestionQueryTerm()->string(), u"Code"_s);
    EXPECT_EQ(manager->querySuggestionController()->defaultSuggestionText(), u"Code"_s);
    EXPECT_EQ(field->text(), u"Code"_s);
    EXPECT_EQ(field->cursorPosition(), 4);
}

// The window's pin button stands in its top right corner, beside the toolbar's search field and
// never over it, in the Code Manager and the Code Group Manager, whatever their width.
TEST_F(EntityGroupBrowserWindowTest, ThePinButtonStandsBesideTheSearchField)
{
    // Both widgets may sit in different parents, so their rectangles are brought into the window's
    // coordinates before they are compared.
    const auto inWindow = [](QWidget *widget) {
        return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
    };
    const auto check = [&](VKTWindowController *manager, QWidget *searchField) {
        auto *window = qobject_cast<VKTPinnableWindow *>(manager->window());
        ASSERT_TRUE(window && window->pinButton());
        for (const int asked : { 400, 1400 }) {
            SCOPED_TRACE(asked);
            // Asked for less than the toolbar needs, the window keeps the toolbar's width.
            window->resize(asked, 560);
            // The size settles over several turns of the event loop. If the toolbar needed 700,
            // say, asking for 400 would end at 700 and asking for 1400 at 1400; waiting for the
            // layout's own minimum as well keeps the check from running on a window that is still
            // too narrow.
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
                return window->width() == std::max(asked, window->minimumWidth())
                    && window->minimumWidth() >= window->layout()->minimumSize().width()
                    && searchField->isVisible();
            })) << window->width()
                << " for " << window->layout()->minimumSize().width();
            const QRect pin = inWindow(window->pinButton());
            const QRect field = inWindow(searchField);
            EXPECT_FALSE(pin.intersects(field))
                << "pin " << pin.x() << " field ends " << field.right();
            EXPECT_GE(pin.left(), field.right()) << "the pin is at the field's right";
        }
    };
    VKTEntityBrowserWindowController *codes = open(VKTResultTypeWithEntityType(8));
    check(codes, codes->searchField());
    VKTEntityGroupBrowserWindowController *groups = openGroups(8);
    check(groups, groups->searchField());
}

// The document manager's Add chooses files as the project's Import Documents does: every filter
// of its panel has a name, the importable documents first and every file last.
TEST_F(EntityBrowserWindowTest, TheDocumentManagersAddNamesEachFilterOfItsPanel)
{
    // Takes the place of the file dialog for the length of the test: it registers itself when made
    // and removes itself when destroyed, so no real panel opens and later tests do not find a
    // dangling presenter.
    class RecordingPanel : public Platform::FilePanelPresenter
    {
    public:
        RecordingPanel() { Platform::SavePanel::setPresenter(this); }
        ~RecordingPanel() override { Platform::SavePanel::setPresenter(nullptr); }
        Platform::ModalResponse runModal(Platform::SavePanel &panel) override
        {
            // The cast holds because adding documents asks for files to open; a plain save panel
            // has no type filters to read. The filters are copied, since the panel belongs to the
            // caller.
            filters = static_cast<Platform::OpenPanel &>(panel).fileTypeFilters();
            ++shown;
            // Cancelling ends the command after the panel has been filled in, so no document is
            // imported.
            return Platform::ModalResponseCancel;
        }
        void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                        std::function<void(Platform::ModalResponse)> done) override
        {
            // A panel shown as a sheet goes the same way as a modal one, so the test does not
            // depend on which of the two the manager uses, and shown counts either once.
            done(runModal(panel));
        }
        QList<Platform::FileTypeFilter> filters;
        int shown = 0;
    } panel;
    VKTEntityBrowserWindowController *manager = open(VKTResultTypeWithEntityType(3));
    ASSERT_TRUE(loaded(manager));
    manager->addEntity();
    ASSERT_EQ(panel.shown, 1);
    ASSERT_GE(panel.filters.size(), 3);
    for (const Platform::FileTypeFilter &filter : std::as_const(panel.filters))
        EXPECT_FALSE(filter.name.isEmpty()) << filter.types.join(u' ').toStdString();
    EXPECT_EQ(panel.filters.first().name, u"Documents"_s);
    EXPECT_EQ(panel.filters.first().types, VKTConstants::importableDocumentFiletypes());
    EXPECT_EQ(panel.filters.last().name, u"All files"_s);
    // A filter without types restricts nothing, which is how the last entry lets every file
    // through.
    EXPECT_TRUE(panel.filters.last().types.isEmpty());
}
