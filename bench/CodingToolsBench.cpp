// Auto coding on the research-scale project with its contents (1,000 documents of about 30,000
// characters): the engine's search over all documents, widened to sentences, run as the
// auto-coding window runs it — the session with the project's search worker, whose run searches
// fresh child contexts in the background and delivers into the main context — to its results,
// a literal word and a pattern, beside its limit, the project search's own scan of the same
// documents in a fresh child context with the same pattern and unit. Goal: the counter "ratio"
// (engine ÷ scan) at most 1.2; the engine only adds the scope, the filter, the order of the
// documents and the delivery. "direct_ms" is the headless searcher's run of the same search in
// the main context, for comparison.

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"

#include "CodingTools/VKTAutoCodingSession.h"
#include "CodingTools/VKTAutoCodingSettings.h"
#include "CodingToolsUI/VKTAutoCodingWorkerSearcher.h"
#include "Common/VKTProgressMonitor.h"
#include "Interface/Search/VKTSearchScan.h"
#include "InterfaceUI/Search/VKTSearchResult.h"
#include "InterfaceUI/Search/VKTSearchWorker.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

class AutoCodingBenchProject : public BenchHeadlessProject
{
public:
    AutoCodingBenchProject()
        : BenchHeadlessProject(
            u"autocoding-bench"_s, u"Research"_s, [](Platform::ManagedObjectContext &context) {
                const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
                VKTProject *record
                    = fillBenchContentsProject(&context, library->managedObjectContext().get(),
                                               1024, BenchContentsWords::Zipf);
                for (Platform::ManagedObject *object :
                     Platform::ObjectStoreConvenience::findAll(context, VKTProject::entityName())) {
                    auto *other = dynamic_cast<VKTProject *>(object);
                    if (!other || other == record)
                        continue;
                    record->setProjectProxyUUID(other->projectProxyUUID());
                    context.deleteObject(other);
                }
                context.processPendingChanges();
                library->save();
            })
    { }
};

std::unique_ptr<AutoCodingBenchProject> autoCodingBenchProjectHeld;

AutoCodingBenchProject *autoCodingBenchProject()
{
    if (!autoCodingBenchProjectHeld)
        autoCodingBenchProjectHeld = std::make_unique<AutoCodingBenchProject>();
    return autoCodingBenchProjectHeld->controller ? autoCodingBenchProjectHeld.get() : nullptr;
}

// The word of Zipf rank 1,440 (in about half of the documents), and a pattern of the words that
// begin with its first two letters.
QString autoCodingBenchWord()
{
    return QString::fromUtf8(BenchZipfWords::wordOfRank(1440));
}

QString autoCodingBenchPattern()
{
    return u"\\b"_s + autoCodingBenchWord().left(2) + u"\\w+"_s;
}

// The scan alone, as the search worker's run does it: fresh private children of the project's
// and the library's contexts (the project child reading contents through the library child),
// the documents found again in the project child and searched there.
double autoCodingBenchScanMs(const std::shared_ptr<VKTManagedObjectContext> &main,
                             const std::shared_ptr<Platform::ManagedObjectContext> &library,
                             const QList<VKTDocument *> &documents, const QString &string,
                             bool useGrep, qint64 *hits)
{
    QElapsedTimer timer;
    timer.start();
    const auto makeChild = [](const std::shared_ptr<Platform::ManagedObjectContext> &parent) {
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(parent);
        child->performAndWait([&] { child->setUndoManager(nullptr); });
        return child;
    };
    QUrl dataURL;
    library->performAndWait([&] { dataURL = VKTModel::dataURL(library.get()); });
    const auto libraryChild = makeChild(library);
    libraryChild->performAndWait([&] { VKTModel::setDataURL(libraryChild.get(), dataURL); });
    const auto child = makeChild(main);
    child->performAndWait(
        [&] { VKTModel::setLibraryManagedObjectContext(child.get(), libraryChild); });
    libraryChild->performAndWait([&] {
        child->performAndWait([&] {
            QList<Platform::ManagedObject *> entities;
            for (VKTDocument *document : documents)
                if (Platform::ManagedObject *object
                    = child->existingObjectWithID(document->objectID()))
                    entities.append(object);
            VKTSearchScanSettings settings;
            settings.searchString = string;
            settings.ignoreCase = true;
            settings.useGrep = useGrep;
            settings.extendType = VKTAutoCodingSettings::searchExtendTypeForExtendType(
                VKTAutoCodingExtendTypeSentence);
            QList<VKTSearchScanFound> found;
            VKTProgressMonitor monitor;
            monitor.performBlock([&] { VKTSearchScan::scan(settings, entities, found); });
            *hits = 0;
            for (const VKTSearchScanFound &entry : std::as_const(found))
                *hits += entry.hits.size();
            VKTModel::stopObservationsIfNecessary(child.get());
            VKTModel::stopObservationsIfNecessary(libraryChild.get());
        });
    });
    return timer.nsecsElapsed() / 1e6;
}

