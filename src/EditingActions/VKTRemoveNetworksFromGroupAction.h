#pragma once

#include "EditingActions/VKTRemoveMembersFromGroupAction.h"

class VKTNetwork;

/*!
    \brief Removes networks from network groups (VKTRemoveMembersFromGroupAction). Undo name
    "Remove Network(s) from Group".
*/
class VKTRemoveNetworksFromGroupAction : public VKTRemoveMembersFromGroupAction
{
public:
    VKTRemoveNetworksFromGroupAction(const QList<VKTNetwork *> &networks,
                                     const QList<VKTEntityGroup *> &groups);
    VKTRemoveNetworksFromGroupAction(const QList<VKTNetwork *> &networks, VKTEntityGroup *group);

    QString className() const override;
};
