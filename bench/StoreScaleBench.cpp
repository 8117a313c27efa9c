// The object store at the size of a researcher's project (bench/BenchProjectContents.h: 1,000
// documents, 100,000 quotations, 5,000 codes, 200,000 code-quotation links), each figure beside
// a limit measured in the same run on a copy of the same store with the plain SQLite C API and
// the store's own pragmas:
//
// - BM_Scale_P3_CodingsInAChildContext: 10,000 quotations coded with a new code in a child of the
//   main context, extended validations on; the child's save into the main context and the main
//   context's save into the store, each against one raw transaction that inserts the same rows
//   with prepared statements and looks each new UUID up in its entity's UUID index. `ratio` is
//   the larger of child_ratio and main_ratio.
// - BM_Scale_P9_SelfInIDs/<n>: a fetch of the IDs of "self IN <n quotation IDs>" (`ms`), beside
//   one indexed lookup per ID (raw_ms), for lists of 1, 1,000, 32,767 (the most parameters one
//   statement could once take), 40,000 and 100,000 IDs.
// - BM_Scale_P10_CountsWithUnsavedObjects: ten counts while the context holds an unsaved
//   quotation and code (`ms`), beside the same ten counts with nothing unsaved (limit_ms).

#include "BenchProjectContents.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/StoreSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Concurrency = Platform::ManagedObjectContext::ConcurrencyType;

// The benchmark project, filled and saved once per process; each benchmark works on a copy.
struct ScaleProject
{
    QTemporaryDir folder;
    QString path;
    bool ready = false;

    ScaleProject()
    {
        path = folder.filePath(u"Project.sqlite"_s);
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
            return;
        auto context = VKTManagedObjectContext::make(Concurrency::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        context->performAndWait([&] {
            fillBenchProject(context.get());
            ready = context->save(&error);
        });
    }
};

const ScaleProject &scaleProject()
{
    static const ScaleProject project;
    return project;
}

// A copy of the benchmark project with its own coordinator and a private context over it.
struct ProjectCopy
{
    QTemporaryDir folder;
    QString path;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;

    bool open()
    {
        const ScaleProject &project = scaleProject();
        path = folder.filePath(u"Project.sqlite"_s);
        if (!project.ready || !QFile::copy(project.path, path))
            return false;
        return reopen();
    }
    bool reopen()
    {
        context.reset();
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::Error error;
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
            return false;
        context = VKTManagedObjectContext::make(Concurrency::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        return true;
    }
    // A second copy of the store file, for the raw limit.
    QString rawCopy(const QString &name) const
    {
        const QString copy = folder.filePath(name);
        QFile::remove(copy);
        return QFile::copy(scaleProject().path, copy) ? copy : QString();
    }
};

// The store's own connection settings on a plain connection.
sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db,
                 "PRAGMA cache_size=-32768; PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA; "
                 "PRAGMA fullfsync=1; PRAGMA checkpoint_fullfsync=1",
                 nullptr, nullptr, nullptr);
    return db;
}

