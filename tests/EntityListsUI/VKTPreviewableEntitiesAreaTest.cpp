// The previewable list over a real project opened headless: what a code list and a memo list
// build, the search text that narrows both lists and is saved, the sort and view-mode menus,
// the two lists' selections kept equal, and the keys and commands it relays.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../ProjectController/ProjectControllerFixture.h"
#include "HostileStates.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTInfoSheet.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Exports/VKTExcelExport.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace PreviewableListTest {

const VKTResultType codeType { 8, 0, 0, 0 };
const VKTResultType memoType { 7, 0, 0, 0 };

class ListBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class RecordingDelegate : public VKTPreviewableEntitiesAreaDelegate
{
public:
    void didChooseEntities(VKTPreviewableEntitiesArea *, const QList<VKTEntity *> &e) override
    {
        chosen.append(e);
    }
    void didChangeViewMode(VKTPreviewableEntitiesArea *, quint64 mode) override
    {
        modes.append(mode);
    }
    QList<QList<VKTEntity *>> chosen;
    QList<quint64> modes;
};

// The titles of a pull-down's items below its face, separators as "-".
QStringList itemsOf(QToolButton *button)
{
    QStringList items;
    if (!button || !button->menu())
        return items;
    for (QAction *action : button->menu()->actions()) {
        if (action->isSeparator())
            items.append(u"-"_s);
        else if (action->isVisible())
            items.append(action->text());
    }
    return items;
}

// A displayed project whose spreadsheet saves keep the workbook instead of writing a file.
class ExportingProject : public VKTWindowedProjectController
{
public:
    ExportingProject(VKTProjectProxy *proxy, VKTProjectControllerOptions options)
        : VKTWindowedProjectController(proxy, options)
    { }
    QStringList workbooks;

protected:
    bool performExcelExport(const VKTExcelExport &workbook, quint64, char16_t, const QUrl &,
                            QObject *) override
    {
        workbooks.append(workbook.xmlString());
        return true;
    }
};

// The save panel, answered with \a chosen; notes the name it proposed.
class ChoosingPanel : public Platform::FilePanelPresenter
{
public:
    ChoosingPanel() { Platform::SavePanel::setPresenter(this); }
    ~ChoosingPanel() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        proposedName = panel.nameFieldStringValue();
        panel.setPaths({ chosen });
        return Platform::ModalResponseOK;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(panel));
    }
    QString chosen;
    QString proposedName;
};

QAction *optionsItem(VKTPreviewableEntitiesArea *area, const QString &title)
{
    QMenu *menu = area->optionsButton() ? area->optionsButton()->menu() : nullptr;
    if (!menu)
        return nullptr;
    Q_EMIT menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

class PreviewableEntitiesAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        Platform::Application::shared().setBeepSink(&beeps);
    }
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    void openProject(int tags)
    {
        fixture.makeSavedProject(tags);
        controller = fixture.open();
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                             fixture.dataURL());
    }

    // Memos B, A and C, in this order of making.
    void addMemos()
    {
        context->performAndWait([&] {
            for (const QString &name : { u"Memo B"_s, u"Memo A"_s, u"Memo C"_s }) {
                VKTMemo *memo = VKTMemo::insertInManagedObjectContext(context.get());
                memo->setName(name);
            }
            context->processPendingChanges();
        });
    }

    VKTPreviewableEntitiesArea *install(const VKTResultType &type)
    {
        auto *area
            = new VKTPreviewableEntitiesArea(type, false, true, true, true, {}, controller.get());
        area->setDelegate(&delegate);
        window = std::make_unique<Platform::Window>();
        host = new VKTAreaHost(QRect(0, 0, 600, 500));
        window->setContentView(host);
        window->resize(600, 500);
        host->setArea(area);
        window->show();
        EXPECT_TRUE(TavrelTest::processEventsUntil([area] {
            return area->entitiesArea() && !area->entitiesArea()->isLoadingEntities()
                && (!area->entitiesPreviewArea()
                    || !area->entitiesPreviewArea()->isLoadingEntities());
        }));
        return area;
    }

    static QStringList namesOf(const QList<VKTEntity *> &entities)
    {
        QStringList names;
        for (VKTEntity *entity : entities)
            names.append(entity->valueForKey(u"name"_s).toString());
        return names;
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    RecordingDelegate delegate;
    ListBeeps beeps;
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTAreaHost> host;
};

} // namespace PreviewableListTest

