/*
 * Supplies the progress text, undo name and class name for networks; validation and deletion are
 * the base class's defaults, unchanged.
 */
#include "EditingActions/VKTDeleteNetworksAction.h"

#include "ModelKit/Model/VKTNetwork.h"

using namespace Qt::StringLiterals;

VKTDeleteNetworksAction::VKTDeleteNetworksAction(const QList<VKTNetwork *> &networks)
    : VKTDeleteEntitiesOfKindAction(networks, "Deleting network(s)…", "Delete Network(s)")
{ }

VKTDeleteNetworksAction::~VKTDeleteNetworksAction() = default;

QString VKTDeleteNetworksAction::className() const
{
    return u"VKTDeleteNetworksAction"_s;
}
