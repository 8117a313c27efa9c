/*
 * Repairs the stored texts of older projects in small migration steps. The QHTML2 steps share the
 * loop of their base class: it passes each QHTML2 medium to the subclass's repairMedium, which
 * hands a corrected text to updateMedium, and that builds the lookup table, stores a new content
 * and puts both on the medium. The steps for memos, comments, plain contents and QHTML1 texts loop
 * over fetched objects themselves, with the same helpers for fetching, reading and storing. No
 * text file is rewritten in place: a changed text becomes a new content handle that replaces the
 * old one on its owner. A RepairTask spans each of these loops and closes the progress task on
 * early returns too.
 */
#include "Migration/VKTContentRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTEmptyFileHTML.h"
#include "Conversion/VKTHTMLStringComparisonHelper.h"
#include "Conversion/VKTTextImportHelper.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "Migration/MigrationLogging.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

QString repairLocalized(const char *english)
{
    // The English text is passed twice, as the key and as the English value, so changing the
    // wording at a call also changes the key that is looked up.
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Null when no monitor is current; RepairTask then does nothing and never reports a cancellation,
// so a step also runs without progress display.
VKTProgressMonitor *repairMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

// The task of a repair step: begun with its units, named "Migrating project…", ended once.
class RepairTask
{
public:
    explicit RepairTask(quint64 units)
        : m_monitor(repairMonitor())
    {
        // The units are fixed here, before the loop starts, so the caller needs its fetched list
        // first.
        if (m_monitor) {
            m_monitor->beginTask(units);
            m_monitor->setTaskName(repairLocalized("Migrating project…"));
        }
    }
    // Covers the returns in the middle of a loop (failure, cancellation), where end() is not
    // called explicitly.
    ~RepairTask() { end(); }
    void end()
    {
        // The flag makes end() harmless to repeat: a step calls it after its loop and the
        // destructor calls it again, yet the monitor sees one endTask for the one beginTask.
        if (m_monitor && !m_ended)
            m_monitor->endTask();
        m_ended = true;
    }
    // Whether the monitor is cancelled; otherwise the task advances by one unit.
    bool cancelledOrAdvance()
    {
        if (!m_monitor)
            return false;
        // Cancellation is tested before advancing, so the item just handled is not counted when
        // the user has cancelled. Callers ask after the work on an item, which means that work is
        // already done when they return.
        if (m_monitor->isCancelled())
            return true;
        m_monitor->updateTask(1);
        return false;
    }

private:
    // Borrowed from the progress monitor class, not owned; null without a current monitor.
    VKTProgressMonitor *m_monitor;
    bool m_ended = false;
};

// Fetches the objects of one entity as their model class. The list is empty both when nothing
// exists and when the fetch fails; only the fetch result behind it tells the two apart.
template<typename T>
QList<T *> repairFetch(Platform::ManagedObjectContext *context, const QString &entityName,
                       Platform::Error *error)
{
    QList<T *> objects;
    const auto fetched = context->fetch(Platform::FetchRequest(entityName), error);
    if (!fetched)
        return objects;
    for (Platform::ManagedObject *object : *fetched) {
        // An object that is not a T is left out, so the list can be shorter than the fetch result
        // but holds no null pointers.
        if (auto *typed = dynamic_cast<T *>(object))
            objects.append(typed);
    }
    return objects;
}

// The empty string stands for every way of having no file: no handle, no main content, no URL or a
// URL that is not local. Callers test for that one value.
QString contentFilePath(VKTContentHandle *handle)
{
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const QUrl url = content ? content->currentURL() : QUrl();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

std::optional<QByteArray> readContentBytes(VKTContentHandle *handle, Platform::Error *error)
{
    const QString path = contentFilePath(handle);
    if (path.isEmpty()) {
        // The file system is not asked when there is no path, so the error has to be made here;
        // otherwise the caller would get nothing back and no reason.
        Platform::setError(
            error, Platform::Error::make(Platform::CocoaErrorDomain, 4, u"File not found"_s));
        return std::nullopt;
    }
    return Platform::FileSystem::readFile(path, error);
}

// A text file read with the encoding its bytes declare or show (a byte-order mark, a meta
// charset), else UTF-8.
std::optional<QString> readDetectedText(const QString &path, Platform::Error *error)
{
    const std::optional<QByteArray> bytes = Platform::FileSystem::readFile(path, error);
    if (!bytes)
        return std::nullopt;
    // The decoder falls back to UTF-8 by itself when the bytes declare nothing. It is invalid when
    // they name an encoding Qt cannot convert, and the next check turns that case into UTF-8 too.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    // An empty file can decode to a null string. It is made empty but not null, so that a file
    // that was read is not taken for one that was not.
    if (text.isNull())
        text = u""_s;
    return text;
}

// What the text of stored HTML shows, without markup; null with \a error when it cannot be read.
QString plainTextOfHTML(const QByteArray &bytes, Platform::Error *error)
{
    // The comparison helper's plain-text mode does the extraction. The bytes are taken as UTF-8
    // without looking for a declared charset, unlike in readDetectedText.
    return VKTHTMLStringComparisonHelper().canonicalStringForHTMLString(
        QString::fromUtf8(bytes), VKTHTMLStringComparePlainTextStrings, VKTTextLookupTableTypeEDR,
        {}, nullptr, error);
}

// A new content handle for \a bytes in the action's library context, or the store's result.
struct StoredContent
{
    // Set on every path, also when a sub content could not be found, so callers can inspect it
    // without a null check.
    VKTActionResultPtr result;
    // Null unless the result has completed; callers test it before giving it to a medium, memo or
    // comment.
    VKTContentHandle *handle = nullptr;
};

// Stores the bytes as a new content with the extension "html". The sub contents of the current
// handle are carried over to the new one; with a null current handle the new one starts without
// any.
StoredContent storeContent(const QByteArray &bytes, const QString &type, VKTContentHandle *current,
                           VKTActionContext &context)
{
    QList<VKTContent *> subContents;
    if (current) {
        for (VKTContent *content : current->subContents()) {
            Platform::Error lookup;
            // The handle may come from the project's context while the new content is made in the
            // library context, so each sub content is looked up there by its object ID. One that
            // is not found ends the storing before anything is created, as the new handle would
            // otherwise lose it.
            auto *own = dynamic_cast<VKTContent *>(
                context.libraryContext()->existingObjectWithID(content->objectID(), &lookup));
            if (!own)
                return { VKTActionResult::failureWithError(lookup), nullptr };
            subContents.append(own);
        }
    }
    auto step = std::make_shared<VKTCreateContentHandleFromDataAction>(bytes, u"html"_s, type,
                                                                       subContents);
    const VKTActionResultPtr result = context.performAction(step);
    return { result, result->hasCompleted() ? step->contentHandle() : nullptr };
}

QByteArray archivedTable(const std::shared_ptr<VKTTextLookupTable> &table)
{
    // The cast to the Coding base comes before wrapping in the variant, because a QVariant
    // remembers the exact type it was given: a pointer to the concrete table would be a different
    // type.
    return Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(std::static_pointer_cast<Platform::Coding>(table)), false);
}

} // namespace

