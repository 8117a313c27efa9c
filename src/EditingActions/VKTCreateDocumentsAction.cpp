/*
 * Imports files as documents of a project. An inner action first turns the URLs into content
 * handles; then each accepted file gets a medium, a document, the lookup data its kind needs, and
 * a layer. Handles and made documents stay aligned with the URLs, with null for a refused file.
 * Errors of single files are gathered into one failed or mixed result, while an error during the
 * building of a document ends the run. Afterwards finishSuccessfully exchanges the made documents
 * for those of the context it is given.
 */
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/EditingActionsLogging.h"
#include "Platform/Foundation/Log.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Media/ImageMetadata.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTMetricsEvent.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 documentImportFailedCode = 262;
constexpr qint64 noFilesGivenCode = 516;

// The placeholder is filled after translation, so the lookup key keeps its %llu: "No files given.
// (Error code: %llu)" becomes "No files given. (Error code: 516)".
QString withCode(QString text)
{
    return text.replace(u"%llu"_s, QString::number(noFilesGivenCode));
}

// The description goes in last and so replaces one already present in the extra entries.
Platform::Error importError(const QString &description, const QVariantMap &more = {})
{
    QVariantMap userInfo = more;
    userInfo.insert(Platform::LocalizedDescriptionKey, description);
    return Platform::Error(VKTErrorDomain, documentImportFailedCode, userInfo);
}

// The import summaries are translated under keys of their own, the English text as default.
QString withoutDocumentsDescription()
{
    return VKTLocalization::VKTLocalizedString(
        "VKTCreateDocumentsAction.error.failedImport.withoutDocuments.failureDescription",
        u"Could not import document(s)"_s);
}

enum class Kind { PDF, Image, Text, Media, Undefined };

// Sorts by type conformance, so "public.png" is an image without being listed. The word processor
// formats are named one by one beside the text check, and what matches nothing is Undefined, which
// still gets a document.
Kind kindOfType(const QString &identifier)
{
    const Platform::UniformType type = Platform::UniformType::fromIdentifier(identifier);
    if (type.conformsTo(Platform::kUTTypePDF))
        return Kind::PDF;
    if (type.conformsTo(Platform::kUTTypeImage))
        return Kind::Image;
    if (type.conformsTo(Platform::kUTTypeText) || identifier == u"com.microsoft.word.doc"_s
        || identifier == u"org.openxmlformats.wordprocessingml.document"_s
        || identifier == u"org.oasis-open.opendocument.text"_s)
        return Kind::Text;
    if (type.conformsTo(Platform::kUTTypeMovie) || type.conformsTo(Platform::kUTTypeAudio))
        return Kind::Media;
    return Kind::Undefined;
}

} // namespace

VKTCreateDocumentsAction::VKTCreateDocumentsAction(VKTProject *project, const QList<QUrl> &URLs,
                                                   bool linked, bool transient,
                                                   bool skipContentHandleChecks)
    : m_URLs(URLs)
    , m_linked(linked)
    , m_transient(transient)
    , m_skipContentHandleChecks(skipContentHandleChecks)
{
    // Has to stand before the next line, which reads the project's ID. Only that ID is kept, and
    // each run resolves it in its own context.
    TAVREL_PARAMETER_ASSERT(project != nullptr);
    m_project = project->objectID();
}

VKTCreateDocumentsAction::~VKTCreateDocumentsAction() = default;

QString VKTCreateDocumentsAction::className() const
{
    return u"VKTCreateDocumentsAction"_s;
}

// No value means that no run has completed, or that its documents were given up. A null entry in
// the list stands for a refused file or for a document that no longer exists.
std::optional<QList<VKTDocument *>> VKTCreateDocumentsAction::documents() const
{
    if (!m_documents)
        return std::nullopt;
    QList<VKTDocument *> list;
    for (const Platform::WeakRef<VKTDocument> &document : *m_documents)
        list.append(document.get());
    return list;
}

