// The exports of the research-scale project with its contents (100,000 quotations in 1,000
// texts), cut to 300 codes so that a case table has about 360 columns, with 50 document groups.
// Each figure beside a limit measured in the same run; counter "ratio" = figure ÷ limit.
// - BM_QuotationListXLSX: the entity list of every quotation (number, name, text content,
//   document, codes, comment, positions, users, dates) made and written to XLSX through the
//   spreadsheet export action (the converter program), against libxlsxwriter writing the same
//   cells, read beforehand from the export's workbook, from memory alone. Goal ≤ 3; peak added
//   memory (this process and the converter) ≤ 500 MB. "converter_peak_MB" (the largest peak of a
//   child) counts the image the child was forked from, this process, before it started the
//   converter: the converter's own peak is measured apart.
// - BM_StatisticalTable: the case table (one row per quotation) the same way; goal ≤ 2.5, peak
//   added memory ≤ 1 GB.
// - BM_LegacyXML: the legacy project XML of the whole project, against xmlTextWriter writing the
//   same element stream (recorded beforehand from a written file) alone; goal ≤ 2, peak added
//   memory ≤ 300 MB.
// - BM_QuotationsByCodeReport: the hierarchical report of the quotations grouped by the 300
//   codes (text content of each), against writing the same XHTML text from prepared strings;
//   goal ≤ 2. "icon_files" counts the icon files written (once per image and width).
// - BM_SPSSExport: the SPSS syntax with its data inline, against raw SQLite reading the rows it
//   is made of (quotations, layers, documents, users, codes, codings) on a copy of the store;
//   goal ≤ 3.
// - BM_CodebookExport: the codebook of 5,000 codes in three levels and 200 groups, against raw
//   SQLite reading codes, colours, comments, groups and memberships on a copy of the store;
//   goal ≤ 3. The limit leaves out writing the indented file (about 1 MB): "xmlTextWriter_ms" is
//   libxml2's writer putting out the same element stream alone, "ratio_with_writing" and
//   "worker_ratio_with_writing" the export beside the limit and that write together.
//   Both also run as the program runs a command's action (a worker thread, a private child of
//   the project context): "worker_export_s", "worker_ratio" beside the same limit.
// - BM_DocumentGroupsWorkbook: the document groups workbook (1,000 documents × 50 groups) to
//   XLSX, against raw SQLite reading documents, groups and their memberships; goal ≤ 3. The limit
//   leaves out writing the XLSX file, which the format requires: "workbook_s" is the workbook
//   made without the converter's write, "workbook_ratio" that beside the same limit, and
//   "stage_valid_groups_s" the documents' valid groups alone (the query pass behind them).
// - BM_ExportCodeListUI: File ▸ Export Code List… of a project of 5,000 codes (the codebook
//   project's codes in a library, opened with its windows, offscreen unless a platform is asked
//   for), sent as the menu item sends it with the codes' navigator listing all of them in focus,
//   until the save panel with its spreadsheet accessory is shown and has painted; beside it the
//   limit: the same panel with its accessory opened on the same window by the benchmark alone.
//   Goal ≤ 1.5 (aim under 300 ms). The limit leaves out the code list the command must make:
//   "list_ms" is the code list action alone on the project's main context, "list_ratio" the
//   command beside the panel and that list together.

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"
#include "BenchProjectStores.h"
#include "BenchRawStore.h"
#include "ExchangeBenchSupport.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "EntityLists/VKTReportNode.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Exports/VKTEntitiesExportAction.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExcelExportAction.h"
#include "Exports/VKTExportCodebookAction.h"
#include "Exports/VKTExportDocumentGroupsAction.h"
#include "Exports/VKTExportSPSSAction.h"
#include "Exports/VKTExportStatisticalDataAction.h"
#include "Exports/VKTHierarchicalReportGenerator.h"
#include "Exports/VKTReportInfo.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "Exports/VKTTagListExportAction.h"
#include "Exports/VKTWorkbookCells.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Exports/VKTXMLExportAction.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/Export/VKTExcelExportAccessoryView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/XMLEventParser.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTLocator+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTQuotation+VKTQueries.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <atomic>
#include <thread>

#include <memory>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;

namespace {

constexpr int keptCodes = 300;

// The project made once per run: the contents project with codes from 300 on deleted (their
// codings and network nodes with them) and 50 document groups ("Site::<n>" for ten of them).
struct ExportsBenchProject
{
    BenchProjectStores stores;
    Platform::ObjectID projectID;
    bool ready = false;

