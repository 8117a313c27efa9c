// The comparison of a project merge at research scale: the contents variant of the benchmark
// project (1,000 documents, 100,000 quotations, 5,000 codes, about 300,000 links) against a
// store copy of it in which 1 % was changed in one save (1,000 quotation names, 1,000 new
// quotations with 3,000 codings, 50 codes renamed and given new colours, 100 memo contents,
// 200 group members, 100 node frames), and against an identical copy. Measured: pairing,
// detection and the tree (the comparison of the merge action). Beside it in the same run, the
// limit: both stores attached in one SQLite connection, per compared kind one join on the UUID
// data comparing every column plus the anti-join of the insertions. Counter "ratio" =
// comparison / limit; goal at most 5 for both copies, and the identical copy finds no change.
// The whole merge of that 1 % through the action pipeline (comparison, the review answered by
// its hook with "take over", the changes applied, the transcripts' repair, the child's and the
// main context's saves) beside the same limit plus plain SQLite writing the same changed and
// inserted rows into a copy of the open project's store in one transaction: goal ratio at most
// 4; its undo under 5 s. Insertions alone, linear: a copy in which 10 % and one in which 20 % of
// the quotations and their codings carry new UUIDs, merged the same way: at most 2.2 times.
// And the HTML report of 100,000 leaves (100 kind headings of 10 objects of 100 changes each)
// beside plain concatenation of the same titles, each the fastest of three runs: goal ratio at
// most 3.

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"
#include "BenchProjectStores.h"
#include "BenchRawStore.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/RelationshipDescription.h"
#include "Platform/ObjectStore/StoreSchema.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMerge/VKTObjectChangeNode.h"
#include "Query/VKTQueryModelHooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

// The open project, and a copy of its store opened beside it.
struct MergeBenchStores
{
    BenchProjectStores target;
    std::shared_ptr<Platform::PersistentStoreCoordinator> sourceCoordinator;
    std::shared_ptr<VKTManagedObjectContext> source;
    VKTProjectProxy *proxy = nullptr;
    QString sourcePath;

    bool openCopy(const QString &name)
    {
        sourcePath = target.folder.filePath(name);
        if (!QFile::copy(target.folder.filePath(u"Project.sqlite"_s), sourcePath))
            return false;
        sourceCoordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        if (!sourceCoordinator->addPersistentStore(Platform::SQLiteStoreType, sourcePath, {},
                                                   &error))
            return false;
        source = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        source->setPersistentStoreCoordinator(sourceCoordinator);
        VKTModel::setDataURL(source.get(), QUrl::fromLocalFile(target.folder.path() + u"/"_s));
        VKTModel::setLibraryManagedObjectContext(source.get(), target.library);
        proxy = VKTProjectProxy::insertInManagedObjectContext(target.library.get());
        proxy->setUuidData(VKTModelObject::dataFromUUID(QUuid::createUuid()));
        proxy->setName(name);
        return target.library->save(&error);
    }
};

