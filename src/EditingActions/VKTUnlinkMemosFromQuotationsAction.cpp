/*
 * Passes the base class texts that name the quotation end of the links, and overrides none of its
 * run.
 */
#include "EditingActions/VKTUnlinkMemosFromQuotationsAction.h"

VKTUnlinkMemosFromQuotationsAction::VKTUnlinkMemosFromQuotationsAction(
    const QList<VKTLink *> &links)
    : VKTUnlinkLinksOfTypeAction(
        { "VKTUnlinkMemosFromQuotationsAction", "Unlinking quotation(s)…", "Unlink Quotation(s)" },
        links)
{ }

VKTUnlinkMemosFromQuotationsAction::~VKTUnlinkMemosFromQuotationsAction() = default;
