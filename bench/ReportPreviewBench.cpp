// The report options window's preview of 1,000 quotations (ten documents, each quotation coded
// once): from the request to the web view's loadFinished, beside the web view loading the same
// generated page and pictures alone. Offscreen.

#include "BenchHeadlessProject.h"
#include "BenchWebViewMain.h"

#include "Exports/Reports/VKTReportOptionTree.h"
#include "Exports/VKTHierarchicalReportGenerator.h"
#include "ExportsUI/VKTReportOptionsPreviewWindowController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/WebView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The fill starts a new document at every hundredth quotation, so this value also sets the number
// of documents: 1,000 gives ten.
constexpr int quotationCount = 1000;

// The single owner of the project. A function-local static behind an accessor lets reportProject
// fill it on first use and main's callback empty it, instead of leaving the project to static
// destruction after main has returned.
std::unique_ptr<BenchHeadlessProject> &projectSlot()
{
    static std::unique_ptr<BenchHeadlessProject> project;
    return project;
}

// Builds the project on the first call and hands out the same one afterwards. The caller must
// check its controller before use, as BM_ReportPreview does.
BenchHeadlessProject &reportProject()
{
    std::unique_ptr<BenchHeadlessProject> &project = projectSlot();
    if (!project)
        project = std::make_unique<BenchHeadlessProject>(
            u"report-preview-bench"_s, u"Reports"_s, [](Platform::ManagedObjectContext &store) {
                // An unchecked cast: the store handed to the fill must really be a
                // VKTManagedObjectContext.
                auto *context = static_cast<VKTManagedObjectContext *>(&store);
                // Must come before the loop, which looks up the tag-quotation relation for each
                // link it makes.
                VKTRelation::createDefaultRelationsForManagedObjectContext(context, nullptr);
                QList<VKTTag *> codes;
                for (int i = 0; i < 20; ++i) {
                    auto *code = VKTTag::insertInManagedObjectContext(context);
                    code->setName(u"Code %1"_s.arg(i + 1));
                    codes.append(code);
                }
                VKTLayer *layer = nullptr;
                for (int q = 0; q < quotationCount; ++q) {
                    // True at q = 0, so the layer is set before the first quotation takes it. At q
                    // = 100 "Interview 2" begins, while the quotation numbers run on from 101
                    // instead of starting again.
                    if (q % 100 == 0) {
                        auto *document = VKTDocument::insertInManagedObjectContext(context);
                        document->setName(u"Interview %1"_s.arg(q / 100 + 1));
                        document->setNumberValue(quint64(q / 100 + 1));
                        layer = VKTLayer::insertInManagedObjectContext(context);
                        layer->setDocument(document);
                    }
                    auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
                    quotation->setLayer(layer);
                    quotation->setNumberValue(quint64(q + 1));
                    quotation->setName(u"A passage of the interview, number %1"_s.arg(q + 1));
                    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context);
                    link->setRelation(
                        VKTRelation::tagQuotationRelationForManagedObjectContext(context));
                    // Hands the 20 codes out in turn: quotations 1, 21 and 41 get "Code 1", and
                    // each code ends up with 50 of the 1,000.
                    link->setSource(codes.at(q % codes.size()));
                    link->setTarget(quotation);
                }
            });
    return *project;
}

// The window over every quotation, with every detail of a quotation ticked.
std::shared_ptr<VKTReportOptionsPreviewWindowController> openWindow(BenchHeadlessProject &project)
{
    VKTReportOptionsRequest request;
    request.projectController = project.controller;
    // Gives a null pointer if the controller's context is of another class.
    request.managedObjectContext = std::dynamic_pointer_cast<VKTManagedObjectContext>(
        project.controller->managedObjectContext());
    request.entityResultType = VKTResultTypeWithEntityType(6);
    request.name = u"Reports - Quotations"_s;
    auto window = std::make_shared<VKTReportOptionsPreviewWindowController>();
    window->setRequest(request);
    window->window()->resize(1000, 700);
    window->window()->show();
    for (const auto &option : window->optionTree()->entityOption()->options())
        window->selectOption(option.get(), true);
    return window;
}

