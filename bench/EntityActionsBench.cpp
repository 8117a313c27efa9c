// The editing actions on the project of research scale (bench/BenchScaleProject.h: 1,000
// documents, 100,000 quotations, 5,000 codes), each through the pipeline from perform to saved
// (its autosave included), then undone: renaming one code, creating one code, creating one
// quotation, 1,000 codes in one action, 1,000 quotations on one layer; and the proposal of a free
// name among 1,000 "Code (n)". Beside each figure the limit the same run measures with plain
// SQLite on a copy of the store: the same rows written in one committed transaction (the store's
// pragmas), or the code names read. The counter "ratio" is the figure divided by its limit.
// Coding: one quotation coded by a new code's name, and one new code on 10,000 quotations.
// Groups: a new code group of 1,000 codes (limit: the group's row and its 1,000 membership rows).
// Renumbering: the project's quotations numbered within their layers (limit: every quotation row
// updated in one transaction).
// Deletes: 1,000 quotations with their codings and tombstones (limit: the same rows deleted and
// the tombstones written with plain SQLite). Duplicates: one document with its quotations and
// codings (limit: as many quotation and coding rows written). Clearing: every coding of the
// project (limit: as many codings deleted and tombstones written). Merging: a fresh code absorbs
// five codes of n codings each, every code sharing half its quotations with the next (limit: the 5
// n coding rows written). Users by name: 200 users in 50 groups of one folded name, each the
// creator of 20 codes (limit: the 150 user rows written). Drags: the drag operation of 100 codes
// hovering over a code and over a quotation in the margin, the median call (limit: the 100
// dropped references resolved to their objects). Large documents: duplicating one of 2,000
// quotations and 10,000 links (limit: as many quotation and link rows written); deleting one
// whose medium has three versions (limit: its rows deleted and the four tombstones written).
// Importing 20 text files of about 30,000 characters (limit: a plain copy of the 20 files).

#include "BenchProjectStores.h"
#include "BenchScaleProject.h"
#include "BenchText.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTCreateTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActions/VKTDuplicateDocumentsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTMakeNumbersUniqueAction.h"
#include "EditingActions/VKTMergeTagsAction.h"
#include "EditingActions/VKTMergeUsersByNameAction.h"
#include "EditingActions/VKTUnlinkAllTagsFromAllQuotationsAction.h"
#include "EditingActions/VKTUnlinkEntitiesAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/StoreSchema.h"
#include "Positions/VKTTextLocator.h"
#include "Project/VKTUndoManager.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

QString tableOf(const QString &entityName)
{
    return u"T_"_s
        + VKTProjectModel::currentManagedObjectModel()
              .entityNamed(entityName)
              ->rootEntity()
              ->name();
}

// A copy of the store at \a copy, open for writing with the store's pragmas; null when it failed.
sqlite3 *openStoreCopy(const QString &storePath, const QString &copy)
{
    QFile::remove(copy);
    if (!QFile::copy(storePath, copy))
        return nullptr;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA", nullptr, nullptr,
                 nullptr);
    return db;
}

// \a rows copies of the newest row of \a entityName (under new keys), or with \a rows 0 one
// update of it, in one committed transaction on a copy of the store: the time of the
// transaction, -1 when it failed.
qint64 rawRows(const QString &storePath, const QString &scratch, const QString &entityName,
               int rows)
{
    const QString copy = scratch + u"/entity-actions-raw.sqlite"_s;
    sqlite3 *db = openStoreCopy(storePath, copy);
    if (!db)
        return -1;
    const QString table = tableOf(entityName);
    // The newest row, as a template in a table of its own.
    const QByteArray prepare
        = u"CREATE TEMP TABLE template AS SELECT * FROM \"%1\" WHERE rowid = (SELECT max(rowid) "
          "FROM \"%1\")"_s.arg(table)
              .toUtf8();
    bool ok = sqlite3_exec(db, prepare.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *key = nullptr;
    const QByteArray keySQL
        = u"SELECT name FROM pragma_table_info('%1') WHERE pk = 1"_s.arg(table).toUtf8();
    ok = ok && sqlite3_prepare_v2(db, keySQL.constData(), -1, &key, nullptr) == SQLITE_OK
        && sqlite3_step(key) == SQLITE_ROW;
    const QString keyColumn = ok
        ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(key, 0)))
        : QString();
    sqlite3_finalize(key);
    const QByteArray writeSQL = rows == 0
        ? u"UPDATE \"%1\" SET \"%2\" = \"%2\" WHERE rowid = (SELECT max(rowid) FROM \"%1\")"_s
              .arg(table, keyColumn)
              .toUtf8()
        : u"INSERT INTO \"%1\" SELECT * FROM template"_s.arg(table).toUtf8();
    const QByteArray nextSQL
        = u"UPDATE template SET \"%1\" = \"%1\" + 1000000"_s.arg(keyColumn).toUtf8();
    sqlite3_stmt *write = nullptr;
    sqlite3_stmt *next = nullptr;
    ok = ok && sqlite3_prepare_v2(db, writeSQL.constData(), -1, &write, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, nextSQL.constData(), -1, &next, nullptr) == SQLITE_OK;
    QElapsedTimer timer;
    timer.start();
    ok = ok && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < std::max(rows, 1); ++i) {
        if (rows > 0) {
            ok = sqlite3_step(next) == SQLITE_DONE;
            sqlite3_reset(next);
        }
        ok = ok && sqlite3_step(write) == SQLITE_DONE;
        sqlite3_reset(write);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_finalize(write);
    sqlite3_finalize(next);
    sqlite3_close(db);
    QFile::remove(copy);
    return ok ? elapsed : -1;
}

