/*
 * Runs an inspector pane that lists entities in a one-column table, with the entities supplied by
 * collectRows(). Changes to the inspected objects, the managed object context, finished
 * computations and, for panes that want them, the global filters can each lead to
 * scheduleUpdate(), whose delayed invocation runs updateView(). That pass replaces m_rows, reloads
 * the table, lays the pane out and selects the same entities again. Keys, drags, drops and the
 * context menu turn row numbers into entities through the same weak m_rows, so a row whose entity
 * is gone reads as null. Change observations last from viewDidInstall() to viewWillUninstall().
 */
#include "InspectorsUI/VKTEntityTableInspector.h"

#include "Actions/VKTActionResult.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTDropAction.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InspectorsUI/VKTChangedObjects.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Tables/VKTTableRowView.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/DraggingSource.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Shell/VKTConstants.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The constant's own address is the key, so it equals no other context pointer. Removing
// observations by it takes down the ones this class added and leaves those registered under other
// contexts.
const void *const TableChangesContext = &TableChangesContext;
const QString TableCellIdentifier = u"VKTCompactEntityTableCellView"_s;
constexpr int TableContextMenuContext = 7;

// The AppKit character of a key the table panes answer: Enter 3, Backspace 8 or 127, Return
// 13, forward Delete 0xF728; 0 for every other key.
int commandCharacter(int key, const QString &text)
{
    // The key code decides first and the text counts only for keys not listed here. Backspace
    // gives 127 whatever text came with it, while an unlisted key that carries the text "\r" gives
    // 13 and one that carries "a" gives 0.
    switch (key) {
    case Qt::Key_Enter:
        return 3;
    case Qt::Key_Return:
        return 13;
    case Qt::Key_Backspace:
        return 127;
    case Qt::Key_Delete:
        return 0xF728;
    default:
        break;
    }
    if (text.size() == 1) {
        const int character = text.at(0).unicode();
        if (character == 3 || character == 8 || character == 13 || character == 127)
            return character;
    }
    return 0;
}

QList<qint64> tableIndexesOf(const Platform::IndexSet &set)
{
    // The indexes are kept in the order the set enumerates them. The callback's stop flag is left
    // alone, so the whole set is visited.
    QList<qint64> indexes;
    set.enumerateIndexes([&indexes](qint64 index, bool *) { indexes.append(index); });
    return indexes;
}

// The table of a pane: keys go to the pane first, rows drag out as entities.
class PaneTableView : public Platform::TableView, public Platform::DraggingSource
{
public:
    explicit PaneTableView(VKTEntityTableInspector *pane, QWidget *parent)
        : Platform::TableView(parent)
        , m_pane(pane)
    { }

    Platform::DragOperation
    sourceOperationMaskForDraggingContext(Platform::DraggingSession &,
                                          Platform::DraggingContext) override
    {
        // The source forbids no operation; the choice is left to the destination, which for
        // another pane's table is validateDrop().
        return Platform::DragOperationEvery;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The keypad flag is masked out because the Enter key of the keypad arrives with it and
        // must still count as a plain key. With Shift, Control or another modifier held, the event
        // goes to the table's own handling.
        if (m_pane && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && m_pane->handleKey(event->key(), event->text())) {
            // Accepting keeps Qt from passing the key on to the parent widget, which would answer
            // it a second time.
            event->accept();
            return;
        }
        Platform::TableView::keyPressEvent(event);
    }
    void startDrag(Qt::DropActions) override
    {
        if (!m_pane)
            return;
        // Qt's own item drag is replaced: the base method is not called, and the selected rows go
        // to the drag pasteboard instead. The pasteboard is filled before the session starts, and
        // without a single live entity no drag begins.
        const Platform::IndexSet rows = selectedRowIndexes();
        Platform::Pasteboard *pasteboard
            = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
        if (rows.count() == 0 || !m_pane->writeRowsToPasteboard(rows, pasteboard))
            return;
        QList<VKTEntity *> entities;
        // Rows without an entity are skipped just as writeRowsToPasteboard() skips them, so the
        // drag image shows the entities that were written.
        for (const qint64 row : tableIndexesOf(rows)) {
            if (VKTEntity *entity = m_pane->entityAtRow(row))
                entities.append(entity);
        }
        const QImage image = VKTEntityView::dragImageForEntities(entities);
        Platform::DraggingSession session(this, pasteboard, this);
        session.run(this, QPixmap::fromImage(image));
    }

private:
    // Becomes null when the pane is destroyed first, which is why the event handlers test it
    // before each use.
    QPointer<VKTEntityTableInspector> m_pane;
};

