/*
 * Binds the shared group removal to memos: both constructors end in the base constructor with the
 * memo entity type, which later selects the membership key and the undo name.
 */
#include "EditingActions/VKTRemoveMemosFromGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

VKTRemoveMemosFromGroupAction::VKTRemoveMemosFromGroupAction(const QList<VKTMemo *> &memos,
                                                             const QList<VKTEntityGroup *> &groups)
    : VKTRemoveMembersFromGroupAction(VKTEntityTypeMemo, VKTGroupMembersAsObjects(memos), groups)
{ }

VKTRemoveMemosFromGroupAction::VKTRemoveMemosFromGroupAction(const QList<VKTMemo *> &memos,
                                                             VKTEntityGroup *group)
    : VKTRemoveMemosFromGroupAction(memos, QList<VKTEntityGroup *> { group })
{
    // Only this overload asserts on its group, and it does so after the list constructor has run.
    TAVREL_ASSERT(group, Platform::invalidParameterMessage("group"));
}

QString VKTRemoveMemosFromGroupAction::className() const
{
    return u"VKTRemoveMemosFromGroupAction"_s;
}