// One new code group with \a members codes in one committed transaction on a copy of the store:
// the group's row and one row per membership in the join table. -1 when it failed.
qint64 rawGroupWithMembers(const QString &storePath, const QString &scratch, int members)
{
    const QString copy = scratch + u"/entity-actions-raw-group.sqlite"_s;
    sqlite3 *db = openStoreCopy(storePath, copy);
    if (!db)
        return -1;
    const Platform::EntityDescription *groupEntity
        = VKTProjectModel::currentManagedObjectModel().entityNamed(VKTEntityGroup::entityName());
    const Platform::StoreSchema::JoinTable join = Platform::StoreSchema::joinTable(
        groupEntity->relationshipNamed(VKTEntityGroupRelationships::includedTags()));
    const QString groups = tableOf(VKTEntityGroup::entityName());
    const QString codes = tableOf(VKTTag::entityName());
    const QByteArray insertGroup
        = u"INSERT INTO \"%1\" (pk, ent, a_name, a_itemEntityType) VALUES ((SELECT "
          "coalesce(max(pk), 0) + 1 FROM \"%1\"), '%2', 'Raw group', 8)"_s
              .arg(groups, VKTEntityGroup::entityName())
              .toUtf8();
    const QByteArray insertMembers
        = u"INSERT INTO \"%1\" (\"%2\", \"%3\") SELECT (SELECT max(pk) FROM \"%4\"), pk FROM "
          "\"%5\" LIMIT %6"_s.arg(join.name, join.selfColumn, join.otherColumn, groups, codes)
              .arg(members)
              .toUtf8();
    QElapsedTimer timer;
    timer.start();
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, insertGroup.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, insertMembers.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_changes(db) == members
        && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_close(db);
    QFile::remove(copy);
    return ok ? elapsed : -1;
}

struct Figures
{
    qint64 action = 0;
    qint64 again = 0;
    qint64 undo = 0;
    qint64 limit = 0;
};

