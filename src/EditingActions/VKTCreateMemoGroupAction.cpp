#include "EditingActions/VKTCreateMemoGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"

using namespace Qt::StringLiterals;

VKTCreateMemoGroupAction::VKTCreateMemoGroupAction(VKTProject *project, std::optional<QString> name,
                                                   const QList<VKTMemo *> &memos)
    : VKTCreateEntityGroupAction(VKTEntityTypeMemo, project, std::move(name),
                                 VKTGroupMembersAsObjects(memos), true, "Create Memo Group")
{ }

VKTCreateMemoGroupAction::VKTCreateMemoGroupAction(VKTProject *project)
    : VKTCreateMemoGroupAction(project, std::nullopt, {})
{ }

QString VKTCreateMemoGroupAction::className() const
{
    return u"VKTCreateMemoGroupAction"_s;
}
