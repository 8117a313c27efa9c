#pragma once

#include "EditingActions/VKTAddMembersToGroupAction.h"

class VKTMemo;

/*!
    \brief Adds memos to a memo group (the shape: VKTAddMembersToGroupAction). Undo name
    "Add Memo(s) to Group".
*/
class VKTAddMemosToGroupAction : public VKTAddMembersToGroupAction
{
public:
    // Hard assertion: a group.
    VKTAddMemosToGroupAction(const QList<VKTMemo *> &memos, VKTEntityGroup *group);

    QString className() const override;
};
