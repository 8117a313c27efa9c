#pragma once

#include "EditingActions/VKTLinkMemosAction.h"

class VKTMemo;

/*!
    \brief Links memos with memos: memo-memo links (a link either way counts; no memo is linked with
   itself), under the built-in relation (the shape: VKTLinkMemosAction). Undo name "Link Memo(s) to
   Memo(s)".
*/
class VKTLinkMemosToMemosAction : public VKTLinkMemosAction
{
public:
    VKTLinkMemosToMemosAction(const QList<VKTMemo *> &sourceMemos,
                              const QList<VKTMemo *> &targetMemos);

    QString className() const override;

protected:
    VKTRelation *builtInRelation(Platform::ManagedObjectContext *context) const override;
    VKTLink *insertLink(VKTEntity *memo, VKTEntity *target, VKTRelation *relation,
                        Platform::ManagedObjectContext *context) const override;
};
