// The checks of a conversion at the size of a long interview (20,000 paragraphs, about 500
// pages), each beside its floor measured in the same run:
// - validating the stored QHTML2 text against parsing it alone: goal ratio at most 1.5;
// - comparing the QHTML1 text with its QHTML2 conversion (the editors' options, 25) against
//   building both lookup tables natively alone: goal ratio at most 1.3;
// - the trailing line-break pass on a paragraph that ends in 20,000 line breaks (bare, and each
//   in a span of its own) against parsing the text alone: goal ratio at most 10, each break's
//   cut costing what stands before it, not the rest of the run.

#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2ConverterEmptyElementPasses.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Error.h"
#include "TextView/VKTNativeTextLoader.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>

namespace {

constexpr int conversionBenchParagraphs = 20000;

double elapsedSeconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

struct ConversionBenchTexts
{
    QString qhtml1;
    QString qhtml2;
};

// The same words twice: as QHTML1 (no ids, line breaks between paragraphs, a list and a table
// now and then) and as the stored QHTML2 of it (ids, one line, pre-wrap body).
const ConversionBenchTexts &conversionBenchTexts()
{
    static const ConversionBenchTexts texts = [] {
        ConversionBenchTexts made;
        made.qhtml1 = QStringLiteral("<html><head><title>Interview</title></head><body>\n");
        made.qhtml2 = QStringLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>Interview</title>"
            "<style>table { table-layout: fixed; word-wrap: break-word; border-collapse: "
            "collapse; }</style></head><body id=\"0\" style=\"white-space: pre-wrap;\">");
        int id = 1;
        for (int paragraph = 0; paragraph < conversionBenchParagraphs; ++paragraph) {
            const QString words
                = QStringLiteral("Interview %1: the caf\u00e9 owner speaks of the year %2, "
                                 "of well-known neighbours and of the street.")
                      .arg(paragraph)
                      .arg(1950 + paragraph % 70);
            const QString bold = QStringLiteral("Answer %1").arg(paragraph);
            if (paragraph % 20 == 7) {
                made.qhtml1 += QStringLiteral("<ul><li><span>%1</span></li></ul>\n").arg(words);
                made.qhtml2 += QStringLiteral("<ul id=\"%1\"><li id=\"%2\"><span id=\"%3\">%4"
                                              "</span></li></ul>")
                                   .arg(id)
                                   .arg(id + 1)
                                   .arg(id + 2)
                                   .arg(words);
                id += 3;
            } else if (paragraph % 20 == 13) {
                made.qhtml1 += QStringLiteral("<table><tr><td><span>%1</span></td></tr></table>\n")
                                   .arg(words);
                made.qhtml2 += QStringLiteral("<table id=\"%1\"><tbody id=\"%2\"><tr id=\"%3\"><td "
                                              "id=\"%4\"><span id=\"%5\">%6</span></td></tr>"
                                              "</tbody></table>")
                                   .arg(id)
                                   .arg(id + 1)
                                   .arg(id + 2)
                                   .arg(id + 3)
                                   .arg(id + 4)
                                   .arg(words);
                id += 5;
            } else {
                made.qhtml1
                    += QStringLiteral("<p><b>%1</b><span>  %2</span></p>\n").arg(bold, words);
                made.qhtml2 += QStringLiteral("<p id=\"%1\" style=\"margin-top: 0pt; "
                                              "margin-bottom: 0pt;\"><b id=\"%2\">%3</b><span "
                                              "id=\"%4\"> %5</span></p>")
                                   .arg(id)
                                   .arg(id + 1)
                                   .arg(bold)
                                   .arg(id + 2)
                                   .arg(words);
                id += 3;
            }
        }
        made.qhtml1 += QStringLiteral("</body></html>\n");
        made.qhtml2 += QStringLiteral("</body></html>");
        return made;
    }();
    return texts;
}

void BM_Conversion_ValidateAgainstParse(benchmark::State &state)
{
    const QString &html = conversionBenchTexts().qhtml2;
    double validateSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            const auto document = Platform::DOM::HTMLParser::parseDocument(html);
            benchmark::DoNotOptimize(document.get());
        }
        parseSeconds += elapsedSeconds(timer);
        timer.restart();
        VKTQHTML2Validator validator;
        Platform::Error error;
        const bool valid = validator.validateHTMLString(html, &error);
        validateSeconds += elapsedSeconds(timer);
        if (!valid) {
            state.SkipWithError(qPrintable(QStringLiteral("the text does not validate: ")
                                           + validator.validationErrorMessages().join(u' ')));
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["validate_s"] = validateSeconds / iterations;
    state.counters["parse_s"] = parseSeconds / iterations;
    state.counters["ratio"] = parseSeconds > 0 ? validateSeconds / parseSeconds : 0;
    state.counters["limit"] = 1.5;
    state.counters["characters"] = double(html.size());
}
BENCHMARK(BM_Conversion_ValidateAgainstParse)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Conversion_CompareAgainstLookupTables(benchmark::State &state)
{
    const ConversionBenchTexts &texts = conversionBenchTexts();
    double compareSeconds = 0;
    double tablesSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            VKTNativeTextLoader first;
            first.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeEDR);
            VKTNativeTextLoader second;
            const bool loaded
                = first.loadHTMLString(texts.qhtml1) && second.loadHTMLString(texts.qhtml2);
            if (!loaded) {
                state.SkipWithError("the texts give no lookup tables");
                return;
            }
        }
        tablesSeconds += elapsedSeconds(timer);
        timer.restart();
        VKTHTMLStringComparisonHelper helper;
        Platform::Error error;
        const bool equal = helper.compareQHTML1String(texts.qhtml1, texts.qhtml2, 25, {}, &error);
        compareSeconds += elapsedSeconds(timer);
        if (!equal) {
            state.SkipWithError(qPrintable(error.localizedDescription()));
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["compare_s"] = compareSeconds / iterations;
    state.counters["tables_s"] = tablesSeconds / iterations;
    state.counters["ratio"] = tablesSeconds > 0 ? compareSeconds / tablesSeconds : 0;
    state.counters["limit"] = 1.3;
}
BENCHMARK(BM_Conversion_CompareAgainstLookupTables)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Conversion_BreakRunsAgainstParse(benchmark::State &state)
{
    const QString html = QStringLiteral("<body><p>Last words")
        + (state.range(0) ? QStringLiteral("<span><br></span>") : QStringLiteral("<br>"))
              .repeated(conversionBenchParagraphs)
        + QStringLiteral("</p>");
    double passSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto document = Platform::DOM::HTMLParser::parseDocument(html);
        parseSeconds += elapsedSeconds(timer);
        VKTQHTML2ConverterContext context(document.get());
        context.setIsSecondPass(true);
        Platform::Error error;
        timer.restart();
        VKTQHTML2ConverterLastBreaksPass().performWithContext(context, &error);
        passSeconds += elapsedSeconds(timer);
        if (document->body()->childCount() != conversionBenchParagraphs) {
            state.SkipWithError("the run of breaks did not become one paragraph a break");
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["pass_s"] = passSeconds / iterations;
    state.counters["parse_s"] = parseSeconds / iterations;
    state.counters["ratio"] = parseSeconds > 0 ? passSeconds / parseSeconds : 0;
    state.counters["limit"] = 10;
}
BENCHMARK(BM_Conversion_BreakRunsAgainstParse)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
