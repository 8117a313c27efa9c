#pragma once

#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

class VKTSynchroListEntry;

/*!
    \brief Deletes timestamps (synchro-list entries), each with a tombstone (entity type 15;
    VKTDeleteEntitiesOfKindAction). Progress "Deleting Timestamp(s)…", undo name "Delete
    Timestamp(s)".
*/
class VKTDeleteSynchroListEntriesAction : public VKTDeleteEntitiesOfKindAction
{
public:
    explicit VKTDeleteSynchroListEntriesAction(const QList<VKTSynchroListEntry *> &entries);
    ~VKTDeleteSynchroListEntriesAction() override;

    QString className() const override;
};