    static ExportsBenchProject &shared()
    {
        static std::unique_ptr<ExportsBenchProject> project;
        if (!project) {
            project = std::make_unique<ExportsBenchProject>();
            project->make();
        }
        return *project;
    }
    VKTProject *project()
    {
        return dynamic_cast<VKTProject *>(stores.project->existingObjectWithID(projectID));
    }
    QString storePath() const { return stores.folder.filePath(u"Project.sqlite"_s); }

private:
    void make()
    {
        if (!stores.open())
            return;
        VKTProject *record
            = fillBenchContentsProject(stores.project.get(), stores.library.get(), 1024 * 1024);
        projectID = record->objectID();
        for (ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*stores.project, u"Tag"_s)) {
            const QString name = object->stringValue(u"name"_s);
            if (name.mid(5).toInt() < keptCodes)
                continue;
            // Its codings and network nodes go with it.
            stores.project->deleteObject(object);
        }
        QList<VKTDocument *> documents;
        for (ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*stores.project, u"Document"_s))
            if (auto *document = dynamic_cast<VKTDocument *>(object))
                documents.append(document);
        for (int g = 0; g < 50; ++g) {
            auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project.get());
            group->setProject(record);
            group->setName(g < 10 ? u"Site::%1"_s.arg(g) : u"Wave %1"_s.arg(g));
            group->setItemEntityTypeValue(3);
            for (int d = 0; d < documents.size(); ++d)
                if ((d + g) % (g < 10 ? 10 : 4) == 0)
                    group->addToMany(u"includedDocuments"_s, documents.at(d));
        }
        stores.project->processPendingChanges();
        Platform::Error error;
        ready = stores.library->save(&error) && stores.project->save(&error);
    }
};

// \a action performed as the program performs it: under a progress monitor, on the stores'
// contexts.
VKTActionResultPtr exportsBenchPerform(BenchProjectStores &stores,
                                       const std::shared_ptr<VKTAction> &action)
{
    VKTActionContext context;
    context.setLibraryContext(exchangeBenchUnowned(stores.library.get()));
    context.setProjectContext(exchangeBenchUnowned(stores.project.get()));
    VKTProgressMonitor monitor;
    VKTActionResultPtr result;
    monitor.performBlock([&] { result = context.performAction(action); });
    return result;
}

// \a action performed as the program performs a command's action: on a worker thread, in a
// private child of the stores' project context, under a progress monitor; the main thread turns
// its event loop meanwhile (what the child asks of the main queue is answered).
VKTActionResultPtr exportsBenchPerformInWorker(BenchProjectStores &stores,
                                               const std::shared_ptr<VKTAction> &action)
{
    const auto child = benchWorkerContext(stores.project, stores);
    VKTActionResultPtr result;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        child->performAndWait([&] {
            VKTActionContext context;
            context.setLibraryContext(stores.library);
            context.setProjectContext(child);
            VKTProgressMonitor monitor;
            monitor.performBlock([&] { result = context.performAction(action); });
        });
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    return result;
}

