// The data imports at size, each through the pipeline into the project of research scale
// (bench/BenchScaleProject.h) and saved, beside a limit the same run measures.
// - BM_SurveyImport10k (CSV and XLSX): 10,000 rows of 20 columns (5 open answers of 40–400
//   characters, 10 closed answers, 5 attributes) imported as 10,000 documents. Limit: the same
//   file read by the converter's sheet reader alone (mode importExcel and its row file read
//   back) plus plain SQLite writing as many document, quotation, coding, group and group
//   membership rows on a copy of the store in one transaction. Goal: ratio at most 4, and the
//   import under 10 s. The phases beside it: the converter's survey run alone ("converter_s"),
//   the case files through the import's XML parser ("parse_s"), the QHTML2 validator over the
//   case pages ("validate_s", work the converter does for the import), the pages' lookup tables
//   ("lookup_s"), the pages stored as content files by the library's content action in one
//   batch as the import does ("store_s"; the import stores each document's metadata the same way
//   besides) and the saves
//   of the project and the library in the pipeline ("save_s"). Each run starts from the library
//   as it was: what a run stored there is deleted after its undo.
// - BM_SurveyReimport10k: the same CSV a second time, every case known (the run fails with 261
//   and changes nothing). Limit: the converter's survey run alone. Goal: ratio at most 1.2. The
//   removal of the run's request folder (its 20,000 files), which the import does and the limit
//   leaves out, beside it ("request_folder_removal_s").
// - BM_CodebookImport: a code book of 5,000 codes on 3 levels and 200 sets. Limit: libxml2
//   parsing the file plus plain SQLite writing the codes, groups and memberships in one
//   transaction on a copy of the store. Goal: ratio at most 3. The pipeline's saves beside it
//   ("save_s").
// - BM_ReferenceImport2k: a reference export of 2,000 records, each with a PDF found in a tree of
//   200,000 files beside the export's folder: the export read and every record's PDF found, as
//   the import does before it makes documents. Limit: one walk of the tree and libxml2 parsing
//   the export. Goal: ratio at most 2.
// - BM_TweetImport5k: 5,000 tweets (500 of them with a photo) of 500 authors with mentions,
//   hashtags, locations, links, line breaks and tabs, as 50 search answers of 100 statuses on
//   disk, read by the client's answer reader and imported as one document with 5,000 quotations
//   and their codes; the photos come from a loopback picture service through the import's own
//   picture loader. Limit: the QHTML2 validator and the text lookup table over the page the run
//   wrote. Goal: ratio at most 2. The limit leaves out what the import must do besides: reading
//   the answers ("answers_s"), the 500 photo downloads alone ("photos_s"), the page and photos
//   stored ("store_s"), the quotations, codes and links made ("entities_s" is what remains) and
//   the pipeline's saves ("save_s"); "ratio_without_files" is the import less the photos, the
//   stored files and the saves over the limit. The import validates the page and builds its
//   lookup table itself, so the limit is part of the figure.
// Peak memory by getrusage ("peak_rss_mb"). TAVREL_SURVEY_BENCH_ROWS sets another number of
// survey rows.

#include "BenchHome.h"
#include "BenchRawStore.h"
#include "BenchScaleProject.h"

#include "Actions/VKTActionContext.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTConverterImporter.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/VKTImportCodebookAction.h"
#include "DataImport/VKTImportStoredFiles.h"
#include "DataImport/VKTImportSurveyAction.h"
#include "DataImport/VKTImportTwitterAction.h"
#include "DataImport/VKTParseReferenceManagerXMLAction.h"
#include "DataImport/VKTReferenceManagerRecord.h"
#include "DataImport/VKTTwitterQuery.h"
#include "Library/VKTContent+VKTAction.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Network/SocialNetworkClient.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/StoreSchema.h"
#include "Platform/XML/XMLEventParser.h"
#include "Project/VKTUndoManager.h"
#include "Shell/VKTConstants.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// 10,000 rows; TAVREL_SURVEY_BENCH_ROWS sets another count (to see how a figure grows).
int surveyRowCount()
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("TAVREL_SURVEY_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 10000;
}
const int surveyRows = surveyRowCount();
constexpr int openQuestions = 5;
constexpr int closedQuestions = 10;
constexpr int attributes = 5;
constexpr int attributeValues = 4;

double peakRSSMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// --- The survey sheet ---

const QStringList &surveyWords()
{
    static const QStringList words
        = u"the interview answer because often we never work family "
          "school time people really think about which would change "
          "neighbourhood difficult support money health friends"_s.split(u' ');
    return words;
}

QString openAnswer(QRandomGenerator &random)
{
    const int length = 40 + int(random.bounded(361));
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty())
            text += u' ';
        text += surveyWords().at(int(random.bounded(qsizetype(surveyWords().size()))));
    }
    text.truncate(length);
    return text.trimmed();
}

QStringList surveyHeader()
{
    QStringList header;
    for (int q = 1; q <= openQuestions; ++q)
        header << u"Open question %1"_s.arg(q);
    for (int q = 1; q <= closedQuestions; ++q)
        header << u"Closed question %1"_s.arg(q);
    for (int a = 1; a <= attributes; ++a)
        header << u"!Attribute %1"_s.arg(a);
    return header;
}

// The rows of the sheet, header first; the same every run.
QList<QStringList> surveySheet()
{
    static const QStringList closed { u"Yes"_s, u"No"_s, u"Sometimes"_s, u"Never"_s,
                                      u"Every day"_s };
    QRandomGenerator random(88u);
    QList<QStringList> rows { surveyHeader() };
    for (int r = 0; r < surveyRows; ++r) {
        QStringList row;
        for (int q = 0; q < openQuestions; ++q)
            row << openAnswer(random);
        for (int q = 0; q < closedQuestions; ++q)
            row << closed.at(int(random.bounded(qsizetype(closed.size()))));
        for (int a = 0; a < attributes; ++a)
            row << u"Value %1"_s.arg(random.bounded(attributeValues) + 1);
        rows << row;
    }
    return rows;
}

