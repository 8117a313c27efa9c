// Auto coding on the research-scale project with its contents (1,000 documents of about 30,000
// characters): the engine's search over all documents, widened to sentences, run as the
// auto-coding window runs it — the session with the project's search worker, whose run searches
// fresh child contexts in the background and delivers into the main context — to its results,
// a literal word and a pattern, beside its limit, the project search's own scan of the same
// documents in a fresh child context with the same pattern and unit. Goal: the counter "ratio"
// (engine ÷ scan) at most 1.2; the engine only adds the scope, the filter, the order of the
// documents and the delivery. "direct_ms" is the headless searcher's run of the same search in
// the main context, for comparison.
//
// Then Code All (T2) and the focus-group finder and coding (T3) beside raw SQLite; the redundant
// codings after one coding change (T4) beside an SQLite self-join on overlap; and, offscreen to
// the screen, a tick in the split table of 10,000 quotations, and the redundant-codings window's
// list after a merge, each beside a plain Qt table doing the same; and auto coding's Next in a
// displayed project beside the project controller's own open of the same hit (see each benchmark).

#include "BenchContentsProject.h"
#include "BenchHeadlessProject.h"
#include "BenchProjectStores.h"
#include "BenchRawStore.h"
#include "BenchResearchProject.h"
#include "BenchShownEditor.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTTabArea.h"

#include "CodingTools/VKTAutoCodingSession.h"
#include "CodingTools/VKTAutoCodingSettings.h"
#include "CodingTools/VKTCodingFocusGroupsAction.h"
#include "CodingTools/VKTCreateFocusGroupsCodingAction.h"
#include "CodingTools/VKTFocusGroupsCoding.h"
#include "CodingTools/VKTRedundantCodingsRules.h"
#include "CodingTools/VKTSplitTagAssignments.h"
#include "CodingToolsUI/VKTAutoCodingWindowController.h"
#include "CodingToolsUI/VKTAutoCodingWorkerSearcher.h"
#include "CodingToolsUI/VKTRedundantCodingsActionArea.h"
#include "CodingToolsUI/VKTRedundantCodingsAnalyzerWindowController.h"
#include "CodingToolsUI/VKTRedundantCodingsTableArea.h"
#include "CodingToolsUI/VKTSplitTagTableArea.h"
#include "CodingToolsUI/VKTSplitTagTableView.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Interface/Search/VKTSearchScan.h"
#include "InterfaceUI/Search/VKTSearchResult.h"
#include "InterfaceUI/Search/VKTSearchWorker.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTQueryModelHooks.h"
#include "TextViewUI/VKTTextView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <random>

#include <unistd.h>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

class AutoCodingBenchProject : public BenchHeadlessProject
{
public:
    AutoCodingBenchProject()
        : BenchHeadlessProject(
            u"autocoding-bench"_s, u"Research"_s, [](Platform::ManagedObjectContext &context) {
                fillBenchResearchProjectRecord(context, BenchContentsWords::Zipf);
                context.processPendingChanges();
                VKTProjectLibraryController::sharedProjectLibraryController()->save();
            })
    { }
};

std::unique_ptr<AutoCodingBenchProject> autoCodingBenchProjectHeld;

AutoCodingBenchProject *autoCodingBenchProject()
{
    if (!autoCodingBenchProjectHeld)
        autoCodingBenchProjectHeld = std::make_unique<AutoCodingBenchProject>();
    return autoCodingBenchProjectHeld->controller ? autoCodingBenchProjectHeld.get() : nullptr;
}

// The word of Zipf rank 1,440 (in about half of the documents), and a pattern of the words that
// begin with its first two letters.
QString autoCodingBenchWord()
{
    return QString::fromUtf8(BenchZipfWords::wordOfRank(1440));
}

QString autoCodingBenchPattern()
{
    return u"\\b"_s + autoCodingBenchWord().left(2) + u"\\w+"_s;
}

// The scan alone, as the search worker's run does it: fresh private children of the project's
// and the library's contexts (the project child reading contents through the library child),
// the documents found again in the project child and searched there.
double autoCodingBenchScanMs(const std::shared_ptr<VKTManagedObjectContext> &main,
                             const std::shared_ptr<Platform::ManagedObjectContext> &library,
                             const QList<VKTDocument *> &documents, const QString &string,
                             bool useGrep, qint64 *hits)
{
    QElapsedTimer timer;
    timer.start();
    const auto makeChild = [](const std::shared_ptr<Platform::ManagedObjectContext> &parent) {
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(parent);
        child->performAndWait([&] { child->setUndoManager(nullptr); });
        return child;
    };
    QUrl dataURL;
    library->performAndWait([&] { dataURL = VKTModel::dataURL(library.get()); });
    const auto libraryChild = makeChild(library);
    libraryChild->performAndWait([&] { VKTModel::setDataURL(libraryChild.get(), dataURL); });
    const auto child = makeChild(main);
    child->performAndWait(
        [&] { VKTModel::setLibraryManagedObjectContext(child.get(), libraryChild); });
    libraryChild->performAndWait([&] {
        child->performAndWait([&] {
            QList<Platform::ManagedObject *> entities;
            for (VKTDocument *document : documents)
                if (Platform::ManagedObject *object
                    = child->existingObjectWithID(document->objectID()))
                    entities.append(object);
            VKTSearchScanSettings settings;
            settings.searchString = string;
            settings.ignoreCase = true;
            settings.useGrep = useGrep;
            settings.extendType = VKTAutoCodingSettings::searchExtendTypeForExtendType(
                VKTAutoCodingExtendTypeSentence);
            QList<VKTSearchScanFound> found;
            VKTProgressMonitor monitor;
            monitor.performBlock([&] { VKTSearchScan::scan(settings, entities, found); });
            *hits = 0;
            for (const VKTSearchScanFound &entry : std::as_const(found))
                *hits += entry.hits.size();
            VKTModel::stopObservationsIfNecessary(child.get());
            VKTModel::stopObservationsIfNecessary(libraryChild.get());
        });
    });
    return timer.nsecsElapsed() / 1e6;
}

