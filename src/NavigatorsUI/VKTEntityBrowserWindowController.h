#pragma once

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntityFilterArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "NavigatorsUI/VKTManagerWindowController.h"
#include "NavigatorsUI/VKTManagerWindowSupport.h"
#include "NavigatorsUI/VKTQuerySuggestionController.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>

class VKTManagedObjectContext;
class VKTWindowedProjectController;

class VKTProject;
class VKTQuotation;

/*!
    \brief The manager window of one result type: documents, users, quotations, memos, codes,
    code-code and quotation-quotation links and relations, networks.

    Left to right: the filter side area (groups, codes for quotations, relations for links; not
    for users and relations), the main column (global filter editor, local filter editor, query
    editor, the list, the preview for documents, quotations, memos and codes) and the inspector.
    The bar above holds the grouping button, add and delete, the three area toggles, the spacer
    "IndentationItem" lined up with the side area and the search field.

    The list shows the entities that pass the global filters, then the local filter of the side
    area's selection, then the query (while active) with the search field's suggestion. The
    search field offers query suggestions as the user types (VKTQuerySuggestionController): the
    one under the cursor is previewed, Return commits it (or the text's name test) to the query.

    Saved state: "Frame" (a frame without area is ignored), "Pinned", "AreaHost", "Grouping",
    "Filter" (the query, only while active; one that does not validate is logged "Illegal query
    term: %@" and dropped). Title "%@ - Code Manager" (and siblings), following the project's
    name.

    \note Main thread only.
*/
class VKTEntityBrowserWindowController : public VKTManagerWindowController,
                                         public VKTEntitySelecting,
                                         public VKTActiveSelectionProviding,
                                         public VKTEntitiesAreaDelegate,
                                         public VKTEntityFilterAreaDelegate,
                                         public VKTConcreteEntityFilterEditorAreaDelegate,
                                         public VKTQueryEditorAreaDelegate,
                                         public VKTQuerySuggestionControllerDelegate
{
    Q_OBJECT

public:
    explicit VKTEntityBrowserWindowController(QObject *parent = nullptr);
    ~VKTEntityBrowserWindowController() override;

    // Registers the manager kind with the project's window kinds.
    static void install();

    VKTResultType resultType() const { return m_resultType; }
    void setResultType(const VKTResultType &resultType) { m_resultType = resultType; }
    VKTProject *project() const { return m_project; }
    void setProject(VKTProject *project) { m_project = project; }
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }

    // The kind's texts and parts.
    static bool hasFilterAreaForResultType(const VKTResultType &resultType);
    static bool hasPreviewAreaForResultType(const VKTResultType &resultType);
    // The side area's result type: relations for links, codes for quotations, else groups.
    static VKTResultType filterResultTypeForResultType(const VKTResultType &resultType);
    QString titleOfWindow() const;
    QString titleOfAddEntity() const;
    QString titleOfDeleteEntity() const;
    static QString windowTitleForResultType(const VKTResultType &resultType);
    QString vkt_nameForMetrics() const override;

    // The parts (null before the window is loaded; the side area, bottom and preview may not
    // exist for the kind).
    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *area() const { return m_area; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTTabArea *bottomArea() const { return m_bottomArea; }
    VKTAttributesInspectorArea *inspectorArea() const { return m_inspectorArea; }
    VKTEntityFilterArea *entityFilterArea() const { return m_entityFilterArea; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const
    {
        return m_globalFilterEditorArea;
    }
    VKTConcreteEntityFilterEditorArea *localFilterEditorArea() const
    {
        return m_localFilterEditorArea;
    }
    VKTQueryEditorArea *queryEditorArea() const { return m_queryEditorArea; }
    VKTEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    VKTEntityPreviewArea *previewArea() const { return m_previewArea; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }
    QToolButton *groupButton() const { return m_groupButton; }
    QToolButton *addEntityControl() const { return m_addEntityControl; }
    QToolButton *deleteEntityControl() const { return m_deleteEntityControl; }
    // Segment n of the areas control: 0 side area, 1 bottom, 2 inspector.
    QToolButton *areasControlSegment(int segment) const;
    // The query toggle and the actions pop-up (export, report and the kind's own commands).
    QToolButton *queryButton() const { return m_queryButton; }
    QToolButton *actionsButton() const { return m_actionsButton; }
    QWidget *indentationToolbarItem() const { return m_indentationItem; }

    // Filters and query.
    bool isQueryActive() const { return m_queryActive; }
    VKTEphemeralQueryTermPointer queryTerm() const { return m_queryTerm; }
    VKTEphemeralQueryTermPointer suggestionQueryTerm() const { return m_suggestionQueryTerm; }
    VKTEntityFilterPointer localFilter() const { return m_localFilter; }
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const
    {
        return m_concreteEntityFilters;
    }
    void updateConcreteEntityFilters();
    void updateGlobalFilterEditorArea();
    void updateLocalFilterEditorArea();
    void updateQueryEditorArea();
    void updateQueries();
    void updateHighlightedEntities();
    // The search field's suggestion: previewed (none takes it back), or committed to the query.
    void didSelectSuggestionQueryTerm(const VKTEphemeralQueryTermPointer &term);
    void didCommitSuggestionQueryTerm(const VKTEphemeralQueryTermPointer &term);
    // The search field's action: the suggestion chosen, or the text's, joins the query.
    void search();
    VKTQuerySuggestionController *querySuggestionController() const
    {
        return m_querySuggestionController.get();
    }
    void didSelectQueryTerm(VKTQuerySuggestionController *controller,
                            const VKTEphemeralQueryTermPointer &term) override;
    void didCommitQueryTerm(VKTQuerySuggestionController *controller,
                            const VKTEphemeralQueryTermPointer &term) override;

    // Selection.
    void selectEntities(const QList<Platform::ManagedObject *> &entities) override;
    void selectEntityList(const QList<VKTEntity *> &entities);
    // Runs \a block now when the list exists and is not loading, else after it loaded. Hard
    // assertion: \a block is set ("block").
    void performAfterLoading(std::function<void()> block);
    void selectedEntitiesDidChange();
    std::optional<VKTSelectionList> activeSelection() override;

    // Commands.
    void addEntity(QObject *sender = nullptr);
    void deleteSelectedEntities(QObject *sender = nullptr);
    // Quotation manager: codes the selected quotations with the codes named in the sheet, or
    // the first selected one with the codes used last; elsewhere nothing.
    void assignTags(QObject *sender = nullptr);
    void assignTagsAgain(QObject *sender = nullptr);
    // The list as a spreadsheet, its report sheet, and the selected documents into a folder.
    void exportList(QObject *sender = nullptr);
    void reportList(QObject *sender = nullptr);
    void exportDocuments(QObject *sender = nullptr);
    void toggleQuery(QObject *sender = nullptr);
    void toggleAreas(int segment);
    void toggleFilter();
    void toggleBottom();
    void toggleInspector();
    void changeGrouping(quint64 grouping);
    void sortEntitiesBy(const QString &column);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    void updateMainActionButtons() override;
    void updateMinimumSize();
    void updateIndentationToolbarItem();
    void updateGroupingButton();
    void updateTitle();

    // State.
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // Delegates.
    void entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *area) override;
    void didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity) override;
    void didChangeSelectedEntities(VKTEntitiesArea *area,
                                   const QList<VKTEntity *> &selectedEntities) override;
    void didChooseEntities(VKTEntityFilterArea *area, const QList<VKTEntity *> &entities) override;
    void didChangeSelectedEntities(VKTEntityFilterArea *area,
                                   const QList<VKTEntity *> &entities) override;
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didChangeConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void registerCommands();
    QWidget *makeBar(QWidget *parent);
    void assembleAreas();
    void observe();
    void globalFiltersDidChange();
    void showEditor(VKTArea *editor, bool shown);
    void toggleCollapse(VKTArea *area);
    bool isCollapsed(VKTArea *area) const;
    QList<VKTQuotation *> selectedQuotations() const;
    QList<VKTConcreteEntityFilterPointer> shownGlobalConcreteFilters() const;
    static QList<VKTConcreteEntityFilterPointer>
    enabledFilters(VKTConcreteEntityFilterEditorArea *editor,
                   const QList<VKTConcreteEntityFilterPointer> &all);
    VKTManagerWindowSupport::ListExport listExport() const;
    VKTWindowedProjectController *windowedProjectController() const;
    // Whether the manager still belongs to a project that is not closing: sheets and panels
    // that end later act only then.
    bool belongsToOpenProject() const;

    VKTResultType m_resultType;
    VKTProject *m_project = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;

    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_area;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTTabArea> m_bottomArea;
    QPointer<VKTAttributesInspectorArea> m_inspectorArea;
    QPointer<VKTEntityFilterArea> m_entityFilterArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_globalFilterEditorArea;
    QPointer<VKTConcreteEntityFilterEditorArea> m_localFilterEditorArea;
    QPointer<VKTQueryEditorArea> m_queryEditorArea;
    QPointer<VKTEntitiesArea> m_entitiesArea;
    QPointer<VKTEntityPreviewArea> m_previewArea;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    std::unique_ptr<VKTQuerySuggestionController> m_querySuggestionController;
    QPointer<QToolButton> m_groupButton;
    QPointer<QToolButton> m_addEntityControl;
    QPointer<QToolButton> m_deleteEntityControl;
    QPointer<QToolButton> m_areaSegments[3];
    QPointer<QToolButton> m_queryButton;
    QPointer<QToolButton> m_actionsButton;
    QPointer<QWidget> m_indentationItem;
    QPointer<VKTWindowController> m_addUserSheet;

    bool m_hasFilterArea = false;
    bool m_hasPreviewArea = false;
    bool m_queryActive = false;
    VKTEphemeralQueryTermPointer m_suggestionQueryTerm;
    VKTEphemeralQueryTermPointer m_queryTerm;
    quint64 m_localFilterMode = 0;
    VKTEntityFilterPointer m_localFilter;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    VKTManagerWindowSupport::BlocksAfterLoading m_blocksAfterLoading;
    QList<quint64> m_notificationTokens;
    bool m_updatingButtons = false;
};
