#pragma once

#include "Areas/VKTArea.h"
#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "Navigators/VKTEntitiesExplorerItem.h"
#include "Navigators/VKTEntitiesExplorerTree.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/Foundation/EdgeInsets.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class VKTEntitiesExplorerArea;
class VKTPlaceholderView;
class VKTPopoverController;
class VKTProjectController;
class WZDelayedInvocation;
namespace Platform {
class DraggingDestination;
class ManagedObject;
class ManagedObjectContext;
class UserInterfaceItem;
} // namespace Platform

// What the explorer's host hears; everything is optional.
class VKTEntitiesExplorerAreaDelegate
{
public:
    virtual ~VKTEntitiesExplorerAreaDelegate();
    // 0.1 second after every refresh, after the blocks that waited for it ran.
    virtual void entitiesExplorerAreaDidFinishLoadingEntities(VKTEntitiesExplorerArea *area) { }
    // A row showing an entity was double-clicked (a link row: the entity at its far end).
    virtual void entitiesExplorerAreaDidDoubleClickEntity(VKTEntitiesExplorerArea *area,
                                                          VKTEntity *entity)
    { }
    // For hosts that pass the selection on; the area itself reports selection changes only
    // through its observable "selectedEntities".
    virtual void entitiesExplorerAreaDidChangeSelectedEntities(VKTEntitiesExplorerArea *area,
                                                               const QList<VKTEntity *> &entities)
    { }
};

/*!
    \brief The project explorer: an outline of one project's contents in one column, its roots
    by view mode (the project; the tops of the code hierarchy; the codes and documents items of
    the co-occurrence explorer) or given by the host.

    The outline's items are the tree's VKTEntitiesExplorerItem objects; a row's children are
    computed when the outline first asks whether it can be expanded, never all at once. A
    refresh renews only the child lists computed before and reloads, in the outline, only the
    items whose lists changed, so expansion and selection follow the kept items.

    Changes of the context, of the computed results, of the filters and of the search text are
    coalesced into one delayed refresh ("VKTEntitiesExplorerArea UVI"); expanding or collapsing
    an item holds every pausable delayed invocation back for a second. From a change of the
    context until the refresh that follows it the area is loading, so blocks handed to
    performAfterLoading() then run once the refresh has made the rows of the change.

    \note Main thread only.
*/
class VKTEntitiesExplorerArea : public VKTArea,
                                public Platform::OutlineViewDataSource,
                                public VKTOutlineViewDelegate,
                                public VKTOutlineViewDragImageSource
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntitiesExplorerArea, VKTArea)