// Runs the action \a make builds (given the open controller and the iteration) through the
// pipeline and undoes it, each iteration; \a rows and \a entityName give the raw limit. With
// \a again, the action that builds is run once more before the undo, timed apart ("again_ms"),
// and must be Unchanged. \a done runs after the last iteration, before the project closes (to
// remove what \a make stored for the runs).
void runEntityAction(benchmark::State &state,
                     const std::function<qint64(const QString &, const QString &)> &rawLimit,
                     const std::function<VKTActionPtr(VKTProjectController &, int)> &make,
                     const std::function<VKTActionPtr(VKTProjectController &)> &again = {},
                     const std::function<void()> &done = {})
{
    ScaleProject &project = ScaleProject::shared();
    const auto controller = openScaleProject(state);
    if (!controller)
        return;
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    Figures total;
    int iteration = 0;
    for (auto _ : state) {
        const VKTActionPtr action = make(*controller, ++iteration);
        if (!action) {
            state.SkipWithError("the action could not be made");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        const VKTActionResultPtr result = VKTActions::performAction(controller, action);
        const qint64 run = timer.nsecsElapsed();
        if (!result->isSuccess()) {
            state.SkipWithError(result->description().toUtf8().constData());
            break;
        }
        if (again) {
            const VKTActionPtr second = again(*controller);
            timer.restart();
            const bool unchanged = VKTActions::performAction(controller, second)->isUnchanged();
            total.again += timer.nsecsElapsed();
            if (!unchanged) {
                state.SkipWithError("the second run changed something");
                break;
            }
        }
        timer.restart();
        controller->undoManager()->undo();
        controller->managedObjectContext()->processPendingChanges();
        const qint64 undo = timer.nsecsElapsed();
        const qint64 limit = rawLimit(project.persistentStorePath(), project.scratch);
        if (limit <= 0) {
            state.SkipWithError("the raw limit failed");
            break;
        }
        total.action += run;
        total.undo += undo;
        total.limit += limit;
        state.SetIterationTime(double(run) / 1e9);
    }
    if (done)
        done();
    project.close(controller);
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["action_ms"] = double(total.action) / 1e6 / iterations;
    if (again)
        state.counters["again_ms"] = double(total.again) / 1e6 / iterations;
    state.counters["undo_ms"] = double(total.undo) / 1e6 / iterations;
    state.counters["limit_ms"] = double(total.limit) / 1e6 / iterations;
    state.counters["ratio"] = total.limit > 0 ? double(total.action) / double(total.limit) : 0.0;
}

// The same with the limit of \a rows rows of \a entityName (rawRows).
void runEntityAction(benchmark::State &state, const QString &entityName, int rows,
                     const std::function<VKTActionPtr(VKTProjectController &, int)> &make)
{
    runEntityAction(
        state,
        [&](const QString &store, const QString &scratch) {
            return rawRows(store, scratch, entityName, rows);
        },
        make);
}

VKTLayer *firstLayer(VKTProjectController &controller)
{
    return dynamic_cast<VKTLayer *>(
        Store::findFirst(*controller.managedObjectContext(), VKTLayer::entityName()));
}

QList<VKTLocatorPtr> locators(int count, int iteration)
{
    QList<VKTLocatorPtr> list;
    for (int i = 0; i < count; ++i)
        list.append(std::make_shared<VKTTextLocator>(
            VKTNaturalRangeMake(quint64(1'000'000 * iteration + 7 * i), 5)));
    return list;
}

void BM_Entity_RenameOneCode(benchmark::State &state)
{
    runEntityAction(state, VKTTag::entityName(), 0, [](VKTProjectController &controller, int i) {
        auto *code = dynamic_cast<VKTTag *>(
            Store::findFirst(*controller.managedObjectContext(), VKTTag::entityName()));
        return std::make_shared<VKTChangeTagNameAction>(code, u"Renamed code %1"_s.arg(i));
    });
}
BENCHMARK(BM_Entity_RenameOneCode)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Entity_CreateOneCode(benchmark::State &state)
{
    runEntityAction(state, VKTTag::entityName(), 1, [](VKTProjectController &controller, int i) {
        return std::make_shared<VKTCreateTagsAction>(scaleProjectOf(controller),
                                                     QStringList { u"New code %1"_s.arg(i) });
    });
}
BENCHMARK(BM_Entity_CreateOneCode)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Entity_CreateOneQuotation(benchmark::State &state)
{
    runEntityAction(state, VKTQuotation::entityName(), 1,
                    [](VKTProjectController &controller, int i) {
                        return std::make_shared<VKTCreateQuotationsAction>(firstLayer(controller),
                                                                           locators(1, i));
                    });
}
BENCHMARK(BM_Entity_CreateOneQuotation)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Entity_ThousandCodes(benchmark::State &state)
{
    runEntityAction(state, VKTTag::entityName(), 1000, [](VKTProjectController &controller, int i) {
        QStringList names;
        for (int n = 0; n < 1000; ++n)
            names.append(u"Batch %1 code %2"_s.arg(i).arg(n));
        return std::make_shared<VKTCreateTagsAction>(scaleProjectOf(controller), names);
    });
}
BENCHMARK(BM_Entity_ThousandCodes)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Entity_ThousandQuotationsOnOneLayer(benchmark::State &state)
{
    runEntityAction(state, VKTQuotation::entityName(), 1000,
                    [](VKTProjectController &controller, int i) {
                        return std::make_shared<VKTCreateQuotationsAction>(firstLayer(controller),
                                                                           locators(1000, i));
                    });
}
BENCHMARK(BM_Entity_ThousandQuotationsOnOneLayer)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Entity_OneCodingByName(benchmark::State &state)
{
    runEntityAction(
        state, VKTTagQuotationLink::entityName(), 1, [](VKTProjectController &controller, int i) {
            ensureScaleRelations(controller);
            auto *quotation = dynamic_cast<VKTQuotation *>(
                Store::findFirst(*controller.managedObjectContext(), VKTQuotation::entityName()));
            return std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
                scaleProjectOf(controller), QStringList { u"Coded by name %1"_s.arg(i) },
                QList { quotation });
        });
}
BENCHMARK(BM_Entity_OneCodingByName)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A code no quotation carries yet, on the first 10,000 quotations.
void BM_Entity_OneCodeOnTenThousandQuotations(benchmark::State &state)
{
    runEntityAction(
        state, VKTTagQuotationLink::entityName(), 10'000,
        [](VKTProjectController &controller, int i) {
            ensureScaleRelations(controller);
            Platform::ManagedObjectContext &context = *controller.managedObjectContext();
            auto *code = VKTTag::insertInManagedObjectContext(&context);
            code->setName(u"Fresh code %1"_s.arg(i));
            code->setProject(scaleProjectOf(controller));
            context.processPendingChanges();
            QList<VKTQuotation *> quotations;
            for (Platform::ManagedObject *object :
                 Store::findAll(context, VKTQuotation::entityName())) {
                quotations.append(static_cast<VKTQuotation *>(object));
                if (quotations.size() == 10'000)
                    break;
            }
            return std::make_shared<VKTLinkTagsToQuotationsAction>(QList { code }, quotations);
        });
}
BENCHMARK(BM_Entity_OneCodeOnTenThousandQuotations)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The free name after "Code", "Code (2)" … "Code (1000)", asked in a fresh context each time (the
// name map is built for it); the limit reads the code names with plain SQLite.
void BM_Entity_FreeNameAmongThousandCodes(benchmark::State &state)
{
    BenchProjectStores stores;
    if (!stores.open()) {
        state.SkipWithError("the stores did not open");
        return;
    }
    for (int n = 1; n <= 1000; ++n) {
        auto *code = VKTTag::insertInManagedObjectContext(stores.project.get());
        code->setName(n == 1 ? u"Code"_s : u"Code (%1)"_s.arg(n));
    }
    if (!stores.project->save()) {
        state.SkipWithError("the codes were not saved");
        return;
    }
    const QString path = stores.folder.filePath(u"Project.sqlite"_s);
    qint64 total = 0;
    qint64 limit = 0;
    for (auto _ : state) {
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setPersistentStoreCoordinator(stores.projectCoordinator);
        VKTModel::setLibraryManagedObjectContext(context.get(), stores.library);
        QElapsedTimer timer;
        timer.start();
        const QString name = VKTEntityNameRule::ruleWithResultType(
                                 VKTResultTypeWithEntityType(VKTEntityTypeTag), context.get())
                                 .uniqueNameWithBaseName(u"Code"_s);
        const qint64 elapsed = timer.nsecsElapsed();
        if (name != u"Code (1001)"_s) {
            state.SkipWithError("an unexpected name");
            break;
        }
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql
            = u"SELECT * FROM \"%1\""_s.arg(tableOf(VKTTag::entityName())).toUtf8();
        timer.restart();
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(statement);
        limit += timer.nsecsElapsed();
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows);
        total += elapsed;
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["proposal_ms"] = double(total) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limit) / 1e6 / iterations;
    state.counters["ratio"] = limit > 0 ? double(total) / double(limit) : 0.0;
}
BENCHMARK(BM_Entity_FreeNameAmongThousandCodes)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Every quotation's number changed in one committed transaction on a copy of the store (number,
// modification date): the limit of a renumbering that moves them all. -1 when it failed.
qint64 rawRenumberQuotations(const QString &storePath, const QString &scratch)
{
    const QString copy = scratch + u"/entity-actions-raw-numbers.sqlite"_s;
    sqlite3 *db = openStoreCopy(storePath, copy);
    if (!db)
        return -1;
    const QByteArray update
        = u"UPDATE \"%1\" SET a_number = a_number + 1000000, a_modificationDate = 1.0 WHERE ent "
          "= '%2'"_s.arg(tableOf(VKTQuotation::entityName()), VKTQuotation::entityName())
              .toUtf8();
    QElapsedTimer timer;
    timer.start();
    const bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_changes(db) > 0
        && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_close(db);
    QFile::remove(copy);
    return ok ? elapsed : -1;
}

// Numbering the project's documents and quotations again: its quotations are numbered across the
// project (1 … 100,000), so the first run gives 99,900 of them the number within their layer;
// then the same run on the numbered project ("again_ms": nothing changes), and the undo of the
// first.
void BM_Entity_RenumberResearchProject(benchmark::State &state)
{
    const auto renumber = [](VKTProjectController &controller) -> VKTActionPtr {
        return std::make_shared<VKTMakeNumbersUniqueAction>(scaleProjectOf(controller));
    };
    runEntityAction(
        state, rawRenumberQuotations,
        [&](VKTProjectController &controller, int) { return renumber(controller); }, renumber);
}
BENCHMARK(BM_Entity_RenumberResearchProject)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// A new code group holding the first 1,000 codes (its name chosen by the rule).
void BM_Entity_CodeGroupOfThousandCodes(benchmark::State &state)
{
    runEntityAction(
        state,
        [](const QString &store, const QString &scratch) {
            return rawGroupWithMembers(store, scratch, 1'000);
        },
        [](VKTProjectController &controller, int) {
            QList<VKTTag *> codes;
            for (Platform::ManagedObject *object :
                 Store::findAll(*controller.managedObjectContext(), VKTTag::entityName())) {
                codes.append(static_cast<VKTTag *>(object));
                if (codes.size() == 1'000)
                    break;
            }
            return std::make_shared<VKTCreateTagGroupAction>(scaleProjectOf(controller),
                                                             std::nullopt, codes);
        });
}
BENCHMARK(BM_Entity_CodeGroupOfThousandCodes)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// Makes the temporary table "chosen" with \a chosen on a copy of the store, then runs
// \a statements in one committed transaction, the last of which must change \a count rows.
// The nanoseconds of the transaction; -1 when it failed.
qint64 timedRawDeletion(const QString &storePath, const QString &copy, const QByteArray &chosen,
                        const QList<QByteArray> &statements, int count)
{
    sqlite3 *db = openStoreCopy(storePath, copy);
    if (!db)
        return -1;
    bool ok = sqlite3_exec(db, chosen.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    QElapsedTimer timer;
    timer.start();
    ok = ok && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QByteArray &statement : statements)
        ok = ok && sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_changes(db) == count
        && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const qint64 elapsed = timer.nsecsElapsed();
    if (!ok)
        qWarning().noquote() << "The raw deletion failed:" << sqlite3_errmsg(db) << "with"
                             << sqlite3_changes(db) << "rows changed of" << count;
    sqlite3_close(db);
    QFile::remove(copy);
    return ok ? elapsed : -1;
}

// The first \a count quotations of the store (by key), their codings deleted and one tombstone
// each written, in one committed transaction on a copy of the store. -1 when it failed.
qint64 rawDeleteQuotations(const QString &storePath, const QString &scratch, int count)
{
    const QString quotations = tableOf(VKTQuotation::entityName());
    const QString links = tableOf(VKTTagQuotationLink::entityName());
    const QString tombstones = tableOf(VKTDeletedEntity::entityName());
    const QByteArray chosen
        = u"CREATE TEMP TABLE chosen AS SELECT pk, a_uuidData FROM \"%1\" WHERE ent = '%2' "
          "ORDER BY pk LIMIT %3"_s.arg(quotations, VKTQuotation::entityName())
              .arg(count)
              .toUtf8();
    const QByteArray deleteLinks
        = u"DELETE FROM \"%1\" WHERE ent = '%2' AND r_target IN (SELECT pk FROM chosen)"_s
              .arg(links, VKTTagQuotationLink::entityName())
              .toUtf8();
    const QByteArray writeTombstones
        = u"INSERT INTO \"%1\" (pk, ent, a_deletionDate, a_entityType, a_userName, a_uuidData) "
          "SELECT (SELECT coalesce(max(pk), 0) FROM \"%1\") + rowid, '%2', 0, 6, 'Bench', "
          "a_uuidData FROM chosen"_s.arg(tombstones, VKTDeletedEntity::entityName())
              .toUtf8();
    const QByteArray deleteQuotations
        = u"DELETE FROM \"%1\" WHERE pk IN (SELECT pk FROM chosen)"_s.arg(quotations).toUtf8();
    return timedRawDeletion(storePath, scratch + u"/entity-actions-raw-delete.sqlite"_s, chosen,
                            { deleteLinks, writeTombstones, deleteQuotations }, count);
}

QList<VKTQuotation *> firstQuotations(VKTProjectController &controller, int count)
{
    Platform::FetchRequest request(VKTQuotation::entityName());
    request.fetchLimit = count;
    QList<VKTQuotation *> list;
    for (Platform::ManagedObject *object :
         controller.managedObjectContext()->fetch(request).value_or(
             QList<Platform::ManagedObject *>()))
        if (auto *quotation = dynamic_cast<VKTQuotation *>(object))
            list.append(quotation);
    return list;
}

} // namespace

void BM_Entity_DeleteThousandQuotations(benchmark::State &state)
{
    runEntityAction(
        state,
        [](const QString &store, const QString &scratch) {
            return rawDeleteQuotations(store, scratch, 1000);
        },
        [](VKTProjectController &controller, int) -> VKTActionPtr {
            return std::make_shared<VKTDeleteQuotationsAction>(firstQuotations(controller, 1000));
        });
}
BENCHMARK(BM_Entity_DeleteThousandQuotations)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Entity_DuplicateOneDocument(benchmark::State &state)
{
    qint64 rows = 0;
    runEntityAction(
        state,
        [&](const QString &store, const QString &scratch) {
            // The copied quotations and codings as plain rows.
            const qint64 quotations
                = rawRows(store, scratch, VKTQuotation::entityName(), int(rows >> 32));
            const qint64 codings = rawRows(store, scratch, VKTTagQuotationLink::entityName(),
                                           int(rows & 0xffffffff));
            return quotations < 0 || codings < 0 ? -1 : quotations + codings;
        },
        [&](VKTProjectController &controller, int) -> VKTActionPtr {
            QList<VKTQuotation *> first = firstQuotations(controller, 1);
            VKTDocument *document = first.isEmpty() ? nullptr : first.first()->layer()->document();
            qint64 quotations = 0;
            qint64 codings = 0;
            if (document) {
                for (VKTLayer *layer : document->layers())
                    for (VKTQuotation *quotation : layer->quotations()) {
                        ++quotations;
                        codings += quotation->linksFromTags().size();
                    }
            }
            rows = (quotations << 32) | codings;
            state.counters["quotations"] = double(quotations);
            state.counters["codings"] = double(codings);
            return std::make_shared<VKTDuplicateDocumentsAction>(QList { document });
        });
}
BENCHMARK(BM_Entity_DuplicateOneDocument)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// The first \a count codings of the store (by key) deleted with one tombstone each written, in
// one committed transaction on a copy of the store. -1 when it failed.
qint64 rawUnlinkCodings(const QString &storePath, const QString &scratch, int count)
{
    const QString links = tableOf(VKTTagQuotationLink::entityName());
    const QString tombstones = tableOf(VKTDeletedEntity::entityName());
    const QByteArray chosen
        = u"CREATE TEMP TABLE chosen AS SELECT pk, a_uuidData FROM \"%1\" "
          "WHERE ent = '%2' ORDER BY pk LIMIT %3"_s.arg(links, VKTTagQuotationLink::entityName())
              .arg(count)
              .toUtf8();
    const QByteArray writeTombstones
        = u"INSERT INTO \"%1\" (pk, ent, a_deletionDate, a_entityType, a_userName, a_uuidData) "
          "SELECT (SELECT coalesce(max(pk), 0) FROM \"%1\") + rowid, '%2', 0, 9, 'Bench', "
          "a_uuidData FROM chosen"_s.arg(tombstones, VKTDeletedEntity::entityName())
              .toUtf8();
    const QByteArray deleteLinks
        = u"DELETE FROM \"%1\" WHERE pk IN (SELECT pk FROM chosen)"_s.arg(links).toUtf8();
    return timedRawDeletion(storePath, scratch + u"/entity-actions-raw-unlink.sqlite"_s, chosen,
                            { writeTombstones, deleteLinks }, count);
}

// The action \a make builds, its construction (which reads what the run needs of the objects it
// is given) added to the counter "construct_ms", per iteration: the user waits for it as well.
VKTActionPtr timedConstruction(benchmark::State &state, const std::function<VKTActionPtr()> &make)
{
    QElapsedTimer timer;
    timer.start();
    VKTActionPtr action = make();
    state.counters["construct_ms"]
        += double(timer.nsecsElapsed()) / 1e6 / double(std::max<int64_t>(1, state.max_iterations));
    return action;
}

} // namespace

// Unlinking 1,000 codings of the benchmark project as a selection of links.
void BM_Entity_UnlinkThousandLinks(benchmark::State &state)
{
    runEntityAction(
        state,
        [](const QString &store, const QString &scratch) {
            return rawUnlinkCodings(store, scratch, 1000);
        },
        [&](VKTProjectController &controller, int) -> VKTActionPtr {
            Platform::FetchRequest request(VKTTagQuotationLink::entityName());
            request.fetchLimit = 1000;
            QList<VKTLink *> links;
            for (Platform::ManagedObject *object :
                 controller.managedObjectContext()->fetch(request).value_or(
                     QList<Platform::ManagedObject *>()))
                if (auto *link = dynamic_cast<VKTLink *>(object))
                    links.append(link);
            return timedConstruction(
                state, [&] { return std::make_shared<VKTUnlinkEntitiesAction>(links); });
        });
}
BENCHMARK(BM_Entity_UnlinkThousandLinks)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Clearing every coding of the benchmark project (200,000) after the confirmation, which a
// headless library does not ask; the limit is as many codings deleted with their tombstones.
// Run on its own: the codes it gives the project stay theirs.
void BM_Entity_ClearAllCodings(benchmark::State &state)
{
    runEntityAction(
        state,
        [](const QString &store, const QString &scratch) {
            return rawUnlinkCodings(store, scratch, 200000);
        },
        [&](VKTProjectController &controller, int) -> VKTActionPtr {
            // The benchmark project's codes belong to no project; the action takes the codings
            // of the project's codes. Stored before the run, outside the figure.
            Platform::ManagedObjectContext &context = *controller.managedObjectContext();
            VKTProject *project = scaleProjectOf(controller);
            for (Platform::ManagedObject *object : Store::findAll(context, VKTTag::entityName()))
                static_cast<VKTTag *>(object)->setProject(project);
            context.save();
            return timedConstruction(state, [&] {
                return std::make_shared<VKTUnlinkAllTagsFromAllQuotationsAction>(project);
            });
        });
}
BENCHMARK(BM_Entity_ClearAllCodings)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Five fresh codes of \a perCode codings each, code k on the quotations k·perCode/2 onwards (so
// neighbours share half their quotations), merged into a fresh code without codings. The codes
// and codings are stored before the run, outside the figure.
void BM_Entity_MergeFiveCodes(benchmark::State &state)
{
    const int perCode = int(state.range(0));
    runEntityAction(
        state, VKTTagQuotationLink::entityName(), 5 * perCode,
        [perCode](VKTProjectController &controller, int i) -> VKTActionPtr {
            ensureScaleRelations(controller);
            Platform::ManagedObjectContext &context = *controller.managedObjectContext();
            QList<VKTQuotation *> quotations;
            for (Platform::ManagedObject *object :
                 Store::findAll(context, VKTQuotation::entityName())) {
                quotations.append(static_cast<VKTQuotation *>(object));
                if (quotations.size() == 3 * perCode)
                    break;
            }
            VKTRelation *coded = VKTRelation::tagQuotationRelationForManagedObjectContext(&context);
            QList<VKTTag *> codes;
            for (int k = 0; k < 6; ++k) {
                auto *code = VKTTag::insertInManagedObjectContext(&context);
                code->setName(u"Merge %1 code %2"_s.arg(i).arg(k));
                code->setProject(scaleProjectOf(controller));
                codes.append(code);
                if (k == 0)
                    continue;
                const int first = (k - 1) * perCode / 2;
                for (int q = first; q < first + perCode && q < quotations.size(); ++q) {
                    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(&context);
                    coding->setRelation(coded);
                    coding->setSource(code);
                    coding->setTarget(quotations[q]);
                }
            }
            context.save();
            return std::make_shared<VKTMergeTagsAction>(codes.first(), codes.mid(1),
                                                        scaleProjectOf(controller));
        });
}
BENCHMARK(BM_Entity_MergeFiveCodes)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 200 users, four spellings of each of 50 names ("Coder 7", "coder 7", "Cöder 7", "CODER 7"),
// each the creating user of 20 codes, merged by name. Stored before the run, outside the figure.
void BM_Entity_MergeUsersByName(benchmark::State &state)
{
    runEntityAction(state, VKTUser::entityName(), 150, [](VKTProjectController &controller, int i) {
        Platform::ManagedObjectContext &context = *controller.managedObjectContext();
        VKTProject *project = scaleProjectOf(controller);
        QList<VKTTag *> codes;
        for (Platform::ManagedObject *object : Store::findAll(context, VKTTag::entityName())) {
            codes.append(static_cast<VKTTag *>(object));
            if (codes.size() == 4000)
                break;
        }
        const QStringList spellings { u"Coder"_s, u"coder"_s, u"Cöder"_s, u"CODER"_s };
        for (int n = 0; n < 200; ++n) {
            auto *user = VKTUser::insertInManagedObjectContext(&context);
            user->setName(spellings.at(n % 4) + u" %1-%2"_s.arg(i).arg(n / 4));
            user->setProject(project);
            for (int k = 20 * n; k < 20 * n + 20 && k < codes.size(); ++k)
                codes[k]->setCreatingUser(user);
        }
        context.save();
        return std::make_shared<VKTMergeUsersByNameAction>();
    });
}
BENCHMARK(BM_Entity_MergeUsersByName)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The median of \a times, in milliseconds.
double medianMs(QList<qint64> times)
{
    if (times.isEmpty())
        return 0;
    std::sort(times.begin(), times.end());
    return double(times.at(times.size() / 2)) / 1e6;
}

// The drag operation of 100 dropped codes as a drag hovers: over another code in a list and over
// a quotation in the margin, asked on the main context of the open project, each call timed.
// The limit is the least any answer takes: the dropped references resolved to their objects.
void BM_Entity_DragOperationOfAHundredCodes(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    const auto controller = openScaleProject(state);
    if (!controller)
        return;
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    Platform::ManagedObjectContext &context = *controller->managedObjectContext();
    const QList<Platform::ManagedObject *> codes = Store::findAll(context, VKTTag::entityName());
    auto *quotation
        = dynamic_cast<VKTQuotation *>(Store::findFirst(context, VKTQuotation::entityName()));
    if (codes.size() < 101 || !quotation) {
        state.SkipWithError("the project has too few codes or no quotation");
        project.close(controller);
        return;
    }
    auto *destination = static_cast<VKTEntity *>(codes.first());
    VKTDropPasteboard pasteboard;
    for (qsizetype i = 1; i <= 100; ++i)
        pasteboard.managedObjects.append(codes.at(i)->objectID().uriRepresentation());
    const auto resolve = [&] {
        int found = 0;
        for (const QUrl &uri : std::as_const(pasteboard.managedObjects)) {
            Platform::Error error;
            const Platform::ObjectID id
                = Platform::ObjectID::fromURIRepresentation(uri, context.model());
            found += context.existingObjectWithID(id, &error) != nullptr;
        }
        return found;
    };
    if (resolve() != 100
        || VKTDropAction::dragOperationWithDestinationEntity(destination, pasteboard, context)
            == VKTDragOperationNone) {
        state.SkipWithError("the dropped codes give no drag operation");
        project.close(controller);
        return;
    }
    QList<qint64> onACode;
    QList<qint64> inTheMargin;
    QList<qint64> limit;
    VKTDragOperation answered = VKTDragOperationNone;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        answered
            = VKTDropAction::dragOperationWithDestinationEntity(destination, pasteboard, context);
        onACode.append(timer.nsecsElapsed());
        timer.restart();
        answered = VKTDropAction::dragOperationWithDestinationEntity(quotation, pasteboard, true,
                                                                     false, context);
        inTheMargin.append(timer.nsecsElapsed());
        timer.restart();
        benchmark::DoNotOptimize(resolve());
        limit.append(timer.nsecsElapsed());
        state.SetIterationTime(double(onACode.last()) / 1e9);
    }
    benchmark::DoNotOptimize(answered);
    project.close(controller);
    state.counters["on_a_code_median_ms"] = medianMs(onACode);
    state.counters["in_the_margin_median_ms"] = medianMs(inTheMargin);
    state.counters["limit_median_ms"] = medianMs(limit);
    state.counters["ratio"] = medianMs(limit) > 0 ? medianMs(onACode) / medianMs(limit) : 0.0;
}
BENCHMARK(BM_Entity_DragOperationOfAHundredCodes)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// The document of the stored project numbered \a number, or null.
VKTDocument *documentNumbered(VKTProjectController &controller, quint64 number)
{
    for (Platform::ManagedObject *object :
         Store::findAll(*controller.managedObjectContext(), VKTDocument::entityName()))
        if (auto *document = dynamic_cast<VKTDocument *>(object);
            document && document->numberValue() == number)
            return document;
    return nullptr;
}

// A document of its own in the benchmark project, stored before the runs and removed after
// them (outside every figure): one layer of 2,000 quotations, each coded by four codes and
// linked to the next quotation (the last to the first), so 8,000 codings and 2,000 quotation
// links, 10,000 links in all.
class LargeDocument
{
public:
    static constexpr int quotations = 2'000;
    static constexpr int codingsPerQuotation = 4;

    explicit LargeDocument(VKTProjectController &controller)
        : m_context(*controller.managedObjectContext())
    {
        ensureScaleRelations(controller);
        VKTRelation *coded = VKTRelation::tagQuotationRelationForManagedObjectContext(&m_context);
        const QSet<VKTRelation *> hyperlinkRelations
            = VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(&m_context);
        VKTRelation *linked = hyperlinkRelations.isEmpty() ? nullptr : *hyperlinkRelations.begin();
        const QList<Platform::ManagedObject *> codes
            = Store::findAll(m_context, VKTTag::entityName());
        if (codes.isEmpty())
            return;
        m_document = VKTDocument::insertInManagedObjectContext(&m_context);
        m_document->setName(u"Long interview"_s);
        m_document->setNumberValue(1'000'001);
        m_document->setProject(scaleProjectOf(controller));
        auto *layer = VKTLayer::insertInManagedObjectContext(&m_context);
        layer->setDocument(m_document);
        QList<VKTQuotation *> made;
        const QList<VKTLocatorPtr> places = locators(quotations, 0);
        for (int q = 0; q < quotations; ++q) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(&m_context);
            // Numbers after those of the project's quotations, numbered across the project.
            quotation->setNumberValue(quint64(1'000'001 + q));
            quotation->setLocatorObject(places.at(q).get());
            quotation->setLayer(layer);
            for (int c = 0; c < codingsPerQuotation; ++c) {
                auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(&m_context);
                coding->setRelation(coded);
                coding->setSource(
                    static_cast<VKTTag *>(codes.at((q * codingsPerQuotation + c) % codes.size())));
                coding->setTarget(quotation);
            }
            made.append(quotation);
        }
        for (int q = 0; q < quotations; ++q) {
            auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(&m_context);
            link->setRelation(linked);
            link->setSource(made.at(q));
            link->setTarget(made.at((q + 1) % quotations));
        }
        Platform::Error error;
        if (!m_context.save(&error)) {
            qWarning().noquote() << "The large document was not stored:"
                                 << error.debugDescription();
            m_document = nullptr;
        }
    }
    ~LargeDocument()
    {
        if (!m_document)
            return;
        m_context.deleteObject(m_document);
        m_context.save();
    }
    LargeDocument(const LargeDocument &) = delete;
    LargeDocument &operator=(const LargeDocument &) = delete;

    VKTDocument *document() const { return m_document; }

private:
    Platform::ManagedObjectContext &m_context;
    VKTDocument *m_document = nullptr;
};

} // namespace

