// The reports at research scale, each beside its limit measured in the same run.
//
// BM_ReportNodes: the report nodes of every quotation of the research-scale project
// (fillBenchContentsProject: 100,000 quotations, 5,000 codes, 200,000 codings, 1,000 documents)
// grouped by codes, with their content and one expanded related list (each quotation's document
// with its type of content), built from the chosen entities in a private child of a fresh
// context as the preview work does; the limit is plain SQLite reading the same rows (codings,
// quotations, layers, documents, codes, every column) on a copy of the store. Counters: "ratio",
// "nodes_ms", "limit_ms", "nodes" (every node of the forest), "limit_rows".
//
// BM_WordExport: a 100-page XHTML report (a heading and prose a page) converted to DOCX by the
// word export action through the converter program, beside the office converting the same page
// to DOCX alone with a fresh profile (what the program runs, without reading, preparing and
// putting the file in place). Counters: "ratio", "action_s", "office_s", "pages".

#include "BenchContentsProject.h"
#include "BenchProjectStores.h"
#include "BenchRawStore.h"
#include "BenchReportPage.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Exports/Reports/VKTReportOptionTree.h"
#include "Exports/Reports/VKTWordExportAction.h"
#include "Exports/VKTHierarchicalReportGenerator.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// --- Report nodes ---------------------------------------------------------------------------

struct ReportNodesBenchProject
{
    BenchProjectStores stores;
    bool ready = false;

    ReportNodesBenchProject()
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        if (!stores.open())
            return;
        fillBenchContentsProject(stores.project.get(), stores.library.get(), 1024);
        Platform::Error error;
        ready = stores.library->save(&error) && stores.project->save(&error);
        if (!ready)
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription()));
    }
    QString storePath() const { return stores.folder.filePath(u"Project.sqlite"_s); }
};

// Every column of every row of the tables the nodes read; the number of rows.
qint64 rawReportRows(const QString &storePath)
{
    sqlite3 *db = BenchRawStore::openRaw(storePath);
    if (!db)
        return -1;
    qint64 rows = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString &entity :
         { VKTTagQuotationLink::entityName(), VKTQuotation::entityName(), VKTLayer::entityName(),
           VKTDocument::entityName(), VKTTag::entityName() }) {
        const BenchRawStore::RawTable table = BenchRawStore::rawTable(db, entity);
        const QByteArray sql = u"SELECT * FROM \"%1\""_s.arg(table.name).toUtf8();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            continue;
        const int columns = sqlite3_column_count(statement);
        qint64 bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_INTEGER)
                    bytes += sqlite3_column_int64(statement, c) & 1;
                else
                    bytes += sqlite3_column_bytes(statement, c);
            }
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rows;
}

void BM_ReportNodes(benchmark::State &state)
{
    static ReportNodesBenchProject project;
    if (!project.ready) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const VKTResultType quotations { VKTEntityTypeQuotation, 0, 0, 0 };
    VKTReportOptionTree tree(quotations);
    tree.setGrouping(2); // by codes
    for (const auto &option : tree.entityOption()->options())
        if (const auto *related = dynamic_cast<VKTEntityReportOption *>(option.get());
            related && related->relationship() == VKTReportRelationshipDocuments)
            for (const auto &child : option->options())
                if (const auto *info = dynamic_cast<VKTInfoReportOption *>(child.get());
                    info && info->info() == VKTReportInfoContentType)
                    tree.selectOption(child, true);
    const VKTReportOptionTree::Snapshot options = tree.snapshot();

    QTemporaryDir scratch;
    const QString copy = scratch.filePath(u"copy.sqlite"_s);
    if (!BenchRawStore::copyFileSynced(project.storePath(), copy)) {
        state.SkipWithError("the store could not be copied");
        return;
    }
    double nodesSeconds = 0;
    double entitiesSeconds = 0;
    double limitSeconds = 0;
    quint64 nodes = 0;
    qint64 limitRows = 0;
    for (auto _ : state) {
        const auto context = benchFreshContext(project.stores);
        const auto child = benchWorkerContext(context, project.stores);
        std::optional<Platform::CapturingDiagnosticsSink> quiet(std::in_place,
                                                                Platform::LogLevel::Error);
        QElapsedTimer timer;
        timer.start();
        child->performAndWait([&] {
            const QList<VKTEntity *> entities = VKTReportOptionTree::currentEntities(
                std::nullopt, quotations, nullptr, {}, {}, child.get());
            entitiesSeconds += double(timer.nsecsElapsed()) / 1e9;
            const auto forest = VKTReportOptionTree::reportNodesForEntities(
                entities, 2, quotations, *options.entityOption, options.groupingOption.get());
            nodes = forest ? VKTHierarchicalReportGenerator::countOfNodes(*forest) : 0;
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        quiet.reset();
        state.SetIterationTime(seconds);
        nodesSeconds += seconds;
        state.PauseTiming();
        timer.restart();
        limitRows = rawReportRows(copy);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ratio"] = limitSeconds > 0 ? nodesSeconds / limitSeconds : 0;
    state.counters["nodes_ms"] = nodesSeconds / runs * 1e3;
    state.counters["limit_ms"] = limitSeconds / runs * 1e3;
    state.counters["entities_ms"] = entitiesSeconds / runs * 1e3;
    state.counters["nodes"] = double(nodes);
    state.counters["limit_rows"] = double(limitRows);
}

BENCHMARK(BM_ReportNodes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Word export ----------------------------------------------------------------------------

constexpr int wordExportPages = 100;

void BM_WordExport(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
        qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
    QTemporaryDir folder;
    const QString input = folder.filePath(u"report.xhtml"_s);
    {
        QFile file(input);
        const QByteArray page = BenchReportPage::reportPage(wordExportPages);
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) {
            state.SkipWithError("the report could not be written");
            return;
        }
    }
    double actionSeconds = 0;
    double officeSeconds = 0;
    bool succeeded = true;
    int run = 0;
    for (auto _ : state) {
        ++run;
        const QString target = folder.filePath(u"written-%1.docx"_s.arg(run));
        QElapsedTimer timer;
        timer.start();
        VKTWordExportAction action(1, QUrl::fromLocalFile(target), QUrl::fromLocalFile(input));
        VKTActionContext context;
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        monitor.performBlock([&] { result = action.performWithContext(context); });
        actionSeconds += double(timer.nsecsElapsed()) / 1e9;
        succeeded = succeeded && result && result->isUnchanged() && QFileInfo(target).size() > 0;

        const QString profile = folder.filePath(u"profile-%1"_s.arg(run));
        const QString outFolder = folder.filePath(u"office-%1"_s.arg(run));
        bool ran = false;
        officeSeconds += BenchReportPage::secondsOf(
            u"soffice"_s,
            { u"--headless"_s, u"--invisible"_s, u"--norestore"_s, u"--nologo"_s, u"--nodefault"_s,
              u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString(),
              u"--infilter=HTML (StarWriter)"_s, u"--convert-to"_s, u"docx:MS Word 2007 XML"_s,
              u"--outdir"_s, outFolder, input },
            &ran);
        succeeded
            = succeeded && ran && QFileInfo(QDir(outFolder).filePath(u"report.docx"_s)).size() > 0;
    }
    if (!succeeded)
        state.SkipWithError("the action or the office failed");
    const double iterations = double(state.iterations());
    state.counters["action_s"] = actionSeconds / iterations;
    state.counters["office_s"] = officeSeconds / iterations;
    state.counters["ratio"] = officeSeconds > 0 ? actionSeconds / officeSeconds : 0;
    state.counters["pages"] = wordExportPages;
}

BENCHMARK(BM_WordExport)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
