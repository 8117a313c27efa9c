// The project window, offscreen: its window and default area tree (the placeholders of the panes
// that have not come) up to the first paint, beside a plain window of the same size painted once
// ("plain_window_ms"); and, over the project of realistic size (BenchProjectContents.h: 1,000
// documents, 100,000 quotations, 5,000 codes), a saved layout of 20 open editors in two tab
// areas restored up to the first paint, beside the 20 look-ups of the documents by UUID alone
// ("lookups_ms"). The editors are plain areas made by a registered maker.

#include "BenchProjectContents.h"
#include "BenchProjectStores.h"

#include "Areas/VKTArea.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A project controller built with a null first argument and 0, so it brings no store of its own
// here: the layout benchmark hands the store's context to the window controller instead.
class BenchProject : public VKTWindowedProjectController
{
public:
    BenchProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// Stands in for a real document editor: it answers the document it was made for, as
// VKTDocumentEditor asks, and shows an empty view, so the times hold the cost of areas and tabs,
// not of laying out text.
class BenchEditor : public VKTArea, public VKTDocumentEditor
{
public:
    explicit BenchEditor(VKTDocument *document)
        : m_document(document)
    {
        setActivatable(true);
        setCloseable(true);
        setTitle(u"Document"_s);
    }
    VKTDocument *document() const override { return m_document; }

protected:
    void loadView() override { setView(new Platform::View); }

private:
    // Borrowed: the editor never deletes it, so the document's context has to outlive the editor.
    VKTDocument *m_document;
};

// Both benchmarks call this first, so that the maker is registered before a window controller is
// made or a layout restored.
void installEditors()
{
    VKTProjectWindowController::install();
    // The maker is registered for the text renderer type alone, which is why the layout benchmark
    // gives its documents that type.
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypeText,
        [](VKTDocument *document, VKTWindowedProjectController *, Platform::Error *) -> VKTArea * {
            return new BenchEditor(document);
        });
}

// Answers milliseconds. The grab renders the widget at once, so the paint falls within the
// measured time without a turn of the event loop.
double paintOnce(QWidget *window)
{
    QElapsedTimer timer;
    timer.start();
    window->show();
    (void)window->grab();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ProjectWindowToFirstPaint(benchmark::State &state)
{
    installEditors();
    auto project = std::make_shared<BenchProject>();
    double plain = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        VKTProjectWindowControlling *controller = project->createProjectWindowController();
        controller->showWindow(nullptr);
        (void)controller->window()->grab();
        // The library takes manual times in seconds: 45,000,000 ns become 0.045, reported as 45
        // ms.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        Platform::Window plainWindow;
        // Painting cost grows with the area, so the comparison holds only at equal size.
        plainWindow.resize(controller->window()->size());
        plain = paintOnce(&plainWindow);
        project->setWindowControllers({});
        controller->window()->closeWindow();
        // Events posted by the closing run here, untimed, or they would land in the next round's
        // time.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["limit_ms"] = 100;
    // The plain time of the last round, not a mean over the rounds.
    state.counters["plain_window_ms"] = plain;
    project->setWindowControllers({});
}
BENCHMARK(BM_ProjectWindowToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LayoutOfTwentyEditorsToFirstPaint(benchmark::State &state)
{
    installEditors();
    BenchProjectStores stores;
    if (!stores.open()) {
        state.SkipWithError("stores");
        return;
    }
    fillBenchProject(stores.project.get());
    QList<VKTDocument *> documents;
    Platform::Error error;
    // Each document found gets the text type, but only the first 20 are kept for the layout and
    // the look-ups.
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *stores.project, u"Document"_s, {}, {}, &error)) {
        auto *document = static_cast<VKTDocument *>(object);
        document->setRendererType(VKTRendererTypeText);
        if (documents.size() < 20)
            documents.append(document);
    }
    stores.project->save(&error);
    QVariantList first, second;
    // Indexes 0 to 9 go to the first tab area and 10 to 19 to the second; with 12 documents the
    // second would hold two.
    for (qsizetype i = 0; i < documents.size(); ++i)
        (i < 10 ? first : second)
            .append(QVariantMap {
                { u"Type"_s, u"DocumentEditor"_s },
                { u"DocumentID"_s,
                  documents.at(i)->UUID().toString(QUuid::WithoutBraces).toUpper() } });
    const QVariantMap layout {
        { u"PrimaryArea"_s,
          QVariantMap {
              { u"Type"_s, u"Split"_s },
              { u"Vertical"_s, false },
              { u"Children"_s,
                QVariantList {
                    QVariantMap { { u"Type"_s, u"Tab"_s }, { u"Children"_s, first } },
                    QVariantMap { { u"Type"_s, u"Tab"_s }, { u"Children"_s, second } } } } } }
    };
    auto project = std::make_shared<BenchProject>();
    double lookups = 0;
    qsizetype restored = 0;
    for (auto _ : state) {
        auto *controller
            = dynamic_cast<VKTProjectWindowController *>(project->createProjectWindowController());
        controller->setManagedObjectContext(stores.project);
        // Asked for before the timer starts, so that a window made on first request is not counted
        // as restoring.
        controller->window();
        QElapsedTimer timer;
        timer.start();
        controller->restoreStateWithData(layout);
        controller->showWindow(nullptr);
        (void)controller->window()->grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        // Counted after the clock is read; an "editors" value other than 20 shows that the layout
        // was not restored as described.
        restored = controller->allDocumentEditorAreas().size();
        QElapsedTimer lookupTimer;
        lookupTimer.start();
        // The look-ups match the UUID's 16 bytes, while the layout names it in upper-case text.
        // DoNotOptimize keeps the compiler from dropping the unused results.
        for (VKTDocument *document : std::as_const(documents))
            benchmark::DoNotOptimize(Platform::ObjectStoreConvenience::findFirstByAttribute(
                *stores.project, u"Document"_s, u"uuidData"_s, document->UUID().toRfc4122(),
                &error));
        lookups = double(lookupTimer.nsecsElapsed()) / 1e6;
        project->setWindowControllers({});
        controller->window()->closeWindow();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["editors"] = double(restored);
    state.counters["lookups_ms"] = lookups;
}
BENCHMARK(BM_LayoutOfTwentyEditorsToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