// Duplicating the large document (2,000 quotations, 10,000 links) with every setting on: the
// copy's quotations, its codings and its quotation links (between the copies, once). Limit: as
// many quotation and link rows written.
void BM_Entity_DuplicateLargeDocument(benchmark::State &state)
{
    std::unique_ptr<LargeDocument> large;
    runEntityAction(
        state,
        [](const QString &store, const QString &scratch) {
            const qint64 quotations
                = rawRows(store, scratch, VKTQuotation::entityName(), LargeDocument::quotations);
            const qint64 links
                = rawRows(store, scratch, VKTTagQuotationLink::entityName(),
                          LargeDocument::quotations * (LargeDocument::codingsPerQuotation + 1));
            return quotations < 0 || links < 0 ? -1 : quotations + links;
        },
        [&](VKTProjectController &controller, int) -> VKTActionPtr {
            if (!large)
                large = std::make_unique<LargeDocument>(controller);
            if (!large->document())
                return nullptr;
            state.counters["quotations"] = LargeDocument::quotations;
            state.counters["links"]
                = LargeDocument::quotations * (LargeDocument::codingsPerQuotation + 1);
            return std::make_shared<VKTDuplicateDocumentsAction>(QList { large->document() });
        },
        {}, [&] { large.reset(); });
}
BENCHMARK(BM_Entity_DuplicateLargeDocument)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// The stored project's document numbered \a number deleted on a copy of the store as the delete
// leaves it, in one committed transaction: its codings, quotations and layers, the document and
// the media of its chain of versions, with a tombstone for the document and for each medium
// (the quotations go with their document without one). -1 when it failed or the chain does not
// hold \a versions media.
qint64 rawDeleteDocument(const QString &storePath, const QString &scratch, quint64 number,
                         int versions)
{
    const QString documents = tableOf(VKTDocument::entityName());
    const QString media = tableOf(VKTMedium::entityName());
    const QString layers = tableOf(VKTLayer::entityName());
    const QString quotations = tableOf(VKTQuotation::entityName());
    const QString links = tableOf(VKTTagQuotationLink::entityName());
    const QString tombstones = tableOf(VKTDeletedEntity::entityName());
    const QByteArray chosen
        = (u"CREATE TEMP TABLE chosen_document AS SELECT pk, a_uuidData, r_medium FROM \"%1\" "
           "WHERE ent = '%2' AND a_number = %3;"_s.arg(documents, VKTDocument::entityName())
               .arg(number)
           + u"CREATE TEMP TABLE chosen_media AS WITH RECURSIVE chain(pk) AS (SELECT r_medium "
             "FROM chosen_document UNION SELECT m.r_predecessor FROM \"%1\" m JOIN chain ON "
             "m.pk = chain.pk WHERE m.r_predecessor IS NOT NULL) SELECT m.pk, m.a_uuidData "
             "FROM \"%1\" m JOIN chain ON m.pk = chain.pk;"_s.arg(media)
           + u"CREATE TEMP TABLE chosen_layers AS SELECT pk FROM \"%1\" WHERE ent = '%2' AND "
             "r_document IN (SELECT pk FROM chosen_document);"_s.arg(layers, VKTLayer::entityName())
           + u"CREATE TEMP TABLE chosen_quotations AS SELECT pk FROM \"%1\" WHERE ent = '%2' "
             "AND r_layer IN (SELECT pk FROM chosen_layers)"_s.arg(quotations,
                                                                   VKTQuotation::entityName()))
              .toUtf8();
    const QByteArray deleteCodings
        = u"DELETE FROM \"%1\" WHERE ent = '%2' AND r_target IN (SELECT pk FROM "
          "chosen_quotations)"_s.arg(links, VKTTagQuotationLink::entityName())
              .toUtf8();
    const QByteArray deleteQuotations
        = u"DELETE FROM \"%1\" WHERE pk IN (SELECT pk FROM chosen_quotations)"_s.arg(quotations)
              .toUtf8();
    const QByteArray deleteLayers
        = u"DELETE FROM \"%1\" WHERE pk IN (SELECT pk FROM chosen_layers)"_s.arg(layers).toUtf8();
    const QByteArray writeTombstones
        = u"INSERT INTO \"%1\" (pk, ent, a_deletionDate, a_entityType, a_userName, a_uuidData) "
          "SELECT (SELECT coalesce(max(pk), 0) FROM \"%1\") + row_number() OVER (), '%2', 0, "
          "type, 'Bench', uuid FROM (SELECT 3 AS type, a_uuidData AS uuid FROM chosen_document "
          "UNION ALL SELECT 2, a_uuidData FROM chosen_media)"_s
              .arg(tombstones, VKTDeletedEntity::entityName())
              .toUtf8();
    const QByteArray deleteDocument
        = u"DELETE FROM \"%1\" WHERE pk IN (SELECT pk FROM chosen_document)"_s.arg(documents)
              .toUtf8();
    const QByteArray deleteMedia
        = u"DELETE FROM \"%1\" WHERE pk IN (SELECT pk FROM chosen_media)"_s.arg(media).toUtf8();
    return timedRawDeletion(storePath, scratch + u"/entity-actions-raw-delete-document.sqlite"_s,
                            chosen,
                            { deleteCodings, deleteQuotations, deleteLayers, writeTombstones,
                              deleteDocument, deleteMedia },
                            versions);
}