bool writeSurveyCSV(const QString &path, const QList<QStringList> &rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QStringList &row : rows)
        file.write(row.join(u';').toUtf8() + '\n');
    return file.error() == QFile::NoError;
}

bool writeSurveyXLSX(const QString &path, const QList<QStringList> &rows)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Survey");
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                   rows.at(r).at(c).toUtf8().constData(), nullptr);
    return workbook_close(book) == LXW_NO_ERROR;
}

// A survey import of \a path as the command makes it.
std::shared_ptr<VKTImportSurveyAction> surveyAction(VKTProjectController &controller,
                                                    const QString &path, bool csv)
{
    auto action = std::make_shared<VKTImportSurveyAction>(scaleProjectOf(controller),
                                                          QUrl::fromLocalFile(path));
    action->setEncodingToStringEncoding(VKTConverterImporter::UTF8StringEncoding);
    if (csv)
        action->setSeparator(';');
    return action;
}

// The seconds the saves of \a contexts take while it lives.
class SaveClock
{
public:
    explicit SaveClock(const QList<const void *> &contexts)
    {
        Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
        for (const void *context : contexts) {
            m_tokens << center.addObserver(
                Platform::NSManagedObjectContextWillSaveNotification, context,
                [this](const Platform::Notification &) { m_timer.start(); });
            m_tokens << center.addObserver(Platform::NSManagedObjectContextDidSaveNotification,
                                           context, [this](const Platform::Notification &) {
                                               if (m_timer.isValid())
                                                   m_seconds += secondsOf(m_timer);
                                               m_timer.invalidate();
                                           });
        }
    }
    ~SaveClock()
    {
        for (const auto &token : std::as_const(m_tokens))
            Platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    double seconds() const { return m_seconds; }

private:
    QList<Platform::NotificationCenter::ObserverToken> m_tokens;
    QElapsedTimer m_timer;
    double m_seconds = 0;
};

// \a action through the pipeline: its seconds, and those of the project's and the library's
// saves within them.
VKTActionResultPtr timedRun(const std::shared_ptr<VKTProjectController> &controller,
                            const VKTActionPtr &action, double *seconds, double *saves)
{
    SaveClock clock({ controller->managedObjectContext().get(),
                      ScaleProject::shared().library->managedObjectContext().get() });
    QElapsedTimer timer;
    timer.start();
    VKTActionResultPtr result = VKTActions::performAction(controller, action);
    *seconds = secondsOf(timer);
    *saves = clock.seconds();
    return result;
}

// The figure, its limit, their ratio and its goal, and the peak memory so far.
void reportFigures(benchmark::State &state, double figure, double limit, double goal)
{
    state.counters["import_s"] = figure;
    state.counters["limit_s"] = limit;
    state.counters["ratio"] = limit > 0 ? figure / limit : 0;
    state.counters["goal_ratio"] = goal;
    state.counters["peak_rss_mb"] = peakRSSMiB();
}

// --- Raw rows ---

// New rows in one committed transaction on a copy of the store: per entity, copies of its newest
// row under new keys; per join table, pairs of the new keys. The seconds of the transaction.
struct RawRows
{
    struct Rows
    {
        QString entity;
        int count = 0;
    };
    struct Members
    {
        QString entity; // the group entity
        QString relationship;
        int groupRows = 0; // the index in rows of the groups
        int memberRows = 0; // the index in rows of the members
        int count = 0;
    };
    QList<Rows> rows;
    QList<Members> members;

