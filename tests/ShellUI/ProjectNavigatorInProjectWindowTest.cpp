// The "Explore" tab of the project window of a project opened from the library window: the
// outline shows the project's documents, codes and memos, follows the store and the search
// field, publishes its selection to the window's inspector, opens what is chosen as an editor
// tab and deletes what is selected.

#include "LibraryWindowFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTMemoEditorArea.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "InspectorsUI/VKTCommentEditing.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Navigators/VKTEntitiesExplorerItem.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "NavigatorsUI/VKTEntityExplorerWindowController.h"
#include "NavigatorsUI/VKTProjectNavigatorArea.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTQueryModelHooks.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace ShellUITest;

namespace {

class ProjectNavigatorInProjectWindow : public ::testing::Test, public LibraryWindowFixture
{
protected:
    ProjectNavigatorInProjectWindow()
    {
        // As the application starts: the model's query and presentation keys (a code's
        // inspector reads its colour by them).
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        VKTWindowedProjectController::install();
        VKTProjectWindowController::install();
        VKTEditorsUI::install();
        // The plain comment editor: these windows need no web page for the comment pane and
        // the navigator's comment.
        VKTCommentInspector::setEditorFactory({});
    }
    ~ProjectNavigatorInProjectWindow() override
    {
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTEditorAreas::registerMemoEditorMaker({});
        VKTProjectController::setMaker({});
    }

    // Alpha's window, shown and active, with its navigator's outline built.
    bool openAlphasWindow()
    {
        project = openAlpha();
        VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
        if (!windowed || windowed->projectWindowControllers().size() != 1)
            return false;
        projectWindow = dynamic_cast<VKTProjectWindowController *>(
            windowed->projectWindowControllers().first());
        if (!projectWindow || !projectWindow->projectNavigatorArea())
            return false;
        Platform::Window *window = projectWindow->window();
        window->show();
        window->activateWindow();
        navigator = projectWindow->projectNavigatorArea();
        navigator->makeAreaVisible();
        explorer = navigator->entitiesExplorerArea();
        return explorer && explorer->outlineView()
            && TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); });
    }

    template<class T> T *insert(const QString &name)
    {
        auto *entity = T::insertInManagedObjectContext(project->managedObjectContext().get());
        entity->setName(name);
        entity->setProject(project->project());
        project->managedObjectContext()->processPendingChanges();
        return entity;
    }

    QString titleAt(qint64 row) const
    {
        VKTEntitiesExplorerItem *item = explorer->itemAtRow(row);
        return item ? explorer->tree().titleOfObject(item->representedObject()) : QString();
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (qint64 row = 0; row < explorer->outlineView()->numberOfRows(); ++row)
            titles.append(titleAt(row));
        return titles;
    }
    qint64 rowOf(Platform::Object *object) const
    {
        return explorer->rowForObject(Platform::objectVariant(object));
    }
    // Expands the kind item titled \a title once its row is there.
    bool expandKind(const QString &title)
    {
        // The item's list of children is renewed by the refresh the change scheduled.
        if (!TavrelTest::processEventsUntil(
                [&] { return rowTitles().contains(title) && !explorer->isUpdateScheduled(); }))
            return false;
        void *item = explorer->itemAtRow(rowTitles().indexOf(title));
        explorer->outlineView()->expandItem(item);
        return explorer->outlineView()->isItemExpanded(item);
    }

    bool closeDiscarding()
    {
        project->setCloseQuestion(
            [](const QString &) { return VKTProjectController::CloseAnswerDiscard; });
        return library->closeAll();
    }

    std::shared_ptr<VKTProjectController> project;
    VKTProjectWindowController *projectWindow = nullptr;
    QPointer<VKTProjectNavigatorArea> navigator;
    QPointer<VKTEntitiesExplorerArea> explorer;
};