// QHTML2 repairs.

VKTAbstractFixQHTML2ContentMigrationAction::VKTAbstractFixQHTML2ContentMigrationAction() = default;
// Defined here and not in the header, where VKTTextImportHelper is only declared: the unique_ptr
// needs the complete type to delete it.
VKTAbstractFixQHTML2ContentMigrationAction::~VKTAbstractFixQHTML2ContentMigrationAction() = default;

VKTTextImportHelper &VKTAbstractFixQHTML2ContentMigrationAction::textImportHelper()
{
    // Made at first use and kept for the life of the action, so one helper serves all documents of
    // a run and a run that repairs nothing makes none. Its current table belongs to the latest
    // text given to it.
    if (!m_textImportHelper)
        m_textImportHelper = std::make_unique<VKTTextImportHelper>();
    return *m_textImportHelper;
}

bool VKTAbstractFixQHTML2ContentMigrationAction::updateMedium(VKTMedium *medium,
                                                              const QString &QHTML2String,
                                                              VKTProject *project,
                                                              VKTActionContext &context,
                                                              Platform::Error *error)
{
    // The same bytes go into the table and into the stored content, so the table describes exactly
    // what the file will hold.
    const QByteArray bytes = QHTML2String.toUtf8();
    // The table is built before anything is stored: a text that gives no table leaves the medium
    // with its old content and old table.
    if (!textImportHelper().createTextLookupTableForContentData(bytes)) {
        Platform::setError(
            error,
            Platform::Error::make(
                u"VKTErrorDomain"_s, 262,
                repairLocalized("Could not create text LUT. (Error code: %llu)")
                    .replace(u"%llu"_s, u"138"_s),
                { { Platform::LocalizedRecoverySuggestionErrorKey,
                    VKTLocalization::VKTLocalizedString(
                        "error.importFailed.recoverySuggestion.contactSupportAndSupplyFile",
                        u"Please contact support and supply the file you were trying to "
                        "import."_s) } }));
        return false;
    }
    // The current handle is passed for its sub contents, which the new content takes over.
    const StoredContent stored
        = storeContent(bytes, UTTypeQHTML2, medium->contentHandle(), context);
    if (stored.result->hasNotCompleted() || !stored.handle) {
        Platform::setError(error, stored.result->error());
        return false;
    }
    medium->setContentHandle(stored.handle);
    // The old table describes the replaced text, so the new one has to follow the new content. It
    // is still the helper's current table, as no other text was given to the helper since.
    const VKTActionResultPtr table
        = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
            archivedTable(textImportHelper().currentTextLookupTable()), medium,
            VKTMediumMetadatumNameTextLookupTable, project));
    if (table->hasNotCompleted()) {
        Platform::setError(error, table->error());
        return false;
    }
    return true;
}

