// Tables at the size of a large project's lists: 100,000 rows of 5 cell-drawn columns set and
// painted the first time, scrolled a page per frame, all selected; one row inserted into them
// and painted; an outline of 5,000 codes in 200 groups expanded whole. The limit beside the
// table figures is what any table must at least do for a paint: the same visible cells' texts
// drawn straight into an image with QPainter. Goals: first paint under 100 ms, a page scroll
// under 16 ms, select all under 50 ms, one inserted row under 50 ms, expand all under 100 ms.
// A fetched-results controller over the 100,000 quotations of the benchmark project feeds a
// table: one new quotation must reach it as one row insert, painted, in under 50 ms; the
// table's share of that time and the context's own time for the same insert without a
// controller are printed beside it.
//
// Stored objects on the pasteboard at a large selection's size: 10,000 codes written as
// references and read back into a context of the same store that has not loaded them yet (a
// paste into another window of the project). The limit beside it is what a paste must at least
// do: raw SQLite reading the same 10,000 rows by key on a copy of the store. Goal: under 100 ms.
//
// The search worker over 1,000 memos of about 5,000 characters each (5 MB of text) in a headless
// project: a literal search from the call to its delivery (goal: under 2 s), with the longest
// time the main thread spent in one pass of its event loop meanwhile (goal: under 16 ms); the
// limit beside it is the expression alone counting its matches in the same texts held in memory.
// And the time from cancel() to the idle background queue, once the run is well under way, for
// a literal and for "(a+)+$" (goal: under 100 ms): over the same prose, and over memos made of
// lines of twenty "a" and a "!", where the pattern backtracks through every start of each line
// without a match and without running out of its step budget (about the longest one line can
// take), so that only a search that looks at the monitor between lines stops in time.
//
// The suggestions window with 500 rows (25 groups of 19 items): the rows set while it is shown,
// laid out and its first 600 pixels painted, what a screen shows of it (goal: under 10 ms); the
// limit beside it is the titles of those rows drawn straight into an image with QPainter.

#include "BenchHeadlessProject.h"
#include "BenchProjectContents.h"
#include "BenchProjectStores.h"
#include "BenchText.h"
#include "Common/VKTProgressMonitor.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Search/VKTSearchWorker.h"
#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/StoreSchema.h"
#include "Platform/Text/RegularExpression.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>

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

constexpr int SearchBenchMemos = 1000;
constexpr int SearchBenchRunawayMemos = 5;

// A headless library with one open project of 1,000 memos of prose, about 5 MB in all.
class SearchBenchLibrary : public BenchHeadlessProject
{
public:
    SearchBenchLibrary()
        : SearchBenchLibrary(std::make_shared<QStringList>())
    { }

    QList<Platform::ManagedObject *> memos;
    QList<Platform::ManagedObject *> runawayMemos;
    QStringList texts;

private:
    // The texts are collected while the base fills the project, before this class's members exist.
    explicit SearchBenchLibrary(const std::shared_ptr<QStringList> &collected)
        : BenchHeadlessProject(
            u"interface-ui-search-bench"_s, u"Search bench"_s,
            [collected](Platform::ManagedObjectContext &context) { fill(context, *collected); })
        , texts(*collected)
    {
        if (!controller)
            return;
        const auto main = controller->managedObjectContext();
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*main, VKTMemo::entityName())) {
            const auto *memo = dynamic_cast<const VKTMemo *>(object);
            (memo && memo->name().startsWith(u"Runaway"_s) ? runawayMemos : memos).append(object);
        }
    }

    static void fill(Platform::ManagedObjectContext &context, QStringList &texts)
    {
        const QString prose = u"The interviewer asked about the harvest and the weather. "
                              "She said that a bad year means a long winter for the family.\n"
                              "Nobody in the village had seen anything like it; an old man "
                              "remembered the flood of his childhood.\n"_s;
        for (int m = 0; m < SearchBenchMemos; ++m) {
            auto *memo = VKTMemo::insertInManagedObjectContext(&context);
            memo->setName(u"Memo %1"_s.arg(m));
            // One interview in ten speaks of the flood twice more.
            QString text = TavrelBench::repeatedText(prose, 5000);
            if (m % 10 == 0)
                text += u"The flood came back in the spring. The flood took the bridge.\n"_s;
            memo->setPlainText(text);
            texts.append(text);
        }
        const QString slowLine = QString(20, u'a') + u"!\n"_s;
        for (int m = 0; m < SearchBenchRunawayMemos; ++m) {
            auto *memo = VKTMemo::insertInManagedObjectContext(&context);
            memo->setName(u"Runaway %1"_s.arg(m));
            memo->setPlainText(slowLine.repeated(2000));
        }
    }
};

