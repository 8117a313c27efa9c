// One rename in a code list of 1,000 and 10,000 codes: the time from the save until the list
// shows the new order and has ended its load (the list's controller takes the change on the next
// pass of the event loop), beside the limit: the same rename reported by a bare fetched-results
// controller over the same context, synchronously, with no table.

#include "BenchHeadlessProject.h"

#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Interface/VKTFetchedResultsController.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

class CodeListProject : public BenchHeadlessProject
{
public:
    explicit CodeListProject(int codes)
        : BenchHeadlessProject(u"entity-lists-ui-bench"_s, u"Codes"_s,
                               [codes](Platform::ManagedObjectContext &context) {
                                   for (int i = 0; i < codes; ++i)
                                       VKTTag::insertInManagedObjectContext(&context)->setName(
                                           u"Code %1"_s.arg(i));
                               })
    { }
};

CodeListProject &projectOf(int codes)
{
    static std::map<int, std::unique_ptr<CodeListProject>> projects;
    auto &project = projects[codes];
    if (!project)
        project = std::make_unique<CodeListProject>(codes);
    return *project;
}

VKTTag *firstTag(VKTProjectController &controller)
{
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *controller.managedObjectContext(), VKTTag::entityName())) {
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            return tag;
    }
    return nullptr;
}

void BM_RenameRefreshesTheList(benchmark::State &state)
{
    CodeListProject &project = projectOf(int(state.range(0)));
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    window.setContentView(host);
    window.resize(600, 400);
    auto *area = new VKTEntitiesArea({ 8, 0, 0, 0 }, project.controller.get(), 0, false, false, {});
    host->setArea(area);
    window.show();
    while (!area->viewInstalled() || area->isLoadingEntities())
        QCoreApplication::processEvents();
    VKTTag *tag = firstTag(*project.controller);
    int round = 0;
    for (auto _ : state) {
        tag->setName(u"Renamed %1"_s.arg(++round));
        context->processPendingChanges();
        while (area->isLoadingEntities())
            QCoreApplication::processEvents();
    }
    host->setArea(nullptr);
}
BENCHMARK(BM_RenameRefreshesTheList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RenameRefreshesTheListLimit(benchmark::State &state)
{
    CodeListProject &project = projectOf(int(state.range(0)));
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    Platform::FetchRequest request;
    request.entityName = VKTTag::entityName();
    request.sortDescriptors = { Platform::SortDescriptor(
        u"name"_s, true, Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) };
    VKTFetchedResultsController controller(request, context);
    class Counting : public VKTFetchedResultsControllerDelegate
    {
    public:
        void controllerDidChangeContent(VKTFetchedResultsController *) override { ++reports; }
        int reports = 0;
    } delegate;
    controller.setDelegate(&delegate);
    controller.performFetchWithError();
    VKTTag *tag = firstTag(*project.controller);
    int round = 0;
    for (auto _ : state) {
        tag->setName(u"Bare %1"_s.arg(++round));
        context->processPendingChanges();
    }
    controller.setDelegate(nullptr);
}
BENCHMARK(BM_RenameRefreshesTheListLimit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/entity-lists-ui-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
