/*
 * Converts the text contents of a project's documents, memos and comments from QHTML1 to QHTML2
 * and reports the items that could not be converted. The run fetches and orders the objects, then
 * hands each kind to its migrator, whose shared loop converts one item at a time in a child
 * context. A failure result stops the kind it occurs in, while a mixed result marks one item as
 * unconverted and lets the loop go on. Mixed items leave a record with a copy of their old file.
 * The run gathers those records, the error lists and the results of the three kinds into one
 * answer, after syncing the files of the shared library batch.
 */
#include "Migration/VKTConvertToQHTML2MigrationAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTAttributedStringDifference.h"
#include "Common/VKTPreConversionCopies.h"
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTStringDifference.h"
#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Library/VKTDeleteCommentsAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTQHTML1ToQHTML2MigrationSteps.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Shell/VKTConstants.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString textMigrationErrorDomain = u"VKTErrorDomain"_s;
// Serves as the error code and is also written into several messages, which then end in "(Error
// code: 138)".
constexpr qint64 textMigrationFailedCode = 138;

// The English text is both the lookup key and the fallback. Placeholders such as %@, %lu and %llu
// come back untouched, and callers fill them with QString::replace. A message whose key differs
// from its text calls VKTLocalizedString directly.
QString textMigrationLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Null means that no monitor is current. The work then runs without progress or cancellation, so
// callers test the pointer before each use.
VKTProgressMonitor *textMigrationMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

Platform::Error textMigrationError(qint64 code, const QString &description,
                                   const QVariantMap &info = {})
{
    return Platform::Error::make(textMigrationErrorDomain, code, description, info);
}

// The error of an item with the text that names it.
Platform::Error itemError(const Platform::Error &error, const QString &info)
{
    // Works on a copy of the user info, so the error passed in is unchanged. Domain and code are
    // kept, and descriptionForEntityError later reads the added text back as the first line of the
    // item's report.
    QVariantMap userInfo = error.userInfo();
    userInfo.insert(VKTModelObjectInfoKey, info);
    return Platform::Error(error.domain(), error.code(), userInfo);
}

QString firstCharactersOfPlainText(const QString &plainText)
{
    return VKTAdditions::vkt_safeSubstringWithoutNewlinesToIndex(plainText, 100);
}

// Returns an empty list both when nothing matches and when the fetch fails; what tells the two
// apart is the error argument. Objects that are not of type T are skipped, so the callers' later
// static casts to T hold.
template<typename T>
QList<T *> fetchAll(Platform::ManagedObjectContext *context, const QString &entityName,
                    const QList<Platform::SortDescriptor> &sort, Platform::Error *error)
{
    QList<T *> objects;
    const auto fetched = context->fetch(Platform::FetchRequest(entityName, {}, sort), error);
    if (!fetched)
        return objects;
    for (Platform::ManagedObject *object : *fetched) {
        if (auto *typed = dynamic_cast<T *>(object))
            objects.append(typed);
    }
    return objects;
}

// The whole number standing as the second word of a record's description ("Document 12 …").
qint64 recordNumber(const VKTConversionResult &record)
{
    // Splitting at spaces turns "Document 12 …" into "Document", "12" and so on, which gives 12. A
    // text of one word, or one whose second word is not a number, gives 0, and the caller's sort
    // then falls back to comparing the texts.
    const QStringList words = record.userFacingDescription.split(u' ');
    return words.size() > 1 ? words.at(1).toLongLong() : 0;
}

} // namespace

// The migrator base.

VKTQHTML1ToQHTML2Migrator::~VKTQHTML1ToQHTML2Migrator() = default;

// The defaults of the base class convert nothing: they answer with a failure, a null handle and
// empty texts. A migrator for a real kind overrides them.
VKTActionResultPtr VKTQHTML1ToQHTML2Migrator::convertModelObject(Platform::ManagedObject *,
                                                                 VKTActionContext &, QUrl *)
{
    return VKTActionResult::failureWithError(textMigrationError(154, u"Not supported."_s));
}

VKTContentHandle *
VKTQHTML1ToQHTML2Migrator::contentHandleForModelObject(Platform::ManagedObject *) const
{
    return nullptr;
}

QString VKTQHTML1ToQHTML2Migrator::infoForModelObject(Platform::ManagedObject *) const
{
    return {};
}

QString
VKTQHTML1ToQHTML2Migrator::userFacingDescriptionForModelObject(Platform::ManagedObject *) const
{
    return {};
}

// Unless overridden, records go to the document list. The memo and comment migrators redirect them
// to their own lists.
void VKTQHTML1ToQHTML2Migrator::addConversionResult(const VKTConversionResult &result)
{
    addDocumentConversionResult(result);
}

QString
VKTQHTML1ToQHTML2Migrator::preConversionInfoForModelObject(Platform::ManagedObject *object) const
{
    return u"%1 %2"_s.arg(object->entityName(), infoForModelObject(object));
}

// Puts the file's base name in front of the text used before conversion. The handle is read at the
// time of the call, so the name belongs to whichever content the object holds by then.
QString
VKTQHTML1ToQHTML2Migrator::postConversionInfoForModelObject(Platform::ManagedObject *object) const
{
    return u"%1 %2 %3"_s.arg(baseNameForContentHandle(contentHandleForModelObject(object)),
                             object->entityName(), infoForModelObject(object));
}

QString VKTQHTML1ToQHTML2Migrator::baseNameForContentHandle(VKTContentHandle *handle)
{
    if (!handle || !handle->mainContent())
        return {};
    // Only the last suffix is dropped, so "a.b.html" gives "a.b".
    return QFileInfo(handle->mainContent()->currentURL().toLocalFile()).completeBaseName();
}