QString tableOf(const QString &entityName)
{
    return Platform::StoreSchema::quoted(Platform::StoreSchema::tableName(
        VKTProjectModel::currentManagedObjectModel().entityNamed(entityName)));
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// --- P3 ---------------------------------------------------------------------------------------

// One transaction: a code row and a link row per quotation key, each new UUID looked up in its
// entity's UUID index first. Milliseconds, or -1 on failure.
double rawCodingRound(const QString &path, const QList<qint64> &quotationKeys)
{
    sqlite3 *db = openRaw(path);
    if (!db)
        return -1;
    QElapsedTimer timer;
    timer.start();
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    const auto prepare = [&](const QString &sql) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            ok = false;
        return statement;
    };
    const QString tags = tableOf(VKTTag::entityName()),
                  links = tableOf(VKTTagQuotationLink::entityName());
    sqlite3_stmt *tagLookup = prepare(u"SELECT pk FROM %1 WHERE a_uuidData = ?1"_s.arg(tags));
    sqlite3_stmt *linkLookup = prepare(u"SELECT pk FROM %1 WHERE a_uuidData = ?1"_s.arg(links));
    sqlite3_stmt *tagInsert = prepare(
        u"INSERT INTO %1 (pk, ent, a_uuidData, a_name, a_creationDate, a_modificationDate) "
        "VALUES ((SELECT coalesce(max(pk), 0) + 1 FROM %1), 'Tag', ?1, 'New code', ?2, ?2)"_s.arg(
            tags));
    sqlite3_stmt *linkInsert = prepare(
        u"INSERT INTO %1 (pk, ent, a_uuidData, a_creationDate, a_modificationDate, r_source, "
        "r_target) VALUES (?1, 'TagQuotationLink', ?2, ?3, ?3, ?4, ?5)"_s.arg(links));
    sqlite3_stmt *maxLink = prepare(u"SELECT coalesce(max(pk), 0) FROM %1"_s.arg(links));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto lookUp = [&](sqlite3_stmt *lookup, const QByteArray &uuid) {
        sqlite3_bind_blob(lookup, 1, uuid.constData(), int(uuid.size()), SQLITE_STATIC);
        if (sqlite3_step(lookup) == SQLITE_ROW)
            ok = false; // a new UUID is found nowhere
        sqlite3_reset(lookup);
    };
    qint64 tagKey = 0, linkKey = 0;
    if (ok) {
        const QByteArray uuid = QUuid::createUuid().toRfc4122();
        lookUp(tagLookup, uuid);
        sqlite3_bind_blob(tagInsert, 1, uuid.constData(), int(uuid.size()), SQLITE_STATIC);
        sqlite3_bind_int64(tagInsert, 2, now);
        ok = ok && sqlite3_step(tagInsert) == SQLITE_DONE;
        tagKey = sqlite3_last_insert_rowid(db);
        ok = ok && sqlite3_step(maxLink) == SQLITE_ROW;
        linkKey = sqlite3_column_int64(maxLink, 0);
    }
    for (const qint64 quotation : quotationKeys) {
        if (!ok)
            break;
        const QByteArray uuid = QUuid::createUuid().toRfc4122();
        lookUp(linkLookup, uuid);
        sqlite3_bind_int64(linkInsert, 1, ++linkKey);
        sqlite3_bind_blob(linkInsert, 2, uuid.constData(), int(uuid.size()), SQLITE_STATIC);
        sqlite3_bind_int64(linkInsert, 3, now);
        sqlite3_bind_int64(linkInsert, 4, tagKey);
        sqlite3_bind_int64(linkInsert, 5, quotation);
        ok = sqlite3_step(linkInsert) == SQLITE_DONE;
        sqlite3_reset(linkInsert);
    }
    for (sqlite3_stmt *statement : { tagLookup, linkLookup, tagInsert, linkInsert, maxLink })
        sqlite3_finalize(statement);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double elapsed = msSince(timer);
    sqlite3_close(db);
    return ok ? elapsed : -1;
}

void BM_Scale_P3_CodingsInAChildContext(benchmark::State &state)
{
    constexpr int Codings = 10000;
    for (auto _ : state) {
        ProjectCopy copy;
        if (!copy.open()) {
            state.SkipWithError("project did not open");
            return;
        }
        auto main = copy.context;
        main->performAndWait([&] { VKTModel::setUseExtendedValidations(main.get(), true); });
        auto child = VKTManagedObjectContext::make(Concurrency::PrivateQueue);
        child->setParentContext(main);
        QList<qint64> quotationKeys;
        bool childSaved = false;
        QElapsedTimer timer;
        double childMs = 0, mainMs = 0;
        child->performAndWait([&] {
            VKTModel::setUseExtendedValidations(child.get(), true);
            Platform::FetchRequest request(VKTQuotation::entityName());
            request.fetchLimit = Codings;
            const auto quotations = child->fetch(request);
            if (!quotations)
                return;
            VKTTag *code = VKTTag::insertInManagedObjectContext(child.get());
            code->setName(u"New code"_s);
            for (Platform::ManagedObject *quotation : *quotations) {
                VKTTagQuotationLink *link
                    = VKTTagQuotationLink::insertInManagedObjectContext(child.get());
                link->setSource(code);
                link->setTarget(static_cast<VKTQuotation *>(quotation));
                quotationKeys.append(quotation->objectID().key());
            }
            timer.start();
            childSaved = child->save();
            childMs = msSince(timer);
        });
        if (!childSaved) {
            state.SkipWithError("child save failed");
            return;
        }
        bool mainSaved = false;
        main->performAndWait([&] {
            timer.restart();
            mainSaved = main->save();
            mainMs = msSince(timer);
        });
        if (!mainSaved) {
            state.SkipWithError("main save failed");
            return;
        }
        const double rawMs = rawCodingRound(copy.rawCopy(u"Raw.sqlite"_s), quotationKeys);
        if (rawMs <= 0) {
            state.SkipWithError("raw transaction failed");
            return;
        }
        state.counters["child_save_ms"] = childMs;
        state.counters["main_save_ms"] = mainMs;
        state.counters["raw_ms"] = rawMs;
        state.counters["child_ratio"] = childMs / rawMs;
        state.counters["main_ratio"] = mainMs / rawMs;
        state.counters["ratio"] = std::max(childMs, mainMs) / rawMs;
        state.counters["codings"] = double(quotationKeys.size());
    }
}
BENCHMARK(BM_Scale_P3_CodingsInAChildContext)->Iterations(1)->Unit(benchmark::kSecond);

// --- P9 ---------------------------------------------------------------------------------------

