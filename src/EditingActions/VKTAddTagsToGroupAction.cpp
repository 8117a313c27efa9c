/*
 * Ties the shared add-to-group action to tags by passing their entity type and label; the base
 * class does the rest.
 */
#include "EditingActions/VKTAddTagsToGroupAction.h"

#include "ModelKit/Model/VKTTag.h"

using namespace Qt::StringLiterals;

VKTAddTagsToGroupAction::VKTAddTagsToGroupAction(const QList<VKTTag *> &tags, VKTEntityGroup *group)
    : VKTAddMembersToGroupAction(VKTEntityTypeTag, VKTGroupMembersAsObjects(tags), group, "tags")
{ }

QString VKTAddTagsToGroupAction::className() const
{
    return u"VKTAddTagsToGroupAction"_s;
}