// Drops on the rows of a pane's table.
class PaneDropDestination : public Platform::DraggingDestination
{
public:
    PaneDropDestination(VKTEntityTableInspector *pane, Platform::TableView *table)
        : m_pane(pane)
        , m_table(table)
    {
        // Only drags that carry managed objects are announced as acceptable; the two drag source
        // types read in tableDropPasteboardOf() merely accompany them.
        registerForDraggedTypes({ VKTPasteboardTypeManagedObjects });
    }
    QObject *destinationObject() override { return m_table.data(); }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override
    {
        return draggingUpdated(info);
    }
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override
    {
        bool above = true;
        const qint64 row = rowAt(info, &above);
        return m_pane ? m_pane->validateDrop(info.draggingPasteboard(), row, above)
                      : Platform::DragOperationNone;
    }
    bool performDragOperation(Platform::DraggingInfo &info) override
    {
        bool above = true;
        // The row is worked out again from the drop's own position rather than remembered from the
        // last update, since the rows may have scrolled or been reloaded in between.
        const qint64 row = rowAt(info, &above);
        return m_pane
            && m_pane->acceptDrop(info.draggingPasteboard(), row, above, info.draggingLocation());
    }

private:
    // The row under the pointer; \a above when the pointer is between rows (within 3 points of a
    // row's edge, or past the last row).
    qint64 rowAt(const Platform::DraggingInfo &info, bool *above) const
    {
        *above = true;
        if (!m_table)
            return -1;
        // The position is taken relative to the viewport and then converted to the table's
        // coordinates, the ones rowAtPoint() and rectOfRow() work in.
        const Platform::Point point
            = m_table->convertPointFromViewport(info.locationInWidget(m_table->viewport()));
        const qint64 row = m_table->rowAtPoint(point);
        if (row < 0)
            return -1;
        // For a row at y 40 that is 20 high, y 42 and y 58 count as between rows, while 43 through
        // 57 lie on the row. Both validateDrop() and acceptDrop() refuse a position between rows.
        const Platform::Rect rect = m_table->rectOfRow(row);
        *above = point.y < rect.origin.y + 3 || point.y > rect.origin.y + rect.size.height - 3;
        return row;
    }

    QPointer<VKTEntityTableInspector> m_pane;
    QPointer<Platform::TableView> m_table;
};

} // namespace

const Platform::ObjectClass &VKTEntityTableInspector::staticObjectClass()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityTableInspector>(u"VKTEntityTableInspector"_s)
              .build();
    return info;
}

VKTEntityTableInspector::VKTEntityTableInspector(VKTProjectController *projectController,
                                                 const QString &nibName,
                                                 const QString &invocationName, QObject *parent)
    : VKTLinkedEntityInspector(nibName, parent)
    , m_invocationName(invocationName)
    , m_rowView(std::make_unique<VKTTableRowView>())
{
    TAVREL_PARAMETER_ASSERT(projectController);
    setProjectController(projectController);
    setShowTitle(true);
    setShowSeparator(false);
    QPointer<VKTEntityTableInspector> weakSelf(this);
    // The block runs some time after scheduling, when the pane may be gone or its project closed.
    // Hence the weak pointer, and hence the project is tested when the block runs and not when it
    // is scheduled.
    m_updateInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weakSelf] {
            // A closed project's context is torn down: nothing is read from it any more.
            if (weakSelf && weakSelf->hasOpenProjectController())
                weakSelf->updateView();
        },
        invocationName);
    registerLayout(nibName, &VKTEntityTableInspector::buildView);
    addActionHandler(u"copy:"_s, [this](QObject *sender) { copy(sender); });
    // Return does what a double click does, because both perform doubleActionSelector(). The
    // selector is asked for at the moment of the action, so a subclass may change its answer while
    // the pane is showing.
    addActionHandler(u"insertNewline:"_s,
                     [this](QObject *sender) { performAction(doubleActionSelector(), sender); });
    addActionHandler(u"delete:"_s,
                     [this](QObject *sender) { performAction(removeSelector(), sender); });
    // Both deleting keys are led through "delete:", so there is one place that decides what
    // removal means. Backspace, for example, goes from handleKey() as "deleteBackward:" to
    // "delete:" and from there to removeSelector().
    addActionHandler(u"deleteForward:"_s,
                     [this](QObject *sender) { performAction(u"delete:"_s, sender); });
    addActionHandler(u"deleteBackward:"_s,
                     [this](QObject *sender) { performAction(u"delete:"_s, sender); });
}

