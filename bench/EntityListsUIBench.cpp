// One rename in a code list of 1,000 and 10,000 codes, and of one quotation in the quotation
// list of the benchmark project (100,000 quotations, bench/BenchProjectContents.h): the time from
// the change until the list shows the new order and has ended its load (the list's controller
// takes the change on the next pass of the event loop), beside the limit: the same rename
// reported by a bare fetched-results controller over the same context and in the same order,
// synchronously, with no table. The goal at 100,000 quotations is under 100 ms.

#include "BenchHeadlessProject.h"
#include "BenchProjectContents.h"

#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <benchmark/benchmark.h>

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

void BM_QuotationRenameRefreshesTheList(benchmark::State &state)
{
    BenchHeadlessProject &project = quotationProject();
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    QElapsedTimer opening;
    opening.start();
    ShownList list(quotationType, project.controller.get());
    state.counters["open_ms"] = double(opening.elapsed());
    const QList<Platform::ManagedObject *> objects
        = list.area->entitiesController()->fetchedObjects();
    if (objects.size() != 100000) {
        state.SkipWithError("the list does not hold 100,000 quotations");
        return;
    }
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        list.rename(quotationAt(objects, round), u"Renamed %1"_s.arg(round), *context);
    }
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_QuotationRenameRefreshesTheList)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_QuotationRenameRefreshesTheListLimit(benchmark::State &state)
{
    BenchHeadlessProject &project = quotationProject();
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    Platform::FetchRequest request;
    request.entityName = VKTQuotation::entityName();
    VKTFetchedResultsController controller(request, context);
    // The order of the list, as the list gives it: sorted by the controller.
    controller.setSortDescriptors(
        VKTEntityGroupings::defaultSortDescriptorsForResultType(quotationType)
            .value_or(QList<Platform::SortDescriptor>()));
    VKTFetchedResultsControllerDelegate delegate;
    controller.setDelegate(&delegate);
    Platform::Error error;
    if (!controller.performFetchWithError(&error)) {
        state.SkipWithError(qPrintable(error.debugDescription()));
        return;
    }
    const QList<Platform::ManagedObject *> objects = controller.fetchedObjects();
    if (objects.isEmpty()) {
        state.SkipWithError("no quotations");
        return;
    }
    qint64 round = 0;
    for (auto _ : state) {
        quotationAt(objects, ++round)->setName(u"Bare %1"_s.arg(round));
        context->processPendingChanges();
    }
    controller.setDelegate(nullptr);
}
BENCHMARK(BM_QuotationRenameRefreshesTheListLimit)->Unit(benchmark::kMillisecond)->Iterations(20);

// Scrolling the compact (1) or checked (2) quotation list of the benchmark project a page at a
// time: each round moves the list one page on (from the top again after the end) and paints the
// viewport at once, as a frame. The goal is no frame over 16 ms; the slowest frame is reported
// beside it. The checked list has every other quotation checked.
void BM_OneColumnQuotationListScrollsAPage(benchmark::State &state)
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
    if (state.range(0) == 2) {
        QList<VKTEntity *> checked;
        const QList<Platform::ManagedObject *> &objects
            = list.area->entitiesController()->fetchedObjects();
        for (qsizetype i = 0; i < objects.size(); i += 2)
            checked.append(static_cast<VKTEntity *>(objects[i]));
        list.area->setCheckedEntities(checked);
    }
    QScrollBar *bar = table->verticalScrollBar();
    const int page = std::max(1, table->viewport()->height());
    double slowest = 0;
    QElapsedTimer frame;
    for (auto _ : state) {
        frame.start();
        bar->setValue(bar->value() + page > bar->maximum() ? 0 : bar->value() + page);
        table->viewport()->repaint();
        slowest = std::max(slowest, double(frame.nsecsElapsed()) / 1e6);
    }
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["goal_ms"] = 16.0;
    // The common number width, measured again after each change of the list's content, reads
    // every row from the first drawn one to the end.
    bar->setValue(0);
    QElapsedTimer fit;
    fit.start();
    list.area->fitNumberColumn();
    state.counters["fit_number_width_ms"] = double(fit.nsecsElapsed()) / 1e6;
}
BENCHMARK(BM_OneColumnQuotationListScrollsAPage)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500);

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
    QTemporaryDir home(QDir::tempPath() + u"/entity-lists-ui-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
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