// The last document of the stored project given a medium with two earlier versions (each
// medium the predecessor of the next) before the runs; the chain is removed after them.
class DocumentWithVersions
{
public:
    static constexpr quint64 number = 1'000;
    static constexpr int versions = 3;

    explicit DocumentWithVersions(VKTProjectController &controller)
        : m_context(*controller.managedObjectContext())
    {
        VKTDocument *document = documentNumbered(controller, number);
        if (!document || document->medium())
            return;
        VKTMedium *earlier = nullptr;
        for (int v = 0; v < versions; ++v) {
            auto *medium = VKTMedium::insertInManagedObjectContext(&m_context);
            medium->setName(u"Interview %1 version %2"_s.arg(number).arg(v + 1));
            medium->setPredecessor(earlier);
            m_media.append(medium);
            earlier = medium;
        }
        document->setMedium(earlier);
        m_made = m_context.save();
    }
    ~DocumentWithVersions()
    {
        for (VKTMedium *medium : std::as_const(m_media))
            if (medium && !medium->isDeleted())
                m_context.deleteObject(medium);
        m_context.save();
    }
    DocumentWithVersions(const DocumentWithVersions &) = delete;
    DocumentWithVersions &operator=(const DocumentWithVersions &) = delete;

    bool made() const { return m_made; }

private:
    Platform::ManagedObjectContext &m_context;
    QList<VKTMedium *> m_media;
    bool m_made = false;
};

} // namespace

