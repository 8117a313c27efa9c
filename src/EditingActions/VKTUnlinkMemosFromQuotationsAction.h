#pragma once

#include "EditingActions/VKTUnlinkLinksOfTypeAction.h"

/*!
    \brief Deletes memo-quotation links with their tombstones (the shape:
   VKTUnlinkLinksOfTypeAction). Progress "Unlinking quotation(s)…", undo name "Unlink Quotation(s)".
*/
class VKTUnlinkMemosFromQuotationsAction : public VKTUnlinkLinksOfTypeAction
{
public:
    explicit VKTUnlinkMemosFromQuotationsAction(const QList<VKTLink *> &links);
    ~VKTUnlinkMemosFromQuotationsAction() override;
};
