/*
 * Renames a group through the shared rename action under the single-entity rule, adding a typed
 * view of the held entities and the texts for progress and undo.
 */
#include "EditingActions/VKTChangeGroupNameAction.h"

#include "ModelKit/Model/VKTEntityGroup.h"

using namespace Qt::StringLiterals;

VKTChangeGroupNameAction::VKTChangeGroupNameAction(const QList<VKTEntityGroup *> &groups,
                                                   const QString &name)
    : VKTRenameEntitiesAction(VKTEntityList(groups), name, Rule::SingleEntity)
{ }

VKTChangeGroupNameAction::~VKTChangeGroupNameAction() = default;

QString VKTChangeGroupNameAction::className() const
{
    return u"VKTChangeGroupNameAction"_s;
}

QList<VKTEntityGroup *> VKTChangeGroupNameAction::groups() const
{
    QList<VKTEntityGroup *> list;
    // Keeps the entities that cast to a group and drops the rest; if none does, the list is empty.
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTEntityGroup *>(entity))
            list.append(object);
    return list;
}

const char *VKTChangeGroupNameAction::progressText() const
{
    return "Changing group(s)…";
}

const char *VKTChangeGroupNameAction::undoName() const
{
    return "Change Group Name";
}
