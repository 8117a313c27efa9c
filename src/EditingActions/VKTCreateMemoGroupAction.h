#pragma once

#include "EditingActions/VKTCreateEntityGroupAction.h"

class VKTMemo;

/*!
    \brief Creates a memo group (the shape: VKTCreateEntityGroupAction), base name "Memo Group",
    undo name "Create Memo Group".
*/
class VKTCreateMemoGroupAction : public VKTCreateEntityGroupAction
{
public:
    // Hard assertion: a project.
    VKTCreateMemoGroupAction(VKTProject *project, std::optional<QString> name,
                             const QList<VKTMemo *> &memos);
    explicit VKTCreateMemoGroupAction(VKTProject *project);

    QString className() const override;
};
