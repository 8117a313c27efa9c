/*
 * Turns the files behind a list of URLs into text documents, one after another, within one
 * monitored run that ends at the first failure or cancel. For a file, the bytes are read and
 * validated, the lookup table is built, the content is stored, and only then are medium, document
 * and layer inserted and the table saved on the medium. The base class supplies what the passes
 * share: progress, the cancel state, the user and the list of stored files. The new documents
 * reach m_documents after the last file, and finishSuccessfully() hands them on.
 */
#include "DataImport/VKTDirectTextDocumentImportAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverterImporter.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/DataImportLogging.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTTextLookupTable.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 directDocumentImportErrorCode = 262;
// Appears only inside the message text; the error object that carries the message has the other
// code, 262.
constexpr qint64 directDocumentContentErrorCode = 516;

} // namespace

// The base class gets the first URL, while the import itself walks m_URLs. value(0) gives an empty
// URL for an empty list, so constructing without files is possible; performImport() then asserts.
VKTDirectTextDocumentImportAction::VKTDirectTextDocumentImportAction(VKTProject *project,
                                                                     const QList<QUrl> &URLs)
    : VKTImportDataAction(project, URLs.value(0))
    , m_URLs(URLs)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
}

VKTDirectTextDocumentImportAction::~VKTDirectTextDocumentImportAction() = default;

QString VKTDirectTextDocumentImportAction::className() const
{
    return u"VKTDirectTextDocumentImportAction"_s;
}

std::optional<QByteArray>
VKTDirectTextDocumentImportAction::readValidatedFile(const QUrl &url, Platform::Error *error)
{
    std::optional<QByteArray> bytes = Platform::FileSystem::readFile(url.toLocalFile(), error);
    if (!bytes)
        return std::nullopt;
    // The page is shown in the text view beside its bridge: only the program's own dialect
    // (no script, no event handler) is taken.
    VKTQHTML2Validator validator;
    // Kept apart from the caller's error so that the validator's own finding can be placed beneath
    // the general one.
    Platform::Error invalid;
    // The check runs on a decoded copy; what is returned, and later stored, are the bytes as read.
    if (!validator.validateHTMLString(QString::fromUtf8(*bytes), &invalid)) {
        // The detail is logged here because a caller may pass no error and would otherwise get
        // only an empty result.
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"%1 is not valid QHTML2: %2"_s.arg(url.fileName(), invalid.debugDescription());
        if (error)
            *error = Platform::Error::make(VKTErrorDomain, directDocumentImportErrorCode,
                                           localized("Document could not be converted for "
                                                     "import."))
                         .withUnderlyingError(invalid);
        return std::nullopt;
    }
    return bytes;
}

VKTActionResultPtr VKTDirectTextDocumentImportAction::performImport(VKTActionContext &context)
{
    TAVREL_ASSERT(!m_URLs.isEmpty(), u"No URLs given."_s);
    // Emptied first, so a run that fails or is cancelled does not leave the documents of an
    // earlier run behind.
    m_documents.clear();
    // Taken once, so that all media, documents and layers of the run carry the same creation date.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    // Four units per file match the four advanceRun() calls in the loop: table built, content
    // stored, objects inserted, table saved. Three files give 13 units, of which the loop uses 12.
    // A result returned here means the run has already ended, so it is passed on without
    // endMonitoredRun().
    if (const VKTActionResultPtr ended = beginFileRun(context, 4 * quint64(m_URLs.size()) + 1,
                                                      localized("Importing document(s)…")))
        return ended;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();

    QList<VKTDocument *> made;
    for (const QUrl &url : std::as_const(m_URLs)) {
        const QString fileName = url.fileName();
        if (monitor())
            monitor()->setTaskName(formatted(localized("Import document \"%@\""), { fileName }));
        const quint64 highest = VKTNewDocumentSupport::highestDocumentNumber(projectContext);
        const QString name = nameOfFile(url, VKTEntityTypeDocument, projectContext);
        Platform::Error error;
        const std::optional<QByteArray> bytes = readValidatedFile(url, &error);
        if (!bytes)
            return endMonitoredRun(VKTActionResult::failureWithError(error));
        // A new helper for each file, so the table archived at the end of the pass can only be the
        // one built from this file's bytes.
        VKTTextImportHelper helper;
        // Done before anything of this file is stored or inserted; a file without a usable table
        // therefore adds nothing to the context.
        if (!helper.createTextLookupTableForContentData(*bytes)
            || !helper.currentTextLookupTable()) {
            // The translated text has %@ and %llu as places, which QString::arg() does not fill,
            // hence the replacements. For "a.html" the message reads: Could not process content of
            // file a.html. (Error code: 516).
            QString text = localized("Could not process content of file %@. (Error code: %llu)");
            text.replace(u"%@"_s, fileName)
                .replace(u"%llu"_s, QString::number(directDocumentContentErrorCode));
            return endMonitoredRun(VKTActionResult::failureWithError(Platform::Error::make(
                VKTErrorDomain, directDocumentImportErrorCode, text,
                { { Platform::LocalizedRecoverySuggestionErrorKey,
                    localized("Please contact support and supply the file you were trying to "
                              "import.") } })));
        }
        advanceRun();
        if (runCancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        VKTContentHandle *handle = nullptr;
        // Passing storedFiles() ties the new content file to the run, whose failure or cancel
        // discards it. The handle is used only once the result is known to be complete.
        const VKTActionResultPtr stored
            = storeQHTML2Content(context, *bytes, &storedFiles(), &handle);
        if (stored->hasNotCompleted())
            return endMonitoredRun(stored);
        if (runCancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        advanceRun();
        // The highest number was read before this file's document existed. If it was 7, the
        // document gets 8 and its layer is called "Layer 1 for Document 8".
        const quint64 number = highest + 1;
        auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
        medium->setName(name);
        VKTProjectActionSupport::stampCreated(*medium, date, user());
        medium->setContentHandleUUID(handle->UUID());
        medium->setTemporaryValue(true);
        auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
        document->setName(name);
        document->setNumberValue(number);
        VKTProjectActionSupport::stampCreated(*document, date, user());
        document->setProject(project());
        document->setMedium(medium);
        document->setRendererType(VKTRendererTypeText);
        auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
        layer->setName(u"Layer %1 for Document %2"_s.arg(1).arg(number));
        VKTProjectActionSupport::stampCreated(*layer, date, user());
        layer->setDocument(document);
        VKTProjectActionSupport::noteName(*document);
        made.append(document);
        if (runCancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        advanceRun();
        // The metadatum belongs to the medium, so this step has to follow the insertion above.
        const VKTActionResultPtr table
            = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                Platform::KeyedArchiver::archivedDataWithRootObject(
                    QVariant::fromValue(Platform::CodingPtr(helper.currentTextLookupTable())),
                    false),
                medium, VKTMediumMetadatumNameTextLookupTable, project()));
        const VKTActionResultPtr both = stored->resultByCombiningWithResult(*table);
        if (both->hasNotCompleted())
            return endMonitoredRun(both);
        if (runCancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        advanceRun();
    }
    // Reached only when no file failed and no cancel was seen; the early returns in the loop leave
    // the list empty.
    m_documents = made;
    context.setUndoActionName(localized("Import Document(s)"));
    return endMonitoredRun(VKTActionResult::success());
}

VKTActionResultPtr VKTDirectTextDocumentImportAction::finishSuccessfully(bool successfully,
                                                                         VKTActionContext &context)
{
    return finishWithMadeObjects(successfully, context, m_documents);
}
