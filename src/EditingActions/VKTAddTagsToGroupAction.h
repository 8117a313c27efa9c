#pragma once

#include "EditingActions/VKTAddMembersToGroupAction.h"

class VKTTag;

/*!
    \brief Adds codes to a code group (the shape: VKTAddMembersToGroupAction). Undo name
    "Add Code(s) to Group".
*/
class VKTAddTagsToGroupAction : public VKTAddMembersToGroupAction
{
public:
    // Hard assertion: a group.
    VKTAddTagsToGroupAction(const QList<VKTTag *> &tags, VKTEntityGroup *group);

    QString className() const override;
};
