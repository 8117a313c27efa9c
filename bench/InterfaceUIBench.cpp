// Stored objects on the pasteboard at a large selection's size: 10,000 codes written as
// references and read back into a context of the same store that has not loaded them yet (a
// paste into another window of the project). The limit beside it is what a paste must at least
// do: raw SQLite reading the same 10,000 rows by key on a copy of the store. Goal: under 100 ms.

#include "BenchProjectStores.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/StoreSchema.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr int PasteboardBenchCodes = 10000;

struct PasteboardBenchProject
{
    BenchProjectStores stores;
    QList<VKTTag *> tags;
    QList<qint64> keys;
};

PasteboardBenchProject *sharedPasteboardProject = nullptr;

double pasteboardBenchMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_PasteboardTenThousandCodes(benchmark::State &state)
{
    PasteboardBenchProject &project = *sharedPasteboardProject;
    const QString copyPath = project.stores.folder.filePath(u"RawCopy.sqlite"_s);
    QFile::remove(copyPath);
    QFile::copy(project.stores.folder.filePath(u"Project.sqlite"_s), copyPath);
    const QString table = Platform::StoreSchema::quoted(Platform::StoreSchema::tableName(
        VKTProjectModel::currentManagedObjectModel().entityNamed(VKTTag::entityName())));

    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    QList<VKTEntity *> entities(project.tags.begin(), project.tags.end());
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        auto reader = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        reader->setPersistentStoreCoordinator(project.stores.projectCoordinator);
        QElapsedTimer timer;
        timer.start();
        pasteboard->clearContents();
        VKTManagedObjectPasteboardSupport::putEntities(entities, pasteboard);
        const QList<VKTEntity *> read
            = VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(pasteboard, reader.get());
        ms += pasteboardBenchMs(timer);
        if (read.size() != PasteboardBenchCodes) {
            state.SkipWithError("not every code read back");
            return;
        }

        sqlite3 *db = nullptr;
        sqlite3_open_v2(copyPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *lookup = nullptr;
        sqlite3_prepare_v2(db, u"SELECT * FROM %1 WHERE pk = ?1"_s.arg(table).toUtf8(), -1, &lookup,
                           nullptr);
        timer.restart();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int rawFound = 0;
        for (qint64 key : std::as_const(project.keys)) {
            sqlite3_bind_int64(lookup, 1, key);
            rawFound += sqlite3_step(lookup) == SQLITE_ROW ? 1 : 0;
            sqlite3_reset(lookup);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        rawMs += pasteboardBenchMs(timer);
        sqlite3_finalize(lookup);
        sqlite3_close(db);
        if (rawFound != PasteboardBenchCodes) {
            state.SkipWithError("raw lookup missed rows");
            return;
        }
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["ratio"] = rawMs > 0 ? ms / rawMs : 0;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_PasteboardTenThousandCodes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/interface-ui-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    {
        PasteboardBenchProject project;
        if (!project.stores.open())
            return 1;
        for (int index = 0; index < PasteboardBenchCodes; ++index) {
            auto *tag = VKTTag::insertInManagedObjectContext(project.stores.project.get());
            tag->setName(u"Code %1"_s.arg(index));
            project.tags.append(tag);
            project.keys.append(tag->objectID().key());
        }
        Platform::Error error;
        if (!project.stores.project->save(&error))
            return 1;
        sharedPasteboardProject = &project;
        benchmark::RunSpecifiedBenchmarks();
        sharedPasteboardProject = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
