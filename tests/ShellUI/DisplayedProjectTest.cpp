// A project opened with display from the library window, as the application opens it: its
// controller makes and registers its project window (the library window makes way and comes
// back after the close), the Edit menu's Undo of a registered window runs the project's undo
// with its notice, and the close closes every window and sheet of the project.

#include "CreateTagsSheetInput.h"
#include "LibraryWindowFixture.h"

#include "ActionsUI/VKTPanel.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "Areas/VKTArea.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "InterfaceUI/Controls/VKTToolbarItemGroup.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntityBrowserWindowController.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoopMode.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTCreateEntityWindowController.h"
#include "ProjectControllerUI/VKTCreateTagsWindowController.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTHudLayer.h"
#include "ProjectControllerUI/VKTHudManager.h"
#include "ProjectControllerUI/VKTHudWindow.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTWindow.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTEntitiesWindowController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTApplicationState.h"
#include "ShellUI/VKTApplication.h"
#include "ShellUI/VKTProjectLibraryWindowController.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace ShellUITest;

namespace {

class TitledItem : public Platform::UserInterfaceItem
{
public:
    explicit TitledItem(QString selector)
        : selector(std::move(selector))
    { }
    QString action() const override { return selector; }
    void setTitle(const QString &text) override { title = text; }
    QString selector;
    QString title;
};

class DisplayedProject : public ::testing::Test, public LibraryWindowFixture
{
protected:
    DisplayedProject()
    {
        VKTWindowedProjectController::install();
        VKTProjectWindowController::install();
        // The window walk the application gives every library controller it starts.
        if (library)
            library->setWindowHooks(VKTApplicationWindowHooks());
    }
    ~DisplayedProject() override { VKTProjectController::setMaker({}); }
};

TEST_F(DisplayedProject, TheProjectWindowReplacesTheLibraryWindowUntilTheProjectCloses)
{
    const std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_NE(windowed, nullptr);
    ASSERT_EQ(windowed->projectWindowControllers().size(), 1);
    VKTProjectWindowControlling *projectWindow = windowed->projectWindowControllers().first();
    EXPECT_TRUE(projectWindow->window()->isVisible());
    EXPECT_EQ(projectWindow->window()->windowTitle(), u"Alpha"_s);
    EXPECT_FALSE(window()->window()->isVisible()) << "the library window makes way";

    project->updateChangeCount(VKTProjectController::ChangeDone);
    EXPECT_EQ(projectWindow->window()->windowTitle(), u"Alpha \u2014 Edited"_s);
    project->updateChangeCount(VKTProjectController::ChangeCleared);

    const QPointer<Platform::Window> shown = projectWindow->window();
    ASSERT_TRUE(library->closeAll());
    EXPECT_TRUE(windowed->windowControllers().isEmpty());
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return window()->window()->isVisible(); }))
        << "the library window returns once the last project closed";
}

// The undo and redo segments of the project window's toolbar follow the project's undo manager:
// both disabled on a fresh project, undo enabled after the first change, redo after its undo.
TEST_F(DisplayedProject, TheUndoAndRedoSegmentsFollowTheProjectsChanges)
{
    const std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_NE(windowed, nullptr);
    ASSERT_EQ(windowed->projectWindowControllers().size(), 1);
    auto *projectWindow
        = dynamic_cast<VKTProjectWindowController *>(windowed->projectWindowControllers().first());
    ASSERT_NE(projectWindow, nullptr);
    projectWindow->window()->makeKeyAndOrderFront();
    auto *group = dynamic_cast<VKTToolbarItemGroup *>(projectWindow->undoRedoToolbarItem());
    ASSERT_NE(group, nullptr);
    const auto segments = [&] {
        group->validate();
        return std::pair(group->isEnabledForSegment(0), group->isEnabledForSegment(1));
    };
    EXPECT_EQ(segments(), std::pair(false, false)) << "a fresh project has nothing to undo";

    Platform::UndoManager *undoManager = project->undoManager();
    ASSERT_NE(undoManager, nullptr);
    int value = 1;
    undoManager->beginUndoGrouping();
    // The undo registers its own inverse, as every action's undo does: that is the redo.
    undoManager->registerUndoWithTarget(nullptr, [&] {
        value = 0;
        undoManager->registerUndoWithTarget(nullptr, [&] { value = 1; });
    });
    undoManager->setActionName(u"Rename"_s);
    undoManager->endUndoGrouping();
    EXPECT_EQ(segments(), std::pair(true, false));

    projectWindow->undoRedoSegmentedControlClicked(0, nullptr);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(segments(), std::pair(false, true));
    ASSERT_TRUE(library->closeAll());
}

TEST_F(DisplayedProject, ClosingTheProjectWindowClosesTheProject)
{
    std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_EQ(windowed->projectWindowControllers().size(), 1);
    windowed->projectWindowControllers().first()->window()->performClose();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return project->isClosed(); }));
    EXPECT_TRUE(library->projectControllers().isEmpty());
}

TEST_F(DisplayedProject, ClosingTheOnlyWindowOfAnEditedProjectAsksAndCancelKeepsIt)
{
    std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_EQ(windowed->projectWindowControllers().size(), 1);
    auto *projectWindow
        = dynamic_cast<VKTProjectWindowController *>(windowed->projectWindowControllers().first());
    ASSERT_NE(projectWindow, nullptr) << "the project window of the project window's module";
    project->updateChangeCount(VKTProjectController::ChangeDone);
    int asked = 0;
    project->setCloseQuestion([&](const QString &name) {
        ++asked;
        EXPECT_EQ(name, u"Alpha"_s);
        return VKTProjectController::CloseAnswerCancel;
    });
    projectWindow->window()->performClose();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(projectWindow->window()->isVisible()) << "Cancel keeps the window";
    EXPECT_FALSE(project->isClosed());
    project->setCloseQuestion(
        [](const QString &) { return VKTProjectController::CloseAnswerDiscard; });
    projectWindow->window()->performClose();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return project->isClosed(); }));
}