// The largest peak memory of any finished child process (the converter), in bytes.
double exportsBenchChildPeakBytes()
{
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

// A workbook's cells as libxlsxwriter takes them, read from its XML beforehand: the texts of
// a sheet one after the other in one block, each ended by a NUL, empty cells left out, so that a
// table of tens of millions of cells fits in memory.
struct ExportsBenchCell
{
    quint32 row = 0;
    quint16 column = 0;
    bool number = false;
    bool bold = false;
    qsizetype text = 0; // where its text begins in the sheet's block
};
struct ExportsBenchSheet
{
    QByteArray name;
    QByteArray texts;
    std::vector<ExportsBenchCell> cells;
};

// Gathers the cells as the workbook XML is read, without a tree of it.
class ExportsBenchCellReader : public Platform::XMLEventHandler
{
public:
    QList<ExportsBenchSheet> sheets;
    qint64 cells = 0; // empty ones included

    void startElement(Platform::XMLEventParser &, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        if (name == u"sheet"_s) {
            ExportsBenchSheet sheet;
            sheet.name = attributes.value(u"name"_s).toUtf8().left(31);
            if (sheet.name.isEmpty())
                sheet.name = "Sheet " + QByteArray::number(sheets.size() + 1);
            sheets.append(std::move(sheet));
            m_row = -1;
        } else if (name == u"row"_s && !sheets.isEmpty()) {
            ++m_row;
            m_column = 0;
        } else if (name == u"col"_s && m_row >= 0) {
            const QString type = attributes.value(u"type"_s);
            m_cell = ExportsBenchCell { quint32(m_row), quint16(m_column),
                                        type == u"integer"_s || type == u"float"_s, false,
                                        sheets.last().texts.size() };
            m_inCell = true;
        } else if (name == u"bold"_s && m_inCell) {
            m_cell.bold = true;
        }
    }
    void endElement(Platform::XMLEventParser &, const QString &name) override
    {
        if (name != u"col"_s || !m_inCell)
            return;
        m_inCell = false;
        ++m_column;
        ++cells;
        ExportsBenchSheet &sheet = sheets.last();
        if (sheet.texts.size() == m_cell.text)
            return;
        sheet.texts.append('\0');
        sheet.cells.push_back(m_cell);
    }
    void characters(Platform::XMLEventParser &, QStringView text) override
    {
        if (m_inCell)
            sheets.last().texts.append(text.toUtf8());
    }

private:
    qint64 m_row = -1;
    int m_column = 0;
    bool m_inCell = false;
    ExportsBenchCell m_cell;
};

// The sheets of \a workbook; \a cells: how many cells they have, empty ones included.
QList<ExportsBenchSheet> exportsBenchCells(const VKTExcelExport &workbook, qint64 *cells)
{
    ExportsBenchCellReader reader;
    Platform::XMLEventParser parser(reader);
    const bool read = workbook.spool() ? parser.parseFile(workbook.spool()->path())
                                       : parser.parse(workbook.xmlString().toUtf8());
    *cells = read ? reader.cells : 0;
    return read ? reader.sheets : QList<ExportsBenchSheet>();
}

// Seconds libxlsxwriter takes to write \a sheets to \a path (constant memory, as the converter
// writes large sheets).
double exportsBenchWriteDirect(const QList<ExportsBenchSheet> &sheets, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    for (const ExportsBenchSheet &sheet : sheets) {
        lxw_worksheet *written = workbook_add_worksheet(book, sheet.name.constData());
        for (const ExportsBenchCell &cell : sheet.cells) {
            const QByteArray text = QByteArray::fromRawData(
                sheet.texts.constData() + cell.text, qstrlen(sheet.texts.constData() + cell.text));
            if (cell.number)
                worksheet_write_number(written, cell.row, cell.column, text.toDouble(), nullptr);
            else
                worksheet_write_string(written, cell.row, cell.column, text.left(32767).constData(),
                                       cell.bold ? bold : nullptr);
        }
    }
    workbook_close(book);
    return double(timer.nsecsElapsed()) / 1e9;
}

void exportsBenchUseConverter()
{
    if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
        qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
}

// A table export (\a make answers the action that makes the workbook) written to XLSX, against
// libxlsxwriter; \a goal and \a rssLimit the goals.
void exportsBenchTable(benchmark::State &state,
                       const std::function<std::shared_ptr<VKTAction>(VKTProject *)> &make,
                       const std::function<std::shared_ptr<VKTExcelExport>(VKTAction &)> &workbook,
                       double goal, double rssLimitBytes)
{
    ExportsBenchProject &bench = ExportsBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    exportsBenchUseConverter();
    QTemporaryDir folder;
    double makeSeconds = 0, writeSeconds = 0, limitSeconds = 0, addedPeak = 0, childPeak = 0;
    qint64 cells = 0;
    bool written = true;
    for (auto _ : state) {
        bench.stores.project->refreshAllObjects();
        const qint64 before = exchangeBenchResetPeak();
        QElapsedTimer timer;
        timer.start();
        const std::shared_ptr<VKTAction> action = make(bench.project());
        VKTActionResultPtr result = exportsBenchPerform(bench.stores, action);
        const std::shared_ptr<VKTExcelExport> made = workbook(*action);
        makeSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!result || !result->hasCompleted() || !made) {
            state.SkipWithError(result ? qPrintable(result->error().debugDescription())
                                       : "the export failed");
            return;
        }
        const QString target = folder.filePath(u"export.xlsx"_s);
        // A failed write keeps its workbook file in the temporary folder; the run removes it.
        const QStringList kept = QDir::temp().entryList({ u"VKTExcelExport-*.xml"_s }, QDir::Files);
        timer.restart();
        result = exportsBenchPerform(
            bench.stores,
            std::make_shared<VKTExcelExportAction>(made, 0, ';', QUrl::fromLocalFile(target)));
        writeSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!result || !result->hasCompleted() || QFileInfo(target).size() == 0) {
            // The making stands on its own: its figure, with the writer's refusal as the label.
            state.SetLabel(result ? result->error().debugDescription().left(120).toStdString()
                                  : "the XLSX write failed");
            for (const QString &name :
                 QDir::temp().entryList({ u"VKTExcelExport-*.xml"_s }, QDir::Files))
                if (!kept.contains(name))
                    QFile::remove(QDir::temp().filePath(name));
            written = false;
            continue;
        }
        addedPeak = std::max(addedPeak, exchangeBenchAddedPeakBytes(before));
        childPeak = std::max(childPeak, exportsBenchChildPeakBytes());

        const QList<ExportsBenchSheet> sheets = exportsBenchCells(*made, &cells);
        limitSeconds += exportsBenchWriteDirect(sheets, folder.filePath(u"direct.xlsx"_s));
        QFile::remove(target);
        QFile::remove(folder.filePath(u"direct.xlsx"_s));
    }
    const double iterations = double(state.iterations());
    state.counters["make_s"] = makeSeconds / iterations;
    if (!written) {
        state.counters["xlsx_written"] = 0;
        return;
    }
    state.counters["xlsx_write_s"] = writeSeconds / iterations;
    state.counters["export_s"] = (makeSeconds + writeSeconds) / iterations;
    state.counters["libxlsxwriter_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? (makeSeconds + writeSeconds) / limitSeconds : 0;
    state.counters["goal"] = goal;
    state.counters["added_peak_MB"] = addedPeak / 1e6;
    state.counters["converter_peak_MB"] = childPeak / 1e6;
    state.counters["rss_limit_MB"] = rssLimitBytes / 1e6;
    state.counters["cells"] = double(cells);
}

