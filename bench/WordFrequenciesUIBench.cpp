// The word frequencies table at research scale, offscreen: the count of every document of the
// contents project with Zipf pseudo-words (about 104,000 distinct words) shown in the table, then
// a threshold change, a sort by word, a page scroll and a refresh with 200 entity columns, each
// until the table has painted. Beside
// each figure its limit in the same run: a plain Qt table over the same rows as strings doing the
// same (the rows filtered, sorted case-insensitively, scrolled, then painted), printed as
// "ratio" with "table_ms" and "limit_ms". Goals: threshold 100 ms, sort 300 ms, page 16 ms,
// entity columns 200 ms.

#include "BenchContentsProject.h"
#include "BenchProjectStores.h"
#include "BenchWidgetsMain.h"

#include "Areas/VKTAreaHost.h"
#include "Common/VKTProgressMonitor.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Query/VKTQueryModelHooks.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"
#include "WordFrequenciesUI/VKTWordFrequenciesTableArea.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Row
{
    QString word;
    quint64 count;
};

// The limit's rows: the same words and counts as strings in a plain model.
class PlainRows : public QAbstractTableModel
{
public:
    QList<Row> all;
    QList<Row> shown;
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(shown.size());
    }
    int columns = 4;
    int columnCount(const QModelIndex &) const override { return columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const Row &row = shown.at(index.row());
        switch (index.column()) {
        case 0:
            return row.word;
        case 1:
            return QString::number(row.word.size());
        case 2:
        default:
            if (index.column() != 3)
                return QString::number(row.count);
            return QString::number(double(row.count), 'f', 3);
        }
    }
    void filter(quint64 threshold)
    {
        beginResetModel();
        shown.clear();
        for (const Row &row : all)
            if (row.count >= threshold)
                shown.append(row);
        endResetModel();
    }
    void sortByWord()
    {
        beginResetModel();
        std::stable_sort(shown.begin(), shown.end(), [](const Row &a, const Row &b) {
            return a.word.compare(b.word, Qt::CaseInsensitive) < 0;
        });
        endResetModel();
    }
};

struct TableBench
{
    BenchProjectStores stores;
    std::shared_ptr<VKTManagedObjectContext> context;
    std::shared_ptr<const VKTWordFrequenciesResult> result;
    // Two counts of the first 200 documents (two, so that each refresh takes another result).
    std::shared_ptr<const VKTWordFrequenciesResult> separated[2];
    Platform::Window window;
    VKTWordFrequenciesTableArea *area = nullptr;
    QTableView plain;
    PlainRows rows;
    bool ready = false;

    static TableBench &shared()
    {
        static TableBench *made = [] {
            auto *bench = new TableBench;
            bench->make();
            return bench;
        }();
        return *made;
    }

    void make()
    {
        VKTQueryModelHooks::install();
        if (!stores.open())
            return;
        fillBenchContentsProject(stores.project.get(), stores.library.get(), 1024,
                                 BenchContentsWords::Zipf);
        context = stores.project;
        Platform::FetchRequest request(VKTDocument::entityName());
        request.sortDescriptors = { Platform::SortDescriptor(u"number"_s) };
        QList<VKTEntity *> documents;
        for (Platform::ManagedObject *object :
             context->fetch(request).value_or(QList<Platform::ManagedObject *>()))
            if (auto *document = dynamic_cast<VKTDocument *>(object);
                document && document->rendererType() == VKTRendererTypeText)
                documents.append(document);
        Platform::CapturingDiagnosticsSink quiet(Platform::LogLevel::Error);
        VKTProgressMonitor monitor;
        monitor.performBlock([&] {
            result = VKTWordFrequenciesResult::makeWithEntities(documents, {}, true, nullptr,
                                                                nullptr, context.get());
        });
        for (auto &each : separated)
            monitor.performBlock([&] {
                each = VKTWordFrequenciesResult::makeWithEntities(documents.mid(0, 200), {}, true,
                                                                  nullptr, nullptr, context.get());
            });
        if (!result || !separated[0] || !separated[1])
            return;
        for (const auto &summary : result->summaryResults())
            rows.all.append({ summary->word(), summary->count() });
        area = new VKTWordFrequenciesTableArea;
        area->setManagedObjectContext(
            std::static_pointer_cast<Platform::ManagedObjectContext>(context));
        auto *host = new VKTAreaHost(QRect(0, 0, 800, 600));
        window.setContentView(host);
        window.resize(800, 600);
        host->setArea(area);
        window.show();
        area->setResult(result);
        rows.filter(1);
        plain.setModel(&rows);
        plain.resize(800, 600);
        plain.show();
        QCoreApplication::processEvents();
        ready = true;
    }