VKTActionResultPtr VKTCreateDocumentsAction::validateWithContext(VKTActionContext &)
{
    if (m_URLs.isEmpty())
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, noFilesGivenCode,
            withCode(Support::localized("No files given. (Error code: %llu)"))));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateDocumentsAction::performWithContext(VKTActionContext &context)
{
    // Clears the documents of an earlier run, so that one that ends early does not leave them on
    // show.
    m_documents.reset();
    if (m_URLs.isEmpty())
        return validateWithContext(context);
    VKTProgressMonitor *monitor = Support::currentMonitor();
    if (monitor)
        monitor->setTaskName(Support::localized("Importing document(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_project, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    // One unit per file, one for the user and one for the content handles: three files make 5
    // units.
    VKTActionProgressTask task(monitor, quint64(m_URLs.size()) + 2);

    const Support::ActingUser acting = Support::actingUser(context, project);
    // Cancelling is passed on as it is; other failures are wrapped below as an import error that
    // keeps the original as the underlying one.
    if (acting.result->isCancelled())
        return acting.result;
    if (acting.result->hasNotCompleted()) {
        TAVREL_LOG(lcEditingActions, Info).noquote() << "Failed to create user";
        return VKTActionResult::failureWithError(importError(
            withCode(Support::localized("Could not import documents. (Error code: %llu)")),
            { { Platform::UnderlyingErrorKey, QVariant::fromValue(acting.result->error()) } }));
    }
    VKTUser *user = acting.user;
    // The user step has its unit: the task's units are all advanced, and the bar fills.
    task.advance();

    const auto handlesStep = std::make_shared<VKTCreateContentHandlesAction>(
        m_URLs, m_linked, m_skipContentHandleChecks);
    VKTActionResultPtr last = context.performAction(handlesStep);
    if (last->isCancelled())
        return last;
    // Read now, because later steps overwrite the last result while the closing report still needs
    // both the summary and the errors of the single files.
    const QVariantMap stepInfo = last->error().userInfo();
    const QVariant summary = stepInfo.value(VKTConversionSummaryKey);
    const QVariantList detailed = stepInfo.value(VKTDetailedErrorsKey).toList();
    const std::optional<QList<VKTContentHandle *>> handles = handlesStep->contentHandles();
    // The result alone does not decide: a step that reports errors but gives a handle entry for
    // every URL lets the import go on with the accepted files. The size check also keeps the
    // indexing in the loop within range.
    if (!handles || handles->size() != m_URLs.size())
        return last->hasNotCompleted()
            ? last
            : VKTActionResult::failureWithError(Support::missingObjectError());

    // Numbers continue after the highest one in use. With 7 as the highest, the first document
    // gets 8; a refused file uses up no number.
    quint64 number = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const VKTEntityNameRule rule
        = VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeDocument),
                                                &projectContext, context.libraryContext().get());
    const QDateTime date = QDateTime::currentDateTimeUtc();
    // Made when the first text file turns up and then shared by the others, so a run without text
    // files does not create it.
    std::optional<VKTTextImportHelper> helper;
    QList<Platform::WeakRef<VKTDocument>> made;
    int accepted = 0;

    for (qsizetype i = 0; i < m_URLs.size(); ++i) {
        const QUrl &url = m_URLs.at(i);
        VKTContentHandle *handle = handles->at(i);
        // The null entry holds the place of the refused file, and its progress unit is advanced
        // all the same, so the bar still fills.
        if (!handle) {
            made.append(nullptr);
            if (task.isCancelled())
                return VKTActionResult::cancelled();
            task.advance();
            continue;
        }
        ++accepted;
        const QString fileName = QFileInfo(url.toLocalFile()).fileName();
        if (monitor)
            monitor->setTaskName(
                Support::localized("Adding document \"%@\"").replace(u"%@"_s, fileName));
        // Medium and document share this name, which is the file name with its extension after the
        // rule has cleaned it.
        const QString name = rule.cleanNameForName(fileName);
        auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
        medium->setName(name);
        medium->setContentHandle(handle);
        medium->setTemporaryValue(true);
        Support::stampCreated(*medium, date, user);
        auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
        document->setName(name);
        document->setNumberValue(number);
        document->setProject(project);
        document->setMedium(medium);
        Support::stampCreated(*document, date, user);

        // A handle without main content leads to an empty path and an empty type, so both are
        // guarded here.
        VKTContent *content = handle->mainContent();
        const QString contentPath = content ? content->currentURL().toLocalFile() : QString();
        switch (kindOfType(content ? content->type() : QString())) {
        case Kind::PDF: {
            document->setRendererType(VKTRendererTypePDF);
            const auto pdf = Platform::PDFDocument::documentWithContentsOfFile(contentPath, &error);
            const auto table
                = pdf ? VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf, &error) : nullptr;
            // An unreadable PDF, or one that yields no table, ends the whole run; the documents
            // made so far are not published in m_documents.
            if (!table)
                return VKTActionResult::failureWithError(error);
            last = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                table->serialRepresentation(), medium, VKTMediumMetadatumNamePDFLookupTable,
                project));
            if (last->hasNotCompleted())
                return last;
            // The page strings serve twice: they feed the search table, and their sizes add up to
            // the document length. Pages of 1200 and 800 characters give 2000.
            QStringList pages;
            quint64 length = 0;
            for (quint64 page = 0; page < table->numberOfPages(); ++page) {
                pages.append(table->charactersForPage(page));
                length += quint64(pages.last().size());
            }
            const auto search = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(pages);
            const VKTActionResultPtr searchStored
                = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                    Platform::KeyedArchiver::archivedDataWithRootObject(
                        QVariant::fromValue(Platform::CodingPtr(search)), false),
                    medium, VKTMediumMetadatumNameSearchLookupTable, project));
            // The two stored tables count as one step, so the outcome of the first is not lost
            // when the closing report looks at the last result.
            last = last->resultByCombiningWithResult(*searchStored);
            if (last->hasNotCompleted())
                return last;
            m_documentLength = length;
            m_documentPageCount = table->numberOfPages();
            break;
        }
        case Kind::Image:
            document->setRendererType(VKTRendererTypeImage);
            // The position is read from the file given: the stored copy of a converted photo
            // (a HEIC file stored as JPEG) keeps no Exif data.
            if (const auto position
                = Platform::ImageMetadata::gpsPositionFromFile(url.toLocalFile())) {
                document->setLatitudeValue(position->latitude);
                document->setLongitudeValue(position->longitude);
            }
            break;
        case Kind::Text: {
            document->setRendererType(VKTRendererTypeText);
            const std::optional<QByteArray> bytes = contentPath.isEmpty()
                ? std::nullopt
                : Platform::FileSystem::readFile(contentPath);
            // The helper holds the table of the file it processed last, so the table has to be
            // archived and handed on before the next text file is read.
            if (!helper)
                helper.emplace();
            if (!bytes || !helper->createTextLookupTableForContentData(*bytes))
                return VKTActionResult::failureWithError(
                    VKTNewDocumentSupport::unprocessableContentError(
                        QFileInfo(contentPath).fileName()));
            const QByteArray archive = Platform::KeyedArchiver::archivedDataWithRootObject(
                QVariant::fromValue(Platform::CodingPtr(helper->currentTextLookupTable())), false);
            last = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                archive, medium, VKTMediumMetadatumNameTextLookupTable, project));
            if (last->hasNotCompleted())
                return last;
            // The archive's size goes along with the table.
            if (m_remembersTextLookupTables)
                VKTDocumentView::rememberTextLookupTable(document, helper->currentTextLookupTable(),
                                                         archive.size());
            // The length is only reported for a single document, so it is not kept when several
            // files are imported.
            if (m_URLs.size() == 1)
                m_documentLength = helper->currentTextLookupTable()->naturalLength();
            break;
        }
        case Kind::Media: {
            // Opened from the URL given, not from the stored content. One video track is enough to
            // make it a video; a file without any is shown as audio.
            const Platform::MediaAsset asset(url);
            const bool video = !asset.tracksWithKind(Platform::MediaTrackKind::Video).isEmpty();
            document->setRendererType(video ? VKTRendererTypeVideo : VKTRendererTypeAudio);
            const Platform::MediaTime duration = asset.duration();
            // The duration is a count of ticks, and dividing by the ticks per second gives
            // seconds: 90000 at a timescale of 600 is 150. The checks keep out an invalid duration
            // and a division by zero.
            if (m_URLs.size() == 1 && duration.isValid() && duration.timescale() > 0
                && duration.value() > 0)
                m_documentLength = quint64(duration.value() / duration.timescale());
            break;
        }
        case Kind::Undefined:
            document->setRendererType(VKTRendererTypeUndefined);
            break;
        }

        // Each new document starts with one layer, named after the document's number; it is
        // therefore made before the number moves on.
        auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
        layer->setName(VKTNewDocumentSupport::layerName(number));
        layer->setDocument(document);
        Support::stampCreated(*layer, date, user);
        // Appended only once document, medium, lookup data and layer are all in place.
        made.append(document);
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        ++number;
    }
    // Published only after the whole loop, so a cancelled or failed run leaves documents() without
    // a value.
    m_documents = made;

    // A run that made no document still shows what the conversions did.
    const bool keepSummary
        = summary.isValid() && (accepted == 0 || (!last->isFailure() && !last->isCancelled()));
    // Stands when there is neither a list of file errors nor a summary and at least one file was
    // accepted.
    VKTActionResultPtr result = last;
    // Errors of single files take precedence over a bare summary. With five files and two refused,
    // the result is mixed and its text begins with "3 document(s) imported."; with all five
    // refused it is a failure.
    if (!detailed.isEmpty()) {
        QString lines;
        // Each error adds a line of its own, a line break followed by the file name, " - " and the
        // reason. The name comes from the URL stored in the error.
        for (const QVariant &item : detailed) {
            const Platform::Error fileError = item.value<Platform::Error>();
            const QUrl fileURL = fileError.userInfo().value(Platform::URLErrorKey).toUrl();
            lines += u"\n%1 - %2"_s.arg(QFileInfo(fileURL.toLocalFile()).fileName(),
                                        fileError.localizedDescription());
        }
        QVariantMap info { { VKTDetailedErrorsKey, detailed } };
        if (keepSummary)
            info.insert(VKTConversionSummaryKey, summary);
        if (accepted == 0) {
            result = VKTActionResult::failureWithError(
                importError(Support::filledFormat(
                                VKTLocalization::VKTLocalizedString(
                                    "VKTCreateDocumentsAction.error.failedImport.withDocuments."
                                    "failureDescription",
                                    u"Could not import document(s):\n%@"_s),
                                { lines }),
                            info));
        } else {
            result = VKTActionResult::mixedWithError(importError(
                Support::filledFormat(
                    VKTLocalization::VKTLocalizedString(
                        "VKTCreateDocumentsAction.error.failedImport.partialFailure."
                        "failureDescription",
                        u"%d document(s) imported.\n\nCould not import document(s):\n%@"_s),
                    { QString::number(accepted), lines }),
                info));
        }
    } else if (summary.isValid()) {
        QVariantMap info;
        if (keepSummary)
            info.insert(VKTConversionSummaryKey, summary);
        const Platform::Error error = importError(withoutDocumentsDescription(), info);
        // A last result that is neither a success nor a case of nothing imported stays as it is,
        // so its own error is not covered by the summary.
        if (accepted == 0)
            // Nothing was imported: a failure that still shows the conversion report.
            result = VKTActionResult::failureWithError(error);
        else if (last->isSuccess())
            result = VKTActionResult::mixedWithError(error);
    } else if (accepted == 0) {
        result = VKTActionResult::failureWithError(importError(withoutDocumentsDescription()));
    }
    // Only a run that changed the project gets an undo name.
    if (result->isSuccess() || result->isMixed())
        context.setUndoActionName(Support::localized("Import Document(s)"));
    return result;
}