// Deleting one document (100 quotations, 200 codings) whose medium has three versions: the
// document and the three media go with their four tombstones, then the undo brings them back.
// Limit: the same rows deleted and tombstones written with plain SQLite, measured before each
// run on the open project's store as the last undo left it (saved first): the undo's changes are
// not yet stored when a run ends, and the document's versions are only in the working copy.
void BM_Entity_DeleteDocumentWithThreeVersions(benchmark::State &state)
{
    std::unique_ptr<DocumentWithVersions> fixture;
    qint64 limit = -1;
    runEntityAction(
        state, [&](const QString &, const QString &) { return limit; },
        [&](VKTProjectController &controller, int) -> VKTActionPtr {
            if (!fixture)
                fixture = std::make_unique<DocumentWithVersions>(controller);
            VKTDocument *document = documentNumbered(controller, DocumentWithVersions::number);
            if (!fixture->made() || !document || !controller.managedObjectContext()->save())
                return nullptr;
            const ScaleProject &project = ScaleProject::shared();
            const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
            // The open project's store is its working copy.
            const QString store = resources
                                      .projectWorkingCopyStoreURLForUUID(
                                          project.uuid, resources.applicationDataURL())
                                      .toLocalFile();
            limit = rawDeleteDocument(store, project.scratch, DocumentWithVersions::number,
                                      DocumentWithVersions::versions);
            return std::make_shared<VKTDeleteDocumentsAction>(QList { document });
        },
        {}, [&] { fixture.reset(); });
}
BENCHMARK(BM_Entity_DeleteDocumentWithThreeVersions)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// Twenty interview transcripts of about 30,000 characters each (one per line of speech) in a
// folder of their own, different for each run so no content is found stored already.
class TranscriptFiles
{
public:
    static constexpr int files = 20;

