// The conversion and its checks at the size of a long interview (20,000 paragraphs, about 500
// pages), each beside its floor measured in the same run:
// - converting a QHTML1 text (5 % lists, tables, fonts and anchors, 200 named anchors, a head
//   style sheet) with the whole pass sequence against parsing and serialising it alone: goal
//   ratio at most 10; each pass's share and the computed-style cache's hit rate are printed;
// - validating the stored QHTML2 text against parsing it alone: goal ratio at most 1.5;
// - comparing the QHTML1 text with its QHTML2 conversion (the editors' options, 25) against
//   building both lookup tables natively alone: goal ratio at most 1.3;
// - the trailing line-break pass on a paragraph that ends in 20,000 line breaks (bare, and each
//   in a span of its own) against parsing the text alone: goal ratio at most 10, each break's
//   cut costing what stands before it, not the rest of the run;
// - converting a paragraph of fonts nested 1,000 and 10,000 deep (each holding a word and the
//   next font) against parsing and serialising the same text: the goal is a ratio that does not
//   grow with the depth (the conversion linear in it; each font becomes a span that carries its
//   whole look inline, so the ratio itself stands far above the long interview's).

#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2ConverterEmptyElementPasses.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Platform/CSS/StyleEngine.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/Foundation/Error.h"
#include "TextView/VKTNativeTextLoader.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <cstdio>
#include <utility>