VKTEntityTableInspector::~VKTEntityTableInspector()
{
    if (m_updateInvocation)
        m_updateInvocation->cancel();
    // Repeats the clean-up of viewWillUninstall() for a pane that is destroyed while still
    // installed.
    WZObservations::removeAllObservationsForContext(this, TableChangesContext);
    if (m_tableView) {
        // The table knows the pane as its delegate and data source. If it outlives the pane by a
        // moment, a repaint must not call into the destroyed object.
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
}

QWidget *VKTEntityTableInspector::buildView(QObject *owner)
{
    // The cast is unchecked, so the owner must be a VKTEntityTableInspector. The constructor
    // registers this function as the layout of its own nib name, and the function fills the member
    // pointers that viewDidLoad() and layoutTable() rely on.
    auto *pane = static_cast<VKTEntityTableInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 120));
    pane->m_titleLabel = makeTitleLabel(pane->m_title, view);
    pane->m_topBorderSeparator = new WZSeparator(view);
    auto *background = new WZView(view);
    background->setBackgroundColor(VKTInterfaceColor::white());
    pane->m_backgroundView = background;
    // The table is a child of the background view, not of the pane's view. That is why
    // layoutTable() places it at 0, 0 and moves only the background.
    auto *table = new PaneTableView(pane, background);
    table->setFrameShape(QFrame::NoFrame);
    table->horizontalHeader()->hide();
    table->setRowHeight(20);
    table->setAllowsMultipleSelection(true);
    // Both scroll bars start hidden. The vertical one is switched on by layoutTable() when there
    // are too many rows; the horizontal one is not needed, as the column is kept as wide as the
    // viewport.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The identifier must stay the one layoutTable() looks the column up by, or the column would
    // no longer follow the pane's width. The column carries one cell object, which
    // willDisplayCell() fills anew for each row.
    auto column = std::make_unique<Platform::TableColumn>(TableCellIdentifier);
    column->setDataCell(std::make_unique<VKTCompactEntityTableCellView>());
    table->addTableColumn(std::move(column));
    pane->m_tableView = table;
    pane->m_bottomBorderSeparator = new WZSeparator(view);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTEntityTableInspector::viewDidLoad()
{
    VKTLinkedEntityInspector::viewDidLoad();
    // The title flows one of two ways: a pane that shows its title writes m_title into the label,
    // any other takes the label's text as its title.
    if (auto *label = qobject_cast<QLabel *>(m_titleLabel.data())) {
        if (showsTitleInLabel())
            label->setText(m_title);
        else
            m_title = label->text();
    }
    Platform::TableView *table = m_tableView;
    if (!table)
        return;
    // From here on the table asks the pane for its row count, values, cells and row views, all of
    // them answered from m_rows.
    table->setDataSource(this);
    table->setDelegate(this);
    QPointer<VKTEntityTableInspector> weakSelf(this);
    // The action is sent through the application with the pane as its target and the table as its
    // sender, the same route handleKey() takes for the keys.
    table->setDoubleAction([weakSelf](Platform::TableView *view) {
        if (weakSelf)
            Platform::Application::shared().sendActionFromEvent(weakSelf->doubleActionSelector(),
                                                                weakSelf.data(), view);
    });
    table->setDragEnabled(true);
    // The pane owns the destination; the drop target on the viewport only borrows it.
    m_dropDestination = std::make_unique<PaneDropDestination>(this, table);
    new Platform::DropTarget(table->viewport(), m_dropDestination.get());
    m_menu = new Platform::Menu(QString(), table);
    // The clicked row counts while the menu shows and until its item's action has run.
    connect(m_menu, &QMenu::aboutToHide, this, [weakSelf] {
        // QMenu announces that it is hiding before it triggers the chosen item. Clearing the row
        // at once would leave that action without its row, so the reset is queued and runs on a
        // later turn of the event loop.
        QMetaObject::invokeMethod(
            qApp,
            [weakSelf] {
                if (weakSelf)
                    weakSelf->m_contextRow = -1;
            },
            Qt::QueuedConnection);
    });
    Platform::Menu::setContextMenuProvider(
        table->viewport(), [weakSelf](const QPoint &position) -> Platform::Menu * {
            if (!weakSelf || !weakSelf->m_tableView)
                return nullptr;
            // The position comes in viewport coordinates and is converted before the row is looked
            // up. A click below the last row gives a negative row, which menuForClickedRow()
            // accepts.
            Platform::TableView *view = weakSelf->m_tableView;
            return weakSelf->menuForClickedRow(
                view->rowAtPoint(view->convertPointFromViewport(position)));
        });
}

void VKTEntityTableInspector::viewWillUnload()
{
    VKTLinkedEntityInspector::viewWillUnload();
    // An empty provider replaces the one set in viewDidLoad(), so that a viewport still on screen
    // no longer asks this pane for a menu.
    if (m_tableView)
        Platform::Menu::setContextMenuProvider(m_tableView->viewport(), {});
}

