// The library's durability work on data of realistic size.
//
// - The store check that runs before every project opening, on the project of BenchProjectContents
//   (1,000 documents with a layer each, 100,000 quotations with 61-byte locator records, 5,000
//   codes, 200,000 code-quotation links): read-only open with its quick check, the full integrity
//   check and the project-object test. The integrity check alone is timed too.
// - Autosave with no changes, of that project's store manager and of the library controller:
//   checked to touch no file (the controller renews "Lock.plist", as every autosave does), timed.
// - Autosave and save of that project after a change: the backup refresh, the store save, the
//   store check and the persistent-copy replacement, each timed (through the file steps they
//   report to the fault hook).
// - The library's start-up with 200 project records and 10,000 content files, clean-up included,
//   and its shutdown.
// - Importing one 2 GB file (sparse): the bytes read for the sampled hash (the process's read
//   count around the hash alone), and the whole import to its content, with its read and write
//   counts (the copy into "Contents" reads and writes the file once).

#include "BenchProjectContents.h"
#include "BenchProjectLibrary.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/NSURL+VKTHash.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Every item below \a root (folders included, links not followed) with its size and its
// modification and status-change times: equal snapshots mean nothing was touched.
QMap<QString, QString> snapshotOf(const QString &root)
{
    QMap<QString, QString> items;
    const auto add = [&](const QString &path) {
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return;
        items.insert(path,
                     u"%1 %2.%3 %4.%5"_s.arg(qint64(status.st_size))
                         .arg(qint64(status.st_mtim.tv_sec))
                         .arg(qint64(status.st_mtim.tv_nsec))
                         .arg(qint64(status.st_ctim.tv_sec))
                         .arg(qint64(status.st_ctim.tv_nsec)));
    };
    add(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        add(it.next());
    return items;
}

QStringList changedItems(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key();
    }
    return changed;
}

// The file steps of the atomic operations, with the time each was asked, on the benchmark's clock.
class StepRecorder
{
public:
    struct Step
    {
        FS::FaultStep step;
        QString path;
        qint64 ns;
    };
    explicit StepRecorder(const QElapsedTimer &clock)
        : m_clock(clock)
        , m_hook([this](FS::FaultStep step, const QString &path) {
            std::lock_guard lock(m_mutex);
            m_steps.push_back({ step, path, m_clock.nsecsElapsed() });
            return 0;
        })
    { }
    std::vector<Step> steps()
    {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_steps.clear();
    }

private:
    const QElapsedTimer &m_clock;
    std::mutex m_mutex;
    std::vector<Step> m_steps;
    FS::ScopedFaultHook m_hook;
};

// The project of BenchProjectContents (with its Project object) in a store manager, made once and
// kept started: its working copy was saved over the persistent copy.
struct BenchProjectManager
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<VKTRestorableStoreManager> manager;
    bool made = false;

    static BenchProjectManager &shared()
    {
        static BenchProjectManager project;
        return project;
    }

private:
    BenchProjectManager()
    {
        dataURL = QUrl::fromLocalFile(folder.path() + u"/Data/"_s);
        QDir().mkpath(folder.path() + u"/Data/Projects"_s);
        manager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
            QUuid::createUuid(), dataURL, VKTRestorableStoreManagerOptionBackgroundQueue);
        if (!manager->startup())
            return;
        auto context = manager->managedObjectContext();
        context->performAndWait([&] {
            context->insertNewObject(u"Project"_s);
            fillBenchProject(context.get());
        });
        made = manager->save();
    }
};

void BM_ProjectStoreCheck(benchmark::State &state)
{
    QTemporaryDir folder;
    const QUrl dataURL = QUrl::fromLocalFile(folder.path() + u"/Data/"_s);
    QDir().mkpath(folder.path() + u"/Data/Projects"_s);
    auto manager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
        QUuid::createUuid(), dataURL, VKTRestorableStoreManagerOptionBackgroundQueue);
    bool filled = manager->startup();
    if (filled) {
        auto context = manager->managedObjectContext();
        context->performAndWait([&] {
            context->insertNewObject(u"Project"_s);
            fillBenchProject(context.get());
        });
        filled = manager->save() && manager->shutdown();
    }
    if (!filled) {
        state.SkipWithError("the project could not be made");
        return;
    }
    double checkSeconds = 0;
    double integritySeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        if (!manager->checkStoreAtURL(manager->persistentStoreURL(), &error)) {
            state.SkipWithError("the check failed");
            return;
        }
        checkSeconds += secondsSince(timer);

        Platform::SQLiteStoreOptions options;
        options.readOnly = true;
        auto store
            = Platform::SQLiteStore::open(manager->persistentStoreURL().toLocalFile(),
                                          VKTProjectModel::currentManagedObjectModel(), options);
        timer.restart();
        const bool intact = store && store->checkIntegrity();
        integritySeconds += secondsSince(timer);
        benchmark::DoNotOptimize(intact);
    }
    state.counters["check_s"]
        = benchmark::Counter(checkSeconds, benchmark::Counter::kAvgIterations);
    state.counters["integrity_check_s"]
        = benchmark::Counter(integritySeconds, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ProjectStoreCheck)->Iterations(3)->Unit(benchmark::kMillisecond);

