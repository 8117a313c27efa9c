/*
 * Creates an entity group and attaches a query term to it. The query is either a term given to the
 * constructor or a set operation over existing groups, and m_query holds it until the perform
 * turns it into a stored term in the run's context. The item entity type determines the group's
 * result type, which validation and the perform both use for the name. The finished group is held
 * weakly and passes through a shared helper at the end.
 */
#include "EditingActions/VKTCreateSmartGroupAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTCreateEntityGroupAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTCreateSmartGroupAction::VKTCreateSmartGroupAction(VKTProject *project,
                                                     std::optional<QString> name,
                                                     quint64 itemEntityType,
                                                     VKTEphemeralQueryTermPointer queryTerm)
    : m_name(std::move(name))
    , m_itemEntityType(itemEntityType)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    // Other item types are refused. This also binds makeWithGroups, which passes on the item type
    // of its first group.
    TAVREL_ASSERT(itemEntityType == VKTEntityTypeDocument || itemEntityType == VKTEntityTypeMemo
                      || itemEntityType == VKTEntityTypeTag
                      || itemEntityType == VKTEntityTypeNetwork,
                  Platform::invalidParameterMessage(
                      "itemEntityType == VKTEntityTypeDocument || itemEntityType == "
                      "VKTEntityTypeMemo || itemEntityType == VKTEntityTypeTag || itemEntityType "
                      "== VKTEntityTypeNetwork"));
    m_projectID = project->objectID();
    // The term may be null: the shorter constructor and makeWithGroups both pass null, and the
    // latter then replaces the whole query.
    m_query.given = std::move(queryTerm);
}

VKTCreateSmartGroupAction::VKTCreateSmartGroupAction(VKTProject *project, quint64 itemEntityType)
    : VKTCreateSmartGroupAction(project, std::nullopt, itemEntityType, nullptr)
{ }

VKTCreateSmartGroupAction::~VKTCreateSmartGroupAction() = default;

// Returns null when the list is empty or its first entry is null, so callers must test the result
// before using it. The first group alone decides the item type of the new group.
std::shared_ptr<VKTCreateSmartGroupAction>
VKTCreateSmartGroupAction::makeWithGroups(VKTProject *project, std::optional<QString> name,
                                          const QList<VKTEntityGroup *> &groups, quint64 operation)
{
    if (groups.isEmpty() || !groups.first())
        return nullptr;
    QList<Platform::ObjectID> ids;
    // IDs are collected instead of pointers, so the query does not depend on the groups' objects
    // staying alive until the perform. A null group after the first becomes an empty ID and keeps
    // its position among the operands.
    for (VKTEntityGroup *group : groups)
        ids.append(group ? Platform::ObjectID(group->objectID()) : Platform::ObjectID());
    const quint64 itemType = groups.first()->itemEntityTypeValue();
    auto action
        = std::make_shared<VKTCreateSmartGroupAction>(project, std::move(name), itemType, nullptr);
    // Overwrites the query that the constructor left without a term. The date passed here is the
    // moment the action is made, whereas the group's creation date is read later, in the perform.
    action->m_query
        = VKTSmartEntityQuery::combination(operation, VKTSmartEntityQuery::Operands::Groups, ids,
                                           itemType, QDateTime::currentDateTimeUtc());
    return action;
}

// This maker and the two below differ only in the operation they pass. The null result for an
// unusable group list comes through all three.
std::shared_ptr<VKTCreateSmartGroupAction>
VKTCreateSmartGroupAction::makeWithUnionOfGroups(VKTProject *project, std::optional<QString> name,
                                                 const QList<VKTEntityGroup *> &groups)
{
    return makeWithGroups(project, std::move(name), groups, VKTComputationQueryOperationSetUnion);
}

std::shared_ptr<VKTCreateSmartGroupAction> VKTCreateSmartGroupAction::makeWithIntersectionOfGroups(
    VKTProject *project, std::optional<QString> name, const QList<VKTEntityGroup *> &groups)
{
    return makeWithGroups(project, std::move(name), groups,
                          VKTComputationQueryOperationSetIntersect);
}

std::shared_ptr<VKTCreateSmartGroupAction> VKTCreateSmartGroupAction::makeWithExactlyOneOfGroups(
    VKTProject *project, std::optional<QString> name, const QList<VKTEntityGroup *> &groups)
{
    return makeWithGroups(project, std::move(name), groups,
                          VKTComputationQueryOperationSetExactlyOne);
}

QString VKTCreateSmartGroupAction::className() const
{
    return u"VKTCreateSmartGroupAction"_s;
}

VKTEntityGroup *VKTCreateSmartGroupAction::entityGroup() const
{
    return m_entityGroup.get();
}

VKTActionResultPtr VKTCreateSmartGroupAction::validateWithContext(VKTActionContext &context)
{
    // The result type is derived from the item type exactly as in the perform, so the name is
    // checked for the same kind of group that is later created.
    return Support::validateGivenName(
        m_name, VKTResultTypeWithItemEntityType(VKTEntityType(m_itemEntityType)), context, true);
}

VKTActionResultPtr VKTCreateSmartGroupAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    const QDateTime date = QDateTime::currentDateTimeUtc();
    const VKTResultType groupType
        = VKTResultTypeWithItemEntityType(VKTEntityType(m_itemEntityType));
    // Even a given name goes through the rule, as the base for a unique one, so the group's final
    // name may differ from the name asked for. Without a name the base is an empty string.
    const QString name
        = VKTEntityNameRule::ruleWithResultType(groupType, &projectContext, nullptr, true)
              .uniqueNameWithBaseName(m_name.value_or(QString()));

    // Insertion is shared with the action for ordinary entity groups; what this action adds is the
    // query term.
    VKTEntityGroup *group = VKTCreateEntityGroupAction::insertGroup(m_itemEntityType, name, date,
                                                                    acting.user, project);
    // The stored term is made in the same context as the group it will belong to. If that fails,
    // the method returns before m_entityGroup is assigned, so entityGroup() does not offer a group
    // that lacks its query.
    VKTQueryTerm *term = m_query.newStoredTerm(projectContext, &error);
    if (!term)
        return VKTActionResult::failureWithError(error);
    group->setQueryTerm(term);
    m_entityGroup = group;
    context.setUndoActionName(Support::localized("Create Smart Group"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateSmartGroupAction::finishSuccessfully(bool successfully,
                                                                 VKTActionContext &context)
{
    // Both outcomes go through the helper, which gets the output, the success flag and the context
    // to finish in.
    return Support::finishOutput(m_entityGroup, successfully, *context.projectContext());
}

QVariantMap VKTCreateSmartGroupAction::metricMeasurements() const
{
    // Measures the name the group really bears, after it was made unique, and gives 0 when no
    // group is held.
    const VKTEntityGroup *group = m_entityGroup.get();
    return { { VKTMetricsNameLengthMeasurementsKey, qint64(group ? group->name().size() : 0) } };
}