// The stages of the quotation list's rows, each alone on a refreshed context: the quotations
// fetched and put in the list's order, their codes (terms made first, then each row's text),
// their text content.
void exportsBenchQuotationStages(benchmark::State &state, ExportsBenchProject &bench)
{
    bench.stores.project->refreshAllObjects();
    QElapsedTimer timer;
    timer.start();
    QList<ManagedObject *> quotations;
    for (ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*bench.stores.project, u"Quotation"_s))
        if (!object->isDeleted())
            quotations.append(object);
    quotations = VKTWorkbookCells::sorted(
        quotations,
        VKTEntityGroupings::defaultSortDescriptorsForResultType({ 6, 0, 0, 0 })
            .value_or(QList<Platform::SortDescriptor>()));
    state.counters["stage_fetch_sort_s"] = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    qint64 length = 0;
    for (ManagedObject *object : std::as_const(quotations))
        VKTQuotationQueries::linkedWithTagsComputationQueryTerm(
            dynamic_cast<VKTQuotation *>(object));
    for (ManagedObject *object : std::as_const(quotations))
        length += VKTQuotationView::validTagsAsString(*dynamic_cast<VKTQuotation *>(object)).size();
    state.counters["stage_codes_s"] = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    for (ManagedObject *object : std::as_const(quotations))
        length += VKTQuotationView::textContent(*dynamic_cast<VKTQuotation *>(object)).size();
    state.counters["stage_text_content_s"] = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    for (ManagedObject *object : std::as_const(quotations)) {
        auto *quotation = dynamic_cast<VKTQuotation *>(object);
        length += VKTEntityView::numberOfEntity(quotation).toString().size()
            + quotation->displayName().size();
        if (ManagedObject *layer = object->toOne(u"layer"_s))
            if (ManagedObject *document = layer->toOne(u"document"_s))
                length += document->stringValue(u"name"_s).size();
    }
    state.counters["stage_number_name_document_s"] = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    for (ManagedObject *object : std::as_const(quotations)) {
        const VKTLocatorPtr locator = dynamic_cast<VKTQuotation *>(object)->locatorObject();
        if (locator)
            length += VKTLocatorEdgeView::asString(locator->startEdge().get()).size()
                + VKTLocatorEdgeView::asString(locator->endEdge().get()).size();
    }
    state.counters["stage_positions_s"] = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    for (ManagedObject *object : std::as_const(quotations)) {
        const ManagedObject *comment = dynamic_cast<VKTEntity *>(object)->currentComment();
        length += comment ? comment->stringValue(u"plainText"_s).size() : 0;
        if (ManagedObject *user = object->toOne(u"creatingUser"_s))
            length += user->stringValue(u"name"_s).size();
        length += object->dateValue(u"creationDate"_s).toString(Qt::ISODate).size();
    }
    state.counters["stage_comment_user_date_s"] = double(timer.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(length);
}

void BM_QuotationListXLSX(benchmark::State &state)
{
    exportsBenchTable(
        state,
        [](VKTProject *) {
            return std::make_shared<VKTEntitiesExportAction>(
                VKTResultType { 6, 0, 0, 0 }, 0, nullptr, QList<VKTConcreteEntityFilterPointer>(),
                QList<Platform::SortDescriptor>(), QList<VKTEntity *>(), nullptr);
        },
        [](VKTAction &action) {
            return dynamic_cast<VKTEntitiesExportAction &>(action).excelExport();
        },
        3, 500e6);
    exportsBenchQuotationStages(state, ExportsBenchProject::shared());
}

void BM_StatisticalTable(benchmark::State &state)
{
    exportsBenchTable(
        state,
        [](VKTProject *project) {
            return std::make_shared<VKTExportStatisticalDataAction>(project);
        },
        [](VKTAction &action) {
            return dynamic_cast<VKTExportStatisticalDataAction &>(action).excelExport();
        },
        2.5, 1e9);
}

void BM_LegacyXML(benchmark::State &state)
{
    ExportsBenchProject &bench = ExportsBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    QTemporaryDir folder;
    const QString target = folder.filePath(u"Research.xml"_s);
    double exportSeconds = 0, limitSeconds = 0, addedPeak = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        bench.stores.project->refreshAllObjects();
        const qint64 before = exchangeBenchResetPeak();
        QElapsedTimer timer;
        timer.start();
        const VKTActionResultPtr result = exportsBenchPerform(
            bench.stores,
            std::make_shared<VKTXMLExportAction>(QUrl::fromLocalFile(target), bench.project()));
        exportSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!result || !result->hasCompleted() || !QFileInfo::exists(target)) {
            state.SkipWithError("the export failed");
            return;
        }
        addedPeak = std::max(addedPeak, exchangeBenchAddedPeakBytes(before));
        bytes = QFileInfo(target).size();
        const QList<ExchangeBenchEvent> events = exchangeBenchRecord(target);
        const QString written = folder.filePath(u"limit.xml"_s);
        timer.restart();
        const bool ok = exchangeBenchWriteStream(events, written);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!ok) {
            state.SkipWithError("xmlTextWriter failed");
            return;
        }
        QFile::remove(written);
        QFile::remove(target);
    }
    const double iterations = double(state.iterations());
    state.counters["export_s"] = exportSeconds / iterations;
    state.counters["xmlTextWriter_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? exportSeconds / limitSeconds : 0;
    state.counters["goal"] = 2;
    state.counters["added_peak_MB"] = addedPeak / 1e6;
    state.counters["rss_limit_MB"] = 300;
    state.counters["xml_bytes"] = double(bytes);
}