// The limit: the project's search worker alone, run to its results with the same string, unit
// and documents (its scan in fresh children on the project's background queue, its delivery
// into the main context).
double autoCodingBenchWorkerMs(VKTSearchWorker &worker, const QList<VKTDocument *> &documents,
                               const QString &string, bool useGrep, qint64 *hits)
{
    worker.setSearchString(string);
    worker.setIgnoreCase(true);
    worker.setUseGrep(useGrep);
    worker.setElementsType(VKTSearchElementsTypeContents);
    worker.setExtendType(
        VKTAutoCodingSettings::searchExtendTypeForExtendType(VKTAutoCodingExtendTypeSentence));
    worker.setEntities(QList<Platform::ManagedObject *>(documents.begin(), documents.end()));
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    bool done = false;
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    worker.findResults([&](const VKTSearchWorker::Results &results) {
        *hits = 0;
        for (const VKTSearchResult &result : results)
            *hits += result.locations().size();
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return done ? timer.nsecsElapsed() / 1e6 : -1;
}

void BM_AutoCodingSearch(benchmark::State &state)
{
    AutoCodingBenchProject *project = autoCodingBenchProject();
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    const bool useGrep = state.range(0) != 0;
    const QString string = useGrep ? autoCodingBenchPattern() : autoCodingBenchWord();
    const std::shared_ptr<VKTManagedObjectContext> main
        = project->controller->managedObjectContext();
    const auto library = std::static_pointer_cast<Platform::ManagedObjectContext>(
        project->library->managedObjectContext());
    // As the window: the session over the project's search worker.
    VKTAutoCodingSession session(main,
                                 std::make_shared<VKTAutoCodingWorkerSearcher>(
                                     std::make_shared<VKTSearchWorker>(project->controller)),
                                 {});
    VKTAutoCodingSession direct(main, std::make_shared<VKTAutoCodingDirectSearcher>(), {});
    for (VKTAutoCodingSession *each : { &session, &direct }) {
        each->setSearchString(string);
        each->setUseGrep(useGrep);
        each->setScopeType(VKTAutoCodingScopeTypeAllDocuments);
        each->setExtendType(VKTAutoCodingExtendTypeSentence);
    }
    const QList<VKTDocument *> documents = session.searchedDocuments();
    // A search to its results: the worker reports on the main thread.
    const auto search = [&session] {
        QEventLoop loop;
        bool done = false;
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        session.updateLocators([&] {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        return done;
    };
    // Warm: every table read once.
    if (!search()) {
        state.SkipWithError("the search did not report");
        return;
    }
    direct.updateLocators({});
    VKTSearchWorker limitWorker(project->controller);
    double total = 0;
    double limit = 0;
    double scanTotal = 0;
    double directTotal = 0;
    int runs = 0;
    qint64 hits = 0;
    qint64 scanned = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!search()) {
            state.SkipWithError("the search did not report");
            return;
        }
        total += timer.nsecsElapsed() / 1e6;
        const double workerMs
            = autoCodingBenchWorkerMs(limitWorker, documents, string, useGrep, &scanned);
        if (workerMs < 0) {
            state.SkipWithError("the worker did not report");
            return;
        }
        limit += workerMs;
        qint64 scannedHere = 0;
        scanTotal += autoCodingBenchScanMs(main, library, documents, string, useGrep, &scannedHere);
        timer.restart();
        direct.updateLocators({});
        directTotal += timer.nsecsElapsed() / 1e6;
        ++runs;
    }
    for (const VKTAutoCodingResult &result : session.results().value_or(VKTAutoCodingResults()))
        hits += result.locators.size();
    state.SetLabel(QString(u"\""_s + string + u"\""_s).toStdString());
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["direct_ms"] = directTotal / runs;
    state.counters["scan_main_thread_ms"] = scanTotal / runs;
    state.counters["goal_ratio"] = 1.2;
    state.counters["documents"] = double(documents.size());
    state.counters["hits"] = double(hits);
    state.counters["scan_hits"] = double(scanned);
}
BENCHMARK(BM_AutoCodingSearch)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("regex")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The open project's store: its working copy, which every autosave writes.
QString autoCodingBenchStorePath(VKTProjectController &controller)
{
    auto *record = dynamic_cast<VKTProject *>(Platform::ObjectStoreConvenience::findFirst(
        *controller.managedObjectContext(), VKTProject::entityName()));
    if (!record)
        return {};
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    return resources
        .projectWorkingCopyStoreURLForUUID(record->projectProxyUUID(),
                                           resources.applicationDataURL())
        .toLocalFile();
}

QString autoCodingBenchTable(const QString &entityName)
{
    return u"T_"_s
        + VKTProjectModel::currentManagedObjectModel()
              .entityNamed(entityName)
              ->rootEntity()
              ->name();
}

qint64 autoCodingBenchScalar(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// A synced copy of the store as it is now, with the largest row IDs of \a tables in it.
struct AutoCodingBenchBefore
{
    QString copy;
    QList<qint64> largest;
};

bool autoCodingBenchCopyBefore(const QString &store, const QString &copy, const QStringList &tables,
                               AutoCodingBenchBefore &before)
{
    QFile::remove(copy);
    if (!BenchRawStore::copyFileSynced(store, copy))
        return false;
    sqlite3 *db = BenchRawStore::openRaw(copy);
    if (!db)
        return false;
    before.copy = copy;
    before.largest.clear();
    for (const QString &table : tables)
        before.largest.append(autoCodingBenchScalar(
            db, u"SELECT coalesce(max(rowid), 0) FROM \"%1\""_s.arg(table).toUtf8()));
    sqlite3_close(db);
    return true;
}

// The rows of \a tables the saved \a store gained since \a before, inserted into the copy one
// prepared statement each in one committed transaction: the time of the transaction (-1 when
// it failed), the rows in \a rows. With \a otherRows, the rows of the other tables that differ
// between the copy and the store (counted before the inserts).
qint64 autoCodingBenchRawInserts(const QString &store, const AutoCodingBenchBefore &before,
                                 const QStringList &tables, qint64 *rows, qint64 *otherRows)
{
    sqlite3 *db = BenchRawStore::openRaw(before.copy);
    if (!db)
        return -1;
    const QByteArray attach
        = "ATTACH DATABASE '" + store.toUtf8().replace("'", "''") + "' AS saved";
    bool ok = sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    *rows = 0;
    QList<qint64> counts;
    for (qsizetype i = 0; ok && i < tables.size(); ++i) {
        const QByteArray sql = u"CREATE TEMP TABLE new%1 AS SELECT * FROM saved.\"%2\" WHERE rowid "
                               "> %3 ORDER BY rowid"_s.arg(i)
                                   .arg(tables.at(i))
                                   .arg(before.largest.at(i))
                                   .toUtf8();
        ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        counts.append(
            autoCodingBenchScalar(db, u"SELECT count(*) FROM temp.new%1"_s.arg(i).toUtf8()));
        *rows += counts.last();
    }
    if (ok && otherRows) {
        *otherRows = 0;
        sqlite3_stmt *names = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT "
                           "LIKE 'sqlite_%'",
                           -1, &names, nullptr);
        QStringList all;
        while (sqlite3_step(names) == SQLITE_ROW)
            all << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 0)));
        sqlite3_finalize(names);
        for (const QString &table : std::as_const(all)) {
            if (tables.contains(table))
                continue;
            const qint64 changed = autoCodingBenchScalar(
                db,
                u"SELECT (SELECT count(*) FROM (SELECT * FROM saved.\"%1\" EXCEPT SELECT * FROM "
                "main.\"%1\")) + (SELECT count(*) FROM (SELECT * FROM main.\"%1\" EXCEPT SELECT * "
                "FROM saved.\"%1\"))"_s.arg(table)
                    .toUtf8());
            if (changed > 0) {
                *otherRows += changed;
                fprintf(stderr, "  the save also changed %lld row(s) of %s\n",
                        static_cast<long long>(changed), qPrintable(table));
            }
        }
    }
    ok = ok && sqlite3_exec(db, "DETACH DATABASE saved", nullptr, nullptr, nullptr) == SQLITE_OK;
    QList<sqlite3_stmt *> inserts;
    for (qsizetype i = 0; ok && i < tables.size(); ++i) {
        sqlite3_stmt *insert = nullptr;
        const QByteArray sql
            = u"INSERT INTO main.\"%1\" SELECT * FROM temp.new%2 WHERE rowid = ?1"_s
                  .arg(tables.at(i))
                  .arg(i)
                  .toUtf8();
        ok = sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) == SQLITE_OK;
        inserts.append(insert);
    }
    QElapsedTimer timer;
    timer.start();
    ok = ok && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (qsizetype i = 0; ok && i < inserts.size(); ++i) {
        for (qint64 row = 1; ok && row <= counts.at(i); ++row) {
            sqlite3_bind_int64(inserts.at(i), 1, row);
            ok = sqlite3_step(inserts.at(i)) == SQLITE_DONE && sqlite3_changes(db) == 1;
            sqlite3_reset(inserts.at(i));
        }
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const qint64 elapsed = timer.nsecsElapsed();
    for (sqlite3_stmt *insert : std::as_const(inserts))
        sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok ? elapsed : -1;
}

// The work the raw rows leave out: every quotation's text, read from its document's lookup
// table in fresh private children of the project's and the library's contexts, as the coding
// action reads it.
double autoCodingBenchTextMs(const std::shared_ptr<VKTManagedObjectContext> &main,
                             const std::shared_ptr<Platform::ManagedObjectContext> &library,
                             const VKTAutoCodingResults &results, qint64 *characters)
{
    QElapsedTimer timer;
    timer.start();
    const auto makeChild = [](const std::shared_ptr<Platform::ManagedObjectContext> &parent) {
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(parent);
        child->performAndWait([&] { child->setUndoManager(nullptr); });
        return child;
    };
    QUrl dataURL;
    library->performAndWait([&] { dataURL = VKTModel::dataURL(library.get()); });
    const auto libraryChild = makeChild(library);
    libraryChild->performAndWait([&] { VKTModel::setDataURL(libraryChild.get(), dataURL); });
    const auto child = makeChild(main);
    child->performAndWait(
        [&] { VKTModel::setLibraryManagedObjectContext(child.get(), libraryChild); });
    *characters = 0;
    libraryChild->performAndWait([&] {
        child->performAndWait([&] {
            for (const VKTAutoCodingResult &result : results) {
                auto *document = dynamic_cast<VKTDocument *>(
                    child->existingObjectWithID(result.document->objectID()));
                if (!document)
                    continue;
                for (const auto &locator : result.locators)
                    *characters
                        += VKTDocumentView::textContentForLocator(document, locator.get()).size();
            }
            VKTModel::stopObservationsIfNecessary(child.get());
            VKTModel::stopObservationsIfNecessary(libraryChild.get());
        });
    });
    return timer.nsecsElapsed() / 1e6;
}