    double insert(const QString &storePath, const QString &scratch) const
    {
        const QString copy = scratch + u"/data-import-raw.sqlite"_s;
        QFile::remove(copy);
        if (!QFile::copy(storePath, copy))
            return -1;
        sqlite3 *db = BenchRawStore::openRaw(copy);
        if (!db)
            return -1;
        std::map<QString, qint64> nextKey;
        QList<std::vector<qint64>> keys;
        struct Prepared
        {
            sqlite3_stmt *statement = nullptr;
            qint64 templateKey = 0;
            QString table;
        };
        QList<Prepared> prepared;
        bool ok = true;
        for (const Rows &entry : rows) {
            const BenchRawStore::RawTable table = BenchRawStore::rawTable(db, entry.entity);
            if (!nextKey.count(table.name))
                nextKey[table.name] = BenchRawStore::rawMaxKey(db, table) + 1;
            // The newest row of the entity itself where its table holds several.
            sqlite3_stmt *newest = nullptr;
            const bool typed = table.others.contains(u"ent"_s);
            const QByteArray newestSQL
                = (typed ? u"SELECT max(\"%1\") FROM \"%2\" WHERE ent = '%3'"_s.arg(
                       table.key, table.name, entry.entity)
                         : u"SELECT max(\"%1\") FROM \"%2\""_s.arg(table.key, table.name))
                      .toUtf8();
            qint64 templateKey = 0;
            if (sqlite3_prepare_v2(db, newestSQL.constData(), -1, &newest, nullptr) == SQLITE_OK
                && sqlite3_step(newest) == SQLITE_ROW)
                templateKey = sqlite3_column_int64(newest, 0);
            sqlite3_finalize(newest);
            if (templateKey == 0)
                templateKey = nextKey[table.name] - 1;
            const QByteArray insertSQL
                = u"INSERT INTO \"%1\" (\"%2\", %3) SELECT ?1, %3 FROM \"%1\" WHERE \"%2\" = ?2"_s
                      .arg(table.name, table.key, BenchRawStore::quoted(table.others))
                      .toUtf8();
            Prepared p { nullptr, templateKey, table.name };
            ok = ok
                && sqlite3_prepare_v2(db, insertSQL.constData(), -1, &p.statement, nullptr)
                    == SQLITE_OK;
            prepared << p;
        }
        QList<sqlite3_stmt *> joins;
        for (const Members &entry : members) {
            const Platform::EntityDescription *group
                = VKTProjectModel::currentManagedObjectModel().entityNamed(entry.entity);
            const Platform::StoreSchema::JoinTable join
                = Platform::StoreSchema::joinTable(group->relationshipNamed(entry.relationship));
            const QByteArray sql = u"INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (?1, ?2)"_s
                                       .arg(join.name, join.selfColumn, join.otherColumn)
                                       .toUtf8();
            sqlite3_stmt *statement = nullptr;
            ok = ok
                && sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
            joins << statement;
        }
        QElapsedTimer timer;
        timer.start();
        ok = ok && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int e = 0; ok && e < rows.size(); ++e) {
            std::vector<qint64> made;
            made.reserve(size_t(rows.at(e).count));
            qint64 &next = nextKey[prepared.at(e).table];
            for (int i = 0; ok && i < rows.at(e).count; ++i) {
                sqlite3_bind_int64(prepared.at(e).statement, 1, next);
                sqlite3_bind_int64(prepared.at(e).statement, 2, prepared.at(e).templateKey);
                ok = sqlite3_step(prepared.at(e).statement) == SQLITE_DONE;
                sqlite3_reset(prepared.at(e).statement);
                made.push_back(next++);
            }
            keys << made;
        }
        for (int j = 0; ok && j < members.size(); ++j) {
            const Members &entry = members.at(j);
            const std::vector<qint64> &groups = keys.at(entry.groupRows);
            const std::vector<qint64> &items = keys.at(entry.memberRows);
            for (int i = 0; ok && i < entry.count && !groups.empty() && !items.empty(); ++i) {
                // Each item once per group it joins.
                sqlite3_bind_int64(joins.at(j), 1, groups[size_t(i) % groups.size()]);
                sqlite3_bind_int64(joins.at(j), 2,
                                   items[size_t(i / int(groups.size())) % items.size()]);
                ok = sqlite3_step(joins.at(j)) == SQLITE_DONE;
                sqlite3_reset(joins.at(j));
            }
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        const double seconds = secondsOf(timer);
        for (const Prepared &p : std::as_const(prepared))
            sqlite3_finalize(p.statement);
        for (sqlite3_stmt *statement : std::as_const(joins))
            sqlite3_finalize(statement);
        sqlite3_close(db);
        QFile::remove(copy);
        return ok ? seconds : -1;
    }
};

// --- The survey's phases, each alone on the converter's own output ---

class NoHandler : public Platform::XMLEventHandler
{
};

struct SurveyPhases
{
    double converter = 0;
    double parse = 0;
    double validate = 0;
    double lookup = 0;
    double store = 0;
    qsizetype cases = 0;
    qsizetype storedPages = 0; // the pages the phase wrote itself (none found stored)
};

// A child of the scale library's context for contents stored by a phase and then dropped.
std::shared_ptr<VKTManagedObjectContext> scratchLibraryContext()
{
    auto library = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    library->setParentContext(ScaleProject::shared().library->managedObjectContext());
    VKTModel::setDataURL(library.get(),
                         VKTResourceManager::sharedResourceManager().applicationDataURL());
    return library;
}

SurveyPhases surveyPhases(VKTProjectController &controller, const QString &path, bool csv)
{
    SurveyPhases phases;
    VKTSurveyImporter importer;
    importer.setEncodingToStringEncoding(VKTConverterImporter::UTF8StringEncoding);
    QList<QUrl> files;
    Platform::Error error;
    QElapsedTimer timer;
    timer.start();
    if (!importer.convert(QUrl::fromLocalFile(path), &files, &error, csv ? QChar(u';') : QChar()))
        return {};
    phases.converter = secondsOf(timer);
    phases.cases = files.size();
    QList<QByteArray> pages;
    for (const QUrl &file : std::as_const(files)) {
        QFile page(file.toLocalFile());
        if (page.open(QIODevice::ReadOnly))
            pages << page.readAll();
    }
    timer.restart();
    NoHandler handler;
    for (const QUrl &file : std::as_const(files)) {
        const QString text = file.toLocalFile();
        Platform::XMLEventParser parser(handler);
        parser.parseFile(QFileInfo(text).path() + u'/' + QFileInfo(text).completeBaseName()
                         + u".xml"_s);
    }
    phases.parse = secondsOf(timer);
    timer.restart();
    {
        VKTQHTML2Validator validator;
        for (const QByteArray &page : std::as_const(pages))
            benchmark::DoNotOptimize(validator.validateHTMLString(QString::fromUtf8(page)));
    }
    phases.validate = secondsOf(timer);
    timer.restart();
    {
        VKTTextImportHelper helper;
        for (const QByteArray &page : std::as_const(pages))
            benchmark::DoNotOptimize(helper.createTextLookupTableForContentData(page));
    }
    phases.lookup = secondsOf(timer);
    importer.endRequest();
    // The pages stored as contents in a child of the library's context, then dropped.
    const auto library = scratchLibraryContext();
    VKTImportStoredFiles stored;
    library->performAndWait([&] {
        VKTActionContext context;
        context.setLibraryContext(library);
        context.setProjectContext(controller.managedObjectContext());
        timer.restart();
        {
            // One batch, as the import stores them: the files synced together at its end.
            const VKTContentStorage::Batch batch(library.get());
            for (const QByteArray &page : std::as_const(pages)) {
                const auto action = std::make_shared<VKTCreateContentHandleFromDataAction>(
                    page, u"html"_s, UTTypeQHTML2);
                if (context.performAction(action)->hasCompleted())
                    stored.noteContentHandle(action->contentHandle());
            }
        }
        phases.store = secondsOf(timer);
        library->rollback();
    });
    phases.storedPages = stored.paths().size();
    stored.removeAll();
    return phases;
}

// The raw limit of \a cases survey cases on the scale project's store.
double surveyRawInserts(int cases)
{
    const int groups = attributes * attributeValues;
    RawRows raw;
    raw.rows = { { VKTDocument::entityName(), cases },
                 { VKTQuotation::entityName(), cases * (openQuestions + closedQuestions) },
                 { VKTTagQuotationLink::entityName(), cases * (openQuestions + closedQuestions) },
                 { VKTEntityGroup::entityName(), groups } };
    raw.members
        = { { VKTEntityGroup::entityName(), VKTEntityGroupRelationships::includedDocuments(), 3, 0,
              cases * attributes } };
    // Each document in every group of the run's table (as many memberships as the import's).
    return raw.insert(ScaleProject::shared().persistentStorePath(), ScaleProject::shared().scratch);
}

// The sheet reader alone on \a path: the converter's importExcel and its row file read back.
double sheetReaderSeconds(const QString &path, bool csv)
{
    VKTSpreadSheetImporter reader;
    reader.setEncodingToStringEncoding(VKTConverterImporter::UTF8StringEncoding);
    QList<QUrl> files;
    Platform::Error error;
    QElapsedTimer timer;
    timer.start();
    const bool read
        = reader.convert(QUrl::fromLocalFile(path), &files, &error, csv ? QChar(u';') : QChar());
    const double seconds = secondsOf(timer);
    reader.endRequest();
    return read && reader.rows().size() == surveyRows + 1 ? seconds : -1;
}

class SurveyFiles
{
public:
    static SurveyFiles &shared()
    {
        static SurveyFiles files;
        return files;
    }
    QString path(bool csv) const { return csv ? m_csv : m_xlsx; }
    bool made = false;

private:
    SurveyFiles()
    {
        const QList<QStringList> rows = surveySheet();
        m_csv = m_folder.filePath(u"survey.csv"_s);
        m_xlsx = m_folder.filePath(u"survey.xlsx"_s);
        made = writeSurveyCSV(m_csv, rows) && writeSurveyXLSX(m_xlsx, rows);
    }
    QTemporaryDir m_folder;
    QString m_csv;
    QString m_xlsx;
};

// The scale project opened, its background work done and its built-in relations made; null with
// the benchmark skipped.
std::shared_ptr<VKTProjectController> openForImport(benchmark::State &state)
{
    const auto controller = openScaleProject(state);
    if (controller) {
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        ensureScaleRelations(*controller);
    }
    return controller;
}

// The library's objects as they stand, so that those a run adds can be taken away again: an
// undo takes back the project's objects, while the pages and metadata the run stored stay in the
// library (a later run would find them stored and skip writing them).
class LibraryMark
{
public:
    LibraryMark() { m_before = objectIDs(); }

