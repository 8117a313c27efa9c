/*
 * Hands the transcripts, a progress title and an undo name to the shared entity-deleting base,
 * whose validation and run it takes over as they are.
 */
#include "EditingActions/VKTDeleteSynchroListsAction.h"

#include "ModelKit/Model/VKTSynchroList.h"

using namespace Qt::StringLiterals;

VKTDeleteSynchroListsAction::VKTDeleteSynchroListsAction(
    const QList<VKTSynchroList *> &synchroLists)
    : VKTDeleteEntitiesOfKindAction(synchroLists, "Deleting transcript(s)…", "Delete Transcript(s)")
{ }

VKTDeleteSynchroListsAction::~VKTDeleteSynchroListsAction() = default;

QString VKTDeleteSynchroListsAction::className() const
{
    return u"VKTDeleteSynchroListsAction"_s;
}
