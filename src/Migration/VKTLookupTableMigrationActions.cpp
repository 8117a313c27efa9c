/*
 * Five project steps create or repair the lookup tables kept as metadata of each document's
 * medium. They share LookupTableRun, which fetches the documents, drives the progress task, stores
 * tables through a nested action and combines the results. A step returns unchanged when there are
 * no documents, calls begin(), works through the list, and leaves through finish() on success or
 * end() on an early exit. The search table steps build on tables stored earlier: PDF documents
 * need their PDF table, and the NFD step also needs the table of text documents.
 */
#include "Migration/VKTLookupTableMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "Migration/MigrationLogging.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedRange.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTPagedTextNFDLookupTable.h"
#include "Positions/VKTTextLookupTable.h"
#include "Shell/VKTConstants.h"

#include <future>

using namespace Qt::StringLiterals;

namespace {

// The English text is both the key and the fallback, so a string without a translation appears in
// English.
QString lookupTableLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

QByteArray archivedCoding(const Platform::CodingPtr &object)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), false);
}

// The frame every member runs on: the documents, the task, the project and the current result.
// The tables a run stores are one batch of the library's contents: their files are synced
// together when the run ends (not each on its own), before the library's store commits the
// records naming them, and the look-ups of stored contents answer from one index.
class LookupTableRun
{
public:
    explicit LookupTableRun(VKTActionContext &context)
        : m_context(context)
    {
        // Without a library context there is no batch, and finish() then has no files to sync.
        if (Platform::ManagedObjectContext *library = context.libraryContext().get())
            m_batch.emplace(library);
        Platform::Error error;
        const auto fetched = context.projectContext()->fetch(
            Platform::FetchRequest(VKTDocument::entityName()), &error);
        if (fetched) {
            for (Platform::ManagedObject *object : *fetched) {
                if (auto *document = dynamic_cast<VKTDocument *>(object))
                    m_documents.append(document);
            }
        }
    }
    // Covers exits that call neither finish() nor end(), such as an exception; after one of those
    // calls it does nothing.
    ~LookupTableRun() { endTask(); }

    const QList<VKTDocument *> &documents() const { return m_documents; }
    // Begins the task; the project is the first document's.
    void begin()
    {
        // The monitor is optional. Without one the run reports no progress and cannot be
        // cancelled.
        m_monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
            ? VKTProgressMonitor::currentProgressMonitor()
            : nullptr;
        if (m_monitor) {
            // The task has one unit per document, so a step that reports progress must advance for
            // passed-over documents too.
            m_monitor->beginTask(quint64(m_documents.size()));
            m_monitor->setTaskName(lookupTableLocalized("Migrating project…"));
        }
        // Needs at least one document, which is why each step returns on an empty list before it
        // calls begin().
        m_project = m_documents.first()->project();
        TAVREL_ASSERT(m_project, u"Entity not found in context"_s);
    }
    void endTask()
    {
        // The flag makes repeated calls harmless: finish() ends the task explicitly and the
        // destructor calls this again.
        if (m_monitor && !m_ended)
            m_monitor->endTask();
        m_ended = true;
    }
    // Replaces the medium's items of \a name by \a data (none: removes them); false when the
    // run must end with result().
    bool update(VKTMedium *medium, const QString &name, const QByteArray &data)
    {
        // The change is made by a nested action, whose result is merged into the run's. One failed
        // or cancelled update therefore shows in result(), which the caller returns at once.
        const VKTActionResultPtr updated = m_context.performAction(
            std::make_shared<VKTUpdateMediumMetadatumAction>(data, medium, name, m_project));
        m_result = m_result->resultByCombiningWithResult(*updated);
        return m_result->hasCompleted();
    }
    // Whether the monitor is cancelled; otherwise the task advances by one unit.
    bool cancelledOrAdvance()
    {
        if (!m_monitor)
            return false;
        // Cancellation is tested before the unit is counted, so a cancelled run does not report
        // the document in hand as done.
        if (m_monitor->isCancelled())
            return true;
        m_monitor->updateTask(1);
        return false;
    }
    // Ends the run; a run whose stored files cannot be made durable fails with that error.
    VKTActionResultPtr finish()
    {
        // The task ends first, then the files are synced, and the undo name is set only when that
        // worked. A sync failure replaces the combined result, even if every update had completed.
        endTask();
        Platform::Error error;
        if (m_batch && !m_batch->syncFiles(&error))
            return VKTActionResult::failureWithError(error);
        m_context.setUndoActionName(lookupTableLocalized("Migrate Project"));
        return m_result;
    }
    // For early exits: closes the task and passes the given result through, without syncing the
    // batch or naming the undo.
    VKTActionResultPtr end(const VKTActionResultPtr &result)
    {
        endTask();
        return result;
    }
    VKTActionResultPtr result() const { return m_result; }
    void setResult(const VKTActionResultPtr &result) { m_result = result; }

private:
    VKTActionContext &m_context;
    // Empty when the context has no library.
    std::optional<VKTContentStorage::Batch> m_batch;
    QList<VKTDocument *> m_documents;
    VKTProgressMonitor *m_monitor = nullptr;
    VKTProject *m_project = nullptr;
    // Starts as unchanged and takes in the result of each update, so a run that stores nothing
    // reports that nothing changed.
    VKTActionResultPtr m_result = VKTActionResult::unchanged();
    bool m_ended = false;
};