TEST_F(ProjectNavigatorInProjectWindow, TheExploreTabListsTheProjectAndFollowsTheStore)
{
    ASSERT_TRUE(openAlphasWindow());
    EXPECT_EQ(projectWindow->leftContainerArea()->areas().first(), navigator.data());
    EXPECT_EQ(navigator->title(), u"Explore"_s);
    EXPECT_EQ(navigator->areaIdentifier(), u"Project"_s);
    EXPECT_FALSE(navigator->titleImage().isNull());
    EXPECT_EQ(navigator->searchField()->placeholderText(), u"Search"_s);
    EXPECT_EQ(navigator->searchField()->toolTip(), u"Show objects with matching name"_s);
    EXPECT_EQ(explorer->placeholderString(), u"Empty Project"_s);
    EXPECT_EQ(explorer->placeholderEdgeInsets().top, -21 - 44) << "the window's inset, less the "
                                                                  "search row";
    // The outline's context menu stays a pop-up until asked for, not a child covering the rows.
    Platform::Menu *menu = explorer->contextMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isWindow());
    EXPECT_FALSE(menu->isVisible());
    // A window that opens keeps the keys for itself; Tab or a click leads into the navigator.
    EXPECT_TRUE(navigator->searchField()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(explorer->outlineView()->focusPolicy() & Qt::TabFocus);
    QWidget *focused = projectWindow->window()->focusWidget();
    EXPECT_FALSE(focused && navigator->view()->isAncestorOf(focused))
        << "focus in the navigator: " << (focused ? focused->metaObject()->className() : "");

    insert<VKTDocument>(u"Interview"_s);
    VKTTag *emotion = insert<VKTTag>(u"Emotion"_s);
    insert<VKTMemo>(u"Method notes"_s);
    // The project row, expanded, with its nine kind items counting what the project holds.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        const QStringList titles = rowTitles();
        return titles.contains(u"Documents (1)"_s) && titles.contains(u"Codes (1)"_s)
            && titles.contains(u"Memos (1)"_s);
    })) << rowTitles().join(u", "_s).toStdString();
    EXPECT_EQ(rowTitles().size(), 10) << rowTitles().join(u", "_s).toStdString();
    EXPECT_EQ(rowOf(project->project()), 0);

    ASSERT_TRUE(expandKind(u"Codes (1)"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rowTitles().contains(u"Emotion"_s); }));
    // A code made while the list shows comes in at its sorted place, without a reload by hand.
    VKTTag *anger = insert<VKTTag>(u"Anger"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rowOf(anger) >= 0; }));
    EXPECT_EQ(titleAt(rowOf(anger) + 1), u"Emotion"_s);
    EXPECT_TRUE(rowTitles().contains(u"Codes (2)"_s));

    // Typing in the search field narrows the outline to matching names.
    navigator->searchField()->setFocus();
    QTest::keyClicks(navigator->searchField(), u"emo"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rowOf(anger) < 0; }));
    EXPECT_EQ(navigator->searchString(), u"emo"_s);
    EXPECT_GE(rowOf(emotion), 0);
    navigator->searchField()->clearSearch();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rowOf(anger) >= 0; }));
    EXPECT_TRUE(
        navigator->stateDataForRestoration()->value(u"SearchString"_s).toString().isEmpty());

    ASSERT_TRUE(closeDiscarding());
}

TEST_F(ProjectNavigatorInProjectWindow, TheSelectionReachesTheInspectorAndChoicesOpenTabs)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTTag *code = insert<VKTTag>(u"Emotion"_s);
    // A memo with its content, as the user makes one.
    const auto create = std::make_shared<VKTCreateMemoAction>(project->project(), u"Method notes"_s,
                                                              std::nullopt);
    ASSERT_TRUE(VKTActions::performAction(project, create)->hasCompleted());
    VKTMemo *memo = create->memo();
    ASSERT_TRUE(expandKind(u"Codes (1)"_s));
    ASSERT_TRUE(expandKind(u"Memos (1)"_s));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return rowOf(code) >= 0 && rowOf(memo) >= 0; }));

    // Selecting a row with the outline in focus: the window's inspector shows that code.
    auto *inspector = qobject_cast<VKTInspectorArea *>(projectWindow->inspectorArea());
    ASSERT_TRUE(inspector);
    Platform::OutlineView *outline = explorer->outlineView();
    projectWindow->window()->makeFirstResponder(outline);
    outline->selectRowIndexes(Platform::IndexSet(rowOf(code)), false);
    EXPECT_EQ(navigator->selectedEntities(), QList<VKTEntity *>({ code }));
    const auto inspects = [&](Platform::Object *object) {
        return inspector->inspectedObjects().size() == 1
            && inspector->inspectedObjects().first().object() == object;
    };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return inspects(code); }));
    // The comment editor under the outline edits the one selected entity's comment.
    auto *comments = dynamic_cast<VKTCommentEditing *>(navigator->commentEditorArea());
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->entity(), code);
    Platform::IndexSet both(rowOf(code));
    both.addIndex(rowOf(memo));
    outline->selectRowIndexes(both, false);
    EXPECT_EQ(comments->entity(), nullptr) << "two entities";
    outline->selectRowIndexes(Platform::IndexSet(rowOf(memo)), false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return inspects(memo); }));
    EXPECT_EQ(comments->entity(), memo);

    // Return in the search field searches; it does not choose (open) the selected memo.
    navigator->searchField()->setFocus();
    QTest::keyClick(navigator->searchField(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_FALSE(qobject_cast<VKTMemoEditorArea *>(projectWindow->activeWorkArea()));
    EXPECT_EQ(navigator->selectedEntities(), QList<VKTEntity *>({ memo }));

    // Return on the selected memo opens it as the window's active editor tab.
    projectWindow->window()->makeFirstResponder(outline);
    QTest::keyClick(outline, Qt::Key_Return);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        auto *editor = qobject_cast<VKTMemoEditorArea *>(projectWindow->activeWorkArea());
        return editor && editor->memo() == memo;
    }));
    // A double click on a document row chooses that document.
    auto *document = insert<VKTDocument>(u"Interview"_s);
    ASSERT_TRUE(expandKind(u"Documents (1)"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rowOf(document) >= 0; }));
    struct Recorder : VKTProjectNavigatorAreaDelegate
    {
        QList<VKTEntity *> chosen;
        void projectNavigatorAreaDidChooseEntities(VKTProjectNavigatorArea *,
                                                   const QList<VKTEntity *> &entities) override
        {
            chosen = entities;
        }
    } recorder;
    navigator->setDelegate(&recorder);
    explorer->doubleClickRow(rowOf(document));
    EXPECT_EQ(recorder.chosen, QList<VKTEntity *>({ document }));
    navigator->setDelegate(projectWindow);

    ASSERT_TRUE(closeDiscarding());
}

