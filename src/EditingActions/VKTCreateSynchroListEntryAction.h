#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

class VKTSynchroList;
class VKTSynchroListEntry;

/*!
    \brief Adds a timestamp to a transcript: an entry pairing \a locator1 (in the list's first
    document) with \a locator2 (in its second), inserted where both locators keep the list in
    order (VKTLocator::compare). Validation refuses an entry that breaks the order, one whose
    locator1 equals an entry's, and an entry after the last whose locators do not both come
    strictly after its ones, with VKTErrorDomain 174 "Invalid order of timestamps"; an entry whose
    stored locators cannot be read orders nothing and refuses as well. The list is not stamped.
    Progress "Creating timestamp(s)…", undo name "Create Timestamp(s)…"; synchroListEntry() is the
    new entry (the main context's after finishing).
*/
class VKTCreateSynchroListEntryAction : public VKTProjectAction
{
public:
    // Hard assertions: a list and both locators.
    VKTCreateSynchroListEntryAction(VKTSynchroList *synchroList, VKTLocatorPtr locator1,
                                    VKTLocatorPtr locator2);
    ~VKTCreateSynchroListEntryAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    qsizetype entryIndex() const { return m_entryIndex; }
    VKTSynchroListEntry *synchroListEntry() const;

private:
    Platform::ObjectID m_listID;
    VKTLocatorPtr m_locator1;
    VKTLocatorPtr m_locator2;
    qsizetype m_entryIndex = 0;
    Platform::WeakRef<VKTSynchroListEntry> m_entry;
};
