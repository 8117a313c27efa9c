// The text editor's search over a text of 1,000,000 characters with 10,000 hits, without a view:
// the matches found in the lookup table's string (case folded), each turned into a locator (its
// HTML range and natural range through the table), and the matches that get overlays picked, as
// one search of the find bar does before its overlays are drawn. The counters give the number of
// hits and of overlays.

#include "Editors/VKTTextEditorRules.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int findBenchParagraphs = 10'000; // of 100 characters, one hit each
constexpr qsizetype findBenchCurrentMatch = 5'000;

std::shared_ptr<VKTHTMLLookupTable> findBenchTable()
{
    QString html = u"<html><body>"_s;
    for (int p = 0; p < findBenchParagraphs; ++p) {
        // 100 characters, "Needle" once, among words that share its first letters.
        const QString line = u"%1 We talked about the neat work and the new town, then the "
                             "Needle came by in the evening, late."_s.arg(p, 6, 10, QChar(u'0'));
        html += u"<p id=\"%1\">%2</p>"_s.arg(p + 1).arg(line.leftJustified(100, u' ', true));
    }
    html += u"</body></html>"_s;
    const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
    return VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom));
}

void BM_FindOverAMegabyte(benchmark::State &state)
{
    const std::shared_ptr<VKTHTMLLookupTable> table = findBenchTable();
    const QString string = table->string();
    qsizetype hits = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        const auto ranges = VKTTextEditorRules::findRanges(string, u"needle"_s, true);
        QList<std::shared_ptr<VKTTextLocator>> locators;
        locators.reserve(ranges->size());
        for (const Platform::Range &range : *ranges)
            locators.append(
                std::make_shared<VKTTextLocator>(table->HTMLRangeForCodeUnitRange(range),
                                                 table->naturalRangeForCodeUnitRange(range)));
        const QList<qsizetype> indices
            = VKTTextEditorRules::shownFindIndices(locators.size(), findBenchCurrentMatch);
        benchmark::DoNotOptimize(indices.data());
        hits = locators.size();
        shown = indices.size();
    }
    state.counters["characters"] = double(string.size());
    state.counters["hits"] = double(hits);
    state.counters["overlays"] = double(shown);
}

} // namespace

BENCHMARK(BM_FindOverAMegabyte)->Unit(benchmark::kMillisecond);
