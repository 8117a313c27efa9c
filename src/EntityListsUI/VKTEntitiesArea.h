#pragma once

#include "Areas/VKTArea.h"
#include "EntityLists/VKTEntitiesListModel.h"
#include "Interface/VKTFetchedResultsController.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QKeyEvent;
class QMenu;
class QUrl;
namespace Platform {
class Menu;
class Pasteboard;
class UserInterfaceItem;
} // namespace Platform
class VKTEntitiesArea;
class VKTPopoverController;
class VKTEntitiesAreaDropDestination;
class VKTEntitiesColumnController;
class VKTEntity;
class VKTEphemeralQueryTerm;
class VKTComputationQueryTerm;
class VKTManagedObjectContext;
class VKTProject;
class VKTProjectController;
class VKTReportNode;
class VKTEntitiesGroupCell;
class VKTPaddedTextFieldCell;
class VKTTableGroupRowView;
class VKTTableRowView;
class WZDelayedInvocation;

// 0 full, 1 compact, 2 checked, 3 preview, 4 full with the redundancy column.
using VKTEntitiesAreaViewMode = quint64;

// What an entity list tells its host; every method has an empty default.
class VKTEntitiesAreaDelegate
{
public:
    virtual ~VKTEntitiesAreaDelegate();
    virtual void entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *area) { }
    virtual void didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity) { }
    virtual void didChangeSelectedEntities(VKTEntitiesArea *area,
                                           const QList<VKTEntity *> &selectedEntities)
    { }
};

/*!
    \brief The list of the stored entities of one result type: a table over a fetched-results
    controller in the project's main context, in one of five view modes, with its columns,
    grouping, sorting, results row, placeholder and saved state.

    The table's rows are those of a VKTEntitiesListModel (group header rows, entity rows, the
    results row), which follows the controller's reports; every change of its rows is the same
    change of the table's rows inside one update bracket, and a change of every row (long lists
    that changed much) is one relayout that keeps selection, editor and top row on their
    entities. The controller takes the context's notifications on the next pass of the event
    loop, after the list has marked itself loading, so every change ends the loading state it
    began; a burst of changes refetches once.

    Loading: blocks given to performAfterLoading() while loading wait and run 0.1 seconds after
    the load ends, just before the delegate hears entitiesAreaDidFinishLoadingEntities(). A
    failed fetch ends the loading state without running them ("Could not fetch entities: %@");
    they wait for the next load that succeeds. While a filter query term's result is computed
    again they wait too, for the load that lists the new result.

    Setters store their value and react only when it changed.

    \note Main thread.
*/
class VKTEntitiesArea : public VKTArea,
                        public VKTFetchedResultsControllerDelegate,
                        public Platform::TableViewDataSource,
                        public Platform::TableViewDelegate,
                        public VKTTableViewDragImageSource
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntitiesArea, VKTArea)