using namespace PreviewableListTest;

// Codes have no previews: one list, no view-mode button, mode 1 whatever the host asks; the
// sort menu has only the directions, the options menu only the exports.
TEST_F(PreviewableEntitiesAreaTest, ACodeListHasOneListAndTheMenusOfItsKind)
{
    openProject(3);
    VKTPreviewableEntitiesArea *area = install(codeType);
    EXPECT_EQ(area->title(), u"Codes"_s);
    EXPECT_EQ(area->vkt_nameForMetrics(), u"VKTPreviewableEntitiesArea Tag"_s);
    EXPECT_FALSE(area->previewsEnabled());
    EXPECT_EQ(area->entitiesPreviewArea(), nullptr);
    EXPECT_EQ(area->viewModeButton(), nullptr);
    area->setViewMode(0);
    EXPECT_EQ(area->viewMode(), 1u);
    EXPECT_EQ(area->sortByColumn(), VKTTableColumnName);
    EXPECT_TRUE(area->sortAscending());
    EXPECT_EQ(itemsOf(area->sortButton()), (QStringList { u"Ascending"_s, u"Descending"_s }));
    EXPECT_EQ(itemsOf(area->optionsButton()),
              (QStringList { u"-"_s, u"Export as Spreadsheet"_s, u"Export as Report"_s }));
    EXPECT_EQ(area->searchField()->placeholderText(), u"Search Codes"_s);
    EXPECT_EQ(area->entitiesArea()->placeholderString(), u"No Codes"_s);
    // The search row adds 44 points to the inner minimum height; the width never goes below 160.
    EXPECT_EQ(area->minSize().height(), area->mainArea()->minSize().height() + 44);
    EXPECT_GE(area->minSize().width(), 160);
    // No filters: the editor is collapsed and the lists get no term at all.
    EXPECT_TRUE(area->mainArea()->isAreaCollapsed(area->globalFilterEditorArea()));
    EXPECT_EQ(area->entitiesArea()->filterQueryTerm(), nullptr);

    // The sort menu sorts and shows the order it chose.
    area->sort(9999);
    EXPECT_FALSE(area->sortAscending());
    EXPECT_EQ(area->sortButton()->property("faceImage").toString(),
              u"VKTSortNameDescendingTemplate"_s);
    area->sort(4711);
    EXPECT_FALSE(area->sortAscending());
    EXPECT_EQ(namesOf(area->entities()), (QStringList { u"Code 2"_s, u"Code 1"_s, u"Code 0"_s }));

    // Delete without a selection only beeps.
    const int before = beeps.count;
    area->deleteSelection();
    EXPECT_EQ(beeps.count, before + 1);
}

