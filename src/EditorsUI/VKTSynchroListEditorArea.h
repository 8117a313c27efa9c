#pragma once

#include "Areas/VKTArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"

#include <QList>
#include <QPointer>

class VKTProjectController;
class VKTSynchroList;
class VKTSynchroListEditorArea;
class VKTSynchroListEntry;

// What the timestamps' list tells its host (the audio and video editor): both optional.
class VKTSynchroListEditorAreaDelegate
{
public:
    virtual ~VKTSynchroListEditorAreaDelegate();
    // The user changed the list's selection.
    virtual void
    synchroListEditorDidSelectSynchroListEntries(VKTSynchroListEditorArea *editor,
                                                 const QList<VKTSynchroListEntry *> &entries)
    {
        Q_UNUSED(editor)
        Q_UNUSED(entries)
    }
    // The user double-clicked a timestamp.
    virtual void synchroListEditorOpenSynchroListEntry(VKTSynchroListEditorArea *editor,
                                                       VKTSynchroListEntry *entry)
    {
        Q_UNUSED(editor)
        Q_UNUSED(entry)
    }
};

/*!
    \brief The timestamps of one transcript in an entity list, its selection kept in step with
    selectedSynchroListEntries() both ways.

    The list shows exactly the list's timestamps (full view mode, header shown, no border). A
    selection made in the list is stored and reported to the delegate once; one set from outside
    selects and reveals the rows and is not reported. A double click asks the delegate to open
    the timestamp. The context menu holds the project's items for the rows it acts on (context 6,
    a timestamps list), made anew each time it opens.

    \note Main thread.
*/
class VKTSynchroListEditorArea : public VKTArea, public VKTEntitiesAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTSynchroListEditorArea, VKTArea)

public:
    // Hard assertions on a null \a synchroList or \a projectController.
    VKTSynchroListEditorArea(VKTSynchroList *synchroList, VKTProjectController *projectController);
    ~VKTSynchroListEditorArea() override;

    VKTSynchroList *synchroList() const { return m_synchroList; }
    VKTProjectController *projectController() const { return m_projectController; }
    VKTSynchroListEditorAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTSynchroListEditorAreaDelegate *delegate) { m_delegate = delegate; }
    // The list; null before the view is loaded.
    VKTEntitiesArea *entitiesArea() const { return m_entitiesArea; }

    QList<VKTSynchroListEntry *> selectedSynchroListEntries() const { return m_selected; }
    void setSelectedSynchroListEntries(const QList<VKTSynchroListEntry *> &entries);

    // The list's delegate.
    void didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity) override;
    void didChangeSelectedEntities(VKTEntitiesArea *area,
                                   const QList<VKTEntity *> &selectedEntities) override;

protected:
    void loadView() override;

private:
    VKTSynchroList *m_synchroList;
    VKTProjectController *m_projectController;
    VKTSynchroListEditorAreaDelegate *m_delegate = nullptr;
    QPointer<VKTEntitiesArea> m_entitiesArea;
    QList<VKTSynchroListEntry *> m_selected;
    bool m_updatingSelectedSynchroListEntries = false;
};
