#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTCreateEntityGroupAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 groupAndAddUnsupportedCode = 269;

} // namespace

VKTCreateGroupAndAddEntitiesAction::VKTCreateGroupAndAddEntitiesAction(
    const QList<VKTEntity *> &entities, VKTProject *project)
    : m_entityIDs(Support::objectIDs(entities))
    , m_givenEntities(entities.size())
{
    TAVREL_ASSERT(!entities.isEmpty(), Platform::invalidParameterMessage("entities.count > 0"));
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
}

VKTCreateGroupAndAddEntitiesAction::~VKTCreateGroupAndAddEntitiesAction() = default;

QString VKTCreateGroupAndAddEntitiesAction::className() const
{
    return u"VKTCreateGroupAndAddEntitiesAction"_s;
}

VKTEntityGroup *VKTCreateGroupAndAddEntitiesAction::entityGroup() const
{
    return m_entityGroup.get();
}

VKTActionResultPtr VKTCreateGroupAndAddEntitiesAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 2, Support::localized("Creating group…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const Platform::Error unsupported
        = Platform::Error::make(VKTErrorDomain, groupAndAddUnsupportedCode,
                                Support::localized("Unsupported ItemEntityType"));
    QList<VKTEntity *> entities;
    quint64 itemEntityType = 0;
    for (const Platform::ObjectID &id : std::as_const(m_entityIDs)) {
        auto *entity = Support::existing<VKTEntity>(id, projectContext);
        if (!entity)
            continue;
        if (entities.isEmpty())
            itemEntityType = entity->entityType();
        if (entity->entityType() == 0 || entity->entityType() != itemEntityType)
            return VKTActionResult::failureWithError(unsupported);
        entities.append(entity);
    }
    if (entities.isEmpty())
        return VKTActionResult::unchanged();

    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // A kind groups do not hold comes from stored data or a drop: a failure, not an abort.
    const auto create = VKTCreateEntityGroupAction::actionForItemEntityType(itemEntityType, project,
                                                                            std::nullopt, entities);
    if (!create) {
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, groupAndAddUnsupportedCode,
                                  Support::localized("No action for entity type %lu")
                                      .replace(u"%lu"_s, QString::number(itemEntityType))));
    }
    const VKTActionResultPtr created = context.performAction(create);
    if (created->hasNotCompleted())
        return created;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    m_entityGroup = create->entityGroup();
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateGroupAndAddEntitiesAction::finishSuccessfully(bool successfully,
                                                                          VKTActionContext &context)
{
    return Support::finishOutput(m_entityGroup, successfully, *context.projectContext());
}

QVariantMap VKTCreateGroupAndAddEntitiesAction::metricMeasurements() const
{
    const VKTEntityGroup *group = m_entityGroup.get();
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenEntities) },
             { VKTMetricsNameLengthMeasurementsKey, qint64(group ? group->name().size() : 0) } };
}
