// The foundation kit's text operations on a 100 000 code-unit transcript-shaped text: the unit
// lookup (binary search over a prebuilt word list), a unit-widened literal search that reports
// many hits, and the one-pass XML escaping of text that needs no change (no allocation beyond the
// copy) and of text that does.

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"

#include "BenchText.h"

#include <benchmark/benchmark.h>

using namespace VKTAdditions;
using namespace Qt::StringLiterals;

namespace {

const QString &transcript()
{
    static const QString text = [] {
        const QString piece = u"Interviewer: Where were you in 1998? Answer: In the cafe\u0301, "
                              u"then abroad; it's complicated & long.\n"_s;
        return TavrelBench::repeatedText(piece, 100000);
    }();
    return text;
}

void BM_WordLookup(benchmark::State &state)
{
    const RangeList words = vkt_wordRanges(transcript());
    qint64 location = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vkt_rangeWithRanges(words, location));
        location = (location + 7919) % transcript().size();
    }
}
BENCHMARK(BM_WordLookup);

void BM_LiteralSearchWidenedToWords(benchmark::State &state)
{
    VKTProgressMonitor monitor;
    VKTProgressMonitor::setCurrentProgressMonitor(&monitor);
    for (auto _ : state) {
        qint64 hits = 0;
        vkt_enumerateRangesForText(transcript(), u"the"_s, 0, VKTSearchExtendTypeWord,
                                   [&](Platform::Range) { ++hits; });
        benchmark::DoNotOptimize(hits);
    }
    VKTProgressMonitor::setCurrentProgressMonitor(nullptr);
}
BENCHMARK(BM_LiteralSearchWidenedToWords)->Unit(benchmark::kMillisecond);

void BM_XMLEscapesUnchanged(benchmark::State &state)
{
    const QString plain = QString(transcript()).replace(u'&', u'+').replace(u'\'', u' ');
    for (auto _ : state)
        benchmark::DoNotOptimize(vkt_stringByAddingXMLEscapes(plain));
}
BENCHMARK(BM_XMLEscapesUnchanged)->Unit(benchmark::kMicrosecond);

void BM_XMLEscapesChanged(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(vkt_stringByAddingXMLEscapes(transcript()));
}
BENCHMARK(BM_XMLEscapesChanged)->Unit(benchmark::kMicrosecond);

} // namespace
