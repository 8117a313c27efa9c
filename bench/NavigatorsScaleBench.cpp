// The navigators over the project of research scale (BenchScaleProject.h: 1,000 documents,
// 100,000 quotations, 5,000 codes), offscreen, each beside its limit measured in the same run:
//
// - Ten manager and explorer windows brought back from the project's saved state, each shown,
//   its list loaded and the window painted with its rows (goal under 2 s; "ms" is the mean
//   round). Limit: the same ten windows made fresh, waited for and painted the same way.
// - The project explorer's outline built and painted (goal under 300 ms), and its codes item
//   expanded to its 5,000 children and painted again (goal under 200 ms). Limit: the same lists
//   computed by the explorer's tree alone, without a view.
// - The quotation manager's search-field suggestions for one keystroke (goal under 100 ms), for
//   a text 111 codes contain and one nothing contains. Limit: the one fetch of at most 50 codes
//   whose names contain the text, sorted by name.
// - The co-occurrence explorer with its codes and documents items and every row below them
//   expanded, up to 10,000 rows ("rows" says how many there were), scrolled a page at a time
//   from top to bottom, painting every step: the slowest and the mean frame (goal: no frame over
//   16 ms). Limit: a plain tree view over a standard item model of 10,000 rows, scrolled and
//   painted the same way.

#include "BenchScaleProject.h"

#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Navigators/VKTEntitiesExplorerTree.h"
#include "Navigators/VKTQuerySuggestions.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "NavigatorsUI/VKTEntityBrowserWindowController.h"
#include "NavigatorsUI/VKTEntityExplorerWindowController.h"
#include "NavigatorsUI/VKTEntityGroupBrowserWindowController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<VKTProjectController> &controller()
{
    static std::shared_ptr<VKTProjectController> open;
    return open;
}

// The shared project's codes and documents belong to no project; the program's actions give
// them to it, as the explorers' lists expect. Done once, outside the figures, and saved.
void giveEntitiesTheirProject(VKTProjectController *opened)
{
    const auto context = opened->managedObjectContext();
    VKTProject *project = opened->project();
    for (auto *object : Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
        static_cast<VKTTag *>(object)->setProject(project);
    for (auto *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName()))
        static_cast<VKTDocument *>(object)->setProject(project);
    context->save();
}

VKTProjectController *openedProject(benchmark::State &state)
{
    if (!controller()) {
        controller() = openScaleProject(state);
        if (!controller())
            return nullptr;
        giveEntitiesTheirProject(controller().get());
    } else if (!ScaleProject::shared().made) {
        state.SkipWithError("the project could not be made");
    }
    return controller().get();
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct ShownExplorer
{
    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 300, 800));
    VKTEntitiesExplorerArea *area = nullptr;

    ShownExplorer(VKTProjectController *project, VKTEntitiesExplorerViewMode mode)
    {
        window.setContentView(host);
        window.resize(300, 800);
        area = new VKTEntitiesExplorerArea(project, mode, false, false);
        host->setArea(area);
        window.show();
        while (!area->outlineView() || area->isLoadingEntities())
            QCoreApplication::processEvents();
        area->outlineView()->viewport()->repaint();
    }
    ~ShownExplorer() { host->setArea(nullptr); }

    void expand(const QVariant &object)
    {
        area->outlineView()->expandItem(area->itemAtRow(area->rowForObject(object)));
    }
};

// The project opened with its windows, ten manager and explorer windows made beside its project
// window (the code, quotation, memo and document managers, the document, quotation and code
// group managers, and the project, code and co-occurrence explorers) and its state saved. Each
// round closes the ten and times bringing them back: range 1 from the saved state, range 0, the
// limit, the same ten made fresh without saved state. Either way the time runs until every
// window is shown, its list has loaded its rows and the window is painted with them. Runs
// before the benchmarks that open the project without windows.
QList<VKTWindowController *> makeTenWindows(VKTWindowedProjectController *windowed)
{
    return { windowed->createTagBrowserWindowController(),
             windowed->createQuotationBrowserWindowController(),
             windowed->createMemoBrowserWindowController(),
             windowed->createDocumentBrowserWindowController(),
             windowed->createDocumentGroupBrowserWindowController(),
             windowed->createQuotationGroupBrowserWindowController(),
             windowed->createTagGroupBrowserWindowController(),
             windowed->createProjectExplorerWindowController(),
             windowed->createTagExplorerWindowController(),
             windowed->createTagCooccurrenceExplorerWindowController() };
}

QList<VKTWindowController *> othersThan(VKTWindowedProjectController *windowed,
                                        VKTWindowController *projectWindow)
{
    QList<VKTWindowController *> others = windowed->windowControllers();
    others.removeAll(projectWindow);
    return others;
}

