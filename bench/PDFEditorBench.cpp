// Drawing a PDF page through the editor's page view: a text-dense A4 page (60 lines of 90
// characters, written once per run) drawn by VKTPDFPageView on its document's queue, from the
// display that asks for it to the bitmap taken on the main thread, at 100 % and at two backing
// pixels a point, against PDFPage drawing the same page at the same size alone (the limit's
// base). Opening a stored document of 1,000 pages (30 lines of 70 characters each, with the
// lookup table the import stores) in the editor in a window of 1,000 × 800, continuous, until
// its first page is drawn on screen, against the PDF library opening the same file and drawing
// page 1 at the same size alone; the same for documents of 100 pages and of one such page (what
// the editor costs whatever the length), and the stored table read alone beside them ("table_s":
// the editor reads it on a worker once the first pages show). That base leaves out the crop
// boxes and turns of the pages, of which the continuous layout reads the first 16 before the
// first page shows (a worker reads the rest after): "boxes_s" is the library reading every
// page's alone, "ratio_with_boxes" the figure beside the base and them together (more reading
// than the editor does before its first page: "ratio" is the one to hold to the limit). Scrolling,
// finding in the long document and a text selection's mouse move over a dense page, each described
// above its benchmark. The counter "ratio" is the figure divided by the base; "limit" is what it
// must stay within.

#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWidgetsMain.h"
#include "MarginUI/VKTOverlayView.h"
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
#include "PreviewsUI/VKTFindPanel.h"

#include "../tests/TestSupport/PDFFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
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
// stores, and the PDF file beside it; more documents of the same layout are added on demand.
struct LongPDFProject
{
    // One PDF document of the project, its file and its stored lookup table's file.
    struct File
    {
        VKTDocument *document = nullptr;
        QString path;
        QString tablePath;
    };

    BenchProjectStores stores;
    BenchProject controller;
    VKTProject *project = nullptr;
    VKTDocument *document = nullptr;
    QString path;
    QString tablePath;
    bool ready = false;

    // \a count pages of \a lines lines of \a width characters, each line starting with the
    // page's tag ("p" and its index).
    explicit LongPDFProject(int count, int lines = 30, int width = 70)
        : m_count(count)
        , m_lines(lines)
        , m_width(width)
    {
        if (!stores.open())
            return;
        project = VKTProject::insertInManagedObjectContext(stores.project.get());
        project->setName(u"Bench"_s);
        const File first = addDocument(0);
        document = first.document;
        path = first.path;
        tablePath = first.tablePath;
        ready = document != nullptr;
    }

    // The \a variant -th further document (from 1) of the same project: the same layout with
    // other letters in the same places, a file and a content of its own; no document when it
    // could not be made.
    File variant(int variant)
    {
        File &file = m_variants[variant];
        if (!file.document)
            file = addDocument(variant);
        return file;
    }

private:
    File addDocument(int variant)
    {
        QList<TavrelTest::PDFFixturePage> pages;
        const double leading = 780.0 / m_lines;
        for (int p = 0; p < m_count; ++p) {
            TavrelTest::PDFFixturePage page;
            page.mediaBox = QRectF(0, 0, 595, 842);
            for (int line = 0; line < m_lines; ++line) {
                QByteArray text = "p" + QByteArray::number(p) + " ";
                while (text.size() < m_width)
                    text.append(char('a' + (p * 13 + line * 7 + text.size() * 3 + variant) % 26));
                for (qsizetype i = 6; i < text.size(); i += 7)
                    text[i] = ' ';
                page.texts.append(TavrelTest::PDFFixtureText { 30, 810 - leading * line, text,
                                                               std::min(11.0, leading * 0.7) });
            }
            pages.append(page);
        }
        File made;
        const QString suffix = variant ? u"-"_s + QString::number(variant) : QString();
        const QByteArray bytes = TavrelTest::pdfFixture(pages);
        const QString filePath = stores.folder.filePath(u"long"_s + suffix + u".pdf"_s);
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return made;
        file.close();
        const std::shared_ptr<Platform::PDFDocument> pdf
            = Platform::PDFDocument::documentWithData(bytes);
        const std::shared_ptr<VKTPDFLookupTable> table
            = pdf ? VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf) : nullptr;
        if (!table)
            return made;
        VKTManagedObjectContext *context = stores.project.get();
        auto *madeDocument = VKTDocument::insertInManagedObjectContext(context);
        madeDocument->setNumberValue(variant + 1);
        madeDocument->setName(u"Manual"_s + suffix);
        madeDocument->setRendererType(VKTRendererTypePDF);
        madeDocument->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            bytes, QString(), u"com.adobe.pdf"_s, stores.library.get()));
        madeDocument->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
        metadatum->setName(VKTMediumMetadatumNamePDFLookupTable);
        metadatum->setMedium(medium);
        const QByteArray stored = table->serialRepresentation();
        const QString storedPath = stores.folder.filePath(u"long"_s + suffix + u".plut"_s);
        QFile tableFile(storedPath);
        if (!tableFile.open(QIODevice::WriteOnly) || tableFile.write(stored) != stored.size())
            return made;
        tableFile.close();
        metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
            stored, QString(), u"public.data"_s, stores.library.get()));
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(madeDocument);
        context->processPendingChanges();
        made = { madeDocument, filePath, storedPath };
        return made;
    }

    int m_count;
    int m_lines;
    int m_width;
    std::map<int, File> m_variants;
};

