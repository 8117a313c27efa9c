// The entity lists at research scale: 1,000 to 50,000 codes, and the quotation list of the
// benchmark project (100,000 quotations, bench/BenchProjectContents.h). Each benchmark measures
// its own limit beside it (the same work done by a bare fetched-results controller over the same
// context in the same order, with no table, or a plain Qt list), and prints both, the ratio and
// the goal:
// - a rename, in the code list and in the quotation list in full and compact mode: from the
//   change until the list shows the new order and has ended its load (the list's controller
//   takes the change on the next pass of the event loop); goal at 100,000 quotations 100 ms;
// - opening a list until its first rows are painted; goals 100 ms (5,000 codes), 1 s (100,000
//   quotations);
// - scrolling a page in full, compact and checked mode; goal no frame over 16 ms;
// - sorting by name; goal 300 ms;
// - one search keystroke in the code list of 5,000 codes; goal 100 ms;
// - a filter term with 40,000 results over the quotation list; goal 200 ms;
// - "All" checking 50,000 codes, and saving and restoring 10,000 checked codes; goal 200 ms;
// - a selection change heard by an observer.

#include "BenchHeadlessProject.h"
#include "BenchHome.h"
#include "BenchProjectContents.h"

#include "Areas/VKTAreaHost.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace Qt::StringLiterals;

namespace {

class CodeListProject : public BenchHeadlessProject
{
public:
    explicit CodeListProject(int codes)
        : BenchHeadlessProject(u"entity-lists-ui-bench"_s, u"Codes"_s,
                               [codes](Platform::ManagedObjectContext &context) {
                                   for (int i = 0; i < codes; ++i)
                                       VKTTag::insertInManagedObjectContext(&context)->setName(
                                           u"Code %1"_s.arg(i));
                               })
    { }
};

// The projects are closed before the application ends, on the main thread.
std::map<int, std::unique_ptr<CodeListProject>> &codeListProjects()
{
    static std::map<int, std::unique_ptr<CodeListProject>> projects;
    return projects;
}

CodeListProject &projectOf(int codes)
{
    auto &project = codeListProjects()[codes];
    if (!project)
        project = std::make_unique<CodeListProject>(codes);
    return *project;
}

VKTTag *firstTag(VKTProjectController &controller)
{
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *controller.managedObjectContext(), VKTTag::entityName())) {
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            return tag;
    }
    return nullptr;
}

// A list of \a type in a window of its own, installed and loaded; renaming() changes one
// entity and waits until the list has ended the load the change began.
struct ShownList
{
    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    VKTEntitiesArea *area = nullptr;

    ShownList(const VKTResultType &type, VKTProjectController *controller,
              VKTEntitiesAreaViewMode mode = 0)
    {
        window.setContentView(host);
        window.resize(600, 400);
        area = new VKTEntitiesArea(type, controller, mode, false, false, {});
        host->setArea(area);
        window.show();
        while (!area->viewInstalled() || area->isLoadingEntities())
            QCoreApplication::processEvents();
    }
    ~ShownList() { host->setArea(nullptr); }

    void rename(VKTEntity *entity, const QString &name, Platform::ManagedObjectContext &context)
    {
        entity->setName(name);
        context.processPendingChanges();
        while (area->isLoadingEntities())
            QCoreApplication::processEvents();
    }
};