// 1 % of the copy changed, in one save.
bool changeOnePercent(Platform::ManagedObjectContext &source)
{
    QList<Platform::ManagedObject *> quotations = Store::findAll(source, u"Quotation"_s);
    QList<Platform::ManagedObject *> tags = Store::findAll(source, u"Tag"_s);
    std::sort(quotations.begin(), quotations.end(), [](auto *a, auto *b) {
        return a->valueForKey(u"number"_s).toLongLong() < b->valueForKey(u"number"_s).toLongLong();
    });
    std::sort(tags.begin(), tags.end(), [](auto *a, auto *b) {
        return a->valueForKey(u"name"_s).toString() < b->valueForKey(u"name"_s).toString();
    });
    if (quotations.size() < 100000 || tags.size() < 5000)
        return false;
    for (int i = 0; i < 1000; ++i)
        quotations[i * 100]->setValueForKey(u"name"_s, u"Renamed %1"_s.arg(i));
    for (int i = 0; i < 1000; ++i) {
        Platform::ManagedObject *model = quotations[i * 100 + 50];
        auto *fresh = Store::createInContext(source, u"Quotation"_s);
        fresh->setToOne(u"layer"_s, model->toOne(u"layer"_s));
        fresh->setValueForKey(u"number"_s, 200000 + i);
        fresh->setValueForKey(u"locator"_s, model->valueForKey(u"locator"_s));
        for (int l = 0; l < 3; ++l) {
            auto *coding = Store::createInContext(source, u"TagQuotationLink"_s);
            coding->setToOne(u"source"_s, tags[(i * 17 + l * 1009) % tags.size()]);
            coding->setToOne(u"target"_s, fresh);
        }
    }
    for (int i = 0; i < 50; ++i) {
        Platform::ManagedObject *tag = tags[i * 100];
        tag->setValueForKey(u"name"_s, u"Renamed code %1"_s.arg(i));
        auto *color = Store::createInContext(source, u"Color"_s);
        color->setValueForKey(u"name"_s, u"Bench colour %1"_s.arg(i));
        tag->setToOne(u"color"_s, color);
    }
    const QList<Platform::ManagedObject *> memos = Store::findAll(source, u"Memo"_s);
    for (int i = 0; i < 100 && i < memos.size(); ++i)
        memos[i]->setValueForKey(u"contentHandleUUIDData"_s,
                                 VKTModelObject::dataFromUUID(QUuid::createUuid()));
    const QList<Platform::ManagedObject *> groups = Store::findAll(source, u"EntityGroup"_s);
    for (int i = 0; i < 200 && !groups.isEmpty(); ++i)
        groups[i % groups.size()]->addToMany(u"includedTags"_s, tags[(i * 37 + 11) % tags.size()]);
    const QList<Platform::ManagedObject *> nodes = Store::findAll(source, u"TagNode"_s);
    for (int i = 0; i < 100 && i < nodes.size(); ++i)
        nodes[i * 7 % nodes.size()]->setValueForKey(u"frameX"_s, 5000 + i);
    Platform::Error error;
    return source.save(&error);
}

// Both stores in one connection: the open project's as "main", the copy's as "src".
sqlite3 *openBothStores(const QString &targetPath, const QString &sourcePath)
{
    sqlite3 *db = BenchRawStore::openRaw(targetPath);
    if (!db)
        return nullptr;
    const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(sourcePath) + "' AS src";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    return db;
}

// The sum of the counts \a queries answer.
qint64 sumOfCounts(sqlite3 *db, const QStringList &queries)
{
    qint64 found = 0;
    for (const QString &query : queries) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &statement, nullptr)
            != SQLITE_OK) {
            std::fprintf(stderr, "limit query failed: %s\n", sqlite3_errmsg(db));
            sqlite3_finalize(statement);
            continue;
        }
        if (sqlite3_step(statement) == SQLITE_ROW)
            found += sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    return found;
}

// The two queries of one table the limit runs: rows of one UUID data whose other columns differ,
// and the copy's rows the open project lacks. None for a table without UUID data.
QStringList tableComparison(const BenchRawStore::RawTable &table)
{
    const QString uuid = u"a_uuidData"_s;
    if (!table.others.contains(uuid))
        return {};
    QStringList compared;
    for (const QString &column : table.others) {
        if (column != uuid)
            compared << u"a.\"%1\" IS b.\"%1\""_s.arg(column);
    }
    return {
        u"SELECT count(*) FROM main.\"%1\" a JOIN src.\"%1\" b ON a.\"%2\" = b.\"%2\" "
        "WHERE NOT (%3)"_s.arg(table.name, uuid,
                               compared.isEmpty() ? u"1"_s : compared.join(u" AND "_s)),
        u"SELECT count(*) FROM src.\"%1\" b WHERE NOT EXISTS (SELECT 1 FROM main.\"%1\" a "
        "WHERE a.\"%2\" = b.\"%2\")"_s.arg(table.name, uuid),
    };
}

