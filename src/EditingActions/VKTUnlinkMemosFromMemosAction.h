#pragma once

#include "EditingActions/VKTUnlinkLinksOfTypeAction.h"

/*!
    \brief Deletes memo-memo links with their tombstones (the shape: VKTUnlinkLinksOfTypeAction).
    Progress "Unlinking memo(s)…", undo name "Unlink Memo(s)".
*/
class VKTUnlinkMemosFromMemosAction : public VKTUnlinkLinksOfTypeAction
{
public:
    explicit VKTUnlinkMemosFromMemosAction(const QList<VKTLink *> &links);
    ~VKTUnlinkMemosFromMemosAction() override;
};
