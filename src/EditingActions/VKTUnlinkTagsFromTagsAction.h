#pragma once

#include "EditingActions/VKTUnlinkLinksOfTypeAction.h"

/*!
    \brief Deletes code-code links with their tombstones (the shape: VKTUnlinkLinksOfTypeAction).
    Progress "Unlinking code(s)…", undo name "Unlink Code(s)".
*/
class VKTUnlinkTagsFromTagsAction : public VKTUnlinkLinksOfTypeAction
{
public:
    explicit VKTUnlinkTagsFromTagsAction(const QList<VKTLink *> &links);
    ~VKTUnlinkTagsFromTagsAction() override;
};