// The limit: both stores in one connection; per compared kind's table one join on the UUID data
// comparing every column, and the anti-join of the copy's rows the open project lacks.
qint64 rawComparison(const QString &targetPath, const QString &sourcePath, double *seconds)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = openBothStores(targetPath, sourcePath);
    if (!db)
        return -1;
    QStringList queries;
    QSet<QString> tables;
    for (const QString &kind : VKTMergeProjectAction::kindOrder()) {
        const BenchRawStore::RawTable table = BenchRawStore::rawTable(db, kind);
        if (tables.contains(table.name))
            continue;
        tables.insert(table.name);
        queries += tableComparison(table);
    }
    const qint64 found = sumOfCounts(db, queries);
    sqlite3_close(db);
    *seconds = double(timer.nsecsElapsed()) / 1e9;
    return found;
}

// What the limit above leaves out and the comparison must do: the comments of every compared
// object (their own table, by UUID data, and the anti-join) and the members kept in join tables
// (group members, a transcript's documents), each pair of ends by the UUID data of both, both
// ways. Answers the rows found; \a seconds its time.
qint64 rawFormatWork(const QString &targetPath, const QString &sourcePath, double *seconds)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = openBothStores(targetPath, sourcePath);
    if (!db)
        return -1;
    QStringList queries = tableComparison(BenchRawStore::rawTable(db, u"Comment"_s));
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    QSet<QString> joins;
    for (const Platform::EntityDescription *entity : model.entities()) {
        for (const Platform::RelationshipDescription &relationship : entity->relationships()) {
            if (relationship.storage() != Platform::RelationshipDescription::Storage::JoinTable
                || relationship.entity() != entity)
                continue;
            const Platform::StoreSchema::JoinTable join
                = Platform::StoreSchema::joinTable(&relationship);
            if (joins.contains(join.name))
                continue;
            joins.insert(join.name);
            const BenchRawStore::RawTable self = BenchRawStore::rawTable(db, entity->name());
            const BenchRawStore::RawTable other
                = BenchRawStore::rawTable(db, relationship.destinationEntity()->name());
            if (!self.others.contains(u"a_uuidData"_s) || !other.others.contains(u"a_uuidData"_s))
                continue;
            const auto ends = [&](const QString &schema) {
                return u"SELECT s.a_uuidData, d.a_uuidData FROM %1.\"%2\" j JOIN %1.\"%3\" s ON "
                       "s.\"%4\" = j.\"%5\" JOIN %1.\"%6\" d ON d.\"%7\" = j.\"%8\""_s.arg(
                           schema, join.name, self.name, self.key, join.selfColumn, other.name,
                           other.key, join.otherColumn);
            };
            queries << u"SELECT count(*) FROM (%1 EXCEPT %2)"_s.arg(ends(u"src"_s), ends(u"main"_s))
                    << u"SELECT count(*) FROM (%1 EXCEPT %2)"_s.arg(ends(u"main"_s),
                                                                    ends(u"src"_s));
        }
    }
    const qint64 found = sumOfCounts(db, queries);
    sqlite3_close(db);
    *seconds = double(timer.nsecsElapsed()) / 1e9;
    return found;
}