// Typing narrows the list to the names that contain the text, in any case; the text is saved
// and comes back only into a list of the same kind.
TEST_F(PreviewableEntitiesAreaTest, SearchTextNarrowsTheListAndIsSavedForItsKindOnly)
{
    openProject(12);
    VKTPreviewableEntitiesArea *area = install(codeType);
    area->searchField()->setFocus();
    QTest::keyClicks(area->searchField(), u"CODE 1"_s);
    EXPECT_EQ(area->searchString(), std::optional<QString>(u"CODE 1"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil([area] {
        return area->entities().size() == 3 && !area->entitiesArea()->isLoadingEntities();
    }));
    EXPECT_EQ(namesOf(area->entities()), (QStringList { u"Code 1"_s, u"Code 10"_s, u"Code 11"_s }));

    const QVariantMap state = *area->stateDataForRestoration();
    EXPECT_EQ(state.value(u"SearchString"_s).toString(), u"CODE 1"_s);
    EXPECT_EQ(state.value(u"ViewMode"_s).toULongLong(), 1u);

    // A memo list takes nothing of a code list's state.
    VKTPreviewableEntitiesArea memoList(memoType, false, true, true, true, {}, controller.get());
    (void)memoList.view();
    memoList.restoreStateWithData(state);
    EXPECT_EQ(memoList.searchString(), std::nullopt);
    EXPECT_EQ(memoList.viewMode(), 0u);

    // Values of the wrong kind are passed over key by key.
    QVariantMap odd = state;
    odd.insert(u"SearchString"_s, 12);
    odd.insert(u"ViewMode"_s, 7);
    odd.insert(u"SortAscending"_s, false);
    // (The inner lists' own states would bring their direction back.)
    odd.remove(u"AreaHost"_s);
    area->restoreStateWithData(odd);
    EXPECT_EQ(area->searchString(), std::optional<QString>(u"CODE 1"_s));
    EXPECT_EQ(area->viewMode(), 1u);
    EXPECT_FALSE(area->sortAscending());
}

// "Export as Spreadsheet" saves the list as the user sees it: the searched entities only, the
// search noted on the host's info sheet, the window's title proposed as the file's name; a
// search that finds nothing exports an empty list.
TEST_F(PreviewableEntitiesAreaTest, TheSpreadsheetExportTakesTheListAsShown)
{
    VKTProjectController::setMaker(
        [](VKTProjectProxy *proxy, VKTProjectControllerOptions options) -> VKTProjectController * {
            return new ExportingProject(proxy, options);
        });
    fixture.makeSavedProject(12);
    controller = fixture.open(VKTProjectControllerOptionSkipPassword);
    VKTProjectController::setMaker({});
    auto *project = dynamic_cast<ExportingProject *>(controller.get());
    ASSERT_NE(project, nullptr);
    context = controller->managedObjectContext();
    VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                         fixture.dataURL());

    VKTPreviewableEntitiesArea *area = install(codeType);
    window->setWindowTitle(u"Codes of Interviews"_s);
    const auto info = std::make_shared<VKTInfoSheet>();
    area->setInfoSheet(info);
    QTemporaryDir folder;
    ChoosingPanel panel;
    panel.chosen = folder.filePath(u"codes.xlsx"_s);

    area->searchField()->setFocus();
    QTest::keyClicks(area->searchField(), u"CODE 1"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([area] {
        return area->entities().size() == 3 && !area->entitiesArea()->isLoadingEntities();
    }));
    QAction *exportItem = optionsItem(area, u"Export as Spreadsheet"_s);
    ASSERT_NE(exportItem, nullptr);
    EXPECT_TRUE(exportItem->isEnabled());
    QAction *reportItem = optionsItem(area, u"Export as Report"_s);
    ASSERT_NE(reportItem, nullptr);
    EXPECT_FALSE(reportItem->isEnabled()) << "reports come with the report options window";
    exportItem->trigger();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !project->workbooks.isEmpty(); }));
    ASSERT_EQ(project->workbooks.size(), 1);
    const QString &workbook = project->workbooks.first();
    for (const QString &name : { u">Code 1<"_s, u">Code 10<"_s, u">Code 11<"_s })
        EXPECT_TRUE(workbook.contains(name)) << name.toStdString();
    EXPECT_FALSE(workbook.contains(u">Code 2<"_s)) << "the search leaves it out";
    EXPECT_EQ(info->searchString, u"CODE 1"_s);
    EXPECT_TRUE(info->globalFilter.isEmpty());
    EXPECT_EQ(panel.proposedName, u"Codes of Interviews"_s);

    // Nothing found: the export stays offered and saves a workbook without rows of codes.
    QTest::keyClicks(area->searchField(), u"x"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [area] { return area->isEmpty() && !area->entitiesArea()->isLoadingEntities(); }));
    exportItem = optionsItem(area, u"Export as Spreadsheet"_s);
    EXPECT_TRUE(exportItem->isEnabled());
    const int before = beeps.count;
    exportItem->trigger();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return project->workbooks.size() == 2; }));
    EXPECT_EQ(beeps.count, before);
    EXPECT_FALSE(project->workbooks.last().contains(u">Code 1<"_s));
    EXPECT_EQ(info->searchString, u"CODE 1x"_s);
}

