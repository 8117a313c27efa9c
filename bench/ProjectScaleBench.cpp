// A project of research scale (bench/BenchScaleProject.h: 1,000 documents, 100,000
// quotations, 5,000 codes, 200,000 links) in a headless library, opened through the project
// controller with its query context: what one coding, 10,000 codings, an opening and a save
// cost, each beside the limit the same run measures with plain SQLite on a copy of the store
// (one transaction, prepared statements, the store's own pragmas) and plain file copies
// (copy_file_range, fsync). The counter "ratio" is the figure divided by its limit.

#include "BenchRawStore.h"
#include "BenchScaleProject.h"

#include "Actions/VKTAction.h"
#include "Actions/VKTActionContext.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

double seconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e9;
}

using namespace BenchRawStore;

class LinkAction : public VKTProjectAction
{
public:
    explicit LinkAction(int links)
        : m_links(links)
    { }
    VKTActionResultPtr performWithContext(VKTActionContext &context) override
    {
        Platform::ManagedObjectContext &project = *context.projectContext();
        Platform::FetchRequest codes(VKTTag::entityName());
        codes.fetchLimit = 1;
        Platform::FetchRequest quotations(VKTQuotation::entityName());
        quotations.fetchLimit = m_links;
        const auto code = project.fetch(codes);
        const auto targets = project.fetch(quotations);
        if (!code || code->isEmpty() || !targets)
            return VKTActionResult::failureWithError(Platform::Error());
        auto *tag = static_cast<VKTTag *>(code->first());
        for (Platform::ManagedObject *target : *targets) {
            auto *link = VKTTagQuotationLink::insertInManagedObjectContext(&project);
            link->setSource(tag);
            link->setTarget(static_cast<VKTQuotation *>(target));
        }
        context.setUndoActionName(u"Code"_s);
        return VKTActionResult::success();
    }
    QString className() const override { return u"VKTScaleBenchLinkAction"_s; }

private:
    int m_links;
};