// A sheet on the project window whose handler closes the project: the window closes inside its
// own sheet's handler, the project closes once, and closing it again in any way changes nothing.
TEST_F(DisplayedProject, AProjectClosedFromItsWindowsSheetHandlerClosesOnce)
{
    std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    Platform::Window *sheetWindow = windowed->windowForSheet();
    ASSERT_NE(sheetWindow, nullptr);
    const QPointer<Platform::Window> projectWindow
        = windowed->projectWindowControllers().first()->window();
    int removed = 0;
    const QMetaObject::Connection counting
        = QObject::connect(windowed, &VKTWindowedProjectController::projectWindowControllersChanged,
                           [&] { ++removed; });
    int handled = 0;
    const auto handler = windowed->guardedSheetHandler([&](int) {
        ++handled;
        EXPECT_TRUE(library->closeAll());
    });
    Platform::Alert alert;
    alert.setMessageText(u"Close?"_s);
    alert.addButton(u"OK"_s);
    runWithSheet(
        [&] {
            Blocks::wz_beginSheetApplicationModalForWindow(
                alert, sheetWindow,
                [handler](Platform::ModalResponse response) { handler(int(response)); });
        },
        [&] {
            ASSERT_EQ(alerts.openSheets(), 1);
            alerts.finish(0);
        });
    // The handler runs on the turn after the sheet ended.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return handled == 1; }));
    EXPECT_TRUE(project->isClosed());
    EXPECT_TRUE(!projectWindow || !projectWindow->isVisible());
    EXPECT_TRUE(library->projectControllers().isEmpty());
    removed = 0;
    EXPECT_TRUE(project->close(false));
    project->closeWithDeferredShutdown();
    project->closeImmediately();
    EXPECT_TRUE(library->closeAll());
    QObject::disconnect(counting);
    EXPECT_EQ(removed, 0) << "a closed project's registry stays empty";
    EXPECT_TRUE(windowed->windowControllers().isEmpty());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return window()->window()->isVisible(); }))
        << "the library window returns once";
    EXPECT_TRUE(project->isClosed());
}

