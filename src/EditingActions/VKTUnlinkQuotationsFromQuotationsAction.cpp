/*
 * Configures the shared link deletion through its constructor alone: the three strings are the
 * class name, the progress text and the undo name, in that order.
 */
#include "EditingActions/VKTUnlinkQuotationsFromQuotationsAction.h"

VKTUnlinkQuotationsFromQuotationsAction::VKTUnlinkQuotationsFromQuotationsAction(
    const QList<VKTLink *> &links)
    : VKTUnlinkLinksOfTypeAction({ "VKTUnlinkQuotationsFromQuotationsAction",
                                   "Unlinking quotation(s)…", "Unlink Quotation(s)" },
                                 links)
{ }

VKTUnlinkQuotationsFromQuotationsAction::~VKTUnlinkQuotationsFromQuotationsAction() = default;