void runComparison(benchmark::State &state, bool changed)
{
    MergeBenchStores stores;
    if (!stores.target.open()) {
        state.SkipWithError("stores did not open");
        return;
    }
    fillBenchContentsProject(stores.target.project.get(), stores.target.library.get(), 1024);
    Platform::Error error;
    if (!stores.target.project->save(&error) || !stores.target.library->save(&error)
        || !stores.openCopy(changed ? u"Changed.sqlite"_s : u"Identical.sqlite"_s)
        || (changed && !changeOnePercent(*stores.source))) {
        state.SkipWithError("set-up failed");
        return;
    }
    // The copy is read from its store, as a project merged in is: nothing the changes loaded
    // stays in its context (else the changed copy compares faster than the identical one).
    stores.source->reset();
    for (auto _ : state) {
        double limitSeconds = 0, formatSeconds = 0;
        const qint64 rawFound = rawComparison(stores.target.folder.filePath(u"Project.sqlite"_s),
                                              stores.sourcePath, &limitSeconds);
        const qint64 formatFound = rawFormatWork(stores.target.folder.filePath(u"Project.sqlite"_s),
                                                 stores.sourcePath, &formatSeconds);
        auto action = std::make_shared<VKTMergeProjectAction>(stores.proxy);
        action->setSourceProjectContext(stores.source.get());
        action->setTargetProjectContext(stores.target.project.get());
        QElapsedTimer timer;
        timer.start();
        const VKTActionResultPtr result = action->compareProjects();
        const double comparisonSeconds = double(timer.nsecsElapsed()) / 1e9;
        if (!result->isSuccess()) {
            state.SkipWithError(qPrintable(result->description()));
            return;
        }
        const qsizetype changes = action->changes().size();
        const double ratio = limitSeconds > 0 ? comparisonSeconds / limitSeconds : 0;
        state.SetIterationTime(comparisonSeconds);
        state.counters["comparison_s"] = comparisonSeconds;
        state.counters["limit_s"] = limitSeconds;
        state.counters["ratio"] = ratio;
        state.counters["changes"] = double(changes);
        state.counters["limit_rows"] = double(rawFound);
        state.counters["format_work_s"] = formatSeconds;
        state.counters["ratio_with_format_work"] = limitSeconds + formatSeconds > 0
            ? comparisonSeconds / (limitSeconds + formatSeconds)
            : 0;
        std::printf("%s copy: comparison %.3f s, limit %.3f s, ratio %.2f (goal <= 5); %lld "
                    "changes, %lld rows the limit found; the comments and join-table members "
                    "the limit leaves out %.3f s (%lld rows), ratio with them %.2f\n",
                    changed ? "1 % changed" : "identical", comparisonSeconds, limitSeconds, ratio,
                    static_cast<long long>(changes), static_cast<long long>(rawFound),
                    formatSeconds, static_cast<long long>(formatFound),
                    comparisonSeconds / (limitSeconds + formatSeconds));
        if (!changed && changes != 0)
            state.SkipWithError("the identical copy found changes");
    }
}

void BM_ProjectMerge_ComparisonOfOnePercentChanged(benchmark::State &state)
{
    runComparison(state, true);
}
BENCHMARK(BM_ProjectMerge_ComparisonOfOnePercentChanged)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ProjectMerge_ComparisonOfIdenticalCopy(benchmark::State &state)
{
    runComparison(state, false);
}
BENCHMARK(BM_ProjectMerge_ComparisonOfIdenticalCopy)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Plain SQLite writing what the merge writes: every row of the copy's tables that the open
// project's store lacks or holds otherwise (found beforehand, not timed) written into a copy of
// the open project's store in one transaction. The time of the transaction.
double rawWriteOfChangedRows(const QString &targetPath, const QString &sourcePath,
                             const QString &scratch, qint64 *rows)
{
    const QString copy = scratch + u"/raw-merge.sqlite"_s;
    QFile::remove(copy);
    if (!QFile::copy(targetPath, copy))
        return -1;
    sqlite3 *db = BenchRawStore::openRaw(copy);
    if (!db)
        return -1;
    const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(sourcePath) + "' AS src";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    QStringList tables;
    sqlite3_stmt *list = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT "
                       "LIKE 'sqlite_%' AND name IN (SELECT name FROM src.sqlite_master)",
                       -1, &list, nullptr);
    while (list && sqlite3_step(list) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    *rows = 0;
    QStringList differing;
    for (int i = 0; i < tables.size(); ++i) {
        const QString sql = u"CREATE TEMP TABLE d%1 AS SELECT * FROM src.\"%2\" EXCEPT SELECT * "
                            "FROM main.\"%2\""_s.arg(i)
                                .arg(tables[i]);
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            continue;
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(db, u"SELECT count(*) FROM temp.d%1"_s.arg(i).toUtf8().constData(), -1,
                           &count, nullptr);
        const qint64 found
            = count && sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
        sqlite3_finalize(count);
        if (found) {
            *rows += found;
            differing << u"INSERT OR REPLACE INTO main.\"%1\" SELECT * FROM temp.d%2"_s
                             .arg(tables[i])
                             .arg(i);
        }
    }
    QElapsedTimer timer;
    timer.start();
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString &statement : std::as_const(differing))
        ok = ok
            && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr)
                == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    QFile::remove(copy);
    return ok ? seconds : -1;
}

