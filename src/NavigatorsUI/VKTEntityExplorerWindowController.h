#pragma once

#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "Navigators/VKTEntitiesExplorerTree.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "NavigatorsUI/VKTManagerWindowController.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;
class VKTAttributesInspectorArea;
class VKTEntityPreviewArea;
class VKTManagedObjectContext;
class VKTNonAnimatedSearchField;
class VKTProject;
class VKTSplitArea;
class VKTTabArea;
class VKTWindowedProjectController;

/*!
    \brief A window of its own showing the project explorer outline: the project explorer
    (view mode 0), the code forest or a code tree on chosen codes (view mode 1), or the code
    co-occurrence explorer (view mode 2).

    The main column stacks the editor of the project's global filters (shown only while some
    apply to the view mode: in mode 1 only their code part), the outline and the preview of the
    one selected previewable entity; the attributes inspector stands beside it. The toolbar's
    search field narrows the outline to names containing its text.

    A code tree closes itself when every one of its codes is deleted. Saved state: "Frame"
    (ignored without area), "Pinned", "SearchString" (only when set) and "AreaHost". Titles
    "%@ - Project Explorer", "%@ - Code Forest", "%@ - Code Tree", "%@ - Code Cooccurrence
    Explorer", following the project's name.

    \note Main thread only.
*/
class VKTEntityExplorerWindowController : public VKTManagerWindowController,
                                          public VKTEntitySelecting,
                                          public VKTActiveSelectionProviding,
                                          public VKTConcreteEntityFilterEditorAreaDelegate,
                                          public VKTEntitiesExplorerAreaDelegate
{
    Q_OBJECT

public:
    explicit VKTEntityExplorerWindowController(QObject *parent = nullptr);
    ~VKTEntityExplorerWindowController() override;

    // Registers the explorer kind with the project's window kinds.
    static void install();

    VKTProject *project() const { return m_project; }
    void setProject(VKTProject *project) { m_project = project; }
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }
    VKTEntitiesExplorerViewMode viewMode() const { return m_viewMode; }
    void setViewMode(VKTEntitiesExplorerViewMode viewMode) { m_viewMode = viewMode; }
    // The codes of a code tree; none for the other explorers. Handed to the outline.
    const std::optional<QList<VKTEntity *>> &rootEntities() const { return m_rootEntities; }
    void setRootEntities(const std::optional<QList<VKTEntity *>> &entities);

    QString titleOfWindow() const;
    QString vkt_nameForMetrics() const override;

    // The parts (null before the window is loaded).
    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *area() const { return m_area; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTTabArea *bottomArea() const { return m_bottomArea; }
    VKTAttributesInspectorArea *inspectorArea() const { return m_inspectorArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const
    {
        return m_globalFilterEditorArea;
    }
    VKTEntitiesExplorerArea *entitiesExplorerArea() const { return m_entitiesExplorerArea; }
    VKTEntityPreviewArea *previewArea() const { return m_previewArea; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }
    // Segment 0 shows the preview, segment 1 the inspector.
    QToolButton *areasControlSegment(int segment) const;

    const QString &searchString() const { return m_searchString; }
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const
    {
        return m_concreteEntityFilters;
    }
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateEntitiesExplorerArea();

    // Selection: once the outline has loaded, these become its selection.
    void selectEntities(const QList<Platform::ManagedObject *> &entities) override;
    // Runs \a block now when the outline exists and is not loading, else after it loaded. Hard
    // assertion: \a block is set ("block").
    void performAfterLoading(std::function<void()> block);
    void selectedEntitiesDidChange();
    std::optional<VKTSelectionList> activeSelection() override;

    // Commands.
    // The selected entities but the project go in one delete action; nothing left beeps.
    void deleteSelectedEntities(QObject *sender = nullptr);
    // The search field's text filters the outline by name.
    void search();
    void toggleAreas(int segment);
    void toggleBottom();
    void toggleInspector();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    void updateMainActionButtons() override;
    void updateMinimumSize();
    void updateTitle();

    // State.
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // Delegates.
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void entitiesExplorerAreaDidFinishLoadingEntities(VKTEntitiesExplorerArea *area) override;
    void entitiesExplorerAreaDidDoubleClickEntity(VKTEntitiesExplorerArea *area,
                                                  VKTEntity *entity) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void registerCommands();
    void assembleAreas();
    void observe();
    void objectsDidChange(const QSet<Platform::ManagedObject *> &deleted);
    void updateContextMenu(Platform::Menu *menu);
    VKTWindowedProjectController *windowedProjectController() const;

    VKTProject *m_project = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTEntitiesExplorerViewMode m_viewMode = VKTEntitiesExplorerViewModeProject;
    std::optional<QList<VKTEntity *>> m_rootEntities;
    QString m_searchString;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    QList<std::function<void()>> m_blocksAfterLoading;

    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_area;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTTabArea> m_bottomArea;
    QPointer<VKTAttributesInspectorArea> m_inspectorArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_globalFilterEditorArea;
    QPointer<VKTEntitiesExplorerArea> m_entitiesExplorerArea;
    QPointer<VKTEntityPreviewArea> m_previewArea;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    QPointer<QToolButton> m_areaSegments[2];
    QList<quint64> m_notificationTokens;
    bool m_updatingButtons = false;
};