public:
    // \a projectController is required ("Invalid parameter not satisfying: projectController").
    VKTEntitiesExplorerArea(VKTProjectController *projectController,
                            VKTEntitiesExplorerViewMode viewMode, bool headerHidden, bool bordered,
                            const QColor &backgroundColor = {});
    ~VKTEntitiesExplorerArea() override;

    VKTProjectController *projectController() const { return m_projectController; }
    VKTEntitiesExplorerViewMode viewMode() const { return m_tree.viewMode(); }
    VKTEntitiesExplorerTree &tree() { return m_tree; }
    VKTEntitiesExplorerAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntitiesExplorerAreaDelegate *delegate) { m_delegate = delegate; }

    // The outline, once the view is built.
    VKTOutlineView *outlineView() const { return m_outlineView; }
    const VKTEntitiesExplorerItemList &explorerItems() const { return m_items.rootItems(); }

    const std::optional<QList<VKTEntity *>> &rootEntities() const { return m_tree.rootEntities(); }
    // Another list rebuilds the outline at once; an equal one does nothing.
    void setRootEntities(const std::optional<QList<VKTEntity *>> &entities);
    const QString &searchString() const { return m_tree.searchString(); }
    // A new text schedules one refresh; the same text again none.
    void setSearchString(const QString &text);
    void setConcreteEntityFilters(const QList<std::shared_ptr<VKTConcreteEntityFilter>> &filters);
    bool allowsMultipleSelectedEntities() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelectedEntities(bool allows) { m_allowsMultipleSelection = allows; }

    // Rebuilds the outline from the model; returns at once while a refresh runs.
    void updateView();
    void scheduleUpdateView();
    bool isUpdateScheduled() const;
    int numberOfRefreshes() const { return m_refreshes; }

    // The item's children, computed on first request.
    const VKTEntitiesExplorerItemList &childrenOfExplorerItem(VKTEntitiesExplorerItem *item);
    // The first row, from the top as shown, whose item represents that very object; −1 when
    // none. Rows inside collapsed items are not searched.
    qint64 rowForObject(const QVariant &object) const;
    VKTEntitiesExplorerItem *itemAtRow(qint64 row) const;

    bool isLoadingEntities() const { return m_loadingEntities; }
    bool isEmpty() const;
    bool isPlaceholderShown() const;
    // \a block is required ("Invalid parameter not satisfying: block"). Runs at once when the
    // view is loaded and nothing is loading, else after the next refresh.
    void performAfterLoading(std::function<void()> block);

    // The entities of the selected rows in row order (a link row gives its far end); setting
    // them selects their rows, as far as rowForObject() finds them. Observable
    // ("selectedEntities").
    QList<VKTEntity *> selectedEntities() const { return m_selectedEntities; }
    void setSelectedEntities(const QList<VKTEntity *> &entities);
    // Accepted; the outline does not move.
    void scrollToEntity(VKTEntity *entity);
    void scrollToEntities(const QList<VKTEntity *> &entities);

    // The placeholder's image, two lines and insets; changes reach a loaded view at once.
    QPixmap placeholderImage() const { return m_placeholderImage; }
    void setPlaceholderImage(const QPixmap &image);
    QString placeholderString() const { return m_placeholderString; }
    void setPlaceholderString(const QString &string);
    QString placeholderSecondaryString() const { return m_placeholderSecondaryString; }
    void setPlaceholderSecondaryString(const QString &string);
    Platform::EdgeInsets placeholderEdgeInsets() const { return m_placeholderEdgeInsets; }
    void setPlaceholderEdgeInsets(const Platform::EdgeInsets &insets);
    // The entities of \a items in order, without the project row and rows without an entity.
    QList<VKTEntity *> draggedEntitiesOfItems(const QList<void *> &items) const;
    // The command a kind item's row opens on a double click ("openTagBrowser:" …); none for the
    // transcripts item and anything else.
    static QString commandForKindItem(const QVariant &object);
    // The outline's double action on \a row: a kind item opens its manager, an entity row
    // tells the delegate, anything else beeps.
    void doubleClickRow(qint64 row);
    // The outline's menu (not owned); setting it builds the view first.
    Platform::Menu *contextMenu() const { return m_contextMenu; }
    void setContextMenu(Platform::Menu *menu);
    // What a context-menu command acts on: nothing when no row was clicked; else the selected
    // rows when the clicked row is one of them, otherwise the clicked row alone; a link or
    // membership row gives the association itself, any other row its entity.
    QList<Platform::Object *> selectedEntitiesForContextMenu() const;
    // The selected entities onto the general pasteboard; a beep without any.
    void copy();
    // The comment popover of the first concerned entity (the context menu's when \a sender is
    // one of its items, else the selection's); nothing when that entity takes no comments.
    void editComment(QObject *sender);
    // The view a popover for the selection is anchored to.
    QWidget *targetViewForPopOver() const;
    // "editComment:" with exactly one concerned entity, "copy:" with a selection; the rest as
    // the base answers.
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    // The picture of the dragged rows' entities (the project row left out).
    QPixmap outlineViewDragImageForRowsWithIndexes(VKTOutlineView *outlineView,
                                                   const Platform::IndexSet &rows,
                                                   const QList<Platform::TableColumn *> &columns,
                                                   QPoint *offset) override;
    // The drop the outline takes at \a row (−1: none) when \a onRow: files anywhere in the
    // project explorer without explicit roots (copy), else the drop action's answer for the
    // row's entity; nothing between rows, on rows without an entity or on an empty outline.
    quint64 validateDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow);
    // Takes the drop; its action runs on a later pass of the event loop. Files become documents,
    // selected (and one alone opened in front) once the refresh has made their rows.
    bool acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow,
                    const QPointF &screenPoint);

    // --- Outline data source and delegate ---
    // A name typed into a row whose object is itself an entity renames it through the rename
    // action of its kind; link rows, kind items and terms are not renamed.
    void setObjectValueForTableColumn(Platform::OutlineView *outlineView, const QVariant &value,
                                      Platform::TableColumn *column, void *item) override;
    bool writeItems(Platform::OutlineView *outlineView, const QList<void *> &items,
                    Platform::Pasteboard *pasteboard) override;
    void selectionDidChange(Platform::OutlineView *outlineView) override;
    qint64 numberOfChildrenOfItem(Platform::OutlineView *outlineView, void *item) override;
    void *childOfItem(Platform::OutlineView *outlineView, qint64 index, void *item) override;
    bool isItemExpandable(Platform::OutlineView *outlineView, void *item) override;
    QVariant objectValueForTableColumn(Platform::OutlineView *outlineView,
                                       Platform::TableColumn *column, void *item) override;
    // The row's compact cell: its icon, and of the row's entity the colour, number, suffix
    // with its tool tip and the ad hoc mark; the name is editable where a rename would take it.
    void willDisplayCell(Platform::OutlineView *outlineView, Platform::TextFieldCell *cell,
                         Platform::TableColumn *column, void *item) override;
    // The field editor opens only on rows that are the entity itself, of a kind renamed in place.
    bool shouldEditTableColumn(Platform::OutlineView *outlineView, Platform::TableColumn *column,
                               void *item) override;

