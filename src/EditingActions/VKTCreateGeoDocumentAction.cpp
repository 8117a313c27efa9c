#include "EditingActions/VKTCreateGeoDocumentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QBuffer>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 couldNotLoadImageCode = 134;

VKTEntityNameRule documentNameRule(VKTActionContext &context)
{
    return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeDocument),
                                                 context.projectContext().get(),
                                                 context.libraryContext().get());
}

QVariantMap nameLengthMeasurement(VKTDocument *document)
{
    return { { VKTMetricsNameLengthMeasurementsKey,
               qint64(document ? document->name().size() : 0) } };
}

} // namespace

VKTCreateGeoDocumentAction::VKTCreateGeoDocumentAction(VKTProject *project)
{
    TAVREL_PARAMETER_ASSERT(project != nullptr);
    m_project = project->objectID();
}

VKTCreateGeoDocumentAction::~VKTCreateGeoDocumentAction() = default;

QString VKTCreateGeoDocumentAction::className() const
{
    return u"VKTCreateGeoDocumentAction"_s;
}

VKTActionResultPtr VKTCreateGeoDocumentAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 3,
                               Support::localized("Creating Geo Document…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_project, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const quint64 number = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    m_documentName
        = documentNameRule(context).uniqueNameWithBaseName(Support::localized("Geo Document"));
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    const QDateTime date = QDateTime::currentDateTimeUtc();

    auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
    document->setName(m_documentName);
    document->setNumberValue(number);
    document->setRendererType(VKTRendererTypeGeo);
    document->setProject(project);
    Support::stampCreated(*document, date, acting.user);
    task.advance();
    auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
    // Not looked up: the layer's name stays English.
    layer->setName(u"Layer 1 for Document %1"_s.arg(number));
    layer->setDocument(document);
    Support::stampCreated(*layer, date, acting.user);
    m_document = document;

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Create Geo Document"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateGeoDocumentAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    VKTDocument *document = m_document.get();
    m_document = nullptr;
    if (!successfully || !document)
        return VKTActionResult::unchanged();
    Platform::Error error;
    const auto found = Support::objectsInContext({ document }, *context.projectContext(), &error);
    if (!found)
        return VKTActionResult::failureWithError(error);
    m_document = dynamic_cast<VKTDocument *>(found->first());
    return VKTActionResult::unchanged();
}

QVariantMap VKTCreateGeoDocumentAction::metricMeasurements() const
{
    return nameLengthMeasurement(document());
}

VKTCreateMapSnapshotDocumentAction::VKTCreateMapSnapshotDocumentAction(
    VKTDocument *sourceDocument, const VKTMapSnapshotSource &source)
    : m_source(source)
{
    TAVREL_PARAMETER_ASSERT(sourceDocument != nullptr);
    m_sourceDocument = sourceDocument->objectID();
}

VKTCreateMapSnapshotDocumentAction::~VKTCreateMapSnapshotDocumentAction() = default;

QString VKTCreateMapSnapshotDocumentAction::className() const
{
    return u"VKTCreateMapSnapshotDocumentAction"_s;
}

VKTActionResultPtr VKTCreateMapSnapshotDocumentAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 3,
                               Support::localized("Creating snapshot document…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *source = Support::existing<VKTDocument>(m_sourceDocument, projectContext, &error);
    VKTProject *project = source ? source->project() : nullptr;
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const quint64 number = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    QByteArray png;
    if (!m_source.image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!m_source.image.save(&buffer, "PNG"))
            png.clear();
    }
    if (png.isEmpty())
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, couldNotLoadImageCode, Support::localized("Could not load image.")));
    const auto store
        = std::make_shared<VKTCreateContentHandleFromDataAction>(png, u"png"_s, u"public.png"_s);
    const VKTActionResultPtr stored = context.performAction(store);
    if (stored->hasNotCompleted())
        return stored;
    VKTContentHandle *handle = store->contentHandle();
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // The geo document's name reaches here as the editor showed it: cleaned like any document
    // name, "Geo Document" when nothing is left.
    QString name = documentNameRule(context).cleanNameForName(m_source.documentName);
    if (name.isEmpty())
        name = Support::localized("Geo Document");
    const QDateTime date = QDateTime::currentDateTimeUtc();
    auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
    medium->setName(name + u".png"_s);
    medium->setContentHandle(handle);
    medium->setTemporaryValue(true);
    Support::stampCreated(*medium, date, acting.user);
    auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
    document->setName(name);
    document->setNumberValue(number);
    document->setRendererType(VKTRendererTypeImage);
    document->setProject(project);
    document->setMedium(medium);
    document->setLatitudeValue(m_source.latitude);
    document->setLongitudeValue(m_source.longitude);
    Support::stampCreated(*document, date, acting.user);
    auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
    layer->setName(VKTNewDocumentSupport::layerName(number));
    layer->setDocument(document);
    Support::stampCreated(*layer, date, acting.user);
    m_document = document;

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Create Geodoc Snapshot Document"));
    return VKTActionResult::success();
}

QVariantMap VKTCreateMapSnapshotDocumentAction::metricMeasurements() const
{
    return nameLengthMeasurement(document());
}