void BM_RenameRefreshesTheList(benchmark::State &state)
{
    CodeListProject &project = projectOf(int(state.range(0)));
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    ShownList list({ 8, 0, 0, 0 }, project.controller.get());
    VKTTag *tag = firstTag(*project.controller);
    int round = 0;
    for (auto _ : state)
        list.rename(tag, u"Renamed %1"_s.arg(++round), *context);
}
BENCHMARK(BM_RenameRefreshesTheList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RenameRefreshesTheListLimit(benchmark::State &state)
{
    CodeListProject &project = projectOf(int(state.range(0)));
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    Platform::FetchRequest request;
    request.entityName = VKTTag::entityName();
    request.sortDescriptors = { Platform::SortDescriptor(
        u"name"_s, true, Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) };
    VKTFetchedResultsController controller(request, context);
    class Counting : public VKTFetchedResultsControllerDelegate
    {
    public:
        void controllerDidChangeContent(VKTFetchedResultsController *) override { ++reports; }
        int reports = 0;
    } delegate;
    controller.setDelegate(&delegate);
    controller.performFetchWithError();
    VKTTag *tag = firstTag(*project.controller);
    int round = 0;
    for (auto _ : state) {
        tag->setName(u"Bare %1"_s.arg(++round));
        context->processPendingChanges();
    }
    controller.setDelegate(nullptr);
}
BENCHMARK(BM_RenameRefreshesTheListLimit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The benchmark project, opened headless once for every quotation benchmark and closed before
// the application ends.
std::unique_ptr<BenchHeadlessProject> &quotationProjectSlot()
{
    static std::unique_ptr<BenchHeadlessProject> project;
    return project;
}

BenchHeadlessProject &quotationProject()
{
    std::unique_ptr<BenchHeadlessProject> &project = quotationProjectSlot();
    if (!project)
        project = std::make_unique<BenchHeadlessProject>(
            u"entity-lists-ui-bench-quotations"_s, u"Quotations"_s,
            [](Platform::ManagedObjectContext &context) {
                fillBenchProject(static_cast<VKTManagedObjectContext *>(&context));
            });
    return *project;
}

constexpr VKTResultType quotationType { 6, 0, 0, 0 };

VKTQuotation *quotationAt(const QList<Platform::ManagedObject *> &objects, qint64 round)
{
    return static_cast<VKTQuotation *>(objects.at((round * 7919) % objects.size()));
}

// The bare limit of a quotation rename: a fetched-results controller over \a context in the
// list's order, with no table, renaming \a rounds quotations picked as the list's rounds pick
// them (named after \a prefix) and reporting each change synchronously. The mean in ms; nothing
// when the fetch fails (\a error says why).
std::optional<double> bareQuotationRenameMs(const std::shared_ptr<VKTManagedObjectContext> &context,
                                            qint64 rounds, const QString &prefix, QString *error)
{
    Platform::FetchRequest request;
    request.entityName = VKTQuotation::entityName();
    VKTFetchedResultsController controller(request, context);
    controller.setSortDescriptors(
        VKTEntityGroupings::defaultSortDescriptorsForResultType(quotationType)
            .value_or(QList<Platform::SortDescriptor>()));
    VKTFetchedResultsControllerDelegate delegate;
    controller.setDelegate(&delegate);
    Platform::Error fetchError;
    if (!controller.performFetchWithError(&fetchError) || controller.fetchedObjects().isEmpty()) {
        *error = fetchError.debugDescription();
        controller.setDelegate(nullptr);
        return std::nullopt;
    }
    const QList<Platform::ManagedObject *> objects = controller.fetchedObjects();
    QElapsedTimer timer;
    timer.start();
    for (qint64 round = 1; round <= rounds; ++round) {
        quotationAt(objects, round)->setName(prefix + QString::number(round));
        context->processPendingChanges();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / double(std::max<qint64>(1, rounds));
    controller.setDelegate(nullptr);
    return ms;
}

// A rename in the quotation list in full (0) and compact (1) mode. The compact list measures
// its common number width again after every change of its content. Beside it, after the list
// is gone, the same number of renames reported by the bare controller ("limit_ms").
void BM_QuotationRenameRefreshesTheList(benchmark::State &state)
{
    BenchHeadlessProject &project = quotationProject();
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    const auto mode = VKTEntitiesAreaViewMode(state.range(0));
    QElapsedTimer opening;
    opening.start();
    auto list = std::make_unique<ShownList>(quotationType, project.controller.get(), mode);
    state.counters["open_ms"] = double(opening.elapsed());
    const QList<Platform::ManagedObject *> objects
        = list->area->entitiesController()->fetchedObjects();
    if (objects.size() != 100000) {
        state.SkipWithError("the list does not hold 100,000 quotations");
        return;
    }
    qint64 round = 0;
    QElapsedTimer timer;
    qint64 listTotal = 0;
    for (auto _ : state) {
        ++round;
        timer.start();
        list->rename(quotationAt(objects, round), u"Renamed %1 in mode %2"_s.arg(round).arg(mode),
                     *context);
        listTotal += timer.nsecsElapsed();
    }
    list.reset();
    QCoreApplication::processEvents();
    QString error;
    const std::optional<double> limit
        = bareQuotationRenameMs(context, round, u"Bare in mode %1: "_s.arg(mode), &error);
    if (!limit) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const double mean = double(listTotal) / 1e6 / double(std::max<qint64>(1, round));
    state.counters["rename_ms"] = mean;
    state.counters["limit_ms"] = *limit;
    state.counters["ratio"] = *limit > 0 ? mean / *limit : 0.0;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_QuotationRenameRefreshesTheList)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_QuotationRenameRefreshesTheListLimit(benchmark::State &state)
{
    BenchHeadlessProject &project = quotationProject();
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    QString error;
    std::optional<double> ms;
    for (auto _ : state) {
        ms = bareQuotationRenameMs(project.controller->managedObjectContext(), 20, u"Bare "_s,
                                   &error);
        if (!ms) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["rename_ms"] = *ms;
}
BENCHMARK(BM_QuotationRenameRefreshesTheListLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

// Opening the code list of 5,000 codes (0) and the quotation list of the benchmark project (1)
// in a window of its own: from making the list until it has ended its load and its table has
// painted its first rows. The benchmark's first opening is reported apart ("first_open_ms"): run
// alone (--benchmark_filter=ListOpens) it is the first of the process, when the context has read
// none of the objects; after the rename benchmarks the quotations are read already. The limit: a
// bare fetched-results controller over the same context fetching the same objects in the same
// order, with no table (mean of the rounds, "limit_ms"; "ratio" is the opening over it). Goals:
// 100 ms for the codes, 1 s for the quotations.
void BM_ListOpens(benchmark::State &state)
{
    const bool quotations = state.range(0) == 1;
    VKTProjectController *controller
        = quotations ? quotationProject().controller.get() : projectOf(5000).controller.get();
    if (!controller || !controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const VKTResultType type = quotations ? quotationType : VKTResultType { 8, 0, 0, 0 };
    const auto open = [&] {
        QElapsedTimer timer;
        timer.start();
        auto list = std::make_unique<ShownList>(type, controller);
        list->area->tableView()->viewport()->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        list.reset();
        QCoreApplication::processEvents();
        return ms;
    };
    const double first = open();
    double limit = 0;
    double opened = 0;
    for (auto _ : state) {
        const double last = open();
        state.SetIterationTime(last / 1e3);
        state.PauseTiming();
        Platform::FetchRequest request;
        request.entityName = quotations ? VKTQuotation::entityName() : VKTTag::entityName();
        VKTFetchedResultsController bare(request, controller->managedObjectContext());
        bare.setSortDescriptors(
            VKTEntityGroupings::defaultSortDescriptorsForResultType(type).value_or(
                QList<Platform::SortDescriptor>()));
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        if (!bare.performFetchWithError(&error)) {
            state.SkipWithError(qPrintable(error.debugDescription()));
            break;
        }
        limit += double(timer.nsecsElapsed()) / 1e6;
        opened += last;
        state.ResumeTiming();
    }
    const double rounds = std::max(1.0, double(state.iterations()));
    state.counters["first_open_ms"] = first;
    state.counters["limit_ms"] = limit / rounds;
    state.counters["ratio"] = limit > 0 ? opened / limit : 0.0;
    state.counters["goal_ms"] = quotations ? 1000.0 : 100.0;
}
BENCHMARK(BM_ListOpens)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Scrolls \a table a page at a time for the benchmark's rounds (from the top again after the
// end), painting the viewport at once as a frame; the mean and the slowest frame in ms.
std::pair<double, double> scrollPages(benchmark::State &state, QAbstractScrollArea *table)
{
    QScrollBar *bar = table->verticalScrollBar();
    const int page = std::max(1, table->viewport()->height());
    double slowest = 0;
    double total = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        frame.start();
        bar->setValue(bar->value() + page > bar->maximum() ? 0 : bar->value() + page);
        table->viewport()->repaint();
        const double ms = double(frame.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        total += ms;
    }
    return { total / double(std::max<int64_t>(1, state.iterations())), slowest };
}

// The limit of a list's page scroll: a plain Qt list of as many rows of the same titles and the
// same row height, in a window of the same size, scrolled the same way (the same rounds).
std::pair<double, double> plainScrollPages(benchmark::State &state, const QStringList &titles,
                                           int rowHeight)
{
    QStringListModel model(titles);
    QListView plain;
    plain.setUniformItemSizes(true);
    plain.setModel(&model);
    plain.setStyleSheet(u"QListView::item { height: %1px; }"_s.arg(rowHeight));
    plain.resize(600, 400);
    plain.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = plain.verticalScrollBar();
    const int page = std::max(1, plain.viewport()->height());
    double slowest = 0;
    double total = 0;
    QElapsedTimer frame;
    for (int64_t round = 0; round < std::max<int64_t>(1, state.iterations()); ++round) {
        frame.start();
        bar->setValue(bar->value() + page > bar->maximum() ? 0 : bar->value() + page);
        plain.viewport()->repaint();
        const double ms = double(frame.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        total += ms;
    }
    return { total / double(std::max<int64_t>(1, state.iterations())), slowest };
}

QStringList titlesOf(const QList<Platform::ManagedObject *> &objects, const QString &key)
{
    QStringList titles;
    titles.reserve(objects.size());
    for (Platform::ManagedObject *object : objects)
        titles.append(object->valueForKey(key).toString());
    return titles;
}

void reportScroll(benchmark::State &state, std::pair<double, double> list,
                  std::pair<double, double> plain)
{
    state.counters["mean_frame_ms"] = list.first;
    state.counters["slowest_frame_ms"] = list.second;
    state.counters["plain_mean_frame_ms"] = plain.first;
    state.counters["plain_slowest_frame_ms"] = plain.second;
    state.counters["ratio"] = plain.first > 0 ? list.first / plain.first : 0.0;
    state.counters["goal_ms"] = 16.0;
}

// Scrolling the full (0), compact (1) or checked (2) quotation list of the benchmark project a
// page at a time: each round moves the list one page on (from the top again after the end) and
// paints the viewport at once, as a frame. The goal is no frame over 16 ms; the slowest frame is
// reported beside it, and the plain list's frames as the limit. The checked list has every
// other quotation checked.
void BM_QuotationListScrollsAPage(benchmark::State &state)
{
    BenchHeadlessProject &project = quotationProject();
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    ShownList list(quotationType, project.controller.get(),
                   VKTEntitiesAreaViewMode(state.range(0)));
    VKTTableView *table = list.area->tableView();
    if (!table || table->numberOfRows() < 100000) {
        state.SkipWithError("the list does not hold 100,000 quotations");
        return;
    }
    const QList<Platform::ManagedObject *> &objects
        = list.area->entitiesController()->fetchedObjects();
    if (state.range(0) == 2) {
        QList<VKTEntity *> checked;
        for (qsizetype i = 0; i < objects.size(); i += 2)
            checked.append(static_cast<VKTEntity *>(objects[i]));
        list.area->setCheckedEntities(checked);
    }
    const auto scrolled = scrollPages(state, table);
    reportScroll(
        state, scrolled,
        plainScrollPages(state, titlesOf(objects, u"displayName"_s), int(table->rowHeight())));
    if (state.range(0) == 0)
        return;
    // The common number width, measured again after each change of the list's content, reads
    // every row from the first drawn one to the end.
    table->verticalScrollBar()->setValue(0);
    QElapsedTimer fit;
    fit.start();
    list.area->fitNumberColumn();
    state.counters["fit_number_width_ms"] = double(fit.nsecsElapsed()) / 1e6;
}
BENCHMARK(BM_QuotationListScrollsAPage)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500);

// The code list of 5,000 codes scrolled a page at a time in the same way.
void BM_CodeListScrollsAPage(benchmark::State &state)
{
    CodeListProject &project = projectOf(5000);
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    ShownList list({ 8, 0, 0, 0 }, project.controller.get());
    VKTTableView *table = list.area->tableView();
    if (!table || list.area->entitiesController()->fetchedObjects().size() != 5000) {
        state.SkipWithError("the list does not hold 5,000 codes");
        return;
    }
    const auto scrolled = scrollPages(state, table);
    reportScroll(state, scrolled,
                 plainScrollPages(
                     state, titlesOf(list.area->entitiesController()->fetchedObjects(), u"name"_s),
                     int(table->rowHeight())));
}
BENCHMARK(BM_CodeListScrollsAPage)->Unit(benchmark::kMillisecond)->Iterations(500);

// The code list of 5,000 (0) and the quotation list of 100,000 (1) sorted by name, descending
// and ascending in turn: from the change of order until the list has ended its load in the new
// order and painted it. The limit: the same entities sorted by the same descriptor alone, as
// the presentation sorts them; beside it the floor of any sort of them by name (each name read
// once, plain comparisons). Goal: under 300 ms. With a second argument of 1 the quotation list is
// sorted by number before each round, untimed, so that each timed sort comes to the names from
// another key (the code list has no number column).
void BM_ListSortsByName(benchmark::State &state)
{
    const bool quotations = state.range(0) == 1;
    const bool fromAnotherKey = state.range(1) == 1;
    BenchHeadlessProject *headless = quotations ? &quotationProject() : nullptr;
    VKTProjectController *controller
        = quotations ? headless->controller.get() : projectOf(5000).controller.get();
    if (!controller || !controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    ShownList list(quotations ? quotationType : VKTResultType { 8, 0, 0, 0 }, controller);
    list.area->setSortByColumn(VKTTableColumnName);
    list.area->setSortAscending(true);
    while (list.area->isLoadingEntities())
        QCoreApplication::processEvents();
    VKTTableView *table = list.area->tableView();
    const qsizetype expected = quotations ? 100000 : 5000;
    if (!table || list.area->entitiesController()->fetchedObjects().size() != expected) {
        state.SkipWithError("the list does not hold every entity");
        return;
    }
    qint64 listTotal = 0;
    qint64 limitTotal = 0;
    qint64 floorTotal = 0;
    bool ascending = true;
    for (auto _ : state) {
        ascending = !ascending;
        if (fromAnotherKey) {
            state.PauseTiming();
            list.area->setSortByColumn(VKTTableColumnNumber);
            list.area->setSortAscending(ascending);
            QCoreApplication::processEvents();
            while (list.area->isLoadingEntities())
                QCoreApplication::processEvents();
            const auto &byNumber = list.area->entitiesController()->sortDescriptors();
            if (!byNumber || byNumber->isEmpty()
                || byNumber->constFirst().key() == (quotations ? u"displayName"_s : u"name"_s)) {
                state.SkipWithError("the list does not sort by number");
                return;
            }
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        if (fromAnotherKey)
            list.area->setSortByColumn(VKTTableColumnName);
        else
            list.area->setSortAscending(ascending);
        QCoreApplication::processEvents();
        while (list.area->isLoadingEntities())
            QCoreApplication::processEvents();
        table->viewport()->repaint();
        listTotal += timer.nsecsElapsed();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QList<VKTEntity *> entities;
        for (Platform::ManagedObject *object : list.area->entitiesController()->fetchedObjects())
            entities.append(static_cast<VKTEntity *>(object));
        const Platform::SortDescriptor descriptor(
            quotations ? u"displayName"_s : u"name"_s, !ascending,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive);
        timer.restart();
        benchmark::DoNotOptimize(VKTPresentationSupport::sortedEntities(entities, { descriptor }));
        limitTotal += timer.nsecsElapsed();
        // The floor under any sort of these entities by name: every key read once, the keys
        // sorted by plain comparison.
        timer.restart();
        std::vector<std::pair<QString, qsizetype>> keyed;
        keyed.reserve(size_t(entities.size()));
        for (qsizetype i = 0; i < entities.size(); ++i)
            keyed.emplace_back(entities[i]->valueForKey(descriptor.key()).toString(), i);
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            return !ascending ? a.first < b.first : b.first < a.first;
        });
        benchmark::DoNotOptimize(keyed.data());
        floorTotal += timer.nsecsElapsed();
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["sort_ms"] = double(listTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(listTotal) / double(limitTotal) : 0.0;
    state.counters["floor_ms"] = double(floorTotal) / 1e6 / iterations;
    state.counters["floor_ratio"] = floorTotal > 0 ? double(listTotal) / double(floorTotal) : 0.0;
    state.counters["goal_ms"] = 300;
}
BENCHMARK(BM_ListSortsByName)
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// Waits until \a list has ended its load and shows the result of its filter term.
void waitForTheFilteredList(VKTEntitiesArea *list)
{
    QCoreApplication::processEvents();
    while (list->isLoadingEntities() || list->waitsForFilterResult())
        QCoreApplication::processEvents();
}

// The bare limit of a filtered list: a fetched-results controller over \a context fetching
// \a entityName under \a predicate in the order \a type's list shows, with no table; ms.
std::optional<double> bareFetchMs(const std::shared_ptr<VKTManagedObjectContext> &context,
                                  const QString &entityName, const VKTResultType &type,
                                  const Platform::Predicate &predicate, qsizetype *fetched,
                                  const QList<Platform::SortDescriptor> &order = {})
{
    Platform::FetchRequest request;
    request.entityName = entityName;
    request.predicate = predicate;
    VKTFetchedResultsController bare(request, context);
    bare.setSortDescriptors(
        !order.isEmpty() ? order
                         : VKTEntityGroupings::defaultSortDescriptorsForResultType(type).value_or(
                             QList<Platform::SortDescriptor>()));
    QElapsedTimer timer;
    timer.start();
    if (!bare.performFetchWithError())
        return std::nullopt;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *fetched = bare.fetchedObjects().size();
    return ms;
}

// One keystroke in the search field of the code list of 5,000 codes (the list of a code
// manager): typing "9" into the empty field, then Backspace, in turn, each timed from the key
// until the list has ended its load with the term's result and painted it ("type_ms",
// "erase_ms"). The limit: a bare controller fetching the codes of the same result ("name
// CONTAINS[cd] '9'", then all codes) in the list's order ("limit_ms", the mean of both). Goal:
// 100 ms.
void BM_SearchKeystrokeNarrowsTheCodeList(benchmark::State &state)
{
    CodeListProject &project = projectOf(5000);
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    const VKTResultType codeType { 8, 0, 0, 0 };
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    window.setContentView(host);
    window.resize(600, 400);
    auto *area = new VKTPreviewableEntitiesArea(codeType, false, true, true, true, {},
                                                project.controller.get());
    host->setArea(area);
    window.show();
    while (!area->entitiesArea() || !area->entitiesArea()->viewInstalled()
           || area->entitiesArea()->isLoadingEntities())
        QCoreApplication::processEvents();
    VKTEntitiesArea *list = area->entitiesArea();
    VKTNonAnimatedSearchField *field = area->searchField();
    if (!field || list->entities().size() != 5000) {
        state.SkipWithError("the list does not hold 5,000 codes");
        host->setArea(nullptr);
        return;
    }
    const Platform::Predicate nineInName
        = *Platform::Predicate::parse(u"name CONTAINS[cd] %@"_s, { QVariant(u"9"_s) });
    const QList<Platform::SortDescriptor> order
        = list->entitiesController()->sortDescriptors().value_or(QList<Platform::SortDescriptor>());
    qsizetype narrowed = 0;
    qsizetype all = 0;
    field->setFocus();
    const auto press = [&](int key, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &up);
    };
    qint64 typed = 0;
    qint64 erased = 0;
    double limit = 0;
    qint64 round = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        const bool typing = ++round % 2 == 1;
        timer.start();
        if (typing)
            press(Qt::Key_9, u"9"_s);
        else
            press(Qt::Key_Backspace, QString());
        waitForTheFilteredList(list);
        list->tableView()->viewport()->repaint();
        (typing ? typed : erased) += timer.nsecsElapsed();
        state.PauseTiming();
        const std::optional<double> bare = bareFetchMs(context, VKTTag::entityName(), codeType,
                                                       typing ? nineInName : Platform::Predicate(),
                                                       typing ? &narrowed : &all, order);
        if (!bare) {
            state.SkipWithError("the bare fetch failed");
            break;
        }
        limit += *bare;
        if (list->entities().size() != (typing ? narrowed : all)) {
            state.SkipWithError("the list does not show the search's result");
            break;
        }
        state.ResumeTiming();
    }
    host->setArea(nullptr);
    const double rounds = double(std::max<qint64>(1, round));
    const double halves = std::max(1.0, rounds / 2);
    state.counters["type_ms"] = double(typed) / 1e6 / halves;
    state.counters["erase_ms"] = double(erased) / 1e6 / halves;
    state.counters["results"] = double(narrowed);
    state.counters["limit_ms"] = limit / rounds;
    state.counters["ratio"] = limit > 0 ? double(typed + erased) / 1e6 / limit : 0.0;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_SearchKeystrokeNarrowsTheCodeList)->Unit(benchmark::kMillisecond)->Iterations(10);

// The quotations of 400 documents (40,000 of the benchmark project's 100,000), from the document
// at \a first on: a union of the documents' identities, and the quotations that are members of
// them.
VKTEphemeralQueryTermPointer quotationsOfDocumentsTerm(const QList<VKTDocument *> &documents,
                                                       qsizetype first)
{
    VKTEphemeralQueryTerms identities;
    for (qsizetype i = 0; i < 400; ++i) {
        VKTEphemeralQueryTermPointer identity = VKTEphemeralQueryTerm::make();
        identity->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument));
        identity->setOperation(VKTComputationQueryOperationIdentity);
        identity->setEntity(documents.at((first + i) % documents.size()));
        identities.append(identity);
    }
    VKTEphemeralQueryTermPointer ofDocuments = VKTEphemeralQueryTerm::make();
    ofDocuments->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument));
    ofDocuments->setOperation(VKTComputationQueryOperationSetUnion);
    ofDocuments->setSubTerms(identities);
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(quotationType);
    term->setOperation(VKTComputationQueryOperationMemberOfDocument);
    term->setSubTerms({ ofDocuments });
    return term;
}

// A filter term with 40,000 results set on the quotation list of 100,000: from setting the term
// until the list has the term's result, has ended its load and has painted it ("filter_ms");
// each round filters by another 400 documents, so that no round finds its result computed
// already, and the term is taken away again untimed ("unfilter_ms", beside the figure). The
// query context's first pass, which builds its caches, comes before the rounds, as it comes
// with a project's opening. The limit: a bare controller fetching the
// same 40,000 quotations by their identifiers ("self IN" the list), in the list's order. Beside
// them the time until the term's result is known ("term_result_ms"). Goal: 200 ms.
void BM_FilterTermNarrowsTheQuotationList(benchmark::State &state)
{
    BenchHeadlessProject &project = quotationProject();
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    QList<VKTDocument *> documents;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName())) {
        if (auto *document = dynamic_cast<VKTDocument *>(object))
            documents.append(document);
    }
    std::sort(documents.begin(), documents.end(),
              [](VKTDocument *a, VKTDocument *b) { return a->numberValue() < b->numberValue(); });
    if (documents.size() != 1000) {
        state.SkipWithError("the project does not hold 1,000 documents");
        return;
    }
    ShownList list(quotationType, project.controller.get());
    {
        // The query context's first pass, which builds its caches as a project's opening does,
        // runs before the rounds: the quotations of the last document.
        VKTEphemeralQueryTermPointer identity = VKTEphemeralQueryTerm::make();
        identity->setResultType(VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument));
        identity->setOperation(VKTComputationQueryOperationIdentity);
        identity->setEntity(documents.constLast());
        VKTEphemeralQueryTermPointer first = VKTEphemeralQueryTerm::make();
        first->setResultType(quotationType);
        first->setOperation(VKTComputationQueryOperationMemberOfDocument);
        first->setSubTerms({ identity });
        list.area->setFilterQueryTerm(first);
        waitForTheFilteredList(list.area);
        list.area->setFilterQueryTerm(nullptr);
        waitForTheFilteredList(list.area);
    }
    qint64 computing = 0;
    qint64 filtered = 0;
    qint64 unfiltered = 0;
    double limit = 0;
    qint64 round = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        const VKTEphemeralQueryTermPointer term
            = quotationsOfDocumentsTerm(documents, qsizetype(round++ * 97));
        timer.start();
        list.area->setFilterQueryTerm(term);
        QCoreApplication::processEvents();
        while (list.area->waitsForFilterResult())
            QCoreApplication::processEvents();
        computing += timer.nsecsElapsed();
        waitForTheFilteredList(list.area);
        list.area->tableView()->viewport()->repaint();
        filtered += timer.nsecsElapsed();
        state.PauseTiming();
        const QList<Platform::ManagedObject *> shown
            = list.area->entitiesController()->fetchedObjects();
        if (shown.size() != 40000) {
            state.SkipWithError("the list does not show the term's 40,000 quotations");
            break;
        }
        QList<Platform::ObjectID> ids;
        ids.reserve(shown.size());
        for (Platform::ManagedObject *object : shown)
            ids.append(object->objectID());
        qsizetype fetched = 0;
        const std::optional<double> bare = bareFetchMs(
            context, VKTQuotation::entityName(), quotationType,
            *Platform::Predicate::parse(u"self IN %@"_s, { QVariant::fromValue(ids) }), &fetched);
        if (!bare || fetched != 40000) {
            state.SkipWithError("the bare fetch does not give the 40,000 quotations");
            break;
        }
        limit += *bare;
        QElapsedTimer unfiltering;
        unfiltering.start();
        list.area->setFilterQueryTerm(nullptr);
        waitForTheFilteredList(list.area);
        list.area->tableView()->viewport()->repaint();
        unfiltered += unfiltering.nsecsElapsed();
        state.ResumeTiming();
    }
    const double rounds = double(std::max<qint64>(1, round));
    state.counters["filter_ms"] = double(filtered) / 1e6 / rounds;
    state.counters["unfilter_ms"] = double(unfiltered) / 1e6 / rounds;
    state.counters["term_result_ms"] = double(computing) / 1e6 / rounds;
    state.counters["limit_ms"] = limit / rounds;
    state.counters["ratio"] = limit > 0 ? double(filtered) / 1e6 / limit : 0.0;
    state.counters["goal_ms"] = 200.0;
}
BENCHMARK(BM_FilterTermNarrowsTheQuotationList)->Unit(benchmark::kMillisecond)->Iterations(5);

