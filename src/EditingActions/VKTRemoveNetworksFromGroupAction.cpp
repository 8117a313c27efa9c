/*
 * Narrows the shared group removal to networks; the class adds only the entity type, the typed
 * constructors and its class name, and leaves validating and performing to the base.
 */
#include "EditingActions/VKTRemoveNetworksFromGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

// An empty network list is accepted here; the base then answers Unchanged from validation.
VKTRemoveNetworksFromGroupAction::VKTRemoveNetworksFromGroupAction(
    const QList<VKTNetwork *> &networks, const QList<VKTEntityGroup *> &groups)
    : VKTRemoveMembersFromGroupAction(VKTEntityTypeNetwork, VKTGroupMembersAsObjects(networks),
                                      groups)
{ }

VKTRemoveNetworksFromGroupAction::VKTRemoveNetworksFromGroupAction(
    const QList<VKTNetwork *> &networks, VKTEntityGroup *group)
    : VKTRemoveNetworksFromGroupAction(networks, QList<VKTEntityGroup *> { group })
{
    TAVREL_ASSERT(group, Platform::invalidParameterMessage("group"));
}

QString VKTRemoveNetworksFromGroupAction::className() const
{
    return u"VKTRemoveNetworksFromGroupAction"_s;
}
