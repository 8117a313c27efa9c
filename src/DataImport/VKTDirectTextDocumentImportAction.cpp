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
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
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
constexpr qint64 directDocumentContentErrorCode = 516;

} // namespace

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
    Platform::Error invalid;
    if (!validator.validateHTMLString(QString::fromUtf8(*bytes), &invalid)) {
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
    m_documents.clear();
    Platform::Error error;
    VKTProject *found = projectInContext(context, &error);
    if (!found)
        return VKTActionResult::failureWithError(error);
    setProject(found);
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const QDateTime date = QDateTime::currentDateTimeUtc();
    VKTProgressMonitor *run
        = beginMonitoredRun(4 * quint64(m_URLs.size()) + 1, localized("Importing document(s)…"));
    const auto cancelled = [run] { return run && run->isCancelled(); };
    const auto advance = [run] {
        if (run)
            run->updateTask(1);
    };
    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(found);
    const VKTActionResultPtr checked = context.performAction(userStep);
    if (checked->hasNotCompleted())
        return endMonitoredRun(checked);
    VKTUser *user = userStep->user();
    if (cancelled())
        return endMonitoredRun(VKTActionResult::cancelled());
    advance();

    QList<VKTDocument *> made;
    for (const QUrl &url : std::as_const(m_URLs)) {
        const QString fileName = url.fileName();
        if (run)
            run->setTaskName(formatted(localized("Import document \"%@\""), { fileName }));
        const quint64 highest = VKTNewDocumentSupport::highestDocumentNumber(projectContext);
        const QString name = !fileName.isEmpty()
            ? fileName
            : VKTEntityNameRule::ruleWithResultType(
                  VKTResultTypeWithEntityType(VKTEntityTypeDocument), &projectContext)
                  .uniqueNameWithBaseName(QString());
        const std::optional<QByteArray> bytes = readValidatedFile(url, &error);
        if (!bytes)
            return endMonitoredRun(VKTActionResult::failureWithError(error));
        VKTTextImportHelper helper;
        if (!helper.createTextLookupTableForContentData(*bytes)
            || !helper.currentTextLookupTable()) {
            QString text = localized("Could not process content of file %@. (Error code: %llu)");
            text.replace(u"%@"_s, fileName)
                .replace(u"%llu"_s, QString::number(directDocumentContentErrorCode));
            return endMonitoredRun(VKTActionResult::failureWithError(Platform::Error::make(
                VKTErrorDomain, directDocumentImportErrorCode, text,
                { { Platform::LocalizedRecoverySuggestionErrorKey,
                    localized("Please contact support and supply the file you were trying to "
                              "import.") } })));
        }
        advance();
        if (cancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        const auto store = std::make_shared<VKTCreateContentHandleFromDataAction>(*bytes, u"html"_s,
                                                                                  UTTypeQHTML2);
        const VKTActionResultPtr stored = context.performAction(store);
        if (stored->hasNotCompleted())
            return endMonitoredRun(stored);
        if (cancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        advance();
        const quint64 number = highest + 1;
        auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
        medium->setName(name);
        VKTProjectActionSupport::stampCreated(*medium, date, user);
        medium->setContentHandleUUID(store->contentHandle()->UUID());
        medium->setTemporaryValue(true);
        auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
        document->setName(name);
        document->setNumberValue(number);
        VKTProjectActionSupport::stampCreated(*document, date, user);
        document->setProject(found);
        document->setMedium(medium);
        document->setRendererType(VKTRendererTypeText);
        auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
        layer->setName(u"Layer %1 for Document %2"_s.arg(1).arg(number));
        VKTProjectActionSupport::stampCreated(*layer, date, user);
        layer->setDocument(document);
        VKTProjectActionSupport::noteName(*document);
        made.append(document);
        if (cancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        advance();
        const VKTActionResultPtr table
            = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                Platform::KeyedArchiver::archivedDataWithRootObject(
                    QVariant::fromValue(Platform::CodingPtr(helper.currentTextLookupTable())),
                    false),
                medium, VKTMediumMetadatumNameTextLookupTable, found));
        const VKTActionResultPtr both = stored->resultByCombiningWithResult(*table);
        if (both->hasNotCompleted())
            return endMonitoredRun(both);
        if (cancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        advance();
    }
    m_documents = made;
    context.setUndoActionName(localized("Import Document(s)"));
    return endMonitoredRun(VKTActionResult::success());
}

VKTActionResultPtr VKTDirectTextDocumentImportAction::finishSuccessfully(bool successfully,
                                                                         VKTActionContext &context)
{
    VKTImportDataAction::finishSuccessfully(successfully, context);
    if (!successfully) {
        m_documents.clear();
        return VKTActionResult::unchanged();
    }
    QList<Platform::ManagedObject *> objects(m_documents.cbegin(), m_documents.cend());
    Platform::Error error;
    const std::optional<QList<Platform::ManagedObject *>> found
        = VKTProjectActionSupport::objectsInContext(objects, *context.projectContext(), &error);
    m_documents.clear();
    if (!found)
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : *found)
        m_documents.append(static_cast<VKTDocument *>(object));
    return VKTActionResult::unchanged();
}
