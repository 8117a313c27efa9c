// Contexts over the store, in the same run as the store's own benchmarks (RawInsert is the
// raw-SQLite reference for ContextInsertAndSave).
//
// ContextAgainstRaw: raw and context rounds alternated, their mean times and ratio as counters;
// BM_Scale_P12_ContextAgainstRaw the same with `ratio` the context's time over raw's.
// ContextChange/N: a main context with N registered quotations; one attribute change, then
// processPendingChanges() with one observer of the change notification. The time must not grow
// with N. ContextInsertAndSave: 100,000 quotations (name, number, 64-byte blob, two to-ones)
// inserted through a context and saved. ContextOpenAndFetch: a new coordinator and context on
// that store, fetch every quotation as objects, read one attribute from each.
// ToManyOfManyOwners/P/N: N documents (1,000 or 20,000) with 5 quotations each; a new context
// fetches the documents and reads how many quotations each has: each document reads its
// to-many on first use (P 0), or RelationshipPrefetch reads them all first (P 1). Beside it,
// counter limit_ms: the plain store read of every quotation's document (fetchDictionaries), the
// least any reading of those members costs.
// PendingEqualityFetch/N: a context over N saved quotations that holds N new ones besides, as an
// import holds what it made so far; one round: 1,000 times, fetch the quotation named like a
// new one and the one named like a saved one (pending changes included), then insert one more.
// Beside it, the limit: the same fetches of saved names on the same store without pending
// changes (the context's own store-only fetch, in a context with nothing new), and the same
// inserts. Counters: fetch_us and limit_us per pair of fetches, ratio, and pending_us, what the
// pending changes add to a pair (the store reads the names without an index, so the limit
// itself grows with N): pending_us must not grow with N.

#include "StoreBenchModel.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <utility>

#include <map>
#include <memory>

using namespace Platform;

namespace {

using Concurrency = ManagedObjectContext::ConcurrencyType;

// Main contexts need the application object (their main thread and queue).
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "PlatformStoreBench";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *application
        = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

struct BenchStore
{
    QTemporaryDir folder;
    std::shared_ptr<PersistentStoreCoordinator> coordinator;

