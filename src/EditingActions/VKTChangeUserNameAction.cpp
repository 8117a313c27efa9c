/*
 * Sets up the shared rename action for users: the run itself is inherited, and this class supplies
 * the user list, the single-entity rule and the texts.
 */
#include "EditingActions/VKTChangeUserNameAction.h"

#include "ModelKit/Model/VKTUser.h"

using namespace Qt::StringLiterals;

VKTChangeUserNameAction::VKTChangeUserNameAction(const QList<VKTUser *> &users, const QString &name)
    : VKTRenameEntitiesAction(VKTEntityList(users), name, Rule::SingleEntity)
{ }

VKTChangeUserNameAction::~VKTChangeUserNameAction() = default;

QString VKTChangeUserNameAction::className() const
{
    return u"VKTChangeUserNameAction"_s;
}

// Entities that are not users are left out, so the list can be shorter than the held one.
QList<VKTUser *> VKTChangeUserNameAction::users() const
{
    QList<VKTUser *> list;
    for (VKTEntity *entity : heldEntities())
        if (auto *object = dynamic_cast<VKTUser *>(entity))
            list.append(object);
    return list;
}

const char *VKTChangeUserNameAction::progressText() const
{
    return "Changing user(s)…";
}

const char *VKTChangeUserNameAction::undoName() const
{
    return "Change User Name";
}
