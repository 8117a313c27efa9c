#pragma once

#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

class VKTNetwork;

/*!
    \brief Deletes networks (their nodes go with them), each with a tombstone
   (VKTDeleteEntitiesOfKindAction). Progress "Deleting network(s)…", undo name "Delete Network(s)".
*/
class VKTDeleteNetworksAction : public VKTDeleteEntitiesOfKindAction
{
public:
    explicit VKTDeleteNetworksAction(const QList<VKTNetwork *> &networks);
    ~VKTDeleteNetworksAction() override;

    QString className() const override;
};
