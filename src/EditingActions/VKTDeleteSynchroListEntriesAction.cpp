/*
 * Supplies the shared entity-deleting base with the timestamps to delete, the progress title and
 * the undo name, and adds nothing of its own to validation or the run.
 */
#include "EditingActions/VKTDeleteSynchroListEntriesAction.h"

#include "ModelKit/Model/VKTSynchroListEntry.h"

using namespace Qt::StringLiterals;

VKTDeleteSynchroListEntriesAction::VKTDeleteSynchroListEntriesAction(
    const QList<VKTSynchroListEntry *> &entries)
    : VKTDeleteEntitiesOfKindAction(entries, "Deleting Timestamp(s)…", "Delete Timestamp(s)")
{ }

VKTDeleteSynchroListEntriesAction::~VKTDeleteSynchroListEntriesAction() = default;

QString VKTDeleteSynchroListEntriesAction::className() const
{
    return u"VKTDeleteSynchroListEntriesAction"_s;
}
