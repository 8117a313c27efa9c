// Typing in the text document editor, offscreen: a coded document of 100,000 characters (1,000
// paragraphs) with 2,000 quotations, each coded, shown in the editor in edit mode beside its
// margin. One character typed in the first paragraph, ahead of every quotation, timed from the
// key's text until the editor has carried every quotation over the edit, the margin has laid
// out its bars again and both are painted (the page's own painting runs in the web engine's
// process and is not waited for). Beside it the limit: the renewal of the text's lookup table
// alone, which every keystroke makes. Goal: under 30 ms.

#include "BenchHome.h"
#include "BenchProjectStores.h"

#include "Areas/VKTAreaHost.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Paragraphs = 1'000;
constexpr int Quotations = 2'000; // two in each paragraph
constexpr int Codes = 50;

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

class Project : public VKTWindowedProjectController
{
public:
    Project()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

bool pumpUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// The coded document in its editor, shown in a window, in edit mode.
struct CodedDocument
{
    BenchProjectStores stores;
    std::shared_ptr<Project> project = std::make_shared<Project>();
    // Left open with its edit at the end: closing the edit saves it through the project
    // window's pipeline, which this benchmark does not have. The process ends next.
    Platform::Window *window = new Platform::Window;
    VKTAreaHost *host = new VKTAreaHost(QRect(0, 0, 900, 700));
    VKTTextDocumentEditorArea *editor = nullptr;

    bool open()
    {
        if (!stores.open())
            return false;
        VKTManagedObjectContext *context = stores.project.get();
        auto *owner = VKTProject::insertInManagedObjectContext(context);
        owner->setName(u"Typing"_s);
        auto *user = VKTUser::insertInManagedObjectContext(context);
        user->setName(u"Editor"_s);
        owner->setCurrentUser(user);

        const QString html = interviewHtml();
        const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
        const auto table = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*dom));
        auto *document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(1);
        document->setName(u"Interview 1"_s);
        document->setRendererType(VKTRendererTypeText);
        document->setProject(owner);
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        medium->setName(document->name());
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, stores.library.get()));
        document->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context);
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
            Platform::KeyedArchiver::archivedDataWithRootObject(
                QVariant::fromValue(Platform::CodingPtr(table)), false),
            QString(), u"public.data"_s, stores.library.get()));
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        QList<VKTTag *> codes;
        for (int c = 0; c < Codes; ++c) {
            auto *code = VKTTag::insertInManagedObjectContext(context);
            code->setName(u"Code %1"_s.arg(c));
            codes.append(code);
        }
        // Two quotations of 20 characters in each paragraph (a paragraph and the line break
        // before the next take its length + 1 natural positions).
        const quint64 stride = quint64(paragraphText().size()) + 1;
        for (int q = 0; q < Quotations; ++q) {
            const quint64 location = quint64(q / 2) * stride + (q % 2 ? 50 : 10);
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(quint64(q + 1));
            const auto locator = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
                VKTNaturalRangeMake(location, 20), *table);
            quotation->setLocatorObject(locator.get());
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context);
            link->setSource(codes.at(q % Codes));
            link->setTarget(quotation);
        }
        context->processPendingChanges();

        VKTEditorsUI::install();
        const VKTEditorAreas::DocumentEditorMaker *maker
            = VKTEditorAreas::documentEditorMaker(VKTRendererTypeText);
        Platform::Error error;
        editor = maker
            ? qobject_cast<VKTTextDocumentEditorArea *>((*maker)(document, project.get(), &error))
            : nullptr;
        if (!editor)
            return false;
        window->setContentView(host);
        window->resize(900, 700);
        host->setArea(editor);
        window->show();
        if (!pumpUntil([&] { return editor->hasLoadedText(); }))
            return false;
        editor->setContentEditable(true);
        QCoreApplication::processEvents();
        return editor->textView() && editor->marginView();
    }

    // The turns that carry the quotations over the edit and lay the margin out again, then the
    // editor's frame.
    void followEdit()
    {
        VKTMarginView *margin = editor->marginView();
        for (int turn = 0; turn < 2 || margin->updateAnnotationViewsInvocation()->isPending();
             ++turn) {
            QCoreApplication::processEvents();
            if (turn > 100)
                break;
        }
        editor->view()->repaint();
    }
};

// The document, never destroyed; its stores' folder is removed when the benchmarks end.
CodedDocument *&codedDocument()
{
    static CodedDocument *document = nullptr;
    return document;
}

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
    useThrowawayHome(u"text-editor-ui-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (CodedDocument *coded = codedDocument())
        QDir(coded->stores.folder.path()).removeRecursively();
    return 0;
}