    BenchStore()
    {
        coordinator = std::make_shared<PersistentStoreCoordinator>(TavrelBench::storeBenchModel());
        Error error;
        if (!coordinator->addPersistentStore(
                SQLiteStoreType, folder.filePath(QStringLiteral("Bench.store")), {}, &error))
            qFatal("add store: %s", qPrintable(error.debugDescription()));
    }
    QString path() const { return folder.filePath(QStringLiteral("Bench.store")); }
    std::shared_ptr<ManagedObjectContext> context(Concurrency type) const
    {
        auto made = ManagedObjectContext::make(type);
        made->setPersistentStoreCoordinator(coordinator);
        return made;
    }
};

void insertQuotations(ManagedObjectContext &context, int count)
{
    ManagedObject *document = context.insertNewObject(QStringLiteral("Document"));
    ManagedObject *layer = context.insertNewObject(QStringLiteral("Layer"));
    const QString name = QStringLiteral("name"), number = QStringLiteral("number"),
                  data = QStringLiteral("data"), layerKey = QStringLiteral("layer"),
                  documentKey = QStringLiteral("document");
    for (int i = 0; i < count; ++i) {
        ManagedObject *quotation = context.insertNewObject(QStringLiteral("Quotation"));
        quotation->setValue(name, QStringLiteral("Quotation %1").arg(i));
        quotation->setValue(number, i);
        quotation->setValue(data, TavrelBench::storeBenchBlob(i));
        quotation->setToOne(layerKey, layer);
        quotation->setToOne(documentKey, document);
    }
}

void saveContext(ManagedObjectContext &context)
{
    Error error;
    bool saved = false;
    context.performAndWait([&] { saved = context.save(&error); });
    if (!saved)
        qFatal("save: %s", qPrintable(error.debugDescription()));
}

void ContextChange(benchmark::State &state)
{
    ensureApplication();
    const int registered = int(state.range(0));
    BenchStore store;
    auto context = store.context(Concurrency::MainQueue);
    insertQuotations(*context, registered);
    saveContext(*context);
    FetchRequest request(QStringLiteral("Quotation"));
    request.returnsObjectsAsFaults = false;
    const QList<ManagedObject *> objects
        = context->fetch(request).value_or(QList<ManagedObject *>());
    if (objects.size() != registered)
        state.SkipWithError("wrong object count");
    qint64 delivered = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        NSManagedObjectContextObjectsDidChangeNotification, context.get(),
        [&](const Notification &) { ++delivered; });
    ManagedObject *changed = objects.value(registered / 2);
    int value = 0;
    for (auto _ : state) {
        changed->setValue(QStringLiteral("number"), ++value);
        context->processPendingChanges();
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    if (delivered != qint64(state.iterations()))
        state.SkipWithError("one notification per change expected");
    state.counters["registered"] = registered;
}

// One round: a new store and context (untimed when \a state is given), the quotations
// inserted and saved. Returns the nanoseconds of the timed part.
std::int64_t insertAndSaveRound(benchmark::State *state)
{
    if (state)
        state->PauseTiming();
    auto store = std::make_unique<BenchStore>();
    auto context = store->context(Concurrency::PrivateQueue);
    if (state)
        state->ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    context->performAndWait([&] { insertQuotations(*context, TavrelBench::StoreRowCount); });
    saveContext(*context);
    const std::int64_t elapsed = timer.nsecsElapsed();
    if (state)
        state->PauseTiming();
    context.reset();
    store.reset();
    if (state)
        state->ResumeTiming();
    return elapsed;
}

void ContextInsertAndSave(benchmark::State &state)
{
    // Untimed first, as RawInsert does (see PlatformStoreBench.cpp).
    insertAndSaveRound(nullptr);
    for (auto _ : state)
        insertAndSaveRound(&state);
    state.SetItemsProcessed(state.iterations() * TavrelBench::StoreRowCount);
}

// Raw and context rounds in turn, so that both meet the machine in the same mood; the counters
// give the mean of each. Answers the means in nanoseconds.
std::pair<double, double> alternateRawAndContext(benchmark::State &state)
{
    TavrelBench::rawInsertRound(nullptr);
    insertAndSaveRound(nullptr);
    double raw = 0, context = 0;
    for (auto _ : state) {
        raw += double(TavrelBench::rawInsertRound(&state));
        context += double(insertAndSaveRound(&state));
    }
    const double rounds = double(state.iterations());
    state.counters["raw_ms"] = raw / rounds / 1e6;
    state.counters["context_ms"] = context / rounds / 1e6;
    return { raw, context };
}

// raw_per_context: the speed of the context path as a share of raw.
void ContextAgainstRaw(benchmark::State &state)
{
    const auto [raw, context] = alternateRawAndContext(state);
    state.counters["raw_per_context"] = context > 0 ? raw / context : 0;
}

// The same rounds with the goal's figure: `ratio` is the context's time over raw inserts' time.
void BM_Scale_P12_ContextAgainstRaw(benchmark::State &state)
{
    const auto [raw, context] = alternateRawAndContext(state);
    state.counters["ratio"] = raw > 0 ? context / raw : 0;
}

void ContextOpenAndFetch(benchmark::State &state)
{
    BenchStore made;
    {
        auto context = made.context(Concurrency::PrivateQueue);
        context->performAndWait([&] { insertQuotations(*context, TavrelBench::StoreRowCount); });
        saveContext(*context);
    }
    const QString path = made.path();
    made.coordinator.reset();
    for (auto _ : state) {
        auto coordinator
            = std::make_shared<PersistentStoreCoordinator>(TavrelBench::storeBenchModel());
        Error error;
        if (!coordinator->addPersistentStore(SQLiteStoreType, path, {}, &error))
            qFatal("add store: %s", qPrintable(error.debugDescription()));
        auto context = ManagedObjectContext::make(Concurrency::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        qint64 sum = 0;
        qsizetype count = 0;
        context->performAndWait([&] {
            FetchRequest request(QStringLiteral("Quotation"));
            request.returnsObjectsAsFaults = false;
            const auto objects = context->fetch(request, &error);
            count = objects ? objects->size() : 0;
            for (ManagedObject *object : objects.value_or(QList<ManagedObject *>()))
                sum += object->integerValue(QStringLiteral("number"));
        });
        benchmark::DoNotOptimize(sum);
        if (count != TavrelBench::StoreRowCount)
            state.SkipWithError("wrong object count");
        state.PauseTiming();
        context.reset();
        coordinator.reset();
        state.ResumeTiming();
    }
}

} // namespace

void ToManyOfManyOwners(benchmark::State &state)
{
    ensureApplication();
    const bool prefetched = state.range(0) != 0;
    const int documents = int(state.range(1));
    constexpr int perDocument = 5;
    BenchStore store;
    {
        auto context = store.context(Concurrency::MainQueue);
        ManagedObject *layer = context->insertNewObject(QStringLiteral("Layer"));
        for (int d = 0; d < documents; ++d) {
            ManagedObject *document = context->insertNewObject(QStringLiteral("Document"));
            for (int q = 0; q < perDocument; ++q) {
                ManagedObject *quotation = context->insertNewObject(QStringLiteral("Quotation"));
                quotation->setValue(QStringLiteral("number"), q);
                quotation->setToOne(QStringLiteral("layer"), layer);
                quotation->setToOne(QStringLiteral("document"), document);
            }
        }
        saveContext(*context);
    }
    double limitMs = 0;
    qint64 members = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = store.context(Concurrency::MainQueue);
        const QList<ManagedObject *> owners
            = context->fetch(FetchRequest(QStringLiteral("Document")))
                  .value_or(QList<ManagedObject *>());
        state.ResumeTiming();
        if (prefetched)
            RelationshipPrefetch::prefetch(*context, owners,
                                           { QStringLiteral("quotations.@count") });
        members = 0;
        for (ManagedObject *owner : owners)
            members += owner->toMany(QStringLiteral("quotations")).size();
        state.PauseTiming();
        QElapsedTimer limit;
        limit.start();
        FetchRequest rows(QStringLiteral("Quotation"));
        rows.includesPendingChanges = false;
        rows.propertiesToFetch = { QStringLiteral("document") };
        benchmark::DoNotOptimize(context->fetchDictionaries(rows));
        limitMs = double(limit.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    if (members != qint64(documents) * perDocument)
        state.SkipWithError("wrong member count");
    state.counters["limit_ms"] = limitMs;
}

void PendingEqualityFetch(benchmark::State &state)
{
    const int count = int(state.range(0));
    constexpr int Rounds = 1000;
    BenchStore store;
    {
        auto filling = store.context(Concurrency::PrivateQueue);
        filling->performAndWait([&] { insertQuotations(*filling, count); });
        saveContext(*filling);
    }
    const QString name = QStringLiteral("name"), number = QStringLiteral("number");
    const QString quotation = QStringLiteral("Quotation");
    // Rounds of the import's pattern in \a context: the fetches with pending changes or
    // without; returns nanoseconds and the objects found.
    const auto round = [&](ManagedObjectContext &context, bool pending, qint64 *found) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Rounds; ++i) {
            for (const QString &asked :
                 { QStringLiteral("New %1").arg(pending ? i * (count / Rounds) : count + i),
                   QStringLiteral("Quotation %1").arg(i * (count / Rounds)) }) {
                FetchRequest request(quotation, Predicate::equal(name, asked));
                request.includesPendingChanges = pending;
                const auto objects = context.fetch(request);
                if (!objects)
                    qFatal("fetch failed");
                *found += objects->size();
            }
            ManagedObject *made = context.insertNewObject(quotation);
            made->setValue(name, QStringLiteral("New %1").arg(count + i));
            made->setValue(number, i);
        }
        return timer.nsecsElapsed();
    };
    double fetchUs = 0, limitUs = 0;
    qint64 rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = store.context(Concurrency::PrivateQueue);
        auto limit = store.context(Concurrency::PrivateQueue);
        context->performAndWait([&] {
            for (int i = 0; i < count; ++i) {
                ManagedObject *made = context->insertNewObject(quotation);
                made->setValue(name, QStringLiteral("New %1").arg(i));
                made->setValue(number, i);
            }
        });
        state.ResumeTiming();
        qint64 found = 0, foundLimit = 0;
        qint64 pendingNs = 0, limitNs = 0;
        context->performAndWait([&] { pendingNs = round(*context, true, &found); });
        state.PauseTiming();
        limit->performAndWait([&] { limitNs = round(*limit, false, &foundLimit); });
        if (found != 2 * Rounds || foundLimit != Rounds)
            state.SkipWithError("wrong objects found");
        fetchUs += double(pendingNs) / 1000.0 / Rounds;
        limitUs += double(limitNs) / 1000.0 / Rounds;
        ++rounds;
        context.reset();
        limit.reset();
        state.ResumeTiming();
    }
    state.counters["fetch_us"] = fetchUs / double(rounds);
    state.counters["limit_us"] = limitUs / double(rounds);
    state.counters["ratio"] = limitUs > 0 ? fetchUs / limitUs : 0;
    state.counters["pending_us"] = (fetchUs - limitUs) / double(rounds);
}

BENCHMARK(PendingEqualityFetch)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(ContextChange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ContextInsertAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ContextAgainstRaw)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Scale_P12_ContextAgainstRaw)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(ContextOpenAndFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ToManyOfManyOwners)
    ->Args({ 0, 1000 })
    ->Args({ 1, 1000 })
    ->Args({ 0, 20000 })
    ->Args({ 1, 20000 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