// A subset chooser over \a codes codes in a window of its own, installed and loaded.
struct ShownSubsetChooser
{
    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 300, 500));
    VKTEntitySubsetSelectionArea *area = nullptr;

    explicit ShownSubsetChooser(VKTProjectController *controller)
    {
        window.setContentView(host);
        window.resize(300, 500);
        area = new VKTEntitySubsetSelectionArea(VKTResultType { 8, 0, 0, 0 }, controller);
        host->setArea(area);
        window.show();
        while (!area->entitiesArea() || !area->entitiesArea()->viewInstalled()
               || area->entitiesArea()->isLoadingEntities())
            QCoreApplication::processEvents();
    }
    ~ShownSubsetChooser() { host->setArea(nullptr); }
};

// "All" in the subset chooser of 50,000 codes: from the click until every code is checked and
// the list has painted its boxes ("all_ms"); "None" empties the subset again, untimed. The
// limit: the checked list and the set of its members made from the listed codes, as any list of
// checked entities needs them, and one paint of the same rows ("limit_ms"). Goal: 200 ms.
void BM_AllChecksEveryListedCode(benchmark::State &state)
{
    CodeListProject &project = projectOf(50000);
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    ShownSubsetChooser chooser(project.controller.get());
    VKTEntitiesArea *list = chooser.area->entitiesArea();
    if (list->entities().size() != 50000 || !chooser.area->allButton()) {
        state.SkipWithError("the chooser does not list 50,000 codes");
        return;
    }
    qint64 checking = 0;
    qint64 limit = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        chooser.area->allButton()->click();
        QCoreApplication::processEvents();
        list->tableView()->viewport()->repaint();
        checking += timer.nsecsElapsed();
        state.PauseTiming();
        if (chooser.area->selectedEntities().size() != 50000) {
            state.SkipWithError("All did not check every code");
            break;
        }
        timer.start();
        const QList<VKTEntity *> all = list->entities();
        QSet<VKTEntity *> members(all.cbegin(), all.cend());
        benchmark::DoNotOptimize(members.size());
        list->tableView()->viewport()->repaint();
        limit += timer.nsecsElapsed();
        chooser.area->noneButton()->click();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double rounds = double(std::max<int64_t>(1, state.iterations()));
    state.counters["all_ms"] = double(checking) / 1e6 / rounds;
    state.counters["limit_ms"] = double(limit) / 1e6 / rounds;
    state.counters["ratio"] = limit > 0 ? double(checking) / double(limit) : 0.0;
    state.counters["goal_ms"] = 200.0;
}
BENCHMARK(BM_AllChecksEveryListedCode)->Unit(benchmark::kMillisecond)->Iterations(10);