void VKTEntityTableInspector::viewDidInstall()
{
    VKTLinkedEntityInspector::viewDidInstall();
    QPointer<VKTEntityTableInspector> weakSelf(this);
    // Each block below holds the pane weakly, and each is registered under TableChangesContext so
    // that one call in viewWillUninstall() removes them all.
    WZObservations::addObservationWithObject(
        this, this, u"inspectedObjects"_s,
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck),
        [weakSelf](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weakSelf)
                weakSelf->scheduleUpdate();
        },
        TableChangesContext);
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context
        = controller ? controller->managedObjectContext() : nullptr;
    // Without a context (a project controller made for the interface alone) the pane follows
    // only its objects and lists what they show.
    if (!context) {
        updateView();
        return;
    }
    // The sender is compared by bare address. The pointer is therefore converted to the base class
    // before it becomes a void pointer, because a derived object and its base part need not share
    // one address.
    auto *mainContext = static_cast<Platform::ManagedObjectContext *>(context.get());
    WZObservations::addObservationWithCenter(
        this, &Platform::NotificationCenter::defaultCenter(),
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [weakSelf, sender = static_cast<const void *>(mainContext)](
            WZNotificationObservation &, const Platform::Notification &notification) {
            // The main context posts on the main thread; others are not this pane's.
            if (weakSelf && notification.object == sender && Platform::isMainThread())
                weakSelf->changeOfContext(notification);
        },
        TableChangesContext);
    // The addresses of the context, the query context and the controller are kept in the blocks
    // only for comparison with a notification's sender. Nothing is called through them, and they
    // keep no object alive.
    const std::shared_ptr<VKTComputationQueryContext> queries
        = VKTComputationQueries::queryContext(mainContext);
    WZObservations::addObservationWithCenter(
        this, &Platform::NotificationCenter::defaultCenter(),
        VKTComputationQueryContextDidFinishComputation, nullptr,
        [weakSelf, sender = static_cast<const void *>(queries.get())](
            WZNotificationObservation &, const Platform::Notification &notification) {
            // A pass that computes (the global filters, a group's members) hears of the
            // computation's end while it runs; it reads the results itself.
            if (weakSelf && sender && notification.object == sender
                && !weakSelf->m_updateInvocation->isExecuting())
                weakSelf->scheduleUpdate();
        },
        TableChangesContext);
    // Asked once for each installation: if a subclass changes its answer later, that takes effect
    // the next time the view is installed.
    if (followsGlobalFilters()) {
        WZObservations::addObservationWithCenter(
            this, &Platform::NotificationCenter::defaultCenter(),
            VKTGlobalFiltersDidChangeNotification, nullptr,
            [weakSelf, sender = static_cast<const void *>(controller.get())](
                WZNotificationObservation &, const Platform::Notification &notification) {
                if (weakSelf && notification.object == sender)
                    weakSelf->scheduleUpdate();
            },
            TableChangesContext);
    }
    // The first filling happens at once rather than through the delayed invocation, so the pane
    // does not appear empty until something changes.
    updateView();
}

void VKTEntityTableInspector::viewWillUninstall()
{
    VKTLinkedEntityInspector::viewWillUninstall();
    WZObservations::removeAllObservationsForContext(this, TableChangesContext);
    // A pass scheduled just before removal would otherwise still run and read the context for a
    // view that is no longer installed.
    m_updateInvocation->cancel();
}

void VKTEntityTableInspector::scheduleUpdate()
{
    // The observation blocks come through here instead of calling updateView() themselves, which
    // keeps the reading and layout out of the middle of a notification.
    m_updateInvocation->schedule();
}

void VKTEntityTableInspector::changeOfContext(const Platform::Notification &notification)
{
    // A pass already due (not the running one) reads everything anew.
    if (m_updateInvocation->isPending() && !m_updateInvocation->isExecuting())
        return;
    // The notice's objects are gathered once for all the panes that examine it.
    const std::shared_ptr<const VKTChangedObjects> changed
        = VKTChangedObjects::forNotification(notification);
    // A change that arrives during a running pass gets this far and may schedule another, since
    // that pass could already have read the old state. An empty notice is dismissed before the
    // subclass is asked.
    if (!changed->isEmpty() && changeConcernsPane(*changed))
        scheduleUpdate();
}

bool VKTEntityTableInspector::hasOpenProjectController() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    // A controller can still be held after its project has closed, so its mere existence is not
    // enough.
    return controller && !controller->isClosed();
}

QSet<const void *> VKTEntityTableInspector::inspectedObjectSet() const
{
    // Gathers the inspected objects and also the objects the pane derives from them; where the two
    // are the same, the set keeps one entry. The entries are addresses of Platform::Object, so a
    // look-up must convert to that type first to find a match.
    QSet<const void *> objects;
    for (Platform::Object *object : liveInspectedObjects())
        objects.insert(object);
    for (const VKTSelectedObject &object : inspectedObjects()) {
        if (Platform::Object *entity = inspectedObjectForProposedInspectedObject(object).object())
            objects.insert(entity);
    }
    return objects;
}