LongPDFProject &densePageProject()
{
    static LongPDFProject project(1, 60, 90);
    return project;
}

LongPDFProject &longProject(int pages)
{
    static std::map<int, std::unique_ptr<LongPDFProject>> projects;
    std::unique_ptr<LongPDFProject> &project = projects[pages];
    if (!project)
        project = std::make_unique<LongPDFProject>(pages);
    return *project;
}

// Turns the event loop as the program's own does, asleep until the next event comes, until \a
// condition holds or \a milliseconds have passed; answers whether it holds. A drawing's result is
// posted to the main thread and wakes it at once; a loop that turned without sleeping would keep
// a processor busy beside the page's drawing on its thread, which the program does not.
bool pumpAsleepUntil(const std::function<bool()> &condition, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    // Wakes the loop now and then, so that the deadline holds when nothing else comes.
    QTimer wake;
    wake.start(10);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return condition();
}

// Turns the event loop until the first page of \a editor shows a bitmap; answers its page view,
// null when it did not come.
VKTPDFPageView *firstPageDrawnOf(const QPointer<VKTPDFDocumentEditorArea> &editor)
{
    VKTPDFPageView *first = nullptr;
    pumpAsleepUntil([&] {
        if (!editor || !editor->viewInstalled() || editor->isLoadingDocument())
            return false;
        first = editor->pageViews().value(0);
        return first && !first->lastValidCacheImage().isNull() && !first->isRenderingStarted();
    });
    return first;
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
    VKTPDFPageView *firstPageDrawn() { return firstPageDrawnOf(editor); }

    Platform::Window window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 1000, 800));
    QPointer<VKTPDFDocumentEditorArea> editor;
};

// The limit's base: the library opening the file at \a path and drawing page 1 at \a drawn alone
// (added to \a librarySeconds); then every page's crop box and turn read from it alone (added to \a
// boxesSeconds): the continuous layout needs them all before it shows the first page, which the
// base leaves out. Answers the document opened.
std::shared_ptr<Platform::PDFDocument> openAlone(const QString &path, const QSize &drawn,
                                                 double &librarySeconds, double &boxesSeconds)
{
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<Platform::PDFDocument> alone
        = Platform::PDFDocument::documentWithContentsOfFile(path);
    const std::shared_ptr<const Platform::PDFPage> page = alone ? alone->pageAtIndex(0) : nullptr;
    const QImage image = page
        ? page->renderedImageWithAnnotations(drawn, Platform::PDFAnnotationDrawing::AllButPopup)
        : QImage();
    benchmark::DoNotOptimize(image.constBits());
    librarySeconds += secondsOf(timer);
    timer.restart();
    double heights = 0;
    for (qint64 index = 0; alone && index < alone->pageCount(); ++index)
        if (const auto each = alone->pageAtIndex(index))
            heights += each->cropBox().height() + each->rotation();
    benchmark::DoNotOptimize(heights);
    boxesSeconds += secondsOf(timer);
    return alone;
}

// The counters of an opening: the editor's, the library's and the boxes' seconds a run, the
// ratio to the library alone and to the library with the boxes.
void setOpeningCounters(benchmark::State &state, double editorSeconds, double librarySeconds,
                        double boxesSeconds)
{
    const double iterations = double(state.iterations());
    state.counters["editor_s"] = editorSeconds / iterations;
    state.counters["library_s"] = librarySeconds / iterations;
    state.counters["boxes_s"] = boxesSeconds / iterations;
    state.counters["ratio"] = librarySeconds > 0 ? editorSeconds / librarySeconds : 0;
    state.counters["ratio_with_boxes"]
        = librarySeconds + boxesSeconds > 0 ? editorSeconds / (librarySeconds + boxesSeconds) : 0;
    state.counters["limit"] = 1.5;
}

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
    double boxesSeconds = 0;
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
        const std::shared_ptr<Platform::PDFDocument> alone
            = openAlone(project.path, drawn, librarySeconds, boxesSeconds);
        // The stored lookup table read alone, as the editor reads it.
        timer.restart();
        QFile tableFile(project.tablePath);
        const QByteArray tableData
            = tableFile.open(QIODevice::ReadOnly) ? tableFile.readAll() : QByteArray();
        const auto table = VKTPDFLookupTable::lookupTableWithStoredData(alone.get(), tableData);
        benchmark::DoNotOptimize(table.get());
        tableSeconds += secondsOf(timer);
    }
    setOpeningCounters(state, editorSeconds, librarySeconds, boxesSeconds);
    state.counters["table_s"] = tableSeconds / double(state.iterations());
}
BENCHMARK(BM_PDFEditor_OpenLongDocumentAgainstLibrary)
    ->Arg(1000)
    ->Arg(100)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The same opening as the program does it: into the project window, already shown (made once
// for every run), the editor made, installed and drawn until its first page shows, then taken
// out again. The window's own making and first showing, which the benchmark above counts with
// every opening, are left out of "editor_s" here, and so is the process's first opening (its
// own counters); each opening is of a document not opened before. The limit and the boxes are
// as above.
void BM_PDFEditor_OpenLongDocumentInShownWindow(benchmark::State &state)
{
    // Every opening, the first one too, is of a document of the project that the process has
    // not opened before: its content's file found and its file opened and read as a real first
    // opening does, none of it left from an earlier opening.
    LongPDFProject &project = longProject(int(state.range(0)));
    std::vector<LongPDFProject::File> files;
    for (qint64 variant = 1; project.ready && variant <= qint64(state.max_iterations) + 1;
         ++variant)
        files.push_back(project.variant(int(variant)));
    if (!project.ready || std::any_of(files.begin(), files.end(), [](const auto &file) {
            return !file.document;
        })) {
        state.SkipWithError("the long document could not be made");
        return;
    }
    std::size_t opened = 0;
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 1000, 800));
    window.setContentView(host);
    window.resize(1000, 800);
    window.show();
    benchPumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                   5000);
    // One opening into the window, then the library alone. Answers false when the editor did
    // not come or did not draw its first page.
    const auto openOnce = [&](double &editorSeconds, double &librarySeconds, double &boxesSeconds) {
        const LongPDFProject::File &file = files.at(opened++);
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        QPointer<VKTPDFDocumentEditorArea> editor
            = VKTPDFDocumentEditorArea::make(file.document, &project.controller, &error);
        if (!editor) {
            state.SkipWithError("no editor");
            return false;
        }
        editor->setContinuousScrolling(true);
        host->setArea(editor);
        VKTPDFPageView *first = firstPageDrawnOf(editor);
        if (!first) {
            state.SkipWithError("the first page was not drawn");
            return false;
        }
        editorSeconds += secondsOf(timer);
        const QSize drawn = first->lastValidCacheImage().size();
        host->setArea(nullptr);
        delete editor.data();
        QApplication::processEvents();
        openAlone(file.path, drawn, librarySeconds, boxesSeconds);
        return true;
    };
    // The first opening of the process pays for what every later one finds made (the widgets'
    // style and fonts, the PDF library's global state); the library alone after it finds all of
    // it made by the editor. It is timed apart ("first_editor_s", "first_library_s"), so that
    // the ratio sets warm openings beside warm ones.
    double firstEditorSeconds = 0;
    double firstLibrarySeconds = 0;
    double firstBoxesSeconds = 0;
    if (!openOnce(firstEditorSeconds, firstLibrarySeconds, firstBoxesSeconds))
        return;
    double editorSeconds = 0;
    double librarySeconds = 0;
    double boxesSeconds = 0;
    for (auto _ : state) {
        if (!openOnce(editorSeconds, librarySeconds, boxesSeconds))
            return;
    }
    setOpeningCounters(state, editorSeconds, librarySeconds, boxesSeconds);
    state.counters["first_editor_s"] = firstEditorSeconds;
    state.counters["first_library_s"] = firstLibrarySeconds;
    host->setArea(nullptr);
    window.close();
    QApplication::processEvents();
}
BENCHMARK(BM_PDFEditor_OpenLongDocumentInShownWindow)
    ->Arg(1000)
    ->Arg(100)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The time of \a work in milliseconds.
double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The pixels of the bitmaps the page views hold (the whole page's and a slice).
qint64 bitmapPixels(VKTPDFDocumentEditorArea *editor)
{
    qint64 pixels = 0;
    for (VKTPDFPageView *view : editor->pageViews()) {
        const QImage whole = view->lastValidCacheImage();
        const QImage slice = view->sliceImage();
        pixels += qint64(whole.width()) * whole.height() + qint64(slice.width()) * slice.height();
    }
    return pixels;
}

// Scrolling the 1,000-page document at 60 steps a second, 60 points a step (the scroll and the
// display it causes): first back and forth over pages whose bitmaps are drawn (each step within
// 16 ms), then down through pages drawn as they come (no step beyond 100 ms), with the pixels
// the page views hold at most (within the cache window's 64 M pixels).
void BM_PDFEditor_ScrollLongDocument(benchmark::State &state)
{
    LongPDFProject &project = longProject(1000);
    if (!project.ready) {
        state.SkipWithError("the long document could not be made");
        return;
    }
    LongPDFEditor shown(project);
    VKTPDFPageView *first = shown.firstPageDrawn();
    if (!first) {
        state.SkipWithError("the first page was not drawn");
        return;
    }
    VKTPDFDocumentEditorArea *editor = shown.editor;
    const auto drawnAll = [&] {
        const QList<VKTPDFPageView *> views = editor->pageViews();
        return std::none_of(views.begin(), views.end(), [](VKTPDFPageView *view) {
            return view->isRenderingStarted()
                || (!view->visibleRegion().isEmpty() && view->lastValidCacheImage().isNull());
        });
    };
    // A step and the rest of its sixtieth of a second.
    const auto step = [&](double dy) {
        const double ms = millisecondsOf([&] {
            editor->scrollRelative(Platform::Point(0, dy), false);
            QApplication::processEvents();
        });
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < std::max(0.0, 1000.0 / 60 - ms))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
        return ms;
    };
    double cachedTotal = 0;
    double cachedMax = 0;
    double renderMax = 0;
    double renderTotal = 0;
    qint64 peakPixels = 0;
    int cachedSteps = 0;
    int renderSteps = 0;
    for (auto _ : state) {
        // Over the first two pages, drawn once: back and forth.
        for (int i = 0; i < 20; ++i)
            step(60);
        benchPumpUntil(drawnAll, 10000);
        for (int i = 0; i < 20; ++i)
            step(-60);
        benchPumpUntil(drawnAll, 10000);
        for (int round = 0; round < 2; ++round) {
            for (const double dy : { 60.0, -60.0 }) {
                for (int i = 0; i < 20; ++i) {
                    const double ms = step(dy);
                    cachedTotal += ms;
                    cachedMax = std::max(cachedMax, ms);
                    ++cachedSteps;
                }
            }
        }
        // Down through pages never drawn: 600 steps, some 40 pages.
        for (int i = 0; i < 600; ++i) {
            const double ms = step(60);
            renderTotal += ms;
            renderMax = std::max(renderMax, ms);
            ++renderSteps;
            peakPixels = std::max(peakPixels, bitmapPixels(editor));
        }
    }
    state.counters["cached_ms"] = cachedTotal / std::max(1, cachedSteps);
    state.counters["cached_max_ms"] = cachedMax;
    state.counters["cached_limit_ms"] = 16;
    state.counters["drawing_ms"] = renderTotal / std::max(1, renderSteps);
    state.counters["drawing_max_ms"] = renderMax;
    state.counters["drawing_limit_ms"] = 100;
    state.counters["peak_Mpx"] = double(peakPixels) / double(1 << 20);
    state.counters["peak_limit_Mpx"] = 64;
    state.counters["ratio"] = cachedMax / 16;
    state.counters["limit"] = 1;
}
BENCHMARK(BM_PDFEditor_ScrollLongDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

// Finding a word on 111 of the 1,000 pages ("p7", which begins each line of pages 7, 70 to 79 and
// 700 to 799: 3,330 matches): the editor's search, and the whole find as the find bar runs it
// (matches, their overlays, the scroll to the first), against searching the lookup table's
// characters page by page alone.
void BM_PDFEditor_FindAgainstTableSearch(benchmark::State &state)
{
    LongPDFProject &project = longProject(1000);
    if (!project.ready) {
        state.SkipWithError("the long document could not be made");
        return;
    }
    LongPDFEditor shown(project);
    if (!shown.firstPageDrawn() || !shown.editor->lookupTable()) {
        state.SkipWithError("no editor with a lookup table");
        return;
    }
    VKTPDFDocumentEditorArea *editor = shown.editor;
    const std::shared_ptr<const VKTPDFLookupTable> table = editor->lookupTable();
    const QString word = u"p7"_s;
    editor->showFindPanel(nullptr);
    QApplication::processEvents();
    double searchMs = 0;
    double findMs = 0;
    double tableMs = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        qsizetype alone = 0;
        tableMs += millisecondsOf([&] {
            for (quint64 page = 0; page < table->numberOfPages(); ++page) {
                const QString characters = table->charactersForPage(page);
                for (qsizetype at = characters.indexOf(word); at >= 0;
                     at = characters.indexOf(word, at + word.size()))
                    ++alone;
            }
        });
        searchMs += millisecondsOf([&] { found = editor->locatorsForText(word, 0).size(); });
        findMs += millisecondsOf([&] {
            editor->findPanel()->setSearchString(word);
            editor->updateFindLocators();
        });
        if (found != alone || editor->findLocators().size() != found) {
            state.SkipWithError("the editor found other matches");
            return;
        }
        editor->findPanel()->setSearchString(QString());
        editor->updateFindLocators();
    }
    const double iterations = double(state.iterations());
    state.counters["matches"] = double(found);
    state.counters["search_ms"] = searchMs / iterations;
    state.counters["find_ms"] = findMs / iterations;
    state.counters["table_ms"] = tableMs / iterations;
    state.counters["ratio"] = tableMs > 0 ? searchMs / tableMs : 0;
    state.counters["find_ratio"] = tableMs > 0 ? findMs / tableMs : 0;
    state.counters["limit"] = 1.2;
}
BENCHMARK(BM_PDFEditor_FindAgainstTableSearch)->Iterations(10)->Unit(benchmark::kMillisecond);

// A text selection dragged over a page of 5,400 characters: one mouse move's position, range
// and line rectangles, from the page's start to points down the page, against the 2 ms it must
// stay within.
void BM_PDFEditor_TextDragMove(benchmark::State &state)
{
    LongPDFProject &project = densePageProject();
    if (!project.ready) {
        state.SkipWithError("the dense page could not be made");
        return;
    }
    LongPDFEditor shown(project);
    if (!shown.firstPageDrawn() || !shown.editor->lookupTable()) {
        state.SkipWithError("no editor with a lookup table");
        return;
    }
    VKTPDFDocumentEditorArea *editor = shown.editor;
    VKTOverlayView *overlays = editor->overlayView();
    const Platform::Rect page = editor->frameForPage(0);
    const QVariant start = editor->positionForRangeFromPoint(
        overlays, Platform::Point(page.minX() + 32, page.minY() + 34));
    double total = 0;
    double longest = 0;
    qint64 moves = 0;
    qsizetype rects = 0;
    for (auto _ : state) {
        for (int i = 1; i <= 100; ++i) {
            const Platform::Point point(page.minX() + 30 + (i * 37) % 500,
                                        page.minY() + page.height() * i / 101.0);
            const double ms = millisecondsOf([&] {
                const QVariant end = editor->positionForRangeFromPoint(overlays, point);
                const QVariant range = editor->rangeFromStartPosition(overlays, start, end);
                rects = editor->overlayRectsForRange(overlays, range, 0).size();
            });
            total += ms;
            longest = std::max(longest, ms);
            ++moves;
        }
    }
    state.counters["move_ms"] = total / double(std::max<qint64>(1, moves));
    state.counters["longest_ms"] = longest;
    state.counters["last_rects"] = double(rects);
    state.counters["limit_ms"] = 2;
    state.counters["ratio"] = longest / 2;
    state.counters["limit"] = 1;
}
BENCHMARK(BM_PDFEditor_TextDragMove)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