// Undo notices follow the "VKTShowUndoRedo" setting.
TEST_F(DisplayedProject, UndoFromTheEditMenuShowsItsNoticeWhenTheUserWantsIt)
{
    const std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_EQ(windowed->projectWindowControllers().size(), 1);
    windowed->projectWindowControllers().first()->window()->makeKeyAndOrderFront();
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const bool wanted = state.showUndoRedo();
    const auto texts = [&] {
        QStringList shown;
        for (VKTHudLayer *layer : windowed->hudManager()->container())
            shown.append(layer->text());
        return shown;
    };
    for (const bool show : { true, false }) {
        state.setShowUndoRedo(show);
        Platform::UndoManager *undoManager = project->undoManager();
        undoManager->beginUndoGrouping();
        undoManager->registerUndoWithTarget(nullptr, [] {});
        const QString name = show ? u"Rename"_s : u"Recolor"_s;
        undoManager->setActionName(name);
        undoManager->endUndoGrouping();
        // The finished step names itself, its undo says so.
        EXPECT_EQ(texts().contains(name), show);
        EXPECT_TRUE(Platform::Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
        EXPECT_EQ(texts().contains(u"Undo: "_s + name), show);
    }
    state.setShowUndoRedo(wanted);
    EXPECT_TRUE(library->closeAll());
}

// The close takes the popover and every custom sheet with it, the duplication sheet too, and
// their handlers do nothing afterwards.
TEST_F(DisplayedProject, ClosingClosesThePopoverAndTheSheetsAndSilencesTheirHandlers)
{
    const std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    VKTProjectWindowControlling *projectWindow = windowed->projectWindowControllers().first();

    VKTProjectWindowControlling duplication;
    duplication.showWindow(nullptr);
    windowed->setCustomSheet(VKTWindowedProjectController::CustomSheet::DuplicateDocumentsSettings,
                             &duplication);
    Platform::ViewController content;
    content.setView(new Platform::View);
    content.view()->resize(100, 80);
    std::unique_ptr<VKTPopoverController> popover = VKTPopoverController::make(&content);
    ASSERT_TRUE(popover);
    popover->presentPopoverFromView(projectWindow->window(), Platform::Rect(0, 0, 10, 10));
    windowed->setPopoverController(popover.get());
    int handled = 0;
    const auto handler = windowed->guardedSheetHandler([&](int) { ++handled; });
    handler(1);
    EXPECT_EQ(handled, 1);

    ASSERT_TRUE(library->closeAll());
    EXPECT_FALSE(duplication.window()->isVisible());
    EXPECT_EQ(windowed->popoverController(), nullptr);
    EXPECT_EQ(windowed->customSheet(
                  VKTWindowedProjectController::CustomSheet::DuplicateDocumentsSettings),
              nullptr);
    handler(1);
    EXPECT_EQ(handled, 1) << "a late handler acts on nothing";
}

// "Closing project…" appears only when the background work outlasts the progress window's
// delay.
TEST_F(DisplayedProject, TheCloseWaitsUnderTheProgressWindowOnlyWhenTheWaitIsLong)
{
    struct Case
    {
        int workMilliseconds;
        bool shows;
    };
    for (const Case &each : { Case { 900, true }, Case { 0, false } }) {
        const std::shared_ptr<VKTProjectController> project = openAlpha();
        ASSERT_TRUE(project);
        project->backgroundOperationQueue().addOperationWithBlock(
            [ms = each.workMilliseconds] { QThread::msleep(ms); });
        bool shown = false;
        QString text;
        VKTProgressWindowController &progress = VKTProgressWindowController::sharedInstance();
        const auto poll = Platform::Timer::schedule(
            std::chrono::milliseconds(20), true,
            [&](Platform::Timer &) {
                if (progress.window() && progress.window()->isVisible()) {
                    shown = true;
                    text = progress.textField()->text();
                }
            },
            Platform::RunLoopMode::ModalPanel);
        ASSERT_TRUE(library->closeAll());
        poll->invalidate();
        EXPECT_EQ(shown, each.shows) << each.workMilliseconds;
        if (each.shows)
            EXPECT_EQ(text, u"Closing project\u2026"_s);
    }
}

// A close asked again while the first one waits for the background work (the wait keeps the
// run loop turning) leaves the project to the first one, which closes it once.
TEST_F(DisplayedProject, ACloseAskedDuringTheWaitOfAnotherCloseLeavesItToThatOne)
{
    const std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    project->backgroundOperationQueue().addOperationWithBlock([] { QThread::msleep(900); });
    int inner = -1;
    const auto again = Platform::Timer::schedule(
        std::chrono::milliseconds(300), false,
        [&](Platform::Timer &) { inner = project->close(true) ? 1 : 0; },
        Platform::RunLoopMode::ModalPanel);
    ASSERT_TRUE(library->closeAll());
    again->invalidate();
    EXPECT_TRUE(project->isClosed());
    EXPECT_TRUE(library->projectControllers().isEmpty());
    EXPECT_EQ(inner, 1) << "the inner close answers that the project closes";
}

TEST_F(DisplayedProject, RegisteredWindowUndoesThroughTheEditMenuAndOutlivesTheProject)
{
    createProject(u"Alpha"_s, 10);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return listedNames() == QStringList({ u"Alpha"_s }); }));
    window()->doubleClickTableRow(0);
    ASSERT_TRUE(isOpen(projectNamed(u"Alpha"_s)));
    ASSERT_EQ(library->projectControllers().size(), 1);
    auto project
        = std::dynamic_pointer_cast<VKTProjectController>(library->projectControllers().first());
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_NE(windowed, nullptr) << "a displayed opening makes the windowed controller";

    auto projectWindow = std::make_unique<VKTProjectWindowControlling>();
    windowed->addWindowController(projectWindow.get());
    projectWindow->showWindow(nullptr);
    projectWindow->window()->makeKeyAndOrderFront();
    ASSERT_EQ(Platform::Application::shared().keyWindow(), projectWindow->window());
    EXPECT_EQ(windowed->windowForSheet(), projectWindow->window());

    // A step of the project, undone from the Edit menu in its window.
    Platform::UndoManager *undoManager = project->undoManager();
    ASSERT_NE(undoManager, nullptr);
    int value = 1;
    undoManager->beginUndoGrouping();
    undoManager->registerUndoWithTarget(nullptr, [&] { value = 0; });
    undoManager->setActionName(u"Rename"_s);
    undoManager->endUndoGrouping();
    TitledItem undo(u"undo:"_s);
    EXPECT_TRUE(projectWindow->window()->validateUserInterfaceItem(undo));
    EXPECT_EQ(undo.title, u"Undo Rename"_s);
    EXPECT_TRUE(Platform::Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_EQ(value, 0);

    // Closing the project closes its windows: the window controller keeps no link to the
    // project controller that went.
    std::weak_ptr<VKTProjectController> weak = project;
    project.reset();
    ASSERT_TRUE(library->closeAll());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return weak.expired(); }));
    EXPECT_EQ(projectWindow->projectController(), nullptr);
    EXPECT_EQ(projectWindow->nextResponder(), nullptr);
    EXPECT_FALSE(projectWindow->window()->validateUserInterfaceItem(undo));
    projectWindow->window()->performClose();
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return !projectWindow->window()->isVisible(); }));
}

// The global filters come back with the project's state when their codes still exist; state
// without "GlobalFilters" leaves them, filters that name no code of the project clear them.
TEST_F(DisplayedProject, GlobalFiltersComeBackWithTheirCodes)
{
    const std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    const auto context = project->managedObjectContext();
    VKTTag *tag = VKTTag::insertInManagedObjectContext(context.get());
    tag->setName(u"Anger"_s);
    context->processPendingChanges();
    const VKTResultType codes = VKTResultTypeWithEntityType(8);
    project->setGlobalFilters({ VKTEntityFilter::make({ tag }, codes, VKTEntityFilterModeAny) });
    const QVariantMap saved = windowed->stateDataForRestoration().toMap();
    ASSERT_EQ(saved.value(u"GlobalFilters"_s).toList().size(), 1);

    struct Case
    {
        const char *name;
        QVariantMap data;
        qsizetype filters;
    };
    QVariantMap withoutFilters = saved;
    withoutFilters.remove(u"GlobalFilters"_s);
    withoutFilters.insert(u"WindowControllers"_s, QVariantList());
    QVariantMap strangers = withoutFilters;
    QVariantMap stranger = saved.value(u"GlobalFilters"_s).toList().first().toMap();
    stranger.insert(u"Entities"_s, QVariantList { u"8c4a7a2e-55b8-4b1d-9d7e-3c1e6f0b2a91"_s });
    strangers.insert(u"GlobalFilters"_s, QVariantList { stranger, u"no filter"_s });
    QVariantMap restoring = withoutFilters;
    restoring.insert(u"GlobalFilters"_s, saved.value(u"GlobalFilters"_s));
    project->setGlobalFilters({});
    for (const Case &each :
         { Case { "saved", restoring, 1 }, Case { "none saved", withoutFilters, 1 },
           Case { "unknown codes", strangers, 0 } }) {
        windowed->restoreStateWithData(each.data);
        ASSERT_EQ(project->globalFilters().size(), each.filters) << each.name;
        if (each.filters == 1)
            EXPECT_EQ(project->globalFilters().first()->entities(), QSet<VKTEntity *>({ tag }))
                << each.name;
    }
    EXPECT_EQ(windowed->projectWindowControllers().size(), 1);
    // The new code is not saved: the close discards it.
    EXPECT_TRUE(project->close(true));
}

