// The HTML lookup table of a QHTML2 document of 1,000,000 characters, made without a view: the
// parse into the program's own DOM, the page data computed on it, the table built from the page
// data; then 10,000 conversions each way between natural ranges and HTML ranges.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

namespace {

constexpr qsizetype lookupBenchCharacters = 1000000;
constexpr int lookupBenchConversions = 10000;

// Paragraphs of plain, bold and linked words with a line break now and then, some accented
// letters and a character outside the basic plane, until the text holds a million characters.
const QString &lookupBenchHTML()
{
    // Built on the first call and kept, as are the document, page data and table below, each made
    // from the one before. Whichever benchmark asks first pays for the whole chain, so they ask
    // outside their timed loops.
    static const QString html = []() -> QString {
        QString text = QStringLiteral("<!DOCTYPE html><html><head><title>Bench</title></head>"
                                      "<body id=\"0\">\n");
        // Counts text, not markup, in UTF-16 units; a line break and a paragraph end add one each.
        // Paragraph 0 has six runs of 35, three more for the emoji (two units) and its space, one
        // break and one end: 215. The limit is tested between paragraphs, so the text may run over
        // by part of one.
        qsizetype characters = 0;
        // The body has ID 0, so the counter starts at 1 and no ID occurs twice.
        int id = 1;
        for (int paragraph = 0; characters < lookupBenchCharacters; ++paragraph) {
            text += QStringLiteral("<p id=\"%1\">").arg(id++);
            for (int run = 0; run < 6; ++run) {
                const QString words = QStringLiteral("Interview %1 with caf\u00e9 owner, run %2 ")
                                          .arg(paragraph)
                                          .arg(run)
                    + (run == 3 ? QStringLiteral("\U0001F600 ") : QString());
                const char *tag = run == 2 ? "b" : run == 4 ? "a" : "span";
                // Both %1 markers take the tag name, so the opening and closing tags match.
                text += QStringLiteral("<%1 id=\"%2\">%3</%1>")
                            .arg(QLatin1String(tag))
                            .arg(id++)
                            .arg(words);
                characters += words.size();
                if (run == 3 && paragraph % 3 == 0) {
                    text += QStringLiteral("<br id=\"%1\">").arg(id++);
                    ++characters;
                }
            }
            text += QStringLiteral("</p>\n");
            ++characters;
        }
        return text + QStringLiteral("</body></html>\n");
    }();
    return html;
}

const std::unique_ptr<Platform::DOM::Document> &lookupBenchDocument()
{
    static const auto document = Platform::DOM::HTMLParser::parseDocument(lookupBenchHTML());
    return document;
}

const QJsonObject &lookupBenchPageData()
{
    static const QJsonObject data
        = VKTLookupTablePageData::pageDataForDocument(*lookupBenchDocument());
    return data;
}

const std::shared_ptr<VKTHTMLLookupTable> &lookupBenchTable()
{
    static const auto table = VKTHTMLLookupTable::tableWithLUTData(lookupBenchPageData());
    return table;
}

std::vector<VKTNaturalRange> lookupBenchRanges()
{
    const quint64 length = lookupBenchTable()->naturalLength();
    std::vector<VKTNaturalRange> ranges;
    for (int i = 0; i < lookupBenchConversions; ++i) {
        // The step of 7919 × 13 = 102,947 scatters the locations over the text while keeping them
        // the same in each run. Lengths go from 1 to 400: i = 13 gives 1 + 403 % 400 = 4. A
        // location is at most length - 501, so a range ends at least 101 before the end of the
        // text. The table must be longer than 500, or the unsigned subtraction wraps or the
        // modulus is zero.
        const quint64 location = (quint64(i) * 7919 * 13) % (length - 500);
        ranges.push_back(VKTNaturalRangeMake(location, 1 + quint64(i * 31) % 400));
    }
    return ranges;
}

void BM_ParseQHTML2(benchmark::State &state)
{
    const QString &html = lookupBenchHTML();
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::DOM::HTMLParser::parseDocument(html));
}
BENCHMARK(BM_ParseQHTML2)->Unit(benchmark::kMillisecond);

void BM_PageDataOfDocument(benchmark::State &state)
{
    const auto &document = lookupBenchDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(VKTLookupTablePageData::pageDataForDocument(*document));
    // Read after the loop, so building the kept page data, if this is its first use, is not timed.
    state.counters["characters"]
        = double(lookupBenchPageData().value(QStringLiteral("canonicalString")).toString().size());
}
BENCHMARK(BM_PageDataOfDocument)->Unit(benchmark::kMillisecond);

void BM_HTMLLookupTableFromPageData(benchmark::State &state)
{
    const QJsonObject &data = lookupBenchPageData();
    for (auto _ : state)
        benchmark::DoNotOptimize(VKTHTMLLookupTable::tableWithLUTData(data));
    state.counters["natural"] = double(lookupBenchTable()->naturalLength());
}
BENCHMARK(BM_HTMLLookupTableFromPageData)->Unit(benchmark::kMillisecond);

void BM_NaturalRangesToHTMLRanges(benchmark::State &state)
{
    const auto &table = lookupBenchTable();
    const std::vector<VKTNaturalRange> ranges = lookupBenchRanges();
    // One iteration is all 10,000 conversions, so a reported 5 ms means 0.5 µs for each.
    for (auto _ : state)
        for (const VKTNaturalRange range : ranges)
            benchmark::DoNotOptimize(table->HTMLRangeForNaturalRange(range));
}
BENCHMARK(BM_NaturalRangesToHTMLRanges)->Unit(benchmark::kMillisecond);

void BM_HTMLRangesToNaturalRanges(benchmark::State &state)
{
    const auto &table = lookupBenchTable();
    // The input comes from the forward conversion, done before timing, so this loop measures the
    // way back alone, on ranges the table itself produced.
    std::vector<VKTHTMLRange> ranges;
    for (const VKTNaturalRange range : lookupBenchRanges())
        ranges.push_back(table->HTMLRangeForNaturalRange(range));
    for (auto _ : state)
        for (const VKTHTMLRange range : ranges)
            benchmark::DoNotOptimize(table->naturalRangeForHTMLRange(range));
}
BENCHMARK(BM_HTMLRangesToNaturalRanges)->Unit(benchmark::kMillisecond);

} // namespace
