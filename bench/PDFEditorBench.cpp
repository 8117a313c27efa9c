// Drawing a PDF page through the editor's page view: a text-dense A4 page (60 lines of 90
// characters, written once per run) drawn by VKTPDFPageView on its document's queue, from the
// display that asks for it to the bitmap taken on the main thread, at 100 % and at two backing
// pixels a point, against PDFPage drawing the same page at the same size alone (the limit's
// base). The counter "ratio" is the figure divided by the base; "limit" is what it must stay
// within.

#include "BenchWidgetsMain.h"
#include "PagedEditorsUI/VKTPDFPageView.h"
#include "Platform/PDF/PDFDocument.h"

#include "../tests/TestSupport/PDFFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

const std::shared_ptr<Platform::PDFDocument> &denseDocument()
{
    static const std::shared_ptr<Platform::PDFDocument> document = [] {
        TavrelTest::PDFFixturePage page;
        page.mediaBox = QRectF(0, 0, 595, 842);
        for (int line = 0; line < 60; ++line) {
            QByteArray text;
            for (int i = 0; i < 90; ++i)
                text.append(char('a' + (line * 7 + i * 3) % 26));
            for (int i = 6; i < 90; i += 7)
                text[i] = ' ';
            page.texts.append(TavrelTest::PDFFixtureText { 30, 810 - 13.0 * line, text, 9 });
        }
        return Platform::PDFDocument::documentWithData(TavrelTest::pdfFixture({ page }));
    }();
    return document;
}

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_PDFPageView_DrawAgainstPage(benchmark::State &state)
{
    const double scale = double(state.range(0));
    const std::shared_ptr<Platform::PDFDocument> &document = denseDocument();
    const std::shared_ptr<const Platform::PDFPage> page
        = document ? document->pageAtIndex(0) : nullptr;
    if (!page) {
        state.SkipWithError("the page could not be read");
        return;
    }
    const QSize pixels(int(595 * scale), int(842 * scale));
    // The view's bounds are the page's points; its widget has the pixels (a magnification).
    QWidget window;
    window.resize(pixels);
    auto *view = new VKTPDFPageView(Platform::Rect(0, 0, pixels.width(), pixels.height()), &window);
    view->setBounds(Platform::Rect(0, 0, 595, 842));
    view->setRenderQueue(std::make_shared<VKTPDFRenderQueue>());
    view->setPage(page);
    view->setShowAnnotations(true);
    window.show();
    QApplication::processEvents();
    double viewSeconds = 0;
    double pageSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QImage alone = page->renderedImageWithAnnotations(
            pixels, Platform::PDFAnnotationDrawing::AllButPopup);
        benchmark::DoNotOptimize(alone.constBits());
        pageSeconds += secondsOf(timer);
        view->invalidateCache();
        timer.restart();
        view->repaint();
        QElapsedTimer bound;
        bound.start();
        while ((view->lastValidCacheImage().isNull() || view->isRenderingStarted())
               && bound.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        viewSeconds += secondsOf(timer);
        if (view->lastValidCacheImage().size() != pixels) {
            state.SkipWithError("the page view drew another size");
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["view_s"] = viewSeconds / iterations;
    state.counters["page_s"] = pageSeconds / iterations;
    state.counters["ratio"] = pageSeconds > 0 ? viewSeconds / pageSeconds : 0;
    state.counters["limit"] = 1.15;
}
BENCHMARK(BM_PDFPageView_DrawAgainstPage)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
