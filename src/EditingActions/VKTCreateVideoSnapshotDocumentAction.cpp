#include "EditingActions/VKTCreateVideoSnapshotDocumentAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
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
#include "Platform/Media/MediaAsset.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Shell/VKTMetricsEvent.h"

#include <QImage>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// The frame's time: a time that is not numeric, or before the start, is the start.
Platform::MediaTime snapshotFrameTime(const Platform::MediaTime &time)
{
    if (!time.isNumeric() || Platform::MediaTime::compare(time, Platform::MediaTime::zero()) < 0)
        return Platform::MediaTime::zero();
    return time;
}

QString snapshotTwoDigits(qint64 value)
{
    return u"%1"_s.arg(qlonglong(value), 2, 10, QChar(u'0'));
}

} // namespace

VKTCreateVideoSnapshotDocumentAction::VKTCreateVideoSnapshotDocumentAction(
    VKTDocument *sourceDocument, const Platform::MediaTime &time,
    std::optional<QString> documentName)
    : m_time(snapshotFrameTime(time))
    , m_documentName(std::move(documentName))
{
    TAVREL_PARAMETER_ASSERT(sourceDocument != nullptr);
    TAVREL_ASSERT(VKTDocumentView::hasVideoContent(sourceDocument),
                  u"sourceDocument does not have video content"_s);
    m_sourceDocument = sourceDocument->objectID();
}

VKTCreateVideoSnapshotDocumentAction::~VKTCreateVideoSnapshotDocumentAction() = default;

QString VKTCreateVideoSnapshotDocumentAction::className() const
{
    return u"VKTCreateVideoSnapshotDocumentAction"_s;
}

QString VKTCreateVideoSnapshotDocumentAction::timeText(const Platform::MediaTime &time)
{
    const Platform::MediaTime numeric = snapshotFrameTime(time);
    // value / timescale seconds in whole hundredths, in 128 bits: the product may not fit in 64.
    const __int128 total = __int128(numeric.value()) * 100 / numeric.timescale();
    const auto hours = qint64(total / 360000);
    QString text;
    if (hours > 0)
        text = QString::number(hours) + u':';
    return text + snapshotTwoDigits(qint64(total / 6000 % 60)) + u':'
        + snapshotTwoDigits(qint64(total / 100 % 60)) + u'.'
        + snapshotTwoDigits(qint64(total % 100));
}

VKTActionResultPtr
VKTCreateVideoSnapshotDocumentAction::validateWithContext(VKTActionContext &context)
{
    return Support::validateGivenName(
        m_documentName,
        VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeDocument),
                                              context.projectContext().get(),
                                              context.libraryContext().get()));
}

VKTActionResultPtr
VKTCreateVideoSnapshotDocumentAction::performWithContext(VKTActionContext &context)
{
    VKTProgressMonitor *monitor = Support::currentMonitor();
    if (monitor)
        monitor->setTaskName(Support::localized("Creating snapshot document…"));
    VKTActionProgressTask task(monitor, 3);
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *source = Support::existing<VKTDocument>(m_sourceDocument, projectContext, &error);
    if (!source)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const quint64 number = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    VKTProject *project = source->project();
    if (!project)
        project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    m_asset = VKTDocumentView::asset(source);
    const VKTNewDocumentSupport::StoredImage stored = VKTNewDocumentSupport::storeImageAsPNG(
        context, m_asset ? m_asset->frameImageAtTime(m_time, true) : QImage());
    if (stored.result)
        return stored.result;
    const VKTEntityNameRule rule
        = VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeDocument),
                                                &projectContext, context.libraryContext().get());
    const QString name = m_documentName
        ? *m_documentName
        : rule.uniqueNameWithBaseName(Support::filledFormat(Support::localized("%@ @ %@"),
                                                            { source->name(), timeText(m_time) }));

    VKTContentHandle *handle = stored.handle;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const QDateTime date = QDateTime::currentDateTimeUtc();
    VKTDocument *document = VKTNewDocumentSupport::insertImageDocument(project, name, number,
                                                                       handle, date, acting.user);
    m_document = document;

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Create Video Snapshot Document"));
    return VKTActionResult::success();
}

VKTActionResultPtr
VKTCreateVideoSnapshotDocumentAction::finishSuccessfully(bool successfully,
                                                         VKTActionContext &context)
{
    return Support::finishOutput(m_document, successfully, *context.projectContext());
}

QVariantMap VKTCreateVideoSnapshotDocumentAction::metricMeasurements() const
{
    return { { VKTMetricsNameLengthMeasurementsKey,
               qint64(document() ? document()->name().size() : 0) } };
}
