#pragma once

#include "AnalysisTablesUI/VKTAnalysisTableWindowController.h"
#include "AnalysisTablesUI/VKTTagDocumentTableArea.h"
#include "AnalysisTablesUI/VKTTagDocumentTableOptionsArea.h"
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
class VKTTagDocumentTableWindowController : public VKTAnalysisTableWindowController
{
    Q_OBJECT

public:
    explicit VKTTagDocumentTableWindowController(QObject *parent = nullptr);
    ~VKTTagDocumentTableWindowController() override;

    // Registers the kind "VKTTagDocumentTableWindowController" with the project windows.
    static void install();

    VKTProject *project() const { return m_project.get(); }
    void setProject(VKTProject *project) { m_project = project; }

    VKTTagDocumentTableArea *tableArea() const { return m_tableArea; }
    VKTEntitySubsetSelectionArea *tagSelectionArea() const { return m_tagList; }
    VKTEntitySubsetSelectionArea *tagGroupSelectionArea() const { return m_tagGroupList; }
    VKTEntitySubsetSelectionArea *documentSelectionArea() const { return m_documentList; }
    VKTEntitySubsetSelectionArea *documentGroupSelectionArea() const { return m_documentGroupList; }
    VKTPreviewableEntitiesArea *quotationsArea() const { return m_quotations; }
    VKTBoxArea *quotationsBoxArea() const { return m_quotationsBox; }
    VKTTagDocumentTableOptionsArea *optionsArea() const { return m_optionsArea.get(); }

    const std::shared_ptr<VKTTagDocumentTableOptions> &options() const { return m_options; }
    QList<VKTEntity *> documents() const { return m_documents; }
    QList<VKTEntity *> documentGroups() const { return m_documentGroups; }
    QList<VKTEntity *> tags() const { return m_tags; }
    QList<VKTEntity *> tagGroups() const { return m_tagGroups; }
    const std::shared_ptr<const VKTTagDocumentTable> &tagDocumentTable() const { return m_table; }

    void updateValues() override;
    void updateQuotations();
    void updatePlaceholder();
    void updateButtons() override;
    void updateConcreteEntityFilters();

    // --- Commands ---
    void toggleBottom(QObject *sender) override;
    void editOptions(QObject *sender);
    void compactTable(QObject *sender);
    void exportTable(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Delegates ---
    void didChooseEntities(VKTPreviewableEntitiesArea *area,
                           const QList<VKTEntity *> &entities) override;
    void popoverDidClose(Platform::Popover &popover) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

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

    Platform::WeakRef<VKTProject> m_project;
    QPointer<VKTSplitArea> m_leftLeftArea;
    QPointer<VKTSplitArea> m_leftRightArea;
    QPointer<VKTTagDocumentTableArea> m_tableArea;
    QPointer<VKTEntitySubsetSelectionArea> m_tagList;
    QPointer<VKTEntitySubsetSelectionArea> m_tagGroupList;
    QPointer<VKTEntitySubsetSelectionArea> m_documentList;
    QPointer<VKTEntitySubsetSelectionArea> m_documentGroupList;
    QPointer<VKTPreviewableEntitiesArea> m_quotations;
    QPointer<VKTBoxArea> m_quotationsBox;
    QList<std::pair<QPointer<Platform::Menu>, QPointer<VKTEntitySubsetSelectionArea>>> m_menus;
    std::unique_ptr<VKTTagDocumentTableOptionsArea> m_optionsArea;

    std::shared_ptr<VKTTagDocumentTableOptions> m_options;
    QList<VKTEntity *> m_documents;
    QList<VKTEntity *> m_documentGroups;
    QList<VKTEntity *> m_tags;
    QList<VKTEntity *> m_tagGroups;
    std::shared_ptr<VKTBackgroundWorker> m_worker;
    std::shared_ptr<const VKTTagDocumentTable> m_table;
};
