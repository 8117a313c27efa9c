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
//
// BM_XSLTReport: a stylesheet report's transform (Platform::XSLTransform: the stylesheet read
// through QFile and compiled from its bytes, the legacy project XML parsed with the report's
// options, its security preferences and watchdog, the page written by the stylesheet's output
// settings) beside libxslt applying the same stylesheet file to the same XML file alone
// (xmlReadFile, xsltParseStylesheetDoc, xsltApplyStylesheet, xsltSaveResultToString); the
// counter "ratio" is the first over the second. The report also writes the legacy XML first:
// that export is measured once as "xml_export_s" (it is the XML export's work, which the limit
// leaves out).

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
#include "Exports/VKTXMLExportAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/XML/XMLSchema.h"
#include "Platform/XML/XSLTransform.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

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
#include <memory>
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
    if (!BenchReportPage::writeReportPage(input, wordExportPages)) {
        state.SkipWithError("the report could not be written");
        return;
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

namespace {

// The research project's legacy XML and the stylesheets as files, made once per run.
struct ReportsBenchXML
{
    BenchProjectStores stores;
    QTemporaryDir folder { QDir::tempPath() + u"/reports-bench-XXXXXX"_s };
    QString xmlPath;
    double exportSeconds = 0;
    bool ready = false;

    static ReportsBenchXML &shared()
    {
        if (!held()) {
            held() = std::make_unique<ReportsBenchXML>();
            held()->prepare();
        }
        return *held();
    }
    // Closes the stores and removes the folder while the application object still exists.
    static void release() { held().reset(); }
    static std::unique_ptr<ReportsBenchXML> &held()
    {
        static std::unique_ptr<ReportsBenchXML> made;
        return made;
    }
    static std::shared_ptr<Platform::ManagedObjectContext>
    unowned(Platform::ManagedObjectContext *context)
    {
        return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), context);
    }
    void prepare()
    {
        if (!folder.isValid() || !stores.open())
            return;
        VKTProject *record
            = fillBenchContentsProject(stores.project.get(), stores.library.get(), 1024);
        Platform::Error error;
        if (!stores.library->save(&error) || !stores.project->save(&error))
            return;
        xmlPath = folder.filePath(u"project.xml"_s);
        VKTActionContext context;
        context.setLibraryContext(unowned(stores.library.get()));
        context.setProjectContext(unowned(stores.project.get()));
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        QElapsedTimer timer;
        timer.start();
        monitor.performBlock([&] {
            result = context.performAction(
                std::make_shared<VKTXMLExportAction>(QUrl::fromLocalFile(xmlPath), record, 0));
        });
        exportSeconds = double(timer.nsecsElapsed()) / 1e9;
        ready = result && result->hasCompleted();
    }
    // The stylesheet resource \a name, copied to a file for libxslt alone.
    QString stylesheetFile(const QString &name)
    {
        const QString path = folder.filePath(name + u".xsl"_s);
        if (!QFile::exists(path))
            QFile::copy(resource(name), path);
        return path;
    }
    static QString resource(const QString &name)
    {
        return Platform::Bundle::mainBundle().resourcePath() + u"/Stylesheets/"_s + name
            + u".xsl"_s;
    }
};

// libxslt alone: the stylesheet file and the XML file, the page as the stylesheet writes it.
qint64 reportsBenchLibxslt(const QString &stylesheet, const QString &xml)
{
    // The stylesheet's file read by libxml2 (the process's default security preferences,
    // which xsltParseStylesheetFile asks, refuse reads outside a transform's compilation).
    xmlDocPtr sheet = xmlReadFile(stylesheet.toUtf8().constData(), nullptr, XSLT_PARSE_OPTIONS);
    xsltStylesheetPtr style = sheet ? xsltParseStylesheetDoc(sheet) : nullptr;
    if (sheet && !style)
        xmlFreeDoc(sheet);
    xmlDocPtr document = xmlReadFile(xml.toUtf8().constData(), nullptr,
                                     XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOCDATA);
    qint64 length = -1;
    if (style && document) {
        xmlDocPtr result = xsltApplyStylesheet(style, document, nullptr);
        xmlChar *bytes = nullptr;
        int size = 0;
        if (result && xsltSaveResultToString(&bytes, &size, result, style) == 0)
            length = size;
        xmlFree(bytes);
        xmlFreeDoc(result);
    }
    xmlFreeDoc(document);
    xsltFreeStylesheet(style);
    return length;
}

void BM_XSLTReport(benchmark::State &state)
{
    ReportsBenchXML &bench = ReportsBenchXML::shared();
    if (!bench.ready) {
        state.SkipWithError("the research project's XML could not be made");
        return;
    }
    const QString name = state.range(0) == 0 ? u"report_tagcloud"_s : u"report_memo_links"_s;
    const QString copied = bench.stylesheetFile(name);
    double transformSeconds = 0;
    double limitSeconds = 0;
    qint64 pageBytes = 0;
    bool limitFirst = false;
    for (auto _ : state) {
        // Each goes first every other run: neither profits from the other's freed memory.
        limitFirst = !limitFirst;
        qint64 limitBytes = -1;
        QElapsedTimer timer;
        if (limitFirst) {
            timer.start();
            limitBytes = reportsBenchLibxslt(copied, bench.xmlPath);
            limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        }
        timer.start();
        Platform::Error error;
        const auto transform
            = Platform::XSLTransform::fromFile(ReportsBenchXML::resource(name), &error);
        const std::optional<QByteArray> page
            = transform ? transform->transformFile(bench.xmlPath, {}, &error) : std::nullopt;
        transformSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!page) {
            state.SkipWithError(error.debugDescription().toUtf8().constData());
            return;
        }
        pageBytes = page->size();
        if (!limitFirst) {
            timer.restart();
            limitBytes = reportsBenchLibxslt(copied, bench.xmlPath);
            limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        }
        if (limitBytes != pageBytes) {

            state.SkipWithError("libxslt alone made another page");
            return;
        }
    }
    const double runs = double(state.iterations());
    state.counters["transform_s"] = transformSeconds / runs;
    state.counters["libxslt_s"] = limitSeconds / runs;
    state.counters["ratio"] = limitSeconds > 0 ? transformSeconds / limitSeconds : 0;
    state.counters["xml_export_s"] = bench.exportSeconds;
    state.counters["xml_MB"] = double(QFileInfo(bench.xmlPath).size()) / 1e6;
    state.counters["page_KB"] = double(pageBytes) / 1e3;
}
BENCHMARK(BM_XSLTReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    // The stores' main queue needs the application object; preferences and caches of the run
    // stay in a folder of their own.
    QTemporaryDir home(QDir::tempPath() + u"/reports-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    QCoreApplication application(argc, argv);
    Platform::XML::initializeParser();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportsBenchXML::release();
    return 0;
}