// "Export as Report" is offered once a report presenter is installed and hands it the list as
// shown: the area's title and kind, the plain list's grouping, filter term and order, the
// selection.
TEST_F(PreviewableEntitiesAreaTest, TheReportTakesTheListAsShown)
{
    QList<VKTPreviewableEntitiesArea::ReportRequest> asked;
    VKTPreviewableEntitiesArea::setReportPresenter(
        [&asked](VKTPreviewableEntitiesArea &, const VKTPreviewableEntitiesArea::ReportRequest &r) {
            asked.append(r);
        });
    const auto restore
        = qScopeGuard([] { VKTPreviewableEntitiesArea::setReportPresenter(nullptr); });
    openProject(12);
    VKTPreviewableEntitiesArea *area = install(codeType);
    area->searchField()->setFocus();
    QTest::keyClicks(area->searchField(), u"CODE 1"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([area] {
        return area->entities().size() == 3 && !area->entitiesArea()->isLoadingEntities();
    }));
    area->setSelectedEntities({ area->entities().at(1) });
    QAction *reportItem = optionsItem(area, u"Export as Report"_s);
    ASSERT_NE(reportItem, nullptr);
    EXPECT_TRUE(reportItem->isEnabled());
    reportItem->trigger();
    ASSERT_EQ(asked.size(), 1);
    const VKTPreviewableEntitiesArea::ReportRequest &request = asked.first();
    EXPECT_EQ(request.name, u"Codes"_s);
    EXPECT_EQ(request.resultType, codeType);
    EXPECT_EQ(request.grouping, area->entitiesArea()->grouping());
    EXPECT_NE(request.filterQueryTerm, nullptr) << "the search narrows the report too";
    EXPECT_EQ(request.filterQueryTerm, area->entitiesArea()->filterQueryTerm());
    EXPECT_EQ(request.sortDescriptors, area->entitiesArea()->sortDescriptors());
    EXPECT_EQ(namesOf(request.selectedEntities), QStringList { u"Code 10"_s });
    EXPECT_EQ(request.managedObjectContext, context);
    EXPECT_TRUE(request.concreteEntityFilters.isEmpty());
}