VKTActionResultPtr
VKTAbstractFixQHTML2ContentMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    const QList<VKTDocument *> documents = repairFetch<VKTDocument>(
        context.projectContext().get(), VKTDocument::entityName(), &error);
    if (documents.isEmpty())
        return VKTActionResult::unchanged();
    // The documents all come from the project's own context, so the project of the first serves
    // for the whole run.
    VKTProject *project = documents.first()->project();
    RepairTask task(quint64(documents.size()));
    bool repaired = false;
    for (VKTDocument *document : documents) {
        VKTMedium *medium = document->medium();
        VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
        VKTContent *content = handle ? handle->mainContent() : nullptr;
        // The type is compared exactly, so other HTML types are passed over. The check also
        // guarantees repairMedium a medium with a handle and a main content, which the subclasses
        // rely on; the path may still be empty.
        if (content && content->type() == UTTypeQHTML2) {
            Platform::Error repairError;
            // A failure leaves the loop at once with the subclass's error, and the task is closed
            // by its destructor. The undo name is then not set.
            switch (repairMedium(medium, contentFilePath(handle), project, context, &repairError)) {
            case Repair::Failed:
                return VKTActionResult::failureWithError(repairError);
            case Repair::Repaired:
                repaired = true;
                break;
            case Repair::NotNeeded:
                break;
            }
        }
        // Asked for every document, repaired or not, since the task counts them all. A
        // cancellation noticed after the last document still gives a cancelled result.
        if (task.cancelledOrAdvance())
            return VKTActionResult::cancelled();
    }
    task.end();
    context.setUndoActionName(repairLocalized("Migrate Project"));
    return repaired ? VKTActionResult::success() : VKTActionResult::unchanged();
}

QString VKTFixMissingDoctypeMigrationAction::className() const
{
    return u"VKTFixMissingDoctypeMigrationAction"_s;
}

VKTAbstractFixQHTML2ContentMigrationAction::Repair
VKTFixMissingDoctypeMigrationAction::repairMedium(VKTMedium *medium, const QString &url,
                                                  VKTProject *project, VKTActionContext &context,
                                                  Platform::Error *error)
{
    const std::optional<QString> text = readDetectedText(url, error);
    if (!text)
        return Repair::Failed;
    // Only the very first characters count. A byte-order mark is dropped in decoding and does not
    // hide the doctype. A text "<html>…" becomes "<!DOCTYPE html>", a line break and "<html>…"; a
    // second run finds the prefix and changes nothing.
    if (text->startsWith(u"<!DOCTYPE html>"_s, Qt::CaseInsensitive))
        return Repair::NotNeeded;
    return updateMedium(medium, u"<!DOCTYPE html>\n"_s + *text, project, context, error)
        ? Repair::Repaired
        : Repair::Failed;
}