// \a share of the copy's quotations (every n-th) and their codings given new UUIDs, in one save:
// each comes in as a new object.
bool renewQuotationUUIDs(Platform::ManagedObjectContext &source, double share)
{
    const QList<Platform::ManagedObject *> quotations = Store::findAll(source, u"Quotation"_s);
    const qsizetype step = qsizetype(1.0 / share + 0.5);
    if (quotations.isEmpty() || step < 1)
        return false;
    for (qsizetype i = 0; i < quotations.size(); i += step) {
        Platform::ManagedObject *quotation = quotations[i];
        quotation->setValueForKey(u"uuidData"_s, VKTModelObject::dataFromUUID(QUuid::createUuid()));
        for (Platform::ManagedObject *coding : quotation->toMany(u"linksFromTags"_s))
            coding->setValueForKey(u"uuidData"_s,
                                   VKTModelObject::dataFromUUID(QUuid::createUuid()));
    }
    Platform::Error error;
    return source.save(&error);
}

// The open project (the contents project, through its controller as the pipeline opens it) and
// a copy of its saved store under a library record of its own, edited by \a edit in one save.
struct WholeMergeBench
{
    explicit WholeMergeBench(const std::function<bool(Platform::ManagedObjectContext &)> &edit)
        : project(u"merge-bench"_s, u"Research"_s, [](Platform::ManagedObjectContext &context) {
            // The contents project brings its own project record: it takes the place of the
            // one made for the library record.
            auto *made = static_cast<VKTProject *>(Store::findFirst(context, u"Project"_s));
            const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
            VKTProject *filled
                = fillBenchContentsProject(&context, library->managedObjectContext().get(), 1024);
            if (made && filled && made != filled) {
                filled->setProjectProxyUUIDData(made->projectProxyUUIDData());
                context.deleteObject(made);
            }
        })
    {
        if (!project.controller)
            return;
        const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
        auto &resources = VKTResourceManager::sharedResourceManager();
        targetPath = resources
                         .projectPersistentStoreURLForUUID(
                             project.controller->projectProxy()->UUID(), dataURL)
                         .toLocalFile();
        const QUuid uuid = QUuid::createUuid();
        sourcePath = resources.projectPersistentStoreURLForUUID(uuid, dataURL).toLocalFile();
        if (!QDir().mkpath(QFileInfo(sourcePath).absolutePath())
            || !QFile::copy(targetPath, sourcePath))
            return;
        proxy = VKTProjectProxy::insertInManagedObjectContext(
            project.library->managedObjectContext().get());
        proxy->setUUID(uuid);
        proxy->setName(u"Copy"_s);
        project.library->save();
        auto store = VKTRestorableStoreManager::storeManagerForProjectWithUUID(uuid, dataURL, 0);
        store->startup();
        const auto context = store->managedObjectContext();
        bool edited = false;
        context->performAndWait([&] { edited = edit(*context); });
        store->save();
        store->shutdown();
        // What both stores hold now, for the limit.
        scratch = QFileInfo(targetPath).absolutePath();
        ready = edited;
    }

    BenchHeadlessProject project;
    VKTProjectProxy *proxy = nullptr;
    QString targetPath, sourcePath, scratch;
    bool ready = false;
};

struct WholeMergeFigures
{
    double mergeSeconds = 0, undoSeconds = 0, comparisonLimit = 0, writeLimit = 0, formatWork = 0;
    qint64 performed = 0, rawRows = 0;
    bool ok = false;
};