namespace {

// Every count below follows from this number: with 20,000 paragraphs each one-in-twenty case
// occurs 1,000 times. The break-run benchmark uses it too, as its number of line breaks and as the
// number of body children it expects afterwards.
constexpr int conversionBenchParagraphs = 20000;

// Reading the timer does not stop it, so a caller that times two things in a row must restart it
// in between.
double elapsedSeconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Both members must show the same words in the same order, because the comparison benchmark stops
// with an error when the two texts are not found equal. A change to one needs its counterpart in
// the other.
struct ConversionBenchTexts
{
    QString qhtml1;
    QString qhtml2;
};

// The same words twice: as QHTML1 (no ids, line breaks between paragraphs, a list and a table
// now and then) and as the stored QHTML2 of it (ids, one line, pre-wrap body).
const ConversionBenchTexts &conversionBenchTexts()
{
    // The lambda runs on the first call and the texts are kept for the rest of the run. Callers
    // fetch the reference before their timing loop, so building the strings is not measured.
    static const ConversionBenchTexts texts = [] {
        ConversionBenchTexts made;
        made.qhtml1 = QStringLiteral("<html><head><title>Interview</title></head><body>\n");
        made.qhtml2 = QStringLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>Interview</title>"
            "<style>table { table-layout: fixed; word-wrap: break-word; border-collapse: "
            "collapse; }</style></head><body id=\"0\" style=\"white-space: pre-wrap;\">");
        // The body has id 0, and each element inside it takes the next number in document order.
        // Paragraphs 0 to 6 use three ids each, 1 to 21, so the first list, paragraph 7, gets 22
        // for the ul, 23 for the li and 24 for the span. Each branch must advance the counter by
        // exactly as many ids as it writes, or ids would repeat or skip.
        int id = 1;
        for (int paragraph = 0; paragraph < conversionBenchParagraphs; ++paragraph) {
            // The number makes each paragraph's words distinct, and the year runs from 1950 to
            // 2019 and starts again: paragraph 75 gives 75 % 70 = 5, so 1955. The words must
            // contain no percent sign followed by a digit, since a later arg call would take it
            // for a place marker.
            const QString words
                = QStringLiteral("Interview %1: the caf\u00e9 owner speaks of the year %2, "
                                 "of well-known neighbours and of the street.")
                      .arg(paragraph)
                      .arg(1950 + paragraph % 70);
            const QString bold = QStringLiteral("Answer %1").arg(paragraph);
            // Remainder 7 gives a list and remainder 13 a table, so of 20,000 paragraphs 1,000 are
            // lists, 1,000 are tables and 18,000 are plain.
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
                // The tbody is written out here though the QHTML1 table has none: an HTML parser
                // adds it to that one by itself. It takes an id of its own, which makes five for a
                // table.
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
                // Two spaces stand before the words here but one in the QHTML2 text. Ordinary HTML
                // white space collapses to a single space, while the pre-wrap body of the other
                // text keeps each space as written, so both show one.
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

// A QHTML1 text as pasted or imported pages have it: no ids, a head style sheet, paragraphs
// with bold words, and one paragraph in twenty each a list, a table, a font or an anchor; 200
// of the anchors named, each with a link to it.
const QString &conversionBenchQHTML1Page()
{
    // Built once, like the pair of texts above, but kept apart from them: this page has no
    // hand-written QHTML2 counterpart, so its markup can change without breaking the comparison.
    static const QString page = [] {
        QString made = QStringLiteral("<html><head><title>Interview</title><style>p { margin: "
                                      "0 0 4px 0; } .q { font-style: italic; }</style></head>"
                                      "<body>\n");
        // Counts the named anchors made so far; it serves both as the limit and as the number in
        // the name.
        int named = 0;
        for (int paragraph = 0; paragraph < conversionBenchParagraphs; ++paragraph) {
            const QString words
                = QStringLiteral("Interview %1: the caf\u00e9 owner speaks of the year %2, "
                                 "of well-known neighbours and of the street.")
                      .arg(paragraph)
                      .arg(1950 + paragraph % 70);
            // Remainders 3, 8, 13 and 17 each occur 1,000 times in 20,000 paragraphs; the other
            // 16,000 paragraphs take the default branch.
            switch (paragraph % 20) {
            case 3:
                made += QStringLiteral("<ul><li>%1</li><li>Item %2</li></ul>\n")
                            .arg(words)
                            .arg(paragraph);
                break;
            case 8:
                // The percent signs of the widths stay as they are, because arg replaces a percent
                // sign only where a digit follows it.
                made += QStringLiteral("<table width=\"80%\"><tr><td width=\"30%\">%1</td><td>"
                                       "Cell %2</td></tr></table>\n")
                            .arg(words)
                            .arg(paragraph);
                break;
            case 13:
                made += QStringLiteral("<p><font face=\"Arial\" color=\"#336699\">%1</font> "
                                       "after the font</p>\n")
                            .arg(words);
                break;
            case 17:
                // The first 200 paragraphs with remainder 17, from 17 to 3997, get names; the
                // remaining 800 link outwards instead.
                if (named < 200) {
                    // The marker %1 stands twice and one arg call fills both places, so the link
                    // points to the name in its own paragraph: the first reads n0 and #n0.
                    made += QStringLiteral("<p><a name=\"n%1\">%2</a> <a href=\"#n%1\">back</a>"
                                           "</p>\n")
                                .arg(named++)
                                .arg(words);
                } else {
                    made += QStringLiteral("<p><a href=\"https://example.org/%1\">%2</a></p>\n")
                                .arg(paragraph)
                                .arg(words);
                }
                break;
            default:
                made += QStringLiteral("<p class=\"q\"><b>Answer %1</b>  %2</p>\n")
                            .arg(paragraph)
                            .arg(words);
            }
        }
        made += QStringLiteral("</body></html>\n");
        return made;
    }();
    return page;
}

// Each pass of the table, timed: a wrapper per row adds its time to the row's total.
std::array<double, 64> conversionBenchPassSeconds {};
// These counters, like the seconds above, are global because a pass object is made anew by its
// factory and cannot carry a total from one run to the next. A benchmark that reports them must
// set them to zero first.
quint64 conversionBenchStyleHits = 0;
quint64 conversionBenchStyleMisses = 0;

// The row is a template parameter because the factory lambda in the timed table captures nothing;
// the number reaches the wrapper through its type. Row must be a valid index of the converter's
// pass table, which the function building the timed table checks.
template<std::size_t Row>
class TimedConversionBenchPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override
    {
        // The real pass is made before the timer starts, so its construction does not count in its
        // share. It does count in the conversion's total.
        const std::unique_ptr<VKTAbstractQHTML2ConverterPass> pass
            = VKTQHTML2Converter::passTable().at(Row).make();
        QElapsedTimer timer;
        timer.start();
        // The result and the error go back to the converter unchanged, so a failing pass looks the
        // same as it would without the wrapper. Its time is added in either case.
        const bool succeeded = pass->performWithContext(context, error);
        conversionBenchPassSeconds[Row] += elapsedSeconds(timer);
        // The style engine's counters are read after the last row has run, when the lookups of the
        // earlier rows are in them as well. Reading them after each row would add the same lookups
        // again and again.
        if (Row + 1 == std::size_t(VKTQHTML2Converter::passTable().size())) {
            conversionBenchStyleHits += context.styleEngine().cacheHits();
            conversionBenchStyleMisses += context.styleEngine().cacheMisses();
        }
        return succeeded;
    }
};

// Builds a pass table with the rows of the converter's own, in the same order, each replaced by
// its timing wrapper. The fold over the comma operator runs the lambda once for each index from
// left to right, which keeps the order. The sequence and the array of seconds both have 64 places,
// so the converter's table must not have more rows than that.
template<std::size_t... Rows>
QList<VKTQHTML2Converter::Pass> timedPassTable(std::index_sequence<Rows...>)
{
    QList<VKTQHTML2Converter::Pass> table;
    (
        [&table] {
            // The table's size is known at run time, so wrappers for all 64 indices are compiled
            // and the surplus ones are skipped here. With 40 rows, for instance, indices 40 to 63
            // would add nothing.
            if (Rows < std::size_t(VKTQHTML2Converter::passTable().size()))
                table.append({ []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
                                  return std::make_unique<TimedConversionBenchPass<Rows>>();
                              },
                               VKTQHTML2Converter::passTable().at(Rows).warning });
        }(),
        ...);
    return table;
}

// Times the floor and the conversion one after the other in the same iteration, both from the same
// string, so that a slow machine affects both sides of the ratio.
void BM_Conversion_ConvertAgainstParse(benchmark::State &state)
{
    const QString &html = conversionBenchQHTML1Page();
    // The array is shared with the nested-font benchmark, so totals left by an earlier run must go
    // before this one adds its own.
    conversionBenchPassSeconds.fill(0);
    conversionBenchStyleHits = 0;
    conversionBenchStyleMisses = 0;
    const QList<VKTQHTML2Converter::Pass> timed = timedPassTable(std::make_index_sequence<64>());
    double convertSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // The document and the written text leave scope before the timer is read, so releasing
            // them is part of the floor.
            const auto document = Platform::DOM::HTMLParser::parseDocument(html);
            const QString written
                = Platform::DOM::HTMLSerializer::outerHTML(document->documentElement());
            // Using the size keeps the compiler from dropping the serialisation as work without a
            // result.
            benchmark::DoNotOptimize(written.size());
        }
        parseSeconds += elapsedSeconds(timer);
        timer.restart();
        VKTQHTML2Converter converter(timed);
        Platform::Error error;
        const QString result
            = converter.QHTML2StringFromQHTML1String(html, nullptr, nullptr, 25, &error);
        convertSeconds += elapsedSeconds(timer);
        // A null string means failure here; an empty one would pass. Returning right after the
        // skip leaves the counters unset, so no ratio appears for a failed conversion.
        if (result.isNull()) {
            state.SkipWithError(qPrintable(error.localizedDescription()));
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["convert_s"] = convertSeconds / iterations;
    state.counters["parse_s"] = parseSeconds / iterations;
    // A conversion of 3 s against a parse of 0.5 s gives 6. The limit below is reported beside the
    // ratio for the reader; nothing here compares the two.
    state.counters["ratio"] = parseSeconds > 0 ? convertSeconds / parseSeconds : 0;
    state.counters["limit"] = 10;
    const quint64 lookups = conversionBenchStyleHits + conversionBenchStyleMisses;
    // With 900 hits and 100 misses the rate is 0.9; without any lookup it is reported as 0 instead
    // of dividing by zero.
    state.counters["style_hit_rate"]
        = lookups ? double(conversionBenchStyleHits) / double(lookups) : 0;
    // The shares go to stderr, which keeps them out of the benchmark report on stdout. Rows are
    // printed counting from 1, while the array counts from 0.
    for (qsizetype row = 0; row < VKTQHTML2Converter::passTable().size(); ++row)
        std::fprintf(stderr, "pass row %2lld: %8.3f s\n", static_cast<long long>(row + 1),
                     conversionBenchPassSeconds[std::size_t(row)] / iterations);
}
// The fixed count stops the library from choosing its own number of iterations for so long a run.
BENCHMARK(BM_Conversion_ConvertAgainstParse)->Iterations(1)->Unit(benchmark::kMillisecond);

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
        // A text that does not validate ends the benchmark with the validator's messages, as its
        // time would say nothing about accepting a stored text. The usual cause would be a change
        // to the QHTML2 markup or id counting above.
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
            // The table type must be set before the load it is meant for. It is set for the QHTML1
            // text alone; the second loader keeps its default.
            first.setLookupTableTypeForNextLoad(VKTTextLookupTableTypeEDR);
            VKTNativeTextLoader second;
            // The second text is loaded only if the first succeeded. Both loaders are destroyed
            // before the timer is read, so their teardown belongs to the floor.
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
        // Inequality counts as failure, so the time reported is that of a comparison which went
        // through both texts and found them equal.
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
    // The argument chooses the form of the break: 0 for bare ones, 1 for one span around each. The
    // parentheses make the repetition apply to the chosen break alone, not to the words before it.
    const QString html = QStringLiteral("<body><p>Last words")
        + (state.range(0) ? QStringLiteral("<span><br></span>") : QStringLiteral("<br>"))
              .repeated(conversionBenchParagraphs)
        + QStringLiteral("</p>");
    double passSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The pass changes the tree, so each iteration needs a freshly parsed document. The same
        // parse gives the floor, and the document has to outlive the context that points to it.
        const auto document = Platform::DOM::HTMLParser::parseDocument(html);
        parseSeconds += elapsedSeconds(timer);
        VKTQHTML2ConverterContext context(document.get());
        // The pass runs here by itself, without the rest of the table, so the state it is to find
        // in the context is set by hand. The timer restarts after this, which leaves the setting
        // up out of the pass's time.
        context.setIsSecondPass(true);
        Platform::Error error;
        timer.restart();
        VKTQHTML2ConverterLastBreaksPass().performWithContext(context, &error);
        passSeconds += elapsedSeconds(timer);
        // The paragraph with the words is counted among the results: three breaks would have to
        // leave three children in the body, not four.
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

void BM_Conversion_NestedFontsAgainstParse(benchmark::State &state)
{
    // The fonts are left unclosed, so each opens inside the one before; closing the paragraph ends
    // them all. At depth 2 the paragraph holds a word and a font, which holds a word and a font in
    // turn.
    const QString html = QStringLiteral("<html><body><p>")
        + QStringLiteral("<font>a ").repeated(int(state.range(0)))
        + QStringLiteral("</p></body></html>");
    // The function runs once for each depth, so without this the figures for 10,000 would include
    // those for 1,000.
    conversionBenchPassSeconds.fill(0);
    const QList<VKTQHTML2Converter::Pass> timed = timedPassTable(std::make_index_sequence<64>());
    double convertSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            const auto document = Platform::DOM::HTMLParser::parseDocument(html);
            const QString written
                = Platform::DOM::HTMLSerializer::outerHTML(document->documentElement());
            benchmark::DoNotOptimize(written.size());
        }
        parseSeconds += elapsedSeconds(timer);
        timer.restart();
        VKTQHTML2Converter converter(timed);
        Platform::Error error;
        const QString result
            = converter.QHTML2StringFromQHTML1String(html, nullptr, nullptr, 25, &error);
        convertSeconds += elapsedSeconds(timer);
        if (result.isNull()) {
            state.SkipWithError(qPrintable(error.localizedDescription()));
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["convert_s"] = convertSeconds / iterations;
    state.counters["parse_s"] = parseSeconds / iterations;
    state.counters["ratio"] = parseSeconds > 0 ? convertSeconds / parseSeconds : 0;
    // Microseconds of conversion for each font: 0.05 s at depth 1,000 gives 50, and a linear
    // conversion would take 0.5 s at depth 10,000 and give 50 again. No limit is reported, since
    // the two depths are to be compared with each other.
    state.counters["us_per_font"] = convertSeconds / iterations / double(state.range(0)) * 1e6;
    for (qsizetype row = 0; row < VKTQHTML2Converter::passTable().size(); ++row) {
        const double seconds = conversionBenchPassSeconds[std::size_t(row)] / iterations;
        // Rows under a millisecond are left out, as three decimals would show next to nothing of
        // them.
        if (seconds >= 0.001)
            std::fprintf(stderr, "depth %lld, pass row %2lld: %8.3f s\n",
                         static_cast<long long>(state.range(0)), static_cast<long long>(row + 1),
                         seconds);
    }
}
// The depths lie a factor of ten apart, so a cost growing with the square of the depth would show
// as a ratio about ten times higher.
BENCHMARK(BM_Conversion_NestedFontsAgainstParse)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Expands to the program's main function, which runs the benchmarks registered above; it must
// therefore stand outside the unnamed namespace.
BENCHMARK_MAIN();