void VKTEntityTableInspector::sortRows(QList<VKTEntity *> &entities, VKTEntityType entityType)
{
    // Each row's key is read once, in the form it is compared in: a quotation's order as its
    // sortable object's bytes (the key "sortableObject" answers them), a name as text.
    const auto sorted = [&entities](auto keyOf, auto less) {
        using Key = decltype(keyOf(entities.first()));
        QList<std::pair<Key, VKTEntity *>> keyed;
        keyed.reserve(entities.size());
        for (VKTEntity *entity : std::as_const(entities))
            keyed.append({ keyOf(entity), entity });
        // The sort is stable: two entities with the same name keep the order in which they were
        // passed in.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&less](const auto &a, const auto &b) { return less(a.first, b.first); });
        entities.clear();
        for (const auto &entry : std::as_const(keyed))
            entities.append(entry.second);
    };
    // With fewer than two rows there is nothing to order, so no key is read.
    if (entities.size() < 2)
        return;
    if (entityType == VKTEntityTypeQuotation) {
        sorted(
            [](VKTEntity *entity) {
                // An entity that is no quotation gets an empty key, which compares less than any
                // other, and so it comes first.
                auto *quotation = dynamic_cast<VKTQuotation *>(entity);
                return quotation ? VKTQuotationView::sortableObject(*quotation).sortKey()
                                 : QByteArray();
            },
            [](const QByteArray &a, const QByteArray &b) { return a < b; });
        return;
    }
    // The list must hold no null pointers here, because each entity is asked for its name without
    // a test.
    sorted([](VKTEntity *entity) { return entity->valueForKey(u"name"_s).toString(); },
           [](const QString &a, const QString &b) {
               return VKTAdditions::vkt_localizedStandardCaseInsensitiveCompare(a, b) < 0;
           });
}

QList<VKTEntity *> VKTEntityTableInspector::rowEntities() const
{
    // Entities that are gone are left out, so positions in the result need not be row numbers. If
    // the second of three rows is gone, the third row's entity stands at index 1 here but at row 2
    // in the table; entityAtRow() is the one to use with row numbers.
    QList<VKTEntity *> entities;
    entities.reserve(m_rows.size());
    for (const Platform::WeakRef<VKTEntity> &row : m_rows) {
        if (VKTEntity *entity = row.get())
            entities.append(entity);
    }
    return entities;
}

VKTEntity *VKTEntityTableInspector::entityAtRow(qint64 row) const
{
    // Takes any number, including the -1 that stands for no row, and gives null for a row out of
    // range as well as for one whose entity no longer exists. Callers therefore test the result
    // and not the row.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).get() : nullptr;
}

QList<VKTEntity *> VKTEntityTableInspector::selectedEntities() const
{
    QList<VKTEntity *> entities;
    if (!m_tableView)
        return entities;
    for (const qint64 row : tableIndexesOf(m_tableView->selectedRowIndexes())) {
        if (VKTEntity *entity = entityAtRow(row))
            entities.append(entity);
    }
    return entities;
}

QList<VKTEntity *> VKTEntityTableInspector::selectedEntitiesForContextMenu() const
{
    if (!m_tableView)
        return {};
    // The row remembered for an open context menu goes before the table's own clicked row; -1 in
    // m_contextRow means that no menu has set one.
    const qint64 clicked = m_contextRow >= 0 ? m_contextRow : m_tableView->clickedRow();
    if (clicked < 0)
        return {};
    // A click inside the selection stands for the whole selection, a click outside it for that row
    // alone. With rows 1 to 3 selected, clicking row 2 gives three entities and clicking row 5
    // gives one, and the selection itself stays as it is.
    if (m_tableView->isRowSelected(clicked))
        return selectedEntities();
    VKTEntity *entity = entityAtRow(clicked);
    return entity ? QList<VKTEntity *> { entity } : QList<VKTEntity *>();
}

Platform::Rect
VKTEntityTableInspector::visibleCellRectOfEntities(const QList<VKTEntity *> &entities) const
{
    // A null rectangle is the answer for everything that cannot be pointed at: no entity or
    // several, a table not on screen, or a row that is not listed or is scrolled away.
    if (entities.size() != 1 || !m_tableView || !m_tableView->window() || !m_tableView->isVisible()
        || m_tableView->numberOfColumns() == 0)
        return Platform::Rect::null();
    const qint64 row = m_rows.indexOf(Platform::WeakRef<VKTEntity>(entities.first()));
    if (row < 0 || row >= m_tableView->numberOfRows())
        return Platform::Rect::null();
    const Platform::Rect cell
        = m_tableView->rectOfRow(row).intersected(m_tableView->rectOfColumn(0));
    // Clipped to the part in sight, so that a popover points at what the user sees. A cell from y
    // 40 to 60 in a table scrolled to y 50 gives 50 to 60, which is then converted to viewport
    // coordinates.
    const Platform::Rect shown = cell.intersected(m_tableView->visibleRect());
    if (shown.isNull() || shown.isEmpty())
        return Platform::Rect::null();
    return Platform::Rect(m_tableView->convertRectToViewport(shown));
}