// An item that exists but has no content handle holds no data; it counts as missing, so the table
// is made again.
bool hasStoredMetadatum(VKTMedium *medium, const QString &name)
{
    VKTMediumMetadatum *metadatum = medium ? medium->metadatumWithName(name) : nullptr;
    return metadatum && metadatum->contentHandle();
}

// Any missing link between medium, handle and content gives null, which callers treat as a
// document without usable content.
VKTContent *mainContentOf(VKTMedium *medium)
{
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    return handle ? handle->mainContent() : nullptr;
}

// The underlying error is attached when reading gave one. It is null when no table was stored at
// all, so the two cases can be told apart from the error.
Platform::Error tableInitializationError(VKTDocument *document, const Platform::Error &underlying)
{
    const Platform::Error error = Platform::Error::make(
        u"VKTErrorDomain"_s, 136,
        lookupTableLocalized("Could not initialize lookup table for document \"%@\".")
            .replace(u"%@"_s, document->name()));
    return underlying.isNull() ? error : error.withUnderlyingError(underlying);
}

// The PDF lookup table a document keeps; null with the 136 error.
std::shared_ptr<VKTPDFLookupTable> storedPDFTable(VKTDocument *document, Platform::Error *error)
{
    const std::optional<QByteArray> data
        = document->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNamePDFLookupTable);
    if (!data) {
        Platform::setError(error, tableInitializationError(document, {}));
        return nullptr;
    }
    Platform::Error readError;
    auto table = VKTPDFLookupTable::lookupTableWithStoredData(nullptr, *data, &readError);
    if (!table)
        Platform::setError(error, tableInitializationError(document, readError));
    return table;
}

// The list index is the page index, and a page without text has to keep its entry, or the pages
// after it would move.
QStringList pageStringsOf(const VKTPDFLookupTable &table)
{
    QStringList pages;
    for (quint64 page = 0; page < table.numberOfPages(); ++page)
        pages.append(table.charactersForPage(page));
    return pages;
}

void logLookupTable(const char *format, VKTDocument *document)
{
    TAVREL_LOG(lcMigration, Info).noquote()
        << QString::fromUtf8(format).replace(u"%@"_s, document->name());
}

} // namespace

QString VKTCreateTextLUTMigrationAction::className() const
{
    return u"VKTCreateTextLUTMigrationAction"_s;
}

