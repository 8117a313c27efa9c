// The analysis tables' views and windows offscreen, each figure beside a limit the same run
// measures.
//
// The code-document view with 1,000 document columns (20 codes, 2 quotations per document coded
// with 1 to 2 codes): an option that only redraws (the table-relative values switched on and
// off), from the change until the visible cells are painted again. Goal 100 ms; the limit is a
// plain Qt table of the same visible size painted once with the same numbers as texts.
//
// Then the research-scale project with its contents (1,000 texts, 100,000 quotations each coded
// twice, 5,000 codes) opened with its windows, the co-occurrence window on the first 500 codes by
// key in both lists and the code-document window on all codes and documents:
// - BM_CooccurrenceViewFirstPaint500: the 500 × 500 table handed to the view until its visible
//   cells, headings and row titles are painted (goal 100 ms), beside a plain Qt table over a model
//   of 500 × 500 with the same cell texts, heat colours and heading texts, reset and painted.
// - BM_CooccurrenceViewPageScroll500: a page down until painted (goal 16 ms), beside the plain
//   table scrolled and painted.
// - BM_CooccurrenceCellClickQuotations: a click on a cell with pairs until both quotation lists
//   show their rows and have painted (goal 100 ms), beside the same quotations read from the
//   cell's pairs, fetched, titled and put into two plain Qt lists, painted.
// - BM_AnalysisTablesChangeStorm: 20 codings in a row made in the main context (each a new link
//   of a listed code to a quotation, pushed as one change) with both windows showing their tables.
//   "change_ms" is the main thread's time per change, the change itself and the posted events it
//   leaves (goal 5 ms; "change_cpu_ms" its processor time, which a loaded machine inflates less),
//   beside "limit_change_ms", the same coding in a child of the main context, which nothing
//   observes. "arrival_ms" is the time from the last change until both windows show the tables of
//   their last runs; "computation_ms" the same for one coding alone, measured first
//   ("cooccurrence_ms" until the co-occurrence table came, the first on the project's serial
//   queue); goal arrival ≤ computation + 100 ms ("arrival_limit_ms"). "main_cpu_ms" is the main
//   thread's processor time from the first change to the arrival, divided by 20. Waiting, the loop
//   sleeps until an event comes, as the application's does: the workers' child contexts read
//   through the main context, on the main thread.

#include "BenchHeadlessProject.h"
#include "BenchHome.h"
#include "BenchResearchProject.h"

#include "AnalysisTables/VKTTagCooccurrenceCellFormat.h"
#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"
#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"
#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableArea.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableWindowController.h"
#include "AnalysisTablesUI/VKTTagDocumentTableArea.h"
#include "AnalysisTablesUI/VKTTagDocumentTableWindowController.h"
#include "Areas/VKTAreaHost.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Documents = 1000;
constexpr int Codes = 20;

void fillTableProject(Platform::ManagedObjectContext &context)
{
    QRandomGenerator random(77);
    QList<VKTTag *> tags;
    for (int i = 0; i < Codes; ++i) {
        auto *tag = VKTTag::insertInManagedObjectContext(&context);
        tag->setName(u"Code %1"_s.arg(i + 1));
        tags.append(tag);
    }
    quint64 number = 0;
    for (int d = 0; d < Documents; ++d) {
        auto *document = VKTDocument::insertInManagedObjectContext(&context);
        document->setNumberValue(quint64(d + 1));
        document->setName(u"Document %1"_s.arg(d + 1));
        auto *layer = VKTLayer::insertInManagedObjectContext(&context);
        layer->setDocument(document);
        for (int q = 0; q < 2; ++q) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(&context);
            quotation->setLayer(layer);
            quotation->setNumberValue(++number);
            const int coded = 1 + int(random.bounded(2));
            for (int c = 0; c < coded; ++c) {
                Platform::ManagedObject *link
                    = context.insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
                link->setToOne(u"source"_s, tags.at(int(random.bounded(Codes))));
                link->setToOne(u"target"_s, quotation);
            }
        }
    }
}