void BM_AutoCodingCodeAll(benchmark::State &state)
{
    AutoCodingBenchProject *project = autoCodingBenchProject();
    if (!project) {
        state.SkipWithError("no project");
        return;
    }
    const std::shared_ptr<VKTProjectController> controller = project->controller;
    const std::shared_ptr<VKTManagedObjectContext> main = controller->managedObjectContext();
    if (VKTRelation::createDefaultRelationsForManagedObjectContext(main.get()))
        main->save();
    // A code of the project's own (its name is what the action codes with).
    auto *code = dynamic_cast<VKTTag *>(
        Platform::ObjectStoreConvenience::findFirst(*main, VKTTag::entityName()));
    if (!code) {
        state.SkipWithError("no code");
        return;
    }
    VKTAutoCodingSession::Hooks hooks;
    hooks.performAction = [controller](const VKTActionPtr &action, const Platform::Object *) {
        return VKTActions::performAction(controller, action);
    };
    VKTAutoCodingSession session(main,
                                 std::make_shared<VKTAutoCodingWorkerSearcher>(
                                     std::make_shared<VKTSearchWorker>(controller)),
                                 hooks);
    const QString word = QString::fromUtf8(BenchZipfWords::wordOfRank(int(state.range(0))));
    session.setSearchString(word);
    session.setUseGrep(false);
    session.setScopeType(VKTAutoCodingScopeTypeAllDocuments);
    session.setExtendType(VKTAutoCodingExtendTypeSentence);
    session.setTag(code);
    {
        QEventLoop loop;
        bool done = false;
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        session.updateLocators([&] {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        if (!done || !session.results()) {
            state.SkipWithError("the search did not report");
            return;
        }
    }
    qint64 hits = 0;
    for (const VKTAutoCodingResult &result : *session.results())
        hits += result.locators.size();
    const QString store = autoCodingBenchStorePath(*controller);
    const QStringList tables { autoCodingBenchTable(VKTQuotation::entityName()),
                               autoCodingBenchTable(VKTTagQuotationLink::entityName()) };
    QTemporaryDir scratch(QDir::tempPath() + u"/codingtools-bench-raw-XXXXXX"_s);
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    const auto library = std::static_pointer_cast<Platform::ManagedObjectContext>(
        project->library->managedObjectContext());
    double total = 0;
    double limit = 0;
    double text = 0;
    qint64 characters = 0;
    double undo = 0;
    double firstMs = 0;
    qint64 rows = 0;
    qint64 otherRows = 0;
    qint64 links = 0;
    qint64 quotations = 0;
    int runs = 0;
    for (auto _ : state) {
        AutoCodingBenchBefore before;
        if (!autoCodingBenchCopyBefore(store, scratch.filePath(u"before.sqlite"_s), tables,
                                       before)) {
            state.SkipWithError("the store could not be copied");
            return;
        }
        const qint64 linksBefore
            = Platform::ObjectStoreConvenience::countOf(*main, VKTTagQuotationLink::entityName());
        const qint64 quotationsBefore
            = Platform::ObjectStoreConvenience::countOf(*main, VKTQuotation::entityName());
        QElapsedTimer timer;
        timer.start();
        session.codeAll(nullptr);
        const double codeAllMs = timer.nsecsElapsed() / 1e6;
        if (runs == 0)
            firstMs = codeAllMs;
        total += codeAllMs;
        links = Platform::ObjectStoreConvenience::countOf(*main, VKTTagQuotationLink::entityName())
            - linksBefore;
        // A hit at the place of a quotation of the layer codes that quotation, as in the editor.
        quotations = Platform::ObjectStoreConvenience::countOf(*main, VKTQuotation::entityName())
            - quotationsBefore;
        if (links != hits) {
            state.SkipWithError("Code All did not code every hit");
            return;
        }
        const qint64 raw = autoCodingBenchRawInserts(store, before, tables, &rows,
                                                     runs == 0 ? &otherRows : nullptr);
        if (raw < 0) {
            state.SkipWithError("the raw inserts failed");
            return;
        }
        // The limit inserts what the save wrote: a link a hit and the new quotations, no fewer.
        if (quotations > links || rows != links + quotations) {
            state.SkipWithError("the saved store did not gain the coding's quotations and links");
            return;
        }
        limit += raw / 1e6;
        text += autoCodingBenchTextMs(main, library, *session.results(), &characters);
        timer.restart();
        controller->undoManager()->undo();
        main->processPendingChanges();
        main->save();
        undo += timer.nsecsElapsed() / 1e6;
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        ++runs;
    }
    state.SetLabel(QString(u"\""_s + word + u"\""_s).toStdString());
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["goal_ratio"] = 4;
    state.counters["text_ms"] = text / runs;
    state.counters["ratio_with_text"] = limit + text > 0 ? total / (limit + text) : 0;
    state.counters["text_characters"] = double(characters);
    state.counters["undo_ms"] = undo / runs;
    // The first run follows the search, whose decoded tables it shares; the undo between the
    // runs changes the main context, so the later ones decode the tables again.
    state.counters["first_ms"] = firstMs;
    state.counters["hits"] = double(hits);
    state.counters["documents"] = double(session.results()->size());
    state.counters["links"] = double(links);
    state.counters["quotations"] = double(quotations);
    state.counters["raw_rows"] = double(rows);
    state.counters["other_rows"] = double(otherRows);
}
BENCHMARK(BM_AutoCodingCodeAll)
    ->Arg(1440)
    ->Arg(50)
    ->ArgName("rank")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Auto coding's Next in a displayed project: the research-scale project with its contents opened
// with its windows, the auto-coding window shown over the project window, its search of the word
// of T1 over all documents widened to sentences run once. Each step is a Next from the last hit of
// one document to the first hit of the next, timed until the project window's editor of that
// document has its text, selects the hit and is painted. The limit, from the same state (the
// previous document's editor in front): the project controller's own open of the same document
// at the same range, to the same end. The two run in turns, each first every other step; the
// editor either made is closed again before the other. Goal: the counter "ratio" at most 1.5,
// "ms" under 100.
struct AutoCodingNextHit
{
    VKTDocument *document = nullptr;
    VKTLocatorPtr locator;
};

// The editor of \a document in \a window once it shows its text with \a locator's range selected.
VKTTextDocumentEditorArea *autoCodingNextShown(VKTProjectWindowController *window,
                                               const AutoCodingNextHit &hit)
{
    auto *editor = qobject_cast<VKTTextDocumentEditorArea *>(window->areaForDocument(hit.document));
    if (!editor || !editor->hasLoadedText() || !editor->textView())
        return nullptr;
    const std::optional<VKTNaturalRange> range = editor->naturalRangeForLocator(hit.locator.get());
    return range && editor->textView()->selectedRange() == *range ? editor : nullptr;
}

// Waits until the hit shows, then paints the project window; answers the nanoseconds from
// \a timer's start, or -1 when it did not show.
qint64 autoCodingNextWaitShown(VKTProjectWindowController *window, const AutoCodingNextHit &hit,
                               const QElapsedTimer &timer)
{
    if (!benchPumpUntil([&] { return autoCodingNextShown(window, hit) != nullptr; }, 30000))
        return -1;
    window->window()->repaint();
    return timer.nsecsElapsed();
}

// Closes the editor of \a document in \a window, and waits until it went.
void autoCodingNextClose(VKTProjectWindowController *window, VKTDocument *document)
{
    QPointer<VKTArea> editor = window->areaForDocument(document);
    if (!editor)
        return;
    if (auto *tabs = qobject_cast<VKTTabArea *>(editor->parentArea()))
        tabs->closeArea(editor);
    benchPumpUntil([&] { return editor.isNull(); }, 10000);
    QCoreApplication::processEvents();
}

void BM_AutoCodingNext(benchmark::State &state)
{
    // One project at a time.
    autoCodingBenchProjectHeld.reset();
    VKTWindowedProjectController::install();
    VKTProjectWindowController::install();
    VKTEditorsUI::install();
    BenchHeadlessProject project(
        u"autocoding-next-bench"_s, u"Research"_s,
        [](Platform::ManagedObjectContext &context) {
            fillBenchResearchProjectRecord(context, BenchContentsWords::Zipf);
            context.processPendingChanges();
            VKTProjectLibraryController::sharedProjectLibraryController()->save();
        },
        VKTProjectControllerOptionSkipPassword);
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(project.controller.get());
    if (!windowed) {
        state.SkipWithError("the project did not open with its windows");
        return;
    }
    const std::shared_ptr<VKTManagedObjectContext> main
        = project.controller->managedObjectContext();
    project.controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    project.controller->makeWindowControllers();
    VKTProjectWindowController *window = nullptr;
    for (VKTWindowController *each : windowed->windowControllers()) {
        each->showWindow(nullptr);
        if (!window)
            window = dynamic_cast<VKTProjectWindowController *>(each);
    }
    if (!window) {
        state.SkipWithError("no project window");
        return;
    }
    QCoreApplication::processEvents();
    (void)window->window()->grab();

    auto autoCoding = std::make_unique<VKTAutoCodingWindowController>();
    autoCoding->setProjectController(project.controller);
    autoCoding->setManagedObjectContext(main);
    autoCoding->showWindow(nullptr);
    VKTAutoCodingSession *session = autoCoding->session();
    if (!session) {
        state.SkipWithError("the auto-coding window did not load");
        return;
    }
    session->setSearchString(autoCodingBenchWord());
    session->setUseGrep(false);
    session->setScopeType(VKTAutoCodingScopeTypeAllDocuments);
    session->setExtendType(VKTAutoCodingExtendTypeSentence);
    {
        bool done = false;
        session->updateLocators([&] { done = true; });
        if (!benchPumpUntil([&] { return done; }, 300000) || !session->results()
            || session->results()->size() < 2) {
            state.SkipWithError("the search did not report");
            return;
        }
    }
    const VKTAutoCodingResults results = *session->results();
    const auto hitOf = [&](qsizetype result, qsizetype at) {
        return AutoCodingNextHit { results[result].document.get(), results[result].locators[at] };
    };
    // The first hit shown, the cursor then on to the first document's last hit.
    autoCoding->next(nullptr);
    QElapsedTimer untimed;
    untimed.start();
    if (autoCodingNextWaitShown(window, hitOf(0, 0), untimed) < 0) {
        state.SkipWithError("the first hit did not show");
        return;
    }
    for (qsizetype at = 1; at < results[0].locators.size(); ++at)
        autoCoding->next(nullptr);
    autoCodingNextWaitShown(window, hitOf(0, results[0].locators.size() - 1), untimed);

    qint64 nextTotal = 0;
    qint64 limitTotal = 0;
    qint64 slowest = 0;
    qsizetype result = 0;
    int steps = 0;
    for (auto _ : state) {
        const qsizetype to = (result + 1) % results.size();
        const AutoCodingNextHit hit = hitOf(to, 0);
        qint64 next = -1;
        qint64 limit = -1;
        for (int turn = 0; turn < 2; ++turn) {
            const bool nextNow = (turn == 0) == (steps % 2 == 0);
            QElapsedTimer timer;
            timer.start();
            if (nextNow) {
                autoCoding->next(nullptr);
                next = autoCodingNextWaitShown(window, hit, timer);
            } else {
                windowed->openDocumentWithLocator(hit.document, hit.locator, false);
                limit = autoCodingNextWaitShown(window, hit, timer);
            }
            if ((nextNow ? next : limit) < 0)
                break;
            // Back to the previous document's editor in front.
            autoCodingNextClose(window, hit.document);
        }
        if (next < 0 || limit < 0) {
            auto *editor
                = qobject_cast<VKTTextDocumentEditorArea *>(window->areaForDocument(hit.document));
            const std::optional<VKTNaturalRange> range
                = editor ? editor->naturalRangeForLocator(hit.locator.get()) : std::nullopt;
            fprintf(stderr,
                    "step %d: Next %lld, open %lld; editor %d, text %d, range %lld+%lld, "
                    "selected %lld+%lld\n",
                    steps, static_cast<long long>(next), static_cast<long long>(limit),
                    editor != nullptr, editor && editor->hasLoadedText(),
                    range ? static_cast<long long>(range->location) : -1LL,
                    range ? static_cast<long long>(range->length) : -1LL,
                    editor && editor->textView()
                        ? static_cast<long long>(editor->textView()->selectedRange().location)
                        : -1LL,
                    editor && editor->textView()
                        ? static_cast<long long>(editor->textView()->selectedRange().length)
                        : -1LL);
            state.SkipWithError("a hit did not show");
            break;
        }
        state.SetIterationTime(double(next) / 1e9);
        nextTotal += next;
        limitTotal += limit;
        slowest = std::max(slowest, next);
        // On to this document's last hit, shown, the previous document's editor closed.
        const VKTDocument *previous = results[result].document.get();
        for (qsizetype at = 1; at < results[to].locators.size(); ++at)
            autoCoding->next(nullptr);
        untimed.restart();
        autoCodingNextWaitShown(window, hitOf(to, results[to].locators.size() - 1), untimed);
        autoCodingNextClose(window, const_cast<VKTDocument *>(previous));
        result = to;
        ++steps;
    }
    const double iterations = double(std::max(1, steps));
    state.counters["ms"] = double(nextTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(nextTotal) / double(limitTotal) : 0.0;
    state.counters["goal_ratio"] = 1.5;
    state.counters["goal_ms"] = 100;
    state.counters["slowest_ms"] = double(slowest) / 1e6;
    state.counters["documents"] = double(results.size());
    autoCoding->close();
    autoCoding.reset();
    QList<QPointer<VKTWindowController>> windows;
    for (VKTWindowController *each : windowed->windowControllers())
        windows.append(each);
    project.controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    project.controller->closeImmediately();
    project.controller.reset();
    for (const QPointer<VKTWindowController> &each : std::as_const(windows))
        delete each.data();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_AutoCodingNext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

constexpr int focusGroupsBenchTranscripts = 200;
constexpr qsizetype focusGroupsBenchCharacters = 50'000;

// Transcript \a index in QHTML2 markup with element IDs: turns of 100 to 900 characters of
// seeded words, each "Name: " and its words in a paragraph of its own; \a turns counts them.
QString focusGroupsBenchHTML(int index, int *turns)
{
    static const char *const speakers[]
        = { "Moderator", "Anna", "Ben", "Chloe", "David", "Eva", "Farid", "Greta" };
    static const char *const words[]
        = { "we",   "think", "that", "the",  "group",  "said", "really", "about", "time",
            "work", "home",  "not",  "sure", "people", "like", "money",  "and",   "maybe" };
    std::mt19937 random(quint32(7919 * (index + 1)));
    QString body;
    qsizetype characters = 0;
    int id = 1;
    *turns = 0;
    while (characters < focusGroupsBenchCharacters) {
        QString turn = QString::fromLatin1(speakers[random() % 8]) + u": "_s;
        const qsizetype length = 100 + qsizetype(random() % 801);
        while (turn.size() < length) {
            turn += QString::fromLatin1(words[random() % std::size(words)]);
            turn += random() % 9 == 0 ? u". "_s : u" "_s;
        }
        characters += turn.size() + 1;
        body += u"<p id=\"%1\"><span id=\"%2\">%3</span></p>"_s.arg(id).arg(id + 1).arg(turn);
        id += 2;
        ++*turns;
    }
    return u"<html><body>%1</body></html>"_s.arg(body);
}

class FocusGroupsBenchProject : public BenchHeadlessProject
{
public:
    FocusGroupsBenchProject()
        : BenchHeadlessProject(u"focus-groups-coding-bench"_s, u"Focus Groups"_s,
                               [this](Platform::ManagedObjectContext &context) { fill(context); })
    {
        library->save();
    }

    // Set while the base class fills the store, before this class's members are made.
    static inline int turns = 0;

private:
    void fill(Platform::ManagedObjectContext &context)
    {
        Platform::ManagedObjectContext *libraryContext = library->managedObjectContext().get();
        VKTRelation::createDefaultRelationsForManagedObjectContext(&context);
        turns = 0;
        auto *project = dynamic_cast<VKTProject *>(Platform::ObjectStoreConvenience::findFirst(
            context, VKTProject::entityName(), {}, {}, nullptr));
        for (int d = 0; d < focusGroupsBenchTranscripts; ++d) {
            int documentTurns = 0;
            const QString html = focusGroupsBenchHTML(d, &documentTurns);
            turns += documentTurns;
            const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
            const auto table = VKTHTMLLookupTable::tableWithLUTData(
                VKTLookupTablePageData::pageDataForDocument(*dom));
            const QByteArray tableBytes = Platform::KeyedArchiver::archivedDataWithRootObject(
                QVariant::fromValue(Platform::CodingPtr(table)), false);
            auto *document = VKTDocument::insertInManagedObjectContext(&context);
            document->setNumberValue(quint64(d + 1));
            document->setName(u"Group %1"_s.arg(d + 1));
            document->setRendererType(VKTRendererTypeText);
            document->setProject(project);
            auto *medium = VKTMedium::insertInManagedObjectContext(&context);
            medium->setName(document->name());
            medium->setContentHandle(VKTContentHandle::contentHandleWithData(
                html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, libraryContext));
            document->setMedium(medium);
            auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(&context);
            metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
            metadatum->setMedium(medium);
            metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
                tableBytes, QString(), u"public.data"_s, libraryContext));
            VKTLayer::insertInManagedObjectContext(&context)->setDocument(document);
        }
    }
};

void BM_FocusGroupsFindAndCode(benchmark::State &state)
{
    // One project at a time: the auto-coding project closes first.
    autoCodingBenchProjectHeld.reset();
    for (auto _ : state) {
        FocusGroupsBenchProject bench;
        if (!bench.controller) {
            state.SkipWithError("the project did not open");
            return;
        }
        const std::shared_ptr<VKTProjectController> controller = bench.controller;
        const std::shared_ptr<VKTManagedObjectContext> main = controller->managedObjectContext();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        QList<VKTDocument *> documents;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*main, VKTDocument::entityName()))
            documents.append(dynamic_cast<VKTDocument *>(object));
        const Platform::RegularExpression pattern
            = VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon);

        // The first run reads every table; the second, as the wizard's next search, finds them
        // in the cache the wizard hands each search.
        VKTSearchScanCache tableCache;
        QElapsedTimer timer;
        timer.start();
        const auto first = std::make_shared<VKTCreateFocusGroupsCodingAction>(documents, pattern);
        first->setSharedCache(tableCache.cacheFor(main));
        VKTActions::performAction(controller, first);
        const double firstMs = timer.nsecsElapsed() / 1e6;

        timer.restart();
        const auto find = std::make_shared<VKTCreateFocusGroupsCodingAction>(documents, pattern);
        find->setSharedCache(tableCache.cacheFor(main));
        VKTActions::performAction(controller, find);
        const double findMs = timer.nsecsElapsed() / 1e6;
        qint64 found = 0;
        if (find->coding()) {
            for (const VKTFocusGroupsSpeaker &speaker : find->coding()->speakers)
                found += speaker.hits.size();
        }
        if (!find->coding() || find->coding()->speakers.size() != 8 || found != bench.turns) {
            fprintf(stderr, "speakers %lld, hits %lld of %d turns\n",
                    find->coding() ? static_cast<long long>(find->coding()->speakers.size()) : -1LL,
                    static_cast<long long>(found), bench.turns);
            state.SkipWithError("the speakers were not found");
            return;
        }

        // The texts alone, as the finder reads them.
        timer.restart();
        QStringList texts;
        for (VKTDocument *document : std::as_const(documents))
            texts << VKTFocusGroupsCoding::searchedText(*document);
        const double fetchMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        QStringList paragraphs;
        for (const QString &text : std::as_const(texts)) {
            for (const Platform::Range &paragraph : VKTAdditions::vkt_paragraphRanges(text))
                if (paragraph.length > 0)
                    paragraphs << text.mid(paragraph.location, paragraph.length);
        }
        const double splitMs = timer.nsecsElapsed() / 1e6;
        // The limit: the pattern over each paragraph, on while the rest holds a colon.
        timer.restart();
        qint64 matches = 0;
        bool finished = true;
        for (const QString &paragraph : std::as_const(paragraphs)) {
            Platform::Error error;
            finished = pattern.enumerateMatches(
                           paragraph, Platform::Range(0, paragraph.size()),
                           [&](const Platform::RegularExpressionMatch &match) {
                               ++matches;
                               const qint64 after = match.range().location + match.range().length;
                               return QStringView(paragraph).mid(after).contains(u':');
                           },
                           &error)
                && finished;
        }
        const double regexMs = timer.nsecsElapsed() / 1e6;
        if (!finished || matches != found) {
            state.SkipWithError("the pattern alone found other matches");
            return;
        }

        // Where the finder's time goes: the finder itself in the main context (no pipeline),
        // and the code name rule over the names found.
        timer.restart();
        const std::optional<VKTFocusGroupsCoding> direct
            = VKTFocusGroupsCoding::codingWithDocuments(documents, pattern, *main);
        const double directMs = timer.nsecsElapsed() / 1e6;
        const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
            VKTResultTypeWithEntityType(VKTEntityTypeTag), main.get());
        timer.restart();
        qint64 cleaned = 0;
        for (const VKTFocusGroupsSpeaker &speaker : find->coding()->speakers)
            for (qsizetype hit = 0; hit < speaker.hits.size(); ++hit)
                cleaned += rule.cleanNameForName(speaker.name).size();
        const double cleanMs = timer.nsecsElapsed() / 1e6;
        if (!direct || cleaned == 0) {
            state.SkipWithError("the finder failed in the main context");
            return;
        }

        // The coding, beside the same rows inserted with plain SQLite.
        const QString store = autoCodingBenchStorePath(*controller);
        const QStringList tables { autoCodingBenchTable(VKTQuotation::entityName()),
                                   autoCodingBenchTable(VKTTagQuotationLink::entityName()) };
        QTemporaryDir scratch(QDir::tempPath() + u"/codingtools-bench-raw-XXXXXX"_s);
        AutoCodingBenchBefore before;
        if (!autoCodingBenchCopyBefore(store, scratch.filePath(u"before.sqlite"_s), tables,
                                       before)) {
            state.SkipWithError("the store could not be copied");
            return;
        }
        timer.restart();
        const auto code = std::make_shared<VKTCodingFocusGroupsAction>(find->coding());
        const VKTActionResultPtr result = VKTActions::performAction(controller, code);
        const double codingMs = timer.nsecsElapsed() / 1e6;
        if (!result->isSuccess() || qint64(code->numberOfCodings()) != found) {
            state.SkipWithError("the coding failed");
            return;
        }
        qint64 rows = 0;
        qint64 otherRows = 0;
        const qint64 raw = autoCodingBenchRawInserts(store, before, tables, &rows, &otherRows);
        if (raw < 0) {
            state.SkipWithError("the raw inserts failed");
            return;
        }
        if (rows != 2 * found) {
            state.SkipWithError("the saved store did not gain a quotation and a link a turn");
            return;
        }
        const double rawMs = raw / 1e6;

        state.counters["first_find_ms"] = firstMs;
        state.counters["find_ms"] = findMs;
        state.counters["find_limit_ms"] = regexMs;
        state.counters["find_ratio"] = regexMs > 0 ? findMs / regexMs : 0;
        state.counters["find_goal_ratio"] = 1.5;
        state.counters["fetch_ms"] = fetchMs;
        state.counters["find_direct_ms"] = directMs;
        state.counters["name_rule_ms"] = cleanMs;
        state.counters["paragraphs_ms"] = splitMs;
        state.counters["find_ratio_with_fetch"]
            = regexMs + fetchMs > 0 ? findMs / (regexMs + fetchMs) : 0;
        // The finder must read each stored table (decoded and checked) and part the text into
        // paragraphs before the pattern runs; the limit is given both.
        state.counters["find_required_ms"] = regexMs + fetchMs + splitMs;
        state.counters["find_ratio_with_required"]
            = regexMs + fetchMs + splitMs > 0 ? findMs / (regexMs + fetchMs + splitMs) : 0;
        state.counters["coding_ms"] = codingMs;
        state.counters["coding_limit_ms"] = rawMs;
        state.counters["coding_ratio"] = rawMs > 0 ? codingMs / rawMs : 0;
        state.counters["coding_goal_ratio"] = 4;
        // The coding reads every document's lookup table again to place its quotations.
        state.counters["coding_ratio_with_fetch"]
            = rawMs + fetchMs > 0 ? codingMs / (rawMs + fetchMs) : 0;
        state.counters["turns"] = double(found);
        state.counters["paragraphs"] = double(paragraphs.size());
        state.counters["raw_rows"] = double(rows);
        state.counters["other_rows"] = double(otherRows);
        state.SetIterationTime((findMs + codingMs) / 1e3);
    }
}
BENCHMARK(BM_FocusGroupsFindAndCode)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Redundant codings after one coding change: 5,000 codes over 100,000 quotations (1,000
// documents of 100 at text ranges, about 30 % starting inside the one before), each coded
// with 1 to 3 of ten codes of its document's own, so that overlapping quotations often share one.
constexpr int redundantBenchDocuments = 1000;
constexpr int redundantBenchQuotations = 100;
constexpr int redundantBenchCodes = 5000;
constexpr int redundantBenchCodesPerDocument = 10;

struct RedundantBenchRange
{
    qint64 quotation, document, start, end;
};

struct RedundantBenchFilled
{
    QList<VKTTag *> tags;
    QList<VKTQuotation *> quotations;
};

// The codes, documents, quotations and codings of the benchmark, in \a context; each
// quotation's codes (indexes of the codes) in \a codes.
RedundantBenchFilled redundantBenchFill(Platform::ManagedObjectContext *context,
                                        std::vector<QList<int>> *codes)
{
    RedundantBenchFilled filled;
    QRandomGenerator generator(17);
    auto *project = dynamic_cast<VKTProject *>(
        Platform::ObjectStoreConvenience::findFirst(*context, VKTProject::entityName()));
    for (int c = 0; c < redundantBenchCodes; ++c) {
        auto *tag = VKTTag::insertInManagedObjectContext(context);
        tag->setName(u"Code %1"_s.arg(c));
        if (project)
            tag->setProject(project);
        filled.tags.append(tag);
    }
    quint64 number = 0;
    for (int d = 0; d < redundantBenchDocuments; ++d) {
        auto *document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(quint64(d + 1));
        document->setName(u"Document %1"_s.arg(d + 1));
        if (project)
            document->setProject(project);
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        qint64 position = 0;
        qint64 previousEnd = 0;
        for (int q = 0; q < redundantBenchQuotations; ++q) {
            const qint64 length = 20 + generator.bounded(400);
            const qint64 start = (q > 0 && generator.bounded(10) < 3)
                ? previousEnd - 1 - generator.bounded(qint64(10))
                : position + 1 + generator.bounded(200);
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(++number);
            const VKTTextLocator locator(VKTNaturalRangeMake(quint64(start), quint64(length)));
            quotation->setLocatorObject(&locator);
            filled.quotations.append(quotation);
            previousEnd = start + length;
            position = std::max(position, previousEnd);
            QList<int> chosen;
            const int count = 1 + generator.bounded(3);
            while (chosen.size() < count) {
                const int c = (d * 5 + generator.bounded(redundantBenchCodesPerDocument))
                    % redundantBenchCodes;
                if (!chosen.contains(c))
                    chosen.append(c);
            }
            for (const int c : std::as_const(chosen)) {
                auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context);
                coding->setSource(filled.tags.at(c));
                coding->setTarget(quotation);
            }
            if (codes)
                codes->push_back(chosen);
        }
    }
    return filled;
}