// Saving the state of the subset chooser of 50,000 codes with 10,000 of them checked (every
// fifth), and restoring it in a second chooser that has loaded the same list: from the call
// until the second chooser has the same 10,000 checked ("save_ms", "restore_ms"). The limit: the
// same 10,000 codes written as the UUID strings the state holds, and found again by UUID among
// the listed codes ("limit_ms"). Goal: 200 ms.
void BM_CheckedCodesAreSavedAndRestored(benchmark::State &state)
{
    CodeListProject &project = projectOf(50000);
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    ShownSubsetChooser chooser(project.controller.get());
    const QList<VKTEntity *> listed = chooser.area->entities();
    if (listed.size() != 50000) {
        state.SkipWithError("the chooser does not list 50,000 codes");
        return;
    }
    QList<VKTEntity *> checked;
    for (qsizetype i = 0; i < listed.size(); i += 5)
        checked.append(listed.at(i));
    chooser.area->setSelectedEntities(checked);
    if (chooser.area->selectedEntities().size() != 10000) {
        state.SkipWithError("the chooser did not check 10,000 codes");
        return;
    }
    qint64 saving = 0;
    qint64 restoring = 0;
    qint64 limit = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const std::optional<QVariantMap> saved = chooser.area->stateDataForRestoration();
        saving += timer.nsecsElapsed();
        state.PauseTiming();
        auto other = std::make_unique<ShownSubsetChooser>(project.controller.get());
        state.ResumeTiming();
        timer.start();
        other->area->restoreStateWithData(saved.value_or(QVariantMap()));
        while (other->area->selectedEntities().size() != 10000
               || other->area->entitiesArea()->isLoadingEntities())
            QCoreApplication::processEvents();
        other->area->entitiesArea()->tableView()->viewport()->repaint();
        restoring += timer.nsecsElapsed();
        state.PauseTiming();
        if (other->area->selectedEntities() != checked) {
            state.SkipWithError("the restored chooser checks other codes");
            break;
        }
        other.reset();
        QCoreApplication::processEvents();
        timer.start();
        QStringList uuids;
        uuids.reserve(checked.size());
        for (VKTEntity *entity : std::as_const(checked))
            uuids.append(
                QUuid::fromRfc4122(entity->uuidData()).toString(QUuid::WithoutBraces).toUpper());
        QHash<QString, VKTEntity *> byUUID;
        byUUID.reserve(listed.size());
        for (VKTEntity *entity : listed)
            byUUID.insert(
                QUuid::fromRfc4122(entity->uuidData()).toString(QUuid::WithoutBraces).toUpper(),
                entity);
        QList<VKTEntity *> found;
        found.reserve(uuids.size());
        for (const QString &uuid : std::as_const(uuids))
            found.append(byUUID.value(uuid));
        benchmark::DoNotOptimize(found.data());
        limit += timer.nsecsElapsed();
        state.ResumeTiming();
    }
    const double rounds = double(std::max<int64_t>(1, state.iterations()));
    state.counters["save_ms"] = double(saving) / 1e6 / rounds;
    state.counters["restore_ms"] = double(restoring) / 1e6 / rounds;
    state.counters["limit_ms"] = double(limit) / 1e6 / rounds;
    state.counters["ratio"] = limit > 0 ? double(saving + restoring) / double(limit) : 0.0;
    state.counters["goal_ms"] = 200.0;
}
BENCHMARK(BM_CheckedCodesAreSavedAndRestored)->Unit(benchmark::kMillisecond)->Iterations(5);

