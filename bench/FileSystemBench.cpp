/*
 * Times the file layer on real files in temporary folders, which go away with the QTemporaryDir
 * that made them. Trees are built through the same atomic write that is also measured by itself,
 * and before the timed loop, so building them does not count. The two tree benchmarks take the
 * number of files as their argument and share it out over a fixed number of folders, so that
 * number must divide the argument for the items per second to be right.
 */
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The file layer's costs that callers feel: a whole-tree atomic save (dominated by one fsync per
// file and folder), walking a library-sized folder, a small atomic write, and type lookups, which
// folder listings with a type filter make once per file.

namespace {

void makeTree(const QString &root, int folders, int filesPerFolder)
{
    Platform::FileSystem::ensureDirectory(root);
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/Folder %1").arg(f);
        Platform::FileSystem::ensureDirectory(folder);
        for (int i = 0; i < filesPerFolder; ++i)
            Platform::FileSystem::writeDataAtomically(
                QByteArray(1024, 'x'), folder + QStringLiteral("/file %1.txt").arg(i));
    }
}

void BM_AtomicCopyTree(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source");
    // 100 / 10 gives 10 files in each of 10 folders, the 100 items counted per iteration below.
    makeTree(source, 10, int(state.range(0)) / 10);
    const QString destination = dir.path() + QStringLiteral("/destination");
    // Both paths stay the same, so copies after the first one go to a place where a tree already
    // stands.
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::FileSystem::atomicCopyItem(source, destination));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AtomicCopyTree)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_EnumerateTree(benchmark::State &state)
{
    QTemporaryDir dir;
    // 2000 / 20 gives 100 files in each of 20 folders. The folders are asked for as well, but the
    // item count covers the files alone.
    makeTree(dir.path(), 20, int(state.range(0)) / 20);
    using Platform::FileSystem::EnumerationOption;
    for (auto _ : state) {
        const auto entries = Platform::FileSystem::DirectoryEnumerator::entries(
            dir.path(), EnumerationOption::IncludeDirectories | EnumerationOption::SkipHidden);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnumerateTree)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_AtomicWrite4KiB(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/State.plist");
    const QByteArray data(4096, 'p');
    // The target is the same in each iteration, so the writes after the first replace a file.
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::FileSystem::writeDataAtomically(data, target));
}
BENCHMARK(BM_AtomicWrite4KiB)->Unit(benchmark::kMicrosecond);

void BM_TypeForExtensionAndConformance(benchmark::State &state)
{
    const QString extension = QStringLiteral("MP4");
    for (auto _ : state) {
        const Platform::UniformType type = Platform::UniformType::fromFilenameExtension(extension);
        benchmark::DoNotOptimize(type.conformsTo(Platform::kUTTypeAudiovisualContent));
    }
}
BENCHMARK(BM_TypeForExtensionAndConformance);

} // namespace