namespace {

// What loading one document's text gives: its table archived as it is stored, or none (the
// document is passed over), and whether the text gave no table (which the run logs).
struct TextTableLoad
{
    std::optional<QByteArray> archived;
    bool failed = false;
};

// Reads the file at \a url and archives the table \a helper makes of its text: for QHTML2 texts
// the table their editor reads, for older HTML the encoded-range table, its runs of text beside
// elements in spans of their own first (the text stays). The helper lets go of the text's tree
// and table before it returns.
TextTableLoad loadTextTable(VKTTextImportHelper &helper, const QUrl &url, bool qhtml2)
{
    // A file that is not local or cannot be read returns this untouched value: no table and no
    // failure. The run passes such a document over without the warning it logs for a text that
    // gave no table.
    TextTableLoad load;
    const std::optional<QByteArray> data
        = url.isLocalFile() ? Platform::FileSystem::readFile(url.toLocalFile()) : std::nullopt;
    if (!data)
        return load;
    const bool built = qhtml2
        ? helper.createTextLookupTableForContentData(*data)
        : helper.createEDRLookupTableForContentData(
            VKTHTMLStringComparisonHelper::QHTML1StringWithTextBesideElementsWrapped(
                QString::fromUtf8(*data))
                .toUtf8());
    load.failed = !built;
    // The table is turned into bytes before the helper drops it, so what reaches the run's thread
    // is plain data with no tie to the helper.
    if (built && helper.currentTextLookupTable())
        load.archived = archivedCoding(helper.currentTextLookupTable());
    helper.clearCurrentTable();
    return load;
}

} // namespace

VKTActionResultPtr VKTCreateTextLUTMigrationAction::performWithContext(VKTActionContext &context)
{
    LookupTableRun run(context);
    if (run.documents().isEmpty())
        return VKTActionResult::unchanged();
    // With two HTML documents A and B, A's load is queued and A becomes pending. B's load is
    // queued next, A's table is stored while B is being read, and B becomes pending. The store
    // after the loop then handles B.
    run.begin();
    // The run's helper, made for the first document that needs it. It works on a queue of the
    // run's own, one text at a time in document order: the next text is read and its table made
    // while the table before it is stored (the records and their files on this thread). What
    // the run logs and stores comes in document order, as one text after another would give it.
    std::unique_ptr<VKTTextImportHelper> helper;
    // Declared after the helper, and so destroyed before it; the waiting object below is declared
    // later still and is destroyed first. Queued work uses the helper through a raw pointer, so
    // this order must be kept.
    std::shared_ptr<Platform::DispatchQueue> loading;
    struct Pending
    {
        VKTDocument *document = nullptr;
        QUrl url;
        std::future<TextTableLoad> load;
    };
    std::optional<Pending> pending;
    // The load of the document in hand, queued before the pending one is stored.
    std::future<TextTableLoad> next;
    // A run that ends early waits for the texts in hand: the helper goes only after them.
    struct WaitForLoads
    {
        std::optional<Pending> &pending;
        std::future<TextTableLoad> &next;
        // A future from a packaged task does not wait in its destructor, so the wait has to be
        // explicit. Futures already consumed or moved from are not valid and are passed over.
        ~WaitForLoads()
        {
            if (pending && pending->load.valid())
                pending->load.wait();
            if (next.valid())
                next.wait();
        }
    } waitForLoads { pending, next };
    // Stores the table of the pending document; false when the run must end with its result.
    const auto storePending = [&] {
        // The pending entry is taken out and reset before its result is fetched, so that the slot
        // is free for the next document whichever way this ends.
        Pending done = std::move(*pending);
        pending.reset();
        const TextTableLoad load = done.load.get();
        if (load.failed)
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"********** Failed to create lookup table for content URL %1"_s.arg(
                       done.url.toString());
        // A document without a table does not stop the run; true means that the loop may go on.
        if (!load.archived)
            return true;
        logLookupTable("Update text lookup table of document %@", done.document);
        return run.update(done.document->medium(), VKTMediumMetadatumNameTextLookupTable,
                          *load.archived);
    };
    for (VKTDocument *document : run.documents()) {
        VKTMedium *medium = document->medium();
        // A text document that already has a stored table is left alone, so a repeated run makes
        // just the missing ones.
        if (document->rendererType() != VKTRendererTypeText
            || hasStoredMetadatum(medium, VKTMediumMetadatumNameTextLookupTable))
            continue;
        VKTContent *content = mainContentOf(medium);
        const bool html = content
            && Platform::UniformType::fromIdentifier(content->type())
                   .conformsTo(Platform::kUTTypeHTML);
        if (html) {
            // Made on first need, so a project whose text documents all have tables creates
            // neither a helper nor a queue.
            if (!helper) {
                helper = std::make_unique<VKTTextImportHelper>();
                loading = Platform::DispatchQueue::makeSerial(u"VKTCreateTextLUTMigrationAction"_s);
            }
            // A packaged task can be moved but not copied, so it is held by a shared pointer that
            // the queued lambda can copy. The URL and the type test are captured as values here,
            // which keeps managed objects off the loading queue.
            auto task = std::make_shared<std::packaged_task<TextTableLoad()>>(
                [helper = helper.get(), url = content->currentURL(),
                 qhtml2 = content->type() == UTTypeQHTML2] {
                    return loadTextTable(*helper, url, qhtml2);
                });
            next = task->get_future();
            loading->async([task] { (*task)(); });
        }
        // This document's load is already queued, so it runs while the previous table is stored.
        // Storing comes before the log line below, which keeps the log in document order.
        if (pending && !storePending())
            return run.end(run.result());
        logLookupTable("No lookup table found for document %@", document);
        // A text document whose content is not HTML gets the log line alone. The pending slot is
        // empty at this point, since a filled one was stored just above.
        if (html)
            pending = Pending { document, content->currentURL(), std::move(next) };
    }
    // The loop stores a table when the next document comes up, so the last one is still waiting
    // here.
    if (pending && !storePending())
        return run.end(run.result());
    return run.finish();
}