    // Deletes the library objects made since the mark, saves the library and removes the files
    // of the contents among them.
    void removeNewer() const
    {
        Platform::ManagedObjectContext &context
            = *ScaleProject::shared().library->managedObjectContext();
        QStringList files;
        for (Platform::ManagedObject *object : objects()) {
            if (m_before.contains(object->objectID()))
                continue;
            if (auto *content = dynamic_cast<VKTContent *>(object); content && !content->isLinked())
                files << content->currentURL().toLocalFile();
            context.deleteObject(object);
        }
        context.processPendingChanges();
        ScaleProject::shared().library->save();
        for (const QString &file : std::as_const(files))
            QFile::remove(file);
    }

private:
    static QList<Platform::ManagedObject *> objects()
    {
        Platform::ManagedObjectContext &context
            = *ScaleProject::shared().library->managedObjectContext();
        QSet<Platform::ManagedObject *> found;
        for (const Platform::EntityDescription *entity :
             VKTLocalLibraryModel::currentManagedObjectModel().entities()) {
            if (entity->superentity())
                continue;
            for (Platform::ManagedObject *object : Store::findAll(context, entity->name()))
                found.insert(object);
        }
        return found.values();
    }
    static QSet<Platform::ObjectID> objectIDs()
    {
        QSet<Platform::ObjectID> ids;
        for (const Platform::ManagedObject *object : objects())
            ids.insert(object->objectID());
        return ids;
    }
    QSet<Platform::ObjectID> m_before;
};

void undoLast(VKTProjectController &controller)
{
    controller.undoManager()->undo();
    controller.managedObjectContext()->processPendingChanges();
    controller.managedObjectContext()->save();
}

void BM_SurveyImport10k(benchmark::State &state)
{
    const bool csv = state.range(0) == 0;
    state.SetLabel(csv ? "CSV" : "XLSX");
    SurveyFiles &files = SurveyFiles::shared();
    const auto controller = files.made ? openForImport(state) : nullptr;
    if (!controller) {
        if (!files.made)
            state.SkipWithError("the survey files could not be written");
        return;
    }
    const QString path = files.path(csv);
    double imported = 0, saves = 0, reader = 0, inserts = 0;
    SurveyPhases phases;
    for (auto _ : state) {
        const LibraryMark mark;
        const auto action = surveyAction(*controller, path, csv);
        const VKTActionResultPtr result = timedRun(controller, action, &imported, &saves);
        if (!result->isSuccess()) {
            state.SkipWithError(result->description().toUtf8().constData());
            break;
        }
        const QVariantMap made = action->metricMeasurements();
        state.counters["documents"] = made.value(u"NumDocs"_s).toDouble();
        state.counters["quotations"] = made.value(u"NumQuotations"_s).toDouble();
        undoLast(*controller);
        mark.removeNewer();
        reader = sheetReaderSeconds(path, csv);
        inserts = surveyRawInserts(surveyRows);
        phases = surveyPhases(*controller, path, csv);
        if (reader <= 0 || inserts <= 0 || phases.cases != surveyRows) {
            state.SkipWithError("the limit could not be measured");
            break;
        }
        if (phases.storedPages != surveyRows) {
            state.SkipWithError("the content phase found pages already stored");
            break;
        }
        state.SetIterationTime(imported);
    }
    ScaleProject::shared().close(controller);
    const double limit = reader + inserts;
    reportFigures(state, imported, limit, 4);
    state.counters["goal_s"] = 10;
    state.counters["sheet_reader_s"] = reader;
    state.counters["raw_inserts_s"] = inserts;
    state.counters["converter_s"] = phases.converter;
    state.counters["parse_s"] = phases.parse;
    state.counters["validate_s"] = phases.validate;
    state.counters["lookup_s"] = phases.lookup;
    state.counters["store_s"] = phases.store;
    state.counters["save_s"] = saves;
}
BENCHMARK(BM_SurveyImport10k)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_SurveyReimport10k(benchmark::State &state)
{
    SurveyFiles &files = SurveyFiles::shared();
    const auto controller = files.made ? openForImport(state) : nullptr;
    if (!controller) {
        if (!files.made)
            state.SkipWithError("the survey files could not be written");
        return;
    }
    const QString path = files.path(true);
    const LibraryMark mark;
    if (!VKTActions::performAction(controller, surveyAction(*controller, path, true))
             ->isSuccess()) {
        state.SkipWithError("the first import failed");
        ScaleProject::shared().close(controller);
        return;
    }
    double again = 0, converter = 0, cleanup = 0;
    for (auto _ : state) {
        const auto action = surveyAction(*controller, path, true);
        QElapsedTimer timer;
        timer.start();
        const VKTActionResultPtr result = VKTActions::performAction(controller, action);
        again = secondsOf(timer);
        if (!result->isFailure() || result->error().code() != 261) {
            state.SkipWithError("the second import did not find every case known");
            break;
        }
        VKTSurveyImporter importer;
        importer.setEncodingToStringEncoding(VKTConverterImporter::UTF8StringEncoding);
        QList<QUrl> cases;
        Platform::Error error;
        timer.restart();
        const bool converted = importer.convert(QUrl::fromLocalFile(path), &cases, &error, u';');
        converter = secondsOf(timer);
        timer.restart();
        importer.endRequest();
        cleanup = secondsOf(timer);
        if (!converted) {
            state.SkipWithError("the converter failed");
            break;
        }
        state.SetIterationTime(again);
    }
    undoLast(*controller);
    mark.removeNewer();
    ScaleProject::shared().close(controller);
    reportFigures(state, again, converter, 1.2);
    state.counters["converter_s"] = converter;
    state.counters["request_folder_removal_s"] = cleanup;
}
BENCHMARK(BM_SurveyReimport10k)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- The code book ---

constexpr int codebookTop = 50;
constexpr int codebookMiddle = 9;
constexpr int codebookLeaves = 10;
constexpr int codebookSets = 200;

// 50 codes, each of 9 codes of 10 codes: 5,000 codes; 200 sets of 25 codes each.
QByteArray codebookXML(int *codes, int *members)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CodeBook "
                     "xmlns=\"urn:QDA-XML:codebook:1.0\" origin=\"Bench\">\n<Codes>\n";
    QList<QByteArray> guids;
    const auto code = [&](const QByteArray &name) -> QByteArray {
        const QByteArray guid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        guids << guid;
        return "<Code guid=\"" + guid + "\" name=\"" + name
            + "\" isCodable=\"true\" color=\"#3377cc\">";
    };
    for (int t = 0; t < codebookTop; ++t) {
        xml += code("Theme " + QByteArray::number(t + 1)) + "\n";
        for (int m = 0; m < codebookMiddle; ++m) {
            xml += code("Topic " + QByteArray::number(m + 1)) + "\n";
            for (int l = 0; l < codebookLeaves; ++l)
                xml += code("Aspect " + QByteArray::number(l + 1)) + "</Code>\n";
            xml += "</Code>\n";
        }
        xml += "</Code>\n";
    }
    xml += "</Codes>\n<Sets>\n";
    const int perSet = int(guids.size()) / 200;
    for (int s = 0; s < codebookSets; ++s) {
        xml += "<Set guid=\"" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)
            + "\" name=\"Bench set " + QByteArray::number(s + 1) + "\">\n";
        for (int i = 0; i < perSet; ++i)
            xml += "<MemberCode guid=\"" + guids.at(s * perSet + i) + "\"/>\n";
        xml += "</Set>\n";
    }
    *codes = int(guids.size());
    *members = perSet * codebookSets;
    return xml + "</Sets>\n</CodeBook>\n";
}

