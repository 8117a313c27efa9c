/*
 * Ties the shared add-to-group action to networks and uses its prepareMember() hook to turn a
 * joining network into a regular one.
 */
#include "EditingActions/VKTAddNetworksToGroupAction.h"

#include "ModelKit/Model/VKTNetwork.h"

using namespace Qt::StringLiterals;

VKTAddNetworksToGroupAction::VKTAddNetworksToGroupAction(const QList<VKTNetwork *> &networks,
                                                         VKTEntityGroup *group)
    : VKTAddMembersToGroupAction(VKTEntityTypeNetwork, VKTGroupMembersAsObjects(networks), group,
                                 "networks")
{ }

QString VKTAddNetworksToGroupAction::className() const
{
    return u"VKTAddNetworksToGroupAction"_s;
}

void VKTAddNetworksToGroupAction::prepareMember(Platform::ManagedObject *member)
{
    // The hook receives a plain managed object, so the cast narrows it; an object of another class
    // stays untouched.
    if (auto *network = dynamic_cast<VKTNetwork *>(member)) {
        network->setAdHocValue(false);
        network->setDirtyValue(false);
    }
}