QWidget *
VKTEntityTableInspector::anchorViewForPopoverForEntities(const QList<VKTEntity *> &entities)
{
    // The cells are painted on the table's viewport: it stands for the cell of a row in sight,
    // with the cell's rectangle (anchorRectForPopoverForEntities()).
    if (!visibleCellRectOfEntities(entities).isNull())
        return m_tableView->viewport();
    return view();
}

Platform::Rect
VKTEntityTableInspector::anchorRectForPopoverForEntities(const QList<VKTEntity *> &entities,
                                                         QWidget *anchor)
{
    // The cell's rectangle is in viewport coordinates and fits no other anchor. For any other
    // widget, or when the row has left the visible area since the anchor was chosen, the base
    // class answers.
    if (m_tableView && anchor == m_tableView->viewport()) {
        const Platform::Rect cell = visibleCellRectOfEntities(entities);
        if (!cell.isNull())
            return cell;
    }
    return VKTLinkedEntityInspector::anchorRectForPopoverForEntities(entities, anchor);
}

void VKTEntityTableInspector::copy(QObject *)
{
    const QList<VKTEntity *> entities = selectedEntities();
    // The test comes before clearContents(), so copying with nothing selected beeps and leaves the
    // general pasteboard as it was.
    if (entities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(entities, pasteboard);
}

bool VKTEntityTableInspector::handleKey(int key, const QString &text)
{
    QString selector;
    // Maps the key to an action selector: forward Delete, for instance, becomes 0xF728 and then
    // "deleteForward:". Any other key returns false, and PaneTableView then handles it itself.
    switch (commandCharacter(key, text)) {
    case 3:
    case 13:
        selector = u"insertNewline:"_s;
        break;
    case 8:
    case 127:
        selector = u"deleteBackward:"_s;
        break;
    case 0xF728:
        selector = u"deleteForward:"_s;
        break;
    default:
        return false;
    }
    Platform::Application::shared().sendActionFromEvent(selector, this, m_tableView.data());
    // True means that the key belongs to the pane, even if its action did nothing; the result of
    // sending is not looked at.
    return true;
}

bool VKTEntityTableInspector::writeRowsToPasteboard(const Platform::IndexSet &rows,
                                                    Platform::Pasteboard *pasteboard)
{
    QList<VKTEntity *> entities;
    for (const qint64 row : tableIndexesOf(rows)) {
        if (VKTEntity *entity = entityAtRow(row))
            entities.append(entity);
    }
    // Checked before the pasteboard is cleared, so a refused drag leaves its contents untouched.
    if (entities.isEmpty() || !pasteboard)
        return false;
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(entities, pasteboard);
    return true;
}

namespace {

VKTDropPasteboard tableDropPasteboardOf(const Platform::Pasteboard *pasteboard)
{
    // Both validateDrop() and acceptDrop() read the pasteboard through here, so the answer while
    // hovering and the drop itself rest on the same data. A null pasteboard gives an empty record.
    VKTDropPasteboard drop;
    if (!pasteboard)
        return drop;
    // Unreadable data reads as no reference (the archive readers trust nothing).
    VKTManagedObjectPasteboardSupport::unarchivedURIs(
        pasteboard->dataForType(VKTPasteboardTypeManagedObjects), drop.managedObjects);
    VKTManagedObjectPasteboardSupport::unarchivedURIs(
        pasteboard->dataForType(VKTPasteboardTypeDragSourceManagedObjects),
        drop.dragSourceManagedObjects);
    VKTManagedObjectPasteboardSupport::unarchivedURIs(
        pasteboard->dataForType(VKTPasteboardTypeDragSourceLink), drop.dragSourceLink);
    return drop;
}

} // namespace

Platform::DragOperation VKTEntityTableInspector::validateDrop(Platform::Pasteboard *pasteboard,
                                                              qint64 row, bool above)
{
    // Runs for every movement of a drag over the table and must change nothing. Only a drop onto
    // an entity is possible; between rows the answer is none, before the context is even needed.
    VKTEntity *entity = entityAtRow(row);
    if (above || !entity)
        return Platform::DragOperationNone;
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context
        = controller ? controller->managedObjectContext() : nullptr;
    TAVREL_SOFT_ASSERT_MSG(context != nullptr, u"Missing managed object context"_s,
                           return Platform::DragOperationNone);
    return Platform::DragOperation(VKTDropAction::dragOperationWithDestinationEntity(
        entity, tableDropPasteboardOf(pasteboard), *context));
}

bool VKTEntityTableInspector::acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool above,
                                         const Platform::Point &locationInWindow)
{
    // Tested again although validateDrop() has done so, because the row's entity may have vanished
    // between the last movement and the drop.
    VKTEntity *entity = entityAtRow(row);
    if (above || !entity)
        return false;
    Platform::Point point = locationInWindow;
    if (QWidget *paneView = view()) {
        if (auto *window = dynamic_cast<Platform::Window *>(paneView->window()))
            point = VKTAdditions::vkt_convertPointToScreen(*window, locationInWindow);
    }
    const auto action = std::make_shared<VKTDropAction>(entity, tableDropPasteboardOf(pasteboard),
                                                        QPointF(point.x, point.y));
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action);
    // The drop counts as accepted only when the action ran to completion; no result, or one that
    // has not completed, reports a refused drop to the drag source.
    return result && result->hasCompleted();
}