void BM_QuotationsByCodeReport(benchmark::State &state)
{
    ExportsBenchProject &bench = ExportsBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    // The 300 codes by name, each over a three-hundredth of the quotations (every quotation
    // once, whatever its codings) with its text content.
    QList<VKTTag *> tags;
    for (ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*bench.stores.project, u"Tag"_s))
        if (auto *tag = dynamic_cast<VKTTag *>(object); tag && !tag->isDeleted())
            tags.append(tag);
    std::sort(tags.begin(), tags.end(), [](VKTTag *a, VKTTag *b) { return a->name() < b->name(); });
    QList<QList<VKTReportNode>> children(tags.size());
    qint64 quotations = 0;
    for (ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*bench.stores.project, u"Quotation"_s)) {
        auto *quotation = dynamic_cast<VKTQuotation *>(object);
        if (!quotation || tags.isEmpty())
            continue;
        VKTReportNode child(quotation);
        child.setInfos(VKTReportInfoContent);
        children[quotations++ % tags.size()].append(child);
    }
    QList<VKTReportNode> nodes;
    for (qsizetype index = 0; index < tags.size(); ++index) {
        VKTReportNode node(tags.at(index));
        node.setChildNodes(children.at(index));
        nodes.append(node);
    }
    // The text content alone, which the limit leaves out and the report must read.
    double contentSeconds = 0;
    {
        bench.stores.project->refreshAllObjects();
        QElapsedTimer timer;
        timer.start();
        qint64 length = 0;
        for (const QList<VKTReportNode> &list : std::as_const(children))
            for (const VKTReportNode &child : list)
                length
                    += VKTQuotationView::textContent(*dynamic_cast<VKTQuotation *>(child.entity()))
                           .size();
        contentSeconds = double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(length);
    }
    QTemporaryDir folder;
    double reportSeconds = 0, limitSeconds = 0;
    qint64 bytes = 0, icons = 0;
    for (auto _ : state) {
        bench.stores.project->refreshAllObjects();
        VKTHierarchicalReportGenerator generator(u"Quotations by Code"_s, nullptr, {}, nodes);
        VKTActionResultPtr result;
        QElapsedTimer timer;
        timer.start();
        VKTProgressMonitor monitor;
        monitor.performBlock([&] {
            result = generator.generateWithProjectContext(
                exchangeBenchUnowned(bench.stores.project.get()),
                exchangeBenchUnowned(bench.stores.library.get()));
        });
        reportSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!result || !result->hasCompleted() || generator.reportURL().isEmpty()) {
            state.SkipWithError("the report failed");
            return;
        }
        icons = generator.temporaryFilePaths().size() - 1;
        // The limit: the same text, prepared as lines in memory, written into a file.
        QFile report(generator.reportURL().toLocalFile());
        if (!report.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the report");
            return;
        }
        const QList<QByteArray> lines = report.readAll().split('\n');
        bytes = report.size();
        timer.restart();
        QFile written(folder.filePath(u"limit.xhtml"_s));
        bool ok = written.open(QIODevice::WriteOnly);
        for (const QByteArray &line : lines)
            ok = ok && written.write(line) == line.size() && written.putChar('\n');
        ok = written.flush() && ok;
        written.close();
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!ok) {
            state.SkipWithError("cannot write the limit's file");
            return;
        }
        written.remove();
    }
    const double iterations = double(state.iterations());
    state.counters["report_s"] = reportSeconds / iterations;
    state.counters["text_content_s"] = contentSeconds;
    state.counters["ratio_without_content"] = limitSeconds > 0
        ? (reportSeconds / iterations - contentSeconds) / (limitSeconds / iterations)
        : 0;
    state.counters["write_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? reportSeconds / limitSeconds : 0;
    state.counters["goal"] = 2;
    state.counters["quotations"] = double(quotations);
    state.counters["icon_files"] = double(icons);
    state.counters["xhtml_bytes"] = double(bytes);
}

// Raw SQLite reading every column of every row of \a entityNames' tables (a name starting with
// "J_" names a join table of memberships as it is) on a copy of the store at \a storePath;
// seconds of the reads alone, -1 when the copy failed or a table is missing.
double exportsBenchRawReads(const QString &storePath, const QString &scratch,
                            const QStringList &entityNames, qint64 *rows)
{
    const QString copy = scratch + u"/raw-read.sqlite"_s;
    QFile::remove(copy);
    if (!BenchRawStore::copyFileSynced(storePath, copy))
        return -1;
    sqlite3 *db = BenchRawStore::openRaw(copy);
    if (!db)
        return -1;
    QList<QByteArray> statements;
    for (const QString &entity : entityNames) {
        const QString table
            = entity.startsWith(u"J_"_s) ? entity : BenchRawStore::rawTable(db, entity).name;
        statements.append(u"SELECT * FROM \"%1\""_s.arg(table).toUtf8());
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    qint64 read = 0;
    quint64 sum = 0;
    for (const QByteArray &sql : std::as_const(statements)) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QFile::remove(copy);
            return -1;
        }
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++read;
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    sum += quint64(sqlite3_column_bytes(statement, c))
                        + quint64(sqlite3_column_text(statement, c)[0]);
                else
                    sum += quint64(sqlite3_column_int64(statement, c));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    benchmark::DoNotOptimize(sum);
    sqlite3_close(db);
    QFile::remove(copy);
    if (rows)
        *rows = read;
    return seconds;
}

