// Drawing a PDF page through the editor's page view: a text-dense A4 page (60 lines of 90
// characters, written once per run) drawn by VKTPDFPageView on its document's queue, from the
// display that asks for it to the bitmap taken on the main thread, at 100 % and at two backing
// pixels a point, against PDFPage drawing the same page at the same size alone (the limit's
// base). Opening a stored document of 1,000 pages (30 lines of 70 characters each, with the
// lookup table the import stores) in the editor in a window of 1,000 × 800, continuous, until
// its first page is drawn on screen, against the PDF library opening the same file and drawing
// page 1 at the same size alone; the same for a document of one such page (what the editor
// costs whatever the length), and the stored table read alone beside them ("table_s": the
// editor reads it on a worker once the first pages show). The counter "ratio" is the figure
// divided by the base; "limit" is what it must stay within.

#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWidgetsMain.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "PagedEditorsUI/VKTPDFDocumentEditorArea.h"
#include "PagedEditorsUI/VKTPDFPageView.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"

#include "../tests/TestSupport/PDFFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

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

// A project holding one PDF document of 1,000 text pages with the lookup table the import
// stores, and the PDF file beside it.
struct LongPDFProject
{
    BenchProjectStores stores;
    BenchProject controller;
    VKTDocument *document = nullptr;
    QString path;
    QString tablePath;
    bool ready = false;

    explicit LongPDFProject(int count)
    {
        if (!stores.open())
            return;
        QList<TavrelTest::PDFFixturePage> pages;
        for (int p = 0; p < count; ++p) {
            TavrelTest::PDFFixturePage page;
            page.mediaBox = QRectF(0, 0, 595, 842);
            for (int line = 0; line < 30; ++line) {
                QByteArray text = "p" + QByteArray::number(p) + " ";
                while (text.size() < 70)
                    text.append(char('a' + (p * 13 + line * 7 + text.size() * 3) % 26));
                for (qsizetype i = 6; i < text.size(); i += 7)
                    text[i] = ' ';
                page.texts.append(TavrelTest::PDFFixtureText { 40, 800 - 25.0 * line, text, 11 });
            }
            pages.append(page);
        }
        const QByteArray bytes = TavrelTest::pdfFixture(pages);
        path = stores.folder.filePath(u"long.pdf"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return;
        file.close();
        const std::shared_ptr<Platform::PDFDocument> pdf
            = Platform::PDFDocument::documentWithData(bytes);
        const std::shared_ptr<VKTPDFLookupTable> table
            = pdf ? VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf) : nullptr;
        if (!table)
            return;
        VKTManagedObjectContext *context = stores.project.get();
        auto *project = VKTProject::insertInManagedObjectContext(context);
        project->setName(u"Bench"_s);
        document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setName(u"Manual"_s);
        document->setRendererType(VKTRendererTypePDF);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            bytes, QString(), u"com.adobe.pdf"_s, stores.library.get()));
        document->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
        metadatum->setName(VKTMediumMetadatumNamePDFLookupTable);
        metadatum->setMedium(medium);
        const QByteArray stored = table->serialRepresentation();
        tablePath = stores.folder.filePath(u"long.plut"_s);
        QFile tableFile(tablePath);
        if (!tableFile.open(QIODevice::WriteOnly) || tableFile.write(stored) != stored.size())
            return;
        tableFile.close();
        metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
            stored, QString(), u"public.data"_s, stores.library.get()));
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        context->processPendingChanges();
        ready = true;
    }
};

LongPDFProject &longProject(int pages)
{
    static std::map<int, std::unique_ptr<LongPDFProject>> projects;
    std::unique_ptr<LongPDFProject> &project = projects[pages];
    if (!project)
        project = std::make_unique<LongPDFProject>(pages);
    return *project;
}

// The editor of the long document in a window of 1,000 × 800, continuous, until its first page
// shows a bitmap; answers the page view of page 1, null when it did not come.
struct LongPDFEditor
{
    explicit LongPDFEditor(LongPDFProject &project)
    {
        Platform::Error error;
        editor = VKTPDFDocumentEditorArea::make(project.document, &project.controller, &error);
        if (!editor) {
            qWarning("no editor: %s", qPrintable(error.localizedDescription()));
            return;
        }
        editor->setContinuousScrolling(true);
        window.setContentView(host);
        window.resize(1000, 800);
        host->setArea(editor);
        window.show();
    }
    ~LongPDFEditor()
    {
        host->setArea(nullptr);
        delete editor.data();
        window.close();
        QApplication::processEvents();
    }
    VKTPDFPageView *firstPageDrawn()
    {
        VKTPDFPageView *first = nullptr;
        benchPumpUntil([&] {
            if (!editor || !editor->viewInstalled() || editor->isLoadingDocument())
                return false;
            first = editor->pageViews().value(0);
            return first && !first->lastValidCacheImage().isNull() && !first->isRenderingStarted();
        });
        return first;
    }

    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 1000, 800));
    QPointer<VKTPDFDocumentEditorArea> editor;
};

void BM_PDFEditor_OpenLongDocumentAgainstLibrary(benchmark::State &state)
{
    LongPDFProject &project = longProject(int(state.range(0)));
    if (!project.ready) {
        state.SkipWithError("the long document could not be made");
        return;
    }
    double editorSeconds = 0;
    double librarySeconds = 0;
    double tableSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QSize drawn;
        {
            LongPDFEditor shown(project);
            VKTPDFPageView *first = shown.firstPageDrawn();
            if (!first) {
                state.SkipWithError("the first page was not drawn");
                return;
            }
            editorSeconds += secondsOf(timer);
            drawn = first->lastValidCacheImage().size();
        }
        timer.restart();
        const std::shared_ptr<Platform::PDFDocument> alone
            = Platform::PDFDocument::documentWithContentsOfFile(project.path);
        const std::shared_ptr<const Platform::PDFPage> page
            = alone ? alone->pageAtIndex(0) : nullptr;
        const QImage image = page
            ? page->renderedImageWithAnnotations(drawn, Platform::PDFAnnotationDrawing::AllButPopup)
            : QImage();
        benchmark::DoNotOptimize(image.constBits());
        librarySeconds += secondsOf(timer);
        // The stored lookup table read alone, as the editor reads it.
        timer.restart();
        QFile tableFile(project.tablePath);
        const QByteArray tableData
            = tableFile.open(QIODevice::ReadOnly) ? tableFile.readAll() : QByteArray();
        const auto table = VKTPDFLookupTable::lookupTableWithStoredData(alone.get(), tableData);
        benchmark::DoNotOptimize(table.get());
        tableSeconds += secondsOf(timer);
    }
    const double iterations = double(state.iterations());
    state.counters["editor_s"] = editorSeconds / iterations;
    state.counters["library_s"] = librarySeconds / iterations;
    state.counters["table_s"] = tableSeconds / iterations;
    state.counters["ratio"] = librarySeconds > 0 ? editorSeconds / librarySeconds : 0;
    state.counters["limit"] = 1.5;
}
BENCHMARK(BM_PDFEditor_OpenLongDocumentAgainstLibrary)
    ->Arg(1000)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