void VKTEntityTableInspector::menuNeedsUpdate(Platform::Menu *menu)
{
    if (!menu)
        return;
    // Cleared before any of the early returns, so that a menu without items for the new row cannot
    // show those of the row clicked before.
    menu->clear();
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed
        = controller ? VKTWindowedProjectController::from(controller.get()) : nullptr;
    // Without a (windowed) project controller the menu stays empty.
    if (!windowed || controller->isClosed())
        return;
    const QList<Platform::Object *> objects = contextMenuObjects();
    if (objects.isEmpty())
        return;
    const QList<Platform::MenuItem *> items
        = windowed->contextMenuItemsForEntities(objects, TableContextMenuContext, this);
    if (items.isEmpty())
        return;
    // Added only after items are known to exist, so the menu never consists of a lone separator.
    if (separatesMenuItems())
        menu->addSeparatorItem();
    for (Platform::MenuItem *item : items)
        menu->addItem(item);
}

Platform::Menu *VKTEntityTableInspector::menuForClickedRow(qint64 row)
{
    // The row must be set before the menu is filled, because selectedEntitiesForContextMenu()
    // reads it.
    m_contextRow = row;
    menuNeedsUpdate(m_menu);
    return m_menu.data();
}

bool VKTEntityTableInspector::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // A yes from the base class is final, a no is not: the pane's row actions are then allowed as
    // long as at least one row is selected.
    if (VKTLinkedEntityInspector::validateUserInterfaceItem(item))
        return true;
    if (rowActions().contains(item.action()))
        return m_tableView && m_tableView->numberOfSelectedRows() > 0;
    return false;
}

qint64 VKTEntityTableInspector::numberOfRowsInTableView(Platform::TableView *)
{
    // Rows whose entity is gone still count until the next pass. Table rows and m_rows must match
    // one to one, or every row after a gap would show and act on the wrong entity.
    return m_rows.size();
}

QVariant VKTEntityTableInspector::objectValueForTableColumn(Platform::TableView *,
                                                            Platform::TableColumn *, qint64 row)
{
    VKTEntity *entity = entityAtRow(row);
    return entity ? VKTEntityView::titleForEntity(entity) : QString();
}

void VKTEntityTableInspector::willDisplayCell(Platform::TableView *, Platform::TextFieldCell *cell,
                                              Platform::TableColumn *, qint64 row)
{
    auto *compact = dynamic_cast<VKTCompactEntityTableCellView *>(cell);
    if (!compact)
        return;
    // The cell object is shared by all rows, so every value is set each time, with blanks for an
    // entity that is gone. Leaving one out would show the icon, colour or number of the row drawn
    // before. The text colours are updated last, once the new values are in place.
    VKTEntity *entity = entityAtRow(row);
    compact->setIconImage(entity ? VKTEntityView::iconImageOfEntity(entity) : QImage());
    compact->setColor(entity ? VKTEntityView::NSColorOfEntity(entity) : QColor());
    compact->setNumberObject(entity ? VKTEntityView::numberOfEntity(entity) : QVariant());
    compact->setAdHoc(entity && VKTEntityView::entityIsAdHocNetwork(entity));
    compact->setNameString(entity ? VKTEntityView::titleForEntity(entity) : QString());
    compact->updateTextColors();
}

Platform::TableRowView *VKTEntityTableInspector::rowViewForRow(Platform::TableView *, qint64)
{
    // The same row view serves every row. It stays owned by the pane, and the table must not
    // delete it.
    return m_rowView.get();
}