// An export action against the raw reads of \a entityNames (\a storePath the store it reads).
void exportsBenchAgainstRaw(benchmark::State &state, BenchProjectStores &stores,
                            const QString &storePath, const QStringList &entityNames,
                            const std::function<std::shared_ptr<VKTAction>(const QString &)> &make,
                            const QString &fileName, bool alsoInWorker = false)
{
    QTemporaryDir folder;
    double exportSeconds = 0, workerSeconds = 0, limitSeconds = 0;
    qint64 rows = 0, bytes = 0;
    for (auto _ : state) {
        const QString target = folder.filePath(fileName);
        // On the main contexts, then as the program runs it (a worker's private child).
        for (const bool inWorker : { false, true }) {
            if (inWorker && !alsoInWorker)
                break;
            stores.project->refreshAllObjects();
            QElapsedTimer timer;
            timer.start();
            const VKTActionResultPtr result = inWorker
                ? exportsBenchPerformInWorker(stores, make(target))
                : exportsBenchPerform(stores, make(target));
            (inWorker ? workerSeconds : exportSeconds) += double(timer.nsecsElapsed()) / 1e9;
            if (!result || !result->hasCompleted() || !QFileInfo::exists(target)) {
                state.SkipWithError(result ? qPrintable(result->error().debugDescription())
                                           : "the export failed");
                return;
            }
            bytes = QFileInfo(target).size();
            QFile::remove(target);
        }
        const double raw = exportsBenchRawReads(storePath, folder.path(), entityNames, &rows);
        if (raw < 0) {
            state.SkipWithError("cannot copy the store or read one of its tables");
            return;
        }
        limitSeconds += raw;
    }
    const double iterations = double(state.iterations());
    state.counters["export_s"] = exportSeconds / iterations;
    if (alsoInWorker) {
        state.counters["worker_export_s"] = workerSeconds / iterations;
        state.counters["worker_ratio"] = limitSeconds > 0 ? workerSeconds / limitSeconds : 0;
    }
    state.counters["raw_sqlite_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? exportSeconds / limitSeconds : 0;
    state.counters["goal"] = 3;
    state.counters["raw_rows"] = double(rows);
    state.counters["file_bytes"] = double(bytes);
}

void BM_SPSSExport(benchmark::State &state)
{
    ExportsBenchProject &bench = ExportsBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    exportsBenchAgainstRaw(
        state, bench.stores, bench.storePath(),
        { u"Quotation"_s, u"Layer"_s, u"Document"_s, u"User"_s, u"Tag"_s, u"TagQuotationLink"_s },
        [](const QString &target) {
            auto settings = std::make_shared<VKTSPSSExportSettings>();
            settings->setExportTarget(0);
            settings->setExportURL(QUrl::fromLocalFile(target));
            return std::make_shared<VKTExportSPSSAction>(settings);
        },
        u"Research.sps"_s, true);
}

void BM_DocumentGroupsWorkbook(benchmark::State &state)
{
    ExportsBenchProject &bench = ExportsBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    exportsBenchUseConverter();
    exportsBenchAgainstRaw(
        state, bench.stores, bench.storePath(),
        { u"Document"_s, u"EntityGroup"_s, u"J_Document_entityGroupsIncludedIn"_s },
        [&bench](const QString &target) {
            return std::make_shared<VKTExportDocumentGroupsAction>(bench.project(),
                                                                   QUrl::fromLocalFile(target));
        },
        u"Research - Document Groups Export.xlsx"_s);
    // The workbook alone, without the converter writing the XLSX file.
    bench.stores.project->refreshAllObjects();
    QElapsedTimer timer;
    timer.start();
    Platform::Error error;
    const bool made
        = VKTExportDocumentGroupsAction::createExcelExportString(bench.project(), &error)
        != nullptr;
    const double workbookSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (!made)
        return;
    const double raw = state.counters["raw_sqlite_s"].value;
    state.counters["workbook_s"] = workbookSeconds;
    state.counters["workbook_ratio"] = raw > 0 ? workbookSeconds / raw : 0;
    // Of that, the documents' valid groups alone: the query pass that answers them.
    bench.stores.project->refreshAllObjects();
    timer.restart();
    qint64 memberships = 0;
    QList<VKTDocument *> documents;
    for (VKTDocument *document : bench.project()->documents())
        documents.append(document);
    QList<VKTComputationQueryTermPointer> terms;
    for (VKTDocument *document : std::as_const(documents))
        terms.append(VKTEntityQueries::allGroupsComputationQueryTerm(document));
    for (const VKTResultIDs &groups : VKTEntityQueries::validResultIDsOf(terms))
        memberships += groups.size();
    benchmark::DoNotOptimize(memberships);
    state.counters["stage_valid_groups_s"] = double(timer.nsecsElapsed()) / 1e9;
}

// 5,000 codes of \a owner named in three levels ("Area a::Theme t::Code c"), a third coloured
// and a third commented, in 200 groups of 25.
void fillCodebookCodes(Platform::ManagedObjectContext &context, VKTProject *owner)
{
    QList<VKTTag *> tags;
    for (int i = 0; i < 5000; ++i) {
        auto *tag = VKTTag::insertInManagedObjectContext(&context);
        tag->setProject(owner);
        tag->setName(u"Area %1::Theme %2::Code %3"_s.arg(i % 10).arg(i % 50).arg(i));
        if (i % 3 == 0) {
            ManagedObject *color = context.insertNewObject(u"Color"_s);
            color->setValue(u"foregroundRed"_s, i % 256);
            color->setValue(u"foregroundGreen"_s, 128);
            color->setValue(u"foregroundBlue"_s, 255 - i % 256);
            tag->setToOne(u"color"_s, color);
        }
        if (i % 3 == 1) {
            ManagedObject *comment = context.insertNewObject(u"Comment"_s);
            comment->setValue(u"plainText"_s, u"What code %1 means, in a sentence."_s.arg(i));
            comment->setToOne(u"tag"_s, tag);
        }
        tags.append(tag);
    }
    for (int g = 0; g < 200; ++g) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(&context);
        group->setProject(owner);
        group->setName(u"Set %1"_s.arg(g));
        group->setItemEntityTypeValue(8);
        group->setIncludedTags(tags.mid(g * 25, 25));
    }
    context.processPendingChanges();
}