void VKTQHTML1ToQHTML2Migrator::addDocumentConversionResult(const VKTConversionResult &result)
{
    m_documentResults.append(result);
    // The list is sorted again after each addition, so it is in order whenever the summary is
    // read. Comparing numbers first places document 2 before document 10, where a plain text
    // comparison would put "10" ahead of "2". Equal numbers are ordered by the whole description.
    std::stable_sort(m_documentResults.begin(), m_documentResults.end(),
                     [](const VKTConversionResult &a, const VKTConversionResult &b) {
                         const qint64 first = recordNumber(a);
                         const qint64 second = recordNumber(b);
                         if (first != second)
                             return first < second;
                         return a.userFacingDescription < b.userFacingDescription;
                     });
}

void VKTQHTML1ToQHTML2Migrator::addMemoConversionResult(const VKTConversionResult &result)
{
    m_memoResults.append(result);
    // Memo descriptions carry no number, so the text alone decides. The sort is stable, which
    // keeps memos with the same name in the order they were converted.
    std::stable_sort(m_memoResults.begin(), m_memoResults.end(),
                     [](const VKTConversionResult &a, const VKTConversionResult &b) {
                         return a.userFacingDescription < b.userFacingDescription;
                     });
}

void VKTQHTML1ToQHTML2Migrator::addCommentConversionResult(const VKTConversionResult &result)
{
    m_commentResults.append(result);
    std::stable_sort(m_commentResults.begin(), m_commentResults.end(),
                     [](const VKTConversionResult &a, const VKTConversionResult &b) {
                         return a.userFacingDescription < b.userFacingDescription;
                     });
}

QList<VKTConversionResult> VKTQHTML1ToQHTML2Migrator::conversionSummary() const
{
    // The order is fixed as documents, memos, comments. In a run each migrator fills just one of
    // these lists, since its addConversionResult appends to the one for its kind.
    return m_documentResults + m_memoResults + m_commentResults;
}

QUrl VKTQHTML1ToQHTML2Migrator::makeTempCopyForFile(const QUrl &file)
{
    // Equal texts are stored once: items that share a file share its copy.
    const auto made = m_copiesByFile.constFind(file);
    if (made != m_copiesByFile.constEnd())
        return *made;
    const QUrl copy = m_copies.makeTempCopyForFile(file);
    // A failed copy is not remembered, so the next item that shares the file tries again.
    if (!copy.isEmpty())
        m_copiesByFile.insert(file, copy);
    return copy;
}

QUrl VKTQHTML1ToQHTML2Migrator::tempDirectoryURL() const
{
    return m_copies.folderPath().isEmpty() ? QUrl() : QUrl::fromLocalFile(m_copies.folderPath());
}

// Stores the text as a new content handle in the library and carries over the sub-contents of the
// old one. The output argument is written only when the step yields a handle other than the
// current one, so callers must set it to null first and assign the handle to their object only if
// it is no longer null.
VKTActionResultPtr VKTQHTML1ToQHTML2Migrator::storeQHTML2String(const QString &QHTML2String,
                                                                VKTContentHandle *handle,
                                                                VKTActionContext &context,
                                                                VKTContentHandle **created)
{
    QList<VKTContent *> subContents;
    if (handle) {
        // Each sub-content is looked up again by its object ID, so that the step receives objects
        // that belong to the library context it works with. One that cannot be found there ends
        // the storing with the lookup's error, before anything is created.
        for (VKTContent *content : handle->subContents()) {
            Platform::Error lookup;
            auto *own = dynamic_cast<VKTContent *>(
                context.libraryContext()->existingObjectWithID(content->objectID(), &lookup));
            if (!own)
                return VKTActionResult::failureWithError(lookup);
            subContents.append(own);
        }
    }
    auto step = std::make_shared<VKTCreateContentHandleFromDataAction>(
        QHTML2String.toUtf8(), u"html"_s, UTTypeQHTML2, subContents);
    const VKTActionResultPtr result = context.performAction(step);
    // Object IDs are compared because storing a text can lead back to the handle the item already
    // has. In that case nothing is assigned, and the step's own result is returned instead of a
    // plain success.
    if (result->hasCompleted() && step->contentHandle()
        && (!handle || step->contentHandle()->objectID() != handle->objectID())) {
        *created = step->contentHandle();
        return VKTActionResult::success();
    }
    return result;
}