bool listHasLoaded(const VKTEntitiesArea *list)
{
    return list && list->isViewLoaded() && !list->isLoadingEntities()
        && !list->waitsForFilterResult();
}

// The rows a window's list holds once it has loaded (the list's own loading state, as the
// window's blocks after loading wait for it); -1 while it is still loading.
qsizetype loadedRows(VKTWindowController *controller)
{
    if (auto *manager = dynamic_cast<VKTEntityBrowserWindowController *>(controller)) {
        const VKTEntitiesArea *list = manager->entitiesArea();
        return listHasLoaded(list) ? list->entities().size() : -1;
    }
    if (auto *groups = dynamic_cast<VKTEntityGroupBrowserWindowController *>(controller)) {
        const VKTEntitiesArea *list = groups->entitiesArea();
        return listHasLoaded(list) ? list->entities().size() : -1;
    }
    if (auto *explorer = dynamic_cast<VKTEntityExplorerWindowController *>(controller)) {
        const VKTEntitiesExplorerArea *outline = explorer->entitiesExplorerArea();
        if (!outline || !outline->outlineView() || outline->numberOfRefreshes() == 0
            || outline->isLoadingEntities() || outline->isUpdateScheduled())
            return -1;
        return outline->outlineView()->numberOfRows();
    }
    return 0;
}

struct ShownWindows
{
    qsizetype windows = 0;
    qsizetype rows = 0;
    bool loaded = false;
};

// Shows every registered window but the project window, turns the event loop until each one's
// list has loaded, then paints each window with its rows.
ShownWindows showLoadAndPaint(VKTWindowedProjectController *windowed,
                              VKTWindowController *projectWindow)
{
    ShownWindows shown;
    const QList<VKTWindowController *> others = othersThan(windowed, projectWindow);
    for (VKTWindowController *each : others)
        each->showWindow(nullptr);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents();
        qsizetype rows = 0;
        bool all = true;
        for (VKTWindowController *each : others) {
            const qsizetype listed = loadedRows(each);
            all = all && listed >= 0;
            rows += std::max<qsizetype>(listed, 0);
        }
        if (all) {
            shown.rows = rows;
            shown.loaded = true;
            break;
        }
        if (waited.elapsed() > 120000)
            return shown;
    }
    for (VKTWindowController *each : others)
        (void)each->window()->grab();
    shown.windows = others.size();
    return shown;
}

void closeAllBut(VKTWindowedProjectController *windowed, VKTWindowController *projectWindow)
{
    QList<QPointer<VKTWindowController>> others;
    for (VKTWindowController *each : othersThan(windowed, projectWindow))
        others.append(each);
    for (const QPointer<VKTWindowController> &each : std::as_const(others)) {
        if (!each)
            continue;
        each->window()->orderOut();
        windowed->removeWindowController(each);
        delete each.data();
    }
    QCoreApplication::processEvents();
}

void BM_ScaleSavedWindowsRestore(benchmark::State &state)
{
    if (controller()) {
        state.SkipWithError("the project is already open without windows");
        return;
    }
    ScaleProject &shared = ScaleProject::shared();
    if (!shared.made) {
        state.SkipWithError("the project could not be made");
        return;
    }
    std::shared_ptr<VKTProjectController> project
        = shared.open(VKTProjectControllerOptionSkipPassword);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    if (!windowed) {
        state.SkipWithError("the project did not open with its windows");
        return;
    }
    giveEntitiesTheirProject(project.get());
    windowed->makeWindowControllers();
    VKTWindowController *projectWindow = windowed->windowControllers().value(0);
    projectWindow->showWindow(nullptr);
    QCoreApplication::processEvents();
    makeTenWindows(windowed);
    if (!showLoadAndPaint(windowed, projectWindow).loaded) {
        state.SkipWithError("the windows' lists did not load");
        return;
    }
    const QVariant saved = windowed->stateDataForRestoration();
    const bool fromSavedState = state.range(0) == 1;
    ShownWindows shown;
    double total = 0;
    double slowest = 0;
    for (auto _ : state) {
        closeAllBut(windowed, projectWindow);
        QElapsedTimer timer;
        timer.start();
        if (fromSavedState)
            windowed->restoreStateWithData(saved);
        else
            makeTenWindows(windowed);
        shown = showLoadAndPaint(windowed, projectWindow);
        const double ms = msSince(timer);
        if (!shown.loaded) {
            state.SkipWithError("the windows' lists did not load");
            break;
        }
        state.SetIterationTime(ms / 1e3);
        total += ms;
        slowest = std::max(slowest, ms);
    }
    state.counters["windows"] = double(shown.windows);
    state.counters["rows"] = double(shown.rows);
    state.counters["ms"] = total / std::max(1.0, double(state.iterations()));
    state.counters["slowest_ms"] = slowest;
    if (fromSavedState)
        state.counters["goal_ms"] = 2000.0;
    // The windows go before the project closes: a window left open would still ask for its lists.
    closeAllBut(windowed, projectWindow);
    QList<QPointer<VKTWindowController>> registered;
    for (VKTWindowController *each : windowed->windowControllers()) {
        each->window()->orderOut();
        registered.append(each);
    }
    project->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    shared.close(project);
    project.reset();
    for (const QPointer<VKTWindowController> &each : std::as_const(registered))
        delete each.data();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ScaleSavedWindowsRestore)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ScaleOutlinePaints(benchmark::State &state)
{
    VKTProjectController *project = openedProject(state);
    if (!project)
        return;
    double built = 0;
    double expanded = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ShownExplorer explorer(project, VKTEntitiesExplorerViewModeProject);
        const double build = msSince(timer);
        timer.restart();
        explorer.expand(VKTEntitiesExplorerKindItems::tags);
        explorer.area->outlineView()->viewport()->repaint();
        const double expand = msSince(timer);
        rows = explorer.area->outlineView()->numberOfRows();
        state.SetIterationTime((build + expand) / 1e3);
        built += build;
        expanded += expand;
    }
    const double rounds = std::max(1.0, double(state.iterations()));
    state.counters["build_ms"] = built / rounds;
    state.counters["build_goal_ms"] = 300.0;
    state.counters["expand_ms"] = expanded / rounds;
    state.counters["expand_goal_ms"] = 200.0;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ScaleOutlinePaints)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScaleOutlinePaintsLimit(benchmark::State &state)
{
    VKTProjectController *project = openedProject(state);
    if (!project)
        return;
    const auto context = project->managedObjectContext();
    double built = 0;
    double expanded = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        VKTEntitiesExplorerTree tree(project->project(), context.get(),
                                     VKTEntitiesExplorerViewModeProject);
        const std::optional<QVariantList> roots = tree.childrenOfObject(QVariant());
        for (const QVariant &root : roots.value_or(QVariantList()))
            benchmark::DoNotOptimize(tree.childrenOfObject(root));
        const double build = msSince(timer);
        timer.restart();
        benchmark::DoNotOptimize(tree.childrenOfObject(VKTEntitiesExplorerKindItems::tags));
        const double expand = msSince(timer);
        state.SetIterationTime((build + expand) / 1e3);
        built += build;
        expanded += expand;
    }
    const double rounds = std::max(1.0, double(state.iterations()));
    state.counters["build_ms"] = built / rounds;
    state.counters["expand_ms"] = expanded / rounds;
}
BENCHMARK(BM_ScaleOutlinePaintsLimit)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// One keystroke's suggestions in the quotation manager; range 0 whether the text matches.
void BM_ScaleSuggestionsPerKeystroke(benchmark::State &state)
{
    VKTProjectController *project = openedProject(state);
    if (!project)
        return;
    const QString text = state.range(0) ? u"Code 499"_s : u"emo"_s;
    Platform::ManagedObjectContext *context = project->managedObjectContext().get();
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = VKTQuerySuggestions::suggestions(VKTResultTypeWithEntityType(6), text, context)
                   .size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_ScaleSuggestionsPerKeystroke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ScaleSuggestionsPerKeystrokeLimit(benchmark::State &state)
{
    VKTProjectController *project = openedProject(state);
    if (!project)
        return;
    const QString text = state.range(0) ? u"Code 499"_s : u"emo"_s;
    Platform::ManagedObjectContext *context = project->managedObjectContext().get();
    qsizetype found = 0;
    for (auto _ : state) {
        Platform::FetchRequest request(
            VKTTag::entityName(),
            Platform::Predicate::parse(u"queryTerm = nil AND name CONTAINS[cd] %@"_s, { text })
                .value_or(Platform::Predicate()),
            { Platform::SortDescriptor(u"name"_s, true) });
        request.fetchLimit = VKTQuerySuggestions::fetchLimit;
        found
            = context->fetch(request, nullptr).value_or(QList<Platform::ManagedObject *>()).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_ScaleSuggestionsPerKeystrokeLimit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

constexpr qint64 scrolledRows = 10000;

struct Frames
{
    double slowest = 0;
    double total = 0;
    int count = 0;
};

// Scrolls \a view a page at a time from the top to the bottom, painting every step.
Frames scrollThrough(QAbstractScrollArea *view)
{
    Frames frames;
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->minimum());
    view->viewport()->repaint();
    while (bar->value() < bar->maximum()) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + bar->pageStep());
        view->viewport()->repaint();
        const double ms = msSince(timer);
        frames.slowest = std::max(frames.slowest, ms);
        frames.total += ms;
        ++frames.count;
    }
    return frames;
}