struct RedundantBenchProject
{
    BenchProjectStores stores;
    std::vector<RedundantBenchRange> ranges;
    std::vector<QList<int>> codes;
    QList<Platform::ObjectID> tagIDs;
    QList<Platform::ObjectID> quotationIDs;
    bool ready = false;

    RedundantBenchProject()
    {
        if (!stores.open())
            return;
        VKTManagedObjectContext *context = stores.project.get();
        const RedundantBenchFilled filled = redundantBenchFill(context, &codes);
        Platform::Error error;
        if (!context->save(&error)) {
            fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription()));
            return;
        }
        for (VKTTag *tag : filled.tags)
            tagIDs.append(tag->objectID());
        for (qsizetype i = 0; i < filled.quotations.size(); ++i) {
            VKTQuotation *quotation = filled.quotations.at(i);
            quotationIDs.append(quotation->objectID());
            const VKTLocatorPtr locator = quotation->locatorObject();
            const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
            if (!text)
                return;
            const VKTNaturalRange range = text->naturalRange();
            ranges.push_back({ quotation->objectID().key(),
                               quotation->layer()->document()->objectID().key(),
                               qint64(range.location), qint64(range.location + range.length) });
        }
        ready = true;
    }

    QString storePath() const { return stores.folder.filePath(u"Project.sqlite"_s); }
};

