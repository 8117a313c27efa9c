#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/MediaTime.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Content files are named by their sampled digest when they are stored; a large file must cost
// two 1 MiB reads, not a read of the whole file.
static void BM_SampledContentMD5OfLargeFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("content"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(state.range(0))) {
        state.SkipWithError("cannot create the file");
        return;
    }
    file.close();
    for (auto _ : state) {
        Platform::Error error;
        benchmark::DoNotOptimize(Platform::Digest::sampledContentMD5OfFile(path, &error));
    }
    state.SetLabel(std::to_string(state.range(0) >> 20) + " MiB file");
}
BENCHMARK(BM_SampledContentMD5OfLargeFile)
    ->Arg(4 << 20)
    ->Arg(512 << 20)
    ->Unit(benchmark::kMillisecond);

// Selections and change records build index sets one index at a time.
static void BM_IndexSetAddScattered(benchmark::State &state)
{
    for (auto _ : state) {
        Platform::IndexSet set;
        for (qint64 i = 0; i < state.range(0); ++i)
            set.addIndex((i * 7919) % (state.range(0) * 3));
        benchmark::DoNotOptimize(set.count());
    }
}
BENCHMARK(BM_IndexSetAddScattered)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Media times are sorted by the margin; comparison across timescales must stay cheap.
static void BM_MediaTimeCompareAcrossTimescales(benchmark::State &state)
{
    const Platform::MediaTime a = Platform::MediaTime::make(123456789, 600);
    const Platform::MediaTime b = Platform::MediaTime::make(987654321, 44100);
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::MediaTime::compare(a, b));
}
BENCHMARK(BM_MediaTimeCompareAcrossTimescales);