// Runs the conversion for one kind. A result that has not completed ends the loop at once, while
// mixed items are collected and reported together at the end. Progress counts one unit per object,
// and the task begun here is ended on each way out.
VKTActionResultPtr
VKTQHTML1ToQHTML2Migrator::convertModelObjects(const QList<Platform::ManagedObject *> &objects,
                                               const QString &projectName,
                                               VKTActionContext &context)
{
    TAVREL_ASSERT(context.projectContext(), u"Converter requires project context"_s);
    VKTProgressMonitor *monitor = textMigrationMonitor();
    if (monitor)
        monitor->beginTask(quint64(objects.size()));
    // Used for returns from inside the loop, so that the monitor's task is closed exactly once.
    const auto end = [&](const VKTActionResultPtr &result) {
        if (monitor)
            monitor->endTask();
        return result;
    };
    const QString prefix = textMigrationLocalized("Migrating project \"%@\"… This may take a while")
                               .replace(u"%@"_s, projectName)
        + u"\n"_s;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    QList<Platform::Error> errors;
    const qsizetype count = objects.size();
    for (qsizetype index = 0; index < count; ++index) {
        Platform::ManagedObject *object = objects.at(index);
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Converting %1"_s.arg(preConversionInfoForModelObject(object));
        if (monitor) {
            monitor->setTaskName(
                u"%1%2 %3/%4"_s.arg(prefix, taskItemName()).arg(index + 1).arg(count));
        }
        // Filled by convertModelObject before it replaces anything. Once an item is converted its
        // handle can point to the new file, so the old location could no longer be read from the
        // object.
        QUrl preConversionURL;
        // Each item is stored in a context of its own, finished once the item is: the steps that
        // stored it (their texts and archived tables among them) are let go then, not kept
        // until the run ends.
        VKTActionContext itemContext(context);
        VKTActionResultPtr itemResult = convertModelObject(object, itemContext, &preConversionURL);
        // Finishing can itself go wrong, so its result is merged into the item's before the item
        // is judged below. Checking for errors first would miss a problem that only shows when the
        // item's steps are finished.
        const VKTActionResultPtr finished
            = itemContext.finishSuccessfully(itemResult->hasCompleted());
        if (!finished->isUnchanged())
            itemResult = itemResult->resultByCombiningWithResult(*finished);
        // Both kinds of trouble are listed with a text that names the item. The list travels to
        // the caller in the error built after the loop.
        if (itemResult->hasNotCompleted() || itemResult->isMixed())
            errors.append(itemError(itemResult->error(), postConversionInfoForModelObject(object)));
        result = result->resultByCombiningWithResult(*itemResult);
        if (result->hasNotCompleted())
            return end(result);
        // Records are made for items that were passed over while the run went on. An item that
        // failed outright has already left the loop above. The copy is taken from the old file's
        // URL, so the record can lead to the text as it was before conversion.
        if (itemResult->isMixed() && !itemResult->error().isNull()) {
            VKTConversionResult record;
            record.status = 0;
            record.userFacingDescription = userFacingDescriptionForModelObject(object);
            record.preConversionURL = makeTempCopyForFile(preConversionURL);
            record.isQHTML = recordsAreQHTML();
            addConversionResult(record);
            TAVREL_LOG(lcMigration, Warning).noquote() << u"********** %1: %2"_s.arg(
                record.userFacingDescription, itemResult->error().debugDescription());
        }
        if (monitor) {
            // Cancellation is looked at between items, after the current one has been finished, so
            // no item is interrupted halfway.
            if (monitor->isCancelled())
                return end(VKTActionResult::cancelled());
            monitor->updateTask(1);
        }
    }
    // The task is closed here, so the returns below must not go through the end helper, which
    // would close it a second time.
    if (monitor)
        monitor->endTask();
    const QList<VKTConversionResult> summary = conversionSummary();
    QVariantList records;
    for (const VKTConversionResult &record : summary)
        records.append(record.toVariantMap());
    QVariantMap info { { VKTDetailedErrorsKey, QVariant::fromValue(errors) } };
    // Mixed results with records carry the text migration code. The next branch covers errors for
    // which no such summary exists, and uses another code with the same message. Both put the item
    // errors and the record list in the user info, where the run looks for them.
    if (result->isMixed() && !summary.isEmpty()) {
        info.insert(VKTConversionSummaryKey, records);
        return VKTActionResult::mixedWithError(
            textMigrationError(textMigrationFailedCode,
                               textMigrationLocalized("Migration of contents failed."), info));
    }
    if (!errors.isEmpty()) {
        info.insert(VKTConversionSummaryKey, records);
        return VKTActionResult::mixedWithError(
            textMigrationError(154, textMigrationLocalized("Migration of contents failed."), info));
    }
    return result;
}

// Documents.

VKTContentHandle *VKTQHTML1ToQHTML2DocumentMigrator::contentHandleForModelObject(
    Platform::ManagedObject *object) const
{
    auto *document = dynamic_cast<VKTDocument *>(object);
    // A document reaches its text through its medium, and a missing link in that chain gives null.
    return document && document->medium() ? document->medium()->contentHandle() : nullptr;
}

QString VKTQHTML1ToQHTML2DocumentMigrator::infoForModelObject(Platform::ManagedObject *object) const
{
    auto *document = dynamic_cast<VKTDocument *>(object);
    // Requires a VKTDocument. Number 12 and name Interview give "12 'Interview'".
    return u"%1 '%2'"_s.arg(document->numberValue()).arg(document->name());
}

QString VKTQHTML1ToQHTML2DocumentMigrator::userFacingDescriptionForModelObject(
    Platform::ManagedObject *object) const
{
    auto *document = dynamic_cast<VKTDocument *>(object);
    // The number must stay the second word, because recordNumber reads it there to sort the
    // records. Number 12 and name Interview give: Document 12 "Interview". The name is filled in
    // last, so a name that contains "%lu" is kept as it is.
    return textMigrationLocalized("Document %lu \"%@\"")
        .replace(u"%lu"_s, QString::number(document->numberValue()))
        .replace(u"%@"_s, document->name());
}

QString VKTQHTML1ToQHTML2DocumentMigrator::taskItemName() const
{
    return textMigrationLocalized("Document");
}

void VKTQHTML1ToQHTML2DocumentMigrator::addConversionResult(const VKTConversionResult &result)
{
    addDocumentConversionResult(result);
}

VKTActionResultPtr VKTQHTML1ToQHTML2DocumentMigrator::updateDocumentWithQHTML2String(
    VKTDocument *document, const QString &QHTML2String, VKTActionContext &context)
{
    VKTMedium *medium = document->medium();
    VKTContentHandle *created = nullptr;
    const VKTActionResultPtr result
        = storeQHTML2String(QHTML2String, medium->contentHandle(), context, &created);
    // The medium keeps its present handle unless a different one was made, so a failed or repeated
    // store leaves the document's text reference alone.
    if (created)
        medium->setContentHandle(created);
    return result;
}

VKTActionResultPtr VKTQHTML1ToQHTML2DocumentMigrator::updateDocumentWithLookupTable(
    VKTDocument *document, const std::shared_ptr<const VKTTextLookupTable> &table,
    VKTActionContext &context)
{
    // A null table becomes an empty byte array, which is how failItem takes the stored table away.
    // The casts are needed because the archiver gets its root object as a shared pointer to a
    // non-const Coding, while the table comes in as const.
    const QByteArray data = table ? Platform::KeyedArchiver::archivedDataWithRootObject(
                                QVariant::fromValue(std::const_pointer_cast<Platform::Coding>(
                                    std::static_pointer_cast<const Platform::Coding>(table))),
                                false)
                                  : QByteArray();
    return context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
        data, document->medium(), VKTMediumMetadatumNameTextLookupTable, document->project()));
}