qint64 redundantBenchPairs(const VKTRedundantCodingsMap &map)
{
    qint64 pairs = 0;
    for (const VKTRedundantCodingsMap::RedundantCodings &codings : map.redundantCodingsByTags())
        pairs += codings.size();
    return pairs;
}

// The limit on a copy of the store: the quotations' ranges and the codings as integer tables,
// the ranges of each document self-joined on overlap (each pair once), joined with the codings
// of both sides on the same code and counted by code. Nanoseconds, or -1; the pairs in \a pairs.
// \a decodeMs gets the time of what the limit leaves out: every quotation's stored locator read
// from the copy and decoded.
qint64 redundantBenchRawPairs(const RedundantBenchProject &project, const QString &copy,
                              qint64 *pairs, qint64 *codesWithPairs, double *decodeMs)
{
    QFile::remove(copy);
    if (!BenchRawStore::copyFileSynced(project.storePath(), copy))
        return -1;
    sqlite3 *db = BenchRawStore::openRaw(copy);
    if (!db)
        return -1;
    const BenchRawStore::RawTable link
        = BenchRawStore::rawTable(db, VKTTagQuotationLink::entityName());
    const QString source = BenchRawStore::rawColumnNamed(link, u"source"_s);
    const QString target = BenchRawStore::rawColumnNamed(link, u"target"_s);
    qint64 longest = 0;
    for (const RedundantBenchRange &range : project.ranges)
        longest = std::max(longest, range.end - range.start);

    QElapsedTimer timer;
    timer.start();
    bool ok = sqlite3_exec(db,
                           "CREATE TEMP TABLE R(q INTEGER PRIMARY KEY, doc INTEGER, s INTEGER, "
                           "e INTEGER); BEGIN",
                           nullptr, nullptr, nullptr)
        == SQLITE_OK;
    sqlite3_stmt *insert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db, "INSERT INTO R VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr)
            == SQLITE_OK;
    for (const RedundantBenchRange &range : project.ranges) {
        if (!ok)
            break;
        sqlite3_bind_int64(insert, 1, range.quotation);
        sqlite3_bind_int64(insert, 2, range.document);
        sqlite3_bind_int64(insert, 3, range.start);
        sqlite3_bind_int64(insert, 4, range.end);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The codings as integer (quotation, code) rows, each once: the link columns' declared types
    // keep SQLite from searching an index of them by a quotation's integer key.
    const QByteArray codings
        = u"COMMIT; CREATE INDEX temp.R_doc ON R(doc, s); "
          "CREATE TEMP TABLE C(q INTEGER, code INTEGER); "
          "INSERT INTO C SELECT DISTINCT CAST(\"%2\" AS INTEGER), CAST(\"%3\" AS INTEGER) FROM "
          "\"%1\" WHERE \"%2\" IS NOT NULL AND \"%3\" IS NOT NULL; "
          "CREATE INDEX temp.C_q ON C(q, code)"_s.arg(link.name, target, source)
              .toUtf8();
    ok = ok && sqlite3_exec(db, codings.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // rb starts at or after ra and before ra ends (equal starts ordered by key): each
    // overlapping pair once. The start's lower bound lets the (doc, s) index bound the run.
    const QByteArray byCode
        = "SELECT ca.code, count(*) FROM R ra CROSS JOIN R rb ON rb.doc = ra.doc "
          "AND rb.s >= ra.s AND rb.s < ra.e AND rb.s > ra.s - ?1 AND (rb.s > ra.s OR rb.q > ra.q) "
          "CROSS JOIN C ca ON ca.q = ra.q CROSS JOIN C cb ON cb.q = rb.q AND cb.code = ca.code "
          "GROUP BY ca.code";
    sqlite3_stmt *statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, byCode.constData(), -1, &statement, nullptr) == SQLITE_OK;
    *pairs = 0;
    *codesWithPairs = 0;
    if (ok) {
        sqlite3_bind_int64(statement, 1, longest);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            *pairs += sqlite3_column_int64(statement, 1);
            ++*codesWithPairs;
        }
    } else {
        fprintf(stderr, "limit query failed: %s\n", sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    const qint64 elapsed = timer.nsecsElapsed();

    qint64 decoded = 0;
    *decodeMs = BenchRawStore::rawDecodeQuotationLocators(db, &decoded);
    sqlite3_close(db);
    QFile::remove(copy);
    if (decoded != qint64(project.ranges.size()))
        return -1;
    return ok ? elapsed : -1;
}

std::unique_ptr<RedundantBenchProject> redundantBenchProjectHeld;

RedundantBenchProject *redundantBenchProject()
{
    if (!redundantBenchProjectHeld)
        redundantBenchProjectHeld = std::make_unique<RedundantBenchProject>();
    return redundantBenchProjectHeld->ready ? redundantBenchProjectHeld.get() : nullptr;
}

// A coding that makes one more pair: the first quotation that overlaps the one after it gets a
// code of that one's that it lacks. Its indexes and the code in \a quotation and \a code.
bool redundantBenchChange(const RedundantBenchProject &project, qsizetype *quotation, int *code)
{
    for (std::size_t i = 0; i + 1 < project.ranges.size(); ++i) {
        const RedundantBenchRange &a = project.ranges[i];
        const RedundantBenchRange &b = project.ranges[i + 1];
        if (a.document != b.document || b.start >= a.end || b.end <= a.start)
            continue;
        for (const int c : project.codes[i + 1]) {
            if (!project.codes[i].contains(c)) {
                *quotation = qsizetype(i);
                *code = c;
                return true;
            }
        }
    }
    return false;
}

// T4: one coding added (or removed again) and saved, then the redundant-codings map rebuilt for
// all codes from the stored state in the same context, as the query pass after each save does
// ("ms": the map with the co-occurrence map it reads; the save apart, "save_ms"). Limit: plain
// SQLite on a copy of the store after the same save: the quotations' ranges and the codings as
// integer tables, the ranges self-joined on overlap per document and joined with the codings of
// both sides on the same code, counted by code; the pairs and the codes with pairs must equal the
// map's. The limit is given the ranges: "decode_ms" reads and decodes every stored locator, which
// the format requires, and "ratio_with_decode" divides by both. Stages: "link_fetch_ms",
// "quotation_fetch_ms" (the two maps' largest fetches), "cooccurrence_map_ms" (the co-occurrence
// map alone in a fresh context). Goal: ratio ≤ 2.
void BM_RedundantCodingsAfterOneChange(benchmark::State &state)
{
    // One project at a time.
    autoCodingBenchProjectHeld.reset();
    RedundantBenchProject *project = redundantBenchProject();
    if (!project) {
        state.SkipWithError("the project could not be made");
        return;
    }
    VKTManagedObjectContext *context = project->stores.project.get();
    qsizetype changed = -1;
    int code = -1;
    if (!redundantBenchChange(*project, &changed, &code)) {
        state.SkipWithError("no coding to change");
        return;
    }
    // Warm: the map once, as a window that has shown the list.
    qint64 pairs = redundantBenchPairs(*VKTRedundantCodingsMap::redundantCodingsMap(context));
    const qint64 pairsBefore = pairs;
    QTemporaryDir scratch(QDir::tempPath() + u"/codingtools-bench-redundant-XXXXXX"_s);
    Platform::ObjectID added;
    double total = 0;
    double cooccurrence = 0;
    double linkFetch = 0;
    double quotationFetch = 0;
    double save = 0;
    double limit = 0;
    double decode = 0;
    qint64 limitPairs = 0;
    qint64 codesWithPairs = 0;
    qint64 mapCodesWithPairs = 0;
    int runs = 0;
    for (auto _ : state) {
        // The change: the coding added, or removed again.
        QElapsedTimer timer;
        timer.start();
        if (added.isNull()) {
            auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context);
            coding->setSource(
                dynamic_cast<VKTTag *>(context->existingObjectWithID(project->tagIDs.at(code))));
            coding->setTarget(dynamic_cast<VKTQuotation *>(
                context->existingObjectWithID(project->quotationIDs.at(changed))));
            context->processPendingChanges();
            if (!context->obtainPermanentIDs({ coding })) {
                state.SkipWithError("no permanent ID");
                return;
            }
            added = coding->objectID();
        } else {
            context->deleteObject(context->existingObjectWithID(added));
            added = Platform::ObjectID();
        }
        Platform::Error error;
        if (!context->save(&error)) {
            state.SkipWithError("the change could not be saved");
            return;
        }
        save += timer.nsecsElapsed() / 1e6;

        // The map rebuilt for all codes after the save, with the co-occurrence map it reads.
        timer.restart();
        const std::shared_ptr<VKTRedundantCodingsMap> map
            = VKTRedundantCodingsMap::redundantCodingsMap(context);
        total += timer.nsecsElapsed() / 1e6;
        pairs = redundantBenchPairs(*map);
        mapCodesWithPairs = 0;
        for (const VKTRedundantCodingsMap::RedundantCodings &codings :
             map->redundantCodingsByTags())
            mapCodesWithPairs += codings.isEmpty() ? 0 : 1;
        if (pairs != pairsBefore + (added.isNull() ? 0 : 1)) {
            fprintf(stderr, "pairs %lld, before the change %lld\n", static_cast<long long>(pairs),
                    static_cast<long long>(pairsBefore));
            state.SkipWithError("the map did not follow the change");
            return;
        }
        // Stages: the codings' and the quotations' rows as the two maps fetch them.
        const auto fetchMs = [&](const QString &entity, const QStringList &properties) {
            Platform::FetchRequest request(entity);
            request.includesPendingChanges = false;
            request.propertiesToFetch = properties;
            timer.restart();
            const auto rows = context->fetchDictionaries(request);
            return rows ? timer.nsecsElapsed() / 1e6 : -1.0;
        };
        linkFetch += fetchMs(VKTTagQuotationLink::entityName(), { u"source"_s, u"target"_s });
        quotationFetch += fetchMs(VKTQuotation::entityName(), { u"locator"_s, u"layer"_s });
        // Its share: the co-occurrence map alone, in a fresh context over the same store.
        {
            const auto fresh = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            fresh->setPersistentStoreCoordinator(project->stores.projectCoordinator);
            timer.restart();
            const VKTQuotationQuotationRelationMap cooccurring(fresh.get());
            cooccurrence += timer.nsecsElapsed() / 1e6;
        }

        double decodeHere = 0;
        const qint64 raw = redundantBenchRawPairs(*project, scratch.filePath(u"copy.sqlite"_s),
                                                  &limitPairs, &codesWithPairs, &decodeHere);
        if (raw < 0) {
            state.SkipWithError("the limit could not be computed");
            return;
        }
        if (limitPairs != pairs || codesWithPairs != mapCodesWithPairs) {
            fprintf(stderr, "map %lld pairs of %lld codes, limit %lld of %lld\n",
                    static_cast<long long>(pairs), static_cast<long long>(mapCodesWithPairs),
                    static_cast<long long>(limitPairs), static_cast<long long>(codesWithPairs));
            state.SkipWithError("the limit found other pairs");
            return;
        }
        limit += raw / 1e6;
        decode += decodeHere;
        ++runs;
    }
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["goal_ratio"] = 2;
    state.counters["decode_ms"] = decode / runs;
    state.counters["ratio_with_decode"] = limit + decode > 0 ? total / (limit + decode) : 0;
    state.counters["cooccurrence_map_ms"] = cooccurrence / runs;
    state.counters["link_fetch_ms"] = linkFetch / runs;
    state.counters["quotation_fetch_ms"] = quotationFetch / runs;
    state.counters["save_ms"] = save / runs;
    state.counters["pairs"] = double(pairs);
    state.counters["codes_with_pairs"] = double(mapCodesWithPairs);
    state.counters["quotations"] = double(project->ranges.size());
}
BENCHMARK(BM_RedundantCodingsAfterOneChange)->Unit(benchmark::kMillisecond)->Iterations(4);

// Turns the event loop until \a condition holds or \a milliseconds have passed; answers whether it
// holds.
bool codingToolsBenchPumpUntil(const std::function<bool()> &condition, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Counts the paint events of the widgets of one window.
class BenchPaintCounter : public QObject
{
public:
    explicit BenchPaintCounter(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~BenchPaintCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;

    // Turns the event loop until the window painted again (at most 10 s); answers whether it
    // did.
    bool waitForPaint()
    {
        const int before = paints;
        QDeadlineTimer deadline(10000);
        while (paints == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return paints > before;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && widget->window() == m_window)
                ++paints;
        return false;
    }

private:
    QWidget *m_window;
};

constexpr int splitBenchQuotations = 10'000;

// The split table of a code on 10,000 quotations of one document, with two new codes, shown in
// a window of 700 × 500 points, offscreen: a tick in a visible row from the call until the
// window has painted it. Limit: a plain QTableView over a QStandardItemModel of the same rows
// and columns (check boxes in the tick columns, the quotations' titles), shown the same way, one
// row's check states changed until painted. Both as medians of 200 ticks. Goal: ratio ≤ 2,
// under 16 ms.
void BM_SplitTableTick(benchmark::State &state)
{
    BenchProjectStores stores;
    if (!stores.open()) {
        state.SkipWithError("no store");
        return;
    }
    VKTManagedObjectContext *context = stores.project.get();
    auto *tag = VKTTag::insertInManagedObjectContext(context);
    tag->setName(u"Trust"_s);
    auto *document = VKTDocument::insertInManagedObjectContext(context);
    document->setNumberValue(1);
    document->setName(u"Interview"_s);
    auto *layer = VKTLayer::insertInManagedObjectContext(context);
    layer->setDocument(document);
    QList<Platform::ObjectID> ids;
    for (int q = 0; q < splitBenchQuotations; ++q) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
        quotation->setLayer(layer);
        quotation->setNumberValue(quint64(q + 1));
        quotation->setName(u"Passage %1"_s.arg(q + 1));
        const VKTCodeUnitTextLocator locator(Platform::Range { q * 100, 50 });
        quotation->setLocatorObject(&locator);
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context);
        coding->setSource(tag);
        coding->setTarget(quotation);
    }
    if (!context->save()) {
        state.SkipWithError("the store could not be saved");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    for (VKTQuotation *quotation : VKTSplitTagTableArea::codedQuotations(tag))
        ids.append(quotation->objectID());
    VKTSplitTagAssignments assignments(ids);
    assignments.addTagNames({ u"Trust: early"_s, u"Trust: late"_s }, tag->name());
    auto *area = new VKTSplitTagTableArea(tag, &assignments);
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 700, 500));
    window.setContentView(host);
    window.resize(700, 500);
    host->setArea(area);
    window.show();
    BenchPaintCounter counter(&window);
    if (!counter.waitForPaint() || !area->tableView()) {
        state.SkipWithError("the table did not show");
        return;
    }
    const double openMs = timer.nsecsElapsed() / 1e6;
    VKTSplitTagTableView *table = area->tableView();
    if (table->numberOfRows() != splitBenchQuotations) {
        state.SkipWithError("the table lacks rows");
        return;
    }
    table->selectRowIndexes(Platform::IndexSet(0), false);
    counter.waitForPaint();

    // The limit: the same rows and columns in a plain table.
    QStandardItemModel model(splitBenchQuotations, 4);
    model.setHorizontalHeaderLabels(
        { tag->name(), u"Quotation"_s, u"Trust: early"_s, u"Trust: late"_s });
    const QList<VKTQuotation *> rows = area->quotations();
    for (int row = 0; row < splitBenchQuotations; ++row) {
        for (int column : { 0, 2, 3 }) {
            auto *item = new QStandardItem;
            item->setCheckable(true);
            item->setCheckState(column == 0 ? Qt::Checked : Qt::Unchecked);
            model.setItem(row, column, item);
        }
        model.setItem(row, 1, new QStandardItem(rows.at(row)->name()));
    }
    QTableView plain;
    plain.setModel(&model);
    plain.verticalHeader()->setDefaultSectionSize(16);
    plain.setAlternatingRowColors(true);
    plain.resize(700, 500);
    plain.show();
    BenchPaintCounter plainCounter(&plain);
    plainCounter.waitForPaint();

    std::vector<double> ticks;
    std::vector<double> plainTicks;
    bool on = true;
    for (auto _ : state) {
        // A row that is not selected, well inside the visible ones.
        const qint64 row = 5;
        timer.restart();
        area->selectRow(row, VKTSplitTagTickRules::FirstNewTagColumn, on);
        const bool painted = counter.waitForPaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!painted || area->valueForRow(row, VKTSplitTagTickRules::FirstNewTagColumn) != on) {
            state.SkipWithError("the tick was not painted");
            return;
        }
        ticks.push_back(ms);

        timer.restart();
        model.item(int(row), 2)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        model.item(int(row), 0)->setCheckState(on ? Qt::Unchecked : Qt::Checked);
        if (!plainCounter.waitForPaint()) {
            state.SkipWithError("the plain table did not paint");
            return;
        }
        plainTicks.push_back(timer.nsecsElapsed() / 1e6);
        on = !on;
    }
    host->setArea(nullptr);
    delete area;
    window.close();
    // Medians: a tick takes well under a millisecond, so one pass of another process's load
    // would decide a mean.
    const auto median = [](std::vector<double> times) {
        if (times.empty())
            return 0.0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const double ms = median(ticks);
    const double limit = median(plainTicks);
    state.counters["ms"] = ms;
    state.counters["slowest_ms"]
        = ticks.empty() ? 0 : *std::max_element(ticks.begin(), ticks.end());
    state.counters["limit_ms"] = limit;
    state.counters["ratio"] = limit > 0 ? ms / limit : 0;
    state.counters["goal_ratio"] = 2;
    state.counters["goal_ms"] = 16;
    state.counters["open_ms"] = openMs;
    state.counters["rows"] = double(splitBenchQuotations);
}
BENCHMARK(BM_SplitTableTick)->Unit(benchmark::kMillisecond)->Iterations(200);

