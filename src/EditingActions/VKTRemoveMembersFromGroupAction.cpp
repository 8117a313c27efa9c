/*
 * Takes members out of groups by object ID, so the objects given at construction are found again
 * in the context of the run. performWithContext resolves the members once, then goes group by
 * group, removing only those the group holds. The item entity type picks both the key of the
 * membership set and the undo name, so it has to match the kind of the members.
 */
#include "EditingActions/VKTRemoveMembersFromGroupAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTGroupMembership.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

namespace Support = VKTProjectActionSupport;

VKTRemoveMembersFromGroupAction::VKTRemoveMembersFromGroupAction(
    quint64 itemEntityType, const QList<Platform::ManagedObject *> &members,
    const QList<VKTEntityGroup *> &groups)
    : m_itemEntityType(itemEntityType)
    , m_groupIDs(Support::objectIDs(groups))
    , m_memberIDs(Support::objectIDs(members))
    , m_givenMembers(members.size())
{ }

VKTRemoveMembersFromGroupAction::~VKTRemoveMembersFromGroupAction() = default;

// Checks only that a member was given; an empty group list passes here and becomes Unchanged when
// performed.
VKTActionResultPtr VKTRemoveMembersFromGroupAction::validateWithContext(VKTActionContext &)
{
    return m_memberIDs.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTRemoveMembersFromGroupAction::performWithContext(VKTActionContext &context)
{
    if (m_memberIDs.isEmpty() || m_groupIDs.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const QDateTime date = QDateTime::currentDateTimeUtc();
    QList<Platform::ManagedObject *> members;
    for (const Platform::ObjectID &id : std::as_const(m_memberIDs))
        if (Platform::ManagedObject *member = Support::existingObject(id, projectContext))
            members.append(member);

    VKTActionResultPtr result = VKTActionResult::unchanged();
    // A flag apart from the pointer, because a null user is a possible answer: the project is
    // asked once, at the first group found, and its user stamps the later groups too.
    bool userTaken = false;
    VKTUser *user = nullptr;
    const QString key = VKTGroupMembership::memberKeyOfItemType(m_itemEntityType);
    for (const Platform::ObjectID &id : std::as_const(m_groupIDs)) {
        auto *group = Support::existing<VKTEntityGroup>(id, projectContext);
        if (!group)
            continue;
        if (!userTaken) {
            user = group->project() ? group->project()->currentUser() : nullptr;
            userTaken = true;
        }
        Platform::MutableSetProxy included = group->mutableSetValueForKey(key);
        // Intersecting first keeps untouched groups from being stamped. With members A and B and a
        // group holding B and C, removed is B alone and C stays; a group holding only C is
        // skipped.
        const Platform::ObjectSet present = included.objects();
        Platform::ObjectSet removed;
        for (Platform::ManagedObject *member : std::as_const(members))
            if (present.contains(member))
                removed.insert(member);
        if (removed.isEmpty())
            continue;
        included.subtract(removed);
        Support::stampChanged(*group, date, user);
        result = result->resultByCombiningWithResult(*VKTActionResult::success());
    }
    context.setUndoActionName(
        Support::localized(VKTGroupMembership::removeUndoNameOfItemType(m_itemEntityType)));
    return result;
}

QVariantMap VKTRemoveMembersFromGroupAction::metricMeasurements() const
{
    // Counts the caller's list, whatever was found or removed.
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenMembers) } };
}
