/*
 * Configures VKTRenameEntitiesAction for relations with the rule SingleEntity and supplies the
 * progress and undo texts. The relations and the name live in the base class, and relations()
 * converts them back to their own type.
 */
#include "EditingActions/VKTChangeRelationNameAction.h"

#include "ModelKit/Model/VKTRelation.h"

using namespace Qt::StringLiterals;

VKTChangeRelationNameAction::VKTChangeRelationNameAction(const QList<VKTRelation *> &relations,
                                                         const QString &name)
    : VKTRenameEntitiesAction(VKTEntityList(relations), name, Rule::SingleEntity)
{ }

VKTChangeRelationNameAction::~VKTChangeRelationNameAction() = default;

QString VKTChangeRelationNameAction::className() const
{
    return u"VKTChangeRelationNameAction"_s;
}

QList<VKTRelation *> VKTChangeRelationNameAction::relations() const
{
    QList<VKTRelation *> list;
    // The cast filters out anything that is not a relation, so callers need no null check on the
    // entries.
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTRelation *>(entity))
            list.append(object);
    return list;
}

const char *VKTChangeRelationNameAction::progressText() const
{
    return "Changing relation(s)…";
}

const char *VKTChangeRelationNameAction::undoName() const
{
    return "Change Relation Name";
}