QList<Platform::ObjectID> idsOf(Platform::ManagedObjectContext &context, const QString &entity)
{
    QList<Platform::ObjectID> ids;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, entity))
        ids.append(object->objectID());
    return ids;
}

void BM_TagDocumentViewOptionChange(benchmark::State &state)
{
    BenchHeadlessProject project(u"analysis-tables-ui-bench"_s, u"Tables"_s, fillTableProject);
    if (!project.controller || !project.controller->managedObjectContext()) {
        state.SkipWithError("project did not open");
        return;
    }
    const auto context = project.controller->managedObjectContext();
    std::shared_ptr<const VKTTagDocumentTable> table;
    context->performAndWait([&] {
        table = VKTTagDocumentTable::make(
            Platform::ObjectID(), idsOf(*context, VKTDocument::entityName()), {},
            idsOf(*context, VKTTag::entityName()), {},
            std::make_shared<VKTTagDocumentTableOptions>(), {}, context.get());
    });
    if (!table) {
        state.SkipWithError("no table");
        return;
    }
    Platform::Window window;
    auto *area = new VKTTagDocumentTableArea(project.controller.get());
    auto *host = new VKTAreaHost(QRect(0, 0, 1200, 700));
    window.setContentView(host);
    window.resize(1200, 700);
    host->setArea(area);
    window.show();
    area->setTagDocumentTable(table);
    QCoreApplication::processEvents();
    if (area->numberOfColumns() != Documents + 1) {
        state.SkipWithError("the view does not show the table");
        return;
    }

    // The limit: a plain table as large, its visible cells painted once with the same numbers.
    QStandardItemModel model(Codes + 1, Documents + 1);
    for (int row = 0; row <= Codes; ++row) {
        for (int column = 0; column <= Documents; ++column) {
            const auto value = table->resultForColumn(column, row, 0);
            model.setItem(
                row, column,
                new QStandardItem(value ? QString::number(value->absoluteFrequency) : QString()));
        }
    }
    QTableView plain;
    plain.setModel(&model);
    plain.resize(area->tableView()->viewport()->size());
    plain.show();
    QCoreApplication::processEvents();

    bool on = false;
    double shown = 0;
    double limit = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        on = !on;
        area->options()->setTableRelativeFrequencies(on);
        area->tableView()->viewport()->repaint();
        area->headerTableView()->viewport()->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        shown += ms;
        state.PauseTiming();
        timer.restart();
        plain.viewport()->update();
        plain.viewport()->repaint();
        limit += double(timer.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    const double rounds = std::max(1.0, double(state.iterations()));
    state.counters["columns"] = double(area->numberOfColumns());
    state.counters["ms"] = shown / rounds;
    state.counters["limit_ms"] = limit / rounds;
    state.counters["ratio"] = limit > 0 ? shown / limit : 0.0;
    state.counters["goal_ms"] = 100.0;
}
BENCHMARK(BM_TagDocumentViewOptionChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// --- The research-scale project with both table windows --------------------------------------

// Turns the event loop until \a done answers true or \a seconds have passed; whether it did.
// The loop sleeps until an event comes, as the application's does (work of other threads that
// waits for the main thread is answered at once), and looks again at least every millisecond.
template<class Done> bool waitUntil(Done &&done, double seconds = 120)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (double(timer.nsecsElapsed()) / 1e9 > seconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The processor time of the calling thread in milliseconds.
double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void paintNow(QAbstractScrollArea *table)
{
    table->viewport()->repaint();
    if (auto *view = qobject_cast<QTableView *>(table)) {
        view->horizontalHeader()->viewport()->repaint();
        view->verticalHeader()->viewport()->repaint();
    }
}

// The limit's model: the cells' texts and heat colours of a co-occurrence table and the codes'
// names as headings, read from the table beforehand.
class PlainCooccurrences : public QAbstractTableModel
{
public:
    int rows = 0;
    int columns = 0;
    QList<QString> texts;
    QList<QColor> colours;
    QList<QString> columnTitles;
    QList<QString> rowTitles;
    bool shown = true;

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() || !shown ? 0 : rows;
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() || !shown ? 0 : columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const qsizetype at = qsizetype(index.row()) * columns + index.column();
        if (role == Qt::DisplayRole)
            return texts.at(at);
        if (role == Qt::BackgroundRole && colours.at(at).isValid())
            return colours.at(at);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? columnTitles.value(section)
                                             : rowTitles.value(section);
    }
    void setShown(bool show)
    {
        beginResetModel();
        shown = show;
        endResetModel();
    }
};

struct WindowsBench
{
    std::unique_ptr<BenchHeadlessProject> project;
    VKTWindowedProjectController *windowed = nullptr;
    std::shared_ptr<VKTManagedObjectContext> context;
    QPointer<VKTTagCooccurrenceTableWindowController> cooccurrence;
    QPointer<VKTTagDocumentTableWindowController> tagDocument;
    QList<VKTEntity *> firstCodes;
    QList<VKTQuotation *> quotations;
    std::shared_ptr<const VKTTagCooccurrenceTable> table;
    PlainCooccurrences plainModel;
    QTableView plain;
    QString failure;

    static std::unique_ptr<WindowsBench> &held()
    {
        static std::unique_ptr<WindowsBench> bench;
        return bench;
    }
    static WindowsBench &shared()
    {
        if (!held()) {
            held() = std::make_unique<WindowsBench>();
            held()->make();
        }
        return *held();
    }
    ~WindowsBench()
    {
        for (VKTWindowController *window :
             { static_cast<VKTWindowController *>(cooccurrence.data()),
               static_cast<VKTWindowController *>(tagDocument.data()) })
            if (window && window->isWindowLoaded())
                window->window()->hide();
    }

    bool ready() const { return failure.isEmpty(); }

    static bool computed(VKTAnalysisTableWindowController *window, int runs)
    {
        return waitUntil(
            [&] { return window->finishedRuns() > runs && !window->isLoadingValue(); });
    }

    static bool check(VKTEntitySubsetSelectionArea *list, const QList<VKTEntity *> &entities)
    {
        const bool listed = waitUntil([&] {
            const QList<VKTEntity *> shown = list->entities();
            if (shown.size() < entities.size())
                return false;
            const QSet<VKTEntity *> all(shown.cbegin(), shown.cend());
            return std::all_of(entities.cbegin(), entities.cend(),
                               [&](VKTEntity *entity) { return all.contains(entity); });
        });
        list->setSelectedEntities(entities);
        return listed && list->selectedEntities().size() == entities.size();
    }

    void make()
    {
        VKTWindowedProjectController::install();
        VKTTagCooccurrenceTableWindowController::install();
        VKTTagDocumentTableWindowController::install();
        project = std::make_unique<BenchHeadlessProject>(
            u"analysis-tables-windows-bench"_s, u"Research"_s,
            [](Platform::ManagedObjectContext &store) {
                fillBenchResearchProjectRecord(store);
                store.processPendingChanges();
                VKTProjectLibraryController::sharedProjectLibraryController()->save();
            },
            VKTProjectControllerOptionSkipPassword);
        windowed = project->controller
            ? VKTWindowedProjectController::from(project->controller.get())
            : nullptr;
        if (!windowed) {
            failure = u"the project did not open with its windows"_s;
            return;
        }
        // The periodic save would write the codings in the middle of a measured change.
        project->controller->setAutosaveEnabled(false);
        context = project->controller->managedObjectContext();
        QList<VKTEntity *> codes;
        QList<VKTEntity *> documents;
        context->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()))
                codes.append(static_cast<VKTEntity *>(object));
            for (Platform::ManagedObject *object :
                 Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName()))
                documents.append(static_cast<VKTEntity *>(object));
            for (Platform::ManagedObject *object :
                 Platform::ObjectStoreConvenience::findAll(*context, VKTQuotation::entityName()))
                quotations.append(static_cast<VKTQuotation *>(object));
        });
        const auto byKey = [](const VKTEntity *a, const VKTEntity *b) {
            return a->objectID().key() < b->objectID().key();
        };
        std::sort(codes.begin(), codes.end(), byKey);
        std::sort(quotations.begin(), quotations.end(), byKey);
        firstCodes = codes.mid(0, 500);

        cooccurrence = qobject_cast<VKTTagCooccurrenceTableWindowController *>(
            windowed->createTagCooccurrenceTableWindowController());
        tagDocument = qobject_cast<VKTTagDocumentTableWindowController *>(
            windowed->createTagDocumentTableWindowController());
        if (!cooccurrence || !tagDocument) {
            failure = u"the table windows could not be made"_s;
            return;
        }
        for (VKTWindowController *window : { static_cast<VKTWindowController *>(cooccurrence),
                                             static_cast<VKTWindowController *>(tagDocument) }) {
            window->showWindow(nullptr);
            window->window()->resize(1400, 900);
        }
        QCoreApplication::processEvents();
        const int cooccurrenceRuns = cooccurrence->finishedRuns();
        if (!check(cooccurrence->firstTagsSelectionArea(), firstCodes)
            || !check(cooccurrence->secondTagsSelectionArea(), firstCodes)
            || !computed(cooccurrence, cooccurrenceRuns)) {
            failure = u"the co-occurrence window did not show its table"_s;
            return;
        }
        const int tagDocumentRuns = tagDocument->finishedRuns();
        if (!check(tagDocument->tagSelectionArea(), codes)
            || !check(tagDocument->documentSelectionArea(), documents)
            || !computed(tagDocument, tagDocumentRuns) || !tagDocument->tagDocumentTable()) {
            failure = u"the code-document window did not show its table"_s;
            return;
        }
        table = cooccurrence->tagCooccurrenceTable();
        if (!table || table->numberOfColumnsWithOrientation(0) != 500
            || table->numberOfRowsWithOrientation(0) != 500) {
            failure = u"the co-occurrence table is not 500 × 500"_s;
            return;
        }
        // The limit's model, read from the table.
        plainModel.rows = plainModel.columns = 500;
        for (qint64 row = 0; row < 500; ++row)
            for (qint64 column = 0; column < 500; ++column) {
                const auto result = table->resultForColumn(column, row, 0);
                const qint64 pairs = VKTTagCooccurrenceMeasures::numberOfPairs(result.get());
                const double c = VKTTagCooccurrenceMeasures::coefficientOfResult(result.get());
                plainModel.texts.append(
                    VKTTagCooccurrenceCellFormat::cellText(pairs, c, true, false));
                plainModel.colours.append(
                    VKTTagCooccurrenceMeasures::heatColor(pairs, c).value_or(QColor()));
            }
        for (qint64 index = 0; index < 500; ++index) {
            plainModel.columnTitles.append(
                VKTEntityView::titleForEntity(table->tagForColumn(index, 0, context.get())));
            plainModel.rowTitles.append(
                VKTEntityView::titleForEntity(table->tagForRow(index, 0, context.get())));
        }
        plain.setModel(&plainModel);
        plain.resize(area()->view()->size());
        plain.show();
        QCoreApplication::processEvents();
    }

    VKTTagCooccurrenceTableArea *area() const { return cooccurrence->tableArea(); }

    void paintArea()
    {
        paintNow(area()->tableView());
        paintNow(area()->headerTableView());
        QCoreApplication::processEvents();
    }
    void paintPlain()
    {
        paintNow(&plain);
        QCoreApplication::processEvents();
    }
};