public:
    // Hard assertion: \a projectController is set ("projectController").
    VKTEntitiesArea(const VKTResultType &resultType, VKTProjectController *projectController,
                    VKTEntitiesAreaViewMode viewMode, bool headerHidden, bool bordered,
                    const QColor &backgroundColor);
    ~VKTEntitiesArea() override;

    const VKTResultType &resultType() const { return m_resultType; }
    VKTProjectController *projectController() const { return m_projectController; }
    VKTManagedObjectContext *managedObjectContext() const { return m_context.get(); }
    VKTProject *project() const { return m_project; }
    VKTEntitiesAreaViewMode viewMode() const { return m_viewMode; }
    bool isFullMode() const { return m_viewMode == 0 || m_viewMode == 4; }
    bool isHeaderHidden() const { return m_headerHidden; }
    bool isBordered() const { return m_bordered; }
    QColor backgroundColor() const { return m_backgroundColor; }

    QList<VKTEntity *> entities() const { return m_entities; }
    Platform::Predicate fetchPredicate() const { return m_fetchPredicate; }
    void setFetchPredicate(const Platform::Predicate &predicate);
    std::shared_ptr<VKTEphemeralQueryTerm> filterQueryTerm() const { return m_filterQueryTerm; }
    void setFilterQueryTerm(const std::shared_ptr<VKTEphemeralQueryTerm> &term);
    Platform::Predicate filterPredicate() const { return m_filterPredicate; }
    void setFilterPredicate(const Platform::Predicate &predicate);
    quint64 grouping() const { return m_grouping; }
    void setGrouping(quint64 grouping);
    QList<VKTEntity *> selectedEntities() const { return m_selectedEntities; }
    // "editComment:": the comment popover of the one selected entity that takes comments, made
    // by the maker installed at start (the comment editor's); without a maker the command is
    // disabled.
    using CommentPopoverMaker = std::function<std::unique_ptr<VKTPopoverController>(
        VKTEntity *entity, VKTProjectController *projectController)>;
    static void setCommentPopoverMaker(CommentPopoverMaker maker);
    // The maker set last (empty until the comment editors install theirs).
    static const CommentPopoverMaker &commentPopoverMaker();
    void editComment();
    VKTPopoverController *popoverController() const { return m_popoverController.get(); }
    void setSelectedEntities(const QList<VKTEntity *> &entities);
    QList<VKTEntity *> checkedEntities() const { return m_checkedEntities; }
    void setCheckedEntities(const QList<VKTEntity *> &entities);
    // Whether \a entity is among the checked entities, in constant time (for every painted row).
    bool isCheckedEntity(VKTEntity *entity) const { return m_checkedSet.contains(entity); }
    bool allowsMultipleSelectedEntities() const { return m_allowsMultipleSelectedEntities; }
    void setAllowsMultipleSelectedEntities(bool allows);
    QList<VKTEntity *> highlightedEntities() const { return m_highlightedEntities; }
    void setHighlightedEntities(const QList<VKTEntity *> &entities);
    bool isEditable() const { return m_editable; }
    // The columns hear it (the Name column edits only in an editable list).
    void setEditable(bool editable);
    QString sortByColumn() const { return m_sortByColumn; }
    void setSortByColumn(const QString &identifier);
    bool sortAscending() const { return m_sortAscending; }
    void setSortAscending(bool ascending);
    bool isEmpty() const;

    QPixmap placeholderImage() const { return m_placeholderImage; }
    void setPlaceholderImage(const QPixmap &image);
    QString placeholderString() const { return m_placeholderString; }
    void setPlaceholderString(const QString &string);
    QString placeholderSecondaryString() const { return m_placeholderSecondaryString; }
    void setPlaceholderSecondaryString(const QString &string);
    Platform::EdgeInsets placeholderEdgeInsets() const { return m_placeholderEdgeInsets; }
    void setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets);

    VKTEntitiesAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntitiesAreaDelegate *delegate) { m_delegate = delegate; }

    // The view's parts (null before the view is loaded).
    VKTTableView *tableView() const { return m_tableView; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    VKTPlaceholderView *placeholderView() const { return m_placeholderView; }
    VKTFetchedResultsController *entitiesController() const { return m_entitiesController.get(); }
    VKTEntitiesListModel *rowModel() const { return m_rows.get(); }
    const Platform::Predicate &entityPredicate() const { return m_entityPredicate; }

    // The controller of the column, the one of the table when it has it, else a new one (null
    // when the column does not apply; assertion "Unknown column controller for %@" for an
    // identifier of no column).
    VKTEntitiesColumnController *columnControllerForColumnIdentifier(const QString &identifier);
    QStringList columnIdentifiers() const;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // --- Loading ---
    bool isLoadingEntities() const { return m_loadingEntities; }
    // The filter query term's result is being computed again.
    bool waitsForFilterResult() const;
    bool isReadyLoadingEntities() const { return m_readyLoadingEntities; }
    bool isFetchingEntities() const { return m_fetchingEntities; }
    quint64 numberOfEntities() const { return m_numberOfEntities; }
    quint64 numberOfFilteredEntities() const { return m_numberOfFilteredEntities; }
    bool resultRowVisible() const;
    bool usingGroups() const;
    quint64 activeGrouping() const { return m_activeGrouping; }
    void updateGrouping();
    void updateFilterPredicate();
    void updatePredicates();
    void scheduleFetch();
    void performFetch();
    void reloadRows();
    // Loads the list and keeps it in step with the context while its view is in no window (the
    // hidden tab of a list shown two ways), as an installed list is.
    void loadWhileHidden();
    // Runs \a block now when the list has loaded, else after the current load.
    void performAfterLoading(std::function<void()> block);
    void performDeferredBlocksAfterLoading();

    // --- Rows ---
    // The header title of \a group: a QString, or with \a allowAttributed the attributed title
    // (a Platform::AttributedString) where the grouping has one.
    QVariant titleForGroup(const VKTFetchedResultsGroup &group, bool allowAttributed) const;
    QString titleOfResultsRow() const;
    qint64 rowForIndexPath(const VKTIndexPath &indexPath) const;
    Platform::IndexSet rowsForIndexPaths(const QList<VKTIndexPath> &indexPaths) const;
    std::optional<VKTIndexPath> indexPathForRow(qint64 row) const;
    QList<VKTIndexPath> indexPathsForRows(const Platform::IndexSet &rows) const;
    qint64 rowForGroup(qint64 groupIndex) const;
    std::optional<VKTFetchedResultsGroup> groupForRow(qint64 row) const;
    bool groupStartsAtRow(qint64 row) const;
    bool isResultRow(qint64 row) const;
    // The entity of an entity row (null for header rows, the results row and rows beyond).
    VKTEntity *entityAtRow(qint64 row) const;
    // Every row of each entity, one per group it is in.
    Platform::IndexSet rowsForEntities(const QList<VKTEntity *> &entities) const;

    void updateViews();
    void updateViewsInColumn(const QString &identifier);
    void updateViewsForRow(qint64 row);
    void updateViewsForRows(const Platform::IndexSet &rows);
    void scheduleReloadRowForEntity(VKTEntity *entity);
    void scheduleReloadRowForEntity(VKTEntity *entity, const QString &identifier);
    void updateMaximumValues();
    void scheduleUpdatedMaximumValues();
    // Whether the bars' largest counts can wait for the query context's pass: one is due, and
    // none has ended (computationDidFinish()) since they were last read; until it ends, the
    // stored counts are those from before the latest changes. After a pass that ended with the
    // context due again (changes that came meanwhile, a read that failed) they are read all the
    // same: that pass stored new counts.
    bool maximumValuesCanWait() const;
    void fitNumberColumn();
    void updateHighlightedEntities();

    // The painted values kept for the rows that met the viewport: dropped at every change of the
    // rows or of shown values, and for rows scrolled a page or more away.
    qsizetype cachedValueCount() const { return m_valueCache.size(); }

    // --- Table ---
    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    void sortDescriptorsDidChange(Platform::TableView *tableView,
                                  const QList<Platform::SortDescriptor> &oldDescriptors) override;
    bool hasGroupRows(Platform::TableView *tableView) const override { return true; }
    bool isGroupRow(Platform::TableView *tableView, qint64 row) override;
    std::optional<Platform::IndexSet> groupRowIndexes(Platform::TableView *tableView) override;
    Platform::TableRowView *rowViewForRow(Platform::TableView *tableView, qint64 row) override;
    void selectionDidChange(Platform::TableView *tableView) override;
    Platform::TextFieldCell *dataCellForGroupRow(Platform::TableView *tableView,
                                                 qint64 row) override;
    void didClickGroupRowCell(Platform::TableView *tableView, Platform::TextFieldCell *cell,
                              qint64 row) override;
    void willDisplayCell(Platform::TableView *tableView, Platform::TextFieldCell *cell,
                         Platform::TableColumn *column, qint64 row) override;
    // The widget cell of a column that has one (the preview mode's rows), filled for the row.
    QWidget *viewForTableColumn(Platform::TableView *tableView, Platform::TableColumn *column,
                                qint64 row) override;
    // A typed value goes to its column's controller; a refusal is presented on the list's
    // window and the editor stays open.
    bool acceptObjectValueForTableColumn(Platform::TableView *tableView, const QVariant &value,
                                         Platform::TableColumn *column, qint64 row) override;
    QString typeSelectStringForTableColumn(Platform::TableView *tableView,
                                           Platform::TableColumn *column, qint64 row) override;
    // A click tracked in a cell (a check box of the checked column).
    void setObjectValueForTableColumn(Platform::TableView *tableView, const QVariant &value,
                                      Platform::TableColumn *column, qint64 row) override;
    // Group rows and the results row are never proposed; selecting or deselecting one row of an
    // entity listed in several groups does so for all its rows.
    Platform::IndexSet
    selectionIndexesForProposedSelection(Platform::TableView *tableView,
                                         const Platform::IndexSet &proposed) override;

    // Dragging out: the rows' entities, each once in row order, as references and names; false
    // when no row is an entity's.
    bool writeRowsWithIndexes(Platform::TableView *tableView, const Platform::IndexSet &rows,
                              Platform::Pasteboard *pasteboard) override;
    QPixmap tableViewDragImageForRowsWithIndexes(Platform::TableView *tableView,
                                                 const Platform::IndexSet &rows,
                                                 const QList<Platform::TableColumn *> &columns,
                                                 QPoint *offset) override;

    // --- Interaction (VKTEntitiesArea_Interaction.cpp) ---
    // \a entities in the order of the fetched objects; those not fetched are left out.
    QList<VKTEntity *> entitiesInListOrder(const QSet<VKTEntity *> &entities) const;
    // The entities a context menu acts on: the selection when the clicked row is selected, else
    // the clicked row's entity; none without a clicked row.
    QList<VKTEntity *> selectedEntitiesForContextMenu() const;
    // The row a pop-over about one entity is anchored to: the clicked row, else the one selected
    // row; −1 for none.
    qint64 rowForPopOver() const;
    VKTEntity *entityForPopOver() const;
    // The identifiers of every column in table order, hidden ones included.
    QStringList columns() const;
    // The column's full name (its header tool tip); empty for a column the table does not have.
    QString nameOfColumn(const QString &identifier) const;
    // After loading: edits the column in the first selected row, its text selected.
    void startEditingOfColumn(const QString &identifier);
    QList<Platform::SortDescriptor> sortDescriptors() const;
    // After loading: scrolls to the first row of the entity (or of each in turn) and gives the
    // table the focus; entities without a row are passed over.
    void scrollToEntity(VKTEntity *entity);
    void scrollToEntities(const QList<VKTEntity *> &entities);
    // The same scrolling, the focus left where it is: for a list that follows a selection made
    // elsewhere while the user types there.
    void scrollEntitiesToVisible(const QList<VKTEntity *> &entities);
    void makeFirstResponder();
    // The menu a right click on the rows shows (not owned); none: the project controller's
    // items for the entities under the click, in the context contextMenuContext() (3, a manager,
    // by default).
    Platform::Menu *contextMenu() const { return m_contextMenu; }
    void setContextMenu(Platform::Menu *menu);
    qint64 contextMenuContext() const { return m_contextMenuContext; }
    void setContextMenuContext(qint64 context) { m_contextMenuContext = context; }
    // The list as a report tree. Ungrouped: one node per entity, the selected ones with
    // \a selectedOnly, else all. Grouped: one node per group with a child node per entity of it,
    // every group in order, or with \a selectedOnly the selected rows in row order, a new group
    // node whenever the group changes. A group node carries the group's entity, or its title
    // when the list is grouped by a string, or neither for the group of entities without a value;
    // any other group value fails the soft assertion "Unsupported case: %@" and gives neither.
    QList<VKTReportNode> reportNodes(bool selectedOnly) const;
    // Shows a hidden column or hides a shown one; the saved state follows.
    void toggleTableColumn(Platform::TableColumn *column);
    // The double action of the table (also reached by a double click in code).
    void doubleClickTableRow();
    // Opens the group object of \a row in front when it is an entity; nothing otherwise.
    void selectGroup(qint64 row);
    // Puts the selected entities on the general pasteboard; beeps without a selection.
    void copy();
    // A key the table did not take: true when the list consumed it.
    bool keyDown(QKeyEvent *event);
    // Checked mode: a double click on \a entity, or the space key (null entity).
    void toggleCheckedEntities(VKTEntity *clickedEntity, bool bySpaceKey);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    // The tool tip over a cell: the colour's name in the Color column; over the count suffix of a
    // compact entity cell, where \a point (table coordinates) lies on it, the entity's counts
    // (the suffix field's tool tip); none elsewhere.
    QString toolTipForCell(Platform::TableColumn *column, qint64 row,
                           const std::optional<Platform::Point> &point = std::nullopt) const;
    // The file URLs a document list takes for the dropped paths: files as they are, folders by
    // their importable files at any depth (links followed, each folder entered once, hidden
    // entries and packages left out, entries that cannot be read — dangling links, loops of
    // links, unreadable folders — skipped); only files whose type can be imported, in the order
    // found.
    static QList<QUrl> importableURLsForFilenames(const QStringList &paths);
    // The drop the list would take at \a row (−1: the whole list), \a onRow false between rows.
    quint64 validateDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow);
    // Takes the drop: its action runs on a later pass of the event loop. False when refused.
    bool acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow,
                    const QPointF &screenPoint);

    // --- Fetched results ---
    void controllerWillChangeContent(VKTFetchedResultsController *controller) override;
    void didChangeGroups(VKTFetchedResultsController *controller,
                         const QList<VKTFetchedResultsGroup> &groups, Platform::Range range,
                         VKTFetchedResultsChangeType type) override;
    void didChangeObjects(VKTFetchedResultsController *controller,
                          const QList<Platform::ManagedObject *> &objects, qint64 group,
                          Platform::Range range, VKTFetchedResultsChangeType type) override;
    void controllerDidChangeContent(VKTFetchedResultsController *controller) override;

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    void scrollToEntitiesTakingFocus(const QList<VKTEntity *> &entities, bool takeFocus);
    void buildColumns();
    // \a error of a refused typed value with the choices "OK" (keep editing) and "Discard
    // Change" (close \a tableView's editor).
    static Platform::Error refusedValueError(const Platform::Error &error,
                                             Platform::TableView *tableView);
    // The controller of the column's own class; null when the column does not apply.
    std::unique_ptr<VKTEntitiesColumnController> makeColumnController(const QString &identifier);
    void applyDefaultSort();
    void applySortDescriptor();
    void updateHeaderMenu();
    void connectRows();
    void setLoadingEntities(bool loading);
    void didFinishLoading();
    void contextObjectsDidChange();
    void computationDidFinish(const QVariant &validatedTerms);
    void setProgressVisible(bool visible);
    void updatePlaceholder();
    void applySelectionFromTable();
    void installInteraction();
    Platform::Menu *menuForContextMenuAt(const QPoint &viewportPosition);
    QList<VKTEntity *> entitiesStillListed(const QList<VKTEntity *> &entities) const;
    void pruneValueCache();
    QVariant computedValueForTableColumn(Platform::TableView *tableView,
                                         Platform::TableColumn *column, qint64 columnIndex,
                                         qint64 row);

    VKTResultType m_resultType;
    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTProject *m_project = nullptr;
    VKTEntitiesAreaViewMode m_viewMode = 0;
    bool m_headerHidden = false;
    bool m_bordered = false;
    QColor m_backgroundColor;

    QList<VKTEntity *> m_entities;
    // The controller's grouped objects m_entities was made from.
    QList<Platform::ManagedObject *> m_groupedObjects;
    // The IDs of the listed objects for entitiesStillListed(), with the controller's list and
    // group lengths they were read from.
    mutable QList<Platform::ObjectID> m_listedFrom;
    mutable QList<qint64> m_listedGroupLengths;
    mutable QSet<Platform::ObjectID> m_listedIDs;
    Platform::Predicate m_fetchPredicate;
    std::shared_ptr<VKTEphemeralQueryTerm> m_filterQueryTerm;
    Platform::Predicate m_filterPredicate;
    quint64 m_grouping = 0;
    quint64 m_activeGrouping = 0;
    QList<VKTEntity *> m_selectedEntities;
    std::unique_ptr<VKTPopoverController> m_popoverController;
    QList<VKTEntity *> m_checkedEntities;
    QSet<VKTEntity *> m_checkedSet;
    QList<VKTEntity *> m_highlightedEntities;
    bool m_allowsMultipleSelectedEntities = true;
    bool m_editable = false;
    QString m_sortByColumn;
    bool m_sortAscending = true;
    QPixmap m_placeholderImage;
    QString m_placeholderString;
    QString m_placeholderSecondaryString;
    Platform::EdgeInsets m_placeholderEdgeInsets;
    VKTEntitiesAreaDelegate *m_delegate = nullptr;

    QPointer<VKTTableView> m_tableView;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<VKTPlaceholderView> m_placeholderView;
    std::unique_ptr<QMenu> m_headerMenu;
    std::unique_ptr<VKTTableRowView> m_rowView;
    std::unique_ptr<VKTTableGroupRowView> m_groupRowView;
    // Draw the results row and the group header rows, never an entity cell's picture.
    std::unique_ptr<VKTPaddedTextFieldCell> m_groupRowCell;
    std::unique_ptr<VKTEntitiesGroupCell> m_groupCell;
    std::unique_ptr<VKTFetchedResultsController> m_entitiesController;
    std::unique_ptr<VKTEntitiesListModel> m_rows;
    std::map<QString, std::unique_ptr<VKTEntitiesColumnController>> m_columnControllers;
    // Made by the factory for identifiers the table does not show; kept for the area's life.
    std::vector<std::unique_ptr<VKTEntitiesColumnController>> m_madeControllers;
    Platform::Predicate m_entityPredicate;
    std::shared_ptr<VKTComputationQueryTerm> m_computationQueryTerm;
    bool m_awaitingFilterResult = false;
    // A pass ended since the bars' largest counts were last read.
    bool m_passEndedSinceMaximumValues = false;
    std::optional<QSet<Platform::ObjectID>> m_queryResultIDs;

    bool m_loadingEntities = true;
    bool m_readyLoadingEntities = false;
    bool m_fetchingEntities = false;
    QList<std::function<void()>> m_blocksAfterLoading;
    quint64 m_numberOfEntities = 0;
    quint64 m_numberOfFilteredEntities = 0;
    QList<VKTEntity *> m_temporarySelectedEntities;
    QList<VKTEntity *> m_temporaryCheckedEntities;
    // Rows before a relayout, by entity.
    QList<Platform::ManagedObject *> m_rowsBeforeLayout;
    qint64 m_resultRowBeforeLayout = -1;
    bool m_updatingSelectedEntities = false;
    bool m_updatingSortDescriptor = false;
    bool m_inContentChange = false;
    // (row << 16 | column) to the value painted there.
    QHash<quint64, QVariant> m_valueCache;

    std::shared_ptr<WZDelayedInvocation> m_fetchInvocation;
    std::shared_ptr<WZDelayedInvocation> m_fitNumberColumnInvocation;
    std::shared_ptr<WZDelayedInvocation> m_updateMaximumValuesInvocation;
    QList<quint64> m_observerTokens;
    QPointer<Platform::Menu> m_contextMenu;
    qint64 m_contextMenuContext = 3;
    // The row under the context menu being shown, −1 for none.
    qint64 m_contextMenuRow = -1;
    std::unique_ptr<VKTEntitiesAreaDropDestination> m_dropDestination;
};
