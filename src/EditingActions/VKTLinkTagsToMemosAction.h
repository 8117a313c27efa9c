#pragma once

#include "EditingActions/VKTLinkMemosAction.h"

class VKTMemo;
class VKTTag;

/*!
    \brief Links memos with codes: memo-code links (the memos are the sources), under the built-in
   relation (the shape: VKTLinkMemosAction). Undo name "Link Memo(s) to Code(s)".
*/
class VKTLinkTagsToMemosAction : public VKTLinkMemosAction
{
public:
    VKTLinkTagsToMemosAction(const QList<VKTMemo *> &sourceMemos,
                             const QList<VKTTag *> &targetTags);

    QString className() const override;

protected:
    VKTRelation *builtInRelation(Platform::ManagedObjectContext *context) const override;
    VKTLink *insertLink(VKTEntity *memo, VKTEntity *target, VKTRelation *relation,
                        Platform::ManagedObjectContext *context) const override;
};
