// Saving an edit of a text document of 100,000 characters with 5,000 quotations: two characters
// typed at its start, so that the save stores a new medium with its lookup table and moves every
// quotation, as one undo group; then one Undo of it. Beside it the limit the same run measures
// with plain SQLite on a copy of the store: every quotation row's locator rewritten in one
// committed transaction. The counter "ratio" is the save divided by its limit.

#include "BenchProjectStores.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTUpdateTextDocumentAction.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextTransformationLog.h"
#include "Project/VKTUndoManager.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a coded document in stores of its own, then makes the same edit three times, undoing each
// before the next begins. The undo is needed for more than its timing: every round's
// transformation log describes an insertion into the original text and would not fit a document
// already edited. In each round the saved project file is also copied and its rows rewritten
// through SQLite, which gives the limit.
constexpr int Paragraphs = 1'000; // of 100 characters each
// Five to a paragraph. The raw update also has to change exactly this many rows.
constexpr int Quotations = 5'000;

// QHTML2 markup of the paragraphs, \a prefix typed at the start of the first.
QString interviewHtml(const QString &prefix)
{
    QString html = u"<html><body>"_s;
    // 99 characters, which with the break to the next paragraph make 100 text positions.
    const QString line = u"It was a long day and we talked about the work, the town and the "
                         "people who came by in the evening."_s.left(99);
    for (int p = 0; p < Paragraphs; ++p)
        html += u"<p id=\"%1\">%2%3</p>"_s.arg(p + 1).arg(p == 0 ? prefix : QString(), line);
    return html + u"</body></html>"_s;
}

std::shared_ptr<VKTHTMLLookupTable> tableFor(const QString &html)
{
    const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
    return VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom));
}

// Every quotation row's locator and modification date rewritten in one committed transaction
// on a copy of the store. The nanoseconds of the transaction; -1 when it failed.
qint64 rawMoveQuotations(const QString &storePath, const QString &copy)
{
    // QFile::copy does not overwrite, so a copy left from before would make it fail.
    QFile::remove(copy);
    if (!QFile::copy(storePath, copy))
        return -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    // Set before the transaction, since synchronous cannot be changed inside one. The commit then
    // waits until its writes and the journal's removal are synced, and that wait is part of the
    // time.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA", nullptr, nullptr,
                 nullptr);
    // Entities that inherit share the table named after their root, hence the condition on ent in
    // the update.
    const QString table = u"T_"_s
        + VKTProjectModel::currentManagedObjectModel()
              .entityNamed(VKTQuotation::entityName())
              ->rootEntity()
              ->name();
    const QByteArray update
        = u"UPDATE \"%1\" SET a_locator = a_locator || x'00', "
          "a_modificationDate = 1.0 WHERE ent = '%2'"_s.arg(table, VKTQuotation::entityName())
              .toUtf8();
    QElapsedTimer timer;
    timer.start();
    // Each step runs only if the one before succeeded. The row count guards the figure: an update
    // that matched nothing would be quick and would otherwise pass for a limit. If COMMIT is not
    // reached, closing the connection rolls the change back.
    const bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_changes(db) == Quotations
        && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_close(db);
    QFile::remove(copy);
    return ok ? elapsed : -1;
}

