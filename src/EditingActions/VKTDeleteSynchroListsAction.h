#pragma once

#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

class VKTSynchroList;

/*!
    \brief Deletes transcripts (synchro lists) with their entries, each with a tombstone
   (VKTDeleteEntitiesOfKindAction). Progress "Deleting transcript(s)…", undo name "Delete
   Transcript(s)".
*/
class VKTDeleteSynchroListsAction : public VKTDeleteEntitiesOfKindAction
{
public:
    explicit VKTDeleteSynchroListsAction(const QList<VKTSynchroList *> &synchroLists);
    ~VKTDeleteSynchroListsAction() override;

    QString className() const override;
};
