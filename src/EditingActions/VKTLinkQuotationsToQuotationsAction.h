#pragma once

#include "EditingActions/VKTRelateEntitiesAction.h"

class VKTQuotation;

/*!
    \brief Relates quotations with quotations under a chosen relation: quotation-quotation links
   (the shape: VKTRelateEntitiesAction). Progress "Linking quotation(s) with quotation(s)…", undo
   name "Link Quotations".
*/
class VKTLinkQuotationsToQuotationsAction : public VKTRelateEntitiesAction
{
public:
    VKTLinkQuotationsToQuotationsAction(const QList<VKTQuotation *> &sourceQuotations,
                                        VKTRelation *relation,
                                        const QList<VKTQuotation *> &targetQuotations);
    ~VKTLinkQuotationsToQuotationsAction() override;

    QString className() const override;

protected:
    VKTLink *insertLink(VKTEntity *source, VKTEntity *target, VKTRelation *relation,
                        Platform::ManagedObjectContext *context) const override;
};