QString VKTFixTwitterImportsMigrationAction::className() const
{
    return u"VKTFixTwitterImportsMigrationAction"_s;
}

// Gives each matching paragraph and its name span two unused numbers above the highest id in the
// text. False has two meanings, nothing to do or a pattern that does not compile, and only the
// error tells them apart. The string is changed in place, and only when the result is true.
bool VKTFixTwitterImportsMigrationAction::processString(QString *string, Platform::Error *error)
{
    // A cheap search that spares texts without such a span the two pattern scans.
    if (!string || string->isEmpty() || !string->contains(u"<span class=\"retweeterName\" id="_s))
        return false;
    static const QRegularExpression idPattern(u"id=\"((\\d*))"_s);
    // Only a name span directly after the opening paragraph tag matches, with both ids purely
    // digits (or empty).
    static const QRegularExpression paragraphPattern(
        u"<p id=\"(\\d*)\"><span class=\"retweeterName\" id=\"(\\d*)\">"_s);
    for (const QRegularExpression *pattern : { &idPattern, &paragraphPattern }) {
        if (!pattern->isValid()) {
            Platform::setError(
                error, Platform::Error::make(u"VKTErrorDomain"_s, 2048, pattern->errorString()));
            return false;
        }
    }
    quint64 highest = 0;
    for (auto match = idPattern.globalMatch(*string); match.hasNext();) {
        // Drops the four characters of id=" from the whole match: id="17 leaves 17. An id that
        // does not start with a digit matches with no digits and converts to 0, so it never raises
        // the maximum.
        const QString digits = match.next().captured(0).mid(4);
        highest = std::max(highest, digits.toULongLong());
    }
    QList<QRegularExpressionMatch> matches;
    // All matches are collected before the first replacement, because their positions refer to the
    // unchanged text.
    for (auto match = paragraphPattern.globalMatch(*string); match.hasNext();)
        matches.append(match.next());
    if (matches.isEmpty())
        return false;
    // Goes from the last paragraph to the first, so that replacements of a different length do not
    // shift the positions still to be used. With a highest id of 7 and two paragraphs, the last
    // gets 8 and its span 9, then the first gets 10 and its span 11; the new ids are unique but do
    // not rise with the text.
    for (qsizetype index = matches.size() - 1; index >= 0; --index) {
        const QRegularExpressionMatch &match = matches.at(index);
        // The later capture first: the earlier one's position stays valid.
        string->replace(match.capturedStart(2), match.capturedLength(2),
                        QString::number(highest + 2));
        string->replace(match.capturedStart(1), match.capturedLength(1),
                        QString::number(highest + 1));
        // Both numbers are used up; without this step the next paragraph would get the same two.
        highest += 2;
    }
    return true;
}

VKTAbstractFixQHTML2ContentMigrationAction::Repair
VKTFixTwitterImportsMigrationAction::repairMedium(VKTMedium *medium, const QString &url,
                                                  VKTProject *project, VKTActionContext &context,
                                                  Platform::Error *error)
{
    const std::optional<QString> read = readDetectedText(url, error);
    if (!read)
        return Repair::Failed;
    QString text = *read;
    // Kept apart from the caller's error, since it decides below whether false meant "nothing to
    // do" or a failure.
    Platform::Error processError;
    if (processString(&text, &processError)) {
        return updateMedium(medium, text, project, context, error) ? Repair::Repaired
                                                                   : Repair::Failed;
    }
    if (processError.isNull())
        return Repair::NotNeeded;
    // The pattern's error is wrapped as the underlying one, so the message can name the document
    // while the cause is kept.
    Platform::setError(
        error,
        Platform::Error::make(u"VKTErrorDomain"_s, 138,
                              repairLocalized("Failed to update TAVREL IDs for Twitter "
                                              "document \"%@\"")
                                  .replace(u"%@"_s, QUrl::fromLocalFile(url).toString()))
            .withUnderlyingError(processError));
    return Repair::Failed;
}

