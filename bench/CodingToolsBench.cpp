// Auto coding on the research-scale project with its contents (1,000 documents of about 30,000
// characters): the engine's search over all documents, widened to sentences, run to its results
// in the main context — a literal word and a pattern — beside its limit, the project search's
// own scan of the same documents in a child context with the same pattern and unit. Goal: the
// counter "ratio" (engine ÷ scan) at most 1.2; the engine only adds the scope, the filter and the
// order of the documents.

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"

#include "CodingTools/VKTAutoCodingSession.h"
#include "CodingTools/VKTAutoCodingSettings.h"
#include "Common/VKTProgressMonitor.h"
#include "Interface/Search/VKTSearchScan.h"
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
#include <QTemporaryDir>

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

// The scan alone: the same documents found again in a child context and searched there.
double autoCodingBenchScanMs(const std::shared_ptr<VKTManagedObjectContext> &main,
                             const std::shared_ptr<Platform::ManagedObjectContext> &library,
                             const QList<VKTDocument *> &documents, const QString &string,
                             bool useGrep, qint64 *hits)
{
    // As the search worker's run: a private child of the project's main context, reading
    // contents through the library's context.
    const auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(main);
    child->performAndWait([&] {
        child->setUndoManager(nullptr);
        VKTModel::setLibraryManagedObjectContext(child.get(), library);
    });
    QElapsedTimer timer;
    timer.start();
    child->performAndWait([&] {
        QList<Platform::ManagedObject *> entities;
        for (VKTDocument *document : documents)
            if (Platform::ManagedObject *object = child->existingObjectWithID(document->objectID()))
                entities.append(object);
        VKTSearchScanSettings settings;
        settings.searchString = string;
        settings.ignoreCase = true;
        settings.useGrep = useGrep;
        settings.extendType
            = VKTAutoCodingSettings::searchExtendTypeForExtendType(VKTAutoCodingExtendTypeSentence);
        QList<VKTSearchScanFound> found;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { VKTSearchScan::scan(settings, entities, found); });
        *hits = 0;
        for (const VKTSearchScanFound &entry : std::as_const(found))
            *hits += entry.hits.size();
    });
    return timer.nsecsElapsed() / 1e6;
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
    VKTAutoCodingSession session(main, std::make_shared<VKTAutoCodingDirectSearcher>(), {});
    session.setSearchString(string);
    session.setUseGrep(useGrep);
    session.setScopeType(VKTAutoCodingScopeTypeAllDocuments);
    session.setExtendType(VKTAutoCodingExtendTypeSentence);
    const QList<VKTDocument *> documents = session.searchedDocuments();
    // Warm: every table read once.
    session.updateLocators({});
    double total = 0;
    double limit = 0;
    int runs = 0;
    qint64 hits = 0;
    qint64 scanned = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        session.updateLocators({});
        total += timer.nsecsElapsed() / 1e6;
        limit += autoCodingBenchScanMs(main, library, documents, string, useGrep, &scanned);
        ++runs;
    }
    for (const VKTAutoCodingResult &result : session.results().value_or(VKTAutoCodingResults()))
        hits += result.locators.size();
    state.SetLabel(QString(u"\""_s + string + u"\""_s).toStdString());
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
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
