#pragma once

#include "AnalysisTablesUI/VKTTagDocumentTableArea.h"
#include "AnalysisTablesUI/VKTTagDocumentTableOptionsArea.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTBoxArea.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTEntitySubsetSelectionArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/Foundation/WeakRef.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

class VKTBackgroundWorker;
class VKTManagedObjectContext;
class VKTTagDocumentTable;
class VKTTagDocumentTableOptions;

/*!
    \brief The code-document table window of a project: the lists "Codes", "Code groups",
    "Documents" and "Document groups" at the left; the filter editor, the table and the
    quotations of the chosen cell (in a titled box) stacked at the right.

    It computes the table of the checked entities on its worker ("Tag Document Table") whenever
    the checks, the enabled filters, counting words, normalising, the orientation or anything in
    the project's main context change; a newer run cancels the older one and only the newest
    reaches the table. Deleted entities leave the window's selections before that run. With
    nothing checked on one side nothing is computed ("No Values"). The worker gets object IDs
    and a copy of the options made here; the other options only redraw the table. One options
    object is shared by the window, the table and the options pane.

    Choosing a cell lists the quotations of its code side in its document side (a totals
    position: of every code or document of the table); the box title names both ("Quotations of
    Code %@ in Document Group %@", … "Quotations" for the grand total or no cell).

    Commands: "toggleAreas:", "toggleLeft:", "toggleBottom:", "editOptions:" (the options
    popover), "compactTable:" (unchecks the entities whose column or row holds only zeros;
    without a table it beeps), "exportTable:" (enabled while a non-empty table is shown and
    nothing is computed).

    Saved state: "Frame", "Pinned", "AreaHost" (the lists' checks with it) and the eleven
    options. The project restores it under "TagDocumentTableWindowController".

    \note Main thread only.
*/
class VKTTagDocumentTableWindowController : public VKTWindowController,
                                            public VKTPinnableWindowDelegate,
                                            public VKTAreaHostDelegate,
                                            public VKTConcreteEntityFilterEditorAreaDelegate,
                                            public VKTPreviewableEntitiesAreaDelegate,
                                            public Platform::PopoverDelegate,
                                            public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTTagDocumentTableWindowController(QObject *parent = nullptr);
    ~VKTTagDocumentTableWindowController() override;

    // Registers the kind "VKTTagDocumentTableWindowController" with the project windows.
    static void install();

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    VKTProject *project() const { return m_project.get(); }
    void setProject(VKTProject *project) { m_project = project; }

    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *leftArea() const { return m_leftArea; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    VKTTagDocumentTableArea *tableArea() const { return m_tableArea; }
    VKTEntitySubsetSelectionArea *tagSelectionArea() const { return m_tagList; }
    VKTEntitySubsetSelectionArea *tagGroupSelectionArea() const { return m_tagGroupList; }
    VKTEntitySubsetSelectionArea *documentSelectionArea() const { return m_documentList; }
    VKTEntitySubsetSelectionArea *documentGroupSelectionArea() const { return m_documentGroupList; }
    VKTPreviewableEntitiesArea *quotationsArea() const { return m_quotations; }
    VKTBoxArea *quotationsBoxArea() const { return m_quotationsBox; }
    VKTTagDocumentTableOptionsArea *optionsArea() const { return m_optionsArea.get(); }
    Platform::Popover *optionsPopover() const { return m_optionsPopover; }
    // The areas control's segments: 0 the lists, 1 the quotation box.
    QToolButton *areasControlSegment(int segment) const;
    QPushButton *optionsButton() const { return m_optionsButton; }
    QPushButton *exportButton() const { return m_exportButton; }

    const std::shared_ptr<VKTTagDocumentTableOptions> &options() const { return m_options; }
    QList<VKTEntity *> documents() const { return m_documents; }
    QList<VKTEntity *> documentGroups() const { return m_documentGroups; }
    QList<VKTEntity *> tags() const { return m_tags; }
    QList<VKTEntity *> tagGroups() const { return m_tagGroups; }
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    const std::shared_ptr<const VKTTagDocumentTable> &tagDocumentTable() const { return m_table; }
    bool isLoadingValue() const { return m_loadingValues; }
    // How many runs were started and how many reached the table (seams for tests).
    int startedRuns() const { return m_startedRuns; }
    int finishedRuns() const { return m_finishedRuns; }

    // Runs \a block once no computation is running (at once when none is).
    void performAfterLoading(std::function<void()> block);

    void updateValues();
    void updateQuotations();
    void updatePlaceholder();
    void updateButtons();
    void updateMinimumSize();
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();

    // --- Commands ---
    void toggleAreas(QObject *sender);
    void toggleLeft(QObject *sender);
    void toggleBottom(QObject *sender);
    void editOptions(QObject *sender);
    void compactTable(QObject *sender);
    void exportTable(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Delegates ---
    void didCollapseArea(VKTAreaHost *host, VKTArea *area) override;
    void didUncollapseArea(VKTAreaHost *host, VKTArea *area) override;
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didChooseEntities(VKTPreviewableEntitiesArea *area,
                           const QList<VKTEntity *> &entities) override;
    void popoverDidClose(Platform::Popover &popover) override;
    void didChangePinned(VKTPinnableWindow *window, bool pinned) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void loadAreas();
    void observe();
    void registerCommands();
    void didFinishLoading();
    void fillContextMenu(Platform::Menu &menu);
    void dropDeletedEntities(const QList<Platform::ManagedObject *> &deleted);
    QList<VKTConcreteEntityFilterPointer> enabledFilters() const;
    void toggleArea(VKTArea *area, bool direction);

    std::weak_ptr<VKTManagedObjectContext> m_context;
    Platform::WeakRef<VKTProject> m_project;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_leftArea;
    QPointer<VKTSplitArea> m_leftLeftArea;
    QPointer<VKTSplitArea> m_leftRightArea;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTTagDocumentTableArea> m_tableArea;
    QPointer<VKTEntitySubsetSelectionArea> m_tagList;
    QPointer<VKTEntitySubsetSelectionArea> m_tagGroupList;
    QPointer<VKTEntitySubsetSelectionArea> m_documentList;
    QPointer<VKTEntitySubsetSelectionArea> m_documentGroupList;
    QPointer<VKTPreviewableEntitiesArea> m_quotations;
    QPointer<VKTBoxArea> m_quotationsBox;
    QList<std::pair<QPointer<Platform::Menu>, QPointer<VKTEntitySubsetSelectionArea>>> m_menus;
    QPointer<QToolButton> m_segments[2];
    QPointer<QPushButton> m_optionsButton;
    QPointer<QPushButton> m_exportButton;
    std::unique_ptr<VKTTagDocumentTableOptionsArea> m_optionsArea;
    QPointer<Platform::Popover> m_optionsPopover;

    std::shared_ptr<VKTTagDocumentTableOptions> m_options;
    QList<VKTEntity *> m_documents;
    QList<VKTEntity *> m_documentGroups;
    QList<VKTEntity *> m_tags;
    QList<VKTEntity *> m_tagGroups;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    std::shared_ptr<VKTBackgroundWorker> m_worker;
    std::shared_ptr<const VKTTagDocumentTable> m_table;
    bool m_loadingValues = false;
    QList<std::function<void()>> m_blocksAfterLoading;
    quint64 m_globalFiltersToken = 0;
    int m_startedRuns = 0;
    int m_finishedRuns = 0;
};