QString VKTFixWrongContentSizeAndHashMigrationAction::className() const
{
    return u"VKTFixWrongContentSizeAndHashMigrationAction"_s;
}

VKTAbstractFixQHTML2ContentMigrationAction::Repair
VKTFixWrongContentSizeAndHashMigrationAction::repairMedium(VKTMedium *medium, const QString &url,
                                                           VKTProject *project,
                                                           VKTActionContext &context,
                                                           Platform::Error *error)
{
    const auto attributes = Platform::FileSystem::attributes(url, error);
    if (!attributes)
        return Repair::Failed;
    // The size on disk is compared with the recorded one, for example 1200 against 1180 bytes;
    // equal sizes end the repair before the text is read, and the hash is not looked at. The
    // handle and main content are used unchecked because the base class has tested them.
    if (quint64(attributes->size) == medium->contentHandle()->mainContent()->currentSizeValue())
        return Repair::NotNeeded;
    const std::optional<QString> text = readDetectedText(url, error);
    if (!text)
        return Repair::Failed;
    // The text itself is not edited. Storing it as a new content is what replaces the old record
    // with its size.
    return updateMedium(medium, *text, project, context, error) ? Repair::Repaired : Repair::Failed;
}

// Legacy repairs.

QString VKTEmptyMemoMigrationAction::className() const
{
    return u"VKTEmptyMemoMigrationAction"_s;
}

VKTActionResultPtr VKTEmptyMemoMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    const QList<VKTMemo *> memos
        = repairFetch<VKTMemo>(context.projectContext().get(), VKTMemo::entityName(), &error);
    RepairTask task(quint64(memos.size()));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTMemo *memo : memos) {
        VKTContentHandle *handle = memo->contentHandle();
        VKTContent *content = handle ? handle->mainContent() : nullptr;
        // A memo counts as empty by its recorded size, without opening the file, so a missing
        // content and one of zero bytes are treated alike.
        if (!content || content->currentSizeValue() == 0) {
            // No current handle is passed: an empty document has no sub contents to take over.
            const StoredContent stored = storeContent(VKTEmptyFileHTMLString.toUtf8(),
                                                      Platform::kUTTypeHTML, nullptr, context);
            if (stored.handle)
                memo->setContentHandle(stored.handle);
            // The results of all memos are merged into one, and the first that did not complete is
            // returned at once; memos already given a content keep it.
            result = result->resultByCombiningWithResult(*stored.result);
            if (result->hasNotCompleted())
                return result;
        }
        if (task.cancelledOrAdvance())
            return VKTActionResult::cancelled();
    }
    task.end();
    context.setUndoActionName(repairLocalized("Migrate Project"));
    return result;
}

QString VKTFixPlainTextDocumentsMigrationAction::className() const
{
    return u"VKTFixPlainTextDocumentsMigrationAction"_s;
}

VKTActionResultPtr
VKTFixPlainTextDocumentsMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    // Reads from the library context, not the project's: the step covers the contents themselves,
    // whichever object uses them.
    const QList<VKTContent *> contents
        = repairFetch<VKTContent>(context.libraryContext().get(), VKTContent::entityName(), &error);
    RepairTask task(quint64(contents.size()));
    for (VKTContent *content : contents) {
        // An exact comparison: a content with a more specific text type is left as it is and its
        // file is not read.
        if (content->type() != Platform::kUTTypeText)
            continue;
        const QUrl url = content->currentURL();
        Platform::Error readError;
        const std::optional<QString> text
            = url.isLocalFile() ? readDetectedText(url.toLocalFile(), &readError) : std::nullopt;
        if (!text) {
            // A URL that is not local was never read and so left no error; one is made so that the
            // failure carries a reason.
            if (readError.isNull())
                readError
                    = Platform::Error::make(Platform::CocoaErrorDomain, 4, u"File not found"_s);
            return VKTActionResult::failureWithError(readError);
        }
        // The bare tag may stand anywhere, so a doctype in front of it does no harm, but a tag
        // with attributes such as <html lang="en"> does not count. Only the type changes; the file
        // stays as it is.
        if (text->contains(u"<html>"_s, Qt::CaseInsensitive))
            content->setType(Platform::kUTTypeHTML);
    }
    task.end();
    context.setUndoActionName(repairLocalized("Migrate Project"));
    return VKTActionResult::unchanged();
}

