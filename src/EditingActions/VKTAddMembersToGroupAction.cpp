/*
 * Adds members of one item type to one group, with the subclasses supplying the type. The action
 * keeps object IDs and resolves them in the run's project context, once in validation and again in
 * performing, so it holds no object pointers between the two. Validation only asks whether a
 * member is missing; performing collects the missing ones, adds them in one change and stamps the
 * group. actionForItemEntityType() picks the subclass for callers that know the type only at run
 * time.
 */
#include "EditingActions/VKTAddMembersToGroupAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTAddDocumentsToGroupAction.h"
#include "EditingActions/VKTAddMemosToGroupAction.h"
#include "EditingActions/VKTAddNetworksToGroupAction.h"
#include "EditingActions/VKTAddTagsToGroupAction.h"
#include "EditingActions/VKTGroupMembership.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

namespace Support = VKTProjectActionSupport;

namespace {

// Keeps the order and drops objects of another class without a word: two tags and a memo asked for
// as VKTTag give the two tags.
template<class T> QList<T *> membersOfKind(const QList<VKTEntity *> &members)
{
    QList<T *> typed;
    for (VKTEntity *member : members)
        if (auto *object = dynamic_cast<T *>(member))
            typed.append(object);
    return typed;
}

} // namespace

VKTAddMembersToGroupAction::VKTAddMembersToGroupAction(
    quint64 itemEntityType, const QList<Platform::ManagedObject *> &members, VKTEntityGroup *group,
    const char *membersName)
    : m_itemEntityType(itemEntityType)
    , m_memberIDs(Support::objectIDs(members))
    , m_givenMembers(members.size())
{
    Q_UNUSED(membersName);
    // Checked before the next line reads the group's ID, which a null group could not give.
    TAVREL_ASSERT(group, Platform::invalidParameterMessage("group"));
    m_groupID = group->objectID();
}

VKTAddMembersToGroupAction::~VKTAddMembersToGroupAction() = default;

// Answers null for an item type without an add action; the caller has to test for it, as
// VKTAddEntitiesToGroupsAction does to report its error 269.
std::shared_ptr<VKTAddMembersToGroupAction> VKTAddMembersToGroupAction::actionForItemEntityType(
    quint64 itemEntityType, const QList<VKTEntity *> &members, VKTEntityGroup *group)
{
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return std::make_shared<VKTAddDocumentsToGroupAction>(membersOfKind<VKTDocument>(members),
                                                              group);
    case VKTEntityTypeMemo:
        return std::make_shared<VKTAddMemosToGroupAction>(membersOfKind<VKTMemo>(members), group);
    case VKTEntityTypeTag:
        return std::make_shared<VKTAddTagsToGroupAction>(membersOfKind<VKTTag>(members), group);
    case VKTEntityTypeNetwork:
        return std::make_shared<VKTAddNetworksToGroupAction>(membersOfKind<VKTNetwork>(members),
                                                             group);
    default:
        return nullptr;
    }
}

// Hook for subclasses, empty here. performWithContext() calls it for each member found, even one
// the group already holds.
void VKTAddMembersToGroupAction::prepareMember(Platform::ManagedObject *) { }

// Leaves out members that no longer exist, so the result can be shorter than the list of IDs, or
// empty.
QList<Platform::ManagedObject *>
VKTAddMembersToGroupAction::foundMembers(Platform::ManagedObjectContext &context) const
{
    QList<Platform::ManagedObject *> found;
    for (const Platform::ObjectID &id : m_memberIDs)
        if (Platform::ManagedObject *member = Support::existingObject(id, context))
            found.append(member);
    return found;
}

VKTActionResultPtr VKTAddMembersToGroupAction::validateWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *group = Support::existing<VKTEntityGroup>(m_groupID, projectContext);
    // A missing group, an empty list or a smart group means there is nothing to do, which counts
    // as Unchanged and not as a failure.
    if (!group || m_memberIDs.isEmpty() || group->isSmart())
        return VKTActionResult::unchanged();
    // One read of the members (objects() copies them) for all the given ones.
    const Platform::ObjectSet present
        = group->mutableSetValueForKey(VKTGroupMembership::memberKeyOfItemType(m_itemEntityType))
              .objects();
    // One missing member is enough for success; Unchanged means that the group holds every given
    // member that still exists.
    for (Platform::ManagedObject *member : foundMembers(projectContext))
        if (!present.contains(member))
            return VKTActionResult::success();
    return VKTActionResult::unchanged();
}

VKTActionResultPtr VKTAddMembersToGroupAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *group = Support::existing<VKTEntityGroup>(m_groupID, projectContext);
    // Looked up and tested again, since performing does not rely on anything validation found.
    if (!group || group->isSmart())
        return VKTActionResult::unchanged();
    const QDateTime date = QDateTime::currentDateTimeUtc();
    // Null for a group without a project; the stamp below then gets a null user.
    VKTUser *user = group->project() ? group->project()->currentUser() : nullptr;

    // One read of the members (objects() copies them) and one change of the set, announced once.
    Platform::MutableSetProxy members
        = group->mutableSetValueForKey(VKTGroupMembership::memberKeyOfItemType(m_itemEntityType));
    const Platform::ObjectSet present = members.objects();
    // A set, so a member given twice is added once. If the group holds A and the action was given
    // A, B and B, only B ends up here.
    Platform::ObjectSet added;
    for (Platform::ManagedObject *member : foundMembers(projectContext)) {
        // Comes before the set is changed, so a member is prepared by the time it joins the group.
        prepareMember(member);
        if (!present.contains(member))
            added.insert(member);
    }
    const bool changed = !added.isEmpty();
    // Without a new member neither the set nor the group's change stamp is touched.
    if (changed) {
        members.unite(added);
        Support::stampChanged(*group, date, user);
    }
    // Set even when nothing was added. When several groups are handled in one run, each add action
    // sets the name again.
    context.setUndoActionName(
        Support::localized(VKTGroupMembership::addUndoNameOfItemType(m_itemEntityType)));
    return changed ? VKTActionResult::success() : VKTActionResult::unchanged();
}

QVariantMap VKTAddMembersToGroupAction::metricMeasurements() const
{
    // The number given to the constructor, duplicates and vanished members included, not the
    // number added.
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenMembers) } };
}
