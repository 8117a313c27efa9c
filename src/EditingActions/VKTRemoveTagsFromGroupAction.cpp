/*
 * Applies the shared group removal to tags, passing them to the base as managed objects together
 * with their entity type.
 */
#include "EditingActions/VKTRemoveTagsFromGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

// The entity type and the list must speak of the same kind, since the base looks for the members
// in each group's set under the key of that type.
VKTRemoveTagsFromGroupAction::VKTRemoveTagsFromGroupAction(const QList<VKTTag *> &tags,
                                                           const QList<VKTEntityGroup *> &groups)
    : VKTRemoveMembersFromGroupAction(VKTEntityTypeTag, VKTGroupMembersAsObjects(tags), groups)
{ }

VKTRemoveTagsFromGroupAction::VKTRemoveTagsFromGroupAction(const QList<VKTTag *> &tags,
                                                           VKTEntityGroup *group)
    : VKTRemoveTagsFromGroupAction(tags, QList<VKTEntityGroup *> { group })
{
    TAVREL_ASSERT(group, Platform::invalidParameterMessage("group"));
}

QString VKTRemoveTagsFromGroupAction::className() const
{
    return u"VKTRemoveTagsFromGroupAction"_s;
}
