#pragma once

#include "EditingActions/VKTUnlinkLinksOfTypeAction.h"

/*!
    \brief Deletes quotation-quotation links with their tombstones (the shape:
   VKTUnlinkLinksOfTypeAction). Progress "Unlinking quotation(s)…", undo name "Unlink Quotation(s)".
*/
class VKTUnlinkQuotationsFromQuotationsAction : public VKTUnlinkLinksOfTypeAction
{
public:
    explicit VKTUnlinkQuotationsFromQuotationsAction(const QList<VKTLink *> &links);
    ~VKTUnlinkQuotationsFromQuotationsAction() override;
};