WholeMergeFigures runWholeMerge(WholeMergeBench &bench)
{
    WholeMergeFigures figures;
    rawComparison(bench.targetPath, bench.sourcePath, &figures.comparisonLimit);
    rawFormatWork(bench.targetPath, bench.sourcePath, &figures.formatWork);
    figures.writeLimit = rawWriteOfChangedRows(bench.targetPath, bench.sourcePath, bench.scratch,
                                               &figures.rawRows);
    VKTMergeProjectAction::setReviewHook(
        [](VKTMergeProjectAction &) { return quint64(VKTMergeStrategyTakeSource); });
    VKTMergeProjectAction::setNoChangesAlertHook([](VKTMergeProjectAction &) {});
    const auto merge = std::make_shared<VKTMergeProjectAction>(bench.proxy);
    QElapsedTimer timer;
    timer.start();
    const VKTActionResultPtr result = VKTActions::performAction(bench.project.controller, merge);
    figures.mergeSeconds = double(timer.nsecsElapsed()) / 1e9;
    VKTMergeProjectAction::setReviewHook({});
    VKTMergeProjectAction::setNoChangesAlertHook({});
    if (!result->isSuccess()) {
        std::fprintf(stderr, "the merge failed: %s\n", qPrintable(result->description()));
        return figures;
    }
    figures.performed = merge->performedChanges().size();
    timer.restart();
    bench.project.controller->undoManager()->undo();
    bench.project.controller->managedObjectContext()->processPendingChanges();
    figures.undoSeconds = double(timer.nsecsElapsed()) / 1e9;
    figures.ok = true;
    return figures;
}

