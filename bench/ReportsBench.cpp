// The reports at research scale (fillBenchContentsProject: 100,000 quotations, 5,000 codes,
// 200,000 codings, 1,000 documents).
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

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTXMLExportAction.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/XML/XMLSchema.h"
#include "Platform/XML/XSLTransform.h"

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
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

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
