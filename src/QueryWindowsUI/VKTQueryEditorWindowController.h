#pragma once

#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/WeakRef.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include <QPointer>

#include <memory>

class VKTAreaHost;
class VKTManagedObjectContext;
class VKTSplitArea;
class WZDelayedInvocation;
class VKTAction;
class VKTActionResult;

/*!
    \brief The window that edits the stored query of one smart code or one smart group: a query
    editor above the list of what the stored query yields.

    Each edit of the rules is stored as one change of the smart entity (undo "Change Smart Code"
    or "Change Smart Group"), handed to the action as a copy of the editor's tree taken when it is
    stored: the action runs on the project's queue while the editor goes on changing its own tree.
    A choice in a pop-up or a button stores at once; typing into a value field is stored when it
    pauses ("VKTQueryEditorWindowController saveInvocation", 0.5 s after the last key), when the
    field ends editing, when a rule changes otherwise, before the window closes and before the
    editor is loaded again. A query equal by value to the stored one stores nothing. A query of a
    single condition is stored without the set around it. A refused store (a tree without stored
    form) is presented on the window; the editor keeps the user's rules.

    The editor follows the stored query: any stored query term changing in the project (another
    window's save, an undo) reloads it, but only when the stored query then differs by value from
    the editor's, so a field being typed in keeps its focus. The list is refreshed once for a burst
    of changes ("VKTQueryEditorWindowController updateResultsInvocation"). Deleting the smart
    entity closes the window. The smart entity itself, and the smart entities whose definitions
    use it, are missing from the editor's lists.

    Saved state: "Frame" (ignored unless both sides are above 0), "Pinned", "AreaHost". The
    project restores the window under "QueryEditorWindowController" with "SmartTagID" or
    "SmartGroupID".

    \note Main thread only.
*/
class VKTQueryEditorWindowController : public VKTWindowController,
                                       public VKTPinnableWindowDelegate,
                                       public VKTQueryEditorAreaDelegate,
                                       public VKTPreviewableEntitiesAreaDelegate,
                                       public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTQueryEditorWindowController(QObject *parent = nullptr);
    ~VKTQueryEditorWindowController() override;

    // Registers the kind "VKTQueryEditorWindowController" (keyed by the smart entity) with the
    // project windows. Once.
    static void install();

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }
    VKTProject *project() const { return m_project.get(); }
    void setProject(VKTProject *project) { m_project = project; }
    // Exactly one of the two is set, before the window loads.
    VKTTag *smartTag() const { return m_smartTag.get(); }
    void setSmartTag(VKTTag *tag);
    VKTEntityGroup *smartGroup() const { return m_smartGroup.get(); }
    void setSmartGroup(VKTEntityGroup *group);

    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *area() const { return m_area; }
    VKTQueryEditorArea *queryEditorArea() const { return m_queryEditorArea; }
    VKTPreviewableEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    bool isUpdatingQueryTerms() const { return m_updatingQueryTerms; }
    // Whether typed changes wait to be stored.
    bool hasPendingSave() const;
    // The result of the last store (null before the first).
    std::shared_ptr<const VKTActionResult> lastSaveResult() const { return m_lastSaveResult; }
    std::shared_ptr<const VKTAction> lastSaveAction() const { return m_lastSaveAction; }

    void updateWindowTitle();
    void updateQueryTerms();
    void updateResults();
    void updateMinimumSize();
    // Stores the editor's query now when typed changes wait.
    void flushPendingSave();

    void queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area) override;
    void previewableEntitiesAreaDidFinishLoadingEntities(VKTPreviewableEntitiesArea *) override { }
    void didChangePinned(VKTPinnableWindow *window, bool pinned) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    void windowWillClose(Platform::Window *window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void loadQueryEditorArea();
    void loadEntitiesArea();
    void observe();
    void contextDidChange(bool smartEntityDeleted, bool queryTermsChanged);
    void reloadIfStoredQueryDiffers();
    void scheduleReload(int milliseconds);
    VKTResultType resultType() const;
    VKTEphemeralQueryTermPointer storedQueryTerm() const;
    // The editor's query as it is stored: a single condition without its set.
    VKTEphemeralQueryTermPointer editedQueryTerm() const;
    void save();

    std::weak_ptr<VKTManagedObjectContext> m_context;
    Platform::WeakRef<VKTProject> m_project;
    Platform::WeakRef<VKTTag> m_smartTag;
    Platform::WeakRef<VKTEntityGroup> m_smartGroup;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_area;
    QPointer<VKTQueryEditorArea> m_queryEditorArea;
    QPointer<VKTPreviewableEntitiesArea> m_entitiesArea;
    bool m_updatingQueryTerms = false;
    bool m_reloadScheduled = false;
    std::shared_ptr<WZDelayedInvocation> m_updateResultsInvocation;
    std::shared_ptr<WZDelayedInvocation> m_saveInvocation;
    std::shared_ptr<const VKTActionResult> m_lastSaveResult;
    std::shared_ptr<const VKTAction> m_lastSaveAction;
    QList<quint64> m_notificationTokens;
};
