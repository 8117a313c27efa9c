/*
 * Creates a named group for one item type and puts members into it. The factory picks the action
 * for the item type and narrows the members to that kind; the base class then does the work for
 * all of them. Performing resolves the stored ids in the run's context, settles the name, inserts
 * the group, and hands the members to a nested add action. The name must be settled before the
 * insert, because insertGroup also enters it in the name map that later name checks read.
 * m_entityGroup carries the result from performing to finishing and to the metrics.
 */
#include "EditingActions/VKTCreateEntityGroupAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateMemoGroupAction.h"
#include "EditingActions/VKTCreateNetworkGroupAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

// Requires a project and keeps ids for it and the members. The undo name is stored as a bare
// pointer and read at the end of performing, so the text must outlive the action, as a string
// literal does.
VKTCreateEntityGroupAction::VKTCreateEntityGroupAction(
    quint64 itemEntityType, VKTProject *project, std::optional<QString> name,
    const QList<Platform::ManagedObject *> &members, bool recheckName, const char *undoName)
    : m_itemEntityType(itemEntityType)
    , m_name(std::move(name))
    , m_memberIDs(Support::objectIDs(members))
    , m_recheckName(recheckName)
    , m_undoName(undoName)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
}

VKTCreateEntityGroupAction::~VKTCreateEntityGroupAction() = default;

namespace {

// Keeps the order of the input and drops null entries and entities of another class.
template<class T> QList<T *> groupMembersOfKind(const QList<VKTEntity *> &entities)
{
    QList<T *> typed;
    for (VKTEntity *entity : entities)
        if (auto *member = dynamic_cast<T *>(entity))
            typed.append(member);
    return typed;
}

} // namespace

// Members of the wrong kind are dropped without an error: a memo and a tag given for a memo group
// make a group holding just the memo. Callers have to check for null before using the action.
std::shared_ptr<VKTCreateEntityGroupAction>
VKTCreateEntityGroupAction::actionForItemEntityType(quint64 itemEntityType, VKTProject *project,
                                                    std::optional<QString> name,
                                                    const QList<VKTEntity *> &members)
{
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return std::make_shared<VKTCreateDocumentGroupAction>(
            project, std::move(name), groupMembersOfKind<VKTDocument>(members));
    case VKTEntityTypeMemo:
        return std::make_shared<VKTCreateMemoGroupAction>(project, std::move(name),
                                                          groupMembersOfKind<VKTMemo>(members));
    case VKTEntityTypeTag:
        return std::make_shared<VKTCreateTagGroupAction>(project, std::move(name),
                                                         groupMembersOfKind<VKTTag>(members));
    case VKTEntityTypeNetwork:
        return std::make_shared<VKTCreateNetworkGroupAction>(
            project, std::move(name), groupMembersOfKind<VKTNetwork>(members));
    default:
        return nullptr;
    }
}

VKTEntityGroup *VKTCreateEntityGroupAction::entityGroup() const
{
    return m_entityGroup.get();
}

VKTActionResultPtr VKTCreateEntityGroupAction::validateWithContext(VKTActionContext &context)
{
    // Performing uses m_name as it stands after this step and does not clean it again.
    return Support::validateGivenName(
        m_name, VKTResultTypeWithItemEntityType(VKTEntityType(m_itemEntityType)), context);
}

// \a name, else \a name followed by " (2)", " (3)" …: the first that no group of the item type
// bears in \a context, as the name rule compares names.
QString VKTCreateEntityGroupAction::numberedFreeName(const QString &name,
                                                     Platform::ManagedObjectContext &context) const
{
    const auto map = VKTEntityNameMap::entitiyNameMapWithType(
        VKTResultTypeWithItemEntityType(VKTEntityType(m_itemEntityType)), &context);
    const auto taken = [&](const QString &candidate) {
        // Without a name map nothing counts as taken, so the name is returned as given.
        if (!map)
            return false;
        const auto entities = map->entitiesByName(candidate, &context);
        return entities && !entities->isEmpty();
    };
    QString candidate = name;
    // The number is added to the original name, not to the previous candidate: if "Codes" and
    // "Codes (2)" are taken, the result is "Codes (3)". A given name that already ends in a number
    // is kept whole, so a taken "Codes (2)" becomes "Codes (2) (2)".
    for (qint64 number = 2; taken(candidate); ++number)
        candidate = u"%1 (%2)"_s.arg(name, QString::number(number));
    return candidate;
}

