// The library's start-up at research scale, against the reads it cannot do without.
//
// A library of 200 project records and 10,000 contents with their files in "Contents", each
// project's store holding its project and 50 memos whose contents are 50 of those handles. The
// figure is the headless start-up (library check, library store, clean-up); the limit beside it
// reads the same references with plain SQLite queries on read-only connections (the library's
// handle UUIDs, then each project store's referenced handle UUIDs with one query per table) and
// compares the sets. `ratio` is the figure divided by the limit.

#include "BenchProjectLibrary.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/StoreSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A read-only connection to the store at \a path; null when it does not open.
sqlite3 *openPlainly(const QString &path)
{
    sqlite3 *database = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &database, SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(database);
        return nullptr;
    }
    return database;
}

// Every value of \a column in the rows of \a entity and its sub-entities, read with one prepared
// statement; false when the read fails.
bool readUUIDs(sqlite3 *database, const Platform::EntityDescription *entity, const QString &column,
               QSet<QByteArray> &into)
{
    QStringList names;
    for (const Platform::EntityDescription *kind : entity->entityAndSubentities())
        names << u'\'' + kind->name() + u'\'';
    const QByteArray sql
        = u"SELECT \"%1\" FROM \"%2\" WHERE \"ent\" IN (%3)"_s
              .arg(column, Platform::StoreSchema::tableName(entity), names.join(u','))
              .toUtf8();
    sqlite3_stmt *statement = nullptr;
    bool read = sqlite3_prepare_v2(database, sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (read && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        into.insert(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                               sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return read && rc == SQLITE_DONE;
}

// The limit: the library's handle UUIDs, each project store's referenced handle UUIDs (one
// connection per store, one query per table of the four referring entities) and the comparison
// of the sets.
bool readReferencesPlainly(const BenchProjectLibrary &library)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const Platform::ObjectModel libraryModel = VKTLocalLibraryModel::currentManagedObjectModel();
    const Platform::ObjectModel projectModel = VKTProjectModel::currentManagedObjectModel();
    QSet<QByteArray> handles;
    sqlite3 *libraryStore = openPlainly(
        resources.libraryPersistentStoreURLWithDataURL(library.dataURL).toLocalFile());
    const bool handlesRead = libraryStore
        && readUUIDs(libraryStore, libraryModel.entityNamed(VKTContentHandle::entityName()),
                     u"a_uuidData"_s, handles);
    sqlite3_close(libraryStore);
    if (!handlesRead)
        return false;
    QSet<QByteArray> used;
    for (const QUuid &uuid : library.projectUUIDs) {
        sqlite3 *store = openPlainly(
            resources.projectPersistentStoreURLForUUID(uuid, library.dataURL).toLocalFile());
        bool read = store != nullptr;
        for (const QString &entity : { VKTMedium::entityName(), VKTMediumMetadatum::entityName(),
                                       VKTMemo::entityName(), VKTComment::entityName() }) {
            read = read
                && readUUIDs(store, projectModel.entityNamed(entity), u"a_contentHandleUUIDData"_s,
                             used);
        }
        sqlite3_close(store);
        if (!read)
            return false;
    }
    return handles.contains(used) && used.size() == BenchProjectLibrary::contents;
}

void BM_Scale_P7_LibraryStartup(benchmark::State &state)
{
    BenchProjectLibrary &library = BenchProjectLibrary::shared();
    if (!library.made) {
        state.SkipWithError("the library could not be made");
        return;
    }
    library.select();
    bool cleanedUp = true;
    double cleanUpSeconds = 0;
    VKTProjectLibraryController::LifecycleHooks hooks;
    hooks.performCleanUp = [&](VKTProjectLibraryController &controller) {
        QElapsedTimer timer;
        timer.start();
        cleanedUp = performCleanUp(controller) && cleanedUp;
        cleanUpSeconds += double(timer.nsecsElapsed()) / 1e9;
    };
    VKTProjectLibraryController::setLifecycleHooks(std::move(hooks));
    double startupSeconds = 0;
    double limitSeconds = 0;
    bool plain = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Platform::Error error;
        auto controller = VKTProjectLibraryController::makeStarted(
            VKTProjectLibraryControllerOptionHeadless, &error);
        startupSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!controller) {
            state.SkipWithError(qPrintable(u"start-up failed: "_s + error.debugDescription()));
            break;
        }
        const bool shutDown = controller->shutdown(&error);
        controller.reset();
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
        if (!shutDown) {
            state.SkipWithError(qPrintable(u"shutdown failed: "_s + error.debugDescription()));
            break;
        }
        timer.restart();
        plain = readReferencesPlainly(library) && plain;
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    VKTProjectLibraryController::setLifecycleHooks({});
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    if (!cleanedUp || !plain
        || QDir(library.contentsPath()).entryList(QDir::Files).size()
            != BenchProjectLibrary::contents) {
        state.SkipWithError("the clean-up failed, removed content files, or the plain read failed");
        return;
    }
    const auto average = [](double seconds) {
        return benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    };
    state.counters["startup_s"] = average(startupSeconds);
    state.counters["cleanup_s"] = average(cleanUpSeconds);
    state.counters["limit_s"] = average(limitSeconds);
    state.counters["ratio"] = limitSeconds > 0 ? startupSeconds / limitSeconds : 0;
}

BENCHMARK(BM_Scale_P7_LibraryStartup)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
