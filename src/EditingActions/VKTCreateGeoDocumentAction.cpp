/*
 * Makes two kinds of document: an empty geo document, and an image document from a map snapshot.
 * Both actions find their project in the run's context, take the next document number and the
 * acting user, and then insert, with cancel checks between the steps. The geo action builds its
 * document and layer itself, while the snapshot action must first store its image, because the
 * document is made from the resulting content handle. In both, m_document holds the new document,
 * and the metrics read its name.
 */
#include "EditingActions/VKTCreateGeoDocumentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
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

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Shared by both actions for different ends: the geo action asks the rule for a unique name, the
// snapshot action for a cleaned one.
VKTEntityNameRule documentNameRule(VKTActionContext &context)
{
    return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeDocument),
                                                 context.projectContext().get(),
                                                 context.libraryContext().get());
}

// The length is in UTF-16 code units, and 0 when there is no document, as after a run that failed.
QVariantMap nameLengthMeasurement(VKTDocument *document)
{
    return { { VKTMetricsNameLengthMeasurementsKey,
               qint64(document ? document->name().size() : 0) } };
}

} // namespace

// The project must not be null. Its id is kept because performing works with the project object of
// another context.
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
    // The three units match the three advances below: after the acting user is settled, after the
    // document is inserted, and after the layer is in place.
    VKTActionProgressTask task(Support::currentMonitor(), 3,
                               Support::localized("Creating Geo Document…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_project, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    // Taken before the insert, so the new document does not count towards the highest number. With
    // 12 as the highest, the document gets 13 and its layer is called "Layer 1 for Document 13".
    const quint64 number = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    m_documentName
        = documentNameRule(context).uniqueNameWithBaseName(Support::localized("Geo Document"));
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    // The last point at which a cancel leaves this method before it has inserted a document or
    // layer.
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
    // Set ahead of the last cancel check, so a cancelled run may still hold a document here.
    // finishSuccessfully drops it when it is told that the run did not succeed.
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
    // The pointer is taken out before the member is reset. After the reset, each early return
    // below leaves the action without a document, whether the run failed, the document has gone or
    // the lookup fails.
    VKTDocument *document = m_document.get();
    m_document = nullptr;
    if (!successfully || !document)
        return VKTActionResult::unchanged();
    Platform::Error error;
    // Looks up the counterpart of the run's document in the context passed in. One object is asked
    // for, so the first entry of the answer is the one to keep.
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

// The source document must not be null. Its id is kept for performing, while the image, name and
// coordinates come from the snapshot source.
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
    // The source document serves only to find the project. Its name and position are not read from
    // it, so changes made to it after the snapshot do not reach the new document.
    auto *source = Support::existing<VKTDocument>(m_sourceDocument, projectContext, &error);
    VKTProject *project = source ? source->project() : nullptr;
    // Also reached when the document exists but has no project. The lookup itself may then have
    // reported nothing, which is why the error goes through errorOrMissingObject.
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const quint64 number = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // Comes before the insert because the document needs the content handle. A result in the
    // answer means that storing ended the run, and it is returned as it is; without one, the
    // handle is used.
    const VKTNewDocumentSupport::StoredImage stored
        = VKTNewDocumentSupport::storeImageAsPNG(context, m_source.image);
    if (stored.result)
        return stored.result;
    VKTContentHandle *handle = stored.handle;
    // Checked again after the image is stored, so a cancel during that step ends the run before a
    // document is inserted.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // The geo document's name reaches here as the editor showed it: cleaned like any document
    // name, "Geo Document" when nothing is left.
    QString name = documentNameRule(context).cleanNameForName(m_source.documentName);
    if (name.isEmpty())
        name = Support::localized("Geo Document");
    const QDateTime date = QDateTime::currentDateTimeUtc();
    VKTDocument *document = VKTNewDocumentSupport::insertImageDocument(project, name, number,
                                                                       handle, date, acting.user);
    // The position is set here because insertImageDocument is not given it. The values are passed
    // on without a range check.
    document->setLatitudeValue(m_source.latitude);
    document->setLongitudeValue(m_source.longitude);
    m_document = document;

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    // Reached only when no cancel or failure has ended the run, so the undo name is set for a
    // completed snapshot.
    context.setUndoActionName(Support::localized("Create Geodoc Snapshot Document"));
    return VKTActionResult::success();
}

QVariantMap VKTCreateMapSnapshotDocumentAction::metricMeasurements() const
{
    // Measures the name the document bears, after cleaning or the fallback, and not the name given
    // in the snapshot source.
    return nameLengthMeasurement(document());
}
