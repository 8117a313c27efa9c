/*
 * Ties the shared add-to-group action to memos by passing their entity type and the "memos" label;
 * validation and performing stay with the base class.
 */
#include "EditingActions/VKTAddMemosToGroupAction.h"

#include "ModelKit/Model/VKTMemo.h"

using namespace Qt::StringLiterals;

VKTAddMemosToGroupAction::VKTAddMemosToGroupAction(const QList<VKTMemo *> &memos,
                                                   VKTEntityGroup *group)
    : VKTAddMembersToGroupAction(VKTEntityTypeMemo, VKTGroupMembersAsObjects(memos), group, "memos")
{ }

QString VKTAddMemosToGroupAction::className() const
{
    return u"VKTAddMemosToGroupAction"_s;
}