// Meant for after the run: the documents held belong to the context that made them, and callers of
// documents() are to get those of the context given here. An unsuccessful run drops them.
// Unchanged is the normal answer, since nothing is edited.
VKTActionResultPtr VKTCreateDocumentsAction::finishSuccessfully(bool successfully,
                                                                VKTActionContext &context)
{
    if (!successfully || !m_documents) {
        m_documents.reset();
        return VKTActionResult::unchanged();
    }
    QList<Platform::WeakRef<VKTDocument>> found;
    for (const Platform::WeakRef<VKTDocument> &entry : *m_documents) {
        VKTDocument *document = entry.get();
        // Null entries are carried over, so refused files still show in the list.
        if (!document) {
            found.append(nullptr);
            continue;
        }
        Platform::Error error;
        const auto inMain
            = Support::objectsInContext({ document }, *context.projectContext(), &error);
        if (!inMain) {
            // In a transient run a document that cannot be found is left out of the list without
            // an error; otherwise it fails the step and clears the list.
            if (m_transient)
                continue;
            m_documents.reset();
            return VKTActionResult::failureWithError(error);
        }
        found.append(dynamic_cast<VKTDocument *>(inMain->first()));
    }
    m_documents = found;
    return VKTActionResult::unchanged();
}

// Given only when the list has a single entry. The suffix is the part after the last dot in lower
// case, so "Report.PDF" gives "pdf".
QVariantMap VKTCreateDocumentsAction::metricProperties() const
{
    if (!m_documents || m_documents->size() != 1 || m_URLs.isEmpty())
        return {};
    return { { u"DocumentExtension"_s, QFileInfo(m_URLs.first().path()).suffix().toLower() } };
}

// The item count is the number of files given, refused ones included. The other values need a
// single entry whose document still exists.
QVariantMap VKTCreateDocumentsAction::metricMeasurements() const
{
    QVariantMap measurements { { VKTMetricsItemCountMeasurementsKey, qint64(m_URLs.size()) } };
    if (m_documents && m_documents->size() == 1) {
        if (VKTDocument *document = m_documents->first().get()) {
            measurements.insert(VKTMetricsNameLengthMeasurementsKey,
                                qint64(document->name().size()));
            measurements.insert(u"DocumentLength"_s, qint64(m_documentLength));
            // Only PDF files set a page count, so other kinds send no such value instead of a
            // zero.
            if (m_documentPageCount != 0)
                measurements.insert(u"PageCount"_s, qint64(m_documentPageCount));
        }
    }
    return measurements;
}
