/*
 * Applies one edit of a text document to the project, from the stored bytes to the positions that
 * point into the text. The constructor checks its arguments and keeps object IDs, which
 * performWithContext() resolves again in the project and library contexts. The run reads the old
 * bytes and the old lookup table first, then performs nested actions for the new version and its
 * metadata, and last moves or deletes quotations and synchro list entries. The order matters: the
 * later stages write to the medium found after the first nested action, and both position passes
 * share the same log and new table.
 */
#include "Library/VKTUpdateTextDocumentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Library/VKTContentUpdateAction_p.h"
#include "Library/VKTUpdateDocumentAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "Library/VKTUpdateMemoAction_p.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>
#include <QStringList>

#include <execinfo.h>

#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace VKTTextContentActionDetail;

namespace {

// The frames of the calling thread, one a line.
QString textUpdateCallStack()
{
    // At most 64 frames are listed, so a deeper stack is cut off. backtrace_symbols() returns one
    // malloc'd block that also holds the strings, so each is copied into a QString before the
    // single free(). A null block gives an empty text.
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(u'\n');
}

// The bytes of the file of the document's medium; nothing with the read's error.
std::optional<QByteArray> currentTextContentData(VKTDocument &document, Platform::Error *error)
{
    // Each link of the chain may be null, and a null one ends in an empty QUrl. An empty QUrl is
    // not a local file, so a missing medium, handle or content reports the same error as a remote
    // URL.
    VKTMedium *medium = document.medium();
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    if (!url.isLocalFile()) {
        Platform::setError(
            error, Platform::Error(Platform::CocoaErrorDomain, Platform::FileReadNoSuchFileError));
        return std::nullopt;
    }
    return Platform::FileSystem::readFile(url.toLocalFile(), error);
}

// The text locator of \a locator carried through \a log, its HTML range from \a table; null when
// the text is gone or the table gives no range for it.
std::shared_ptr<VKTTextLocator> carriedTextLocator(const VKTTextLocator &locator,
                                                   const VKTTextTransformationLog &log,
                                                   const VKTHTMLLookupTable &table)
{
    // The log works on natural ranges only, so the position is moved there first and its HTML
    // range is then looked up afresh in the new table. The old HTML range is not used.
    const VKTNaturalRange range = log.rangeByTransformingRange(locator.naturalRange());
    if (range.location == quint64(Platform::NotFound))
        return nullptr;
    std::shared_ptr<VKTTextLocator> carried
        = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(range, table);
    // A locator can come back with only one end resolved. Either end being none rejects it, so
    // callers never store a half-resolved HTML range.
    if (!carried || VKTHTMLLocationEqualsNone(carried->HTMLRange().startLocation)
        || VKTHTMLLocationEqualsNone(carried->HTMLRange().endLocation))
        return nullptr;
    return carried;
}

} // namespace

// The initialisers run before the assertions in the body, which is why they test document and
// transformationLog for null themselves. The log is copied because performWithContext() compacts
// it, and that must not alter the caller's log.
VKTUpdateTextDocumentAction::VKTUpdateTextDocumentAction(
    VKTDocument *document, const QString &contentHTML, const QList<VKTContent *> &subContents,
    const std::shared_ptr<const VKTTextLookupTable> &lookupTable,
    const VKTTextTransformationLogPtr &transformationLog)
    : m_document(document ? document->objectID() : Platform::ObjectID())
    , m_contentHTML(contentHTML)
    , m_lookupTable(lookupTable)
    , m_transformationLog(transformationLog ? transformationLog->copy() : nullptr)
{
    TAVREL_ASSERT(document, Platform::invalidParameterMessage("document"));
    TAVREL_ASSERT(!contentHTML.isNull(), Platform::invalidParameterMessage("contentHTML"));
    TAVREL_ASSERT(lookupTable, Platform::invalidParameterMessage("lookupTable"));
    TAVREL_ASSERT(transformationLog, Platform::invalidParameterMessage("transformationLog"));
    // The kind is checked before anything is stored, not after the tables were written.
    TAVREL_ASSERT(lookupTable->type() == VKTTextLookupTableTypeHTML
                      && dynamic_cast<const VKTHTMLLookupTable *>(lookupTable.get()),
                  u"The text lookup table must be of type %1.\n%2"_s.arg(
                      u"VKTTextLookupTableTypeHTML"_s, textUpdateCallStack()));
    // Null entries are skipped and repeats dropped while the first order is kept: A, null, B, A
    // becomes A, B.
    for (VKTContent *content : subContents) {
        if (content && !m_subContents.contains(content->objectID()))
            m_subContents.append(content->objectID());
    }
}