QString VKTConvertToComposedTextMigrationAction::className() const
{
    return u"VKTConvertToComposedTextMigrationAction"_s;
}

VKTActionResultPtr
VKTConvertToComposedTextMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    const QList<VKTDocument *> documents = repairFetch<VKTDocument>(
        context.projectContext().get(), VKTDocument::entityName(), &error);
    if (documents.isEmpty())
        return VKTActionResult::unchanged();
    VKTProject *project = documents.first()->project();
    // The project is needed later for storing the lookup table, so its absence is caught before
    // any document is touched.
    TAVREL_ASSERT(project, u"Entity not found in context"_s);
    RepairTask task(quint64(documents.size()));
    VKTTextImportHelper helper;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTDocument *document : documents) {
        VKTMedium *medium = document->medium();
        VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
        VKTContent *content = handle ? handle->mainContent() : nullptr;
        // Takes text documents whose content is exactly "public.html"; those already stored as
        // QHTML2 are left alone.
        if (document->rendererType() != VKTRendererTypeText || !content
            || content->type() != Platform::kUTTypeHTML)
            continue;
        const QString path = contentFilePath(handle);
        const std::optional<QByteArray> bytes
            = path.isEmpty() ? std::nullopt : Platform::FileSystem::readFile(path);
        // A document without a readable file is passed over and does not stop the conversion of
        // the others.
        if (!bytes)
            continue;
        // The encoded-range table describes text only as the whole content of an element: the
        // runs of text beside elements go into spans of their own first (the text stays).
        const QByteArray loadable
            = VKTHTMLStringComparisonHelper::QHTML1StringWithTextBesideElementsWrapped(
                  QString::fromUtf8(*bytes))
                  .toUtf8();
        // Filled by the helper with the text that its new table describes; the table fits this
        // text and not necessarily the bytes read from the file.
        QByteArray converted;
        if (!helper.createTextLookupTableForContentData(loadable, VKTTextLookupTableTypeEDR, true,
                                                        &converted)
            || converted.isEmpty()) {
            // A text the helper cannot convert keeps its old content and table; the log entry is
            // the only trace, as the result does not show it.
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"********** Failed to convert HTML for content URL %1"_s.arg(
                       QUrl::fromLocalFile(path).toString());
            continue;
        }
        // Compared with the bytes of the file and not with the wrapped text, so added spans alone
        // are a change that must be stored. An identical text gets no new content.
        if (converted != *bytes) {
            TAVREL_LOG(lcMigration, Info).noquote()
                << u"Update content of document %1"_s.arg(document->name());
            // Passing the old handle keeps the document's sub contents with the converted text.
            const StoredContent stored
                = storeContent(converted, Platform::kUTTypeHTML, handle, context);
            if (stored.handle)
                medium->setContentHandle(stored.handle);
            result = result->resultByCombiningWithResult(*stored.result);
            if (result->hasNotCompleted())
                return result;
        }
        // Done even when the text did not change, since the medium may still hold a table of
        // another kind. It comes after the content, so that the table ends up beside the text it
        // belongs to.
        if (helper.currentTextLookupTable()) {
            TAVREL_LOG(lcMigration, Info).noquote()
                << u"Update text lookup table of document %1"_s.arg(document->name());
            const VKTActionResultPtr table
                = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                    archivedTable(helper.currentTextLookupTable()), medium,
                    VKTMediumMetadatumNameTextLookupTable, project));
            result = result->resultByCombiningWithResult(*table);
            if (result->hasNotCompleted())
                return result;
        }
    }
    task.end();
    context.setUndoActionName(repairLocalized("Migrate Project"));
    return result;
}

QString VKTFixCommentPlaintextAction::className() const
{
    return u"VKTFixCommentPlaintextAction"_s;
}