// Memos have previews: both lists, the previews shown first; a selection in either list is the
// other's too, and switching the mode keeps it. Return chooses the selection.
TEST_F(PreviewableEntitiesAreaTest, AMemoListKeepsItsTwoListsSelectedAlike)
{
    openProject(1);
    addMemos();
    VKTPreviewableEntitiesArea *area = install(memoType);
    ASSERT_NE(area->entitiesPreviewArea(), nullptr);
    EXPECT_EQ(area->viewMode(), 0u);
    EXPECT_EQ(area->tabArea()->selectedArea(), area->entitiesPreviewArea());
    EXPECT_EQ(itemsOf(area->sortButton()), (QStringList { u"Ascending"_s, u"Descending"_s }));
    EXPECT_EQ(itemsOf(area->viewModeButton()), (QStringList { u"Previews"_s, u"List"_s }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([area] { return area->entities().size() == 3; }));
    EXPECT_EQ(namesOf(area->entities()), (QStringList { u"Memo A"_s, u"Memo B"_s, u"Memo C"_s }));
    EXPECT_EQ(namesOf(area->entitiesPreviewArea()->entities()),
              (QStringList { u"Memo A"_s, u"Memo B"_s, u"Memo C"_s }));

    const QList<VKTEntity *> two { area->entities().at(0), area->entities().at(2) };
    area->entitiesArea()->setSelectedEntities(two);
    EXPECT_EQ(area->entitiesPreviewArea()->selectedEntities(), two);
    EXPECT_EQ(area->selectedEntities(), two);
    area->entitiesPreviewArea()->setSelectedEntities({ two.first() });
    EXPECT_EQ(area->entitiesArea()->selectedEntities(), QList<VKTEntity *> { two.first() });

    area->changeViewMode(2);
    EXPECT_EQ(area->viewMode(), 1u);
    EXPECT_EQ(delegate.modes, QList<quint64> { 1 });
    EXPECT_EQ(area->tabArea()->selectedArea(), area->entitiesArea());
    EXPECT_EQ(area->selectedEntities(), QList<VKTEntity *> { two.first() });
    // The host's setViewMode is not reported.
    area->setViewMode(0);
    EXPECT_EQ(delegate.modes, QList<quint64> { 1 });

    area->insertNewline();
    ASSERT_EQ(delegate.chosen.size(), 1);
    EXPECT_EQ(delegate.chosen.first(), QList<VKTEntity *> { two.first() });
    area->reset();
    EXPECT_TRUE(area->selectedEntities().isEmpty());
    EXPECT_TRUE(area->entitiesPreviewArea()->selectedEntities().isEmpty());
}

// A document group made from quotations takes each document once, in the quotations' order
// (two quotations of one document handed that document over twice).
TEST_F(PreviewableEntitiesAreaTest, DocumentsOfQuotationsComeOnceInOrder)
{
    openProject(1);
    QList<VKTEntity *> quotations;
    QList<VKTDocument *> documents;
    context->performAndWait([&] {
        for (int index = 0; index < 2; ++index) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
            VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(document);
            documents.append(document);
            for (int q = 0; q < 2; ++q) {
                VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
                quotation->setLayer(layer);
                quotations.append(quotation);
            }
        }
        context->processPendingChanges();
    });
    // Second document's quotation first, then both of the first, then the other of the second.
    const QList<VKTEntity *> order { quotations[2], quotations[0], quotations[1], quotations[3] };
    EXPECT_EQ(VKTPreviewableEntitiesArea::documentsOfQuotations(order),
              (QList<VKTDocument *> { documents[1], documents[0] }));
    EXPECT_TRUE(VKTPreviewableEntitiesArea::documentsOfQuotations({}).isEmpty());
}

// A saved state of the wrong shape anywhere in its tree (the list's own keys, the host's, the
// inner lists') is passed over without harm, and the good state still restores afterwards.
TEST_F(PreviewableEntitiesAreaTest, SavedStatesOfTheWrongShapeAreIgnored)
{
    openProject(1);
    addMemos();
    VKTPreviewableEntitiesArea *area = install(memoType);
    const auto loaded = [area] {
        return !area->entitiesArea()->isLoadingEntities()
            && !area->entitiesPreviewArea()->isLoadingEntities();
    };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->entities().size() == 3; }));
    area->searchField()->setFocus();
    QTest::keyClicks(area->searchField(), u"memo"_s);
    area->changeViewMode(2);
    ASSERT_TRUE(TavrelTest::processEventsUntil(loaded));
    const QVariantMap good = *area->stateDataForRestoration();
    ASSERT_TRUE(good.contains(u"AreaHost"_s));

    // The result type is kept, or the state is not read at all.
    for (const QVariantMap &odd : HostileStates::variantsOf(good, { u"ResultType"_s })) {
        area->restoreStateWithData(odd);
        ASSERT_TRUE(TavrelTest::processEventsUntil(loaded));
        EXPECT_LE(area->viewMode(), 1u);
    }
    area->restoreStateWithData(good);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return loaded() && area->entities().size() == 3; }));
    EXPECT_EQ(area->searchString(), std::optional<QString>(u"memo"_s));
    EXPECT_EQ(area->viewMode(), 1u);
}

