/*
 * Fixes the general group-creating action to codes by handing the entity type, the codes as plain
 * objects and the undo name to the base class, which does the work.
 */
#include "EditingActions/VKTCreateTagGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTTag.h"

using namespace Qt::StringLiterals;

VKTCreateTagGroupAction::VKTCreateTagGroupAction(VKTProject *project, std::optional<QString> name,
                                                 const QList<VKTTag *> &tags)
    : VKTCreateEntityGroupAction(VKTEntityTypeTag, project, std::move(name),
                                 VKTGroupMembersAsObjects(tags), true, "Create Code Group")
{ }

// Delegates, so that both ways of construction share the same fixed arguments.
VKTCreateTagGroupAction::VKTCreateTagGroupAction(VKTProject *project)
    : VKTCreateTagGroupAction(project, std::nullopt, {})
{ }

QString VKTCreateTagGroupAction::className() const
{
    return u"VKTCreateTagGroupAction"_s;
}