QString VKTCreatePDFLUTMigrationAction::className() const
{
    return u"VKTCreatePDFLUTMigrationAction"_s;
}

VKTActionResultPtr VKTCreatePDFLUTMigrationAction::performWithContext(VKTActionContext &context)
{
    LookupTableRun run(context);
    if (run.documents().isEmpty())
        return VKTActionResult::unchanged();
    run.begin();
    for (VKTDocument *document : run.documents()) {
        VKTMedium *medium = document->medium();
        if (document->rendererType() == VKTRendererTypePDF
            && !hasStoredMetadatum(medium, VKTMediumMetadatumNamePDFLookupTable)) {
            logLookupTable("No lookup table found for document %@", document);
            VKTContent *content = mainContentOf(medium);
            if (content
                && Platform::UniformType::fromIdentifier(content->type())
                       .conformsTo(Platform::kUTTypePDF)) {
                Platform::Error error;
                // Opening the file and building the table share one error, so whichever fails
                // first is what the step returns. Unlike in the text step, a single PDF without a
                // table ends the whole run.
                const auto pdf = Platform::PDFDocument::documentWithContentsOfFile(
                    content->currentURL().toLocalFile(), &error);
                const auto table
                    = pdf ? VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf, &error) : nullptr;
                if (!table)
                    return run.end(VKTActionResult::failureWithError(error));
                logLookupTable("Update text lookup table of document %@", document);
                if (!run.update(medium, VKTMediumMetadatumNamePDFLookupTable,
                                table->serialRepresentation()))
                    return run.end(run.result());
            }
        }
        // Reached for documents of any kind, so the progress also counts those that needed no
        // table.
        if (run.cancelledOrAdvance())
            return run.end(VKTActionResult::cancelled());
    }
    return run.finish();
}

QString VKTCreateNFCSearchLUTMigrationAction::className() const
{
    return u"VKTCreateNFCSearchLUTMigrationAction"_s;
}