// Autosave of the started project with nothing changed: the context is asked for changes and
// nothing else happens. Every item of the data folder is compared before and after, and no file
// step may be asked.
void BM_ProjectAutosaveWithoutChanges(benchmark::State &state)
{
    BenchProjectManager &project = BenchProjectManager::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const QString data = project.dataURL.toLocalFile();
    const QMap<QString, QString> before = snapshotOf(data);
    QElapsedTimer clock;
    clock.start();
    StepRecorder steps(clock);
    for (auto _ : state) {
        if (!project.manager->autosave()) {
            state.SkipWithError("autosave failed");
            return;
        }
    }
    const QStringList changed = changedItems(before, snapshotOf(data));
    if (!changed.isEmpty() || !steps.steps().empty()) {
        state.SkipWithError(
            qPrintable(u"autosave without changes touched: "_s + changed.join(u", "_s)));
        return;
    }
    state.counters["items_checked"] = double(before.size());
}

BENCHMARK(BM_ProjectAutosaveWithoutChanges)->Unit(benchmark::kMicrosecond);

// One change (100 code names), then autosave and save, as the library does them: autosave
// refreshes the backup of the changed store file (a copy through SQLite's online backup into a
// temporary file renamed over the old backup) and saves the context; save autosaves (nothing is
// left to save) and then checks the working copy and replaces the persistent copy with a copy of
// the working-copy folder. The parts are told apart by the file steps they ask: the backup refresh
// ends with the last step on a ".vrqbak" file, the replacement begins with its replacement folder.
void BM_ProjectAutosaveAndSave(benchmark::State &state)
{
    BenchProjectManager &project = BenchProjectManager::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return;
    }
    auto context = project.manager->managedObjectContext();
    QList<VKTTag *> codes;
    context->performAndWait([&] {
        Platform::FetchRequest request(u"Tag"_s);
        request.fetchLimit = 100;
        if (const auto fetched = context->fetch(request)) {
            for (Platform::ManagedObject *object : *fetched)
                codes << static_cast<VKTTag *>(object);
        }
    });
    if (codes.isEmpty()) {
        state.SkipWithError("no codes to change");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    StepRecorder recorder(clock);
    double autosaveSeconds = 0;
    double backupSeconds = 0;
    double storeSaveSeconds = 0;
    double saveSeconds = 0;
    double checkSeconds = 0;
    double replacementSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        context->performAndWait([&] {
            for (VKTTag *code : std::as_const(codes))
                code->setName(u"Code %1 %2"_s.arg(round).arg(qintptr(code)));
        });
        recorder.clear();
        const qint64 autosaveStart = clock.nsecsElapsed();
        if (!project.manager->autosave()) {
            state.SkipWithError("autosave failed");
            return;
        }
        const qint64 autosaveEnd = clock.nsecsElapsed();
        qint64 backupEnd = autosaveStart;
        for (const StepRecorder::Step &step : recorder.steps()) {
            if (step.path.contains(u".vrqbak"_s))
                backupEnd = std::max(backupEnd, step.ns);
        }
        autosaveSeconds += double(autosaveEnd - autosaveStart) / 1e9;
        backupSeconds += double(backupEnd - autosaveStart) / 1e9;
        storeSaveSeconds += double(autosaveEnd - backupEnd) / 1e9;

        recorder.clear();
        const qint64 saveStart = clock.nsecsElapsed();
        if (!project.manager->save()) {
            state.SkipWithError("save failed");
            return;
        }
        const qint64 saveEnd = clock.nsecsElapsed();
        qint64 replacementStart = saveEnd;
        for (const StepRecorder::Step &step : recorder.steps()) {
            if (step.step == FS::FaultStep::CreateReplacementFolder) {
                replacementStart = std::min(replacementStart, step.ns);
            }
        }
        saveSeconds += double(saveEnd - saveStart) / 1e9;
        checkSeconds += double(replacementStart - saveStart) / 1e9;
        replacementSeconds += double(saveEnd - replacementStart) / 1e9;
    }
    const auto average = [](double seconds) {
        return benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    };
    state.counters["autosave_s"] = average(autosaveSeconds);
    state.counters["backup_refresh_s"] = average(backupSeconds);
    state.counters["store_save_s"] = average(storeSaveSeconds);
    state.counters["save_s"] = average(saveSeconds);
    state.counters["save_check_s"] = average(checkSeconds);
    state.counters["replacement_s"] = average(replacementSeconds);
    state.counters["store_MB"]
        = double(FS::attributes(project.manager->persistentStoreURL().toLocalFile())
                     .value_or(FS::FileAttributes())
                     .size)
        / 1e6;
}

