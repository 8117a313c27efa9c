/*
 * Shares its progress and undo texts with the memo-memo unlink, so only the class name differs.
 */
#include "EditingActions/VKTUnlinkMemosFromTagsAction.h"

VKTUnlinkMemosFromTagsAction::VKTUnlinkMemosFromTagsAction(const QList<VKTLink *> &links)
    : VKTUnlinkLinksOfTypeAction(
        { "VKTUnlinkMemosFromTagsAction", "Unlinking memo(s)…", "Unlink Memo(s)" }, links)
{ }

VKTUnlinkMemosFromTagsAction::~VKTUnlinkMemosFromTagsAction() = default;
