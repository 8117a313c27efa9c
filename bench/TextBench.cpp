// Text facilities on document-sized input: a 100 000 code-unit text of mixed scripts, with
// combining marks, emoji and line breaks, the shape of an imported interview transcript.

#include "Platform/Text/FoldedText.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/StringFormat.h"
#include "Platform/Text/TextBoundaries.h"
#include "Platform/Text/TextEncoding.h"
#include "Platform/Text/TextSearch.h"

#include "BenchText.h"

#include <benchmark/benchmark.h>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Runs text facilities over one shared sample and reports how fast they get through it. The sample
// is built by the first call and kept in a function-local static, so the document benchmarks all
// measure the same text and later calls only hand out a reference. The comparison and format
// benchmarks use short strings of their own.
const QString &documentText()
{
    static const QString text = [] {
        // Size and character count differ here: the e with U+0301 is two code units, and so is the
        // emoji, a surrogate pair.
        const QString piece
            = u"Interviewer: Où étiez-vous en 1998? Straße, cafe\u0301 \U0001F600.\n"
              u"Answer: I was in \u00C5rhus, then \uD55C\uAD6D; it's complicated!\r\n"_s;
        return TavrelBench::repeatedText(piece, 100000);
    }();
    return text;
}

void BM_ComposedCharacterCount(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(composedCharacterCount(documentText()));
    // Items are the UTF-16 code units read, not the characters found, so the rates of the text
    // benchmarks can be compared.
    state.SetItemsProcessed(state.iterations() * documentText().size());
}
BENCHMARK(BM_ComposedCharacterCount);

void BM_WordRanges(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(segmentRanges(documentText(), TextSegmentUnit::Words));
    state.SetItemsProcessed(state.iterations() * documentText().size());
}
BENCHMARK(BM_WordRanges);

void BM_SentenceRanges(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(segmentRanges(documentText(), TextSegmentUnit::Sentences));
    state.SetItemsProcessed(state.iterations() * documentText().size());
}
BENCHMARK(BM_SentenceRanges);

// Folding with its index map, the first step of every search that folds.
// \note On a loaded virtual machine glibc's heap trimming makes each iteration fault its pages
// in again; GLIBC_TUNABLES=glibc.malloc.trim_threshold=100000000 shows the folding cost alone.
void BM_FoldText(benchmark::State &state)
{
    const auto options = StringCompareOptions(state.range(0));
    for (auto _ : state) {
        // Made anew each time, so that building the folded text and freeing it are both timed.
        const FoldedText folded(documentText(), options);
        benchmark::DoNotOptimize(folded.text().size());
    }
    state.SetItemsProcessed(state.iterations() * documentText().size());
}
BENCHMARK(BM_FoldText)
    ->Arg(0)
    ->Arg(CaseInsensitiveSearch)
    ->Arg(CaseInsensitiveSearch | DiacriticInsensitiveSearch);

// A target that never occurs: the whole text is folded and scanned.
void BM_SearchMissing(benchmark::State &state)
{
    const auto options = StringCompareOptions(state.range(0));
    // The z of étiez is the nearest the text comes to the target, but a hyphen follows it, so the
    // search goes on to the end.
    for (auto _ : state)
        benchmark::DoNotOptimize(rangeOfString(documentText(), u"zebra"_s, options));
    state.SetItemsProcessed(state.iterations() * documentText().size());
}
BENCHMARK(BM_SearchMissing)
    ->Arg(LiteralSearch)
    ->Arg(0)
    ->Arg(CaseInsensitiveSearch | DiacriticInsensitiveSearch);

// Every hit of a frequent target, the loop a project search runs.
void BM_SearchEveryHit(benchmark::State &state)
{
    const QString &text = documentText();
    for (auto _ : state) {
        const TextSearcher searcher(text, u"STRASSE"_s, CaseInsensitiveSearch);
        qsizetype hits = 0;
        // Only Straße can match, and only if ß compares as ss: seven letters of target against six
        // code units of text. The next search therefore starts from the hit's own end. A hit at 36
        // of length 6 continues at 42; adding the target's length would give 43.
        for (Range hit = searcher.find({ 0, text.size() }); !hit.isNotFound();
             hit = searcher.find({ hit.end(), text.size() - hit.end() }))
            ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_SearchEveryHit);

void BM_CompareSortOptions(benchmark::State &state)
{
    // Besides case and accents the strings differ in 12 against 102. Digit by digit 102 comes
    // first, since 0 is below 2; as numbers 12 does.
    const QString a = u"Interview \u00C9t\u00E9 12"_s;
    const QString b = u"interview ete 102"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(compareStrings(a, b, 193));
}
BENCHMARK(BM_CompareSortOptions);

void BM_CompareSortOptionsAscii(benchmark::State &state)
{
    const QString a = u"Interview Summer 12"_s;
    const QString b = u"interview summer 102"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(compareStrings(a, b, 193));
}
BENCHMARK(BM_CompareSortOptionsAscii);

void BM_LocalizedStandardCompare(benchmark::State &state)
{
    const QString a = u"Interview \u00C9t\u00E9 12"_s;
    const QString b = u"interview ete 102"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(localizedStandardCompare(a, b));
}
BENCHMARK(BM_LocalizedStandardCompare);

void BM_DecodeUtf8(benchmark::State &state)
{
    // Encoded once, outside the timing. The rate is in bytes, which outnumber the code units: a
    // Hangul syllable is one unit but three bytes.
    const QByteArray bytes = documentText().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeUtf8(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeUtf8);

void BM_StringWithFormat(benchmark::State &state)
{
    // Arguments are matched in order and by type: a string, two qint64 and a double. The %% takes
    // none, so four are enough.
    const QString format = u"%@: %ld of %ld (%.1f%%)"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            stringWithFormat(format, { u"Coding"_s, qint64(41), qint64(120), 34.2 }));
}
BENCHMARK(BM_StringWithFormat);

} // namespace