// Gives up on one document without stopping the others: the mixed result makes the loop record it
// and move on. Its stored lookup table is cleared in the same step, and the outcome of clearing is
// merged into the answer.
VKTActionResultPtr VKTQHTML1ToQHTML2DocumentMigrator::failItem(VKTDocument *document,
                                                               const Platform::Error &error,
                                                               VKTActionContext &context)
{
    const VKTActionResultPtr removed = updateDocumentWithLookupTable(document, nullptr, context);
    return VKTActionResult::mixedWithError(error)->resultByCombiningWithResult(*removed);
}

// Converts one document in a fixed order: read and normalize the old text, convert it, build the
// new lookup table, move the positions that point into the text, and only then store the text and
// its table. Returns before the storing step leave the document with its old content handle. Plain
// failures end the conversion of documents, while failItem passes over this one alone.
VKTActionResultPtr VKTQHTML1ToQHTML2DocumentMigrator::convertModelObject(
    Platform::ManagedObject *object, VKTActionContext &context, QUrl *preConversionURL)
{
    auto *document = dynamic_cast<VKTDocument *>(object);
    TAVREL_ASSERT(document, u"Model object must be of class VKTDocument."_s);
    VKTContentHandle *handle = contentHandleForModelObject(document);
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    // Set ahead of the checks below, so that the caller knows the old file however the conversion
    // ends.
    if (preConversionURL && content)
        *preConversionURL = content->currentURL();
    // Documents without a text renderer or without content have nothing to convert. Those already
    // in QHTML2 are left alone too, so running the migration again does not convert them twice.
    if (document->rendererType() != VKTRendererTypeText || !content
        || content->type() == UTTypeQHTML2)
        return VKTActionResult::unchanged();
    TAVREL_LOG(lcMigration, Warning).noquote()
        << u"QHTML1 file: %1"_s.arg(QFileInfo(content->currentURL().toLocalFile()).fileName());

    Platform::Error error;
    const QString QHTML1String
        = VKTQHTML1StringForContentHandleStep().QHTML1StringForContentHandle(handle, &error);
    // Null marks a failure. An empty but non-null string is a valid text and goes on.
    if (QHTML1String.isNull())
        return VKTActionResult::failureWithError(error);
    std::shared_ptr<VKTTextLookupTable> EDRLookupTable;
    std::shared_ptr<const Platform::DOM::Document> QHTML1Tree;
    std::shared_ptr<const VKTNativeTextLoader> QHTML1Load;
    // Besides the text, this step delivers the position table, the parsed tree and the loaded text
    // of the QHTML1 side, which the later steps reuse.
    const QString NFCString = VKTNFCStringForQHTML1StringStep().NFCStringForQHTML1String(
        QHTML1String, &EDRLookupTable, &QHTML1Tree, &QHTML1Load);
    const auto *EDRTable = dynamic_cast<const VKTEDRLookupTable *>(EDRLookupTable.get());
    // The step reports no error of its own, so one is built here. The typed table pointer is only
    // a view of EDRLookupTable, which keeps the object alive.
    if (NFCString.isNull() || !EDRTable || !QHTML1Tree) {
        return VKTActionResult::failureWithError(textMigrationError(
            textMigrationFailedCode,
            textMigrationLocalized("Could not create NFC content. (Error code: %llu)")
                .replace(u"%llu"_s, QString::number(textMigrationFailedCode))));
    }
    // The conversion's check reads the QHTML1 side from the composed step's load, and the HTML
    // table of the result is its load of the result: each text is loaded once.
    bool whitespaceChanged = false;
    // Index 0 holds the control ranges of the QHTML1 side and index 1 those of the QHTML2 side.
    // They are read with value(), which gives an empty list when the conversion supplied none.
    QList<QList<VKTEncodedDOMRange>> inputElementEDRs;
    std::shared_ptr<const VKTNativeTextLoader> QHTML2Load;
    // The QHTML1 load is moved into the step and must not be used afterwards. The step hands back
    // the load of its result, which the table step below takes over in the same way.
    const QString QHTML2String = VKTQHTML2StringFromQHTML1StringStep().QHTML2StringFromQHTML1String(
        NFCString, 11, &whitespaceChanged, &inputElementEDRs, &error, std::move(QHTML1Load),
        &QHTML2Load);
    // A text that cannot be converted costs only this document; the remaining ones are still
    // tried.
    if (QHTML2String.isNull())
        return failItem(document, error, context);

    // The controls are placed in the QHTML1 table as the conversion check places them: a control
    // recorded as a child of its parent (a list of options) runs over the text inside it.
    QList<Platform::Range> QHTML1CodeUnitRanges;
    for (const VKTEncodedDOMRange &range : inputElementEDRs.value(0)) {
        QHTML1CodeUnitRanges.append(VKTHTMLStringComparisonHelper::codeUnitRangeForControlRange(
            *QHTML1Tree, *EDRTable, range));
    }
    QList<Platform::Range> QHTML2CodeUnitRanges;
    // Builds the table from the converted text and also fills in where the controls lie in it.
    // Those ranges are the counterpart of the QHTML1 ranges gathered above, and the converter
    // needs both sides.
    const std::shared_ptr<VKTHTMLLookupTable> HTMLLookupTable
        = VKTHTMLLookupTableForQHTML2StringStep().HTMLLookupTableForQHTML2String(
            QHTML2String, inputElementEDRs.value(1), &QHTML2CodeUnitRanges, &error,
            std::move(QHTML2Load));
    if (!HTMLLookupTable)
        return VKTActionResult::failureWithError(error);

    // The rules are left out of the QHTML1 side as their replaced text (a position that takes one
    // in says its text changed).
    QHTML1CodeUnitRanges
        += VKTHTMLStringComparisonHelper::horizontalRuleCodeUnitRanges(*QHTML1Tree, *EDRTable);
    // The converter ties the two tables together: positions are read against the QHTML1 table and
    // expressed against the QHTML2 one. It is also told whether the conversion changed whitespace,
    // and which ranges on each side stand for controls and rules.
    const std::unique_ptr<VKTQHTML1ToQHTML2LocatorsConverter> converter
        = VKTCreateQHTML1ToQHTML2LocatorsConverterStep().locatorsConverterForLocatorsOfDocument(
            document, EDRLookupTable, HTMLLookupTable, whitespaceChanged,
            { QHTML1CodeUnitRanges, QHTML2CodeUnitRanges }, &error);
    if (!converter)
        return failItem(document, error, context);
    // Positions are converted while the document still holds its old text. Storing first would
    // pair new text with positions that belong to the old one if this step then failed.
    if (!VKTQHTML1ToQHTML2LocatorsConversionStep().convertLocatorsOfDocument(document,
                                                                             *converter)) {
        return failItem(document,
                        textMigrationError(
                            textMigrationFailedCode,
                            textMigrationLocalized("Could not convert locators. (Error code: %llu)")
                                .replace(u"%llu"_s, QString::number(textMigrationFailedCode))),
                        context);
    }
    // Positions held in synchro lists that refer to this document go through the same converter. A
    // failure here is a plain failure, so it ends the conversion of documents instead of passing
    // over one.
    if (!VKTQHTML1ToQHTML2SynchroListLocatorsConversionStep()
             .convertSynchroListLocatorsReferencingDocument(document, *converter)) {
        return VKTActionResult::failureWithError(textMigrationError(
            textMigrationFailedCode,
            VKTLocalization::VKTLocalizedString(
                "VKTQHTML1ToQHTML2DocumentMigrator_.Could not convert transcripts. (Error code: "
                "%llu)",
                u"Could not convert transcripts. (Error code: %llu)"_s)
                .replace(u"%llu"_s, QString::number(textMigrationFailedCode))));
    }
    const VKTActionResultPtr stored
        = updateDocumentWithQHTML2String(document, QHTML2String, context);
    // Without a stored text the new table must not be written, since it describes the QHTML2 text
    // and not the one the document still has.
    if (stored->hasNotCompleted())
        return stored;
    // Read again, because storing may have given the medium another handle than the one fetched at
    // the start.
    VKTContentHandle *newHandle = contentHandleForModelObject(document);
    TAVREL_LOG(lcMigration, Warning).noquote() << u"QHTML2 file: %1"_s.arg(
        newHandle && newHandle->mainContent()
            ? QFileInfo(newHandle->mainContent()->currentURL().toLocalFile()).fileName()
            : QString());
    // Replaces the table of the old text. Its result is merged with that of storing, so trouble
    // with either shows in the item's answer.
    const VKTActionResultPtr table
        = updateDocumentWithLookupTable(document, HTMLLookupTable, context);
    return stored->resultByCombiningWithResult(*table);
}

