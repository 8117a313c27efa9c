#pragma once

#include "InspectorsUI/VKTLinkedEntityInspector.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Foundation/WeakRef.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class VKTChangedObjects;
class VKTTableRowView;
class VKTWindowedProjectController;
class WZDelayedInvocation;

namespace Platform {
class ManagedObject;
class Notification;
class Pasteboard;
class View;
} // namespace Platform

/*!
    \brief The panes that list entities in a small table: a title, a line, a table of compact
    entity cells that shows at most ten rows before it scrolls, a second line and an optional
    closing separator, laid out so that the pane is exactly as tall as its content.

    A kind collects its rows (collectRows(), the row entities in display order) and decides what
    opening and removing a row means and which objects a context menu acts on. The base runs the
    update pass (remember the selected entities, collect, reload, collapse to height 0 without
    rows, else lay out and select the remembered entities again), copying, dragging rows out,
    drops on a row (VKTDropAction; a drop between rows is refused), the keys (Enter and Return
    open, Backspace, Delete and forward Delete remove, everything else goes on) and the context
    menu (context 7 of the project controller).

    Updates are coalesced into one pass per turn of the run loop (the named invocation) and follow,
    while the view is in a window, the pane's inspected objects, the changes of the project's
    main context that concern the pane (changeConcernsPane(), asked with the notice's changed
    objects that every pane shares) and the finished computations of that context's query
    context. An update that comes due after the project controller went away
    or closed does nothing.

    Rows are held weakly: a row whose entity went away reads as no entity until the next pass.

    \note Main thread only.
*/
class VKTEntityTableInspector : public VKTLinkedEntityInspector,
                                public Platform::TableViewDataSource,
                                public Platform::TableViewDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityTableInspector, VKTLinkedEntityInspector)

public:
    // At most this many rows show before the table scrolls.
    static constexpr qint64 MaximumVisibleRows = 10;

    ~VKTEntityTableInspector() override;

    void updateView() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The row entities, in display order (an entity gone since the last pass is left out).
    QList<VKTEntity *> rowEntities() const;
    qint64 numberOfRows() const { return m_rows.size(); }
    VKTEntity *entityAtRow(qint64 row) const;

    QList<VKTEntity *> selectedEntities() const override;
    QList<VKTEntity *> selectedEntitiesForContextMenu() const override;
    // For one entity whose row is in sight, the table's viewport and the visible part of the
    // row's cell in it; else the pane's view and its bounds.
    QWidget *anchorViewForPopoverForEntities(const QList<VKTEntity *> &entities) override;
    Platform::Rect anchorRectForPopoverForEntities(const QList<VKTEntity *> &entities,
                                                   QWidget *anchor) override;

    // "copy:": the selected entities onto the general pasteboard; a beep without any.
    void copy(QObject *sender);
    // Enter, Return, Backspace, Delete and forward Delete as one-character commands; false for
    // every other key (the table handles it).
    bool handleKey(int key, const QString &text);

    // Table drags: the rows' entities onto \a pasteboard (cleared first).
    bool writeRowsToPasteboard(const Platform::IndexSet &rows, Platform::Pasteboard *pasteboard);
    // A drop on \a row (\a above: between rows, refused) of \a pasteboard's objects.
    Platform::DragOperation validateDrop(Platform::Pasteboard *pasteboard, qint64 row, bool above);
    bool acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool above,
                    const Platform::Point &locationInWindow);

    // Refills the context menu from the project controller.
    void menuNeedsUpdate(Platform::Menu *menu);
    // The context menu for a click on \a row (-1: beside the rows), filled.
    Platform::Menu *menuForClickedRow(qint64 row);

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // The pending update pass.
    WZDelayedInvocation *updateViewInvocation() const { return m_updateInvocation.get(); }
    int updateViewCount() const { return m_updateViews; }

    QWidget *titleLabel() const { return m_titleLabel; }
    QWidget *topBorderSeparator() const { return m_topBorderSeparator; }
    QWidget *backgroundView() const { return m_backgroundView; }
    Platform::TableView *tableView() const { return m_tableView; }
    QWidget *bottomBorderSeparator() const { return m_bottomBorderSeparator; }
    QWidget *separator() const { return m_separator; }
    Platform::Menu *tableMenu() const { return m_menu; }

    // Data source and delegate of the table.
    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    void willDisplayCell(Platform::TableView *tableView, Platform::TextFieldCell *cell,
                         Platform::TableColumn *column, qint64 row) override;
    Platform::TableRowView *rowViewForRow(Platform::TableView *tableView, qint64 row) override;

protected:
    // \a nibName names the layout (built by buildView()), \a invocationName the update pass.
    VKTEntityTableInspector(VKTProjectController *projectController, const QString &nibName,
                            const QString &invocationName, QObject *parent);

    // The rows of the inspected objects, in display order, each entity once.
    virtual QList<VKTEntity *> collectRows() = 0;
    // Whether a change of the main context with these objects concerns the pane.
    virtual bool changeConcernsPane(const VKTChangedObjects &changed) const = 0;
    // The objects the context menu is built for (directed links, associations).
    virtual QList<Platform::Object *> contextMenuObjects() const = 0;
    // Whether the menu's items follow a separator.
    virtual bool separatesMenuItems() const { return false; }
    // The link panes show their title in the label on every pass; the others take theirs from it.
    virtual bool showsTitleInLabel() const { return true; }
    // The selector of the double action, and of "delete:".
    virtual QString doubleActionSelector() const = 0;
    virtual QString removeSelector() const = 0;
    // The actions validated as "at least one row selected".
    virtual QStringList rowActions() const = 0;
    // Also follow the project's global filters.
    virtual bool followsGlobalFilters() const { return false; }

    // The set of the inspected objects (entities the pane was given), for the change tests.
    QSet<const void *> inspectedObjectSet() const;
    // Whether the controller is there and open.
    bool hasOpenProjectController() const;
    // Sorts \a entities by name (localized standard, case-insensitive) or, for quotations, by
    // their sortable object.
    static void sortRows(QList<VKTEntity *> &entities, VKTEntityType entityType);

    void viewDidLoad() override;
    void viewWillUnload() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

    // The shared layout of the table panes.
    static QWidget *buildView(QObject *owner);

private:
    void scheduleUpdate();
    void changeOfContext(const Platform::Notification &notification);
    double layoutTable(double width);
    void selectEntities(const QList<VKTEntity *> &entities);
    // The visible part of the cell of the one entity's row, in the viewport's coordinates; null
    // when there is not exactly one entity, it has no row, or the row is out of sight.
    Platform::Rect visibleCellRectOfEntities(const QList<VKTEntity *> &entities) const;

    QString m_title;
    QString m_invocationName;
    QList<Platform::WeakRef<VKTEntity>> m_rows;
    std::shared_ptr<WZDelayedInvocation> m_updateInvocation;
    std::unique_ptr<VKTTableRowView> m_rowView;
    std::unique_ptr<Platform::DraggingDestination> m_dropDestination;
    QPointer<QWidget> m_titleLabel;
    QPointer<QWidget> m_topBorderSeparator;
    QPointer<QWidget> m_backgroundView;
    QPointer<Platform::TableView> m_tableView;
    QPointer<QWidget> m_bottomBorderSeparator;
    QPointer<QWidget> m_separator;
    QPointer<Platform::Menu> m_menu;
    qint64 m_contextRow = -1;
    int m_updateViews = 0;
};