BENCHMARK(BM_ProjectAutosaveAndSave)->Iterations(3)->Unit(benchmark::kMillisecond);

qsizetype fileCount(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
}

// The headless start-up (library check, library store from its persistent copy, clean-up, state)
// and the shutdown (save over the persistent copy, working copy removed) of that library; the
// clean-up is timed on its own, and it must remove nothing.
void BM_LibraryStartupWithCleanUp(benchmark::State &state)
{
    BenchProjectLibrary &library = BenchProjectLibrary::shared();
    if (!library.made) {
        state.SkipWithError("the library could not be made");
        return;
    }
    library.select();
    double cleanUpSeconds = 0;
    double startupSeconds = 0;
    double shutdownSeconds = 0;
    bool cleanedUp = true;
    VKTProjectLibraryController::LifecycleHooks hooks;
    hooks.performCleanUp = [&](VKTProjectLibraryController &controller) {
        QElapsedTimer timer;
        timer.start();
        cleanedUp = performCleanUp(controller) && cleanedUp;
        cleanUpSeconds += secondsSince(timer);
    };
    VKTProjectLibraryController::setLifecycleHooks(std::move(hooks));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        auto controller = VKTProjectLibraryController::makeStarted(
            VKTProjectLibraryControllerOptionHeadless, &error);
        startupSeconds += secondsSince(timer);
        if (!controller) {
            state.SkipWithError(qPrintable(u"start-up failed: "_s + error.debugDescription()));
            break;
        }
        timer.restart();
        const bool shutDown = controller->shutdown(&error);
        shutdownSeconds += secondsSince(timer);
        controller.reset();
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
        if (!shutDown) {
            state.SkipWithError(qPrintable(u"shutdown failed: "_s + error.debugDescription()));
            break;
        }
    }
    VKTProjectLibraryController::setLifecycleHooks({});
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    if (!cleanedUp || fileCount(library.contentsPath()) != BenchProjectLibrary::contents) {
        state.SkipWithError("the clean-up failed or removed content files");
        return;
    }
    const auto average = [](double seconds) {
        return benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    };
    state.counters["startup_s"] = average(startupSeconds);
    state.counters["cleanup_s"] = average(cleanUpSeconds);
    state.counters["shutdown_s"] = average(shutdownSeconds);
}

BENCHMARK(BM_LibraryStartupWithCleanUp)->Iterations(3)->Unit(benchmark::kMillisecond);