// The codebook's codes in project stores of their own.
struct CodebookBenchProject
{
    BenchProjectStores stores;
    Platform::ObjectID projectID;
    bool ready = false;

    static CodebookBenchProject &shared()
    {
        static std::unique_ptr<CodebookBenchProject> project;
        if (!project) {
            project = std::make_unique<CodebookBenchProject>();
            project->make();
        }
        return *project;
    }
    VKTProject *project()
    {
        return dynamic_cast<VKTProject *>(stores.project->existingObjectWithID(projectID));
    }

private:
    void make()
    {
        if (!stores.open())
            return;
        auto *record = VKTProject::insertInManagedObjectContext(stores.project.get());
        record->setName(u"Codebook"_s);
        projectID = record->objectID();
        fillCodebookCodes(*stores.project, record);
        Platform::Error error;
        ready = stores.library->save(&error) && stores.project->save(&error);
    }
};

void BM_CodebookExport(benchmark::State &state)
{
    CodebookBenchProject &bench = CodebookBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    exportsBenchAgainstRaw(
        state, bench.stores, bench.stores.folder.filePath(u"Project.sqlite"_s),
        { u"Tag"_s, u"Color"_s, u"Comment"_s, u"EntityGroup"_s, u"J_EntityGroup_includedTags"_s },
        [&bench](const QString &target) {
            return std::make_shared<VKTExportCodebookAction>(bench.project(),
                                                             QUrl::fromLocalFile(target));
        },
        u"Codebook.qdc"_s, true);
    // The limit reads the rows only; the export must also write them as an indented file of
    // about a megabyte. That work alone: xmlTextWriter writing the same element stream (read
    // back from an exported file) with the same indentation, and both ratios beside the limit
    // with it.
    QTemporaryDir folder;
    const QString exported = folder.filePath(u"Codebook.qdc"_s);
    bench.stores.project->refreshAllObjects();
    const VKTActionResultPtr result = exportsBenchPerform(
        bench.stores,
        std::make_shared<VKTExportCodebookAction>(bench.project(), QUrl::fromLocalFile(exported)));
    if (!result || !result->hasCompleted())
        return;
    const QList<ExchangeBenchEvent> events = exchangeBenchRecord(exported);
    constexpr int writes = 3;
    double writerSeconds = 0;
    for (int run = 0; run < writes; ++run) {
        const QString written = folder.filePath(u"written.qdc"_s);
        QElapsedTimer timer;
        timer.start();
        if (!exchangeBenchWriteStream(events, written))
            return;
        writerSeconds += double(timer.nsecsElapsed()) / 1e9;
        QFile::remove(written);
    }
    writerSeconds /= writes;
    const double raw = state.counters["raw_sqlite_s"].value;
    const double withWriting = raw + writerSeconds;
    state.counters["xmlTextWriter_ms"] = writerSeconds * 1e3;
    state.counters["ratio_with_writing"]
        = withWriting > 0 ? state.counters["export_s"].value / withWriting : 0;
    state.counters["worker_ratio_with_writing"]
        = withWriting > 0 ? state.counters["worker_export_s"].value / withWriting : 0;
}

// Records the moment the first file dialog has painted, then ends it: the modal loop of the
// sheet returns.
class PanelOnScreen : public QObject
{
public:
    PanelOnScreen() { qApp->installEventFilter(this); }
    ~PanelOnScreen() override { qApp->removeEventFilter(this); }

    // Times the next panel on \a start.
    void begin(const QElapsedTimer *start)
    {
        m_start = start;
        m_shownAt = -1;
        m_seen = false;
    }
    // When it had painted, in ns of the timer; -1 when none showed.
    qint64 shownAtNanoseconds() const { return m_shownAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (!dialog || event->type() != QEvent::Paint || m_seen || !m_start)
            return false;
        m_seen = true;
        // Taken once the paint has been done, then the panel is cancelled.
        const QPointer<QFileDialog> shown(dialog);
        QTimer::singleShot(0, this, [this, shown] {
            m_shownAt = m_start->nsecsElapsed();
            if (shown)
                shown->reject();
        });
        return false;
    }

private:
    const QElapsedTimer *m_start = nullptr;
    qint64 m_shownAt = -1;
    bool m_seen = false;
};