// Memos.

VKTContentHandle *
VKTQHTML1ToQHTML2MemoMigrator::contentHandleForModelObject(Platform::ManagedObject *object) const
{
    auto *memo = dynamic_cast<VKTMemo *>(object);
    return memo ? memo->contentHandle() : nullptr;
}

QString VKTQHTML1ToQHTML2MemoMigrator::infoForModelObject(Platform::ManagedObject *object) const
{
    auto *memo = dynamic_cast<VKTMemo *>(object);
    // Requires a VKTMemo. The two texts are filled in by one arg call, so a "%2" inside the memo's
    // name is not taken for a placeholder.
    return u"'%1' '%2'"_s.arg(memo->name(), firstCharactersOfPlainText(memo->plainText()));
}

QString VKTQHTML1ToQHTML2MemoMigrator::userFacingDescriptionForModelObject(
    Platform::ManagedObject *object) const
{
    auto *memo = dynamic_cast<VKTMemo *>(object);
    return textMigrationLocalized("Memo \"%@\"").replace(u"%@"_s, memo->name());
}

QString VKTQHTML1ToQHTML2MemoMigrator::taskItemName() const
{
    return textMigrationLocalized("Memo");
}

void VKTQHTML1ToQHTML2MemoMigrator::addConversionResult(const VKTConversionResult &result)
{
    addMemoConversionResult(result);
}

// The plain text is left unnamed because a memo is stored even when it is empty; a comment with no
// text is deleted instead.
VKTActionResultPtr VKTQHTML1ToQHTML2MemoMigrator::updateMemo(VKTMemo *memo,
                                                             const QString &QHTML2String,
                                                             const QString &,
                                                             VKTActionContext &context)
{
    VKTContentHandle *created = nullptr;
    const VKTActionResultPtr result
        = storeQHTML2String(QHTML2String, memo->contentHandle(), context, &created);
    if (created)
        memo->setContentHandle(created);
    return result;
}