VKTUpdateTextDocumentAction::~VKTUpdateTextDocumentAction() = default;

QString VKTUpdateTextDocumentAction::className() const
{
    return u"VKTUpdateTextDocumentAction"_s;
}

// Failures and cancellation leave through early returns, so the stages after them do not run. A
// nested action that does not complete returns the combined result, while a failed lookup, read or
// archive returns its own error.
VKTActionResultPtr VKTUpdateTextDocumentAction::performWithContext(VKTActionContext &context)
{
    // The six units match the six advanced() calls below: new version, medium fields, lookup
    // table, search mapping, quotations, synchro lists. A stage added or removed needs this number
    // changed too.
    VKTActionProgressTask task(currentMonitor(), 6, localized("Updating document…"));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    auto *document = objectAs<VKTDocument>(projectContext, m_document, &error);
    if (!document)
        return VKTActionResult::failureWithError(error);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    VKTUser *user = VKTContentUpdateDetail::currentUser(*projectContext);
    // The old bytes have to be read before the first nested action, which gives the document its
    // new content. They serve only for the comparison that detects an unchanged document.
    const std::optional<QByteArray> oldData = currentTextContentData(*document, &error);
    if (!oldData)
        return VKTActionResult::failureWithError(error);
    const QByteArray newData = m_contentHTML.toUtf8();
    // The text before the edit: an edit of the same length inside a quotation leaves its position
    // as it was but changes its text.
    const std::shared_ptr<const VKTTextLookupTable> oldTable
        = VKTDocumentView::textLookupTable(document);
    // Compacting comes before the isEmpty() test, so the test sees the reduced log. The same
    // compacted log is later stored on the medium and used to carry the positions.
    m_transformationLog->compact();
    // Both conditions are needed: with equal bytes but a log that still has entries, the run goes
    // on, because stored positions may have to move.
    if (newData == *oldData && m_transformationLog->isEmpty())
        return VKTActionResult::unchanged();

    // All sub contents are resolved before the first nested action, so a missing one ends the run
    // while nothing has been changed yet. They are looked up in the library context, unlike the
    // document, which comes from the project context.
    QList<VKTContent *> contents;
    for (const Platform::ObjectID &id : m_subContents) {
        auto *content = objectAs<VKTContent>(context.libraryContext().get(), id, &error);
        if (!content)
            return VKTActionResult::failureWithError(error);
        contents.append(content);
    }

    // Each step's result joins the running one; one that did not complete ends the run.
    const auto step = [&](const VKTActionPtr &action) {
        // The test is on the combined result, not on the action's own, so the caller can return
        // result as it stands.
        result = result->resultByCombiningWithResult(*context.performAction(action));
        return result->hasCompleted();
    };
    // One unit more, unless the run was cancelled.
    const auto advanced = [&task] {
        // The unit is counted before the cancel test, so a cancelled stage still shows as done in
        // the progress.
        task.advance();
        return !task.isCancelled();
    };

    if (!step(std::make_shared<VKTUpdateDocumentAction>(document, newData, u"html"_s, UTTypeQHTML2,
                                                        contents, true)))
        return result;
    if (!advanced())
        return VKTActionResult::cancelled();

    // The medium is fetched only now, after the update action, so that the log, the date and both
    // metadata entries go to the document's new version and not to its predecessor.
    VKTMedium *medium = document->medium();
    medium->setContentTransformationFromPredecessor(m_transformationLog->data());
    medium->setModificationDate(now);
    medium->setModifyingUser(user);
    if (!advanced())
        return VKTActionResult::cancelled();

    VKTProject *project = VKTContentUpdateDetail::projectIn(*projectContext);
    if (!project)
        return VKTActionResult::failureWithError(
            Platform::Error(Platform::CocoaErrorDomain, 133000));
    // This cast cannot give null, since the constructor asserted the dynamic type, and the code
    // below dereferences table without a test. Constness is cast away only because CodingPtr takes
    // a non-const object.
    const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(m_lookupTable);
    const std::optional<QByteArray> tableData = VKTError::archivedDataWithRootObject(
        QVariant::fromValue(
            Platform::CodingPtr(std::const_pointer_cast<VKTHTMLLookupTable>(table))),
        false, &error);
    if (!tableData)
        return VKTActionResult::failureWithError(error);
    if (!step(std::make_shared<VKTUpdateMediumMetadatumAction>(
            *tableData, medium, VKTMediumMetadatumNameTextLookupTable, project)))
        return result;
    if (!advanced())
        return VKTActionResult::cancelled();

    // The mapping is built from the new table's string, so it describes the text after the edit,
    // like the table stored just before it.
    const Platform::CodingPtr mapping
        = VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(table->string());
    const std::optional<QByteArray> mappingData
        = VKTError::archivedDataWithRootObject(QVariant::fromValue(mapping), false, &error);
    if (!mappingData)
        return VKTActionResult::failureWithError(error);
    if (!step(std::make_shared<VKTUpdateMediumMetadatumAction>(
            *mappingData, medium, VKTMediumMetadatumNameSearchLookupTable, project)))
        return result;
    if (!advanced())
        return VKTActionResult::cancelled();

    // The quotations are held in a local list, so deleting one inside the loop does not disturb
    // the iteration.
    for (VKTLayer *layer : document->layers()) {
        const QList<VKTQuotation *> quotations
            = layer ? layer->quotations() : QList<VKTQuotation *>();
        for (VKTQuotation *quotation : quotations) {
            const VKTLocatorPtr stored = quotation->locatorObject();
            // Locators of another kind, and quotations without one, fail the cast and are left as
            // they are.
            const auto *locator = dynamic_cast<const VKTTextLocator *>(stored.get());
            if (!locator)
                continue;
            const std::shared_ptr<VKTTextLocator> carried
                = carriedTextLocator(*locator, *m_transformationLog, *table);
            // No carried locator means the quoted text is gone or has no HTML range, so the
            // quotation goes with it instead of keeping a position that points at other text.
            if (!carried) {
                projectContext->deleteObject(quotation);
                result = VKTActionResult::success();
                continue;
            }
            // An equal position does not prove equal text. If "cat" at 10 to 12 became "dog", the
            // range is the same but the two tables give different substrings, and the short text
            // must follow.
            if (carried->isEqual(locator)) {
                const QString text = table->substringWithNaturalRange(carried->naturalRange());
                // The dates and the result change only if the old table exists, the text differs
                // and the update reports a change. An untouched quotation therefore keeps its
                // modification date and user.
                if (oldTable && oldTable->substringWithNaturalRange(locator->naturalRange()) != text
                    && VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
                        *quotation, text)) {
                    quotation->setModificationDate(now);
                    quotation->setModifyingUser(user);
                    result = VKTActionResult::success();
                }
                continue;
            }
            // For a moved quotation the short text is rewritten without comparing it first, and
            // the stamp is set whatever that update returns.
            quotation->setLocatorObject(carried.get());
            VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
                *quotation, table->substringWithNaturalRange(carried->naturalRange()));
            quotation->setModificationDate(now);
            quotation->setModifyingUser(user);
            result = VKTActionResult::success();
        }
    }
    if (!advanced())
        return VKTActionResult::cancelled();

    for (VKTSynchroList *list : document->synchroLists()) {
        // The index says which side of the pair this document is: 0 uses locator 1, 1 uses locator
        // 2. A null list or one without the document gives -1 and is skipped.
        const qsizetype index = list ? list->documents().indexOf(document) : -1;
        if (index != 0 && index != 1)
            continue;
        const QList<VKTSynchroListEntry *> entries = list->entries();
        for (VKTSynchroListEntry *entry : entries) {
            const VKTLocatorPtr stored
                = index == 0 ? entry->locator1Object() : entry->locator2Object();
            const auto *locator = dynamic_cast<const VKTTextLocator *>(stored.get());
            if (!locator)
                continue;
            const std::shared_ptr<VKTTextLocator> carried
                = carriedTextLocator(*locator, *m_transformationLog, *table);
            // An entry pairs two positions, so losing this document's side deletes the whole
            // entry, the other side included.
            if (!carried) {
                projectContext->deleteObject(entry);
                result = VKTActionResult::success();
                continue;
            }
            if (!carried->isEqual(locator)) {
                if (index == 0)
                    entry->setLocator1Object(carried.get());
                else
                    entry->setLocator2Object(carried.get());
                result = VKTActionResult::success();
            }
            // This runs for unmoved entries too, but the result turns to success only when an
            // entry was moved or deleted.
            entry->setModificationDate(now);
            entry->setModifyingUser(user);
        }
    }
    if (!advanced())
        return VKTActionResult::cancelled();

    // The undo name is set only after every stage has passed, so an unchanged, failed or cancelled
    // run returns without setting it.
    context.setUndoActionName(localized("Change Document"));
    return result;
}