void BM_CodebookImport(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"codebook.qdc"_s);
    int codes = 0, members = 0;
    {
        QFile file(path);
        const QByteArray xml = codebookXML(&codes, &members);
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size()) {
            state.SkipWithError("the code book could not be written");
            return;
        }
    }
    const auto controller = openForImport(state);
    if (!controller)
        return;
    double imported = 0, parse = 0, inserts = 0, saves = 0;
    for (auto _ : state) {
        const auto action = std::make_shared<VKTImportCodebookAction>(scaleProjectOf(*controller),
                                                                      QUrl::fromLocalFile(path));
        const VKTActionResultPtr result = timedRun(controller, action, &imported, &saves);
        if (!result->isSuccess()) {
            state.SkipWithError(result->description().toUtf8().constData());
            break;
        }
        const qsizetype after = scaleProjectOf(*controller)->tags().size();
        undoLast(*controller);
        state.counters["codes_made"] = double(after - scaleProjectOf(*controller)->tags().size());
        QElapsedTimer timer;
        timer.start();
        xmlDocPtr document
            = xmlReadFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NONET);
        parse = secondsOf(timer);
        xmlFreeDoc(document);
        RawRows raw;
        raw.rows
            = { { VKTTag::entityName(), codes }, { VKTEntityGroup::entityName(), codebookSets } };
        raw.members = { { VKTEntityGroup::entityName(), VKTEntityGroupRelationships::includedTags(),
                          1, 0, members } };
        inserts = raw.insert(ScaleProject::shared().persistentStorePath(),
                             ScaleProject::shared().scratch);
        if (!document || inserts <= 0) {
            state.SkipWithError("the limit could not be measured");
            break;
        }
        state.SetIterationTime(imported);
    }
    ScaleProject::shared().close(controller);
    const double limit = parse + inserts;
    reportFigures(state, imported, limit, 3);
    state.counters["libxml2_s"] = parse;
    state.counters["raw_inserts_s"] = inserts;
    state.counters["codes"] = codes;
    state.counters["save_s"] = saves;
}
BENCHMARK(BM_CodebookImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- The reference export ---

constexpr int referenceRecords = 2000;
constexpr int treeFolders = 400;
constexpr int filesPerFolder = 500;

// Below \a root: "Export/refs.xml" and "Library/<400 folders>/<500 files>", 2,000 of the files
// the records' PDFs (named by "internal-pdf://"), spread over the tree.
bool writeReferenceTree(const QString &root, QString *exportPath)
{
    QDir(root).mkpath(u"Export"_s);
    for (int f = 0; f < treeFolders; ++f) {
        const QString folder = u"%1/Library/Folder %2"_s.arg(root).arg(f);
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            const int index = f * filesPerFolder + i;
            const bool pdf = index % (treeFolders * filesPerFolder / referenceRecords) == 0;
            QFile file(pdf ? u"%1/paper-%2.pdf"_s.arg(folder).arg(index)
                           : u"%1/note-%2.txt"_s.arg(folder).arg(index));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            if (pdf)
                file.write("%PDF-1.4\n");
        }
    }
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml><records>";
    const int step = treeFolders * filesPerFolder / referenceRecords;
    for (int r = 0; r < referenceRecords; ++r) {
        xml += "<record><ref-type name=\"Journal Article\">17</ref-type><contributors><authors>"
               "<author>Author "
            + QByteArray::number(r) + "</author></authors></contributors><titles><title>Title "
            + QByteArray::number(r) + "</title></titles><dates><year>2010</year></dates>"
            + "<urls><pdf-urls><url>internal-pdf://" + QByteArray::number(r) + "/paper-"
            + QByteArray::number(r * step) + ".pdf</url></pdf-urls></urls></record>";
    }
    xml += "</records></xml>";
    *exportPath = root + u"/Export/refs.xml"_s;
    QFile file(*exportPath);
    return file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size();
}

