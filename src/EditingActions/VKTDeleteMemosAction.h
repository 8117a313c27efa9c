#pragma once

#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

class VKTMemo;

/*!
    \brief Deletes memos, each with a tombstone (VKTDeleteEntitiesOfKindAction). Progress
    "Deleting memo(s)…", undo name "Delete Memo(s)".
*/
class VKTDeleteMemosAction : public VKTDeleteEntitiesOfKindAction
{
public:
    explicit VKTDeleteMemosAction(const QList<VKTMemo *> &memos);
    ~VKTDeleteMemosAction() override;

    QString className() const override;
};