// A project that did not close properly opens from its working copy and says so on its window.
TEST_F(DisplayedProject, AProjectRestoredFromItsWorkingCopySaysSo)
{
    std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    project->closeImmediately();
    project.reset();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window()->window()->isVisible(); }));
    alerts.shown.clear();
    runWithSheet([&] { window()->doubleClickTableRow(0); },
                 [&] {
                     ASSERT_EQ(alerts.openSheets(), 1);
                     alerts.finish(1);
                 });
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().message, u"Project restored from backup."_s);
    EXPECT_EQ(alerts.shown.first().informative,
              u"Tavrel restored the project from automatic backup because it has not been "
              u"properly saved before closing."_s);
    EXPECT_EQ(alerts.shown.first().buttons, QStringList({ u"Feedback"_s, u"OK"_s }));
    EXPECT_TRUE(isOpen(projectNamed(u"Alpha"_s)));
    // It opens edited (the working copy is not saved): nothing to ask here, it closes forced.
    ASSERT_EQ(library->projectControllers().size(), 1);
    EXPECT_TRUE(library->projectControllers().first()->close(true));
}

// Records which entity an entity window reports as picked.
class PickedEntities : public VKTEntitiesWindowControllerDelegate
{
public:
    void entitiesWindowControllerDidSelectEntity(VKTWindowController *, VKTEntity *entity) override
    {
        picked.append(entity);
    }
    QList<VKTEntity *> picked;
};

// The quotations window of a code lists the quotations of the code it shows, follows the next
// code, and reports a selection only outside view mode 0, a choice in any mode; the view mode
// chosen there is the one the next entity window starts in.
TEST_F(DisplayedProject, TheQuotationsWindowOfACodeListsItsQuotationsAndReportsThePick)
{
    // The application installs the lists' keys and the query engine before any project opens.
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    const std::shared_ptr<VKTProjectController> project = openAlpha();
    ASSERT_TRUE(project);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_NE(windowed, nullptr);
    const auto context = project->managedObjectContext();
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const quint64 mode = state.entitiesWindowViewMode();
    const auto restoreMode = qScopeGuard([&] { state.setEntitiesWindowViewMode(mode); });
    state.setEntitiesWindowViewMode(1);

    auto *document = VKTDocument::insertInManagedObjectContext(context.get());
    document->setProject(project->project());
    auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
    layer->setDocument(document);
    const auto code = [&](const QString &name) {
        auto *made = VKTTag::insertInManagedObjectContext(context.get());
        made->setName(name);
        return made;
    };
    const auto quotation = [&](VKTTag *codedWith) {
        auto *made = VKTQuotation::insertInManagedObjectContext(context.get());
        made->setLayer(layer);
        Platform::ManagedObject *link
            = context->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
        link->setToOne(u"source"_s, codedWith);
        link->setToOne(u"target"_s, made);
        return static_cast<VKTEntity *>(made);
    };
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTEntity *ofA = quotation(a);
    const QSet<VKTEntity *> ofB { quotation(b), quotation(b) };
    context->processPendingChanges();

    const auto codeWindow = [&]() -> VKTTagQuotationsWindowController * {
        for (VKTWindowController *registered : windowed->windowControllers())
            if (auto *window = qobject_cast<VKTTagQuotationsWindowController *>(registered))
                return window;
        return nullptr;
    };
    const auto listed = [](VKTPreviewableEntitiesArea *list) {
        const QList<VKTEntity *> entities = list->entities();
        return QSet<VKTEntity *>(entities.cbegin(), entities.cend());
    };
    windowed->openTag(a);
    VKTTagQuotationsWindowController *window = codeWindow();
    ASSERT_NE(window, nullptr);
    auto *list = qobject_cast<VKTPreviewableEntitiesArea *>(window->entitiesArea());
    ASSERT_NE(list, nullptr) << "the window lists the quotations";
    EXPECT_EQ(list->resultType().entityType, VKTEntityTypeQuotation);
    EXPECT_EQ(list->viewMode(), 1u);
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return listed(list) == QSet<VKTEntity *> { ofA }; }));
    windowed->openTag(b);
    ASSERT_EQ(codeWindow(), window) << "one window, given the next code";
    EXPECT_EQ(window->entitiesArea(), list);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return listed(list) == ofB; }))
        << list->entities().size();

    PickedEntities recorder;
    window->setDelegate(&recorder);
    ASSERT_NE(list->delegate(), nullptr);
    VKTEntity *first = *ofB.cbegin();
    list->delegate()->didChangeSelectedEntities(list, { first });
    EXPECT_EQ(recorder.picked, QList<VKTEntity *> { first }) << "view mode 1 reports a selection";
    list->changeViewMode(1);
    ASSERT_EQ(list->viewMode(), 0u);
    EXPECT_EQ(state.entitiesWindowViewMode(), 0u) << "the mode chosen is kept";
    recorder.picked.clear();
    list->delegate()->didChangeSelectedEntities(list, { first });
    EXPECT_TRUE(recorder.picked.isEmpty()) << "view mode 0 reports no selection";
    list->delegate()->didChooseEntities(list, { first });
    EXPECT_EQ(recorder.picked, QList<VKTEntity *> { first }) << "a choice counts in any mode";
    window->setDelegate(windowed);
    EXPECT_TRUE(project->close(true));
}

} // namespace

