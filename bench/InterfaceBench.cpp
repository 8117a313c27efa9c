// The difference routine on 100 000-element arrays with few changes: B is A with a few
// elements deleted, inserted and moved at spread positions (pointer identity, no comparator, as
// the fetched-results controller compares objects), and the same with a comparator block; and
// two equal arrays, which the prefix strip alone settles.

#include "Interface/VKTDiffAlgorithm.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <map>
#include <vector>

namespace {

struct BenchElement
{
    int value;
};

struct DiffBenchArrays
{
    std::vector<BenchElement> storage;
    QList<const BenchElement *> a;
    QList<const BenchElement *> b;
};

// \a changes edits spread over the array: deletions, insertions of new elements and moves.
const DiffBenchArrays &arraysWithChanges(int changes)
{
    static std::map<int, DiffBenchArrays> made;
    auto found = made.find(changes);
    if (found != made.end())
        return found->second;
    DiffBenchArrays &arrays = made[changes];
    const int size = 100000;
    arrays.storage.resize(size + changes);
    for (int i = 0; i < size + changes; ++i)
        arrays.storage[i].value = i;
    for (int i = 0; i < size; ++i)
        arrays.a.append(&arrays.storage[i]);
    arrays.b = arrays.a;
    for (int c = 0; c < changes; ++c) {
        const int at = int((qint64(c) * 7919 + 13) % (arrays.b.size() - 1));
        switch (c % 3) {
        case 0:
            arrays.b.removeAt(at);
            break;
        case 1:
            arrays.b.insert(at, &arrays.storage[size + c]);
            break;
        default:
            arrays.b.move(at, (at + 50000) % arrays.b.size());
            break;
        }
    }
    return arrays;
}

void BM_DifferenceFewChanges(benchmark::State &state)
{
    const DiffBenchArrays &arrays = arraysWithChanges(int(state.range(0)));
    qint64 reports = 0;
    for (auto _ : state) {
        VKTFindDifference<const BenchElement *>(
            arrays.a, arrays.b, [&](qint64, qint64, qint64, qint64, qint64) { ++reports; });
    }
    benchmark::DoNotOptimize(reports);
    state.SetItemsProcessed(state.iterations() * (arrays.a.size() + arrays.b.size()));
}
BENCHMARK(BM_DifferenceFewChanges)->Arg(0)->Arg(3)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_DifferenceFewChangesWithComparator(benchmark::State &state)
{
    const DiffBenchArrays &arrays = arraysWithChanges(int(state.range(0)));
    const VKTComparator<const BenchElement *> byValue
        = [](const BenchElement *x, const BenchElement *y) { return x->value == y->value; };
    qint64 reports = 0;
    for (auto _ : state) {
        VKTFindDifference<const BenchElement *>(
            arrays.a, arrays.b, byValue,
            [&](qint64, qint64, qint64, qint64, qint64) { ++reports; });
    }
    benchmark::DoNotOptimize(reports);
    state.SetItemsProcessed(state.iterations() * (arrays.a.size() + arrays.b.size()));
}
BENCHMARK(BM_DifferenceFewChangesWithComparator)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace
