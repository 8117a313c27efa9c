// The text document editor, offscreen, over coded documents of 100,000 characters (1,000
// paragraphs):
// - Typing: 2,000 quotations, each coded, shown in the editor in edit mode beside its margin. One
//   character typed in the first paragraph, ahead of every quotation, timed from the key's text
//   until the editor has carried every quotation over the edit, the margin has laid out its bars
//   again and both are painted (the page's own painting runs in the web engine's process and is
//   not waited for). Beside it the limit: the renewal of the text's lookup table alone, which
//   every keystroke makes. Goal: under 30 ms.
// - Opening: 5,000 quotations and 1,000 codes; from the editor's maker until the text is shown
//   and the margin has laid out its bars. Beside it the limit: the same markup loaded by a plain
//   web view. Goal: under 1.5 s.
// - Synchronised scrolling: the same document joined by a transcript of 1,000 timestamps to a
//   second editor; one report of the selection's place between the timestamps, handled through
//   the controller into the other editor. Beside it the limit: the arithmetic of the place over
//   positions known beforehand. Goal: under 2 ms.
// - Memory: three editors of the document in one window; the resident memory of the process and
//   of the web engine's processes it started (one renderer a text view).
// - Coding: a passage selected in the same document coded with an existing code; from the
//   action's end until the new overlay is drawn, the margin has made its label and the editor
//   is painted. Beside it the limit: one event turn and a paint with nothing changed. Goal:
//   under 50 ms.
// - View update: 1,000 quotations, all shown, without a change and with one quotation moved;
//   the overlays changed and the lists handed to the text view are counted (0 and 0, 1 and 0).
//   Beside the time the limit: the pass that reads every quotation's passage.

#include "BenchProjectStores.h"
#include "BenchShownEditor.h"
#include "BenchWebViewMain.h"
#include "TestSupport/KeyValueChangeCounter.h"

#include "Actions/VKTActionContext.h"
#include "Areas/VKTAreaHost.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "Editors/VKTTextEditorRules.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTSynchroListController.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/WebView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Paragraphs = 1'000;

// The text of every paragraph (100 characters).
QString paragraphText()
{
    return u"It was a long day and we talked about the work, the town and the people who came "
           "by in the evenings."_s;
}

QString interviewHtml()
{
    QString html = u"<html><body>"_s;
    const QString line = paragraphText();
    for (int p = 0; p < Paragraphs; ++p)
        html += u"<p id=\"%1\">%2</p>"_s.arg(p + 1).arg(line);
    return html + u"</body></html>"_s;
}

// A coded text document of 100,000 characters in a project of its own: \a quotations evenly
// spread over the paragraphs (each \a length long), each coded with one of \a codes codes.
struct CodedProject
{
    CodedProject(int quotations, int codes, quint64 length)
        : quotations(quotations)
        , codes(codes)
        , length(length)
    { }

    BenchProjectStores stores;
    std::shared_ptr<BenchProject> project = std::make_shared<BenchProject>();
    VKTDocument *document = nullptr;
    std::shared_ptr<VKTHTMLLookupTable> table;
    int quotations;
    int codes;
    quint64 length;

    VKTDocument *textDocument(VKTProject *owner, const QString &name, const QString &html)
    {
        VKTManagedObjectContext *context = stores.project.get();
        const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
        table = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*dom));
        auto *text = VKTDocument::insertInManagedObjectContext(context);
        text->setNumberValue(1);
        text->setName(name);
        text->setRendererType(VKTRendererTypeText);
        text->setProject(owner);
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        medium->setName(name);
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, stores.library.get()));
        text->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
            Platform::KeyedArchiver::archivedDataWithRootObject(
                QVariant::fromValue(Platform::CodingPtr(table)), false),
            QString(), u"public.data"_s, stores.library.get()));
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(text);
        return text;
    }

    bool build()
    {
        if (document)
            return true;
        if (!stores.open())
            return false;
        VKTManagedObjectContext *context = stores.project.get();
        auto *owner = VKTProject::insertInManagedObjectContext(context);
        owner->setName(u"Coding"_s);
        auto *user = VKTUser::insertInManagedObjectContext(context);
        user->setName(u"Editor"_s);
        owner->setCurrentUser(user);
        // As every project has them: coding links through the built-in relations.
        VKTRelation::createDefaultRelationsForManagedObjectContext(context);
        document = textDocument(owner, u"Interview 1"_s, interviewHtml());
        VKTLayer *layer = document->layers().first();
        QList<VKTTag *> tags;
        for (int c = 0; c < codes; ++c) {
            auto *code = VKTTag::insertInManagedObjectContext(context);
            code->setName(u"Code %1"_s.arg(c));
            tags.append(code);
        }
        // Evenly in each paragraph, from its tenth character on (a paragraph and the line break
        // before the next take its length + 1 natural positions).
        const quint64 stride = quint64(paragraphText().size()) + 1;
        const int perParagraph = std::max(1, quotations / Paragraphs);
        const quint64 spacing = 80 / quint64(perParagraph);
        for (int q = 0; q < quotations; ++q) {
            const quint64 location
                = quint64(q / perParagraph) * stride + 10 + quint64(q % perParagraph) * spacing;
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(quint64(q + 1));
            const auto locator = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
                VKTNaturalRangeMake(location, length), *table);
            quotation->setLocatorObject(locator.get());
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context);
            link->setSource(tags.at(q % codes));
            link->setTarget(quotation);
        }
        context->processPendingChanges();
        VKTEditorsUI::install();
        return true;
    }

    VKTTextDocumentEditorArea *makeEditor(VKTDocument *text) const
    {
        const VKTEditorAreas::DocumentEditorMaker *maker
            = VKTEditorAreas::documentEditorMaker(VKTRendererTypeText);
        Platform::Error error;
        return maker
            ? qobject_cast<VKTTextDocumentEditorArea *>((*maker)(text, project.get(), &error))
            : nullptr;
    }
};

// The turns that lay the margin out (again), then the editor's frame.
void followMargin(VKTTextDocumentEditorArea *editor)
{
    VKTMarginView *margin = editor->marginView();
    for (int turn = 0; turn < 2 || margin->updateAnnotationViewsInvocation()->isPending(); ++turn) {
        QCoreApplication::processEvents();
        if (turn > 100)
            break;
    }
    editor->view()->repaint();
}

// The coded document in its editor, shown in a window, in edit mode.
struct CodedDocument
{
    CodedProject coded { 2'000, 50, 20 };
    // Left open with its edit at the end: closing the edit saves it through the project
    // window's pipeline, which this benchmark does not have. The process ends next.
    Platform::Window *window = new Platform::Window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 900, 700));
    VKTTextDocumentEditorArea *editor = nullptr;

    bool open()
    {
        if (!coded.build())
            return false;
        editor = coded.makeEditor(coded.document);
        if (!editor)
            return false;
        window->setContentView(host);
        window->resize(900, 700);
        host->setArea(editor);
        window->show();
        if (!benchPumpUntil([&] { return editor->hasLoadedText(); }))
            return false;
        editor->setContentEditable(true);
        QCoreApplication::processEvents();
        return editor->textView() && editor->marginView();
    }

    // The turns that carry the quotations over the edit and lay the margin out again, then the
    // editor's frame.
    void followEdit() { followMargin(editor); }
};

// The document, never destroyed; its stores' folder is removed when the benchmarks end.
CodedDocument *&codedDocument()
{
    static CodedDocument *document = nullptr;
    return document;
}

// The large coded project, never destroyed; its stores' folder is removed when the benchmarks
// end.
CodedProject *&largeProject()
{
    static CodedProject *project = nullptr;
    return project;
}

CodedProject *builtLargeProject()
{
    if (!largeProject())
        largeProject() = new CodedProject(5'000, 1'000, 15);
    return largeProject()->build() ? largeProject() : nullptr;
}

bool textAndMarginShown(VKTTextDocumentEditorArea *editor)
{
    if (!editor || !benchPumpUntil([&] { return editor->hasLoadedText(); }))
        return false;
    VKTMarginView *margin = editor->marginView();
    if (!margin || editor->currentQuotations().isEmpty())
        return false;
    // Laid out: the first quotation's bar stands in the margin.
    VKTQuotation *first = editor->currentQuotations().first();
    if (!benchPumpUntil([&] { return margin->trackViewForQuotation(first) != nullptr; }))
        return false;
    followMargin(editor);
    return true;
}

void BM_TextEditor_OpenFiveThousandQuotations(benchmark::State &state)
{
    CodedProject *coded = builtLargeProject();
    if (!coded) {
        state.SkipWithError("the coded project was not made");
        return;
    }
    const QByteArray markup = interviewHtml().toUtf8();
    auto *plain = new Platform::WebView;
    plain->resize(800, 600);
    qint64 openTotal = 0;
    qint64 limitTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            ShownEditor shown(coded->makeEditor(coded->document));
            if (!textAndMarginShown(shown.editor)) {
                state.SkipWithError("the text or its margin did not show");
                return;
            }
            const qint64 open = timer.nsecsElapsed();
            state.SetIterationTime(double(open) / 1e9);
            openTotal += open;
        }
        bool finished = false;
        const auto connection = QObject::connect(plain, &Platform::WebView::loadFinished,
                                                 [&](quint64, bool) { finished = true; });
        timer.restart();
        plain->load(markup);
        benchPumpUntil([&] { return finished; });
        limitTotal += timer.nsecsElapsed();
        QObject::disconnect(connection);
    }
    delete plain;
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["open_ms"] = double(openTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(openTotal) / double(limitTotal) : 0.0;
    state.counters["quotations"] = coded->quotations;
    state.counters["codes"] = coded->codes;
    state.counters["goal_ms"] = 1500;
}
BENCHMARK(BM_TextEditor_OpenFiveThousandQuotations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The recording's editor of the transcript: takes the scrolls it is sent.
class OtherEditor : public VKTSynchroListControllerDelegate
{
public:
    OtherEditor(VKTDocument *document, std::shared_ptr<VKTHTMLLookupTable> table)
        : m_document(document)
        , m_table(std::move(table))
    { }
    VKTDocument *synchroListDocument() const override { return m_document; }
    VKTLocatorPtr synchroListLocatorAtStartOfDocument() const override
    {
        return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(VKTNaturalRangeMake(0, 1),
                                                                      *m_table);
    }
    VKTLocatorPtr synchroListLocatorAtEndOfDocument() const override
    {
        return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
            VKTNaturalRangeMake(quint64(m_table->string().size()), 0), *m_table);
    }
    VKTLocatorPtr synchroListCurrentLocator() const override { return nullptr; }
    void selectWithLocator(const VKTLocatorPtr &) override { }
    void scrollToPosition(double, const VKTLocatorPtr &, const VKTLocatorPtr &, bool) override
    {
        ++scrolls;
    }
    void scrollToSynchroListLocator(const VKTLocatorPtr &, bool) override { }
    void attachToSynchroListController(VKTSynchroListController *c) override
    {
        if (m_controller.get() == c)
            return;
        m_controller = c->shared_from_this();
        c->attachDocumentEditor(this);
    }
    void detachFromSynchroListController(VKTSynchroListController *c) override
    {
        if (m_controller.get() != c)
            return;
        const auto keep = m_controller;
        m_controller.reset();
        c->detachDocumentEditor(this);
    }
    bool isSynchroListEditable() const override { return false; }
    void setSynchroListEditable(bool) override { }
    QList<VKTSynchroListEntry *> selectedSynchroListEntries() const override { return {}; }
    void setSelectedSynchroListEntries(const QList<VKTSynchroListEntry *> &) override { }
    VKTSynchroListEntry *highlightedSynchroListEntry() const override { return nullptr; }
    void setHighlightedSynchroListEntry(VKTSynchroListEntry *) override { }

    int scrolls = 0;

private:
    VKTDocument *m_document;
    std::shared_ptr<VKTHTMLLookupTable> m_table;
    std::shared_ptr<VKTSynchroListController> m_controller;
};

void BM_TextEditor_SynchronizedScrollReport(benchmark::State &state)
{
    CodedProject *coded = builtLargeProject();
    if (!coded) {
        state.SkipWithError("the coded project was not made");
        return;
    }
    constexpr int Timestamps = 1'000;
    VKTManagedObjectContext *context = coded->stores.project.get();
    const std::shared_ptr<VKTHTMLLookupTable> table = coded->table;
    VKTDocument *recording
        = coded->textDocument(coded->document->project(), u"Recording"_s, interviewHtml());
    coded->table = table;
    auto *list = VKTSynchroList::insertInManagedObjectContext(context);
    list->setDocuments({ coded->document, recording });
    const quint64 stride = quint64(paragraphText().size()) + 1;
    QList<std::optional<quint64>> positions;
    for (int t = 0; t < Timestamps; ++t) {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(context);
        const auto locator = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
            VKTNaturalRangeMake(quint64(t) * stride + 5, 0), *table);
        entry->setLocator1Object(locator.get());
        entry->setLocator2Object(locator.get());
        entry->setSynchroList(list);
        positions.append(quint64(t) * stride + 5);
    }
    context->processPendingChanges();

    ShownEditor shown(coded->makeEditor(coded->document));
    if (!textAndMarginShown(shown.editor)) {
        state.SkipWithError("the text or its margin did not show");
        return;
    }
    VKTTextDocumentEditorArea *editor = shown.editor;
    OtherEditor other(recording, table);
    const std::shared_ptr<VKTSynchroListController> controller
        = VKTSynchroListController::make(list);
    controller->attachDocumentEditor(editor);
    controller->attachDocumentEditor(&other);
    controller->setSynchronized(true);
    const quint64 textLength = quint64(table->string().size());

    qint64 reportTotal = 0;
    qint64 limitTotal = 0;
    int step = 0;
    for (auto _ : state) {
        const quint64 location = (quint64(step++) * 7919) % textLength;
        editor->textView()->setSelectedRange(VKTNaturalRangeMake(location, 0));
        const int before = other.scrolls;
        QElapsedTimer timer;
        timer.start();
        editor->updateSynchronizedDocumentEditor();
        const qint64 report = timer.nsecsElapsed();
        state.SetIterationTime(double(report) / 1e9);
        reportTotal += report;
        if (other.scrolls == before) {
            state.SkipWithError("the other editor was not scrolled");
            break;
        }
        timer.restart();
        benchmark::DoNotOptimize(
            VKTTextEditorRules::synchronizedScrollPosition(location, positions, 0, textLength));
        limitTotal += timer.nsecsElapsed();
    }
    controller->detachAllEditors();
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["report_ms"] = double(reportTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(reportTotal) / double(limitTotal) : 0.0;
    state.counters["timestamps"] = Timestamps;
    state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_TextEditor_SynchronizedScrollReport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// The resident memory, in MiB, of this process and of every process it started (the web
// engine's), and how many of those are the web engine's, read from /proc.
struct ProcessTreeMemory
{
    double residentMiB = 0;
    int webEngineProcesses = 0;
};

ProcessTreeMemory processTreeMemory()
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, double> resident;
    QHash<qint64, bool> webEngine;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number)
            continue;
        QFile status(u"/proc/%1/status"_s.arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parentOf.insert(pid, line.mid(5).trimmed().toLongLong());
            else if (line.startsWith("VmRSS:"))
                resident.insert(pid, line.mid(6).trimmed().split(' ').first().toDouble() / 1024);
        }
        QFile cmdline(u"/proc/%1/cmdline"_s.arg(pid));
        webEngine.insert(pid,
                         cmdline.open(QIODevice::ReadOnly)
                             && cmdline.readAll().contains("QtWebEngineProcess"));
    }
    const qint64 self = getpid();
    ProcessTreeMemory memory;
    for (auto it = resident.cbegin(); it != resident.cend(); ++it) {
        for (qint64 pid = it.key(); pid > 1; pid = parentOf.value(pid, 0)) {
            if (pid == self) {
                memory.residentMiB += it.value();
                if (webEngine.value(it.key()))
                    ++memory.webEngineProcesses;
                break;
            }
        }
    }
    return memory;
}

// Three editors of the coded document in one window, each with its text shown; the memory they
// add to what the process held before (its own text views already made).
void BM_TextEditor_ThreeEditorsMemory(benchmark::State &state)
{
    CodedProject *coded = builtLargeProject();
    if (!coded) {
        state.SkipWithError("the coded project was not made");
        return;
    }
    ProcessTreeMemory before;
    ProcessTreeMemory after;
    for (auto _ : state) {
        before = processTreeMemory();
        Platform::Window window;
        auto *split = new Platform::View;
        auto *layout = new QHBoxLayout(split);
        QList<QPointer<VKTTextDocumentEditorArea>> editors;
        for (int i = 0; i < 3; ++i) {
            auto *host = new VKTAreaHost(QRect(0, 0, 600, 700), split);
            layout->addWidget(host);
            VKTTextDocumentEditorArea *editor = coded->makeEditor(coded->document);
            if (!editor) {
                state.SkipWithError("no editor");
                return;
            }
            host->setArea(editor);
            editors.append(editor);
        }
        window.setContentView(split);
        window.resize(1800, 700);
        window.show();
        for (const QPointer<VKTTextDocumentEditorArea> &editor : editors) {
            if (!textAndMarginShown(editor)) {
                state.SkipWithError("a text did not show");
                return;
            }
        }
        // The renderers settle after the load.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        after = processTreeMemory();
        for (const QPointer<VKTTextDocumentEditorArea> &editor : editors)
            delete editor.data();
        window.close();
        QCoreApplication::processEvents();
    }
    state.counters["resident_before_MiB"] = before.residentMiB;
    state.counters["resident_with_three_MiB"] = after.residentMiB;
    state.counters["added_MiB"] = after.residentMiB - before.residentMiB;
    state.counters["web_engine_processes_before"] = before.webEngineProcesses;
    state.counters["web_engine_processes_with_three"] = after.webEngineProcesses;
}
BENCHMARK(BM_TextEditor_ThreeEditorsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// An editor of \a coded's document, shown with its text and margin; null, the benchmark
// skipped, when the project was not made or the editor did not show.
std::unique_ptr<ShownEditor> showEditor(CodedProject *coded, benchmark::State &state)
{
    if (!coded) {
        state.SkipWithError("the coded project was not made");
        return nullptr;
    }
    auto shown = std::make_unique<ShownEditor>(coded->makeEditor(coded->document));
    if (!textAndMarginShown(shown->editor)) {
        state.SkipWithError("the text or its margin did not show");
        return nullptr;
    }
    return shown;
}

// What the overlay view draws of an overlay.
QStringList drawnOverlayKeys()
{
    return { u"range"_s, u"fillColor"_s, u"borderColor"_s, u"highlightFillColor"_s,
             u"highlightBorderColor"_s };
}

// The turns until the editor has nothing scheduled: its view update, the margin's labels and
// the overlay view's drawing views.
void settle(VKTTextDocumentEditorArea *editor)
{
    VKTOverlayView *overlayView = editor->textView()->overlayView();
    benchPumpUntil([&] {
        return !editor->updateViewInvocation()->isPending() && !overlayView->isUpdateScheduled()
            && !editor->marginView()->updateAnnotationViewsInvocation()->isPending();
    });
    followMargin(editor);
}

// Whether the text view draws an overlay for \a quotation and the margin has made its label.
bool overlayAndLabelShown(VKTTextDocumentEditorArea *editor, VKTQuotation *quotation)
{
    const std::shared_ptr<VKTTextOverlay> overlay = editor->textOverlayForQuotation(quotation);
    if (!overlay || !editor->textView()->overlays().contains(overlay)
        || editor->textView()->overlayView()->overlayViewsForOverlay(overlay.get()).isEmpty())
        return false;
    VKTMarginView *margin = editor->marginView();
    const VKTMarginView::LabelObjects labels = margin->subAnnotationObjectsForQuotation(quotation);
    return !labels.isEmpty() && margin->viewForEntityAssociation(labels.first()) != nullptr;
}

// Coding a passage selected in the text of 5,000 quotations and 1,000 codes with an existing code,
// the action performed in the project's contexts as the interface's pipeline leaves them. Timed
// from the action's end (its changes processed, the editor told) until the text view draws the
// new quotation's overlay, the margin has made its label and the editor is painted; the new
// quotation is then removed again. Beside it the limit: one event turn and a paint of the same
// editor with nothing changed. Goal: under 50 ms.
void BM_TextEditor_CodingShowsOverlayAndLabel(benchmark::State &state)
{
    CodedProject *coded = builtLargeProject();
    const std::unique_ptr<ShownEditor> shown = showEditor(coded, state);
    if (!shown)
        return;
    VKTTextDocumentEditorArea *editor = shown->editor;
    VKTManagedObjectContext *context = coded->stores.project.get();
    const quint64 stride = quint64(paragraphText().size()) + 1;
    settle(editor);

    qint64 showTotal = 0;
    qint64 limitTotal = 0;
    int step = 0;
    for (auto _ : state) {
        // "It was a" of one of the first paragraphs, ahead of their quotations, in view.
        editor->textView()->setSelectedRange(VKTNaturalRangeMake(quint64(step++ % 3) * stride, 8));
        QCoreApplication::processEvents();
        if (!editor->hasTemporarySelection()) {
            state.SkipWithError("no passage selected");
            break;
        }
        const auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
            editor->selectedLayer(), QList<VKTLocatorPtr> { editor->temporarySelectionLocator() },
            QStringList { u"Code 7"_s });
        VKTActionContext actionContext;
        actionContext.setLibraryContext(coded->stores.library);
        actionContext.setProjectContext(coded->stores.project);
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = actionContext.performAction(action); });
        if (!result || !result->isSuccess()) {
            state.SkipWithError("the coding failed");
            break;
        }
        actionContext.finishSuccessfully(true);
        context->processPendingChanges();
        const QList<VKTQuotation *> created = action->quotations();
        if (created.size() != 1) {
            state.SkipWithError("no quotation made");
            break;
        }
        VKTQuotation *quotation = created.first();

        QElapsedTimer timer;
        timer.start();
        // What the coding command does once the action is done.
        editor->setSelectedQuotations(created);
        const bool shownInTime
            = benchPumpUntil([&] { return overlayAndLabelShown(editor, quotation); });
        editor->view()->repaint();
        const qint64 show = timer.nsecsElapsed();
        if (!shownInTime) {
            state.SkipWithError("the overlay or the label did not show");
            break;
        }
        state.SetIterationTime(double(show) / 1e9);
        showTotal += show;

        context->deleteObject(quotation);
        context->processPendingChanges();
        settle(editor);

        timer.restart();
        QCoreApplication::processEvents();
        editor->view()->repaint();
        limitTotal += timer.nsecsElapsed();
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ms"] = double(showTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(showTotal) / double(limitTotal) : 0.0;
    state.counters["quotations"] = double(editor->currentQuotations().size());
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_TextEditor_CodingShowsOverlayAndLabel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The coded project of 1,000 quotations, never destroyed; its stores' folder is removed when the
// benchmarks end.
CodedProject *&thousandProject()
{
    static CodedProject *project = nullptr;
    return project;
}

// The view update over 1,000 quotations, all shown: with nothing changed (argument 0) and with
// one quotation moved before each update (argument 1). Counted: the overlays whose drawn
// properties changed and the updates that handed the text view a new list (goal: 0 and 0 without
// a change, 1 and 0 with one). Beside the time the limit: the pass over the quotations that
// reads each one's passage, which every update makes.
void BM_TextEditor_UpdateViewThousandQuotations(benchmark::State &state)
{
    const bool changeOne = state.range(0) != 0;
    if (!thousandProject())
        thousandProject() = new CodedProject(1'000, 100, 15);
    CodedProject *coded = thousandProject()->build() ? thousandProject() : nullptr;
    const std::unique_ptr<ShownEditor> shown = showEditor(coded, state);
    if (!shown)
        return;
    VKTTextDocumentEditorArea *editor = shown->editor;
    editor->setShowOnlySelectedQuotations(false);
    editor->updateView();
    settle(editor);
    const VKTOverlayList overlays = editor->textView()->overlays();
    if (overlays.size() != coded->quotations) {
        state.SkipWithError("not every quotation is shown");
        return;
    }
    VKTManagedObjectContext *context = coded->stores.project.get();
    const QList<VKTQuotation *> quotations = editor->currentQuotations();

    qint64 updateTotal = 0;
    qint64 limitTotal = 0;
    qsizetype changedTotal = 0;
    int handed = 0;
    int step = 0;
    for (auto _ : state) {
        KeyValueChangeCounter counter(overlays, drawnOverlayKeys());
        if (changeOne) {
            VKTQuotation *quotation = quotations.at((step * 389) % quotations.size());
            const auto *locator = dynamic_cast<const VKTTextLocator *>(
                editor->locatorForQuotation(quotation).get());
            const VKTNaturalRange range = locator->naturalRange();
            quotation->setLocatorObject(
                VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
                    VKTNaturalRangeMake(range.location,
                                        step % 2 == 0 ? range.length - 1 : range.length + 1),
                    *coded->table)
                    .get());
            context->processPendingChanges();
        }
        ++step;
        QElapsedTimer timer;
        timer.start();
        editor->updateView();
        const qint64 update = timer.nsecsElapsed();
        state.SetIterationTime(double(update) / 1e9);
        updateTotal += update;
        changedTotal += counter.changedObjects();
        if (editor->textView()->overlays() != overlays)
            ++handed;

        timer.restart();
        quint64 sum = 0;
        for (VKTQuotation *quotation : quotations) {
            if (const auto *locator = dynamic_cast<const VKTTextLocator *>(
                    editor->locatorForQuotation(quotation).get()))
                sum += locator->naturalRange().length;
        }
        benchmark::DoNotOptimize(sum);
        limitTotal += timer.nsecsElapsed();
        settle(editor);
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["update_ms"] = double(updateTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(updateTotal) / double(limitTotal) : 0.0;
    state.counters["changed_overlays"] = double(changedTotal) / iterations;
    state.counters["lists_handed"] = double(handed) / iterations;
    state.counters["quotations"] = double(quotations.size());
}
BENCHMARK(BM_TextEditor_UpdateViewThousandQuotations)
    ->ArgName("one_changed")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// Last: its edit stays open, and only the end of the process closes it.
void BM_TextEditor_KeystrokeAmongTwoThousandQuotations(benchmark::State &state)
{
    if (!codedDocument())
        codedDocument() = new CodedDocument;
    CodedDocument &coded = *codedDocument();
    if (!coded.open()) {
        state.SkipWithError("the coded document did not open in its editor");
        return;
    }
    VKTTextView *view = coded.editor->textView();
    view->setSelectedRange(VKTNaturalRangeMake(2, 0));
    qint64 keystrokeTotal = 0;
    qint64 limitTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view->insertText(u"x"_s, { Platform::NotFound, 0 });
        coded.followEdit();
        const qint64 keystroke = timer.nsecsElapsed();
        state.SetIterationTime(double(keystroke) / 1e9);
        timer.restart();
        view->textWebView()->renewLookupTableWithCompletion(nullptr, nullptr);
        limitTotal += timer.nsecsElapsed();
        keystrokeTotal += keystroke;
    }
    if (view->selectedRange().location == 2)
        state.SkipWithError("nothing was typed");
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["keystroke_ms"] = double(keystrokeTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(keystrokeTotal) / double(limitTotal) : 0.0;
    state.counters["quotations"] = double(coded.editor->currentQuotations().size());
    state.counters["goal_ms"] = 30;
}
BENCHMARK(BM_TextEditor_KeystrokeAmongTwoThousandQuotations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    return runWebViewBenchmarks(argc, argv, u"text-editor-ui-bench"_s, [] {
        if (CodedDocument *coded = codedDocument())
            QDir(coded->coded.stores.folder.path()).removeRecursively();
        if (CodedProject *large = largeProject())
            QDir(large->stores.folder.path()).removeRecursively();
        if (CodedProject *thousand = thousandProject())
            QDir(thousand->stores.folder.path()).removeRecursively();
    });
}