// Answers every alert with its first button at once ("Keep Right Quotation" for two complex
// quotations).
class BenchAlertAnswers : public Platform::AlertPresenter
{
public:
    BenchAlertAnswers() { Platform::Alert::setPresenter(this); }
    ~BenchAlertAnswers() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &) override
    {
        return Platform::ModalResponseFirstButton;
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(alert));
    }
};

// The redundant-codings window over T4's project (5,000 codes, 100,000 quotations), opened on
// the code with the most pairs, offscreen: Merge Quotations on the first pair, from the click
// through the action, its save and the query pass after it until the list no longer holds the
// pair and the window has painted. Limit: T4's map rebuilt for all codes in the main context
// after the same save, plus a plain QTableView over a QStandardItemModel reset to the same rows
// and painted. Goal: ratio ≤ 2, under 100 ms.
void BM_RedundantListAfterMerge(benchmark::State &state)
{
    autoCodingBenchProjectHeld.reset();
    redundantBenchProjectHeld.reset();
    BenchHeadlessProject bench(
        u"redundant-window-bench"_s, u"Redundant"_s, [](Platform::ManagedObjectContext &context) {
            VKTRelation::createDefaultRelationsForManagedObjectContext(&context);
            redundantBenchFill(&context, nullptr);
        });
    if (!bench.controller) {
        state.SkipWithError("the project did not open");
        return;
    }
    const std::shared_ptr<VKTManagedObjectContext> main = bench.controller->managedObjectContext();
    bench.controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    // The code with the most pairs.
    const std::shared_ptr<VKTRedundantCodingsMap> first
        = VKTRedundantCodingsMap::redundantCodingsMap(main.get());
    Platform::ObjectID busiest;
    qsizetype most = 0;
    for (auto it = first->redundantCodingsByTags().cbegin();
         it != first->redundantCodingsByTags().cend(); ++it)
        if (it.value().size() > most) {
            most = it.value().size();
            busiest = it.key();
        }
    auto *tag = dynamic_cast<VKTTag *>(main->existingObjectWithID(busiest));
    if (!tag) {
        state.SkipWithError("no code with pairs");
        return;
    }
    BenchAlertAnswers answers;
    auto *controller = new VKTRedundantCodingsAnalyzerWindowController;
    controller->setProjectController(bench.controller);
    controller->showWindow(nullptr);
    controller->window()->resize(900, 600);
    BenchPaintCounter counter(controller->window());
    VKTRedundantCodingsTableArea *list = controller->redundantCodingsArea();
    controller->setSelectedTag(tag);
    if (!list || !codingToolsBenchPumpUntil([&] {
            controller->updateRedundantCodings();
            return list->redundantCodings().size() == most;
        })) {
        state.SkipWithError("the pairs did not show");
        return;
    }
    counter.waitForPaint();

    QStandardItemModel model;
    QTableView plain;
    plain.setModel(&model);
    plain.resize(900, 300);
    plain.show();
    BenchPaintCounter plainCounter(&plain);
    plainCounter.waitForPaint();

    double total = 0;
    double limit = 0;
    double mapTotal = 0;
    qsizetype rows = 0;
    int runs = 0;
    for (auto _ : state) {
        if (list->redundantCodings().isEmpty()) {
            state.SkipWithError("no pair left");
            return;
        }
        list->tableView()->selectRowIndexes(Platform::IndexSet(0), false);
        QCoreApplication::processEvents();
        const std::optional<VKTRedundantCoding> pair = controller->selectedRedundantCoding();
        if (!pair) {
            state.SkipWithError("no pair selected");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        controller->mergeQuotations(controller->actionArea()->centerButton());
        const bool gone = codingToolsBenchPumpUntil(
            [&] { return !list->redundantCodings().contains(*pair); }, 60000);
        const bool painted = gone && counter.waitForPaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!painted) {
            state.SkipWithError("the list did not follow the merge");
            return;
        }
        total += ms;
        rows = list->redundantCodings().size();

        // The limit: the map for all codes from the saved store, and a plain table of as many
        // rows reset and painted.
        bench.controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
        timer.restart();
        const VKTRedundantCodingsMap map(main.get());
        const double mapMs = timer.nsecsElapsed() / 1e6;
        const VKTRedundantCodingsMap::RedundantCodings codings
            = map.redundantCodingsByTagID(busiest);
        timer.restart();
        QList<QList<QStandardItem *>> items;
        items.reserve(codings.size());
        for (const VKTRedundantCoding &coding : codings)
            items.append(QList<QStandardItem *> {
                new QStandardItem(coding.quotationID1().uriRepresentation().toString()),
                new QStandardItem(coding.quotationID2().uriRepresentation().toString()) });
        model.clear();
        for (const QList<QStandardItem *> &row : std::as_const(items))
            model.appendRow(row);
        if (!plainCounter.waitForPaint()) {
            state.SkipWithError("the plain table did not paint");
            return;
        }
        mapTotal += mapMs;
        limit += mapMs + timer.nsecsElapsed() / 1e6;
        ++runs;
    }
    controller->close();
    delete controller;
    state.counters["ms"] = total / runs;
    state.counters["limit_ms"] = limit / runs;
    state.counters["ratio"] = limit > 0 ? total / limit : 0;
    state.counters["goal_ratio"] = 2;
    state.counters["goal_ms"] = 100;
    state.counters["map_ms"] = mapTotal / runs;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RedundantListAfterMerge)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + u"/codingtools-bench-home-XXXXXX"_s);
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(variable, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The text editors of the Next benchmark are web pages.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    autoCodingBenchProjectHeld.reset();
    redundantBenchProjectHeld.reset();
    benchmark::Shutdown();
    return 0;
}
