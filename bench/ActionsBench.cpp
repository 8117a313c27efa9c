// The perform pipeline on a headless project in a temporary library: the pipeline's own cost for
// an action that changes nothing (two child contexts, permanent IDs, undo grouping, finish, a save
// with nothing to save; the median of 1,000 runs against a goal of 2 ms), and one action that
// creates 10,000 quotations in a project of 10,000 documents: the run, its save and one undo; and
// the progress window's turning of the main thread during a 2 s background task.

#include "BenchHeadlessProject.h"
#include "BenchHome.h"

#include "Actions/VKTAction.h"
#include "Actions/VKTActionContext.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// A headless library with one open project of \a documents documents, each with a layer.
class BenchLibrary : public BenchHeadlessProject
{
public:
    explicit BenchLibrary(int documents)
        : BenchHeadlessProject(
            u"actions-bench"_s, u"Bench"_s, [documents](Platform::ManagedObjectContext &context) {
                for (int d = 0; d < documents; ++d) {
                    auto *document = VKTDocument::insertInManagedObjectContext(&context);
                    document->setNumberValue(quint64(d + 1));
                    VKTLayer::insertInManagedObjectContext(&context)->setDocument(document);
                }
            })
    { }
};

class BenchAction : public VKTProjectAction
{
public:
    explicit BenchAction(std::function<VKTActionResultPtr(VKTActionContext &)> perform)
        : m_perform(std::move(perform))
    { }
    VKTActionResultPtr performWithContext(VKTActionContext &context) override
    {
        return m_perform(context);
    }
    QString className() const override { return u"VKTBenchAction"_s; }

private:
    std::function<VKTActionResultPtr(VKTActionContext &)> m_perform;
};

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

void BM_EmptyProjectAction(benchmark::State &state)
{
    BenchLibrary bench(0);
    const auto action = std::make_shared<BenchAction>([](VKTActionContext &context) {
        context.setUndoActionName(u"Nothing"_s);
        return VKTActionResult::success();
    });
    std::vector<double> runs;
    runs.reserve(1000);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const VKTActionResultPtr result = VKTActions::performAction(bench.controller, action);
        const qint64 elapsed = timer.nsecsElapsed();
        if (!result->isSuccess())
            state.SkipWithError("the action failed");
        runs.push_back(milliseconds(elapsed));
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    std::sort(runs.begin(), runs.end());
    state.counters["median_ms"] = runs.empty() ? 0.0 : runs[runs.size() / 2];
}
BENCHMARK(BM_EmptyProjectAction)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TenThousandQuotationsInOneAction(benchmark::State &state)
{
    for (auto _ : state) {
        BenchLibrary bench(10'000);
        const auto action = std::make_shared<BenchAction>([](VKTActionContext &context) {
            Platform::ManagedObjectContext &project = *context.projectContext();
            const QList<Platform::ManagedObject *> layers
                = Store::findAll(project, VKTLayer::entityName());
            const QByteArray locator(61, '\x01');
            quint64 number = 0;
            for (Platform::ManagedObject *layer : layers) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(&project);
                quotation->setNumberValue(++number);
                quotation->setLocator(locator);
                quotation->setLayer(static_cast<VKTLayer *>(layer));
            }
            context.setUndoActionName(u"Create Quotations"_s);
            return VKTActionResult::success();
        });
        QElapsedTimer timer;
        qint64 saveStarted = 0;
        const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTManagedObjectWillSaveNotification, bench.controller.get(),
            [&](const Platform::Notification &) { saveStarted = timer.nsecsElapsed(); });

        timer.start();
        const VKTActionResultPtr result = VKTActions::performAction(bench.controller, action);
        const qint64 run = timer.nsecsElapsed();
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        if (!result->isSuccess())
            state.SkipWithError("the action failed");

        timer.restart();
        bench.controller->undoManager()->undo();
        bench.controller->managedObjectContext()->processPendingChanges();
        const qint64 undo = timer.nsecsElapsed();

        state.counters["run_ms"] = milliseconds(run);
        state.counters["run_before_save_ms"] = milliseconds(saveStarted);
        state.counters["save_ms"] = milliseconds(run - saveStarted);
        state.counters["undo_ms"] = milliseconds(undo);
        state.SetIterationTime(double(run + undo) / 1e9);
    }
}
BENCHMARK(BM_TenThousandQuotationsInOneAction)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A 2 s background task under the progress window (its panel shows after 0.4 s): a call posted to
// the main queue every 50 ms runs within 0.1 s (counter: the longest wait over all iterations, in
// ms; a call that never ran counts with the time it waited), and a default-mode timer due during
// the task does not fire while it runs (counter: 1 when it did) but does once the task has ended
// (counter: 1 when it did, the check that the timer was live).
void BM_ProgressWindowKeepsTheMainQueueTurning(benchmark::State &state)
{
    using namespace std::chrono_literals;
    VKTProgressWindowController &controller = VKTProgressWindowController::sharedInstance();
    const auto longestWait = std::make_shared<std::atomic<qint64>>(0);
    const auto recordWait = [longestWait](qint64 wait) {
        qint64 longest = longestWait->load();
        while (wait > longest && !longestWait->compare_exchange_weak(longest, wait)) { }
    };
    bool firedDuringTask = false;
    bool firedAfterTask = true;
    for (auto _ : state) {
        const auto running = std::make_shared<bool>(true);
        bool fired = false;
        const auto timer = Platform::Timer::schedule(100ms, false, [&, running](Platform::Timer &) {
            fired = true;
            if (*running)
                firedDuringTask = true;
        });
        QElapsedTimer total;
        total.start();
        controller.performBlock([recordWait] {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 2000) {
                const qint64 posted = clock.nsecsElapsed();
                const auto ran = std::make_shared<std::atomic<bool>>(false);
                Platform::OperationQueue::mainQueue().addOperationWithBlock(
                    [clock, posted, ran, recordWait] {
                        recordWait(clock.nsecsElapsed() - posted);
                        ran->store(true);
                    });
                while (!ran->load() && clock.nsecsElapsed() - posted < 1'000'000'000)
                    std::this_thread::sleep_for(1ms);
                if (!ran->load())
                    recordWait(clock.nsecsElapsed() - posted);
                std::this_thread::sleep_for(50ms);
            }
        });
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        *running = false;
        QElapsedTimer after;
        after.start();
        while (!fired && after.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        firedAfterTask = firedAfterTask && fired;
        timer->invalidate();
    }
    state.counters["longest_main_queue_wait_ms"] = double(longestWait->load()) / 1e6;
    state.counters["default_timer_fired_during_task"] = firedDuringTask ? 1 : 0;
    state.counters["default_timer_fired_after_task"] = firedAfterTask ? 1 : 0;
}
BENCHMARK(BM_ProgressWindowKeepsTheMainQueueTurning)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// The project of ProjectScaleBench.cpp, released while the application object exists.
void releaseProjectScaleBench();

int main(int argc, char **argv)
{
    useThrowawayHome(u"actions-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    releaseProjectScaleBench();
    benchmark::Shutdown();
    return 0;
}
