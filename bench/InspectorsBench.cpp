// The inspector column over the project of realistic size (BenchProjectContents.h: 5,000 codes,
// 100,000 quotations, 200,000 codings, saved), offscreen:
// - selecting all 100,000 quotations up to "100000 Selected Objects", beside one set of the
//   same 100,000 object pointers built alone ("plain_set_ms", what the count itself costs);
// - selecting one quotation up to every pane filled and laid out (the plain comment editor, no
//   web page), beside the same quotation's values the panes show read alone ("reads_ms").
// The goal of both is under 20 ms ("limit_ms").

#include "BenchProjectContents.h"
#include "BenchProjectStores.h"

#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTInspector.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

class BenchProject : public VKTWindowedProjectController
{
public:
    BenchProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

struct Column
{
    BenchProjectStores stores;
    std::shared_ptr<BenchProject> project = std::make_shared<BenchProject>();
    std::unique_ptr<Platform::Window> window;
    VKTAttributesInspectorArea *area = nullptr;
    QList<Platform::ManagedObject *> quotations;

    bool open()
    {
        if (!stores.open())
            return false;
        fillBenchProject(stores.project.get());
        Platform::Error error;
        if (!stores.project->save(&error))
            return false;
        quotations = Platform::ObjectStoreConvenience::findAll(*stores.project, u"Quotation"_s, {},
                                                               {}, &error);
        window = std::make_unique<Platform::Window>();
        window->resize(300, 800);
        auto *content = new Platform::View;
        window->setContentView(content);
        area = new VKTAttributesInspectorArea(project.get());
        area->setUseActiveSelection(false);
        content->addSubview(area->view());
        area->view()->setFrame(Platform::Rect(0, 0, 300, 800));
        window->show();
        QCoreApplication::processEvents();
        return true;
    }
    ~Column()
    {
        if (area) {
            area->view()->removeFromSuperview();
            delete area;
        }
    }
    // Shows \a selection and brings the column up to date at once.
    double show(const VKTSelectionList &selection)
    {
        QElapsedTimer timer;
        timer.start();
        area->setSelection(selection);
        area->updateInspectedObjects();
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

void BM_SelectingAllQuotations(benchmark::State &state)
{
    Column column;
    if (!column.open()) {
        state.SkipWithError("stores");
        return;
    }
    VKTSelectionList all;
    all.reserve(column.quotations.size());
    for (Platform::ManagedObject *quotation : std::as_const(column.quotations))
        all.append(VKTSelectedObject(static_cast<Platform::Object *>(quotation)));
    double plainSet = 0;
    for (auto _ : state) {
        state.PauseTiming();
        column.show({});
        state.ResumeTiming();
        state.SetIterationTime(column.show(all) / 1e3);
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        QSet<const Platform::Object *> set;
        set.reserve(all.size());
        for (const VKTSelectedObject &element : std::as_const(all))
            set.insert(element.object());
        benchmark::DoNotOptimize(set);
        plainSet = double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    if (column.area->placeholderView()->string() != u"%1 Selected Objects"_s.arg(all.size()))
        state.SkipWithError("the count is not shown");
    state.counters["objects"] = double(all.size());
    state.counters["plain_set_ms"] = plainSet;
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_SelectingAllQuotations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_SelectingOneQuotation(benchmark::State &state)
{
    Column column;
    if (!column.open() || column.quotations.size() < 2) {
        state.SkipWithError("stores");
        return;
    }
    qsizetype next = 0;
    double reads = 0;
    for (auto _ : state) {
        Platform::ManagedObject *quotation
            = column.quotations.at(next++ % column.quotations.size());
        state.SetIterationTime(
            column.show({ VKTSelectedObject(static_cast<Platform::Object *>(quotation)) }) / 1e3);
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        for (const QString &key : { u"creationDate"_s, u"modificationDate"_s })
            benchmark::DoNotOptimize(quotation->valueForKey(key));
        for (const QString &path : { u"creatingUser.name"_s, u"modifyingUser.name"_s })
            benchmark::DoNotOptimize(quotation->valueForKeyPath(path));
        benchmark::DoNotOptimize(static_cast<VKTEntity *>(quotation)->currentComment());
        reads = double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    if (column.area->visibleInspectors().isEmpty())
        state.SkipWithError("no pane shows");
    state.counters["panes"] = double(column.area->visibleInspectors().size());
    state.counters["reads_ms"] = reads;
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_SelectingOneQuotation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