VKTActionResultPtr
VKTCreateNFCSearchLUTMigrationAction::performWithContext(VKTActionContext &context)
{
    LookupTableRun run(context);
    if (run.documents().isEmpty())
        return VKTActionResult::unchanged();
    run.begin();
    for (VKTDocument *document : run.documents()) {
        VKTMedium *medium = document->medium();
        if (document->rendererType() == VKTRendererTypeText) {
            // Empty data removes a search table the medium may have: in this step text documents
            // end up without one, and PDF documents get a new one.
            if (!run.update(medium, VKTMediumMetadatumNameSearchLookupTable, QByteArray()))
                return run.end(run.result());
        } else if (document->rendererType() == VKTRendererTypePDF) {
            Platform::Error error;
            // The page text is taken from the stored PDF table and not from the PDF file. A PDF
            // document without a readable table ends the run with error 136, so those tables must
            // be made before this step.
            const auto table = storedPDFTable(document, &error);
            if (!table)
                return run.end(VKTActionResult::failureWithError(error));
            const auto search = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(
                pageStringsOf(*table));
            logLookupTable("Update search lookup table of document %@", document);
            if (!run.update(medium, VKTMediumMetadatumNameSearchLookupTable,
                            archivedCoding(search)))
                return run.end(run.result());
        }
    }
    return run.finish();
}

QString VKTCreateNFDSearchLUTMigrationAction::className() const
{
    return u"VKTCreateNFDSearchLUTMigrationAction"_s;
}

VKTActionResultPtr
VKTCreateNFDSearchLUTMigrationAction::performWithContext(VKTActionContext &context)
{
    LookupTableRun run(context);
    if (run.documents().isEmpty())
        return VKTActionResult::unchanged();
    run.begin();
    for (VKTDocument *document : run.documents()) {
        VKTMedium *medium = document->medium();
        Platform::CodingPtr search;
        if (document->rendererType() == VKTRendererTypeText) {
            // The text comes out of the archived text table, so the search mapping is made for the
            // same string that the table holds.
            const std::optional<QByteArray> data
                = medium->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable);
            const QString text = data
                ? VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(*data)
                : QString();
            // Tests for null and not for empty: a null string, as when no table is stored, ends
            // the run, while an empty text goes on and gets a mapping.
            if (text.isNull())
                return run.end(
                    VKTActionResult::failureWithError(tableInitializationError(document, {})));
            search = VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(text);
        } else if (document->rendererType() == VKTRendererTypePDF) {
            Platform::Error error;
            const auto table = storedPDFTable(document, &error);
            if (!table)
                return run.end(VKTActionResult::failureWithError(error));
            search = VKTPagedTextNFDLookupTable::pagedLookupTableWithPageStrings(
                pageStringsOf(*table));
        } else {
            // Documents of other renderer types have no search table made here and keep what they
            // have.
            continue;
        }
        logLookupTable("Update search lookup table of document %@", document);
        // Both kinds of document store under the same name; the archived object is a plain mapping
        // for text and a paged table for PDF.
        if (!run.update(medium, VKTMediumMetadatumNameSearchLookupTable, archivedCoding(search)))
            return run.end(run.result());
    }
    return run.finish();
}

QString VKTFixIrregularPDFCharacterRectsMigrationAction::className() const
{
    return u"VKTFixIrregularPDFCharacterRectsMigrationAction"_s;
}