namespace {

// The memo and comment conversion up to the plain text: steps 1 to 5 of either kind. A null
// result with the item's answer in \a answer when the item stops there.
struct ConvertedText
{
    QString QHTML2String;
    // Taken from the lookup table of the converted text, so it is the text as it reads after
    // conversion.
    QString plainText;
    // Null means that the conversion went through and the two texts can be used. Otherwise the
    // caller returns this result as it is.
    VKTActionResultPtr answer;
};

// Failing to read or normalize the old text is a plain failure and ends the kind, while a failed
// conversion is mixed and costs one item. The flag decides the same for a failed table: memos pass
// false and go on with the next memo, comments pass true and stop.
ConvertedText convertTextOfItem(VKTContentHandle *handle, bool tableFailureStopsKind)
{
    Platform::Error error;
    const QString QHTML1String
        = VKTQHTML1StringForContentHandleStep().QHTML1StringForContentHandle(handle, &error);
    if (QHTML1String.isNull())
        return { {}, {}, VKTActionResult::failureWithError(error) };
    std::shared_ptr<const VKTNativeTextLoader> QHTML1Load;
    // No tables or tree are requested, because memos and comments have no positions converted
    // here. Only the load is kept, for the check made by the conversion.
    const QString NFCString = VKTNFCStringForQHTML1StringStep().NFCStringForQHTML1String(
        QHTML1String, nullptr, nullptr, &QHTML1Load);
    if (NFCString.isNull()) {
        return { {},
                 {},
                 VKTActionResult::failureWithError(textMigrationError(
                     textMigrationFailedCode,
                     textMigrationLocalized("Could not create NFC content. (Error code: %llu)")
                         .replace(u"%llu"_s, QString::number(textMigrationFailedCode)))) };
    }
    std::shared_ptr<const VKTNativeTextLoader> QHTML2Load;
    const QString QHTML2String = VKTQHTML2StringFromQHTML1StringStep().QHTML2StringFromQHTML1String(
        NFCString, 31, nullptr, nullptr, &error, std::move(QHTML1Load), &QHTML2Load);
    if (QHTML2String.isNull())
        return { {}, {}, VKTActionResult::mixedWithError(error) };
    // The table is built for its plain text alone and is dropped on return; unlike a document's,
    // it is not archived.
    const std::shared_ptr<VKTHTMLLookupTable> table
        = VKTHTMLLookupTableForQHTML2StringStep().HTMLLookupTableForQHTML2String(
            QHTML2String, {}, nullptr, &error, std::move(QHTML2Load));
    if (!table) {
        return { {},
                 {},
                 tableFailureStopsKind ? VKTActionResult::failureWithError(error)
                                       : VKTActionResult::mixedWithError(error) };
    }
    return { QHTML2String, table->string(), nullptr };
}

} // namespace

VKTActionResultPtr
VKTQHTML1ToQHTML2MemoMigrator::convertModelObject(Platform::ManagedObject *object,
                                                  VKTActionContext &context, QUrl *preConversionURL)
{
    auto *memo = dynamic_cast<VKTMemo *>(object);
    TAVREL_ASSERT(memo, u"Model object must be of class VKTMemo."_s);
    VKTContentHandle *handle = memo->contentHandle();
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    if (preConversionURL && content)
        *preConversionURL = content->currentURL();
    // Only content already in QHTML2 is skipped. A memo without content still goes on to the
    // reading step, whereas a document without content counts as unchanged.
    if (content && content->type() == UTTypeQHTML2)
        return VKTActionResult::unchanged();
    const ConvertedText converted = convertTextOfItem(handle, false);
    if (converted.answer)
        return converted.answer;
    return updateMemo(memo, converted.QHTML2String, converted.plainText, context);
}

// Comments.

VKTContentHandle *
VKTQHTML1ToQHTML2CommentMigrator::contentHandleForModelObject(Platform::ManagedObject *object) const
{
    auto *comment = dynamic_cast<VKTComment *>(object);
    return comment ? comment->contentHandle() : nullptr;
}

// Names the commented object along with the start of the comment. For a document or quotation the
// number follows the entity name, as in "(X 12 'Interview') 'First words'" for an entity called X.
// Without a commented object, both kind and name are empty.
QString VKTQHTML1ToQHTML2CommentMigrator::infoForModelObject(Platform::ManagedObject *object) const
{
    auto *comment = dynamic_cast<VKTComment *>(object);
    Platform::ManagedObject *entity = comment->commentedEntity();
    QString kind = entity ? entity->entityName() : QString();
    QString name;
    if (auto *document = dynamic_cast<VKTDocument *>(entity))
        kind += u" %1"_s.arg(document->numberValue());
    else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
        kind += u" %1"_s.arg(quotation->numberValue());
    // Asked separately from the number above, so that entities of other types also contribute
    // their name.
    if (auto *named = dynamic_cast<VKTEntity *>(entity))
        name = named->name();
    return u"(%1 '%2') '%3'"_s.arg(kind, name, firstCharactersOfPlainText(comment->plainText()));
}

QString VKTQHTML1ToQHTML2CommentMigrator::userFacingDescriptionForModelObject(
    Platform::ManagedObject *object) const
{
    auto *comment = dynamic_cast<VKTComment *>(object);
    Platform::ManagedObject *entity = comment->commentedEntity();
    auto *named = dynamic_cast<VKTEntity *>(entity);
    // An object that is not a VKTEntity has no readable type or title, so its entity name stands
    // in and the title stays empty.
    const QString type = named
        ? VKTEntityView::humanReadableStringForEntityType(named->entityType())
        : (entity ? entity->entityName() : QString());
    const QString title = named ? VKTEntityView::titleForEntity(named) : QString();
    // The two placeholders look alike and are told apart by what surrounds them. The first pattern
    // needs a space and a quote after the placeholder, so it fits the type only; the second needs
    // quotes on both sides. Type Quotation and title Fear give Comment of Quotation "%@" and then
    // Comment of Quotation "Fear". A translation has to keep this shape.
    return textMigrationLocalized("Comment of %@ \"%@\"")
        .replace(u"%@ \""_s, type + u" \""_s)
        .replace(u"\"%@\""_s, u"\""_s + title + u"\""_s);
}

QString VKTQHTML1ToQHTML2CommentMigrator::taskItemName() const
{
    return textMigrationLocalized("Comment");
}

void VKTQHTML1ToQHTML2CommentMigrator::addConversionResult(const VKTConversionResult &result)
{
    addCommentConversionResult(result);
}

