/*
 * Applies VKTRenameEntitiesAction to the symbolic name of relations, with the rule RelationText.
 * The base class holds the entities and the text, while valueOf and setValueOf tie it to the
 * attribute through VKTRelation's getter and setter. A change to one accessor needs the matching
 * change in the other.
 */
#include "EditingActions/VKTChangeRelationSymbolicNameAction.h"

#include "ModelKit/Model/VKTRelation.h"

using namespace Qt::StringLiterals;

VKTChangeRelationSymbolicNameAction::VKTChangeRelationSymbolicNameAction(
    const QList<VKTRelation *> &relations, const QString &symbolicName)
    : VKTRenameEntitiesAction(VKTEntityList(relations), symbolicName, Rule::RelationText)
{ }

VKTChangeRelationSymbolicNameAction::~VKTChangeRelationSymbolicNameAction() = default;

QString VKTChangeRelationSymbolicNameAction::className() const
{
    return u"VKTChangeRelationSymbolicNameAction"_s;
}

QList<VKTRelation *> VKTChangeRelationSymbolicNameAction::relations() const
{
    QList<VKTRelation *> list;
    // Order follows heldEntities; entries of another type are left out.
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTRelation *>(entity))
            list.append(object);
    return list;
}

QString VKTChangeRelationSymbolicNameAction::valueOf(const VKTEntity &entity) const
{
    // The cast guards the call, since the base class passes a plain VKTEntity; another type gives
    // a null string.
    const auto *relation = dynamic_cast<const VKTRelation *>(&entity);
    return relation ? relation->symbolicName() : QString();
}

void VKTChangeRelationSymbolicNameAction::setValueOf(VKTEntity &entity, const QString &value)
{
    if (auto *relation = dynamic_cast<VKTRelation *>(&entity))
        relation->setSymbolicName(value);
}

const char *VKTChangeRelationSymbolicNameAction::progressText() const
{
    return "Changing relation(s)…";
}

const char *VKTChangeRelationSymbolicNameAction::undoName() const
{
    return "Change Relation Symbol";
}