    void paint()
    {
        area->tableView()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    void paintPlain()
    {
        plain.viewport()->repaint();
        QCoreApplication::processEvents();
    }
};

template<class Prepare, class Table, class Limit>
void measure(benchmark::State &state, Prepare &&prepare, Table &&table, Limit &&limit)
{
    TableBench &bench = TableBench::shared();
    if (!bench.ready) {
        state.SkipWithError("the benchmark project or its count could not be made");
        return;
    }
    double tableSeconds = 0;
    double limitSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(bench);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        table(bench, run);
        bench.paint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        tableSeconds += seconds;
        state.PauseTiming();
        timer.restart();
        limit(bench, run);
        bench.paintPlain();
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        ++run;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["table_ms"] = tableSeconds * 1000 / runs;
    state.counters["limit_ms"] = limitSeconds * 1000 / runs;
    state.counters["ratio"] = limitSeconds > 0 ? tableSeconds / limitSeconds : 0;
    state.counters["rows"] = double(bench.area->sortedSummaryResults().size());
}

// A refresh with a column per entity: a new count of 200 documents shown separated by entity.
// Goal: 200 ms. The limit resets a plain model of as many columns over as many rows.
void BM_WordTableEntityColumns(benchmark::State &state)
{
    measure(
        state,
        [](TableBench &bench) {
            bench.area->setSeparateByEntity(true);
            bench.rows.columns = 204;
            bench.rows.filter(1);
        },
        [](TableBench &bench, int run) { bench.area->setResult(bench.separated[run % 2]); },
        [](TableBench &bench, int) { bench.rows.filter(1); });
    TableBench &bench = TableBench::shared();
    if (bench.ready) {
        state.counters["columns"] = double(bench.area->tableView()->numberOfColumns());
        bench.area->setSeparateByEntity(false);
        bench.area->setResult(bench.result);
        bench.rows.columns = 4;
        bench.rows.filter(1);
    }
}

// A threshold change, back and forth between 1 and 2. Goal: 100 ms.
void BM_WordTableThreshold(benchmark::State &state)
{
    measure(
        state, [](TableBench &) {},
        [](TableBench &bench, int run) { bench.area->setThreshold(run % 2 ? 1 : 2); },
        [](TableBench &bench, int run) { bench.rows.filter(run % 2 ? 1 : 2); });
}

// A sort by word, from the sort by count. Goal: 300 ms.
void BM_WordTableSortByWord(benchmark::State &state)
{
    measure(
        state,
        [](TableBench &bench) {
            bench.area->tableView()->setSortDescriptors(
                { Platform::SortDescriptor(u"count"_s, false) });
            bench.rows.filter(1);
        },
        [](TableBench &bench, int) {
            bench.area->tableView()->setSortDescriptors(
                { Platform::SortDescriptor(u"word"_s, true) });
        },
        [](TableBench &bench, int) { bench.rows.sortByWord(); });
}

// A page down. Goal: 16 ms.
void BM_WordTablePageScroll(benchmark::State &state)
{
    measure(
        state, [](TableBench &) {},
        [](TableBench &bench, int) {
            QScrollBar *bar = bench.area->tableView()->verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
        },
        [](TableBench &bench, int) {
            QScrollBar *bar = bench.plain.verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
        });
}

} // namespace

BENCHMARK(BM_WordTableThreshold)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordTableSortByWord)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordTableEntityColumns)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordTablePageScroll)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