namespace {

// A displayed project "Alpha" with one quotation, for the commands that ask for code names on
// the create-codes sheet.
class CodesSheet : public DisplayedProject
{
protected:
    void SetUp() override
    {
        project = openAlpha();
        ASSERT_TRUE(project);
        windowed = VKTWindowedProjectController::from(project.get());
        ASSERT_NE(windowed, nullptr);
        context = project->managedObjectContext();
        undo = project->undoManager();
        undo->disableUndoRegistration();
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setProject(project->project());
        auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        quotation = VKTQuotation::insertInManagedObjectContext(context.get());
        quotation->setLayer(layer);
        quotation->setLocatorObject(
            std::make_shared<VKTTextLocator>(VKTNaturalRangeMake(0, 5)).get());
        context->processPendingChanges();
        undo->enableUndoRegistration();
    }

    void TearDown() override
    {
        if (project)
            EXPECT_TRUE(project->close(true));
    }

    // The project's code names, sorted.
    QStringList codes() const
    {
        context->processPendingChanges();
        QStringList names;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
            names.append(static_cast<VKTTag *>(object)->name());
        names.sort();
        return names;
    }

    qint64 codings() const
    {
        return Platform::ObjectStoreConvenience::countOf(*context,
                                                         VKTTagQuotationLink::entityName());
    }

    // The sheet a command put up, once it shows on the project window.
    VKTCreateTagsWindowController *shownSheet() const
    {
        VKTCreateTagsWindowController *sheet = nullptr;
        const auto shows = [&] {
            sheet = dynamic_cast<VKTCreateTagsWindowController *>(
                windowed->customSheet(VKTWindowedProjectController::CustomSheet::AddTags));
            return sheet && sheet->isWindowLoaded() && sheet->window()->isVisible();
        };
        return TavrelTest::processEventsUntil(shows) ? sheet : nullptr;
    }

    bool sheetHasGone() const
    {
        return TavrelTest::processEventsUntil([&] {
            return !windowed->customSheet(VKTWindowedProjectController::CustomSheet::AddTags);
        });
    }

    // "Add Coding" of the quotation's context menu, chosen.
    void chooseAddCoding()
    {
        const QList<Platform::MenuItem *> items = windowed->contextMenuItemsForEntities(
            { quotation }, VKTContextMenuContextNavigator, nullptr);
        Platform::MenuItem *addCoding = nullptr;
        for (Platform::MenuItem *item : items)
            if (item->title() == u"Add Coding"_s)
                addCoding = item;
        ASSERT_NE(addCoding, nullptr);
        addCoding->trigger();
        qDeleteAll(items);
    }

    std::shared_ptr<VKTProjectController> project;
    VKTWindowedProjectController *windowed = nullptr;
    std::shared_ptr<VKTManagedObjectContext> context;
    Platform::UndoManager *undo = nullptr;
    VKTQuotation *quotation = nullptr;
};

} // namespace

// New Code(s) and the quotations' "Add Coding" ask for names on the project window's sheet; the
// codes of one sheet (and their codings) come in one step that one undo takes back whole; a
// cancelled sheet changes nothing.
TEST_F(CodesSheet, CodesNamedOnTheSheetComeAndGoInOneStep)
{
    const QStringList before = codes();

    // Cancelled: nothing.
    Platform::Window *sheetWindow = windowed->windowForSheet();
    ASSERT_NE(sheetWindow, nullptr);
    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    VKTCreateTagsWindowController *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->window(), sheetWindow->attachedSheet());
    EXPECT_EQ(sheet->titleLabel()->text(), u"New Code(s)"_s);
    ShellUICreateTagsSheet::enterRows(sheet, { u"Joy"_s });
    sheet->cancel();
    EXPECT_TRUE(sheetHasGone()) << "an ended sheet goes";
    EXPECT_EQ(codes(), before);

    // New codes: one step for all of them.
    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    ShellUICreateTagsSheet::enterRows(sheet, { u" Joy "_s, QString(), u"Fear"_s });
    sheet->done();
    QStringList expected = before + QStringList { u"Fear"_s, u"Joy"_s };
    expected.sort();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codes() == expected; }));
    undo->undo();
    EXPECT_EQ(codes(), before) << "one undo takes both codes back";

    // Add Coding: the codes and their codings of the quotation, again one step.
    chooseAddCoding();
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), u"Add Coding to Quotation(s)"_s);
    ShellUICreateTagsSheet::enterRows(sheet, { u"Calm"_s, u"Hope"_s });
    sheet->done();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codings() == 2; }));
    undo->undo();
    EXPECT_EQ(codings(), 0);
    EXPECT_EQ(codes(), before);
}