void BM_ProjectMerge_WholeMergeOfOnePercentChanged(benchmark::State &state)
{
    for (auto _ : state) {
        WholeMergeBench bench(
            [](Platform::ManagedObjectContext &source) { return changeOnePercent(source); });
        if (!bench.ready) {
            state.SkipWithError("set-up failed");
            return;
        }
        const WholeMergeFigures figures = runWholeMerge(bench);
        if (!figures.ok) {
            state.SkipWithError("the merge failed");
            return;
        }
        const double limit = figures.comparisonLimit + figures.writeLimit;
        const double ratio = limit > 0 ? figures.mergeSeconds / limit : 0;
        state.SetIterationTime(figures.mergeSeconds);
        state.counters["merge_s"] = figures.mergeSeconds;
        state.counters["limit_s"] = limit;
        state.counters["ratio"] = ratio;
        state.counters["undo_s"] = figures.undoSeconds;
        state.counters["performed"] = double(figures.performed);
        state.counters["format_work_s"] = figures.formatWork;
        state.counters["ratio_with_format_work"]
            = figures.mergeSeconds / (limit + figures.formatWork);
        std::printf("whole merge of 1 %%: %.3f s, limit %.3f s (comparison %.3f + writing %lld "
                    "rows %.3f), ratio %.2f (goal <= 4); %lld changes applied; undo %.3f s "
                    "(goal < 5 s); the comments and join-table members the limit leaves out "
                    "%.3f s, ratio with them %.2f\n",
                    figures.mergeSeconds, limit, figures.comparisonLimit,
                    static_cast<long long>(figures.rawRows), figures.writeLimit, ratio,
                    static_cast<long long>(figures.performed), figures.undoSeconds,
                    figures.formatWork, figures.mergeSeconds / (limit + figures.formatWork));
    }
}
BENCHMARK(BM_ProjectMerge_WholeMergeOfOnePercentChanged)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ProjectMerge_InsertionsGrowLinearly(benchmark::State &state)
{
    for (auto _ : state) {
        double seconds[2] = { 0, 0 };
        qint64 performed[2] = { 0, 0 };
        const double shares[2] = { 0.1, 0.2 };
        for (int i = 0; i < 2; ++i) {
            const double share = shares[i];
            WholeMergeBench bench([share](Platform::ManagedObjectContext &source) {
                return renewQuotationUUIDs(source, share);
            });
            if (!bench.ready) {
                state.SkipWithError("set-up failed");
                return;
            }
            const WholeMergeFigures figures = runWholeMerge(bench);
            if (!figures.ok) {
                state.SkipWithError("the merge failed");
                return;
            }
            seconds[i] = figures.mergeSeconds;
            performed[i] = figures.performed;
        }
        const double ratio = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
        state.SetIterationTime(seconds[1]);
        state.counters["merge_10_s"] = seconds[0];
        state.counters["merge_20_s"] = seconds[1];
        state.counters["ratio"] = ratio;
        std::printf("insertions: 10 %% %.3f s (%lld applied), 20 %% %.3f s (%lld applied), ratio "
                    "%.2f (goal <= 2.2)\n",
                    seconds[0], static_cast<long long>(performed[0]), seconds[1],
                    static_cast<long long>(performed[1]), ratio);
    }
}
BENCHMARK(BM_ProjectMerge_InsertionsGrowLinearly)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ProjectMerge_ReportOfManyLeaves(benchmark::State &state)
{
    QList<VKTObjectChangeNodePtr> roots;
    QStringList titles;
    for (int k = 0; k < 100; ++k) {
        auto root = std::make_shared<VKTObjectChangeNode>();
        root->setTitle(u"Codes (%1)"_s.arg(k));
        titles << root->title();
        QList<VKTObjectChangeNodePtr> objects;
        for (int o = 0; o < 10; ++o) {
            auto object = std::make_shared<VKTObjectChangeNode>();
            object->setTitle(u"Changed code \u201cCoping & trust %1\u201d"_s.arg(o));
            titles << object->title();
            QList<VKTObjectChangeNodePtr> leaves;
            for (int l = 0; l < 100; ++l) {
                auto leaf = std::make_shared<VKTObjectChangeNode>();
                leaf->setTitle(
                    u"Changed name from \u201cCaf\u00e9 <%1>\u201d to \u201cTrust\u201d"_s.arg(l));
                titles << leaf->title();
                leaves.append(leaf);
            }
            object->setChildren(leaves);
            objects.append(object);
        }
        root->setChildren(objects);
        roots.append(root);
    }
    // Each side is timed three times, alternating, and its fastest run counts: a first run
    // pays for fresh pages where a later one reuses freed ones, and which side the allocator
    // favours changes from run to run. The first runs are counters of their own.
    const auto concatenate = [&titles] {
        QString plain;
        for (const QString &title : std::as_const(titles)) {
            plain += title;
            plain += u'\n';
        }
        return plain;
    };
    for (auto _ : state) {
        double limitSeconds = 0, reportSeconds = 0, firstLimit = 0, firstReport = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            QString plain = concatenate();
            benchmark::DoNotOptimize(plain);
            const double limit = double(timer.nsecsElapsed()) / 1e9;
            timer.restart();
            QString report = VKTObjectChangeNode::generateReportForNodes(roots);
            benchmark::DoNotOptimize(report);
            const double made = double(timer.nsecsElapsed()) / 1e9;
            if (run == 0) {
                firstLimit = limitSeconds = limit;
                firstReport = reportSeconds = made;
            }
            limitSeconds = std::min(limitSeconds, limit);
            reportSeconds = std::min(reportSeconds, made);
        }
        const double ratio = limitSeconds > 0 ? reportSeconds / limitSeconds : 0;
        state.SetIterationTime(reportSeconds);
        state.counters["report_s"] = reportSeconds;
        state.counters["limit_s"] = limitSeconds;
        state.counters["ratio"] = ratio;
        state.counters["first_report_s"] = firstReport;
        state.counters["first_limit_s"] = firstLimit;
        std::printf("report of %lld lines: %.4f s, concatenation %.4f s, ratio %.2f (goal <= 3); "
                    "first runs %.4f s and %.4f s\n",
                    static_cast<long long>(titles.size()), reportSeconds, limitSeconds, ratio,
                    firstReport, firstLimit);
    }
}
BENCHMARK(BM_ProjectMerge_ReportOfManyLeaves)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The stores' main queue needs the application object; preferences and caches of the run
    // stay in a folder of its own.
    QTemporaryDir home(QDir::tempPath() + u"/merge-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The tree sorts its lines by the objects' presentation.
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
