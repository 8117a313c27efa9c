// Pruning the global filters when entities are deleted: 1,000 deleted codes against 10 filters
// of 500 codes each (the deleted ones spread over all filters), beside the limit of the same
// look-ups alone (every filter entity looked up in the set of deleted ones). Goal: under 5 ms.

#include "BenchProjectStores.h"

#include "ModelKit/Model/VKTTag.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTEntityFilter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Filters = 10;
constexpr int EntitiesPerFilter = 500;
constexpr int Deleted = 1000;

struct PruningData
{
    BenchProjectStores stores;
    QList<VKTEntityFilterPointer> filters;
    QSet<const void *> deleted;

    PruningData()
    {
        if (!stores.open())
            return;
        QList<VKTTag *> tags;
        for (int index = 0; index < Filters * EntitiesPerFilter; ++index) {
            VKTTag *tag = VKTTag::insertInManagedObjectContext(stores.project.get());
            tag->setName(u"Code %1"_s.arg(index));
            tags.append(tag);
        }
        for (int filter = 0; filter < Filters; ++filter) {
            QSet<VKTEntity *> entities;
            for (int index = 0; index < EntitiesPerFilter; ++index)
                entities.insert(tags.at(filter * EntitiesPerFilter + index));
            filters.append(VKTEntityFilter::make(entities, { VKTEntityTypeTag, 0, 0, 0 }, 0));
        }
        // Every fifth code: a hundred of each filter.
        for (int index = 0; index < Deleted; ++index)
            deleted.insert(static_cast<const Platform::ManagedObject *>(tags.at(index * 5)));
    }
};

PruningData &pruningData()
{
    static PruningData data;
    return data;
}

void BM_GlobalFilterPruning(benchmark::State &state)
{
    PruningData &data = pruningData();
    qsizetype remaining = 0;
    for (auto _ : state) {
        bool changed = false;
        const QList<VKTEntityFilterPointer> pruned
            = VKTProjectController::globalFiltersWithoutEntities(data.filters, data.deleted,
                                                                 &changed);
        remaining = 0;
        for (const VKTEntityFilterPointer &filter : pruned)
            remaining += filter->entities().size();
        benchmark::DoNotOptimize(changed);
    }
    state.counters["entitiesLeft"] = double(remaining);
}
BENCHMARK(BM_GlobalFilterPruning)->Unit(benchmark::kMillisecond);

// The limit: the look-ups alone, without making the new filters.
void BM_GlobalFilterLookupsAlone(benchmark::State &state)
{
    PruningData &data = pruningData();
    for (auto _ : state) {
        qsizetype hits = 0;
        for (const VKTEntityFilterPointer &filter : data.filters) {
            for (VKTEntity *entity : filter->entities())
                hits += data.deleted.contains(static_cast<const Platform::ManagedObject *>(entity));
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_GlobalFilterLookupsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
