// The fetched-results controller at research scale: the 100,000 quotations of the benchmark
// project (bench/BenchProjectContents.h, saved to its store) in the default quotation order,
// with a delegate that takes every report, ungrouped (grouped:0) and grouped by document as the
// lists offer it (grouped:1, 1,000 groups ordered by number). Measured, each to the end of the
// context's notification: one rename of a quotation, one coding of it (a new code-quotation
// link), one new quotation and the deletion of one, with the rows the delegate was told of. The
// goal is absolute: under 50 ms each, reported as the rows that changed.

#include "BenchProjectContents.h"
#include "BenchProjectStores.h"
#include "Interface/VKTFetchedResultsController.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Adds up the rows named in the controller's reports. Each benchmark sets rows to zero just before
// its timed change and reads it right after processPendingChanges(), so the number belongs to that
// one change.
class CountingDelegate : public VKTFetchedResultsControllerDelegate
{
public:
    qint64 rows = 0;
    qint64 reports = 0;
    void didChangeGroups(VKTFetchedResultsController *, const QList<VKTFetchedResultsGroup> &groups,
                         Platform::Range, VKTFetchedResultsChangeType) override
    {
        // A group report counts every row its groups cover: two groups with ranges of 100 and 40
        // rows add 140, though the report itself counts once.
        for (const VKTFetchedResultsGroup &group : groups)
            rows += qint64(group.range().length);
        ++reports;
    }
    void didChangeObjects(VKTFetchedResultsController *,
                          const QList<Platform::ManagedObject *> &objects, qint64, Platform::Range,
                          VKTFetchedResultsChangeType) override
    {
        rows += objects.size();
        ++reports;
    }
};

// The project all benchmarks of this program share. Since they work on the same context, each must
// leave 100,000 quotations behind, or isComplete() makes the next one skip.
struct ScaleProject : BenchProjectStores
{
    VKTTag *code = nullptr;
    bool ready = false;

    // Built on first use, so the filling and saving happen inside the first benchmark's setup,
    // before its timed loop. ready stays false after a failed attempt, and the next call then runs
    // prepare() again on the same instance.
    static ScaleProject &shared()
    {
        static ScaleProject instance;
        if (!instance.ready)
            instance.ready = instance.prepare();
        return instance;
    }

    bool prepare()
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        if (!open())
            return false;
        fillBenchProject(project.get());
        Platform::Error error;
        if (!project->save(&error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error.debugDescription()));
            return false;
        }
        const auto tags = project->fetch(Platform::FetchRequest(u"Tag"_s), &error);
        if (!tags || tags->isEmpty())
            return false;
        // The request has no sort descriptors, so this may be any tag. The coding benchmark only
        // needs one existing code as the source of its links.
        code = static_cast<VKTTag *>(tags->constFirst());
        return true;
    }
};

// One controller over the quotations for the length of one benchmark, fetched before it runs.
struct ScaleList
{
    std::unique_ptr<VKTFetchedResultsController> controller;
    CountingDelegate delegate;

    ScaleList(ScaleProject &bench, bool grouped)
    {
        // The controller works on the shared context, so changes made there by a benchmark reach
        // this list's delegate.
        controller = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(u"Quotation"_s), bench.project);
        constexpr VKTResultType quotations { VKTEntityTypeQuotation, 0, 0, 0 };
        controller->setSortDescriptors(
            VKTEntityGroupings::defaultSortDescriptorsForResultType(quotations));
        if (grouped) {
            controller->setGroupsKeyPath(u"layer.document"_s);
            controller->setGroupSortDescriptors({ Platform::SortDescriptor(u"number"_s) });
        }
        controller->setDelegate(&delegate);
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        // A failed fetch is only printed here. The benchmarks notice it through isComplete(),
        // which they must ask before taking a quotation from the list.
        if (!controller->performFetchWithError(&error))
            std::fprintf(stderr, "fetch failed: %s\n", qPrintable(error.debugDescription()));
        std::fprintf(stderr, "first fetch of %lld quotations in %lld groups: %lld ms\n",
                     qlonglong(controller->fetchedObjects().size()),
                     qlonglong(controller->groups().size()), qlonglong(timer.elapsed()));
    }
    // Members are destroyed in reverse order, the delegate before the controller. Clearing the
    // pointer first keeps the controller from holding a dead delegate in between.
    ~ScaleList() { controller->setDelegate(nullptr); }

    // The same 100,000 is the modulus of the index steps in the benchmarks, so a complete list has
    // an object at every index they compute.
    bool isComplete() const { return controller->fetchedObjects().size() == 100000; }
    VKTQuotation *quotationAt(qsizetype index) const
    {
        // The cast is unchecked and relies on the fetch request naming the Quotation entity.
        return static_cast<VKTQuotation *>(controller->fetchedObjects().at(index));
    }
};

// Turns sums into means per round: 240 ms over 20 rounds shows as 12. goal_ms is only printed
// beside them; a slower run does not fail.
void reportCounters(benchmark::State &state, double totalMs, qint64 rows)
{
    const double iterations = double(state.iterations());
    state.counters["ms"] = totalMs / iterations;
    state.counters["rows"] = double(rows) / iterations;
    state.counters["goal_ms"] = 50.0;
}