void BM_ExportCodeListUI(benchmark::State &state)
{
    VKTWindowedProjectController::install();
    VKTProjectWindowController::install();
    // The panel opens in a folder of its own, the same for both.
    QTemporaryDir start;
    QDir::setCurrent(start.path());
    BenchHeadlessProject bench(
        u"exports-ui-bench"_s, u"Codebook"_s,
        [](Platform::ManagedObjectContext &context) {
            fillCodebookCodes(
                context,
                dynamic_cast<VKTProject *>(Platform::ObjectStoreConvenience::findFirst(
                    context, VKTProject::entityName())));
        },
        VKTProjectControllerOptionSkipPassword);
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(bench.controller.get());
    if (!windowed) {
        state.SkipWithError("the project did not open with windows");
        return;
    }
    windowed->makeWindowControllers();
    VKTProjectWindowController *projectWindow = nullptr;
    for (VKTWindowController *each : windowed->windowControllers()) {
        each->showWindow(nullptr);
        if (!projectWindow)
            projectWindow = dynamic_cast<VKTProjectWindowController *>(each);
    }
    if (!projectWindow) {
        state.SkipWithError("no project window");
        return;
    }
    Platform::Window *window = projectWindow->window();
    window->makeKeyAndOrderFront();
    projectWindow->showNavigator(8, nullptr);
    VKTEntityNavigatorArea *codes = nullptr;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!codes)
            codes = projectWindow->selectedEntityNavigatorArea();
        if (codes && codes->entitiesArea() && !codes->entitiesArea()->isLoadingEntities()
            && codes->entities().size() == 5000)
            break;
    }
    if (!codes || codes->entities().size() != 5000) {
        state.SkipWithError("the codes' navigator did not list the codes");
        return;
    }
    window->makeFirstResponder(codes->entitiesArea()->tableView());
    (void)window->grab();

    PanelOnScreen panels;
    Platform::MenuItem item(u"Export Code List\u2026"_s, u"exportCodeList:"_s);
    double uiTotal = 0;
    double limitTotal = 0;
    bool shown = true;
    for (auto _ : state) {
        // The command as its menu item sends it; the panel's sheet runs its modal loop.
        QElapsedTimer timer;
        panels.begin(&timer);
        timer.start();
        item.trigger();
        const qint64 ui = panels.shownAtNanoseconds();
        QCoreApplication::processEvents();

        // The same panel with its accessory, opened by the benchmark alone.
        QElapsedTimer limitTimer;
        panels.begin(&limitTimer);
        limitTimer.start();
        {
            Platform::SavePanel panel;
            panel.setNameFieldStringValue(u"Codebook - Code List"_s);
            panel.setNameFieldLabel(u"Export as:"_s);
            auto *accessory = new VKTExcelExportAccessoryView(Platform::Rect(0, 0, 400, 88));
            accessory->setNumberOfRows(5001);
            accessory->setNumberOfColumns(27);
            panel.setAllowedFileTypes({ u"xlsx"_s });
            panel.setAccessoryView(accessory);
            WZBlocks::wz_beginSheetApplicationModalForWindow(panel, window,
                                                             [](Platform::ModalResponse) {});
            delete accessory;
        }
        const qint64 limit = panels.shownAtNanoseconds();
        QCoreApplication::processEvents();
        if (ui < 0 || limit < 0) {
            shown = false;
            break;
        }
        uiTotal += double(ui) / 1e6;
        limitTotal += double(limit) / 1e6;
        state.SetIterationTime(double(ui) / 1e9);
    }
    if (!shown) {
        state.SkipWithError("no save panel showed");
        return;
    }
    // The limit leaves out the code list itself, which the command must make: the action alone
    // on the project's main context, as often.
    QList<VKTTag *> tags;
    for (VKTEntity *entity : codes->entities())
        if (auto *tag = dynamic_cast<VKTTag *>(entity))
            tags.append(tag);
    double listTotal = 0;
    for (int64_t round = 0; round < state.iterations(); ++round) {
        VKTActionContext context;
        context.setLibraryContext(bench.library->managedObjectContext());
        context.setProjectContext(bench.controller->managedObjectContext());
        VKTProgressMonitor monitor;
        QElapsedTimer timer;
        timer.start();
        monitor.performBlock(
            [&] { context.performAction(std::make_shared<VKTTagListExportAction>(tags)); });
        listTotal += double(timer.nsecsElapsed()) / 1e6;
    }
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ui_ms"] = uiTotal / iterations;
    state.counters["limit_ms"] = limitTotal / iterations;
    state.counters["ratio"] = limitTotal > 0 ? uiTotal / limitTotal : 0.0;
    state.counters["list_ms"] = listTotal / iterations;
    state.counters["list_ratio"]
        = limitTotal + listTotal > 0 ? uiTotal / (limitTotal + listTotal) : 0.0;
    state.counters["goal"] = 1.5;
    state.counters["aim_ms"] = 300;
    for (VKTWindowController *each : windowed->windowControllers())
        if (each->isWindowLoaded())
            each->window()->orderOut();
}

} // namespace

BENCHMARK(BM_QuotationListXLSX)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticalTable)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyXML)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotationsByCodeReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SPSSExport)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentGroupsWorkbook)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodebookExport)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCodeListUI)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The project window's benchmark draws offscreen unless a platform is asked for.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The derived keys the exports' groupings and views read (the program installs them).
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
