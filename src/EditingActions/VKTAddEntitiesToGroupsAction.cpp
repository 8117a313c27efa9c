/*
 * Splits one request into an add action per group that is not smart. Validation resolves the
 * stored object IDs, checks that the types agree and keeps the found objects; performing walks
 * those same lists, so it must follow a validation. Both phases go through eachAddAction() and
 * differ only in what they do with each add action. finishSuccessfully() drops the found objects
 * again.
 */
#include "EditingActions/VKTAddEntitiesToGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 unsupportedItemTypeCode = 269;
constexpr qint64 incompatibleTypesCode = 270;

// Puts the number in by text replacement, so the message ends in "(Error code: 269)" while the
// localized key keeps its placeholder.
Platform::Error unsupportedItemTypeError()
{
    return Platform::Error::make(
        VKTErrorDomain, unsupportedItemTypeCode,
        Support::localized("Unsupported ItemEntityType. (Error code: %llu)")
            .replace(u"%llu"_s, QString::number(unsupportedItemTypeCode)));
}

} // namespace

VKTAddEntitiesToGroupsAction::VKTAddEntitiesToGroupsAction(const QList<VKTEntity *> &entities,
                                                           const QList<VKTEntityGroup *> &groups)
    : m_entityIDs(Support::objectIDs(entities))
    , m_groupIDs(Support::objectIDs(groups))
    , m_givenEntities(entities.size())
    , m_givenGroups(groups.size())
{
    // The assertions run after the initializers, which therefore have to cope with empty lists.
    TAVREL_ASSERT(!entities.isEmpty(), Platform::invalidParameterMessage("entities.count > 0"));
    TAVREL_ASSERT(!groups.isEmpty(), Platform::invalidParameterMessage("groups.count > 0"));
}

VKTAddEntitiesToGroupsAction::~VKTAddEntitiesToGroupsAction() = default;

QString VKTAddEntitiesToGroupsAction::className() const
{
    return u"VKTAddEntitiesToGroupsAction"_s;
}

VKTActionResultPtr VKTAddEntitiesToGroupsAction::validateWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // Clears the outcome of an earlier validation, so a refusal below leaves no old objects for
    // performing.
    m_itemEntityType = 0;
    m_localGroups.clear();
    m_localEntities.clear();

    QList<VKTEntityGroup *> groups;
    for (const Platform::ObjectID &id : std::as_const(m_groupIDs)) {
        auto *group = Support::existing<VKTEntityGroup>(id, projectContext);
        if (!group)
            continue;
        // 0 stands for "no group found yet": the first group found sets the type and each later
        // one must match it.
        if (m_itemEntityType == 0) {
            m_itemEntityType = group->itemEntityTypeValue();
        } else if (group->itemEntityTypeValue() != m_itemEntityType) {
            // Back to 0, so itemEntityType() does not report the first group's type for a mixed
            // selection.
            m_itemEntityType = 0;
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, incompatibleTypesCode,
                                      Support::localized("Multiple group types given.")));
        }
        groups.append(group);
    }
    if (groups.isEmpty())
        return VKTActionResult::unchanged();

    QList<VKTEntity *> entities;
    for (const Platform::ObjectID &id : std::as_const(m_entityIDs)) {
        auto *entity = Support::existing<VKTEntity>(id, projectContext);
        if (!entity)
            continue;
        if (entity->entityType() != m_itemEntityType) {
            return VKTActionResult::failureWithError(Platform::Error::make(
                VKTErrorDomain, incompatibleTypesCode,
                Support::localized("Incompatible group/entity types. (Error code: %llu)")
                    .replace(u"%llu"_s, QString::number(incompatibleTypesCode))));
        }
        entities.append(entity);
    }
    if (entities.isEmpty())
        return VKTActionResult::unchanged();
    // Stored only when both lists have passed; after an earlier return they stay empty and
    // performing would do nothing.
    m_localGroups = groups;
    m_localEntities = entities;

    return eachAddAction([&](const VKTActionPtr &add) { return context.validateAction(add); });
}

VKTActionResultPtr VKTAddEntitiesToGroupsAction::performWithContext(VKTActionContext &context)
{
    return eachAddAction([&](const VKTActionPtr &add) { return context.performAction(add); });
}

// Smart groups are skipped before an add action is made, so the item type is tested only once
// another kind of group is reached. With nothing but smart groups the result stays Unchanged.
VKTActionResultPtr VKTAddEntitiesToGroupsAction::eachAddAction(
    const std::function<VKTActionResultPtr(const VKTActionPtr &)> &run) const
{
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTEntityGroup *group : std::as_const(m_localGroups)) {
        if (group->isSmart())
            continue;
        const auto add = VKTAddMembersToGroupAction::actionForItemEntityType(
            m_itemEntityType, m_localEntities, group);
        if (!add)
            return VKTActionResult::failureWithError(unsupportedItemTypeError());
        const VKTActionResultPtr step = run(add);
        // Stops at the first step that did not complete; the groups after it are not tried.
        if (step->hasNotCompleted())
            return step;
        result = result->resultByCombiningWithResult(*step);
    }
    return result;
}

VKTActionResultPtr VKTAddEntitiesToGroupsAction::finishSuccessfully(bool, VKTActionContext &)
{
    // The pointers serve one run only. The object IDs remain, and a new validation resolves them
    // afresh.
    m_localGroups.clear();
    m_localEntities.clear();
    return VKTActionResult::unchanged();
}

QVariantMap VKTAddEntitiesToGroupsAction::metricMeasurements() const
{
    // Counts what the constructor was given, including objects that are gone by now and smart
    // groups that were skipped.
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenEntities) },
             { VKTMetricsGroupsCountMeasurementsKey, qint64(m_givenGroups) } };
}
