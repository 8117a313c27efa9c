/*
 * Supplies what VKTCreateEntityGroupAction needs to create a group of networks: the entity type,
 * the networks converted to plain member objects, and the undo name. The short constructor
 * delegates with no name and an empty member list, so its group starts without members.
 */
#include "EditingActions/VKTCreateNetworkGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"

using namespace Qt::StringLiterals;

VKTCreateNetworkGroupAction::VKTCreateNetworkGroupAction(VKTProject *project,
                                                         std::optional<QString> name,
                                                         const QList<VKTNetwork *> &networks)
    : VKTCreateEntityGroupAction(VKTEntityTypeNetwork, project, std::move(name),
                                 VKTGroupMembersAsObjects(networks), true, "Create Network Group")
{ }

VKTCreateNetworkGroupAction::VKTCreateNetworkGroupAction(VKTProject *project)
    : VKTCreateNetworkGroupAction(project, std::nullopt, {})
{ }

QString VKTCreateNetworkGroupAction::className() const
{
    return u"VKTCreateNetworkGroupAction"_s;
}