void BM_TextEdit_SaveAndUndoOverFiveThousandQuotations(benchmark::State &state)
{
    BenchProjectStores stores;
    if (!stores.open()) {
        state.SkipWithError("the stores did not open");
        return;
    }
    Platform::ManagedObjectContext &context = *stores.project;
    const QString before = interviewHtml(QString());
    const QString after = interviewHtml(u"XY"_s);
    const std::shared_ptr<VKTHTMLLookupTable> beforeTable = tableFor(before);
    auto *project = VKTProject::insertInManagedObjectContext(&context);
    project->setName(u"Bench"_s);
    auto *document = VKTDocument::insertInManagedObjectContext(&context);
    document->setNumberValue(1);
    document->setName(u"Interview 1"_s);
    document->setRendererType(VKTRendererTypeText);
    document->setProject(project);
    auto *medium = VKTMedium::insertInManagedObjectContext(&context);
    medium->setName(document->name());
    medium->setContentHandle(VKTContentHandle::contentHandleWithData(
        before.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, stores.library.get()));
    document->setMedium(medium);
    auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(&context);
    metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
    metadatum->setMedium(medium);
    metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
        Platform::KeyedArchiver::archivedDataWithRootObject(
            QVariant::fromValue(Platform::CodingPtr(beforeTable)), false),
        QString(), u"public.data"_s, stores.library.get()));
    auto *layer = VKTLayer::insertInManagedObjectContext(&context);
    layer->setDocument(document);
    for (int q = 0; q < Quotations; ++q) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(&context);
        quotation->setLayer(layer);
        quotation->setNumberValue(q + 1);
        // Quotation q = 7 takes positions 140 to 149, in the second paragraph. Within a paragraph
        // the starts are 0, 20, 40, 60 and 80, so no quotation reaches across a break.
        const auto locator = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
            VKTNaturalRangeMake(quint64(q) * 20, 10), *beforeTable);
        quotation->setLocatorObject(locator.get());
    }
    // Has to come before the loop: rawMoveQuotations copies the project file and expects all 5,000
    // rows in it.
    if (!context.save() || !stores.library->save()) {
        state.SkipWithError("the document was not saved");
        return;
    }
    VKTUndoManager undoManager;
    // Attached only now, so that making the document is not recorded for undo.
    context.setUndoManager(&undoManager);
    const QString storePath = stores.folder.filePath(u"Project.sqlite"_s);
    const QString copy = stores.folder.filePath(u"text-edit-raw.sqlite"_s);

    qint64 saveTotal = 0, undoTotal = 0, limitTotal = 0;
    for (auto _ : state) {
        auto log = std::make_shared<VKTTextTransformationLog>();
        // Has to agree with the text in after: two characters, XY, at position 0. A quotation at
        // 20 then belongs at 22.
        log->pushTransformation(std::make_shared<VKTInsertTextTransformation>(0, 2));
        // The new lookup table is computed here, before the timer starts, so parsing the edited
        // text is not counted in the save.
        const auto action = std::make_shared<VKTUpdateTextDocumentAction>(
            document, after, QList<VKTContent *>(), tableFor(after), log);
        VKTActionContext actionContext;
        actionContext.setLibraryContext(stores.library);
        actionContext.setProjectContext(stores.project);
        VKTActionResultPtr result;
        QElapsedTimer timer;
        timer.start();
        undoManager.beginUndoGrouping();
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = actionContext.performAction(action); });
        // Called inside the group, so that changes still pending are registered with it and the
        // one undo takes them back too.
        context.processPendingChanges();
        undoManager.endUndoGrouping();
        const qint64 save = timer.nsecsElapsed();
        if (!result || !result->isSuccess()) {
            state.SkipWithError("the save failed");
            break;
        }
        timer.restart();
        undoManager.undo();
        context.processPendingChanges();
        const qint64 undo = timer.nsecsElapsed();
        // The save gives the document another medium; the undo has to bring back the very object
        // made above.
        if (document->medium() != medium) {
            state.SkipWithError("the undo did not bring the text back");
            break;
        }
        // Drops the redo that the undo leaves, so that history does not pile up from round to
        // round.
        undoManager.removeAllActions();
        const qint64 limit = rawMoveQuotations(storePath, copy);
        if (limit <= 0) {
            state.SkipWithError("the raw limit failed");
            break;
        }
        saveTotal += save;
        undoTotal += undo;
        limitTotal += limit;
        // Only the save counts as the iteration's time, in seconds; the undo and the limit appear
        // as counters.
        state.SetIterationTime(double(save) / 1e9);
    }
    // Failures inside the loop break instead of returning, so that they pass here too. undoManager
    // is declared after stores and destroyed before it, so the context must let go of it first.
    context.setUndoManager(nullptr);
    // At least 1, for a loop that broke off early. The totals are nanoseconds: 90,000,000 over
    // three rounds gives 30 ms.
    const double iterations = double(std::max<int64_t>(1, state.iterations()));
    state.counters["save_ms"] = double(saveTotal) / 1e6 / iterations;
    state.counters["undo_ms"] = double(undoTotal) / 1e6 / iterations;
    state.counters["limit_ms"] = double(limitTotal) / 1e6 / iterations;
    state.counters["ratio"] = limitTotal > 0 ? double(saveTotal) / double(limitTotal) : 0.0;
}
BENCHMARK(BM_TextEdit_SaveAndUndoOverFiveThousandQuotations)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