void VKTEntityTableInspector::selectEntities(const QList<VKTEntity *> &entities)
{
    if (!m_tableView)
        return;
    Platform::IndexSet rows;
    if (!entities.isEmpty()) {
        // One look-up per entity: a busy code's pane may have every one of 10,000 rows selected.
        QHash<const void *, qint64> rowOfEntity;
        rowOfEntity.reserve(m_rows.size());
        for (qint64 row = 0; row < m_rows.size(); ++row) {
            // If an entity is listed twice, the later row replaces the earlier one in the table of
            // rows, and only that later row gets selected.
            if (VKTEntity *entity = m_rows.at(row).get())
                rowOfEntity.insert(entity, row);
        }
        for (VKTEntity *entity : entities) {
            const auto found = rowOfEntity.constFind(entity);
            // An entity that is no longer listed is passed over, which is how updateView() drops
            // vanished rows from the selection.
            if (found != rowOfEntity.constEnd())
                rows.addIndex(found.value());
        }
    }
    // The new rows replace the selection instead of extending it, so an empty list of entities
    // deselects everything.
    m_tableView->selectRowIndexes(rows, false);
}

void VKTEntityTableInspector::updateView()
{
    if (!isViewLoaded() || !m_tableView)
        return;
    ++m_updateViews;
    // Read before m_rows is replaced, since selected row numbers have meaning only against the old
    // list. Remembering entities lets the selection follow them: one that moves from row 2 to row
    // 5 is selected at row 5 afterwards.
    const QList<VKTEntity *> selected = selectedEntities();
    QList<VKTEntity *> rows;
    try {
        rows = collectRows();
    } catch (const Platform::InternalInconsistency &exception) {
        // The pass runs from the run loop: a refused read shows no rows and goes no further.
        Platform::softAssertionFailed(__FILE__, __LINE__, QString::fromUtf8(exception.what()));
    }
    // The rows are held weakly, so listing an entity does not keep it alive. The table is reloaded
    // after the whole list is in place, because it asks for its count and values from m_rows.
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (VKTEntity *entity : rows)
        m_rows.append(Platform::WeakRef<VKTEntity>(entity));
    const double width = viewWidth();
    m_tableView->reloadData();
    // Marks the layout as the pane's own doing. Each way out below has to reset the mark.
    setUpdatingView(true);
    // An empty pane gets the height 0 and leaves here, because layoutTable() needs at least one
    // row: with none, its last row would be -1.
    if (m_rows.isEmpty()) {
        finishLayout(width, 0);
        setUpdatingView(false);
        return;
    }
    if (showsTitleInLabel()) {
        if (auto *label = qobject_cast<QLabel *>(m_titleLabel.data())) {
            if (label->text() != m_title)
                label->setText(m_title);
        }
    }
    finishLayout(width, layoutTable(width));
    setUpdatingView(false);
    // Comes last, when the table has its new rows and the layout is finished.
    selectEntities(selected);
}

double VKTEntityTableInspector::layoutTable(double width)
{
    // Places everything from top to bottom and returns the height used. If the title ends at y 24,
    // the upper line is at 24 and the table starts at 25; a table 60 high ends at 85, the lower
    // line takes 85, and the separator's layout starts at 94.
    double y = layoutTitle(m_titleLabel, width);
    setFrameIfChanged(m_topBorderSeparator, Platform::Rect(0, y, width, 1));
    const double top = y + 1;
    const qint64 rows = m_tableView->numberOfRows();
    // The table grows with its rows up to MaximumVisibleRows and scrolls beyond that. Its height
    // is the lower edge of the last row to be shown: with three rows and a larger maximum, that is
    // the row with index 2.
    const qint64 last = std::min(rows, MaximumVisibleRows) - 1;
    const Platform::Rect lastRect = m_tableView->rectOfRow(last);
    const double height = lastRect.origin.y + lastRect.size.height;
    m_tableView->setVerticalScrollBarPolicy(rows > MaximumVisibleRows ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
    setFrameIfChanged(m_backgroundView, Platform::Rect(0, top, width, height));
    if (m_backgroundView)
        setFrameIfChanged(m_tableView, Platform::Rect(0, 0, width, height));
    if (Platform::TableColumn *column
        = m_tableView->tableColumnWithIdentifier(TableCellIdentifier)) {
        // Read only after the scroll bar policy and the frame are set, since a scroll bar that is
        // always on narrows the viewport and the column must not reach beneath it.
        const double columnWidth = m_tableView->viewport()->width();
        // A viewport without width, as before a proper layout, leaves the column alone, and an
        // unchanged width is not set again.
        if (columnWidth > 0 && column->width() != columnWidth)
            column->setWidth(columnWidth);
    }
    const double bottom = top + height;
    setFrameIfChanged(m_bottomBorderSeparator, Platform::Rect(0, bottom, width, 1));
    // One point for the line itself and eight of space before the separator.
    y = bottom + 1 + 8;
    return layoutSeparator(m_separator, y, width);
}