void BM_ReferenceImport2k(benchmark::State &state)
{
    QTemporaryDir folder;
    QString exportPath;
    if (!writeReferenceTree(folder.path(), &exportPath)) {
        state.SkipWithError("the reference tree could not be written");
        return;
    }
    const auto controller = openForImport(state);
    if (!controller)
        return;
    double imported = 0, walk = 0, parse = 0;
    int found = 0;
    for (auto _ : state) {
        const auto action = std::make_shared<VKTParseReferenceManagerXMLAction>(
            scaleProjectOf(*controller), QUrl::fromLocalFile(exportPath));
        QElapsedTimer timer;
        timer.start();
        const VKTActionResultPtr result = VKTActions::performAction(controller, action);
        const auto records = action->records();
        VKTReferenceManagerFileIndex index;
        const QString searchFolder = QFileInfo(exportPath).path();
        found = 0;
        for (const auto &record : records)
            found += record->checkFilesWithPath(searchFolder, &index) ? 1 : 0;
        imported = secondsOf(timer);
        if (result->hasNotCompleted() || records.size() != referenceRecords
            || found != referenceRecords) {
            state.SkipWithError("the records or their files were not found");
            break;
        }
        timer.restart();
        qint64 files = 0;
        QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++files;
        }
        walk = secondsOf(timer);
        benchmark::DoNotOptimize(files);
        timer.restart();
        xmlDocPtr document
            = xmlReadFile(QFile::encodeName(exportPath).constData(), nullptr, XML_PARSE_NONET);
        parse = secondsOf(timer);
        xmlFreeDoc(document);
        state.SetIterationTime(imported);
    }
    ScaleProject::shared().close(controller);
    const double limit = walk + parse;
    reportFigures(state, imported, limit, 2);
    state.counters["walk_s"] = walk;
    state.counters["libxml2_s"] = parse;
    state.counters["found"] = found;
}
BENCHMARK(BM_ReferenceImport2k)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- The tweets ---

constexpr int tweetCount = 5000;
constexpr int tweetsPerAnswer = 100;
constexpr int tweetAuthors = 500;
constexpr int tweetPhotoEvery = 10;
constexpr int tweetPhotoBytes = 40 * 1024;