TEST_F(ProjectNavigatorInProjectWindow, DeleteTakesTheSelectionButNeverTheProject)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTTag *code = insert<VKTTag>(u"Emotion"_s);
    ASSERT_TRUE(expandKind(u"Codes (1)"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rowOf(code) >= 0; }));
    Platform::OutlineView *outline = explorer->outlineView();
    projectWindow->window()->makeFirstResponder(outline);

    struct Item : Platform::UserInterfaceItem
    {
        QString action() const override { return u"delete:"_s; }
    } item;
    EXPECT_FALSE(navigator->validateUserInterfaceItem(item)) << "nothing selected";

    // The project row alone: nothing to delete.
    outline->selectRowIndexes(Platform::IndexSet(rowOf(project->project())), false);
    EXPECT_TRUE(navigator->validateUserInterfaceItem(item));
    const int before = beeps.count;
    QTest::keyClick(outline, Qt::Key_Backspace);
    EXPECT_EQ(beeps.count, before + 1);
    EXPECT_FALSE(project->project()->isDeleted());

    outline->selectRowIndexes(Platform::IndexSet(rowOf(code)), false);
    QTest::keyClick(outline, Qt::Key_Backspace);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return code->isDeleted() || !code->managedObjectContext(); }));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return rowTitles().contains(u"Codes (0)"_s); }));

    ASSERT_TRUE(closeDiscarding());
}

// A folder dropped on the outline imports its one file; the new document is selected and opens
// as the window's active editor. A folder of two files selects both and opens neither.
TEST_F(ProjectNavigatorInProjectWindow, AFolderDropOfOneFileOpensItsNewDocument)
{
    ASSERT_TRUE(openAlphasWindow());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !explorer->isUpdateScheduled(); }))
        << rowTitles().join(u", "_s).toStdString();
    const auto drop = [&](const QStringList &names) {
        auto dir = std::make_unique<QTemporaryDir>();
        const QDir root(dir->path());
        for (const QString &name : names) {
            QFile file(root.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write("Words of an interview.\n");
        }
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(root.path()) });
        const auto pasteboard = Platform::Pasteboard::fromMimeData(&data);
        EXPECT_TRUE(explorer->acceptDrop(pasteboard.get(), -1, false, {}));
        return dir;
    };
    const auto openedDocument = [&]() -> VKTDocument * {
        auto *editor = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->activeWorkArea());
        return editor ? editor->document() : nullptr;
    };

    const auto one = drop({ u"interview.txt"_s });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return openedDocument() != nullptr; },
                                               std::chrono::milliseconds(20000)));
    VKTDocument *created = openedDocument();
    EXPECT_EQ(created->name(), u"interview.txt"_s);
    EXPECT_EQ(explorer->selectedEntities(), QList<VKTEntity *> { created });

    const auto two = drop({ u"first.txt"_s, u"second.txt"_s });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return project->project()->documents().size() == 3
                && explorer->selectedEntities().size() == 2;
        },
        std::chrono::milliseconds(20000)));
    EXPECT_EQ(openedDocument(), created) << "two new documents are selected, not opened";

    ASSERT_TRUE(closeDiscarding());
}

} // namespace