// Releasing the list's view lets go of the list's own parts only: the host it is installed in
// stays in its window, and a late "finished loading" of an inner list reaches nobody.
TEST_F(PreviewableEntitiesAreaTest, UnloadingTheViewLeavesTheHostInItsWindow)
{
    openProject(1);
    VKTPreviewableEntitiesArea *area = install(memoType);
    const QList<QPointer<VKTEntitiesArea>> lists { area->entitiesArea(),
                                                   area->entitiesPreviewArea() };
    // The view is out of its superview (a view is unloaded only then) while the area is still
    // the host's.
    area->view()->setParent(nullptr);
    static_cast<Platform::ViewController *>(area)->setView(nullptr);
    EXPECT_EQ(area->areaHost(), host.data());
    EXPECT_EQ(window->contentView(), host.data());
    EXPECT_EQ(host->window(), window.get());
    EXPECT_TRUE(host->isVisible());
    for (const QPointer<VKTEntitiesArea> &list : lists) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->delegate(), nullptr);
        list->scheduleFetch();
    }
    QTest::qWait(300);
    EXPECT_EQ(window->contentView(), host.data());
}

// The sort menu orders both lists: the previews as the plain list, by name and by number
// (documents), either way.
TEST_F(PreviewableEntitiesAreaTest, TheSortMenuOrdersThePreviewsAsThePlainList)
{
    openProject(1);
    addMemos();
    VKTPreviewableEntitiesArea *area = install(memoType);
    ASSERT_NE(area->entitiesPreviewArea(), nullptr);
    const auto sortedAs = [area](const QStringList &names) {
        return !area->entitiesArea()->isLoadingEntities()
            && !area->entitiesPreviewArea()->isLoadingEntities()
            && namesOf(area->entitiesArea()->entities()) == names
            && namesOf(area->entitiesPreviewArea()->entities()) == names;
    };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return sortedAs({ u"Memo A"_s, u"Memo B"_s, u"Memo C"_s });
    }));
    area->sort(9999);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return sortedAs({ u"Memo C"_s, u"Memo B"_s, u"Memo A"_s });
    })) << namesOf(area->entitiesPreviewArea()->entities()).join(u", "_s).toStdString();
    area->sort(8888);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return sortedAs({ u"Memo A"_s, u"Memo B"_s, u"Memo C"_s });
    })) << namesOf(area->entitiesPreviewArea()->entities()).join(u", "_s).toStdString();
}

// Every kind of list shows its title image, and its pull-downs (icons only) show their faces in
// every order and their items' pictures: a missing picture leaves a blank button.
TEST_F(PreviewableEntitiesAreaTest, EveryKindShowsItsTitleAndButtonImages)
{
    openProject(3);
    const auto drawn = [](const QIcon &icon) {
        return !icon.isNull() && !icon.pixmap(QSize(16, 16)).toImage().isNull();
    };
    for (const qint64 kind : { 3, 6, 7, 8, 12 }) {
        SCOPED_TRACE(kind);
        VKTPreviewableEntitiesArea *area = install(VKTResultType { kind, 0, 0, 0 });
        EXPECT_TRUE(drawn(area->titleImage()));
        ASSERT_NE(area->sortButton(), nullptr);
        ASSERT_NE(area->optionsButton(), nullptr);
        EXPECT_TRUE(drawn(area->optionsButton()->icon()));
        // By number (documents and quotations) and by name, each way.
        for (const qint64 tag : { 1, 9999, 8888, 2, 9999, 8888 }) {
            area->sort(tag);
            EXPECT_TRUE(drawn(area->sortButton()->icon()))
                << area->sortButton()->property("faceImage").toString().toStdString();
        }
        if (QToolButton *modes = area->viewModeButton()) {
            EXPECT_TRUE(drawn(modes->icon()));
            for (QAction *item : modes->menu()->actions()) {
                if (item->isVisible() && !item->isSeparator()) {
                    EXPECT_TRUE(drawn(item->icon())) << item->text().toStdString();
                }
            }
        }
    }
}
