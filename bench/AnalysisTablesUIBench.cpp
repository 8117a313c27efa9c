// The code-document view with 1,000 document columns (20 codes, 2 quotations per document coded
// with 1 to 2 codes) offscreen: an option that only redraws (the table-relative values switched
// on and off), from the change until the visible cells are painted again. Goal 100 ms; the
// limit measured beside it is a plain Qt table of the same visible size painted once with the
// same numbers as texts, and "ratio" is the view's time over it.

#include "BenchHeadlessProject.h"
#include "BenchHome.h"

#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "AnalysisTablesUI/VKTTagDocumentTableArea.h"
#include "Areas/VKTAreaHost.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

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
    return 0;
}
