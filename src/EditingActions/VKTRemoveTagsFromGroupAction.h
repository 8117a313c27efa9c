#pragma once

#include "EditingActions/VKTRemoveMembersFromGroupAction.h"

class VKTTag;

/*!
    \brief Removes codes from code groups (VKTRemoveMembersFromGroupAction). Undo name
    "Remove Code(s) from Group".
*/
class VKTRemoveTagsFromGroupAction : public VKTRemoveMembersFromGroupAction
{
public:
    VKTRemoveTagsFromGroupAction(const QList<VKTTag *> &tags,
                                 const QList<VKTEntityGroup *> &groups);
    VKTRemoveTagsFromGroupAction(const QList<VKTTag *> &tags, VKTEntityGroup *group);

    QString className() const override;
};
