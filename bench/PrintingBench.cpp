// A text of 50 printed pages beside its margin, printed to a PDF file.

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

std::shared_ptr<VKTHTMLLookupTable> fiftyPages()
{
    QString html = u"<html><body>"_s;
    for (int i = 1; i <= 3750; ++i)
        html
            += u"<p id=\"%1\">Paragraph %1 of an interview, long enough to wrap once.</p>"_s.arg(i);
    html += u"</body></html>"_s;
    const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
    return VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom));
}

void BM_Printing_FiftyPageTextWithMargin(benchmark::State &state)
{
    QTemporaryDir folder;
    const auto table = fiftyPages();
    qint64 pages = 0;
    for (auto _ : state) {
        VKTTextDocumentPrintingView view;
        VKTMarginView margin(Platform::Rect(0, 0, 100, 100));
        view.setLookupTable(table);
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
