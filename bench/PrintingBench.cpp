// A text of 50 printed pages beside its margin, printed to a PDF file, in one style and with the
// styles of its DOM.

#include "EditorsUI/Printing/VKTTextDocumentPrintingView.h"
#include "MarginUI/VKTMarginView.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// \a paragraphs paragraphs, each a plain and a bold run, with their DOM and table.
struct FiftyPages
{
    std::unique_ptr<Platform::DOM::Document> dom;
    std::shared_ptr<VKTHTMLLookupTable> table;
};

FiftyPages fiftyPages(int paragraphs)
{
    QString html = u"<html><body>"_s;
    for (int i = 1; i <= paragraphs; ++i)
        html += u"<p id=\"%1\"><span id=\"%2\">Paragraph %1 of an interview, </span>"
                u"<b id=\"%3\">long enough to wrap once.</b></p>"_s.arg(3 * i)
                    .arg(3 * i + 1)
                    .arg(3 * i + 2);
    html += u"</body></html>"_s;
    FiftyPages text;
    text.dom = Platform::DOM::HTMLParser::parseDocument(html);
    text.table = VKTHTMLLookupTable::tableWithLUTData(
        VKTLookupTablePageData::pageDataForDocument(*text.dom));
    return text;
}

// \a styled: the text with the styles of its DOM; otherwise its plain text in one style.
void printFiftyPages(benchmark::State &state, bool styled)
{
    QTemporaryDir folder;
    // Spaced paragraphs in the page's size take about twice the pages of the plain text.
    const FiftyPages text = fiftyPages(styled ? 1600 : 3750);
    qint64 pages = 0;
    for (auto _ : state) {
        VKTTextDocumentPrintingView view;
        VKTMarginView margin(Platform::Rect(0, 0, 100, 100));
        view.setLookupTable(text.table, styled ? text.dom.get() : nullptr);
        view.setMarginView(&margin);
        auto operation
            = Platform::PrintOperation::printOperationWithView(&view, view.initialPrintInfo());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(u"print.pdf"_s));
        benchmark::DoNotOptimize(operation->runOperationWithPrinter(printer));
        pages = view.pageRects().size();
    }
    state.counters["pages"] = double(pages);
}

void BM_Printing_FiftyPageTextWithMargin(benchmark::State &state)
{
    printFiftyPages(state, false);
}

void BM_Printing_FiftyPageStyledTextWithMargin(benchmark::State &state)
{
    printFiftyPages(state, true);
}
BENCHMARK(BM_Printing_FiftyPageStyledTextWithMargin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Printing_FiftyPageTextWithMargin)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/printing-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
