// The text view's native work: a text loaded without a page (parse, repairs, page data, table)
// beside the bare parse of the same markup; the geometry index built from a page measurement of
// 200,000 units beside one pass over its characters; 10,000 caret lookups; the table renewal
// of a keystroke beside the full renewal, and the two halves of the full one.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextView/VKTGeometryIndex.h"
#include "TextView/VKTNativeDocument.h"
#include "TextView/VKTNativeTextLoader.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>
#include <QString>

namespace {

// Paragraphs of plain and bold runs of words until the text holds \a characters.
QString benchHTML(qsizetype characters)
{
    QString text = QStringLiteral("<!DOCTYPE html><html><head></head><body>\n");
    qsizetype count = 0;
    int id = 1;
    for (int paragraph = 0; count < characters; ++paragraph) {
        text += QStringLiteral("<p id=\"%1\">").arg(id++);
        for (int run = 0; run < 5; ++run) {
            const QString words = QStringLiteral("Interview %1 with the caf\u00e9 owner, part %2. ")
                                      .arg(paragraph)
                                      .arg(run);
            text += (run == 2 ? QStringLiteral("<b id=\"%1\">%2</b>")
                              : QStringLiteral("<span id=\"%1\">%2</span>"))
                        .arg(id++)
                        .arg(words);
            count += words.size();
        }
        text += QStringLiteral("</p>\n");
        ++count;
    }
    return text + QStringLiteral("</body></html>\n");
}

const QString &html100k()
{
    static const QString html = benchHTML(100000);
    return html;
}

const QString &html1M()
{
    static const QString html = benchHTML(1000000);
    return html;
}

void BM_TextView_NativeLoad(benchmark::State &state, const QString &(*html)())
{
    for (auto _ : state) {
        VKTNativeTextLoader loader;
        const bool loaded = loader.loadHTMLString(html());
        benchmark::DoNotOptimize(loaded);
        if (!loaded)
            state.SkipWithError("the bench text did not load");
    }
}
void BM_TextView_BareParse(benchmark::State &state, const QString &(*html)())
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::DOM::HTMLParser::parseDocument(html()));
}
BENCHMARK_CAPTURE(BM_TextView_NativeLoad, 100k, html100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextView_BareParse, 100k, html100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextView_NativeLoad, 1M, html1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextView_BareParse, 1M, html1M)->Unit(benchmark::kMillisecond);

// The two halves of a full lookup-table renewal of a text of 100,000 characters: the page data
// of the master copy, and the table built from it.
void BM_TextView_PageData100k(benchmark::State &state)
{
    VKTNativeDocument document(html100k());
    for (auto _ : state)
        benchmark::DoNotOptimize(document.pageData());
}
BENCHMARK(BM_TextView_PageData100k)->Unit(benchmark::kMillisecond);

void BM_TextView_TableFromPageData100k(benchmark::State &state)
{
    VKTNativeDocument document(html100k());
    const QJsonObject data = document.pageData();
    for (auto _ : state)
        benchmark::DoNotOptimize(VKTHTMLLookupTable::tableWithLUTData(data));
}
BENCHMARK(BM_TextView_TableFromPageData100k)->Unit(benchmark::kMillisecond);

// A keystroke's table renewal: the table made from the previous one after a letter typed into
// the first paragraph's first span, beside the full renewal of the same text (its page data and
// the table built from it).
void BM_TextView_TypedTableRenewal(benchmark::State &state, const QString &(*html)())
{
    VKTNativeDocument document(html());
    const auto table = VKTHTMLLookupTable::tableWithLUTData(document.pageData());
    const Platform::DOM::Element *span = document.document().getElementById(QStringLiteral("2"));
    if (!table || !span || !span->firstChild() || !span->firstChild()->isText()) {
        state.SkipWithError("the bench text has no table or no first span");
        return;
    }
    const QString typed = QString(span->firstChild()->asText()->data()).insert(3, u'x');
    for (auto _ : state) {
        const auto renewed = table->tableByReplacingTextOfElement(2, typed);
        if (!renewed) {
            state.SkipWithError("no table for the typed text");
            break;
        }
        benchmark::DoNotOptimize(renewed);
    }
}
void BM_TextView_FullTableRenewal(benchmark::State &state, const QString &(*html)())
{
    VKTNativeDocument document(html());
    for (auto _ : state)
        benchmark::DoNotOptimize(VKTHTMLLookupTable::tableWithLUTData(document.pageData()));
}
BENCHMARK_CAPTURE(BM_TextView_TypedTableRenewal, 100k, html100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextView_FullTableRenewal, 100k, html100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextView_TypedTableRenewal, 1M, html1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextView_FullTableRenewal, 1M, html1M)->Unit(benchmark::kMillisecond);

// A measurement of 400 text nodes of 500 units, lines of 80 units, 8 px a unit, in the page's
// form: integers in 1/64 px, the boundaries as distances from the one before.
const QJsonObject &snapshot200k()
{
    static const QJsonObject snapshot = [] {
        QString texts;
        const auto add = [&](qint64 value) {
            texts += QString::number(value);
            texts += QLatin1Char(',');
        };
        qint64 y = 0;
        for (int node = 0; node < 400; ++node) {
            add(node + 1);
            add(0);
            add((500 + 79) / 80);
            add(501);
            for (int start = 0; start < 500; start += 80) {
                add(y);
                add(16 * 64);
                add(start);
                add(640 * 64);
                y += 16 * 64;
            }
            qint64 previous = 0;
            for (int unit = 0; unit <= 500; ++unit) {
                const qint64 x = (unit % 80) * 8 * 64;
                add(x - previous);
                previous = x;
            }
            y += 8 * 64;
        }
        texts.chop(1);
        return QJsonObject { { QStringLiteral("generation"), 1 },
                             { QStringLiteral("layout"), 1 },
                             { QStringLiteral("texts"), texts } };
    }();
    return snapshot;
}

void BM_TextView_GeometryIndexFromSnapshot200k(benchmark::State &state)
{
    const QJsonObject &snapshot = snapshot200k();
    for (auto _ : state)
        benchmark::DoNotOptimize(VKTGeometryIndex::fromSnapshot(snapshot));
}
BENCHMARK(BM_TextView_GeometryIndexFromSnapshot200k)->Unit(benchmark::kMillisecond);

// The limit beside it: one pass over the measurement's characters (its integers counted).
void BM_TextView_SnapshotPlainCopy200k(benchmark::State &state)
{
    const QString texts = snapshot200k().value(QStringLiteral("texts")).toString();
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.count(QLatin1Char(',')));
}
BENCHMARK(BM_TextView_SnapshotPlainCopy200k)->Unit(benchmark::kMillisecond);

void BM_TextView_CaretLookups10000(benchmark::State &state)
{
    const VKTGeometryIndex index = VKTGeometryIndex::fromSnapshot(snapshot200k());
    for (auto _ : state) {
        qsizetype found = 0;
        for (int i = 0; i < 10000; ++i)
            found += index.caretRects(1 + (i * 37) % 400, 0, (i * 13) % 501).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TextView_CaretLookups10000)->Unit(benchmark::kMillisecond);

} // namespace