// What a user types on the sheet is not always a clean list: names repeated in another case,
// a name of an existing code, blank or invisible lines, a pasted line longer than a name may be.
// Each distinct name makes one code (an existing one is reused), nothing makes an unnamed code,
// and one undo takes the step back.
TEST_F(CodesSheet, RepeatedBlankAndOverlongNamesOnTheSheetMakeOneCodeEach)
{
    undo->disableUndoRegistration();
    auto *anger = VKTTag::insertInManagedObjectContext(context.get());
    anger->setName(u"Anger"_s);
    anger->setProject(project->project());
    context->processPendingChanges();
    undo->enableUndoRegistration();
    const QStringList before = codes();

    const QString overlong(5000, u'x');
    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    VKTCreateTagsWindowController *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    ShellUICreateTagsSheet::enterRows(
        sheet,
        { u"Joy"_s, u" joy"_s, u"JOY"_s, u"anger"_s, u" \t "_s, u"\u200B"_s, overlong, u"Joy"_s });
    EXPECT_TRUE(sheet->addButton()->isEnabled());
    sheet->done();
    QStringList expected = before + QStringList { u"Joy"_s, QString(1000, u'x') };
    expected.sort();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codes() == expected; }))
        << codes().join(u", "_s).left(200).toStdString();
    undo->undo();
    EXPECT_EQ(codes(), before) << "one undo takes the new codes back";

    // A sheet of nothing but blanks adds nothing.
    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    ShellUICreateTagsSheet::enterRows(sheet, { u"  "_s, u"\t"_s, u"\u200B"_s });
    EXPECT_TRUE(sheet->currentTagNames().isEmpty());
    sheet->done();
    EXPECT_TRUE(sheetHasGone());
    EXPECT_EQ(codes(), before);

    // Add Coding with one name twice and an existing code: one coding per code.
    chooseAddCoding();
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    ShellUICreateTagsSheet::enterRows(sheet, { u"Calm"_s, u"calm"_s, u"Anger"_s });
    sheet->done();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codings() == 2; }));
    expected = before + QStringList { u"Calm"_s };
    expected.sort();
    EXPECT_EQ(codes(), expected);
    undo->undo();
    EXPECT_EQ(codings(), 0);
    EXPECT_EQ(codes(), before);
}

// The command given again while its sheet shows only beeps: the sheet keeps what was typed on
// it. The project closed under the sheet ends it; names confirmed as it closes reach nothing.
TEST_F(CodesSheet, TheSheetShowsOnceAndEndsWithItsProject)
{
    const auto shows = [](const QPointer<VKTCreateTagsWindowController> &sheet) {
        return sheet && sheet->isWindowLoaded() && sheet->window()->isVisible();
    };
    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    const QPointer<VKTCreateTagsWindowController> first = shownSheet();
    ASSERT_TRUE(first);
    ShellUICreateTagsSheet::enterRows(first, { u"Joy"_s });
    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(shownSheet(), first.data()) << "no second sheet";
    EXPECT_EQ(first->currentTagNames(), QStringList { u"Joy"_s });

    // Confirmed as the project closes: its names arrive too late to act on.
    first->done();
    EXPECT_TRUE(project->close(true));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !shows(first); }));
    project.reset();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(first) << "the ended sheet went with its project";
}

// The quotation of the menu deleted while its sheet shows: the names confirmed afterwards code
// nothing and reach no freed quotation.
TEST_F(CodesSheet, AddCodingOfAQuotationDeletedUnderTheSheetCodesNothing)
{
    chooseAddCoding();
    VKTCreateTagsWindowController *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    ShellUICreateTagsSheet::enterRows(sheet, { u"Calm"_s });
    context->deleteObject(quotation);
    quotation = nullptr;
    context->processPendingChanges();
    ASSERT_TRUE(context->save());
    sheet->done();
    EXPECT_TRUE(sheetHasGone());
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(codings(), 0);
}

// The library finds a window's project through the window's controller, from a sheet through
// the window it hangs from, and none for a window outside every project.
TEST_F(CodesSheet, TheLibraryFindsTheProjectOfItsWindowsAndTheirSheets)
{
    Platform::Window *projectWindow = windowed->windowForSheet();
    ASSERT_NE(projectWindow, nullptr);
    EXPECT_EQ(library->projectControllerForWindow(projectWindow), project);
    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    VKTCreateTagsWindowController *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(library->projectControllerForWindow(sheet->window()), project);
    Platform::Window outside;
    EXPECT_EQ(library->projectControllerForWindow(&outside), nullptr);
    EXPECT_EQ(library->projectControllerForWindow(window()->window()), nullptr)
        << "the library window";
    sheet->cancel();
    EXPECT_TRUE(sheetHasGone());
}

// The sheet's list of existing codes follows the project's global filters: with a filter of a
// code group it offers the group's codes alone, once the filter's query has been computed.
TEST_F(CodesSheet, TheSheetOffersTheCodesThatPassTheGlobalFilters)
{
    VKTTag *ingest = nullptr;
    for (const QString &name : { u"ingest"_s, u"coding"_s }) {
        auto *code = VKTTag::insertInManagedObjectContext(context.get());
        code->setName(name);
        code->setProject(project->project());
        if (!ingest)
            ingest = code;
    }
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
    group->setName(u"Picked"_s);
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    group->setProject(project->project());
    group->includedTagsSet().add(ingest);
    context->processPendingChanges();

    ASSERT_TRUE(windowed->performAction(u"newCode:"_s, nullptr));
    VKTCreateTagsWindowController *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    const auto offered = [&] {
        QStringList titles;
        VKTSuggestionsWindowController *list = sheet->suggestionsController();
        for (const VKTSuggestion &suggestion :
             list && list->isVisible() ? list->suggestions() : QList<VKTSuggestion>())
            if (const auto *item = std::get_if<std::shared_ptr<VKTSuggestionItem>>(&suggestion))
                titles.append((*item)->title);
        return titles;
    };
    ShellUICreateTagsSheet::enterRows(sheet, { u"ing"_s });
    EXPECT_EQ(offered(), (QStringList { u"ingest"_s, u"coding"_s }));

    project->setGlobalFilters({ VKTEntityFilter::make(
        { group }, VKTResultType { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 },
        VKTEntityFilterModeAny) });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return offered() == QStringList { u"ingest"_s };
    })) << offered().join(u", "_s).toStdString();

    project->setGlobalFilters({});
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return offered() == QStringList { u"ingest"_s, u"coding"_s };
    }));
    sheet->cancel();
    EXPECT_TRUE(sheetHasGone());
}