void report(benchmark::State &state, const Frames &frames, qint64 rows)
{
    state.counters["slowest_frame_ms"] = frames.slowest;
    state.counters["mean_frame_ms"] = frames.count ? frames.total / frames.count : 0.0;
    state.counters["frames"] = double(frames.count);
    state.counters["rows"] = double(rows);
}

void BM_CooccurrenceExplorerScrolls(benchmark::State &state)
{
    VKTProjectController *project = openedProject(state);
    if (!project)
        return;
    ShownExplorer explorer(project, VKTEntitiesExplorerViewModeCodeCooccurrence);
    VKTOutlineView *outline = explorer.area->outlineView();
    explorer.expand(VKTEntitiesExplorerKindItems::tags);
    explorer.expand(VKTEntitiesExplorerKindItems::documents);
    // The rows from the top down, each expanded (a code to its co-occurring codes, a document to
    // the codes it uses), until the rows are there. A row's children may be computed by the
    // query context after the row is first asked for, so the rows are gone through again once
    // those results are in; the expansions' pause of delayed invocations ends before the
    // scrolling.
    const auto settle = [&] {
        VKTComputationQueries::queryContext(project->managedObjectContext().get())
            ->synchronousValidate();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 200 || WZDelayedInvocationIsPauseActive()
               || explorer.area->isUpdateScheduled() || explorer.area->isLoadingEntities())
            QCoreApplication::processEvents();
    };
    for (int pass = 0; pass < 20 && outline->numberOfRows() < scrolledRows; ++pass) {
        for (qint64 row = 0;
             row < outline->numberOfRows() && outline->numberOfRows() < scrolledRows; ++row) {
            VKTEntitiesExplorerItem *item = explorer.area->itemAtRow(row);
            // The kind items' rows are gone through; a code's or a document's pairs are not.
            if (!item->parentItem())
                continue;
            if (!outline->isItemExpanded(item) && outline->isExpandable(item))
                outline->expandItem(item);
            if (outline->isItemExpanded(item))
                row += explorer.area->childrenOfExplorerItem(item).size();
        }
        settle();
    }
    // Every scroll counts: the first builds the pair terms of the rows it paints, which the
    // later ones find cached.
    Frames frames;
    for (auto _ : state) {
        const Frames scroll = scrollThrough(outline);
        state.SetIterationTime(scroll.total / 1e3);
        if (frames.count == 0)
            state.counters["first_slowest_frame_ms"] = scroll.slowest;
        frames.slowest = std::max(frames.slowest, scroll.slowest);
        frames.total += scroll.total;
        frames.count += scroll.count;
    }
    report(state, frames, outline->numberOfRows());
    state.counters["goal_ms"] = 16.0;
}
BENCHMARK(BM_CooccurrenceExplorerScrolls)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_CooccurrenceExplorerScrollsLimit(benchmark::State &state)
{
    QStandardItemModel model;
    auto *codes = new QStandardItem(u"Codes (5000)"_s);
    model.appendRow(codes);
    qint64 rows = 1;
    for (int code = 0; rows < scrolledRows; ++code) {
        auto *item = new QStandardItem(u"Code %1"_s.arg(code));
        codes->appendRow(item);
        ++rows;
        for (int other = 0; other < 40 && rows < scrolledRows; ++other, ++rows)
            item->appendRow(new QStandardItem(u"Code %1 (%2)"_s.arg(other).arg(other)));
    }
    QTreeView view;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.expandAll();
    view.resize(300, 800);
    view.show();
    QCoreApplication::processEvents();
    Frames frames;
    for (auto _ : state) {
        const Frames scroll = scrollThrough(&view);
        state.SetIterationTime(scroll.total / 1e3);
        frames.slowest = std::max(frames.slowest, scroll.slowest);
        frames.total += scroll.total;
        frames.count += scroll.count;
    }
    report(state, frames, rows);
    view.setModel(nullptr);
}
BENCHMARK(BM_CooccurrenceExplorerScrollsLimit)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/navigators-scale-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    VKTWindowedProjectController::install();
    VKTProjectWindowController::install();
    VKTEntityBrowserWindowController::install();
    VKTEntityGroupBrowserWindowController::install();
    VKTEntityExplorerWindowController::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (controller())
        ScaleProject::shared().close(controller());
    controller().reset();
    ScaleProject::instance().reset();
    return 0;
}