// The limit: the project's search worker alone, run to its results with the same string, unit
// and documents (its scan in fresh children on the project's background queue, its delivery
// into the main context).
double autoCodingBenchWorkerMs(VKTSearchWorker &worker, const QList<VKTDocument *> &documents,
                               const QString &string, bool useGrep, qint64 *hits)
{
    worker.setSearchString(string);
    worker.setIgnoreCase(true);
    worker.setUseGrep(useGrep);
    worker.setElementsType(VKTSearchElementsTypeContents);
    worker.setExtendType(
        VKTAutoCodingSettings::searchExtendTypeForExtendType(VKTAutoCodingExtendTypeSentence));
    worker.setEntities(QList<Platform::ManagedObject *>(documents.begin(), documents.end()));
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    bool done = false;
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    worker.findResults([&](const VKTSearchWorker::Results &results) {
        *hits = 0;
        for (const VKTSearchResult &result : results)
            *hits += result.locations().size();
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return done ? timer.nsecsElapsed() / 1e6 : -1;
}

void BM_AutoCodingSearch(benchmark::State &state)
{
    AutoCodingBenchProject *project = autoCodingBenchProject();
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    const bool useGrep = state.range(0) != 0;
    const QString string = useGrep ? autoCodingBenchPattern() : autoCodingBenchWord();
    const std::shared_ptr<VKTManagedObjectContext> main
        = project->controller->managedObjectContext();
    const auto library = std::static_pointer_cast<Platform::ManagedObjectContext>(
        project->library->managedObjectContext());
    // As the window: the session over the project's search worker.
    VKTAutoCodingSession session(main,
                                 std::make_shared<VKTAutoCodingWorkerSearcher>(
                                     std::make_shared<VKTSearchWorker>(project->controller)),
                                 {});
    VKTAutoCodingSession direct(main, std::make_shared<VKTAutoCodingDirectSearcher>(), {});
    for (VKTAutoCodingSession *each : { &session, &direct }) {
        each->setSearchString(string);
        each->setUseGrep(useGrep);
        each->setScopeType(VKTAutoCodingScopeTypeAllDocuments);
        each->setExtendType(VKTAutoCodingExtendTypeSentence);
    }
    const QList<VKTDocument *> documents = session.searchedDocuments();
    // A search to its results: the worker reports on the main thread.
    const auto search = [&session] {
        QEventLoop loop;
        bool done = false;
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        session.updateLocators([&] {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        return done;
    };
    // Warm: every table read once.
    if (!search()) {
        state.SkipWithError("the search did not report");
        return;
    }
    direct.updateLocators({});
    VKTSearchWorker limitWorker(project->controller);
    double total = 0;
    double limit = 0;
    double scanTotal = 0;
    double directTotal = 0;
    int runs = 0;
    qint64 hits = 0;
    qint64 scanned = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!search()) {
            state.SkipWithError("the search did not report");
            return;
        }
        total += timer.nsecsElapsed() / 1e6;
        const double workerMs
            = autoCodingBenchWorkerMs(limitWorker, documents, string, useGrep, &scanned);
        if (workerMs < 0) {
            state.SkipWithError("the worker did not report");
            return;
        }
        limit += workerMs;
        qint64 scannedHere = 0;
        scanTotal += autoCodingBenchScanMs(main, library, documents, string, useGrep, &scannedHere);
        timer.restart();
        direct.updateLocators({});
        directTotal += timer.nsecsElapsed() / 1e6;
        ++runs;
    }
    for (const VKTAutoCodingResult &result : session.results().value_or(VKTAutoCodingResults()))
        hits += result.locators.size();
    state.SetLabel(QString(u"\""_s + string + u"\""_s).toStdString());
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["direct_ms"] = directTotal / runs;
    state.counters["scan_main_thread_ms"] = scanTotal / runs;
    state.counters["goal_ratio"] = 1.2;
    state.counters["documents"] = double(documents.size());
    state.counters["hits"] = double(hits);
    state.counters["scan_hits"] = double(scanned);
}
BENCHMARK(BM_AutoCodingSearch)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("regex")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/codingtools-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    autoCodingBenchProjectHeld.reset();
    benchmark::Shutdown();
    return 0;
}