VKTActionResultPtr VKTQHTML1ToQHTML2CommentMigrator::updateComment(VKTComment *comment,
                                                                   const QString &QHTML2String,
                                                                   const QString &plainText,
                                                                   VKTActionContext &context)
{
    // A comment whose converted text is empty is removed instead of being stored as an empty text.
    // This is why the plain text is passed along here.
    if (plainText.isEmpty())
        return context.performAction(
            std::make_shared<VKTDeleteCommentsAction>(QList<VKTComment *> { comment }));
    VKTContentHandle *created = nullptr;
    const VKTActionResultPtr result
        = storeQHTML2String(QHTML2String, comment->contentHandle(), context, &created);
    if (created)
        comment->setContentHandle(created);
    return result;
}

VKTActionResultPtr VKTQHTML1ToQHTML2CommentMigrator::convertModelObject(
    Platform::ManagedObject *object, VKTActionContext &context, QUrl *preConversionURL)
{
    auto *comment = dynamic_cast<VKTComment *>(object);
    TAVREL_ASSERT(comment, u"Model object must be of class VKTComment."_s);
    VKTContentHandle *handle = comment->contentHandle();
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    if (preConversionURL && content)
        *preConversionURL = content->currentURL();
    // The skip makes a repeated run leave converted comments alone. Missing content is not skipped
    // and goes on to the reading step.
    if (content && content->type() == UTTypeQHTML2)
        return VKTActionResult::unchanged();
    const ConvertedText converted = convertTextOfItem(handle, true);
    if (converted.answer)
        return converted.answer;
    return updateComment(comment, converted.QHTML2String, converted.plainText, context);
}

// The run.

QString VKTConvertToQHTML2MigrationAction::className() const
{
    return u"VKTConvertToQHTML2MigrationAction"_s;
}

// Builds the log text of one item: the naming text added by itemError, the message, and then the
// first differences in plain and attributed text if the error carries them. An absent value cannot
// be converted to the difference type, so its section is left out.
QString VKTConvertToQHTML2MigrationAction::descriptionForEntityError(const Platform::Error &error)
{
    QString text = u"%1\n"_s.arg(error.userInfoValue(VKTModelObjectInfoKey).toString());
    text += u"%1\n"_s.arg(error.localizedDescription());
    const QVariant plain = error.userInfoValue(VKTPlainTextFirstDifferenceKey);
    if (plain.canConvert<VKTStringDifference>())
        text
            += u"\nP L A I N   T E X T\n%1"_s.arg(plain.value<VKTStringDifference>().description());
    const QVariant attributed = error.userInfoValue(VKTAttributedStringFirstDifferenceKey);
    if (attributed.canConvert<VKTAttributedStringDifference>())
        text += u"\nA T T R I B U T E D   S T R I N G\n%1"_s.arg(
            attributed.value<VKTAttributedStringDifference>().description());
    return text;
}

// A line of 80 dashes precedes each error and a line of 80 equals signs closes the text. An empty
// list gives the closing line alone.
QString
VKTConvertToQHTML2MigrationAction::descriptionForEntityErrors(const QList<Platform::Error> &errors)
{
    QString text;
    for (const Platform::Error &error : errors) {
        text += QString(80, u'-') + u"\n"_s;
        text += descriptionForEntityError(error) + u"\n"_s;
    }
    text += QString(80, u'=') + u"\n"_s;
    return text;
}

// Reports one kind in three places: its error goes into the map under the kind's key, a counting
// line joins the text shown to the user, and the line with the details of each item goes to the
// log. Three errors with the text "memos" give "3 memos could not be converted."
void VKTConvertToQHTML2MigrationAction::populateDetailedErrors(
    QVariantMap *detailedErrors, const QString &key, QStringList *informationalTextComponents,
    const QString &entitiesText, const Platform::Error &entitiesError)
{
    detailedErrors->insert(key, QVariant::fromValue(entitiesError));
    const QList<Platform::Error> items
        = entitiesError.userInfoValue(VKTDetailedErrorsKey).value<QList<Platform::Error>>();
    const QString line = textMigrationLocalized("%lu %@ could not be converted.")
                             .replace(u"%lu"_s, QString::number(items.size()))
                             .replace(u"%@"_s, entitiesText);
    informationalTextComponents->append(line);
    TAVREL_LOG(lcMigration, Warning).noquote()
        << u"%1\n%2"_s.arg(line, descriptionForEntityErrors(items));
}

