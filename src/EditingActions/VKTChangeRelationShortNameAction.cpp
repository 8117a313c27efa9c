/*
 * Points the rename machinery of VKTRenameEntitiesAction at the short name of relations instead of
 * their name. The rule RelationText goes to the base class, and the overrides valueOf and
 * setValueOf read and write the attribute; they must stay on the same attribute, or the value
 * compared would not be the one stored.
 */
#include "EditingActions/VKTChangeRelationShortNameAction.h"

#include "ModelKit/Model/VKTRelation.h"

using namespace Qt::StringLiterals;

VKTChangeRelationShortNameAction::VKTChangeRelationShortNameAction(
    const QList<VKTRelation *> &relations, const QString &shortName)
    : VKTRenameEntitiesAction(VKTEntityList(relations), shortName, Rule::RelationText)
{ }

VKTChangeRelationShortNameAction::~VKTChangeRelationShortNameAction() = default;

QString VKTChangeRelationShortNameAction::className() const
{
    return u"VKTChangeRelationShortNameAction"_s;
}

QList<VKTRelation *> VKTChangeRelationShortNameAction::relations() const
{
    QList<VKTRelation *> list;
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTRelation *>(entity))
            list.append(object);
    return list;
}

QString VKTChangeRelationShortNameAction::valueOf(const VKTEntity &entity) const
{
    // An entity that is not a relation reads as a null string, and setValueOf leaves it alone, so
    // neither accessor fails on one.
    const auto *relation = dynamic_cast<const VKTRelation *>(&entity);
    return relation ? relation->shortName() : QString();
}

void VKTChangeRelationShortNameAction::setValueOf(VKTEntity &entity, const QString &value)
{
    if (auto *relation = dynamic_cast<VKTRelation *>(&entity))
        relation->setShortName(value);
}

const char *VKTChangeRelationShortNameAction::progressText() const
{
    return "Changing relation(s)…";
}

const char *VKTChangeRelationShortNameAction::undoName() const
{
    return "Change Relation Short Name";
}