    TranscriptFiles(const QString &scratch, int run)
        : m_folder(scratch + u"/import-%1"_s.arg(run))
    {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        for (int f = 0; f < files; ++f) {
            QString text;
            for (int line = 0; line < 150; ++line)
                text += (line % 2 ? u"Respondent: "_s : u"Interviewer: "_s)
                    + u"Run %1, transcript %2, turn %3. "_s.arg(run).arg(f + 1).arg(line + 1)
                    + TavrelBench::repeatedText(
                            u"We talked about the move, the new job and what the family made of "
                            "it all. "_s,
                            160)
                    + u'\n';
            const QString path = m_folder + u"/Transcript %1.txt"_s.arg(f + 1);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
                return;
            m_bytes += file.size();
            m_URLs.append(QUrl::fromLocalFile(path));
        }
    }
    ~TranscriptFiles() { QDir(m_folder).removeRecursively(); }
    TranscriptFiles(const TranscriptFiles &) = delete;
    TranscriptFiles &operator=(const TranscriptFiles &) = delete;

    bool made() const { return m_URLs.size() == files; }
    const QList<QUrl> &URLs() const { return m_URLs; }
    qint64 bytes() const { return m_bytes; }

    // The files copied into a folder beside them, the nanoseconds of the copies; -1 when one
    // failed. The copies are removed again.
    qint64 timedPlainCopy() const
    {
        const QString copies = m_folder + u"-copy"_s;
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        for (const QUrl &url : m_URLs)
            ok = ok && QFile::copy(url.toLocalFile(), copies + u'/' + url.fileName());
        const qint64 elapsed = timer.nsecsElapsed();
        QDir(copies).removeRecursively();
        return ok ? elapsed : -1;
    }

private:
    QString m_folder;
    QList<QUrl> m_URLs;
    qint64 m_bytes = 0;
};

} // namespace

// Importing 20 text files as documents: each stored in the library, converted to a page with
// its lookup table, a document with its medium and layer; then the undo. Limit: a plain copy of
// the 20 files.
void BM_Entity_ImportTwentyTextFiles(benchmark::State &state)
{
    std::unique_ptr<TranscriptFiles> transcripts;
    runEntityAction(
        state,
        [&](const QString &, const QString &) {
            return transcripts ? transcripts->timedPlainCopy() : -1;
        },
        [&](VKTProjectController &controller, int i) -> VKTActionPtr {
            transcripts.reset();
            transcripts = std::make_unique<TranscriptFiles>(ScaleProject::shared().scratch, i);
            if (!transcripts->made())
                return nullptr;
            state.counters["files"] = TranscriptFiles::files;
            state.counters["file_kib"]
                = double(transcripts->bytes()) / 1024.0 / TranscriptFiles::files;
            return std::make_shared<VKTCreateDocumentsAction>(scaleProjectOf(controller),
                                                              transcripts->URLs(), false);
        },
        {}, [&] { transcripts.reset(); });
}
BENCHMARK(BM_Entity_ImportTwentyTextFiles)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
