/*
 * Renames a network through the shared rename action under the single-entity rule, and hooks into
 * it to mark an ad hoc network dirty after the change.
 */
#include "EditingActions/VKTChangeNetworkNameAction.h"

#include "ModelKit/Model/VKTNetwork.h"

using namespace Qt::StringLiterals;

VKTChangeNetworkNameAction::VKTChangeNetworkNameAction(const QList<VKTNetwork *> &networks,
                                                       const QString &name)
    : VKTRenameEntitiesAction(VKTEntityList(networks), name, Rule::SingleEntity)
{ }

VKTChangeNetworkNameAction::~VKTChangeNetworkNameAction() = default;

QString VKTChangeNetworkNameAction::className() const
{
    return u"VKTChangeNetworkNameAction"_s;
}

QList<VKTNetwork *> VKTChangeNetworkNameAction::networks() const
{
    QList<VKTNetwork *> list;
    // Entities that do not cast to a network are left out of the list.
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTNetwork *>(entity))
            list.append(object);
    return list;
}

void VKTChangeNetworkNameAction::didChange(VKTEntity &entity)
{
    auto *network = dynamic_cast<VKTNetwork *>(&entity);
    // The cast gives null for another kind of entity, so it is tested first. A network that is not
    // ad hoc keeps its dirty flag as it was.
    if (network && network->adHocValue())
        network->setDirtyValue(true);
}

const char *VKTChangeNetworkNameAction::progressText() const
{
    return "Changing network(s)…";
}

const char *VKTChangeNetworkNameAction::undoName() const
{
    return "Change Network Name";
}
