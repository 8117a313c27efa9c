#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

class VKTSynchroListEntry;

/*!
    \brief Moves the two positions of one alignment point of a synchro list ("timestamp" to the
    user): a project action named "Update Timestamp".

    Validation keeps the list's order: each new position must lie strictly after the same
    position of the entry before and strictly before that of the entry after, where those have
    one (the first entry has no lower bound, the last no upper one). Otherwise the run fails with
    VKTErrorDomain 174 "Invalid order of timestamps". Performing sets each locator that differs;
    then the entry gets the modification date and the current user of its list's project and the
    run answers Success, else Unchanged.

    The texts come from the string table "VKTUpdateSynchroListEntryAction_". The entry is held by
    object ID and found again in the action's project context; one that is missing fails the run
    with the lookup's error (Cocoa 133000 when it gives none).
*/
class VKTUpdateSynchroListEntryAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: synchroListEntry" (or locator1,
    // locator2).
    VKTUpdateSynchroListEntryAction(VKTSynchroListEntry *synchroListEntry,
                                    const VKTLocatorPtr &locator1, const VKTLocatorPtr &locator2);
    ~VKTUpdateSynchroListEntryAction() override;

    Platform::ObjectID synchroListEntry() const { return m_synchroListEntry; }
    VKTLocatorPtr locator1() const { return m_locator1; }
    VKTLocatorPtr locator2() const { return m_locator2; }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_synchroListEntry;
    VKTLocatorPtr m_locator1;
    VKTLocatorPtr m_locator2;
};