// The shared windows for a benchmark, or null with the benchmark skipped and the reason.
WindowsBench *windowsBench(benchmark::State &state)
{
    WindowsBench &bench = WindowsBench::shared();
    if (!bench.ready()) {
        static std::string message;
        message = bench.failure.toStdString();
        state.SkipWithError(message.c_str());
        return nullptr;
    }
    return &bench;
}

void reportRatio(benchmark::State &state, double seconds, double limitSeconds, double goalMs)
{
    const double runs = std::max(1.0, double(state.iterations()));
    state.counters["ms"] = seconds * 1e3 / runs;
    state.counters["limit_ms"] = limitSeconds * 1e3 / runs;
    state.counters["ratio"] = limitSeconds > 0 ? seconds / limitSeconds : 0.0;
    state.counters["goal_ms"] = goalMs;
}

void BM_CooccurrenceViewFirstPaint500(benchmark::State &state)
{
    WindowsBench *bench = windowsBench(state);
    if (!bench)
        return;
    double seconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench->area()->setTagCooccurrenceTable(nullptr);
        bench->plainModel.setShown(false);
        bench->paintArea();
        bench->paintPlain();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        bench->area()->setTagCooccurrenceTable(bench->table);
        bench->paintArea();
        const double run = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(run);
        seconds += run;
        state.PauseTiming();
        timer.restart();
        bench->plainModel.setShown(true);
        bench->paintPlain();
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    if (!bench->area()->showsTable() || bench->area()->numberOfColumns() != 500)
        state.SkipWithError("the view did not show the table");
    reportRatio(state, seconds, limitSeconds, 100);
}
BENCHMARK(BM_CooccurrenceViewFirstPaint500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_CooccurrenceViewPageScroll500(benchmark::State &state)
{
    WindowsBench *bench = windowsBench(state);
    if (!bench)
        return;
    QScrollBar *bar = bench->area()->tableView()->verticalScrollBar();
    QScrollBar *plainBar = bench->plain.verticalScrollBar();
    bar->setValue(0);
    plainBar->setValue(0);
    bench->paintArea();
    bench->paintPlain();
    double seconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        bench->paintArea();
        const double run = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(run);
        seconds += run;
        state.PauseTiming();
        timer.restart();
        plainBar->setValue(plainBar->value() >= plainBar->maximum()
                               ? 0
                               : plainBar->value() + plainBar->pageStep());
        bench->paintPlain();
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    state.counters["page_rows"] = double(bar->pageStep()) / 24;
    reportRatio(state, seconds, limitSeconds, 16);
}
BENCHMARK(BM_CooccurrenceViewPageScroll500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The distinct quotations of each side of \a result: column code's first, row code's second.
std::pair<QList<Platform::ObjectID>, QList<Platform::ObjectID>>
sidesOf(const VKTTagCooccurrenceTableResult &result)
{
    QList<Platform::ObjectID> columnSide;
    QList<Platform::ObjectID> rowSide;
    QSet<Platform::ObjectID> seenColumn;
    QSet<Platform::ObjectID> seenRow;
    for (const VKTTagCooccurrence &pair : result.cooccurrences()) {
        if (!seenColumn.contains(pair.columnQuotationID())) {
            seenColumn.insert(pair.columnQuotationID());
            columnSide.append(pair.columnQuotationID());
        }
        if (!seenRow.contains(pair.rowQuotationID())) {
            seenRow.insert(pair.rowQuotationID());
            rowSide.append(pair.rowQuotationID());
        }
    }
    return { columnSide, rowSide };
}

void BM_CooccurrenceCellClickQuotations(benchmark::State &state)
{
    WindowsBench *bench = windowsBench(state);
    if (!bench)
        return;
    VKTTagCooccurrenceTableArea *area = bench->area();
    area->setTagCooccurrenceTable(bench->cooccurrence->tagCooccurrenceTable());
    QCoreApplication::processEvents();
    // Cells with pairs of two different codes, in the first rows.
    struct Cell
    {
        qint64 row, column;
        qsizetype columnRows, rowRows;
    };
    QList<Cell> cells;
    for (qint64 row = 0; row < 500 && cells.size() < 8; ++row)
        for (qint64 column = 0; column < 500 && cells.size() < 8; ++column) {
            const auto result = bench->table->resultForColumn(column, row, 0);
            if (column != row && result && result->numberOfCooccurrences() > 0) {
                const auto sides = sidesOf(*result);
                cells.append({ row, column, sides.first.size(), sides.second.size() });
            }
        }
    if (cells.isEmpty()) {
        state.SkipWithError("no cell has pairs");
        return;
    }
    VKTPreviewableEntitiesArea *source = bench->cooccurrence->sourceQuotationsArea();
    VKTPreviewableEntitiesArea *target = bench->cooccurrence->targetQuotationsArea();
    QStandardItemModel plainModels[2];
    QListView plainLists[2];
    for (int side = 0; side < 2; ++side) {
        plainLists[side].setModel(&plainModels[side]);
        plainLists[side].resize(source->view()->size());
        plainLists[side].show();
    }
    double seconds = 0;
    double limitSeconds = 0;
    qsizetype shownRows = 0;
    qsizetype expectedRows = 0;
    int turn = 0;
    for (auto _ : state) {
        const Cell &cell = cells.at(turn++ % cells.size());
        state.PauseTiming();
        area->changeSelectedRow(VKTTagCooccurrenceTableArea::NotFound,
                                VKTTagCooccurrenceTableArea::NotFound);
        waitUntil([&] { return source->entities().isEmpty() && target->entities().isEmpty(); });
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        area->changeSelectedRow(cell.row, cell.column);
        const bool filled = waitUntil(
            [&] {
                return source->entities().size() == cell.columnRows
                    && target->entities().size() == cell.rowRows;
            },
            10);
        for (VKTPreviewableEntitiesArea *list : { source, target })
            if (VKTEntitiesArea *entities = list->entitiesArea())
                paintNow(entities->tableView());
        QCoreApplication::processEvents();
        const double run = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(run);
        seconds += run;
        shownRows = source->entities().size() + target->entities().size();
        expectedRows = cell.columnRows + cell.rowRows;
        if (!filled) {
            state.SkipWithError("the quotation lists did not show the cell's quotations");
            return;
        }
        state.PauseTiming();
        timer.restart();
        // The limit: the same quotations from the cell's pairs, fetched, titled, listed, painted.
        const auto result = bench->table->resultForColumn(cell.column, cell.row, 0);
        const auto sides = sidesOf(*result);
        for (int side = 0; side < 2; ++side) {
            plainModels[side].clear();
            for (const Platform::ObjectID &id : side == 0 ? sides.first : sides.second) {
                Platform::Error error;
                auto *quotation
                    = dynamic_cast<VKTEntity *>(bench->context->existingObjectWithID(id, &error));
                plainModels[side].appendRow(
                    new QStandardItem(VKTEntityView::titleForEntity(quotation)));
            }
            paintNow(&plainLists[side]);
        }
        QCoreApplication::processEvents();
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shownRows);
    state.counters["expected_rows"] = double(expectedRows);
    reportRatio(state, seconds, limitSeconds, 100);
}
BENCHMARK(BM_CooccurrenceCellClickQuotations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// Codes \a quotation with \a tag in \a context as one change.
void codeOnce(Platform::ManagedObjectContext &context, VKTTag *tag, VKTQuotation *quotation)
{
    context.performAndWait([&] {
        Platform::ManagedObject *link
            = context.insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
        link->setToOne(u"source"_s, tag);
        link->setToOne(u"target"_s, quotation);
        context.processPendingChanges();
    });
}

void BM_AnalysisTablesChangeStorm(benchmark::State &state)
{
    WindowsBench *bench = windowsBench(state);
    if (!bench)
        return;
    constexpr int Changes = 20;
    VKTTagCooccurrenceTableWindowController *cooccurrence = bench->cooccurrence;
    VKTTagDocumentTableWindowController *tagDocument = bench->tagDocument;
    const auto bothShown = [&](int cooccurrenceRuns, int tagDocumentRuns) {
        return waitUntil([&] {
            return cooccurrence->finishedRuns() > cooccurrenceRuns
                && tagDocument->finishedRuns() > tagDocumentRuns && !cooccurrence->isLoadingValue()
                && !tagDocument->isLoadingValue() && cooccurrence->tableArea()->showsTable()
                && tagDocument->tagDocumentTable();
        });
    };
    // The n-th coding: a listed code on a quotation it does not code yet.
    int made = 0;
    const auto nextCoding = [&]() -> std::pair<VKTTag *, VKTQuotation *> {
        const int n = made++;
        auto *tag = static_cast<VKTTag *>(bench->firstCodes.at((n * 37) % 500));
        VKTQuotation *quotation
            = bench->quotations.at((qsizetype(n) * 4999 + 17) % bench->quotations.size());
        return { tag, quotation };
    };
    // The limit's context: a child of the main context, which nothing observes.
    const std::shared_ptr<VKTManagedObjectContext> bare = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    bare->setParentContext(bench->context);

    double computation = 0, cooccurrenceComputation = 0, arrival = 0, change = 0, worstChange = 0,
           changeCpu = 0, limitChange = 0, mainCpu = 0;
    for (auto _ : state) {
        // One computation: a single coding until both tables are shown again.
        int cooccurrenceRuns = cooccurrence->finishedRuns();
        int tagDocumentRuns = tagDocument->finishedRuns();
        QElapsedTimer timer;
        timer.start();
        auto [tag, quotation] = nextCoding();
        codeOnce(*bench->context, tag, quotation);
        // The co-occurrence table comes first: the worker of the window opened first queues
        // first on the project's serial queue.
        if (!waitUntil([&] { return cooccurrence->finishedRuns() > cooccurrenceRuns; })) {
            state.SkipWithError("the co-occurrence window did not show its table");
            return;
        }
        cooccurrenceComputation = double(timer.nsecsElapsed()) / 1e6;
        if (!bothShown(cooccurrenceRuns, tagDocumentRuns)) {
            state.SkipWithError("a window did not show its table after one coding");
            return;
        }
        computation = double(timer.nsecsElapsed()) / 1e6;

        // The storm.
        cooccurrenceRuns = cooccurrence->finishedRuns();
        tagDocumentRuns = tagDocument->finishedRuns();
        const double cpuBefore = threadCpuMilliseconds();
        change = worstChange = changeCpu = 0;
        for (int i = 0; i < Changes; ++i) {
            auto [stormTag, stormQuotation] = nextCoding();
            timer.restart();
            const double cpu = threadCpuMilliseconds();
            codeOnce(*bench->context, stormTag, stormQuotation);
            QCoreApplication::processEvents();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            changeCpu += (threadCpuMilliseconds() - cpu) / Changes;
            change += ms / Changes;
            worstChange = std::max(worstChange, ms);
        }
        timer.restart();
        if (!bothShown(cooccurrenceRuns, tagDocumentRuns)) {
            state.SkipWithError("a window did not show its table after the storm");
            return;
        }
        arrival = double(timer.nsecsElapsed()) / 1e6;
        mainCpu = (threadCpuMilliseconds() - cpuBefore) / Changes;
        state.SetIterationTime(arrival / 1e3);

        // The limit: the same codings where nothing observes them.
        limitChange = 0;
        for (int i = 0; i < Changes; ++i) {
            auto [limitTag, limitQuotation] = nextCoding();
            Platform::ManagedObject *bareTag = nullptr;
            Platform::ManagedObject *bareQuotation = nullptr;
            bare->performAndWait([&] {
                Platform::Error error;
                bareTag = bare->existingObjectWithID(limitTag->objectID(), &error);
                bareQuotation = bare->existingObjectWithID(limitQuotation->objectID(), &error);
            });
            timer.restart();
            bare->performAndWait([&] {
                Platform::ManagedObject *link
                    = bare->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
                link->setToOne(u"source"_s, bareTag);
                link->setToOne(u"target"_s, bareQuotation);
                bare->processPendingChanges();
            });
            limitChange += double(timer.nsecsElapsed()) / 1e6 / Changes;
        }
        bare->performAndWait([&] { bare->rollback(); });
    }
    state.counters["change_ms"] = change;
    state.counters["worst_change_ms"] = worstChange;
    state.counters["change_cpu_ms"] = changeCpu;
    state.counters["limit_change_ms"] = limitChange;
    state.counters["ratio"] = limitChange > 0 ? change / limitChange : 0.0;
    state.counters["change_goal_ms"] = 5;
    state.counters["main_cpu_ms"] = mainCpu;
    state.counters["computation_ms"] = computation;
    state.counters["cooccurrence_ms"] = cooccurrenceComputation;
    state.counters["arrival_ms"] = arrival;
    state.counters["arrival_limit_ms"] = computation + 100;
    state.counters["arrival_ratio"] = computation > 0 ? arrival / (computation + 100) : 0.0;
}
BENCHMARK(BM_AnalysisTablesChangeStorm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    useThrowawayHome(u"analysis-tables-ui-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows and the project go while the application object still exists.
    WindowsBench::held().reset();
    return 0;
}
