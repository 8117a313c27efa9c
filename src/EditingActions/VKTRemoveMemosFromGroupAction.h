#pragma once

#include "EditingActions/VKTRemoveMembersFromGroupAction.h"

class VKTMemo;

/*!
    \brief Removes memos from memo groups (VKTRemoveMembersFromGroupAction). Undo name
    "Remove Memo(s) from Group".
*/
class VKTRemoveMemosFromGroupAction : public VKTRemoveMembersFromGroupAction
{
public:
    VKTRemoveMemosFromGroupAction(const QList<VKTMemo *> &memos,
                                  const QList<VKTEntityGroup *> &groups);
    VKTRemoveMemosFromGroupAction(const QList<VKTMemo *> &memos, VKTEntityGroup *group);

    QString className() const override;
};