VKTActionResultPtr
VKTFixIrregularPDFCharacterRectsMigrationAction::performWithContext(VKTActionContext &context)
{
    LookupTableRun run(context);
    if (run.documents().isEmpty())
        return VKTActionResult::unchanged();
    run.begin();
    for (VKTDocument *document : run.documents()) {
        VKTMedium *medium = document->medium();
        VKTMediumMetadatum *metadatum
            = medium ? medium->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable) : nullptr;
        VKTContentHandle *handle = metadatum ? metadatum->contentHandle() : nullptr;
        // The step works on stored tables alone; a PDF document that has none is passed over and
        // not given one.
        if (document->rendererType() == VKTRendererTypePDF && handle) {
            const QString objectID = metadatum->objectID().uriRepresentation().toString();
            const QUrl url = handle->mainContent() ? handle->mainContent()->currentURL() : QUrl();
            Platform::Error error;
            // The file is read directly, which yields an error for the log. When there is no local
            // URL that error stays null and the line shows "(null)".
            const std::optional<QByteArray> data = url.isLocalFile()
                ? Platform::FileSystem::readFile(url.toLocalFile(), &error)
                : std::nullopt;
            // Stays null when the data is missing or cannot be parsed. Both cases log a warning
            // and leave the document as it is, and the run goes on with the next one.
            std::shared_ptr<VKTPDFLookupTable> table;
            if (!data) {
                TAVREL_LOG(lcMigration, Warning).noquote()
                    << u"Cannot read data for metadatum %1: %2"_s.arg(
                           objectID, error.isNull() ? u"(null)"_s : error.debugDescription());
            } else if (!(table
                         = VKTPDFLookupTable::lookupTableWithStoredData(nullptr, *data, &error))) {
                TAVREL_LOG(lcMigration, Warning).noquote()
                    << u"Cannot read lookup table for metadatum %1: %2"_s.arg(
                           objectID, error.debugDescription());
            }
            // Changes the table in place and returns the locations it removed. An empty list means
            // that neither the table nor the quotations need writing.
            const QVariantList dropped
                = table ? table->fixIrregularCharacterRects() : QVariantList();
            if (!dropped.isEmpty()) {
                // The corrected table is stored before the quotations are moved, so an update that
                // fails ends the run with this document's quotations still as they were.
                if (!run.update(medium, VKTMediumMetadatumNamePDFLookupTable,
                                table->serialRepresentation()))
                    return run.end(run.result());
                // The removed locations and the stored quotation ranges are both counted in the
                // old table, and so can be compared directly.
                QList<VKTPagedLocation> locations;
                for (const QVariant &value : dropped)
                    locations.append(VKTPagedRangeBoxing::pagedLocationValue(value));
                // The dropped locations of a page below a location on it.
                const auto droppedBelow = [&](VKTPagedLocation at) {
                    // The comparison is strict, so a position on a removed character moves to the
                    // one that took its place. With 3 and 7 removed, 7 has one below it and 8 has
                    // two, and both become 6.
                    return quint64(std::count_if(
                        locations.begin(), locations.end(), [&](const VKTPagedLocation &d) {
                            return d.pageIndex == at.pageIndex && d.location < at.location;
                        }));
                };
                for (VKTLayer *layer : document->layers()) {
                    for (VKTQuotation *quotation : layer->quotations()) {
                        const VKTLocatorPtr locator = quotation->locatorObject();
                        // Locators of other types are not counted in characters of this table, so
                        // they are left alone.
                        const auto *pdf = dynamic_cast<const VKTPDFTextLocator *>(locator.get());
                        if (!pdf)
                            continue;
                        const VKTPagedRange range = pdf->pagedRange();
                        // Start and end are shifted separately, each by the removals on its own
                        // page. With 3 and 7 removed from the page, a range from 5 to 10 becomes 4
                        // to 8. A quotation across two pages can have one end moved and the other
                        // unchanged.
                        const quint64 s = droppedBelow(range.start);
                        const quint64 e = droppedBelow(range.end);
                        // A range with no removal before either end keeps its locator, and the
                        // quotation is not written.
                        if (s == 0 && e == 0)
                            continue;
                        const VKTPDFTextLocator moved(
                            VKTPagedRange { { range.start.pageIndex, range.start.location - s },
                                            { range.end.pageIndex, range.end.location - e } });
                        quotation->setLocatorObject(&moved);
                    }
                }
                // Adds a success to the combined result, so the run reports a change for the
                // quotations too and does not depend on what the table update returned.
                run.setResult(
                    run.result()->resultByCombiningWithResult(*VKTActionResult::success()));
            }
        }
        // Tested after the table and the quotations of a document are both done, so cancelling
        // does not separate the two.
        if (run.cancelledOrAdvance())
            return run.end(VKTActionResult::cancelled());
    }
    return run.finish();
}