SearchBenchLibrary *sharedSearchLibrary = nullptr;

// Pumps the main event loop until \a done, keeping the longest single pass in \a longestMs.
template<typename Done> bool searchBenchPump(Done done, double &longestMs, int timeoutMs = 60000)
{
    QElapsedTimer total;
    total.start();
    while (!done()) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestMs = std::max(longestMs, pasteboardBenchMs(pass));
        if (total.elapsed() > timeoutMs)
            return false;
        QThread::usleep(200);
    }
    return true;
}

void BM_SearchWorkerLiteral(benchmark::State &state)
{
    SearchBenchLibrary &bench = *sharedSearchLibrary;
    VKTSearchWorker worker(bench.controller);
    worker.setSearchString(u"flood"_s);
    worker.setEntities(bench.memos);
    const Platform::RegularExpression raw(Platform::RegularExpression::escapedPattern(u"flood"_s),
                                          Platform::RegularExpression::AnchorsMatchLines);
    double ms = 0, rawMs = 0, longest = 0;
    qsizetype hits = 0, rawHits = 0;
    for (auto _ : state) {
        std::optional<VKTSearchWorker::Results> results;
        QElapsedTimer timer;
        timer.start();
        worker.findResults([&](const VKTSearchWorker::Results &found) { results = found; });
        if (!searchBenchPump([&] { return results.has_value(); }, longest)) {
            state.SkipWithError("the search did not finish");
            return;
        }
        ms += pasteboardBenchMs(timer);
        hits = 0;
        for (const VKTSearchResult &result : *results)
            hits += result.locations().size();

        timer.restart();
        rawHits = 0;
        for (const QString &text : std::as_const(bench.texts))
            rawHits += raw.numberOfMatches(text, { 0, text.size() });
        rawMs += pasteboardBenchMs(timer);
    }
    if (hits != rawHits) {
        state.SkipWithError("the worker and the expression found different hits");
        return;
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["ratio"] = rawMs > 0 ? ms / rawMs : 0;
    state.counters["goal_ms"] = 2000.0;
    state.counters["main_pass_max_ms"] = longest;
    state.counters["main_pass_goal_ms"] = 16.0;
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SearchWorkerLiteral)->Unit(benchmark::kMillisecond)->Iterations(3);

// Argument 0: the literal "flood"; 1: the pattern "(a+)+$" over the prose; 2: the same pattern
// over the memos of slowly failing lines.
void BM_SearchWorkerCancel(benchmark::State &state)
{
    SearchBenchLibrary &bench = *sharedSearchLibrary;
    VKTSearchWorker worker(bench.controller);
    const bool runaway = state.range(0) >= 1;
    const bool slowLines = state.range(0) == 2;
    worker.setSearchString(runaway ? u"(a+)+$"_s : u"flood"_s);
    worker.setUseGrep(runaway);
    // The prose four times over, so that a run with a warm cache still lasts past the first
    // progress report (0.1 s) that tells it is under way.
    QList<Platform::ManagedObject *> prose;
    for (int round = 0; round < 4; ++round)
        prose += bench.memos;
    worker.setEntities(slowLines ? bench.runawayMemos : prose);
    // Progress is polled every 0.1 s; the run is under way once some of it is done.
    std::atomic<double> progress { 0 };
    worker.setOnProgress(
        [&](VKTProgressMonitor &monitor) { progress = monitor.progressPercent(); });
    double latency = 0, longest = 0, worst = 0;
    for (auto _ : state) {
        progress = 0;
        bool completed = false;
        QElapsedTimer underWay;
        underWay.start();
        worker.findResults([&](const auto &) { completed = true; });
        // Lines without a match advance no progress: those runs are given 300 ms instead.
        const auto started
            = [&] { return completed || (slowLines ? underWay.elapsed() > 300 : progress > 0); };
        if (!searchBenchPump(started, longest)) {
            state.SkipWithError("the search did not get under way");
            return;
        }
        if (completed) {
            state.SkipWithError("the search ended before it could be cancelled");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        worker.cancel();
        bench.controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        const double ms = pasteboardBenchMs(timer);
        latency += ms;
        worst = std::max(worst, ms);
        searchBenchPump([] { return true; }, longest);
    }
    state.counters["cancel_ms"] = latency / double(state.iterations());
    state.counters["cancel_max_ms"] = worst;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_SearchWorkerCancel)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

constexpr qint64 TableBenchRows = 100000;
constexpr int TableBenchColumns = 5;

class TableBenchSource : public Platform::TableViewDataSource
{
public:
    qint64 numberOfRowsInTableView(Platform::TableView *) override { return rows; }
    QVariant objectValueForTableColumn(Platform::TableView *, Platform::TableColumn *column,
                                       qint64 row) override
    {
        return u"%1 %2"_s.arg(column->identifier()).arg(row);
    }
    qint64 rows = TableBenchRows;
};

void addTableBenchColumns(Platform::TableView &table)
{
    for (int c = 0; c < TableBenchColumns; ++c) {
        auto column = std::make_unique<Platform::TableColumn>(u"c%1"_s.arg(c));
        column->setWidth(120);
        table.addTableColumn(std::move(column));
    }
}

// The least a paint of \a rows visible rows must do: their cells' texts drawn into an image.
double rawCellPaintMs(qint64 firstRow, int rows, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < TableBenchColumns; ++c)
            painter.drawText(QRectF(c * 120, r * 17, 120, 17), Qt::AlignLeft | Qt::TextSingleLine,
                             u"c%1 %2"_s.arg(c).arg(firstRow + r));
    }
    painter.end();
    return pasteboardBenchMs(timer);
}

