#pragma once

#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include <QPointer>

#include <memory>

class QToolButton;
class VKTAreaHost;
class VKTCreateEntityWindowController;
class VKTInfoSheet;
class VKTManagedObjectContext;
class VKTQueryToolWindowController;
class VKTSplitArea;

// What the export of the query tool's results hands over: the list's own filter term and the
// concrete filters its compact pane has enabled (so the file holds what the list shows), the
// default order, the selection (all shown results when empty) and the info sheet.
struct VKTQueryToolExportRequest
{
    VKTResultType resultType;
    quint64 grouping = 0;
    VKTEphemeralQueryTermPointer filterQueryTerm;
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters;
    QList<Platform::SortDescriptor> sortDescriptors;
    QList<VKTEntity *> selectedEntities;
    std::shared_ptr<VKTInfoSheet> infoSheet;
};

// What the report of the query tool's results hands over; the filters as for the export.
struct VKTQueryToolReportRequest
{
    QString name;
    VKTResultType entityResultType;
    VKTEphemeralQueryTermPointer filterQueryTerm;
    QList<VKTEntity *> selectedEntities;
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters;
};

// Where the export and report of the query tool go (the exports' widget side installs one at
// start-up): the two commands stay disabled while none is, and "report:" while it cannot
// report.
class VKTQueryToolResultsSink
{
public:
    virtual ~VKTQueryToolResultsSink();
    virtual bool canReportResults() const { return true; }
    virtual void exportResults(VKTQueryToolWindowController &window,
                               const VKTQueryToolExportRequest &request, QObject *sender)
        = 0;
    virtual void reportResults(VKTQueryToolWindowController &window,
                               const VKTQueryToolReportRequest &request)
        = 0;
};

/*!
    \brief The query tool of a project: the global code filters above a query over quotations,
    the list of its results below, an inspector beside them (collapsed at first).

    The default query is "Is coded with" the first code in the codes' own order, or the empty
    result without codes. The filter pane shows the concrete code filters of the global filters
    (only filters by code groups have one); without any it is collapsed and collapsible, with
    some shown and fixed. Removing a rule there removes its global filter from the project. The
    query editor offers only entities that pass every global filter it is given (all kinds, less
    the code filters switched off in the pane), taken at each query change, restoration or
    change of the global filters.

    Commands: "addEntity:" (a smart code of the query, named in the sheet "Create Smart Code"),
    "createGroup:" (a document group of the documents of the selected quotations, or of all
    listed; quotations without a document are passed over; beeps without any), "export:",
    "report:" (see VKTQueryToolResultsSink), "toggleAreas:" and "toggleInspector:" (a menu item
    reads "Show Inspector" or "Hide Inspector").

    Saved state: "Frame", "Pinned", "AreaHost" and "Filter" (the query; a restored one is taken
    only when it validates and yields quotations, else "Illegal query term: %@" is logged and
    the default query stays).

    \note Main thread only.
*/
class VKTQueryToolWindowController : public VKTWindowController,
                                     public VKTPinnableWindowDelegate,
                                     public VKTConcreteEntityFilterEditorAreaDelegate,
                                     public VKTQueryEditorAreaDelegate,
                                     public VKTPreviewableEntitiesAreaDelegate,
                                     public VKTRestorable
{
    Q_OBJECT

public:
    explicit VKTQueryToolWindowController(QObject *parent = nullptr);
    ~VKTQueryToolWindowController() override;

    // Registers the kind "VKTQueryToolWindowController" with the project windows. Once.
    static void install();
    // The receiver of export and report (none: both commands are disabled).
    static void setResultsSink(VKTQueryToolResultsSink *sink);
    static VKTQueryToolResultsSink *resultsSink();

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }

    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *area() const { return m_area; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const { return m_filterEditor; }
    VKTQueryEditorArea *queryEditorArea() const { return m_queryEditorArea; }
    VKTPreviewableEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    VKTAttributesInspectorArea *inspectorArea() const { return m_inspectorArea; }
    QToolButton *areasButton() const { return m_areasButton; }
    VKTCreateEntityWindowController *addSmartTagWindowController() const
    {
        return m_addSmartTagWindowController;
    }
    VKTCreateEntityWindowController *createGroupWindowController() const
    {
        return m_createGroupWindowController;
    }
    VKTEphemeralQueryTermPointer queryTerm() const { return m_queryTerm; }
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    bool isInspectorCollapsed() const;

    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateQueries();
    void updateQueryEditorArea();
    void updateButtons();
    void updateMinimumSize();
    void selectedEntitiesDidChange();

    // --- Commands ---
    void addEntity(QObject *sender);
    void createGroup(QObject *sender);
    void exportResults(QObject *sender);
    void report(QObject *sender);
    void toggleAreas(QObject *sender);
    void toggleInspector(QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    // What export and report would hand over now.
    VKTQueryToolExportRequest exportRequest() const;
    VKTQueryToolReportRequest reportRequest() const;

    // --- Delegates ---
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didChangeConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area) override;
    void previewableEntitiesAreaDidFinishLoadingEntities(VKTPreviewableEntitiesArea *area) override;
    void didChangeSelectedEntities(VKTPreviewableEntitiesArea *area,
                                   const QList<VKTEntity *> &entities) override;
    void didChooseEntities(VKTPreviewableEntitiesArea *area,
                           const QList<VKTEntity *> &entities) override;
    void didChangePinned(VKTPinnableWindow *window, bool pinned) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;
    void markRestorableStateInvalid();
    void windowDidMove(Platform::Window *window) override;
    void windowDidResize(Platform::Window *window) override;
    QString vkt_nameForMetrics() const override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void loadAreas();
    void registerCommands();
    VKTEphemeralQueryTermPointer defaultQueryTerm() const;
    void setQuery(const VKTEphemeralQueryTermPointer &term);
    // The concrete filters the list applies: those its own pane shows enabled.
    QList<VKTConcreteEntityFilterPointer> listFilters() const;

    std::weak_ptr<VKTManagedObjectContext> m_context;
    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_area;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_filterEditor;
    QPointer<VKTQueryEditorArea> m_queryEditorArea;
    QPointer<VKTPreviewableEntitiesArea> m_entitiesArea;
    QPointer<VKTAttributesInspectorArea> m_inspectorArea;
    QPointer<QToolButton> m_areasButton;
    QPointer<VKTCreateEntityWindowController> m_addSmartTagWindowController;
    QPointer<VKTCreateEntityWindowController> m_createGroupWindowController;
    VKTEphemeralQueryTermPointer m_queryTerm;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    quint64 m_globalFiltersToken = 0;
    bool m_updatingButtons = false;
};
