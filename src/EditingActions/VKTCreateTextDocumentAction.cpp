#include "EditingActions/VKTCreateTextDocumentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/VKTTextImportHelper.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTPlainTextPage.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

const VKTResultType documentType = VKTResultTypeWithEntityType(VKTEntityTypeDocument);

QByteArray archived(const Platform::CodingPtr &object)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), false);
}

} // namespace

VKTCreateTextDocumentAction::VKTCreateTextDocumentAction(VKTProject *project,
                                                         std::optional<QString> name,
                                                         std::optional<QString> documentContent)
    : m_name(std::move(name))
    , m_content(documentContent.value_or(QString()))
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
}

VKTCreateTextDocumentAction::VKTCreateTextDocumentAction(VKTProject *project)
    : VKTCreateTextDocumentAction(project, std::nullopt, std::nullopt)
{ }

VKTCreateTextDocumentAction::~VKTCreateTextDocumentAction() = default;

QString VKTCreateTextDocumentAction::className() const
{
    return u"VKTCreateTextDocumentAction"_s;
}

VKTDocument *VKTCreateTextDocumentAction::document() const
{
    return m_document.get();
}

VKTActionResultPtr VKTCreateTextDocumentAction::validateWithContext(VKTActionContext &context)
{
    return Support::validateGivenName(m_name, documentType, context);
}

VKTActionResultPtr VKTCreateTextDocumentAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 6,
                               Support::localized("Creating text document…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const quint64 highest = VKTNewDocumentSupport::highestDocumentNumber(projectContext);
    const QString name = m_name
        ? *m_name
        : VKTEntityNameRule::ruleWithResultType(documentType, &projectContext)
              .uniqueNameWithBaseName(QString());
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const QString page
        = VKTPlainTextPage::pageWithPlainText(m_content, VKTPlainTextPage::Kind::TextDocument);
    VKTTextImportHelper helper;
    QByteArray converted;
    if (!helper.createTextLookupTableForContentData(page.toUtf8(), true, &converted)
        || !helper.currentTextLookupTable())
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, 128, Support::localized("Could not convert text to NFC.")));
    task.advance();
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    const auto store = std::make_shared<VKTCreateContentHandleFromDataAction>(converted, u"html"_s,
                                                                              UTTypeQHTML2);
    VKTActionResultPtr result = context.performAction(store);
    if (result->hasNotCompleted())
        return result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    const quint64 number = highest + 1;
    task.advance();
    const QDateTime date = QDateTime::currentDateTimeUtc();

    auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
    medium->setName(name + u".txt"_s);
    medium->setContentHandle(store->contentHandle());
    medium->setTemporaryValue(true);
    Support::stampCreated(*medium, date, acting.user);
    auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
    document->setName(name);
    document->setNumberValue(number);
    document->setProject(project);
    document->setMedium(medium);
    document->setRendererType(VKTRendererTypeText);
    Support::stampCreated(*document, date, acting.user);
    auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
    layer->setName(u"Layer 1 for Document %1"_s.arg(number));
    layer->setDocument(document);
    Support::stampCreated(*layer, date, acting.user);
    Support::noteName(*document);
    m_document = document;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const std::shared_ptr<VKTTextLookupTable> table = helper.currentTextLookupTable();
    result = result->resultByCombiningWithResult(
        *context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
            archived(table), medium, VKTMediumMetadatumNameTextLookupTable, project)));
    if (result->hasNotCompleted())
        return result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const auto mapping
        = VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(table->string());
    result = result->resultByCombiningWithResult(
        *context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
            archived(mapping), medium, VKTMediumMetadatumNameSearchLookupTable, project)));
    if (result->hasNotCompleted())
        return result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Create Text Document"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateTextDocumentAction::finishSuccessfully(bool successfully,
                                                                   VKTActionContext &context)
{
    return Support::finishOutput(m_document, successfully, *context.projectContext());
}

QVariantMap VKTCreateTextDocumentAction::metricMeasurements() const
{
    const VKTDocument *document = m_document.get();
    return { { VKTMetricsNameLengthMeasurementsKey,
               qint64(document ? document->name().size() : 0) } };
}