// The kind items open their managers; the Tools commands open the explorer windows, each mode
// once, a code tree once per set of codes, and the saved record of a code tree names its codes,
// which bring it back while one of them is found.
TEST_F(ProjectNavigatorInProjectWindow, KindItemsOpenManagersAndExplorersOpenInWindowsOfTheirOwn)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTTag *a = insert<VKTTag>(u"Anger"_s);
    VKTTag *b = insert<VKTTag>(u"Bliss"_s);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return rowTitles().contains(u"Codes (2)"_s) && !explorer->isUpdateScheduled(); }));
    explorer->doubleClickRow(rowTitles().indexOf(u"Codes (2)"_s));
    VKTWindowController *codeManager = windowed->activeTagBrowserWindowController();
    ASSERT_NE(codeManager, nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codeManager->window()->isVisible(); }));

    windowed->showToolWindow(u"openProjectExplorer:"_s, nullptr);
    windowed->showToolWindow(u"openTagForest:"_s, nullptr);
    windowed->showToolWindow(u"openProjectExplorer:"_s, nullptr);
    const auto explorers = [&] {
        QList<VKTEntityExplorerWindowController *> found;
        for (VKTWindowController *controller : windowed->windowControllers())
            if (auto *explorerWindow
                = qobject_cast<VKTEntityExplorerWindowController *>(controller))
                found.append(explorerWindow);
        return found;
    };
    ASSERT_EQ(explorers().size(), 2) << "an open project explorer is reused";
    EXPECT_EQ(explorers().at(0)->window()->windowTitle(), u"Alpha - Project Explorer"_s);
    EXPECT_EQ(explorers().at(1)->window()->windowTitle(), u"Alpha - Code Forest"_s);
    windowed->openTagsInExplorer({ b, a });
    windowed->openTagsInExplorer({ a, b });
    ASSERT_EQ(explorers().size(), 3) << "one code tree on the same codes";
    VKTEntityExplorerWindowController *tree = explorers().at(2);
    EXPECT_EQ(tree->window()->windowTitle(), u"Alpha - Code Tree"_s);
    EXPECT_EQ(tree->rootEntities(), std::optional(QList<VKTEntity *> { a, b }));

    // The record of the tree and what reading it back finds.
    QVariantMap record;
    for (const QVariant &entry :
         windowed->stateDataForRestoration().toMap().value(u"WindowControllers"_s).toList()) {
        const QVariantMap map = entry.toMap();
        if (map.value(u"Type"_s) == u"EntitiesExplorerWindowController"_s
            && map.contains(u"EntityIDs"_s))
            record = map;
    }
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(record.value(u"ViewMode"_s).toULongLong(), 1u);
    EXPECT_EQ(record.value(u"EntityIDs"_s).toList().size(), 2);
    const VKTProjectWindowKind *kind
        = VKTProjectWindowKinds::kind("VKTEntityExplorerWindowController");
    ASSERT_NE(kind, nullptr);
    const auto roots = [&](const QVariantMap &entry) -> std::optional<qsizetype> {
        const std::optional<VKTWindowKindKey> key = kind->readKey(*windowed, entry);
        if (!key)
            return std::nullopt;
        return key->rootEntities ? key->rootEntities->size() : 0;
    };
    EXPECT_EQ(roots(record), 2);
    QVariantMap older = record;
    older.remove(u"EntityIDs"_s);
    older.insert(u"EntityID"_s, record.value(u"EntityIDs"_s).toList().first());
    EXPECT_EQ(roots(older), 1) << "the older single code";
    QVariantMap strangers = record;
    strangers.insert(u"EntityIDs"_s,
                     QVariantList { QUuid::createUuid().toString(QUuid::WithoutBraces), 7 });
    EXPECT_EQ(roots(strangers), std::nullopt) << "no code of this project left";
    QVariantMap badMode = record;
    badMode.insert(u"ViewMode"_s, u"1"_s);
    EXPECT_EQ(roots(badMode), std::nullopt);
    EXPECT_EQ(roots(QVariantMap { { u"ViewMode"_s, 2 } }), 0);

    ASSERT_TRUE(closeDiscarding());
}