void BM_Scale_P8_Rename(benchmark::State &state)
{
    ScaleProject &bench = ScaleProject::shared();
    ScaleList list(bench, state.range(0) != 0);
    if (!bench.ready || !list.isComplete()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double totalMs = 0;
    qint64 rows = 0;
    qint64 round = 0;
    for (auto _ : state) {
        // The step spreads the renames over the list: rounds 0, 1 and 13 take indexes 0, 7919 and
        // 2947. It shares no factor with 100,000, so no index comes twice in the 20 rounds.
        VKTQuotation *quotation = list.quotationAt((round * 7919) % 100000);
        list.delegate.rows = 0;
        QElapsedTimer timer;
        timer.start();
        // A name no run gave before, so that every rename changes the quotation.
        static qint64 renames = 0;
        // The counter outlives the call: if the ungrouped run ends at "Renamed 20", the grouped
        // one goes on with 21.
        quotation->setName(u"Renamed %1"_s.arg(++renames));
        ++round;
        // The delegate's reports arrive during this call, so both the timer and the row count are
        // read after it.
        bench.project->processPendingChanges();
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        rows += list.delegate.rows;
    }
    reportCounters(state, totalMs, rows);
}
// The argument arrives as state.range(0), 0 for ungrouped and 1 for grouped. The fixed count keeps
// the library from choosing its own number of rounds.
BENCHMARK(BM_Scale_P8_Rename)
    ->ArgName("grouped")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_Scale_P8_Coding(benchmark::State &state)
{
    ScaleProject &bench = ScaleProject::shared();
    ScaleList list(bench, state.range(0) != 0);
    if (!bench.ready || !list.isComplete()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double totalMs = 0;
    qint64 rows = 0;
    qint64 round = 0;
    for (auto _ : state) {
        VKTQuotation *quotation = list.quotationAt((round++ * 4099) % 100000);
        list.delegate.rows = 0;
        QElapsedTimer timer;
        timer.start();
        VKTTagQuotationLink *link
            = VKTTagQuotationLink::insertInManagedObjectContext(bench.project.get());
        link->setSource(bench.code);
        link->setTarget(quotation);
        bench.project->processPendingChanges();
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        // Read before the link is deleted, because that deletion may send reports of its own to
        // the same delegate.
        rows += list.delegate.rows;
        // The next round codes another quotation of the same list.
        state.PauseTiming();
        bench.project->deleteObject(link);
        // Processed while paused, so the deletion is not left pending for the next round's timed
        // call.
        bench.project->processPendingChanges();
        state.ResumeTiming();
    }
    reportCounters(state, totalMs, rows);
}
BENCHMARK(BM_Scale_P8_Coding)
    ->ArgName("grouped")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A new quotation beside a listed one (its number past every other, in that one's layer), and
// its deletion: one row in, one row out.
VKTQuotation *insertQuotationBeside(ScaleProject &bench, VKTQuotation *model)
{
    // Shared by the insertion and deletion benchmarks and never set back, so the first number
    // given is 1000001 and none is given twice.
    static quint64 number = 1000000;
    VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(bench.project.get());
    quotation->setNumberValue(++number);
    quotation->setLocator(model->locator());
    // The grouped list groups by layer.document, so sharing the layer puts the new quotation in
    // the model's group.
    quotation->setLayer(model->layer());
    return quotation;
}

void BM_Scale_P8_Insertion(benchmark::State &state)
{
    ScaleProject &bench = ScaleProject::shared();
    ScaleList list(bench, state.range(0) != 0);
    if (!bench.ready || !list.isComplete()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double totalMs = 0;
    qint64 rows = 0;
    qint64 round = 0;
    for (auto _ : state) {
        VKTQuotation *model = list.quotationAt((round++ * 6151) % 100000);
        list.delegate.rows = 0;
        QElapsedTimer timer;
        timer.start();
        VKTQuotation *quotation = insertQuotationBeside(bench, model);
        bench.project->processPendingChanges();
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        rows += list.delegate.rows;
        state.PauseTiming();
        // Brings the list back to 100,000 quotations before the next round and the next benchmark.
        bench.project->deleteObject(quotation);
        bench.project->processPendingChanges();
        state.ResumeTiming();
    }
    reportCounters(state, totalMs, rows);
}
BENCHMARK(BM_Scale_P8_Insertion)
    ->ArgName("grouped")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_Scale_P8_Deletion(benchmark::State &state)
{
    ScaleProject &bench = ScaleProject::shared();
    ScaleList list(bench, state.range(0) != 0);
    if (!bench.ready || !list.isComplete()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double totalMs = 0;
    qint64 rows = 0;
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VKTQuotation *quotation
            = insertQuotationBeside(bench, list.quotationAt((round++ * 6151) % 100000));
        // The insertion has to be processed before the timer starts; left pending, its work would
        // fall into the timed call.
        bench.project->processPendingChanges();
        state.ResumeTiming();
        // Reset only now, after the insertion's reports, so that the count holds the deletion
        // alone.
        list.delegate.rows = 0;
        QElapsedTimer timer;
        timer.start();
        bench.project->deleteObject(quotation);
        bench.project->processPendingChanges();
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        rows += list.delegate.rows;
    }
    reportCounters(state, totalMs, rows);
}
BENCHMARK(BM_Scale_P8_Deletion)
    ->ArgName("grouped")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. With offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