// Converts the three kinds in turn and shapes the combined answer. Partial trouble gets a summary
// led by a header record, while a failure is replaced by a new error with details for each kind.
// The files of the batch are synced last, and a failed sync turns even a good run into a failure.
VKTActionResultPtr VKTConvertToQHTML2MigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    const QList<VKTProject *> projects
        = fetchAll<VKTProject>(projectContext, VKTProject::entityName(), {}, &error);
    // Only used in progress and report texts, so a project list that is empty just leaves the name
    // blank.
    const QString projectName = projects.isEmpty() ? QString() : projects.first()->name();
    QList<Platform::ManagedObject *> documents;
    for (VKTDocument *document :
         fetchAll<VKTDocument>(projectContext, VKTDocument::entityName(),
                               { Platform::SortDescriptor(u"number"_s) }, &error))
        documents.append(document);
    // Memos and comments have no number to go by. Ordering them by the text of their UUIDs makes
    // the sequence independent of the order in which the fetch returned them.
    const auto byUUID = [](QList<Platform::ManagedObject *> &objects, auto uuidOf) {
        std::stable_sort(objects.begin(), objects.end(), [&](auto *a, auto *b) {
            return uuidOf(a).toString() < uuidOf(b).toString();
        });
    };
    QList<Platform::ManagedObject *> memos;
    for (VKTMemo *memo : fetchAll<VKTMemo>(projectContext, VKTMemo::entityName(), {}, &error))
        memos.append(memo);
    byUUID(memos, [](Platform::ManagedObject *o) { return static_cast<VKTMemo *>(o)->UUID(); });
    QList<Platform::ManagedObject *> comments;
    for (VKTComment *comment :
         fetchAll<VKTComment>(projectContext, VKTComment::entityName(), {}, &error))
        comments.append(comment);
    byUUID(comments,
           [](Platform::ManagedObject *o) { return static_cast<VKTComment *>(o)->UUID(); });

    VKTProgressMonitor *monitor = textMigrationMonitor();
    if (monitor) {
        // One unit for each kind. The migrators begin and end their own tasks on the same monitor
        // inside these units.
        monitor->beginTask(3);
        monitor->setTaskName(
            textMigrationLocalized("Migrating project \"%@\"… This may take a while")
                .replace(u"%@"_s, projectName));
    }
    // Every return from here on goes through this helper, so that the task just begun is always
    // ended.
    const auto end = [&](const VKTActionResultPtr &result) {
        if (monitor)
            monitor->endTask();
        return result;
    };

    struct Kind
    {
        std::unique_ptr<VKTQHTML1ToQHTML2Migrator> migrator;
        // Borrowed from the lists above, which are declared earlier in the function and so outlive
        // the array.
        const QList<Platform::ManagedObject *> *objects;
        QString key;
        QString text;
        // Null until the loop below has run the kind. The code that reads it later is reached only
        // after the loop has gone through the whole array.
        VKTActionResultPtr result;
    };
    Kind kinds[] = {
        { std::make_unique<VKTQHTML1ToQHTML2DocumentMigrator>(), &documents,
          VKTDetailedDocumentsErrorKey, textMigrationLocalized("documents"), nullptr },
        { std::make_unique<VKTQHTML1ToQHTML2MemoMigrator>(), &memos, VKTDetailedMemosErrorKey,
          textMigrationLocalized("memos"), nullptr },
        { std::make_unique<VKTQHTML1ToQHTML2CommentMigrator>(), &comments,
          VKTDetailedCommentsErrorKey, textMigrationLocalized("comments"), nullptr },
    };
    // The converted texts and their tables are stored as one batch of the library: looked up
    // by the names of their hashes, their files synced together before the records naming them
    // are saved (and before the run answers).
    std::optional<VKTContentStorage::Batch> batch;
    // Without a library context there is no batch, and the sync at the end is skipped.
    if (Platform::ManagedObjectContext *library = context.libraryContext().get())
        batch.emplace(library);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // A kind that fails does not keep the next from being tried, so one run can report trouble in
    // all three. Cancelling is what leaves the loop early.
    for (Kind &kind : kinds) {
        kind.result = kind.migrator->convertModelObjects(*kind.objects, projectName, context);
        result = result->resultByCombiningWithResult(*kind.result);
        if (monitor) {
            if (monitor->isCancelled())
                return end(VKTActionResult::cancelled());
            monitor->updateTask(1);
        }
    }

    const QVariantList records = result->error().userInfoValue(VKTConversionSummaryKey).toList();
    // Records are present when items were passed over. A header with the project's name goes in
    // front, so two records make a list of three, and the message and advice are replaced with
    // texts meant for the user.
    if (!records.isEmpty()) {
        VKTConversionResult header;
        header.title = textMigrationLocalized("Project \"%@\"").replace(u"%@"_s, projectName);
        QVariantMap info = result->error().userInfo();
        info.insert(VKTConversionSummaryKey, QVariantList { header.toVariantMap() } + records);
        info.insert(Platform::LocalizedDescriptionKey,
                    textMigrationLocalized("Some text content could not be migrated."));
        info.insert(
            Platform::LocalizedRecoverySuggestionErrorKey,
            u"%1\n\n%2\n"_s.arg(
                textMigrationLocalized("Tavrel has done a necessary migration of all text "
                                       "documents, memos, and comments in your library."),
                VKTLocalization::VKTLocalizedString(
                    "VKTConvertToQHTML2MigrationAction.error.partialFailure.infoString2",
                    u"Unfortunately, the following items could not be migrated and will be "
                    "unavailable until the next update.\nIf you need access to them and cannot "
                    "wait for the next update, please contact support immediately to roll back "
                    "to the last version of Tavrel."_s)));
        // The result is shared as const, so a new one is built around the extended user info.
        // Type, domain and code stay the same, and a mixed result remains mixed.
        result = std::make_shared<const VKTActionResult>(
            result->type(),
            Platform::Error(result->error().domain(), result->error().code(), info));
    }

    if (result->isFailure()) {
        // Under VKTDetailedErrorsKey the run's error holds this map, with one error per kind,
        // while the error of a single kind holds a list of item errors under the same key. Readers
        // must know which level they are looking at.
        QVariantMap detailedErrors;
        QStringList lines;
        for (const Kind &kind : kinds) {
            if (kind.result->hasNotCompleted())
                populateDetailedErrors(&detailedErrors, kind.key, &lines, kind.text,
                                       kind.result->error());
        }
        lines.append(u"\nPlease see the console log for details\nand "
                     "~/Desktop/VKTQHTML1ToQHTML2DiagnosticsHelperOutput"_s);
        // The error is built afresh, so the header and the advice added above for passed-over
        // items do not carry over to a failed run.
        result = VKTActionResult::failureWithError(textMigrationError(
            textMigrationFailedCode, textMigrationLocalized("Unable to migrate contents."),
            { { Platform::LocalizedRecoverySuggestionErrorKey, lines.join(u"\n"_s) },
              { VKTDetailedErrorsKey, detailedErrors } }));
    }
    if (batch && !batch->syncFiles(&error)) {
        // A run that has failed already keeps its report of what failed; the sync's error comes
        // with it.
        if (result->isFailure())
            return end(
                VKTActionResult::failureWithError(result->error().withUnderlyingError(error)));
        return end(VKTActionResult::failureWithError(error));
    }
    // Reached only when the files are synced or there was no batch; cancelled runs and failed
    // syncs return earlier without naming an undo action.
    context.setUndoActionName(textMigrationLocalized("Migrate Project"));
    return end(result);
}
