/*
 * Sets the code wording for the base class's run; the links pass through unfiltered by type.
 */
#include "EditingActions/VKTUnlinkTagsFromTagsAction.h"

VKTUnlinkTagsFromTagsAction::VKTUnlinkTagsFromTagsAction(const QList<VKTLink *> &links)
    : VKTUnlinkLinksOfTypeAction(
        { "VKTUnlinkTagsFromTagsAction", "Unlinking code(s)…", "Unlink Code(s)" }, links)
{ }

VKTUnlinkTagsFromTagsAction::~VKTUnlinkTagsFromTagsAction() = default;