VKTActionResultPtr VKTFixCommentPlaintextAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    const QList<VKTComment *> comments
        = repairFetch<VKTComment>(context.projectContext().get(), VKTComment::entityName(), &error);
    RepairTask task(quint64(comments.size()));
    for (VKTComment *comment : comments) {
        Platform::Error readError;
        const std::optional<QByteArray> bytes
            = readContentBytes(comment->contentHandle(), &readError);
        // The error is shared by reading and extraction, so whichever of the two failed is the one
        // logged below.
        const QString plainText = bytes ? plainTextOfHTML(*bytes, &readError) : QString();
        // A comment that gives no text keeps the one it has: a plain text is what finds it.
        if (plainText.isEmpty()) {
            // HTML that was read without trouble but shows no characters leaves no error, so one
            // is made for the log.
            if (readError.isNull())
                readError = Platform::Error::make(u"VKTErrorDomain"_s, 138,
                                                  u"The comment's HTML holds no text."_s);
            TAVREL_LOG(lcMigration, Warning).noquote() << readError.debugDescription();
        } else {
            comment->setPlainText(plainText);
        }
        if (task.cancelledOrAdvance())
            return VKTActionResult::cancelled();
    }
    task.end();
    context.setUndoActionName(repairLocalized("Migrate Project"));
    return VKTActionResult::unchanged();
}

QString VKTAddMemoPlaintextAction::className() const
{
    return u"VKTAddMemoPlaintextAction"_s;
}

VKTActionResultPtr VKTAddMemoPlaintextAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    const QList<VKTMemo *> memos
        = repairFetch<VKTMemo>(context.projectContext().get(), VKTMemo::entityName(), &error);
    RepairTask task(quint64(memos.size()));
    for (VKTMemo *memo : memos) {
        Platform::Error readError;
        const std::optional<QByteArray> bytes = readContentBytes(memo->contentHandle(), &readError);
        // An unreadable memo file ends the whole step, whereas the comment step logs it and goes
        // on. Memos handled before keep their new plain text.
        if (!bytes)
            return VKTActionResult::failureWithError(readError);
        Platform::Error loadError;
        QString plainText = plainTextOfHTML(*bytes, &loadError);
        // Three outcomes are told apart: null with an error keeps the old plain text, null without
        // an error means the HTML has no characters and is stored as empty, and anything else is
        // stored as it is. Testing isEmpty() here would mix the last two with the first.
        if (plainText.isNull() && !loadError.isNull()) {
            // Text that cannot be read as HTML keeps the plain text it has.
            TAVREL_LOG(lcMigration, Warning).noquote() << loadError.debugDescription();
        } else {
            if (plainText.isNull())
                plainText = u""_s;
            TAVREL_LOG(lcMigration, Info).noquote()
                << u"plainTextString (%1): %2"_s.arg(memo->name(), plainText);
            memo->setPlainText(plainText);
        }
        if (task.cancelledOrAdvance())
            return VKTActionResult::cancelled();
    }
    task.end();
    context.setUndoActionName(repairLocalized("Migrate Project"));
    return VKTActionResult::unchanged();
}

QString VKTEmptyQHTML1ContentMigrationAction::className() const
{
    return u"VKTEmptyQHTML1ContentMigrationAction"_s;
}

// A null string means failure and an empty one means an empty file, so callers have to test
// isNull() and not isEmpty().
QString VKTEmptyQHTML1ContentMigrationAction::contentForContentHandle(VKTContentHandle *handle,
                                                                      Platform::Error *error)
{
    const QString path = contentFilePath(handle);
    if (path.isEmpty()) {
        // The object ID goes into the error so that the handle can be found, since there is no
        // path to name; without a handle the map stays empty.
        QVariantMap info;
        if (handle)
            info.insert(u"ContentHandle"_s, handle->objectID().uriRepresentation());
        Platform::setError(
            error, Platform::Error::make(Platform::CocoaErrorDomain, 4, u"File not found"_s, info));
        return {};
    }
    const std::optional<QByteArray> bytes = Platform::FileSystem::readFile(path, error);
    if (!bytes)
        return {};
    QString text = QString::fromUtf8(*bytes);
    // Keeps null reserved for failure: an empty file must not look like one that could not be
    // read.
    if (text.isNull())
        text = u""_s;
    return text;
}