void BM_Scale_P9_SelfInIDs(benchmark::State &state)
{
    const qsizetype Listed = qsizetype(state.range(0));
    ProjectCopy copy;
    if (!copy.open()) {
        state.SkipWithError("project did not open");
        return;
    }
    QList<Platform::ObjectID> ids;
    copy.context->performAndWait([&] {
        const auto all = copy.context->fetchObjectIDs(Platform::FetchRequest(u"Quotation"_s));
        if (!all)
            return;
        // Every other quotation where there are enough, so that the keys are no single run.
        const qsizetype step = all->size() >= 2 * Listed ? 2 : 1;
        for (qsizetype i = 0; i < all->size() && ids.size() < Listed; i += step)
            ids.append(all->at(i));
    });
    if (ids.size() != Listed) {
        state.SkipWithError("too few quotations");
        return;
    }
    const Platform::Predicate listed = Platform::Predicate::comparison(
        Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::In,
        Platform::Expression::constant(QVariant::fromValue(ids)));
    const QSet<Platform::ObjectID> wanted(ids.cbegin(), ids.cend());
    double ms = 0, rawMs = 0;
    bool foundListed = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        copy.context->performAndWait([&] {
            timer.start();
            const auto result
                = copy.context->fetchObjectIDs(Platform::FetchRequest(u"Quotation"_s, listed));
            ms += msSince(timer);
            // Exactly the listed quotations, each once: a count alone would pass a wrong set.
            foundListed = result && result->size() == Listed
                && QSet<Platform::ObjectID>(result->cbegin(), result->cend()) == wanted;
        });

        sqlite3 *db = openRaw(copy.path);
        sqlite3_stmt *lookup = nullptr;
        sqlite3_prepare_v2(
            db, u"SELECT pk FROM %1 WHERE pk = ?1"_s.arg(tableOf(u"Quotation"_s)).toUtf8(), -1,
            &lookup, nullptr);
        timer.restart();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        qsizetype rawFound = 0;
        for (const Platform::ObjectID &id : std::as_const(ids)) {
            sqlite3_bind_int64(lookup, 1, id.key());
            rawFound += sqlite3_step(lookup) == SQLITE_ROW ? 1 : 0;
            sqlite3_reset(lookup);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        rawMs += msSince(timer);
        sqlite3_finalize(lookup);
        sqlite3_close(db);
        if (!foundListed || rawFound != Listed) {
            state.SkipWithError("wrong number of quotations found");
            return;
        }
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["ratio"] = rawMs > 0 ? ms / rawMs : 0;
}
BENCHMARK(BM_Scale_P9_SelfInIDs)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(32767)
    ->Arg(40000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// --- P10 --------------------------------------------------------------------------------------

// Ten counts of the entities a project's library record counts (documents, quotations, codes,
// memos), as two and a half refreshes of the record.
double tenCounts(Platform::ManagedObjectContext *context, bool *ok)
{
    static const QStringList entities
        = { u"Document"_s,  u"Quotation"_s, u"Tag"_s,  u"Memo"_s,      u"Document"_s,
            u"Quotation"_s, u"Tag"_s,       u"Memo"_s, u"Quotation"_s, u"Tag"_s };
    QElapsedTimer timer;
    timer.start();
    for (const QString &entity : entities) {
        if (!context->count(Platform::FetchRequest(entity)))
            *ok = false;
    }
    return msSince(timer);
}

void BM_Scale_P10_CountsWithUnsavedObjects(benchmark::State &state)
{
    ProjectCopy copy;
    if (!copy.open()) {
        state.SkipWithError("project did not open");
        return;
    }
    auto context = copy.context;
    double ms = 0, limitMs = 0;
    bool ok = true;
    qint64 counted = 0, expected = 0;
    context->performAndWait([&] {
        tenCounts(context.get(), &ok); // the statements are prepared once, as in the program
        expected = context->count(Platform::FetchRequest(u"Quotation"_s)).value_or(-1) + 1;
    });
    for (auto _ : state) {
        context->performAndWait([&] {
            limitMs += tenCounts(context.get(), &ok);
            VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
            VKTTag *code = VKTTag::insertInManagedObjectContext(context.get());
            code->setName(u"Unsaved"_s);
            ms += tenCounts(context.get(), &ok);
            counted = context->count(Platform::FetchRequest(u"Quotation"_s)).value_or(-1);
            context->deleteObject(quotation);
            context->deleteObject(code);
            context->processPendingChanges();
        });
    }
    if (!ok || counted != expected) {
        state.SkipWithError("a count failed or was wrong");
        return;
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["limit_ms"] = limitMs / rounds;
    state.counters["ratio"] = limitMs > 0 ? ms / limitMs : 0;
}
BENCHMARK(BM_Scale_P10_CountsWithUnsavedObjects)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
