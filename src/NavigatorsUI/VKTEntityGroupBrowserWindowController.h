#pragma once

#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntityGroupShuttleArea.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "NavigatorsUI/VKTManagerWindowController.h"
#include "NavigatorsUI/VKTManagerWindowSupport.h"
#include "NavigatorsUI/VKTQuerySuggestionController.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include <QPointer>
#include <QToolButton>

#include <functional>
#include <memory>

class VKTManagedObjectContext;
class VKTProject;

/*!
    \brief The group manager window of one item type: the groups in a list above the shuttle
    of the selected group's members, beside the inspector; the query editor above the list
    while the query is active.

    Exactly one selected group goes to the shuttle, which moves entities in and out of it; the
    selection is the window's active selection for the inspector. The search field offers query
    suggestions as the user types; the one under the cursor is previewed, Return commits it to
    the query. Groups are created for documents, memos, codes and networks; for other item types
    "addGroup:" is disabled, with a tool tip that says why.

    Saved state: "Frame", "Pinned", "AreaHost", "Grouping", "Filter" (only while the query is
    active). Title "%@ - Code Group Manager" (and siblings), following the project's name.

    \note Main thread only.
*/
class VKTEntityGroupBrowserWindowController : public VKTManagerWindowController,
                                              public VKTEntityGroupSelecting,
                                              public VKTActiveSelectionProviding,
                                              public VKTEntitiesAreaDelegate,
                                              public VKTQueryEditorAreaDelegate,
                                              public VKTQuerySuggestionControllerDelegate
{
    Q_OBJECT

public:
    explicit VKTEntityGroupBrowserWindowController(QObject *parent = nullptr);
    ~VKTEntityGroupBrowserWindowController() override;

    // Registers the group manager kind with the project's window kinds.
    static void install();

    VKTEntityType entityType() const { return m_entityType; }
    void setEntityType(VKTEntityType entityType) { m_entityType = entityType; }
    // Entity type 11 with the item type. Quotation and user groups have managers too, though
    // no group of them can be made here.
    VKTResultType groupResultType() const { return { VKTEntityTypeGroup, m_entityType, 0, 0 }; }
    VKTProject *project() const { return m_project; }
    void setProject(VKTProject *project) { m_project = project; }
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        m_context = context;
    }

    // Whether groups of the item type can be created here.
    static bool createsGroupsOfItemType(VKTEntityType entityType);
    QString titleOfWindow() const;
    QString vkt_nameForMetrics() const override;

    VKTAreaHost *areaHost() const { return m_areaHost; }
    VKTSplitArea *area() const { return m_area; }
    VKTSplitArea *mainArea() const { return m_mainArea; }
    VKTQueryEditorArea *queryEditorArea() const { return m_queryEditorArea; }
    VKTEntitiesArea *entitiesArea() const { return m_entitiesArea; }
    VKTEntityGroupShuttleArea *groupShuttleArea() const { return m_groupShuttleArea; }
    VKTAttributesInspectorArea *inspectorArea() const { return m_inspectorArea; }
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }
    QToolButton *groupButton() const { return m_groupButton; }
    QToolButton *areasControlSegment(int segment) const;
    // The query toggle and the actions pop-up (export and report).
    QToolButton *queryButton() const { return m_queryButton; }
    QToolButton *actionsButton() const { return m_actionsButton; }

    bool isQueryActive() const { return m_queryActive; }
    VKTEphemeralQueryTermPointer queryTerm() const { return m_queryTerm; }
    VKTEphemeralQueryTermPointer suggestionQueryTerm() const { return m_suggestionQueryTerm; }
    void updateQueries();
    void updateQueryEditorArea();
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
    void toggleQuery(QObject *sender = nullptr);

    void selectEntityGroups(const QList<Platform::ManagedObject *> &groups) override;
    void performAfterLoading(std::function<void()> block);
    void selectedGroupsDidChange();
    std::optional<VKTSelectionList> activeSelection() override;

    void addGroup(QObject *sender = nullptr);
    void deleteSelectedGroups(QObject *sender = nullptr);
    // The list as a spreadsheet, and its report sheet.
    void exportList(QObject *sender = nullptr);
    void reportList(QObject *sender = nullptr);
    void toggleAreas(int segment);
    void toggleBottom();
    void toggleInspector();
    void changeGrouping(quint64 grouping);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    void updateMainActionButtons() override;
    void updateGroupingButton();
    void updateMinimumSize();
    void updateTitle();

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    void entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *area) override;
    void queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void registerCommands();
    void assembleAreas();
    void observe();
    VKTManagerWindowSupport::ListExport listExport() const;

    VKTEntityType m_entityType = 0;
    VKTProject *m_project = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;

    QPointer<VKTAreaHost> m_areaHost;
    QPointer<VKTSplitArea> m_area;
    QPointer<VKTSplitArea> m_mainArea;
    QPointer<VKTQueryEditorArea> m_queryEditorArea;
    QPointer<VKTEntitiesArea> m_entitiesArea;
    QPointer<VKTEntityGroupShuttleArea> m_groupShuttleArea;
    QPointer<VKTAttributesInspectorArea> m_inspectorArea;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    std::unique_ptr<VKTQuerySuggestionController> m_querySuggestionController;
    QPointer<QToolButton> m_groupButton;
    QPointer<QToolButton> m_areaSegments[2];
    QPointer<QToolButton> m_queryButton;
    QPointer<QToolButton> m_actionsButton;

    bool m_queryActive = false;
    VKTEphemeralQueryTermPointer m_suggestionQueryTerm;
    VKTEphemeralQueryTermPointer m_queryTerm;
    VKTManagerWindowSupport::BlocksAfterLoading m_blocksAfterLoading;
    bool m_updatingButtons = false;
};
