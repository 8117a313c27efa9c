#pragma once

#include "EditingActions/VKTLinkMemosAction.h"

class VKTMemo;
class VKTQuotation;

/*!
    \brief Links memos with quotations: memo-quotation links (the memos are the sources), under the
   built-in relation (the shape: VKTLinkMemosAction). Undo name "Link Memo(s) to Quotation(s)".
*/
class VKTLinkMemosToQuotationsAction : public VKTLinkMemosAction
{
public:
    VKTLinkMemosToQuotationsAction(const QList<VKTMemo *> &sourceMemos,
                                   const QList<VKTQuotation *> &targetQuotations);

    QString className() const override;

protected:
    VKTRelation *builtInRelation(Platform::ManagedObjectContext *context) const override;
    VKTLink *insertLink(VKTEntity *memo, VKTEntity *target, VKTRelation *relation,
                        Platform::ManagedObjectContext *context) const override;
};