// The library controller's autosave with nothing changed, over that library started headless: it
// renews "Lock.plist" (an atomic, synced write: every autosave renews the lock) and asks the
// library store for changes. Nothing but the lock file and its folder may change.
void BM_LibraryAutosaveWithoutChanges(benchmark::State &state)
{
    BenchProjectLibrary &library = BenchProjectLibrary::shared();
    if (!library.made) {
        state.SkipWithError("the library could not be made");
        return;
    }
    library.select();
    Platform::Error error;
    auto controller = VKTProjectLibraryController::makeStarted(
        VKTProjectLibraryControllerOptionHeadless, &error);
    if (!controller) {
        state.SkipWithError(qPrintable(u"start-up failed: "_s + error.debugDescription()));
        VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
        return;
    }
    const QString lockPath
        = VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile();
    bool autosaved = controller->autosave(&error);
    const QMap<QString, QString> before = snapshotOf(library.folder.path());
    double lockSeconds = 0;
    for (auto _ : state) {
        if (!autosaved || !controller->autosave(&error)) {
            autosaved = false;
            break;
        }
        QElapsedTimer timer;
        timer.start();
        autosaved = controller->lock(&error);
        lockSeconds += secondsSince(timer);
    }
    QStringList changed = changedItems(before, snapshotOf(library.folder.path()));
    changed.removeAll(lockPath);
    changed.removeAll(library.folder.path());
    controller->shutdown();
    controller.reset();
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    if (!autosaved) {
        state.SkipWithError(qPrintable(u"autosave failed: "_s + error.debugDescription()));
        return;
    }
    if (!changed.isEmpty()) {
        state.SkipWithError(qPrintable(u"autosave touched: "_s + changed.join(u", "_s)));
        return;
    }
    // Each iteration renews the lock twice (the autosave's and the lone renewal).
    state.counters["lock_renewal_s"]
        = benchmark::Counter(lockSeconds, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_LibraryAutosaveWithoutChanges)->Iterations(20)->Unit(benchmark::kMillisecond);

// The process's read and write counts: every byte read(2) and write(2) moved, and what the kernel
// copied in place for copy_file_range(2) on both sides.
struct ProcessIO
{
    qint64 read = 0;
    qint64 written = 0;
};

ProcessIO processIO()
{
    ProcessIO io;
    QFile file(u"/proc/self/io"_s);
    if (!file.open(QIODevice::ReadOnly))
        return io;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("rchar: "))
            io.read = line.mid(7).toLongLong();
        else if (line.startsWith("wchar: "))
            io.written = line.mid(7).toLongLong();
    }
    return io;
}

// One 2 GB text file, sparse but for a few bytes at both ends, imported into an empty library as
// the content import does it (checked, hashed, copied into "Contents", its handle made). The hash
// alone is measured first: its bytes read must stay at 2 × 1,048,576. The import reads the file
// once for its hash and once for the copy, and the copy once for its check.
void BM_ImportLargeFile(benchmark::State &state)
{
    constexpr qint64 size = 2'000'000'000;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Large.txt"_s);
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("start of the text\n") < 0
                || !file.resize(size) || !file.seek(size - 16)
                || file.write("end of the text\n") < 0) {
                state.SkipWithError("the large file could not be made");
                return;
            }
        }
        const QUrl url = QUrl::fromLocalFile(path);

        ProcessIO before = processIO();
        QElapsedTimer timer;
        timer.start();
        const std::optional<QByteArray> hash = VKTHash::MD5HashData(url);
        state.counters["hash_s"] = secondsSince(timer);
        state.counters["hash_read_MiB"] = double(processIO().read - before.read) / (1 << 20);
        if (!hash) {
            state.SkipWithError("the hash failed");
            return;
        }

        const QString data = folder.filePath(u"Data/"_s);
        QDir().mkpath(data);
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTLocalLibraryModel::currentManagedObjectModel());
        Platform::Error error;
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                             folder.filePath(u"Library.sqlite"_s), {}, &error)) {
            state.SkipWithError("the library store did not open");
            return;
        }
        auto library = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        library->setPersistentStoreCoordinator(coordinator);
        VKTModel::setDataURL(library.get(), QUrl::fromLocalFile(data));

        const auto action
            = std::make_shared<VKTCreateContentHandlesAction>(QList<QUrl> { url }, false);
        VKTActionContext context;
        context.setLibraryContext(library);
        VKTActionResultPtr result;
        before = processIO();
        timer.restart();
        // On a thread of its own, as the pipeline performs it.
        std::thread worker([&] {
            VKTProgressMonitor monitor;
            monitor.performBlock([&] { result = context.performAction(action); });
        });
        worker.join();
        state.counters["import_s"] = secondsSince(timer);
        const ProcessIO after = processIO();
        state.counters["import_read_MiB"] = double(after.read - before.read) / (1 << 20);
        state.counters["import_written_MiB"] = double(after.written - before.written) / (1 << 20);
        state.counters["import_read_beyond_copy_MiB"]
            = double(after.read - before.read - size) / (1 << 20);
        if (!result || !result->isSuccess() || !action->contentHandles()
            || action->contentHandles()->size() != 1) {
            state.SkipWithError(
                qPrintable(u"the import failed: "_s
                           + (result ? result->error().debugDescription() : u"no result"_s)));
            return;
        }
    }
}

BENCHMARK(BM_ImportLargeFile)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