// Turns the main run loop until the project's query context is valid again.
void waitUntilValid(const std::shared_ptr<VKTProjectController> &controller)
{
    const auto context = controller->managedObjectContext();
    const auto query = VKTComputationQueries::queryContext(context.get());
    QElapsedTimer waited;
    waited.start();
    while (!query->isValid() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// One action of \a links codings through the pipeline, to its end with autosave and the query
// context valid again, then its undo (autosaved, valid again); the limit is the same rows
// inserted raw plus one update.
void runCodings(benchmark::State &state, int links)
{
    ScaleProject &project = ScaleProject::shared();
    const auto controller = openScaleProject(state);
    if (!controller)
        return;
    // The opening's background check is not what is measured.
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    qint64 actionTotal = 0;
    qint64 undoTotal = 0;
    qint64 limitTotal = 0;
    qint64 beforeSaveTotal = 0;
    qint64 pipelineTotal = 0;
    for (auto _ : state) {
        const auto action = std::make_shared<LinkAction>(links);
        QElapsedTimer timer;
        qint64 saveStarted = 0;
        const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTManagedObjectWillSaveNotification, controller.get(),
            [&](const Platform::Notification &) {
                if (saveStarted == 0)
                    saveStarted = timer.nsecsElapsed();
            });
        timer.start();
        const VKTActionResultPtr result = VKTActions::performAction(controller, action);
        const qint64 pipeline = timer.nsecsElapsed();
        waitUntilValid(controller);
        const qint64 run = timer.nsecsElapsed();
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        beforeSaveTotal += saveStarted;
        pipelineTotal += pipeline;
        if (!result->isSuccess()) {
            state.SkipWithError("the action failed");
            break;
        }
        timer.restart();
        controller->undoManager()->undo();
        controller->managedObjectContext()->processPendingChanges();
        waitUntilValid(controller);
        const qint64 undo = timer.nsecsElapsed();
        const qint64 limit = rawLinkInserts(project.persistentStorePath(), project.scratch, links);
        if (limit <= 0) {
            state.SkipWithError("the raw limit failed");
            break;
        }
        actionTotal += run;
        undoTotal += undo;
        limitTotal += limit;
        state.SetIterationTime(seconds(run));
    }
    // The backups the actions made due are refreshed in the background, not measured here.
    project.close(controller);
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["action_ms"] = double(actionTotal) / 1e6 / iterations;
    state.counters["undo_ms"] = double(undoTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    // Where the action's time goes: up to the autosave, the autosave, the wait for the query
    // context.
    state.counters["before_autosave_ms"] = double(beforeSaveTotal) / 1e6 / iterations;
    state.counters["autosave_ms"] = double(pipelineTotal - beforeSaveTotal) / 1e6 / iterations;
    state.counters["query_wait_ms"] = double(actionTotal - pipelineTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(actionTotal) / double(limitTotal) : 0.0;
    state.counters["undo_ratio"] = limitTotal > 0 ? double(undoTotal) / double(limitTotal) : 0.0;
}

void BM_Scale_P1_OneCoding(benchmark::State &state)
{
    runCodings(state, 1);
}
BENCHMARK(BM_Scale_P1_OneCoding)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Scale_P2_TenThousandCodings(benchmark::State &state)
{
    runCodings(state, 10'000);
}
BENCHMARK(BM_Scale_P2_TenThousandCodings)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Opening to a usable state: the store check, start-up, the query context's first computation
// and the fetches of a first window. Limit: quick_check, a synced copy of the store and the
// derived relationships from the raw rows.
void BM_Scale_P4_Opening(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return;
    }
    qint64 openTotal = 0;
    qint64 limitTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto controller = project.open();
        const qint64 opened = timer.nsecsElapsed();
        if (!controller) {
            state.SkipWithError("the project did not open");
            break;
        }
        project.close(controller);
        timer.restart();
        const QString copy = project.scratch + u"/raw-open.sqlite"_s;
        const bool limitRan = rawQuickCheck(project.persistentStorePath())
            && copyFileSynced(project.persistentStorePath(), copy) && rawDerivedRelationships(copy);
        const qint64 limit = timer.nsecsElapsed();
        QFile::remove(copy);
        if (!limitRan) {
            state.SkipWithError("the raw limit failed");
            break;
        }
        openTotal += opened;
        limitTotal += limit;
        state.SetIterationTime(seconds(opened));
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["open_ms"] = double(openTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(openTotal) / double(limitTotal) : 0.0;
}
BENCHMARK(BM_Scale_P4_Opening)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The save of a project after one change: the check of the working copy and the replacement of
// the persistent copy. Limit: quick_check and a synced copy of the store file.
void BM_Scale_P5_Save(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    const auto controller = openScaleProject(state);
    if (!controller)
        return;
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    qint64 saveTotal = 0;
    qint64 limitTotal = 0;
    int round = 0;
    for (auto _ : state) {
        const auto context = controller->managedObjectContext();
        context->performAndWait([&] {
            Platform::FetchRequest request(VKTTag::entityName());
            request.fetchLimit = 1;
            if (const auto codes = context->fetch(request); codes && !codes->isEmpty())
                static_cast<VKTTag *>(codes->first())->setName(u"Renamed %1"_s.arg(++round));
        });
        // The change is autosaved as the pipeline would, before the save is timed.
        controller->autosave(nullptr);
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        Platform::Error error;
        QElapsedTimer timer;
        timer.start();
        const bool saved = controller->save(&error);
        const qint64 save = timer.nsecsElapsed();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        if (!saved) {
            state.SkipWithError(qPrintable(u"save failed: "_s + error.debugDescription()));
            break;
        }
        timer.restart();
        const QString copy = project.scratch + u"/raw-save.sqlite"_s;
        const bool limitRan = rawQuickCheck(project.persistentStorePath())
            && copyFileSynced(project.persistentStorePath(), copy);
        const qint64 limit = timer.nsecsElapsed();
        QFile::remove(copy);
        if (!limitRan) {
            state.SkipWithError("the raw limit failed");
            break;
        }
        saveTotal += save;
        limitTotal += limit;
        state.SetIterationTime(seconds(save));
    }
    project.close(controller);
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["save_ms"] = double(saveTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(saveTotal) / double(limitTotal) : 0.0;
}
BENCHMARK(BM_Scale_P5_Save)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

void releaseProjectScaleBench()
{
    ScaleProject::instance().reset();
}
