// The object store's save and fetch against raw SQLite, side by side in one run.
//
// StoreSave: allocate 100,000 quotation IDs, build the change set (name, number, a 64-byte
// blob, two to-ones) and save it; StoreSaveOnly times the save of a change set built before.
// RawInsert: the same rows through one prepared INSERT in one transaction on a table of the same
// shape, with the same pragmas. OpenAndFetch: open the saved store and fetch all rows with one
// attribute read from each.
//
// The insert benchmarks (here and ContextInsertAndSave) run one untimed round first, so that the
// few timed rounds measure the work and not the process's first touch of its heap (fresh pages
// cost the kernel a fault each, which on a virtual machine can add most of a round).

#include "StoreBenchModel.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Platform;

namespace {

constexpr int RowCount = TavrelBench::StoreRowCount;

ObjectModel benchModel()
{
    return TavrelBench::storeBenchModel();
}

QByteArray blob(int i)
{
    return TavrelBench::storeBenchBlob(i);
}

// Makes a store with one document and one layer; returns their IDs.
std::unique_ptr<SQLiteStore> makeStore(const QString &path, ObjectID *document, ObjectID *layer)
{
    Error error;
    auto store = SQLiteStore::open(path, benchModel(), {}, &error);
    if (!store)
        qFatal("open: %s", qPrintable(error.debugDescription()));
    *document = store->allocateObjectIDs(QStringLiteral("Document"), 1).first();
    *layer = store->allocateObjectIDs(QStringLiteral("Layer"), 1).first();
    if (!store->save({ { StoreRow { *document, {} }, StoreRow { *layer, {} } }, {}, {} }, nullptr,
                     &error))
        qFatal("save: %s", qPrintable(error.debugDescription()));
    return store;
}

StoreChangeSet quotationRows(SQLiteStore &store, const ObjectID &document, const ObjectID &layer)
{
    Error error;
    const QList<ObjectID> ids
        = store.allocateObjectIDs(QStringLiteral("Quotation"), RowCount, &error);
    StoreChangeSet changes;
    changes.insertedRows.reserve(RowCount);
    const QVariant documentValue = QVariant::fromValue(document),
                   layerValue = QVariant::fromValue(layer);
    for (int i = 0; i < RowCount; ++i) {
        changes.insertedRows
            += StoreRow { ids[i],
                          { { QStringLiteral("name"), QStringLiteral("Quotation %1").arg(i) },
                            { QStringLiteral("number"), i },
                            { QStringLiteral("data"), blob(i) },
                            { QStringLiteral("layer"), layerValue },
                            { QStringLiteral("document"), documentValue } } };
    }
    return changes;
}

void saveRows(SQLiteStore &store, const StoreChangeSet &changes)
{
    Error error;
    if (!store.save(changes, nullptr, &error))
        qFatal("save: %s", qPrintable(error.debugDescription()));
}

void saveRows(SQLiteStore &store, const ObjectID &document, const ObjectID &layer)
{
    saveRows(store, quotationRows(store, document, layer));
}

// The save alone, from a change set built beforehand.
void StoreSaveOnly(benchmark::State &state)
{
    {
        QTemporaryDir folder;
        ObjectID document, layer;
        auto store = makeStore(folder.filePath(QStringLiteral("Bench.store")), &document, &layer);
        saveRows(*store, quotationRows(*store, document, layer));
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        ObjectID document, layer;
        auto store = makeStore(folder.filePath(QStringLiteral("Bench.store")), &document, &layer);
        const StoreChangeSet changes = quotationRows(*store, document, layer);
        state.ResumeTiming();
        saveRows(*store, changes);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void StoreSave(benchmark::State &state)
{
    {
        QTemporaryDir folder;
        ObjectID document, layer;
        auto store = makeStore(folder.filePath(QStringLiteral("Bench.store")), &document, &layer);
        saveRows(*store, document, layer);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        ObjectID document, layer;
        auto store = makeStore(folder.filePath(QStringLiteral("Bench.store")), &document, &layer);
        state.ResumeTiming();
        saveRows(*store, document, layer);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void RawInsert(benchmark::State &state)
{
    TavrelBench::rawInsertRound(nullptr);
    for (auto _ : state)
        TavrelBench::rawInsertRound(&state);
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void OpenAndFetch(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Bench.store"));
    {
        ObjectID document, layer;
        auto store = makeStore(path, &document, &layer);
        saveRows(*store, document, layer);
    }
    for (auto _ : state) {
        Error error;
        auto store = SQLiteStore::open(path, benchModel(), {}, &error);
        FetchRequest request(QStringLiteral("Quotation"));
        request.propertiesToFetch = { QStringLiteral("number") };
        const auto rows = store->fetchRows(request, &error);
        qint64 sum = 0;
        for (const StoreRow &row : *rows)
            sum += row.values.value(QStringLiteral("number")).toLongLong();
        benchmark::DoNotOptimize(sum);
        if (rows->size() != RowCount)
            state.SkipWithError("wrong row count");
    }
}

} // namespace

std::int64_t TavrelBench::rawInsertRound(benchmark::State *state)
{
    if (state)
        state->PauseTiming();
    QTemporaryDir folder;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(folder.filePath(QStringLiteral("Raw.sqlite"))).constData(), &db);
    // The store's own pragmas, its page cache among them.
    sqlite3_exec(db,
                 "PRAGMA cache_size=-32768; PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;"
                 "CREATE TABLE q (pk INTEGER PRIMARY KEY, ent TEXT NOT NULL, a_name, a_number,"
                 " a_data, r_layer, r_document); CREATE INDEX i1 ON q (r_layer); CREATE INDEX i2 "
                 "ON q (r_document);",
                 nullptr, nullptr, nullptr);
    if (state)
        state->ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO q VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &insert,
                       nullptr);
    for (int i = 0; i < RowCount; ++i) {
        const QByteArray name = QStringLiteral("Quotation %1").arg(i).toUtf8();
        const QByteArray data = blob(i);
        sqlite3_bind_int64(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, "Quotation", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, i);
        sqlite3_bind_blob(insert, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, 1);
        sqlite3_bind_int64(insert, 7, 1);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const std::int64_t elapsed = timer.nsecsElapsed();
    if (state)
        state->PauseTiming();
    sqlite3_close(db);
    if (state)
        state->ResumeTiming();
    return elapsed;
}

BENCHMARK(StoreSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StoreSaveOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenAndFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