namespace {

// A memo editor standing in for the memo module's.
class StandInMemoEditor : public VKTArea, public VKTMemoEditor
{
public:
    explicit StandInMemoEditor(VKTMemo *memo)
        : m_memo(memo)
    {
        setActivatable(true);
        setCloseable(true);
    }
    VKTMemo *memo() const override { return m_memo; }

protected:
    void loadView() override { setView(new Platform::View); }

private:
    VKTMemo *m_memo;
};

// The project's commands that create entities, on "Alpha" with its project window.
class NewEntities : public CodesSheet
{
protected:
    void SetUp() override
    {
        VKTEditorAreas::registerMemoEditorMaker(
            [](VKTMemo *memo, VKTWindowedProjectController *, Platform::Error *) -> VKTArea * {
                return new StandInMemoEditor(memo);
            });
        CodesSheet::SetUp();
        ASSERT_EQ(windowed->projectWindowControllers().size(), 1);
        projectWindow = dynamic_cast<VKTProjectWindowController *>(
            windowed->projectWindowControllers().first());
        ASSERT_NE(projectWindow, nullptr);
    }
    void TearDown() override
    {
        CodesSheet::TearDown();
        VKTEditorAreas::registerMemoEditorMaker({});
    }

    template<class Entity> QList<Entity *> all() const
    {
        context->processPendingChanges();
        QList<Entity *> entities;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, Entity::entityName()))
            entities.append(static_cast<Entity *>(object));
        return entities;
    }

    // The smart-code sheet once it shows on the project window: \a whileShown runs on it inside
    // its modal loop, when the command that puts it up has been given.
    void onSmartCodeSheet(std::function<void(VKTCreateEntityWindowController *)> whileShown)
    {
        // Asked before the sheet shows: a key sheet is a window of the project too.
        const QPointer<Platform::Window> parent = windowed->windowForSheet();
        QTimer::singleShot(0, parent, [this, parent, whileShown] {
            VKTCreateEntityWindowController *sheet = nullptr;
            const auto shows = [&] {
                sheet = dynamic_cast<VKTCreateEntityWindowController *>(
                    windowed->customSheet(VKTWindowedProjectController::CustomSheet::AddSmartTag));
                return sheet && sheet->isWindowLoaded() && sheet->window()->isVisible();
            };
            ASSERT_TRUE(TavrelTest::processEventsUntil(shows));
            ASSERT_TRUE(parent);
            EXPECT_EQ(sheet->window(), parent->attachedSheet());
            whileShown(sheet);
        });
    }

    VKTProjectWindowController *projectWindow = nullptr;
};

} // namespace

// New Memo: a memo of a free name each time, opened in front as the active editor of the project
// window; one undo takes one memo back.
TEST_F(NewEntities, NewMemosOpenInFrontAndGoOneUndoEach)
{
    const qsizetype before = all<VKTMemo>().size();
    TitledItem item(u"newMemo:"_s);
    EXPECT_TRUE(windowed->validateUserInterfaceItem(item));
    QList<VKTMemo *> made;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(windowed->performAction(u"newMemo:"_s, nullptr));
        const QList<VKTMemo *> memos = all<VKTMemo>();
        ASSERT_EQ(memos.size(), before + i + 1);
        VKTMemo *memo = nullptr;
        for (VKTMemo *candidate : memos)
            if (!made.contains(candidate))
                memo = candidate;
        ASSERT_NE(memo, nullptr);
        made.append(memo);
        VKTArea *editor = projectWindow->areaForMemo(memo);
        ASSERT_NE(editor, nullptr) << "the new memo opens";
        EXPECT_EQ(projectWindow->activeWorkArea(), editor) << "in front";
    }
    EXPECT_NE(made.first()->name(), made.last()->name());
    EXPECT_FALSE(made.last()->name().isEmpty());
    undo->undo();
    EXPECT_EQ(all<VKTMemo>().size(), before + 1);
    undo->undo();
    EXPECT_EQ(all<VKTMemo>().size(), before);
}

// Merge Users by Name: the users of one name in any case become one, in one step.
TEST_F(NewEntities, UsersOfOneNameMergeInOneStep)
{
    undo->disableUndoRegistration();
    for (const QString &name : { u"Ann"_s, u"ann"_s, u"Bob"_s }) {
        auto *user = VKTUser::insertInManagedObjectContext(context.get());
        user->setName(name);
        user->setProject(project->project());
    }
    context->processPendingChanges();
    undo->enableUndoRegistration();
    const auto named = [&](const QString &name) {
        qsizetype count = 0;
        for (VKTUser *user : all<VKTUser>())
            count += user->name().compare(name, Qt::CaseInsensitive) == 0;
        return count;
    };
    ASSERT_EQ(named(u"ann"_s), 2);
    ASSERT_TRUE(windowed->performAction(u"mergeUsersByName:"_s, nullptr));
    EXPECT_EQ(named(u"ann"_s), 1);
    EXPECT_EQ(named(u"bob"_s), 1);
    undo->undo();
    EXPECT_EQ(named(u"ann"_s), 2);
}