// Seconds from the request to the page shown; negative when it was not shown.
double previewSeconds(VKTReportOptionsPreviewWindowController &window)
{
    // Both flags are locals that the handlers below capture by reference, so neither connection
    // may outlive this call.
    bool shown = false;
    bool failed = false;
    // Connected before the request is made, so that a signal sent while generatePreviewNow still
    // runs is not missed.
    const auto onShown = QObject::connect(
        &window, &VKTReportOptionsPreviewWindowController::previewShown, [&] { shown = true; });
    const auto onFailed = QObject::connect(
        &window, &VKTReportOptionsPreviewWindowController::previewFailed, [&] { failed = true; });
    QElapsedTimer timer;
    timer.start();
    window.generatePreviewNow();
    // Waiting for either signal lets a failed preview end at once instead of using up the 300
    // seconds.
    const bool ended = Platform::WebView::waitUntil([&] { return shown || failed; }, 300s);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The window is used again for the next round. A handler left connected would then write to
    // flags that no longer exist.
    QObject::disconnect(onShown);
    QObject::disconnect(onFailed);
    return ended && shown ? seconds : -1;
}

// Seconds the web view takes to load \a markup with \a pictures; negative when it did not.
double loadSeconds(Platform::WebView &view, const QByteArray &markup,
                   const QHash<QString, QByteArray> &pictures)
{
    bool loaded = false;
    QElapsedTimer timer;
    timer.start();
    view.load(markup, pictures);
    // Identifies the load just started, so that a loadFinished belonging to an earlier one, such
    // as the preview's own, does not stop the clock.
    const quint64 generation = view.loadGeneration();
    const auto connection
        = QObject::connect(&view, &Platform::WebView::loadFinished, [&](quint64 finished, bool) {
              // Once set, the flag stays set, even if a signal with another generation follows.
              loaded = loaded || finished == generation;
          });
    const bool ended = Platform::WebView::waitUntil([&] { return loaded; }, 300s);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    return ended ? seconds : -1;
}

// After the warming run, each round makes a preview, reads the resulting page back from the
// window's generator and loads it again in the same web view. A failure at any stage marks the
// benchmark as skipped and returns before a counter is set.
void BM_ReportPreview(benchmark::State &state)
{
    BenchHeadlessProject &project = reportProject();
    if (!project.controller) {
        state.SkipWithError("the project did not open");
        return;
    }
    const std::shared_ptr<VKTReportOptionsPreviewWindowController> window = openWindow(project);
    // A first run warms the engine and the store.
    if (previewSeconds(*window) < 0) {
        state.SkipWithError("the preview was not shown");
        return;
    }
    // This and the limit are sums of seconds over all rounds, turned into means only after the
    // loop.
    double figure = 0;
    double limit = 0;
    qsizetype pageBytes = 0;
    // Reading the page and its pictures for the web view, a part of the figure.
    double pageSeconds = 0;
    qsizetype pictureCount = 0;
    int rounds = 0;
    for (auto _ : state) {
        const double preview = previewSeconds(*window);
        QByteArray markup;
        QHash<QString, QByteArray> pictures;
        QElapsedTimer pageTimer;
        // Started ahead of the condition because reportPage runs inside it, and only when the
        // preview was shown and a generator exists.
        pageTimer.start();
        if (preview < 0 || !window->generator()
            || !VKTReportOptionsPreviewWindowController::reportPage(*window->generator(), &markup,
                                                                    &pictures)) {
            state.SkipWithError("the preview was not shown");
            return;
        }
        pageSeconds += double(pageTimer.nsecsElapsed()) / 1e9;
        pictureCount = pictures.size();
        // The same page and pictures, loaded by the same web view alone.
        const double alone = loadSeconds(*window->webView(), markup, pictures);
        if (alone < 0) {
            state.SkipWithError("the page did not load");
            return;
        }
        // Only the preview counts as the iteration's time; reading the page and loading it alone
        // stay out of it.
        state.SetIterationTime(preview);
        pageBytes = markup.size();
        figure += preview;
        limit += alone;
        ++rounds;
    }
    // The means below divide by the number of rounds.
    if (rounds == 0)
        return;
    state.counters["preview_ms"] = figure / rounds * 1000;
    state.counters["load_alone_ms"] = limit / rounds * 1000;
    // Both sums cover the same rounds, so their quotient needs no division by the count: 3 s of
    // previews over 2 s of loads gives 1.5.
    state.counters["ratio"] = limit > 0 ? figure / limit : 0;
    state.counters["quotations"] = quotationCount;
    state.counters["page_kb"] = double(pageBytes) / 1024;
    state.counters["page_read_ms"] = pageSeconds / rounds * 1000;
    state.counters["pictures"] = double(pictureCount);
    window->window()->orderOut();
}
// UseManualTime makes the benchmark report the time passed to SetIterationTime. With the warming
// run, five iterations mean six previews.
BENCHMARK(BM_ReportPreview)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The callback destroys the project through its slot; if none was made, the reset does
    // nothing.
    return runWebViewBenchmarks(argc, argv, u"report-preview-bench"_s,
                                [] { projectSlot().reset(); });
}