void paintTable(Platform::TableView &table, QImage &image)
{
    table.viewport()->render(&image);
}

void BM_TableSetAndFirstPaint(benchmark::State &state)
{
    TableBenchSource source;
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        VKTTableView table;
        addTableBenchColumns(table);
        table.resize(640, 480);
        table.show();
        QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer timer;
        timer.start();
        table.setDataSource(&source);
        paintTable(table, image);
        ms += pasteboardBenchMs(timer);
        rawMs += rawCellPaintMs(0, table.viewport()->height() / 17 + 1, image.size());
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_TableSetAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TablePageScroll(benchmark::State &state)
{
    TableBenchSource source;
    VKTTableView table;
    addTableBenchColumns(table);
    table.resize(640, 480);
    table.show();
    table.setDataSource(&source);
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintTable(table, image);
    double ms = 0, rawMs = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QScrollBar *bar = table.verticalScrollBar();
        bar->setValue(
            bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        paintTable(table, image);
        ms += pasteboardBenchMs(timer);
        rawMs
            += rawCellPaintMs(bar->value() / 17, table.viewport()->height() / 17 + 1, image.size());
        ++frames;
    }
    state.counters["ms_per_frame"] = ms / double(frames);
    state.counters["raw_ms"] = rawMs / double(frames);
    state.counters["goal_ms"] = 16.0;
}
BENCHMARK(BM_TablePageScroll)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_TableSelectAll(benchmark::State &state)
{
    TableBenchSource source;
    VKTTableView table;
    addTableBenchColumns(table);
    table.resize(640, 480);
    table.show();
    table.setDataSource(&source);
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintTable(table, image);
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        table.deselectAll();
        QElapsedTimer timer;
        timer.start();
        table.selectAll();
        paintTable(table, image);
        ms += pasteboardBenchMs(timer);
        if (table.numberOfSelectedRows() != TableBenchRows) {
            state.SkipWithError("not every row selected");
            return;
        }
        rawMs += rawCellPaintMs(0, table.viewport()->height() / 17 + 1, image.size());
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["goal_ms"] = 50.0;
}
BENCHMARK(BM_TableSelectAll)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TableOneRowInserted(benchmark::State &state)
{
    TableBenchSource source;
    VKTTableView table;
    addTableBenchColumns(table);
    table.resize(640, 480);
    table.show();
    table.setDataSource(&source);
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintTable(table, image);
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        table.beginUpdates();
        ++source.rows;
        table.insertRowsAtIndexes(Platform::IndexSet(5));
        table.endUpdates();
        paintTable(table, image);
        ms += pasteboardBenchMs(timer);
        rawMs += rawCellPaintMs(0, table.viewport()->height() / 17 + 1, image.size());
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["goal_ms"] = 50.0;
}
BENCHMARK(BM_TableOneRowInserted)->Unit(benchmark::kMillisecond)->Iterations(20);

// A table over a fetched-results controller's objects, taking its object changes as row changes.
class FetchedTableSource : public Platform::TableViewDataSource,
                           public VKTFetchedResultsControllerDelegate
{
public:
    qint64 numberOfRowsInTableView(Platform::TableView *) override
    {
        return controller ? controller->fetchedObjects().size() : 0;
    }
    QVariant objectValueForTableColumn(Platform::TableView *, Platform::TableColumn *,
                                       qint64 row) override
    {
        return static_cast<VKTQuotation *>(controller->fetchedObjects().at(row))->name();
    }
    void controllerWillChangeContent(VKTFetchedResultsController *) override
    {
        table->beginUpdates();
    }
    void didChangeObjects(VKTFetchedResultsController *, const QList<Platform::ManagedObject *> &,
                          qint64, Platform::Range range, VKTFetchedResultsChangeType type) override
    {
        QElapsedTimer timer;
        timer.start();
        if (type == VKTFetchedResultsChangeInsert) {
            table->insertRowsAtIndexes(Platform::IndexSet(range));
            ++inserts;
        } else if (type == VKTFetchedResultsChangeDelete) {
            table->removeRowsAtIndexes(Platform::IndexSet(range));
        } else {
            table->reloadDataForRowIndexes(Platform::IndexSet(range),
                                           Platform::IndexSet(Platform::Range(0, 5)));
        }
        tableMs += pasteboardBenchMs(timer);
    }
    void controllerDidChangeContent(VKTFetchedResultsController *) override
    {
        QElapsedTimer timer;
        timer.start();
        table->endUpdates();
        tableMs += pasteboardBenchMs(timer);
    }

    VKTFetchedResultsController *controller = nullptr;
    Platform::TableView *table = nullptr;
    qint64 inserts = 0;
    double tableMs = 0;
};

void BM_TableFetchedQuotationInserted(benchmark::State &state)
{
    BenchProjectStores stores;
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    Platform::Error error;
    if (!stores.open()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    fillBenchProject(stores.project.get());
    if (!stores.project->save(&error)) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    // The context's own share of the same insert, with no controller listening.
    double contextMs = 0;
    quint64 number = 100000;
    {
        const auto existing = stores.project->fetch(Platform::FetchRequest(u"Quotation"_s), &error);
        if (!existing || existing->isEmpty()) {
            state.SkipWithError("the quotations could not be fetched");
            return;
        }
        auto *sample = static_cast<VKTQuotation *>(existing->constFirst());
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            VKTQuotation *quotation
                = VKTQuotation::insertInManagedObjectContext(stores.project.get());
            quotation->setNumberValue(++number);
            quotation->setLocator(sample->locator());
            quotation->setLayer(sample->layer());
            stores.project->processPendingChanges();
            contextMs += pasteboardBenchMs(timer);
        }
        contextMs /= 5;
    }
    VKTFetchedResultsController controller(Platform::FetchRequest(u"Quotation"_s), stores.project);
    constexpr VKTResultType quotations { VKTEntityTypeQuotation, 0, 0, 0 };
    controller.setSortDescriptors(
        VKTEntityGroupings::defaultSortDescriptorsForResultType(quotations));
    VKTTableView table;
    addTableBenchColumns(table);
    table.resize(640, 480);
    table.show();
    FetchedTableSource source;
    source.controller = &controller;
    source.table = &table;
    controller.setDelegate(&source);
    if (!controller.performFetchWithError(&error) || controller.fetchedObjects().size() != 100005) {
        state.SkipWithError("the quotations could not be fetched");
        return;
    }
    table.setDataSource(&source);
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paintTable(table, image);
    auto *model = static_cast<VKTQuotation *>(controller.fetchedObjects().constFirst());
    double ms = 0;
    qint64 resets = 0;
    QObject::connect(table.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    source.inserts = 0;
    source.tableMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(stores.project.get());
        quotation->setNumberValue(++number);
        quotation->setLocator(model->locator());
        quotation->setLayer(model->layer());
        stores.project->processPendingChanges();
        paintTable(table, image);
        ms += pasteboardBenchMs(timer);
    }
    controller.setDelegate(nullptr);
    if (source.inserts != qint64(state.iterations()) || resets != 0
        || table.numberOfRows() != 100005 + qint64(state.iterations())) {
        std::fprintf(stderr, "inserts %lld, resets %lld, rows %lld\n", qlonglong(source.inserts),
                     qlonglong(resets), qlonglong(table.numberOfRows()));
        state.SkipWithError("the quotations did not arrive as single row inserts");
        return;
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["table_ms"] = source.tableMs / rounds;
    state.counters["context_ms"] = contextMs;
    state.counters["goal_ms"] = 50.0;
}
BENCHMARK(BM_TableFetchedQuotationInserted)->Unit(benchmark::kMillisecond)->Iterations(20);

class OutlineBenchSource : public Platform::OutlineViewDataSource
{
public:
    OutlineBenchSource()
    {
        groups.resize(200);
        codes.resize(200 * 25);
    }
    qint64 numberOfChildrenOfItem(Platform::OutlineView *, void *item) override
    {
        if (!item)
            return qint64(groups.size());
        return isGroup(item) ? 25 : 0;
    }
    void *childOfItem(Platform::OutlineView *, qint64 index, void *item) override
    {
        if (!item)
            return &groups[size_t(index)];
        const size_t group = size_t(static_cast<int *>(item) - groups.data());
        return &codes[group * 25 + size_t(index)];
    }
    bool isItemExpandable(Platform::OutlineView *, void *item) override { return isGroup(item); }
    QVariant objectValueForTableColumn(Platform::OutlineView *, Platform::TableColumn *,
                                       void *item) override
    {
        return isGroup(item) ? u"Group"_s : u"Code"_s;
    }
    bool isGroup(void *item) const
    {
        auto *p = static_cast<int *>(item);
        return p >= groups.data() && p < groups.data() + groups.size();
    }
    std::vector<int> groups;
    std::vector<int> codes;
};

void BM_OutlineExpandAll(benchmark::State &state)
{
    OutlineBenchSource source;
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        VKTOutlineView outline;
        outline.addTableColumn(std::make_unique<Platform::TableColumn>(u"name"_s));
        outline.resize(640, 480);
        outline.show();
        outline.setOutlineDataSource(&source);
        QImage image(outline.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer timer;
        timer.start();
        outline.expandItem(nullptr, true);
        outline.viewport()->render(&image);
        ms += pasteboardBenchMs(timer);
        if (outline.numberOfRows() != 200 + 5000) {
            state.SkipWithError("not every code shown");
            return;
        }
        rawMs += rawCellPaintMs(0, outline.viewport()->height() / 17 + 1, image.size());
    }
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_OutlineExpandAll)->Unit(benchmark::kMillisecond)->Iterations(5);

QList<VKTSuggestion> suggestionsBenchRows()
{
    QList<VKTSuggestion> rows;
    for (int group = 0; group < 25; ++group) {
        auto header = std::make_shared<VKTSuggestionGroup>();
        header->title = u"Group %1"_s.arg(group);
        rows.append(header);
        for (int item = 0; item < 19; ++item) {
            auto suggestion = std::make_shared<VKTSuggestionItem>();
            suggestion->title = u"Suggestion %1.%2"_s.arg(group).arg(item);
            rows.append(suggestion);
        }
    }
    return rows;
}

void BM_SuggestionsLayout(benchmark::State &state)
{
    const QList<VKTSuggestion> rows = suggestionsBenchRows();
    Platform::Window window;
    auto *content = new Platform::View;
    window.setContentView(content);
    auto *field = new QLineEdit(content);
    field->setGeometry(10, 10, 300, 22);
    window.resize(400, 100);
    window.show();
    VKTSuggestionsWindowController controller;
    controller.beginForTextField(field);
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        controller.setSuggestions({});
        QImage image(QSize(300, 600), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer timer;
        timer.start();
        controller.setSuggestions(rows);
        controller.window()->render(&image, QPoint(), QRegion(0, 0, 300, 600));
        ms += pasteboardBenchMs(timer);
        QElapsedTimer raw;
        raw.start();
        {
            QPainter painter(&image);
            double y = 5;
            for (qint64 row = 0; row < rows.size() && y < 600; ++row) {
                painter.drawText(QPointF(12, y + 14), controller.objectValueForRow(row).toString());
                y += controller.heightOfRow(row);
            }
        }
        rawMs += pasteboardBenchMs(raw);
    }
    controller.cancelSuggestions();
    const double rounds = double(state.iterations());
    state.counters["ms"] = ms / rounds;
    state.counters["raw_ms"] = rawMs / rounds;
    state.counters["goal_ms"] = 10.0;
}
BENCHMARK(BM_SuggestionsLayout)->Unit(benchmark::kMillisecond)->Iterations(20);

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
        SearchBenchLibrary search;
        if (!search.controller || search.memos.size() != SearchBenchMemos)
            return 1;
        sharedSearchLibrary = &search;
        benchmark::RunSpecifiedBenchmarks();
        sharedSearchLibrary = nullptr;
        sharedPasteboardProject = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
