// The word lists window over a stop list of 10,000 words, offscreen, in the research-scale
// project opened with its windows' controller: the window opened with the list chosen until its
// words have painted, and one word's text edited in the words table until the change is in the
// store's context and the table has painted. Beside each figure its limit in the same run: a
// plain Qt table over the same 10,000 texts made, shown and painted, and one of its cells
// changed and painted; printed as "ratio" with "window_ms" and "limit_ms". Goals: open 300 ms,
// edit 100 ms.

#include "BenchHome.h"
#include "BenchScaleProject.h"

#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"
#include "WordFrequenciesUI/VKTWordListsWindowController.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int WordCount = 10000;

// The limit's rows: the texts in a plain model of the words table's four columns.
class PlainWords : public QAbstractTableModel
{
public:
    QStringList texts;
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(texts.size());
    }
    int columnCount(const QModelIndex &) const override { return 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return index.column() == 1 ? QVariant(texts.at(index.row())) : QVariant(QString());
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        texts[index.row()] = value.toString();
        Q_EMIT dataChanged(index, index);
        return true;
    }
};

struct ListsBench
{
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowedProjectController *windowed = nullptr;
    VKTWordList *list = nullptr;
    PlainWords plain;
    bool ready = false;

    static ListsBench &shared()
    {
        static ListsBench *made = [] {
            auto *bench = new ListsBench;
            bench->make();
            return bench;
        }();
        return *made;
    }

    void make()
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        VKTWordListsWindowController::install();
        ScaleProject &project = ScaleProject::shared();
        if (!project.made)
            return;
        controller = project.open(VKTProjectControllerOptionSkipPassword);
        windowed = VKTWindowedProjectController::from(controller.get());
        if (!windowed)
            return;
        const auto context = controller->managedObjectContext();
        context->performAndWait([&] {
            list = VKTWordList::insertInManagedObjectContext(context.get());
            list->setName(u"Interview stop words"_s);
            list->setTypeValue(1);
            for (int i = 0; i < WordCount; ++i) {
                auto *word = VKTWord::insertInManagedObjectContext(context.get());
                word->setText(u"word%1"_s.arg(i));
                word->setEnabledValue(true);
                word->setWordList(list);
                plain.texts.append(word->text());
            }
            context->processPendingChanges();
        });
        ready = true;
    }

    VKTWordListsWindowController *open()
    {
        auto *window = qobject_cast<VKTWordListsWindowController *>(
            windowed->createWordListsWindowController());
        if (!window)
            return nullptr;
        window->showWindow(nullptr);
        window->selectWordList(list);
        QCoreApplication::processEvents();
        window->wordsTableView()->viewport()->repaint();
        return window;
    }
};

void paint(QTableView &table)
{
    table.viewport()->repaint();
    QCoreApplication::processEvents();
}

// The window opened with the list chosen. Goal: 300 ms. The limit makes a plain table over the
// same texts, shows and paints it.
void BM_WordListsWindowOpen(benchmark::State &state)
{
    ListsBench &bench = ListsBench::shared();
    if (!bench.ready) {
        state.SkipWithError("the project or its word list could not be made");
        return;
    }
    double windowSeconds = 0;
    double limitSeconds = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPointer<VKTWordListsWindowController> window = bench.open();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        windowSeconds += seconds;
        state.PauseTiming();
        if (!window) {
            state.SkipWithError("the word lists window did not open");
            return;
        }
        rows = window->wordsTableView()->numberOfRows();
        window->close();
        QCoreApplication::processEvents();
        timer.restart();
        {
            QTableView table;
            table.setModel(&bench.plain);
            table.resize(820, 560);
            table.show();
            paint(table);
            limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["window_ms"] = windowSeconds * 1000 / runs;
    state.counters["limit_ms"] = limitSeconds * 1000 / runs;
    state.counters["ratio"] = limitSeconds > 0 ? windowSeconds / limitSeconds : 0;
    state.counters["rows"] = double(rows);
}

// A word's text changed in the words table, as the table's editor hands it on. Goal: 100 ms.
// The limit changes a cell of the plain table and paints it.
void BM_WordListsWordEdit(benchmark::State &state)
{
    ListsBench &bench = ListsBench::shared();
    if (!bench.ready) {
        state.SkipWithError("the project or its word list could not be made");
        return;
    }
    QPointer<VKTWordListsWindowController> window = bench.open();
    if (!window) {
        state.SkipWithError("the word lists window did not open");
        return;
    }
    VKTTableView *words = window->wordsTableView();
    Platform::TableColumn *text = words->tableColumnWithIdentifier(u"VKTWordColumnText"_s);
    QTableView table;
    table.setModel(&bench.plain);
    table.resize(820, 560);
    table.show();
    paint(table);
    double windowSeconds = 0;
    double limitSeconds = 0;
    int run = 0;
    bool accepted = true;
    bool shown = true;
    for (auto _ : state) {
        const QString edited = u"edited%1"_s.arg(run);
        QElapsedTimer timer;
        timer.start();
        accepted = window->acceptObjectValueForTableColumn(words, edited, text, 0) && accepted;
        QCoreApplication::processEvents();
        words->viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        windowSeconds += seconds;
        state.PauseTiming();
        // The edited word keeps the first row (the words sort by text).
        shown = window->objectValueForTableColumn(words, text, 0).toString() == edited && shown;
        timer.restart();
        bench.plain.setData(bench.plain.index(0, 1), edited, Qt::EditRole);
        paint(table);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        ++run;
        state.ResumeTiming();
    }
    if (!accepted || !shown)
        state.SkipWithError(accepted ? "an edited word was not shown" : "an edit was refused");
    const double runs = double(state.iterations());
    state.counters["window_ms"] = windowSeconds * 1000 / runs;
    state.counters["limit_ms"] = limitSeconds * 1000 / runs;
    state.counters["ratio"] = limitSeconds > 0 ? windowSeconds / limitSeconds : 0;
    state.counters["rows"] = double(words->numberOfRows());
    window->close();
    QCoreApplication::processEvents();
}

} // namespace

BENCHMARK(BM_WordListsWindowOpen)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordListsWordEdit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    useThrowawayHome(u"word-lists-ui-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The project's stores close while the application's main queue is still there.
    if (ListsBench::shared().controller)
        ListsBench::shared().controller->closeImmediately();
    ScaleProject::instance().reset();
    VKTProjectController::setMaker({});
    benchmark::Shutdown();
    return 0;
}