// The picture the service answers for \a path: the same size for all, different bytes for each
// (the library keeps one content per distinct data).
QByteArray tweetPicture(const QByteArray &path)
{
    QByteArray picture(tweetPhotoBytes, '\0');
    picture.replace(0, 3, "\xFF\xD8\xFF");
    for (qsizetype i = 3; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    picture.replace(picture.size() - path.size(), path.size(), path);
    return picture;
}

// A loopback picture service on its own thread: a GET of a path is answered with its picture.
class PictureService : public QThread
{
public:
    PictureService()
    {
        start();
        m_port = m_ready.get_future().get();
    }
    ~PictureService() override
    {
        quit();
        wait();
    }
    QString origin() const { return u"http://127.0.0.1:%1"_s.arg(m_port); }
    int requests() const { return m_requests.load(); }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    ++m_requests;
                    const QByteArray picture
                        = tweetPicture(buffer->left(buffer->indexOf('\r')).split(' ').value(1));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
                                  + QByteArray::number(picture.size())
                                  + "\r\nConnection: close\r\n\r\n" + picture);
                    socket->disconnectFromHost();
                });
            }
        });
        m_ready.set_value(server.serverPort());
        exec();
    }

private:
    std::promise<quint16> m_ready;
    quint16 m_port = 0;
    std::atomic<int> m_requests { 0 };
};

// The search answers as the service writes them ({"statuses": [...]}, newest first), the same
// every run; \a photos the photo addresses among them.
QList<QByteArray> tweetAnswers(const QString &pictureOrigin, QStringList *photos)
{
    QRandomGenerator random(5000u);
    const QStringList &words = surveyWords();
    const auto word = [&] { return words.at(int(random.bounded(qsizetype(words.size())))); };
    const QStringList languages { u"en"_s, u"de"_s, u"fr"_s, u"es"_s };
    QList<QByteArray> answers;
    QJsonArray statuses;
    for (int t = 0; t < tweetCount; ++t) {
        const int author = int(random.bounded(tweetAuthors));
        const int mentioned = int(random.bounded(tweetAuthors));
        const int hashtag = int(random.bounded(40));
        const QString link = u"https://t.co/l%1"_s.arg(t);
        QString text;
        const int length = 60 + int(random.bounded(160));
        while (text.size() < length)
            text += (text.isEmpty() ? QString() : u" "_s) + word();
        if (t % 7 == 0)
            text += u"\nand &amp; more\tafter a tab"_s;
        text += u" #Topic%1 @user%2 %3"_s.arg(hashtag).arg(mentioned).arg(link);
        QJsonObject entities {
            { u"hashtags"_s,
              QJsonArray { QJsonObject { { u"text"_s, u"Topic%1"_s.arg(hashtag) } } } },
            { u"user_mentions"_s,
              QJsonArray { QJsonObject { { u"screen_name"_s, u"user%1"_s.arg(mentioned) },
                                         { u"name"_s, u"User %1"_s.arg(mentioned) } } } },
            { u"urls"_s,
              QJsonArray { QJsonObject { { u"url"_s, link },
                                         { u"display_url"_s, u"example.org/%1"_s.arg(t) } } } },
        };
        QJsonObject status {
            { u"id_str"_s, QString::number(1300000000000000000LL - t) },
            { u"created_at"_s, u"Wed Aug 27 13:08:45 +0000 2008"_s },
            { u"retweet_count"_s, int(random.bounded(50)) },
            { u"favorite_count"_s, int(random.bounded(50)) },
            { u"lang"_s, languages.at(t % languages.size()) },
            { u"user"_s,
              QJsonObject { { u"name"_s, u"User %1"_s.arg(author) },
                            { u"screen_name"_s, u"user%1"_s.arg(author) },
                            { u"location"_s, u"City %1"_s.arg(author % 50) } } },
            { u"entities"_s, entities },
        };
        if (t % tweetPhotoEvery == 0) {
            const QString shortLink = u"https://t.co/p%1"_s.arg(t);
            const QString picture = pictureOrigin + u"/media/%1.jpg"_s.arg(t);
            text += u" "_s + shortLink;
            photos->append(picture);
            status.insert(u"extended_entities"_s,
                          QJsonObject { { u"media"_s,
                                          QJsonArray { QJsonObject {
                                              { u"type"_s, u"photo"_s },
                                              { u"url"_s, shortLink },
                                              { u"display_url"_s, u"pic.example/%1"_s.arg(t) },
                                              { u"media_url_https"_s, picture } } } } });
        }
        status.insert(u"full_text"_s, text);
        statuses.append(status);
        if (statuses.size() == tweetsPerAnswer) {
            answers << QJsonDocument(QJsonObject { { u"statuses"_s, statuses } })
                           .toJson(QJsonDocument::Compact);
            statuses = {};
        }
    }
    return answers;
}

// The seconds of storing \a photos pictures and \a page with them as the import stores them, in
// a child of the library's context that is dropped afterwards (the files too).
double tweetStoreSeconds(const QByteArray &page, const QStringList &photos)
{
    const auto library = scratchLibraryContext();
    VKTImportStoredFiles stored;
    double seconds = -1;
    library->performAndWait([&] {
        VKTActionContext context;
        context.setLibraryContext(library);
        QElapsedTimer timer;
        timer.start();
        QList<VKTContent *> contents;
        for (const QString &photo : photos) {
            QUrl small(photo);
            small.setPath(small.path() + u":small"_s);
            VKTContent *content = VKTContentAction::createContentWithData(
                tweetPicture(small.path(QUrl::FullyEncoded).toUtf8()), u"public.jpeg"_s, u"jpg"_s,
                library.get());
            if (!content)
                return;
            stored.notePath(content->currentURL().toLocalFile());
            contents << content;
        }
        const auto action = std::make_shared<VKTCreateContentHandleFromDataAction>(
            page, u"html"_s, UTTypeQHTML2, contents);
        if (context.performAction(action)->hasCompleted()) {
            stored.noteContentHandle(action->contentHandle());
            seconds = secondsOf(timer);
        }
        library->rollback();
    });
    stored.removeAll();
    return seconds;
}