protected:
    void loadView() override;
    void viewWillUnload() override;

private:
    void contextObjectsDidChange(const QList<Platform::ManagedObject *> &deleted,
                                 bool kindCountsChange);
    void didFinishLoading();
    void performDeferredBlocksAfterLoading();
    void updatePlaceholderView();
    void installDropDestination();
    Platform::Menu *menuForContextMenuAt(const QPoint &viewportPosition);
    bool takesFileDrops() const;
    // The entities a command from \a sender concerns: the context menu's objects that are
    // entities when \a sender is an item of that menu, else the selected entities.
    QList<VKTEntity *> entitiesConcernedBy(const QObject *sender) const;
    // The item of a pointer the outline hands back: the shared item it was made from.
    static VKTEntitiesExplorerItem *itemOf(void *item)
    {
        return static_cast<VKTEntitiesExplorerItem *>(item);
    }

    // Not owned: the controller outlives the windows and areas of its project.
    VKTProjectController *m_projectController = nullptr;
    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    VKTEntitiesExplorerTree m_tree;
    VKTEntitiesExplorerItemTree m_items;
    VKTEntitiesExplorerAreaDelegate *m_delegate = nullptr;
    bool m_headerHidden = false;
    bool m_bordered = false;
    QColor m_backgroundColor;
    bool m_allowsMultipleSelection = false;
    QPixmap m_placeholderImage;
    QString m_placeholderString;
    QString m_placeholderSecondaryString;
    Platform::EdgeInsets m_placeholderEdgeInsets;
    QPointer<VKTOutlineView> m_outlineView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    bool m_updatingView = false;
    bool m_updatingSelectedEntities = false;
    QList<VKTEntity *> m_selectedEntities;
    bool m_loadingEntities = false;
    int m_refreshes = 0;
    QList<std::function<void()>> m_blocksAfterLoading;
    QList<quint64> m_observerTokens;
    std::unique_ptr<Platform::DraggingDestination> m_dropDestination;
    QPointer<Platform::Menu> m_contextMenu;
    std::unique_ptr<VKTPopoverController> m_popoverController;
    qint64 m_contextMenuRow = -1;
};
