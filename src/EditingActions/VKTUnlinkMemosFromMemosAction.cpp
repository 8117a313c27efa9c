/*
 * Passes the memo wording to the base class, which holds the list of links and the run.
 */
#include "EditingActions/VKTUnlinkMemosFromMemosAction.h"

VKTUnlinkMemosFromMemosAction::VKTUnlinkMemosFromMemosAction(const QList<VKTLink *> &links)
    : VKTUnlinkLinksOfTypeAction(
        { "VKTUnlinkMemosFromMemosAction", "Unlinking memo(s)…", "Unlink Memo(s)" }, links)
{ }

VKTUnlinkMemosFromMemosAction::~VKTUnlinkMemosFromMemosAction() = default;