// New Smart Code asks for the name on the project window's sheet: Cancel makes nothing, a name
// makes a smart code without a query (one undo takes it back), and a name another code has
// cannot be confirmed. "Create Smart Code" of one code asks the same sheet and combines the code.
TEST_F(NewEntities, SmartCodesAreNamedOnTheSheet)
{
    const QStringList before = codes();
    onSmartCodeSheet([](VKTCreateEntityWindowController *sheet) {
        EXPECT_EQ(sheet->titleLabel()->text(), u"Create Smart Code"_s);
        sheet->nameField()->setText(u"Joy"_s);
        sheet->cancel();
    });
    ASSERT_TRUE(windowed->performAction(u"newSmartCode:"_s, nullptr));
    EXPECT_EQ(codes(), before);

    onSmartCodeSheet([](VKTCreateEntityWindowController *sheet) {
        EXPECT_TRUE(sheet->nameField()->text().isEmpty());
        sheet->nameField()->setText(u"  Joy  "_s);
        EXPECT_TRUE(sheet->okButton()->isEnabled());
        sheet->done();
    });
    ASSERT_TRUE(windowed->performAction(u"newSmartCode:"_s, nullptr));
    QStringList expected = before + QStringList { u"Joy"_s };
    expected.sort();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return codes() == expected; }));
    VKTTag *joy = nullptr;
    for (VKTTag *tag : all<VKTTag>())
        if (tag->name() == u"Joy"_s)
            joy = tag;
    ASSERT_NE(joy, nullptr);
    EXPECT_TRUE(joy->isSmart());

    // Taken: OK stays disabled and the sheet stays until cancelled.
    onSmartCodeSheet([](VKTCreateEntityWindowController *sheet) {
        sheet->nameField()->setText(u"joy"_s);
        EXPECT_FALSE(sheet->okButton()->isEnabled());
        sheet->done();
        EXPECT_TRUE(sheet->window()->isVisible());
        sheet->cancel();
    });
    const int beepsBefore = beeps.count;
    ASSERT_TRUE(windowed->performAction(u"newSmartCode:"_s, nullptr));
    EXPECT_EQ(beeps.count, beepsBefore + 1);
    EXPECT_EQ(codes(), expected);

    // One code of a context menu: its smart code, named on the sheet.
    const QList<Platform::MenuItem *> items
        = windowed->contextMenuItemsForEntities({ joy }, VKTContextMenuContextManager, nullptr);
    Platform::MenuItem *create = nullptr;
    for (Platform::MenuItem *item : items)
        if (item->title() == u"Create Smart Code"_s)
            create = item;
    ASSERT_NE(create, nullptr);
    onSmartCodeSheet([](VKTCreateEntityWindowController *sheet) {
        sheet->nameField()->setText(u"Joy only"_s);
        sheet->done();
    });
    create->trigger();
    qDeleteAll(items);
    expected.append(u"Joy only"_s);
    expected.sort();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codes() == expected; }));

    undo->undo();
    undo->undo();
    EXPECT_EQ(codes(), before) << "one undo for each smart code";
}

// The project closed while its smart-code sheet shows: the sheet ends with it, the command
// returns, and the name typed makes nothing.
TEST_F(NewEntities, TheSmartCodeSheetEndsWithItsProject)
{
    bool stuck = false;
    QPointer<VKTCreateEntityWindowController> shown;
    onSmartCodeSheet([&](VKTCreateEntityWindowController *sheet) {
        shown = sheet;
        // Only reached when the closed sheet left its modal loop running.
        QTimer::singleShot(3000, sheet, [&stuck, sheet] {
            stuck = true;
            sheet->cancel();
        });
        sheet->nameField()->setText(u"Hope"_s);
        EXPECT_TRUE(project->close(true));
    });
    ASSERT_TRUE(windowed->performAction(u"newSmartCode:"_s, nullptr));
    EXPECT_FALSE(stuck) << "the modal loop outlived the project";
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !shown || !shown->isWindowLoaded() || !shown->window()->isVisible(); }));
    project.reset();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(shown) << "the ended sheet went with its project";
}

// The code manager of the project's command lists the project's codes; codes named on its own
// sheet are created and selected in it. Its sheet confirmed as the project closes acts on
// nothing, and the manager goes with the project.
TEST_F(CodesSheet, TheCodeManagersSheetCreatesCodesAndEndsWithItsProject)
{
    // What the application installs at its start: the lists' columns need them.
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    ASSERT_TRUE(windowed->performAction(u"openTagBrowser:"_s, nullptr));
    const QPointer<VKTEntityBrowserWindowController> manager
        = dynamic_cast<VKTEntityBrowserWindowController *>(
            windowed->activeTagBrowserWindowController());
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->window()->isVisible());
    const auto listedNames = [&] {
        QStringList names;
        if (manager && !manager->entitiesArea()->isLoadingEntities())
            for (VKTEntity *entity : manager->entitiesArea()->entities())
                names.append(entity->name());
        names.sort();
        return names;
    };
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return listedNames() == codes(); }));
    const auto managerSheet = [&] {
        VKTCreateTagsWindowController *shown = nullptr;
        TavrelTest::processEventsUntil([&] {
            for (auto *sheet : manager->findChildren<VKTCreateTagsWindowController *>())
                if (sheet->isWindowLoaded() && sheet->window()->isVisible())
                    shown = sheet;
            return shown != nullptr;
        });
        return shown;
    };

    manager->addEntity();
    VKTCreateTagsWindowController *sheet = managerSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(manager->window()->attachedSheet(), sheet->window());
    ShellUICreateTagsSheet::enterRows(sheet, { u"Joy"_s, u"Fear"_s });
    sheet->done();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        QStringList selected;
        for (VKTEntity *entity : manager->entitiesArea()->selectedEntities())
            selected.append(entity->name());
        selected.sort();
        return selected == QStringList { u"Fear"_s, u"Joy"_s };
    }));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return manager->findChildren<VKTCreateTagsWindowController *>().isEmpty();
    })) << "an ended sheet goes";

    // Confirmed as the project closes.
    manager->addEntity();
    sheet = managerSheet();
    ASSERT_NE(sheet, nullptr);
    ShellUICreateTagsSheet::enterRows(sheet, { u"Late"_s });
    sheet->done();
    EXPECT_TRUE(project->close(true));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        // What the application's loop does on its next turn: the window's close let it go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !manager;
    })) << "the manager goes with its project";
    project.reset();
}