VKTActionResultPtr
VKTEmptyQHTML1ContentMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    const QList<VKTMedium *> media
        = repairFetch<VKTMedium>(projectContext, VKTMedium::entityName(), &error);
    const QList<VKTMemo *> memos
        = repairFetch<VKTMemo>(projectContext, VKTMemo::entityName(), &error);
    const QList<VKTComment *> comments
        = repairFetch<VKTComment>(projectContext, VKTComment::entityName(), &error);
    // Counts everything fetched, before the media are filtered by type.
    RepairTask task(quint64(media.size() + memos.size() + comments.size()));
    VKTActionResultPtr result = VKTActionResult::unchanged();

    // Each item with its handle and the setter of its new one.
    struct Item
    {
        VKTContentHandle *handle;
        // Hides whether the owner is a medium, a memo or a comment, so that one loop can serve all
        // three. The captured pointers belong to the project context and are used only within this
        // call.
        std::function<void(VKTContentHandle *)> set;
    };
    QList<Item> items;
    for (VKTMedium *medium : media) {
        VKTContentHandle *handle = medium->contentHandle();
        VKTContent *content = handle ? handle->mainContent() : nullptr;
        // Conformance is tested instead of equality, so subtypes of HTML and QHTML2 count too.
        // Media of other kinds, whose files are not HTML text, are kept out of the reading below.
        const Platform::UniformType type
            = Platform::UniformType::fromIdentifier(content ? content->type() : QString());
        if (!content || !(type.conformsTo(Platform::kUTTypeHTML) || type.conformsTo(UTTypeQHTML2)))
            continue;
        items.append({ handle, [medium](VKTContentHandle *h) { medium->setContentHandle(h); } });
    }
    // Memos and comments are taken without a look at their type or content, so one without a file
    // makes the loop below fail. A memo therefore needs a content before this step runs.
    for (VKTMemo *memo : memos)
        items.append(
            { memo->contentHandle(), [memo](VKTContentHandle *h) { memo->setContentHandle(h); } });
    for (VKTComment *comment : comments) {
        items.append({ comment->contentHandle(),
                       [comment](VKTContentHandle *h) { comment->setContentHandle(h); } });
    }
    for (const Item &item : std::as_const(items)) {
        Platform::Error readError;
        const QString text = contentForContentHandle(item.handle, &readError);
        if (text.isNull())
            return VKTActionResult::failureWithError(readError);
        // The whole text has to be equal; one extra space or line break makes it a text of its own
        // that stays as it is.
        if (text == VKTEmptyFileHTML1String) {
            // The replacement is typed QHTML2 from the start, and no sub contents are carried
            // over.
            const StoredContent stored
                = storeContent(VKTEmptyFileHTMLString.toUtf8(), UTTypeQHTML2, nullptr, context);
            if (stored.handle)
                item.set(stored.handle);
            result = result->resultByCombiningWithResult(*stored.result);
            if (result->hasNotCompleted())
                return result;
        }
        if (task.cancelledOrAdvance())
            return VKTActionResult::cancelled();
    }
    task.end();
    context.setUndoActionName(repairLocalized("Migrate Project"));
    return result;
}

QString VKTRemovePreflightDirectoryMigrationAction::className() const
{
    return u"VKTRemovePreflightDirectoryMigrationAction"_s;
}

VKTActionResultPtr
VKTRemovePreflightDirectoryMigrationAction::performWithContext(VKTActionContext &)
{
    // The step works on the application's folder alone and not on the project, so it ignores the
    // context and sets no undo name.
    const QString folder
        = QDir(VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile())
              .filePath(u"QHTML2ConversionPreflight"_s);
    if (!QFileInfo::exists(folder))
        return VKTActionResult::unchanged();
    Platform::Error error;
    // Success is reported only when the folder was really removed. A failed removal is no reason
    // to stop a migration, so it ends as Unchanged, and the folder is tried again whenever the
    // step next runs.
    if (VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(folder), &error))
        return VKTActionResult::success();
    TAVREL_LOG(lcMigration, Warning).noquote()
        << u"Could not delete preflight directory: %1"_s.arg(error.debugDescription());
    return VKTActionResult::unchanged();
}