// The group goes into the context that owns the project, so a caller must pass the project object
// of the context it is working in.
VKTEntityGroup *VKTCreateEntityGroupAction::insertGroup(quint64 itemEntityType, const QString &name,
                                                        const QDateTime &date, VKTUser *user,
                                                        VKTProject *project)
{
    Platform::ManagedObjectContext *context = project->managedObjectContext();
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context);
    group->setItemEntityTypeValue(itemEntityType);
    group->setName(name);
    Support::stampCreated(*group, date, user);
    group->setProject(project);
    // Follows the insert because the map entry needs the group's object id. A later
    // numberedFreeName in the same context can then see this name as taken.
    if (const auto map = VKTEntityNameMap::entitiyNameMapWithType(
            VKTResultTypeWithItemEntityType(VKTEntityType(itemEntityType)), context))
        map->noteEntityName(name, group->objectID());
    return group;
}

VKTActionResultPtr VKTCreateEntityGroupAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // Settled before the group is inserted, since the group is stamped with this user.
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    const QDateTime date = QDateTime::currentDateTimeUtc();

    // Members deleted since the action was made are skipped, and the default name depends on those
    // left: of three given members with one deleted, the remaining two name the group.
    QList<VKTEntity *> members;
    for (const Platform::ObjectID &id : std::as_const(m_memberIDs))
        if (auto *member = Support::existing<VKTEntity>(id, projectContext))
            members.append(member);

    const VKTResultType groupType
        = VKTResultTypeWithItemEntityType(VKTEntityType(m_itemEntityType));
    QString name;
    if (m_name) {
        name = *m_name;
    } else {
        // Stays empty for no members or for more than two, which leaves the choice of base name to
        // the rule. Members "Trees" and "Birds" give "Trees + Birds".
        QString base;
        if (members.size() == 1)
            base = members.first()->name();
        else if (members.size() == 2)
            base = u"%1 + %2"_s.arg(members.at(0)->name(), members.at(1)->name());
        name = VKTEntityNameRule::ruleWithResultType(groupType, &projectContext)
                   .uniqueNameWithBaseName(base);
    }
    // Applies to derived names as well as given ones. A name that is still free passes through
    // unchanged.
    if (m_recheckName)
        name = numberedFreeName(name, projectContext);

    VKTEntityGroup *group = VKTCreateEntityGroupAction::insertGroup(m_itemEntityType, name, date,
                                                                    acting.user, project);
    // Set before the members are added, so if adding fails the reference is already there for
    // finishSuccessfully to settle.
    m_entityGroup = group;

    // A group without members is a valid outcome and needs no add action. Otherwise an add that
    // does not complete ends this action with the same result.
    if (!members.isEmpty()) {
        const auto add
            = VKTAddMembersToGroupAction::actionForItemEntityType(m_itemEntityType, members, group);
        const VKTActionResultPtr added = context.performAction(add);
        if (added->hasNotCompleted())
            return added;
    }
    context.setUndoActionName(Support::localized(m_undoName));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateEntityGroupAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    // The reference held so far is to the run's object, so it is passed on together with the
    // outcome and the context in which the group has to be found.
    return Support::finishOutput(m_entityGroup, successfully, *context.projectContext());
}

QVariantMap VKTCreateEntityGroupAction::metricMeasurements() const
{
    // Measures the name the group finally bears, including any added number: "Codes (2)" counts 9,
    // not 5.
    const VKTEntityGroup *group = m_entityGroup.get();
    return { { VKTMetricsNameLengthMeasurementsKey, qint64(group ? group->name().size() : 0) } };
}
