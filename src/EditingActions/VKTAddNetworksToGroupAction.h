#pragma once

#include "EditingActions/VKTAddMembersToGroupAction.h"

class VKTNetwork;

/*!
    \brief Adds networks to a network group (the shape: VKTAddMembersToGroupAction).
    A network that joins a group is made a regular one: it is no longer ad hoc or dirty, so
    closing its editor keeps it. Undo name
    "Add Network(s) to Group".
*/
class VKTAddNetworksToGroupAction : public VKTAddMembersToGroupAction
{
public:
    // Hard assertion: a group.
    VKTAddNetworksToGroupAction(const QList<VKTNetwork *> &networks, VKTEntityGroup *group);

    QString className() const override;

protected:
    void prepareMember(Platform::ManagedObject *member) override;
};
