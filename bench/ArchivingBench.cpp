// Property lists and keyed archives sit on the load path of word lists, window state and the
// stored lookup tables of every document; these keep their cost visible.

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"

#include <benchmark/benchmark.h>

namespace {

// A word list of \a count entries, shaped like the stored ones.
QVariant wordList(int count)
{
    QVariantList words;
    for (int i = 0; i < count; ++i)
        words.append(QVariantMap { { QStringLiteral("text"), QStringLiteral("word%1").arg(i) },
                                   { QStringLiteral("regex"), false },
                                   { QStringLiteral("enabled"), true },
                                   { QStringLiteral("comment"), QString() } });
    return QVariantMap { { QStringLiteral("name"), QStringLiteral("English") },
                         { QStringLiteral("words"), words } };
}

void BM_PropertyListRead(benchmark::State &state, Platform::PropertyList::Format format)
{
    const QByteArray data = Platform::PropertyList::toData(wordList(int(state.range(0))), format);
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::PropertyList::fromData(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK_CAPTURE(BM_PropertyListRead, Binary, Platform::PropertyList::Format::Binary)->Arg(10000);
BENCHMARK_CAPTURE(BM_PropertyListRead, XML, Platform::PropertyList::Format::XML)->Arg(10000);

void BM_PropertyListWrite(benchmark::State &state, Platform::PropertyList::Format format)
{
    const QVariant value = wordList(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::PropertyList::toData(value, format));
}
BENCHMARK_CAPTURE(BM_PropertyListWrite, Binary, Platform::PropertyList::Format::Binary)->Arg(10000);
BENCHMARK_CAPTURE(BM_PropertyListWrite, XML, Platform::PropertyList::Format::XML)->Arg(10000);

// An archive shaped like a stored lookup table: a large text as data and a set of names.
void BM_KeyedArchiveRoundTrip(benchmark::State &state)
{
    QVariantList names;
    for (int i = 0; i < 1000; ++i)
        names.append(QStringLiteral("image%1.png").arg(i));
    const QVariant root
        = QVariantMap { { QStringLiteral("text"), QByteArray(int(state.range(0)), 'x') },
                        { QStringLiteral("images"),
                          QVariant::fromValue(Platform::ArchivedSet { names }) } };
    for (auto _ : state) {
        const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(root, true);
        benchmark::DoNotOptimize(Platform::KeyedUnarchiver::unarchivedObject(data, true));
    }
}
BENCHMARK(BM_KeyedArchiveRoundTrip)->Arg(1 << 20);

} // namespace