// A selection change in a code list of 1,000, 10,000 and 100,000 codes, all codes and one in
// turn, with an observer of "selectedEntities" that compares old and new value (as a list shown
// two ways keeps its lists selected alike), beside the limit: the same changes heard by nobody.
// Each change must stay linear in the list's length.
void selectInTurns(benchmark::State &state, bool heard)
{
    CodeListProject &project = projectOf(int(state.range(0)));
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    ShownList list({ 8, 0, 0, 0 }, project.controller.get());
    const QList<VKTEntity *> all = list.area->entities();
    if (all.size() != state.range(0)) {
        state.SkipWithError("the list does not hold every code");
        return;
    }
    static const int context = 0;
    qint64 changes = 0;
    if (heard) {
        WZObservations::addObservationWithObject(
            list.area, list.area, u"selectedEntities"_s, WZKeyValueObservingOptionEqualCheck,
            [&changes](WZBlockObservation &, const Platform::KeyValueChangeRecord &) { ++changes; },
            &context);
    }
    qint64 round = 0;
    for (auto _ : state) {
        if (++round % 2)
            list.area->setSelectedEntities(all);
        else
            list.area->setSelectedEntities({ all.at(round % all.size()) });
    }
    if (heard) {
        WZObservations::removeAllObservationsForContext(list.area, &context);
        if (changes != round)
            state.SkipWithError("the observer missed changes");
    }
}

void BM_SelectionChangeIsHeard(benchmark::State &state)
{
    selectInTurns(state, true);
}
BENCHMARK(BM_SelectionChangeIsHeard)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_SelectionChangeIsHeardLimit(benchmark::State &state)
{
    selectInTurns(state, false);
}
BENCHMARK(BM_SelectionChangeIsHeardLimit)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    useThrowawayHome(u"entity-lists-ui-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    codeListProjects().clear();
    quotationProjectSlot().reset();
    return 0;
}