void BM_TweetImport5k(benchmark::State &state)
{
    PictureService service;
    QStringList photos;
    const QList<QByteArray> answers = tweetAnswers(service.origin(), &photos);
    QTemporaryDir folder;
    QStringList answerFiles;
    for (qsizetype a = 0; a < answers.size(); ++a) {
        answerFiles << folder.filePath(u"search-%1.json"_s.arg(a));
        QFile file(answerFiles.last());
        if (!file.open(QIODevice::WriteOnly) || file.write(answers.at(a)) != answers.at(a).size()) {
            state.SkipWithError("the search answers could not be written");
            return;
        }
    }
    // The import's own loader takes pictures from the user defaults' origins only.
    Platform::UserDefaults::standardUserDefaults().setObject(QStringList { service.origin() },
                                                             u"VKTTwitterPictureOrigins"_s);
    VKTTwitterQuery query
        = VKTTwitterQuery::initWithDictionary(VKTTwitterQuery::initializeDictionary());
    query.setQuery(u"#Topic1 interview"_s);
    query.setMaxTweets(tweetCount);
    query.setCreateCodingsFromMentions(true);
    query.setCreateLinksFromAuthorLocation(true);
    const auto controller = openForImport(state);
    if (!controller)
        return;
    double imported = 0, saves = 0, reading = 0, validate = 0, lookup = 0, pictures = 0;
    double stores = 0;
    for (auto _ : state) {
        const LibraryMark mark;
        const int asked = service.requests();
        QElapsedTimer timer;
        timer.start();
        QVariantList statuses;
        for (const QString &path : std::as_const(answerFiles)) {
            QFile file(path);
            Platform::Error error;
            const std::optional<QVariantList> page = file.open(QIODevice::ReadOnly)
                ? Platform::SocialNetworkClient::statusesFromSearchAnswer(file.readAll(), &error)
                : std::nullopt;
            if (page)
                statuses += *page;
        }
        reading = secondsOf(timer);
        const auto action = std::make_shared<VKTImportTwitterAction>(scaleProjectOf(*controller),
                                                                     query, statuses);
        double run = 0;
        const VKTActionResultPtr result = timedRun(controller, action, &run, &saves);
        imported = reading + run;
        VKTDocument *document = action->currentDocument();
        if (!result->isSuccess() || !document || statuses.size() != tweetCount) {
            state.SkipWithError(result->description().toUtf8().constData());
            break;
        }
        state.counters["quotations"]
            = action->metricMeasurements().value(u"NumQuotations"_s).toDouble();
        state.counters["photos"] = service.requests() - asked;
        QFile file(document->medium()->contentHandle()->mainContent()->currentURL().toLocalFile());
        const QByteArray page = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        undoLast(*controller);
        mark.removeNewer();
        if (page.isEmpty()) {
            state.SkipWithError("the page could not be read");
            break;
        }
        state.counters["page_mb"] = double(page.size()) / (1024.0 * 1024.0);
        timer.restart();
        bool valid = false;
        {
            VKTQHTML2Validator validator;
            valid = validator.validateHTMLString(QString::fromUtf8(page));
        }
        validate = secondsOf(timer);
        timer.restart();
        bool table = false;
        {
            VKTTextImportHelper helper;
            table = helper.createTextLookupTableForContentData(page)
                && helper.currentTextLookupTable();
        }
        lookup = secondsOf(timer);
        if (!valid || !table) {
            state.SkipWithError("the page's limit could not be measured");
            break;
        }
        // The photos alone, as the loader fetches them.
        timer.restart();
        int fetched = 0;
        for (const QString &photo : std::as_const(photos)) {
            QUrl small(photo);
            small.setPath(small.path() + u":small"_s);
            fetched
                += Platform::downloadPicture(small, { service.origin() }, 10 * 1024 * 1024, 15000)
                ? 1
                : 0;
        }
        pictures = secondsOf(timer);
        if (fetched != photos.size()) {
            state.SkipWithError("the photos could not be fetched alone");
            break;
        }
        // The page and the photos stored as the import stores them, then dropped.
        stores = tweetStoreSeconds(page, photos);
        if (stores < 0) {
            state.SkipWithError("the page and photos could not be stored alone");
            break;
        }
        state.SetIterationTime(imported);
    }
    ScaleProject::shared().close(controller);
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        u"VKTTwitterPictureOrigins"_s);
    const double limit = validate + lookup;
    reportFigures(state, imported, limit, 2);
    state.counters["validate_s"] = validate;
    state.counters["lookup_s"] = lookup;
    state.counters["answers_s"] = reading;
    state.counters["photos_s"] = pictures;
    state.counters["store_s"] = stores;
    state.counters["save_s"] = saves;
    state.counters["entities_s"]
        = std::max(0.0, imported - reading - pictures - stores - saves - limit);
    state.counters["ratio_without_files"]
        = limit > 0 ? (imported - pictures - stores - saves) / limit : 0;
}
BENCHMARK(BM_TweetImport5k)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    useThrowawayHome(u"data-import-bench"_s);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet(VKTConverterPathEnvironmentVariable))
        qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ScaleProject::instance().reset();
    benchmark::Shutdown();
    return 0;
}
