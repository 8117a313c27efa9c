#pragma once

#include "EditingActions/VKTUnlinkLinksOfTypeAction.h"

/*!
    \brief Deletes memo-code links with their tombstones (the shape: VKTUnlinkLinksOfTypeAction).
    Progress "Unlinking memo(s)…", undo name "Unlink Memo(s)".
*/
class VKTUnlinkMemosFromTagsAction : public VKTUnlinkLinksOfTypeAction
{
public:
    explicit VKTUnlinkMemosFromTagsAction(const QList<VKTLink *> &links);
    ~VKTUnlinkMemosFromTagsAction() override;
};
