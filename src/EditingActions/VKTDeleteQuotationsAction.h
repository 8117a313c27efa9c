#pragma once

#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

class VKTQuotation;

/*!
    \brief Deletes quotations (their codings, links and comments go by the store's delete rules),
   each with a tombstone (VKTDeleteEntitiesOfKindAction). Progress "Deleting quotation(s)…", undo
   name "Delete Quotation(s)".
*/
class VKTDeleteQuotationsAction : public VKTDeleteEntitiesOfKindAction
{
public:
    explicit VKTDeleteQuotationsAction(const QList<VKTQuotation *> &quotations);
    ~VKTDeleteQuotationsAction() override;

    QString className() const override;
};
