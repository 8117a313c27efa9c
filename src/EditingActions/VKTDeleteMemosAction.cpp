/*
 * Supplies the progress text, undo name and class name for memos; validation and deletion are the
 * base class's defaults, unchanged.
 */
#include "EditingActions/VKTDeleteMemosAction.h"

#include "ModelKit/Model/VKTMemo.h"

using namespace Qt::StringLiterals;

VKTDeleteMemosAction::VKTDeleteMemosAction(const QList<VKTMemo *> &memos)
    : VKTDeleteEntitiesOfKindAction(memos, "Deleting memo(s)…", "Delete Memo(s)")
{ }

VKTDeleteMemosAction::~VKTDeleteMemosAction() = default;

QString VKTDeleteMemosAction::className() const
{
    return u"VKTDeleteMemosAction"_s;
}
