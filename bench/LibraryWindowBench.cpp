// The project library window's list with 1,000 project records: the fetch of the records alone,
// and the window from its controller's creation through the fetch to its first layout and paint
// (offscreen).

#include "ShellUI/VKTProjectLibraryWindowController.h"

#include "Interface/VKTFetchedResultsController.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Both benchmarks measure against this count, since they share one library; the counters "records"
// and "rows" show how many were really listed.
constexpr int ProjectRecords = 1000;

// A headless library of \a records project records (no stores: the list reads records only).
class BenchLibrary
{
public:
    explicit BenchLibrary(int records)
        : m_folder(QDir::tempPath() + u"/library-window-bench-XXXXXX"_s)
    {
        // The files location has to be set before the data URL is asked for below, so that the
        // store is made under the temporary folder.
        Platform::UserDefaults::standardUserDefaults().setObject(
            m_folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
        const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
        library = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
        VKTProjectLibraryController::setSharedProjectLibraryController(library);
        auto store
            = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL, 0);
        // The store manager is started before the library takes ownership of it; the context used
        // for the records is fetched only after that.
        store->startup();
        library->setStoreManager(std::move(store));
        const auto context = library->managedObjectContext();
        VKTModel::setDataURL(context.get(), dataURL);
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < records; ++i) {
            VKTProjectProxy *proxy = VKTProjectProxy::insertInManagedObjectContext(context.get());
            proxy->setUUID(QUuid::createUuid());
            proxy->setName(u"Project %1"_s.arg(i + 1));
            // The dates rise by 97 seconds a record: i = 1 gives 08:01:37, and i = 999 gives
            // 96,903 seconds, 10:55:03 on the next day. The modulo wraps only from i = 1031, so
            // with 1,000 records every date is distinct.
            proxy->setLastOpened(start.addSecs(qint64(i) * 97 % 100000));
            proxy->setNumberOfDocumentsValue(i % 40);
            proxy->setNumberOfQuotationsValue(i * 3 % 500);
            proxy->setNumberOfTagsValue(i % 60);
            proxy->setNumberOfMemosValue(i % 7);
        }
        library->save();
    }
    // The store is shut down in the body because m_folder, declared last, is destroyed before the
    // library member: the folder goes while the controller may still exist.
    ~BenchLibrary()
    {
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
        if (VKTRestorableStoreManager *manager = library->storeManager())
            manager->shutdown();
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    }

    std::shared_ptr<VKTProjectLibraryController> library;

private:
    QTemporaryDir m_folder;
};

BenchLibrary &benchLibrary()
{
    // Built on the first call, which comes from inside a benchmark, after main() has set the
    // environment and made the application. Later calls reuse it, and both callers ask for it
    // ahead of their timed loop, so filling the store is never counted.
    static BenchLibrary library(ProjectRecords);
    return library;
}

void BM_LibraryListFetch(benchmark::State &state)
{
    BenchLibrary &bench = benchLibrary();
    // The sort is by last opening, newest first. As the dates rise with i, that is the reverse of
    // the order of insertion.
    const Platform::FetchRequest request(
        VKTProjectProxy::entityName(),
        Platform::Predicate::parse(u"transient == nil OR transient == NO"_s).value(),
        { Platform::SortDescriptor(u"lastOpened"_s, false) });
    qsizetype listed = 0;
    for (auto _ : state) {
        // A new controller for each iteration makes each one perform its own fetch; its
        // construction and destruction are part of the time.
        VKTFetchedResultsController controller(request, bench.library->managedObjectContext());
        controller.performFetchWithError();
        listed = controller.fetchedObjects().size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["records"] = double(listed);
}
BENCHMARK(BM_LibraryListFetch)->Unit(benchmark::kMillisecond);

void BM_LibraryWindowFirstLayout(benchmark::State &state)
{
    BenchLibrary &bench = benchLibrary();
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *controller = new VKTProjectLibraryWindowController;
        controller->setManagedObjectContext(bench.library->managedObjectContext());
        controller->showWindow(nullptr);
        Platform::Window *window = controller->window();
        // Layout and the first paint of the visible rows.
        QCoreApplication::processEvents();
        // Grabbing paints the window into a pixmap at once, so the paint falls inside the measured
        // span.
        const QPixmap frame = window->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        // The span ends here, in seconds (25,000,000 ns is passed as 0.025); counting the rows and
        // tearing down the window stay out of it.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rows = controller->tableView()->model()->rowCount();
        controller->close();
        delete controller;
        // Objects given to deleteLater() wait for this event; delivering it here keeps them from
        // piling up over the iterations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = double(rows);
}
// Manual time makes the reported figure the one passed to SetIterationTime().
BENCHMARK(BM_LibraryWindowFirstLayout)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Preferences, data and caches of the run stay in a folder of its own.
    QTemporaryDir home(QDir::tempPath() + u"/library-window-bench-home-XXXXXX"_s);
    // These must be set before the application and the library are made, as paths looked up
    // earlier would point to the user's own folders.
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    // Qt picks its platform plugin when the application is constructed, so this too comes first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
