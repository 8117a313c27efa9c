/*
 * Handles what the user does in an entity list: selecting, scrolling, clicking, typing, copying,
 * dragging out and dropping in. installInteraction ties the table's double click, actions, event
 * filters and drop destination to the methods below, so the table has to exist first. An entity
 * can have several rows, one in each group it is in; rows are therefore turned into entities
 * through entityAtRow and indexPathForRow, and repeats are removed. While a drag moves, the drop
 * destination finds the row and asks validateDrop; on release it asks acceptDrop. Work that waits
 * for loading or for the end of a drop holds the list by a weak pointer, since the list may be
 * gone by then.
 */
#include "EntityListsUI/VKTEntitiesArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTReportNode.h"
#include "EntityListsUI/VKTCheckedColumnController.h"
#include "EntityListsUI/VKTCheckedEntityTableCellView.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "EntityListsUI/VKTEntitiesAreaDropDestination.h"
#include "EntityListsUI/VKTEntitiesDropSupport.h"
#include "Interface/NSIndexPath+VKTAdditions.h"
#include "InterfaceUI/Controls/NSWorkspace+VKTAdditions.h"
#include "InterfaceUI/NSError+VKTErrorPresentation.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Tables/NSTableView+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/KeyCommands.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// One maker is shared by all lists. It is returned by reference so that setCommentPopoverMaker can
// assign to it, and it is empty until then, which is why editComment and validateUserInterfaceItem
// test it.
VKTEntitiesArea::CommentPopoverMaker &entitiesCommentPopoverMaker()
{
    static VKTEntitiesArea::CommentPopoverMaker maker;
    return maker;
}

// The one selected entity, when it takes comments.
VKTEntity *commentableEntityForPopover(const QList<VKTEntity *> &selected)
{
    // The size test comes first, so constFirst is never reached with an empty selection.
    if (selected.size() != 1 || !selected.constFirst()->hasCommentsRelationship())
        return nullptr;
    return selected.constFirst();
}

} // namespace

namespace {

// These two entity types steer the drops: a list of the first takes files whatever the row, a list
// of the second also takes entities dropped between its rows.
constexpr VKTEntityType interactionDocumentType = 3;
constexpr VKTEntityType interactionGroupType = 11;
// In this mode Space and double clicks flip check marks; in the next one the list keeps every key
// that has text from the table.
constexpr VKTEntitiesAreaViewMode checkedMode = 2;
constexpr VKTEntitiesAreaViewMode previewMode = 3;

// Drops nulls and repeats and keeps the first occurrence, so { A, null, B, A } becomes { A, B }.
// The set only answers whether an entity was seen; the order comes from the list.
QList<VKTEntity *> uniqueEntities(const QList<VKTEntity *> &entities)
{
    QList<VKTEntity *> kept;
    QSet<VKTEntity *> seen;
    for (VKTEntity *entity : entities) {
        if (entity && !seen.contains(entity)) {
            seen.insert(entity);
            kept.append(entity);
        }
    }
    return kept;
}

// Expands only the current user's home: "~" alone or a leading "~/". A path such as "~name/x"
// comes back unchanged. mid(1) keeps the slash, so with the home "/home/u" the path "~/Docs"
// becomes "/home/u/Docs".
QString expandedTilde(const QString &path)
{
    if (path == u"~"_s)
        return QDir::homePath();
    if (path.startsWith(u"~/"_s))
        return QDir::homePath() + path.mid(1);
    return path;
}

// The dragged entities when every one is of \a memberType (a drop between the rows of a group
// list); else none.
QList<VKTEntity *> droppedGroupMembers(Platform::Pasteboard *pasteboard,
                                       Platform::ManagedObjectContext *context,
                                       VKTEntityType memberType)
{
    const QList<VKTEntity *> entities
        = VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(pasteboard, context);
    // One entity of another type refuses the whole drop instead of being filtered out. Callers
    // read an empty result as "nothing to drop", whether the pasteboard held no entities or the
    // wrong ones.
    for (VKTEntity *entity : entities) {
        if (entity->entityType() != memberType)
            return {};
    }
    return entities;
}

// Runs \a action on \a area after the drop has returned; then \a completed, when the action
// completed. Nothing runs once the list has gone.
void performAfterTheDrop(VKTEntitiesArea *area, const VKTActionPtr &action,
                         std::function<void(VKTEntitiesArea *)> completed)
{
    QPointer<VKTEntitiesArea> weak(area);
    VKTEntitiesDropSupport::performAfterTheDrop(area, area->projectController(), action,
                                                [weak, completed] {
                                                    // The list is tested again here because the action
                                                    // ran in between. The follow-up may be empty:
                                                    // acceptDrop passes none for a drop on a row.
                                                    if (weak && completed)
                                                        completed(weak);
                                                });
}

} // namespace

// --- Selection ----------------------------------------------------------------------------

Platform::IndexSet
VKTEntitiesArea::selectionIndexesForProposedSelection(Platform::TableView *tableView,
                                                      const Platform::IndexSet &proposedRows)
{
    Platform::IndexSet proposed = withoutGroupRows(tableView, proposedRows);
    // The selection from before the proposal tells a newly chosen row from a kept one. Both passes
    // below work on that difference, so that either all rows of an entity are selected or none.
    const Platform::IndexSet current = tableView->selectedRowIndexesBeforeProposal();
    // Deselecting one row of an entity deselects all its rows.
    QList<VKTEntity *> deselected;
    // With A on rows 2 and 7, both selected, a proposal that lacks row 7 makes A deselected, and
    // row 2 is taken out as well.
    current.enumerateIndexes([&](qint64 row, bool *) {
        if (!proposed.containsIndex(row))
            if (VKTEntity *entity = entityAtRow(row))
                deselected.append(entity);
    });
    proposed.removeIndexes(rowsForEntities(uniqueEntities(deselected)));
    // Selecting one row of an entity selects all its rows; rows without an entity go.
    QList<VKTEntity *> selected;
    // Gathered here and removed after the loop, so that the set is not changed while it is being
    // enumerated.
    Platform::IndexSet withoutEntity;
    proposed.enumerateIndexes([&](qint64 row, bool *) {
        // Rows that were selected before have passed this check already; only additions are looked
        // at.
        if (current.containsIndex(row))
            return;
        if (VKTEntity *entity = entityAtRow(row); entity && indexPathForRow(row))
            selected.append(entity);
        else
            withoutEntity.addIndex(row);
    });
    proposed.removeIndexes(withoutEntity);
    // If row 4 is added and its entity is also on row 9, the result holds both 4 and 9.
    proposed.addIndexes(rowsForEntities(uniqueEntities(selected)));
    return proposed;
}

// Walks the fetched objects instead of the set, because a QSet has no dependable order. Entities
// that are no longer fetched drop out of the result. toggleCheckedEntities needs the fixed order
// to compare its result with the present list.
QList<VKTEntity *> VKTEntitiesArea::entitiesInListOrder(const QSet<VKTEntity *> &entities) const
{
    QList<VKTEntity *> ordered;
    if (!m_entitiesController || entities.isEmpty())
        return ordered;
    for (Platform::ManagedObject *object : m_entitiesController->fetchedObjects()) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        if (entity && entities.contains(entity))
            ordered.append(entity);
    }
    return ordered;
}

// The clicked row decides what the menu is about. With rows 1 to 3 selected, a click on row 2
// gives the entities of all three, a click on row 6 only that of row 6; the selection itself stays
// as it is.
QList<VKTEntity *> VKTEntitiesArea::selectedEntitiesForContextMenu() const
{
    if (!m_tableView)
        return {};
    // The table's own clicked row wins. The row stored by menuForContextMenuAt stands in when the
    // table reports none.
    const qint64 clicked
        = m_tableView->clickedRow() >= 0 ? m_tableView->clickedRow() : m_contextMenuRow;
    if (clicked < 0)
        return {};
    const Platform::IndexSet rows = m_tableView->isRowSelected(clicked)
        ? m_tableView->selectedRowIndexes()
        : Platform::IndexSet(clicked);
    QList<VKTEntity *> entities;
    rows.enumerateIndexes([&](qint64 row, bool *) {
        if (VKTEntity *entity = entityAtRow(row))
            entities.append(entity);
    });
    return uniqueEntities(entities);
}

// Tries the clicked row, then the row of the context menu, then the selected row if it is the only
// one. With several rows selected and nothing clicked there is no single row to point at, hence
// -1.
qint64 VKTEntitiesArea::rowForPopOver() const
{
    if (!m_tableView)
        return -1;
    if (m_tableView->clickedRow() >= 0)
        return m_tableView->clickedRow();
    if (m_contextMenuRow >= 0)
        return m_contextMenuRow;
    return m_tableView->numberOfSelectedRows() == 1 ? m_tableView->selectedRow() : -1;
}

VKTEntity *VKTEntitiesArea::entityForPopOver() const
{
    const qint64 row = rowForPopOver();
    // A row without an index path, such as a group's heading, gives null even if entityAtRow
    // answers for it.
    return row >= 0 && indexPathForRow(row) ? entityAtRow(row) : nullptr;
}

// --- Columns ------------------------------------------------------------------------------

QStringList VKTEntitiesArea::columns() const
{
    QStringList identifiers;
    if (m_tableView) {
        for (Platform::TableColumn *column : m_tableView->tableColumns())
            identifiers.append(column->identifier());
    }
    return identifiers;
}

// The name is read from the header's tool tip, not from its title. An unknown identifier or a
// missing table gives an empty string.
QString VKTEntitiesArea::nameOfColumn(const QString &identifier) const
{
    Platform::TableColumn *column
        = m_tableView ? m_tableView->tableColumnWithIdentifier(identifier) : nullptr;
    return column ? column->headerToolTip() : QString();
}

void VKTEntitiesArea::toggleTableColumn(Platform::TableColumn *column)
{
    if (!column)
        return;
    column->setHidden(!column->isHidden());
    markRestorableStateInvalid();
}

void VKTEntitiesArea::startEditingOfColumn(const QString &identifier)
{
    // Row and column are looked up inside the callback, not before it: loading can change the
    // rows, and an index taken earlier could then point at another entity.
    QPointer<VKTEntitiesArea> weak(this);
    performAfterLoading([weak, identifier] {
        if (!weak || !weak->m_tableView)
            return;
        Platform::TableView *table = weak->m_tableView;
        const qint64 column = table->columnWithIdentifier(identifier);
        // With several rows selected, the first one is edited. Callers select the entity before
        // they call this, as acceptDrop does for a new group.
        const qint64 row = table->selectedRowIndexes().firstIndex();
        if (column < 0 || row == Platform::NotFound)
            return;
        table->editColumn(column, row, true);
    });
}

QList<Platform::SortDescriptor> VKTEntitiesArea::sortDescriptors() const
{
    if (!m_entitiesController)
        return {};
    // Flattens "no descriptors set" into an empty list, so callers cannot tell the two apart.
    return m_entitiesController->sortDescriptors().value_or(QList<Platform::SortDescriptor>());
}

// --- Scrolling and focus ------------------------------------------------------------------

void VKTEntitiesArea::scrollToEntity(VKTEntity *entity)
{
    if (entity)
        scrollToEntities({ entity });
}

// Also takes the keyboard focus; scrollEntitiesToVisible is the variant that leaves the focus
// where it is.
void VKTEntitiesArea::scrollToEntities(const QList<VKTEntity *> &entities)
{
    scrollToEntitiesTakingFocus(entities, true);
}

void VKTEntitiesArea::scrollEntitiesToVisible(const QList<VKTEntity *> &entities)
{
    scrollToEntitiesTakingFocus(entities, false);
}

void VKTEntitiesArea::scrollToEntitiesTakingFocus(const QList<VKTEntity *> &entities,
                                                  bool takeFocus)
{
    if (entities.isEmpty())
        return;
    QPointer<VKTEntitiesArea> weak(this);
    performAfterLoading([weak, entities, takeFocus] {
        if (!weak || !weak->m_tableView)
            return;
        // Each entity is scrolled to in turn, so when they do not all fit, the later ones in the
        // list end up visible. Only an entity's first row counts, and entities without a row are
        // passed over.
        for (VKTEntity *entity : entities) {
            const qint64 row = weak->rowsForEntities({ entity }).firstIndex();
            if (row != Platform::NotFound)
                weak->m_tableView->scrollRowToVisible(row);
        }
        // The focus is taken even if none of the entities had a row.
        if (takeFocus)
            weak->makeFirstResponder();
    });
}

void VKTEntitiesArea::makeFirstResponder()
{
    if (!m_tableView)
        return;
    // The cast gives null when the table sits in some other kind of top-level widget; plain Qt
    // focus is used then.
    if (auto *window = qobject_cast<Platform::Window *>(m_tableView->window()))
        window->makeFirstResponder(m_tableView);
    else
        m_tableView->setFocus(Qt::OtherFocusReason);
}

// --- Context menu -------------------------------------------------------------------------

void VKTEntitiesArea::setContextMenu(Platform::Menu *menu)
{
    view(); // the table exists from here on
    // A menu set here is shown in place of the one built from the clicked entities. Null brings
    // the built one back.
    m_contextMenu = menu;
}

Platform::Menu *VKTEntitiesArea::menuForContextMenuAt(const QPoint &viewportPosition)
{
    if (!m_tableView)
        return nullptr;
    const qint64 row
        = m_tableView->rowAtPoint(m_tableView->convertPointFromViewport(QPointF(viewportPosition)));
    // Has to be stored before selectedEntitiesForContextMenu is called below, which falls back on
    // it when the table has no clicked row.
    m_contextMenuRow = row;
    Platform::Menu *menu = m_contextMenu;
    if (!menu) {
        auto *controller = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
        const QList<VKTEntity *> entities = selectedEntitiesForContextMenu();
        if (!controller || entities.isEmpty()) {
            // No menu will be shown, so no hide signal will clear the row. If it stayed,
            // rowForPopOver would go on answering with it.
            m_contextMenuRow = -1;
            return nullptr;
        }
        QList<Platform::Object *> objects;
        for (VKTEntity *entity : entities)
            objects.append(entity);
        const QList<Platform::MenuItem *> items
            = controller->contextMenuItemsForEntities(objects, m_contextMenuContext, this);
        if (items.isEmpty()) {
            m_contextMenuRow = -1;
            return nullptr;
        }
        // A new menu is built for each request, because its items depend on the entities clicked
        // this time.
        auto *built = new Platform::Menu();
        for (Platform::MenuItem *item : items)
            built->addItem(item);
        menu = built;
    }
    // The clicked row stays until the chosen item's action has run.
    QPointer<VKTEntitiesArea> weak(this);
    // A menu given to setContextMenu is shown again and again. The single-shot connection keeps
    // the resets from piling up, one more for each showing.
    QObject::connect(
        menu, &QMenu::aboutToHide, this,
        [weak] {
            // QMenu announces that it hides before it triggers the chosen action. The zero timer
            // puts the reset behind that action in the event loop, so the action still finds its
            // row.
            QTimer::singleShot(0, weak, [weak] {
                if (weak)
                    weak->m_contextMenuRow = -1;
            });
        },
        Qt::SingleShotConnection);
    return menu;
}

// --- Double clicks, keys, copy ------------------------------------------------------------

void VKTEntitiesArea::doubleClickTableRow()
{
    if (!m_tableView)
        return;
    const qint64 row = m_tableView->clickedRow();
    // A double click below the last row has no clicked row; the upper bound guards the lookups
    // that follow.
    if (row < 0 || row >= m_rows->rowCount()) {
        Platform::Application::shared().beep();
        return;
    }
    if (VKTEntity *entity = entityAtRow(row); entity && indexPathForRow(row)) {
        // The check mark is flipped before the delegate is told, so the delegate sees the new
        // state. In this mode a double click does both.
        if (m_viewMode == checkedMode)
            toggleCheckedEntities(entity, false);
        if (m_delegate)
            m_delegate->didDoubleClickEntity(this, entity);
        return;
    }
    // From here on the row is not an entity's but may be a group's heading. It opens the group's
    // entity; a group made from a string, or one without a value, has nothing to open and beeps.
    const std::optional<VKTFetchedResultsGroup> group = groupForRow(row);
    auto *groupEntity = group ? Platform::objectCast<VKTEntity>(group->object()) : nullptr;
    auto *controller = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
    if (!groupEntity || !controller) {
        Platform::Application::shared().beep();
        return;
    }
    controller->openEntities({ groupEntity }, true);
}

// Opens the group's entity as a double click on its heading does, but stays silent when there is
// none.
void VKTEntitiesArea::selectGroup(qint64 row)
{
    const std::optional<VKTFetchedResultsGroup> group = groupForRow(row);
    auto *groupEntity = group ? Platform::objectCast<VKTEntity>(group->object()) : nullptr;
    if (auto *controller = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
        groupEntity && controller)
        controller->openEntities({ groupEntity }, true);
}

namespace {

// The node of a group: its entity, or its title when the list is grouped by a string; neither
// for the group of entities without a value.
VKTReportNode reportNodeForGroup(const VKTFetchedResultsGroup &group)
{
    VKTReportNode node;
    const QVariant object = group.object();
    // This is the group of entities without a value; the empty node still lets the report list its
    // members.
    if (!object.isValid() || object.isNull())
        return node;
    if (auto *entity = Platform::objectCast<VKTEntity>(object))
        node.setEntity(entity);
    else if (object.metaType() == QMetaType::fromType<QString>())
        node.setTitle(object.toString());
    else
        TAVREL_SOFT_ASSERT_MSG(
            false,
            u"Unsupported case: %1 %2"_s.arg(QString::fromUtf8(object.metaType().name()),
                                             object.toString()), );
    return node;
}

} // namespace

// Ungrouped, the result is a flat list of entities; grouped, it has one node for each group with
// the entities as children. Take group X with A and B, and group Y with B: the whole list gives
// X(A, B) and Y(B), and with only B selected it gives X(B) and Y(B).
QList<VKTReportNode> VKTEntitiesArea::reportNodes(bool selectedOnly) const
{
    QList<VKTReportNode> nodes;
    if (m_grouping == 0) {
        for (VKTEntity *entity : selectedOnly ? m_selectedEntities : m_entities)
            nodes.append(VKTReportNode(entity));
        return nodes;
    }
    if (!m_entitiesController)
        return nodes;
    const QList<VKTFetchedResultsGroup> &groups = m_entitiesController->groups();
    const auto entityAt = [this](const VKTIndexPath &path) {
        return dynamic_cast<VKTEntity *>(m_entitiesController->objectAtIndexPath(path));
    };
    if (selectedOnly) {
        // Every row of a selected entity is selected, one in each group it is in.
        qint64 currentGroup = -1;
        for (const VKTIndexPath &path : indexPathsForRows(rowsForEntities(m_selectedEntities))) {
            const qint64 group = VKTAdditions::group(path);
            // A new node begins whenever the group number changes. This needs the paths to arrive
            // group by group: a group met again later would get a second node.
            if (nodes.isEmpty() || group != currentGroup) {
                // value() gives a default group for an index out of range, where at() would fail.
                nodes.append(reportNodeForGroup(groups.value(group)));
                currentGroup = group;
            }
            if (VKTEntity *entity = entityAt(path))
                nodes.last().addChildNode(VKTReportNode(entity));
        }
        return nodes;
    }
    // Here a group without entities still gets a node, unlike in the selected-only branch, which
    // is led by the rows.
    for (qint64 group = 0; group < groups.size(); ++group) {
        VKTReportNode node = reportNodeForGroup(groups.at(group));
        const qint64 count = qint64(groups.at(group).numberOfObjects());
        for (qint64 item = 0; item < count; ++item) {
            if (VKTEntity *entity = entityAt(VKTAdditions::indexPathForItem(item, group)))
                node.addChildNode(VKTReportNode(entity));
        }
        nodes.append(node);
    }
    return nodes;
}

// Works out the new set of checked entities and hands it to setCheckedEntities. The space key acts
// on the selection and ignores clickedEntity; a click acts on clickedEntity, together with the
// selection if it is part of it.
void VKTEntitiesArea::toggleCheckedEntities(VKTEntity *clickedEntity, bool bySpaceKey)
{
    const QSet<VKTEntity *> selected(m_selectedEntities.cbegin(), m_selectedEntities.cend());
    QSet<VKTEntity *> checked(m_checkedEntities.cbegin(), m_checkedEntities.cend());
    if (bySpaceKey) {
        if (selected.isEmpty()) {
            Platform::Application::shared().beep();
            return;
        }
        // One checked entity in the selection is enough to clear them all. With A and B selected
        // and B and C checked, Space leaves C; pressed again, it gives A, B and C.
        if (checked.intersects(selected))
            checked.subtract(selected);
        else
            checked.unite(selected);
    } else if (clickedEntity) {
        // A clicked entity outside the selection is flipped alone.
        const QSet<VKTEntity *> flipping
            = selected.contains(clickedEntity) ? selected : QSet<VKTEntity *> { clickedEntity };
        // The state of the clicked entity decides for all, not that of the others. With A and B
        // selected and only B checked, a double click on A checks both.
        if (checked.contains(clickedEntity))
            checked.subtract(flipping);
        else
            checked.unite(flipping);
    }
    // Back in list order, the result can be compared with the present list, and setCheckedEntities
    // is spared when nothing changed. Checked entities that are not fetched fall out here.
    const QList<VKTEntity *> list = entitiesInListOrder(checked);
    if (list != m_checkedEntities)
        setCheckedEntities(list);
}

// True means the key is used up: the event filter in installInteraction then keeps it from the
// table.
bool VKTEntitiesArea::keyDown(QKeyEvent *event)
{
    // The keys are told by the key, as their characters without modifiers would tell them: the
    // text of Ctrl+C and Ctrl+M is the control character of Enter and Return.
    QString characters = event->text();
    // Forward Delete is a character key (U+F728) whatever text the window system gives it.
    if (characters.isEmpty() && event->key() == Qt::Key_Delete)
        characters = QChar(0xF728);
    // Keys with text end here, so they cannot start the table's type-select. Keys without text,
    // such as the arrows, go on to the table and still move the selection.
    if (m_viewMode == previewMode) {
        if (characters.isEmpty())
            return false;
        const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Return opens only the first of several selected entities. With nothing selected the key
        // does nothing, but it is still used up.
        if (opens && !m_selectedEntities.isEmpty() && m_delegate)
            m_delegate->didDoubleClickEntity(this, m_selectedEntities.front());
        return true;
    }
    if (m_viewMode == checkedMode && event->key() == Qt::Key_Space) {
        toggleCheckedEntities(nullptr, true);
        return true;
    }
    return false;
}

// Replaces the maker for all lists at once. An empty maker turns comment editing off.
void VKTEntitiesArea::setCommentPopoverMaker(CommentPopoverMaker maker)
{
    entitiesCommentPopoverMaker() = std::move(maker);
}

const VKTEntitiesArea::CommentPopoverMaker &VKTEntitiesArea::commentPopoverMaker()
{
    return entitiesCommentPopoverMaker();
}

void VKTEntitiesArea::editComment()
{
    VKTEntity *entity = commentableEntityForPopover(m_selectedEntities);
    const CommentPopoverMaker &maker = entitiesCommentPopoverMaker();
    // validateUserInterfaceItem disables the command on the same entity and maker conditions; the
    // beep answers calls that come without that check.
    if (!entity || !maker || !m_tableView) {
        Platform::Application::shared().beep();
        return;
    }
    // The popover is anchored to the view chosen for the table's current row state, or to the
    // whole table if there is none.
    QWidget *anchor = VKTAdditions::vkt_targetViewForPopOver(*m_tableView);
    if (!anchor)
        anchor = m_tableView;
    // A new popover replaces (and disposes of) the one shown before.
    m_popoverController = maker(entity, m_projectController);
    // The maker may return nothing, and then nothing is shown. The rectangle is in the anchor's
    // own coordinates and covers all of it.
    if (m_popoverController)
        m_popoverController->presentPopoverFromView(
            anchor, Platform::Rect(0, 0, anchor->width(), anchor->height()));
}

void VKTEntitiesArea::copy()
{
    if (m_selectedEntities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    // Cleared only after the selection is known to hold something, so a copy with nothing selected
    // leaves the earlier contents in place.
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(m_selectedEntities, pasteboard);
}

bool VKTEntitiesArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"toggleTableColumn:"_s) {
        // The column travels as a plain void pointer, which the static_cast cannot check. Whoever
        // builds the menu item has to store a Platform::TableColumn pointer converted to void*.
        auto *column
            = static_cast<Platform::TableColumn *>(item.representedObject().value<void *>());
        if (column)
            item.setState(column->isHidden() ? Platform::ControlState::Off
                                             : Platform::ControlState::On);
        return true;
    }
    // These conditions mirror the early exits of copy and editComment; a change in one belongs in
    // the other too.
    if (action == u"copy:"_s)
        return !m_selectedEntities.isEmpty();
    if (action == u"editComment:"_s)
        return commentableEntityForPopover(m_selectedEntities) && entitiesCommentPopoverMaker();
    return VKTArea::validateUserInterfaceItem(item);
}

// The color column answers with the color's name, a compact cell only where the point is on its
// suffix, and other columns with nothing. The point must be in table coordinates, because it is
// compared with a layout made in the cell's frame.
QString VKTEntitiesArea::toolTipForCell(Platform::TableColumn *column, qint64 row,
                                        const std::optional<Platform::Point> &point) const
{
    if (!column)
        return {};
    VKTEntity *entity = entityAtRow(row);
    if (!entity || !indexPathForRow(row))
        return {};
    if (column->identifier() == VKTTableColumnColor)
        return entity->valueForKeyPath(u"color.name"_s).toString();
    // The compact cell is painted, not a view per row: the table's cell prepared for the row,
    // laid out in the row's frame, tells whether the point is on the suffix.
    if (!point || !m_tableView
        || !dynamic_cast<VKTCompactEntityTableCellView *>(column->dataCell()))
        return {};
    const qint64 index = m_tableView->columnWithIdentifier(column->identifier());
    auto *compact = index < 0 ? nullptr
                              : dynamic_cast<VKTCompactEntityTableCellView *>(
                                  m_tableView->preparedCellAtColumn(index, row));
    if (!compact)
        return {};
    const VKTCompactEntityTableCellView::Layout layout
        = compact->resizeSubviews(m_tableView->frameOfCellAtColumn(index, row));
    if (layout.suffixTextField.isNull() || !layout.suffixTextField.contains(*point))
        return {};
    return compact->suffixTooltip();
}

// Each call creates new filters and a new drop target, so it belongs in the one-time set-up of the
// table. Callbacks hold the list weakly, since the table or the action handlers may still call
// after it has gone.
void VKTEntitiesArea::installInteraction()
{
    VKTTableView *table = m_tableView;
    if (!table)
        return;
    QPointer<VKTEntitiesArea> weak(this);
    table->setDoubleAction([weak](Platform::TableView *) {
        if (weak)
            weak->doubleClickTableRow();
    });
    // The names have to match those tested in validateUserInterfaceItem, or the command would be
    // handled here but validated elsewhere.
    addActionHandler(u"editComment:"_s, [weak](QObject *) {
        if (weak)
            weak->editComment();
    });
    addActionHandler(u"copy:"_s, [weak](QObject *) {
        if (weak)
            weak->copy();
    });
    Platform::Menu::setContextMenuProvider(table->viewport(), [weak](const QPoint &position) {
        return weak ? weak->menuForContextMenuAt(position) : nullptr;
    });
    // Keys the list handles itself. Backspace and Delete are the host's: they go on to the
    // window, which sends their commands along the chain (a beep when nobody takes them),
    // instead of ending in the table's type-select.
    struct KeyFilter : QObject
    {
        QPointer<VKTEntitiesArea> area;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress || !area)
                return false;
            auto *key = static_cast<QKeyEvent *>(event);
            // The list's own keys come first; the delete commands are looked at only if keyDown
            // lets the key pass.
            if (area->keyDown(key))
                return true;
            const QString selector = Platform::commandSelectorForKey(*key);
            if (selector == u"deleteBackward:"_s || selector == u"deleteForward:"_s) {
                // The two steps work together: returning true keeps the event from the table, and
                // ignoring it makes Qt offer it to the parent widget next.
                key->ignore();
                return true;
            }
            return false;
        }
    };
    auto *filter = new KeyFilter;
    // The table owns the filter, which can thus outlive the list; hence the weak pointer in it.
    filter->setParent(table);
    filter->area = this;
    table->installEventFilter(filter);
    // Cell tool tips, asked of the list where the pointer rests.
    struct ToolTipFilter : QObject
    {
        QPointer<VKTEntitiesArea> area;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::ToolTip || !area || !area->tableView())
                return false;
            auto *help = static_cast<QHelpEvent *>(event);
            Platform::TableView *table = area->tableView();
            // The filter sits on the viewport, so the event's position is in viewport coordinates
            // and is converted before rows and columns are looked up.
            const Platform::Point point = table->convertPointFromViewport(QPointF(help->pos()));
            const qint64 row = table->rowAtPoint(point);
            const qint64 column = table->columnAtPoint(point);
            // Both numbers are -1 off the cells, so they are tested before the column list is
            // indexed.
            const QString tip = row >= 0 && column >= 0
                ? area->toolTipForCell(table->tableColumnList()[size_t(column)].get(), row, point)
                : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, table->viewport());
            return true;
        }
    };
    auto *tips = new ToolTipFilter;
    tips->setParent(table->viewport());
    tips->area = this;
    // Help events arrive at the viewport, key events at the table; that is why the two filters are
    // installed on different objects.
    table->viewport()->installEventFilter(tips);

    // The list owns the destination. The drop target below gets only a raw pointer to it.
    m_dropDestination = std::make_unique<VKTEntitiesAreaDropDestination>(this);
    // The first type carries dragged entities, the other two carry files.
    m_dropDestination->registerForDraggedTypes({ VKTPasteboardTypeManagedObjects,
                                                 Platform::PasteboardTypeFileURL,
                                                 Platform::PasteboardTypeFilenames });
    new Platform::DropTarget(table->viewport(), m_dropDestination.get());
    // A row pressed and moved is dragged out as the entities of the selected rows
    // (writeRowsWithIndexes): onto a text selection, a quotation, another list's row.
    table->setDragEnabled(true);
}

// Only the checked column can be changed this way. The value passed in is not used; the new state
// is read from the column's cell.
void VKTEntitiesArea::setObjectValueForTableColumn(Platform::TableView *, const QVariant &,
                                                   Platform::TableColumn *column, qint64 row)
{
    if (!column || column->identifier() != VKTTableColumnChecked)
        return;
    auto *controller = dynamic_cast<VKTCheckedColumnController *>(
        columnControllerForColumnIdentifier(VKTTableColumnChecked));
    auto *cell = dynamic_cast<VKTCheckedEntityTableCellView *>(column->dataCell());
    if (controller && cell)
        controller->checkEntity(row, cell->state());
}

// --- Dragging out ------------------------------------------------------------------------

namespace {

// Serves both the pasteboard and the drag image, so the picture shows exactly the entities being
// dragged. An entity on several of the rows appears once.
QList<VKTEntity *> entitiesOfRows(const VKTEntitiesArea *area, const Platform::IndexSet &rows)
{
    QList<VKTEntity *> entities;
    rows.enumerateIndexes([&](qint64 row, bool *) {
        if (VKTEntity *entity = area->entityAtRow(row); entity && area->indexPathForRow(row))
            entities.append(entity);
    });
    return uniqueEntities(entities);
}

} // namespace

bool VKTEntitiesArea::writeRowsWithIndexes(Platform::TableView *, const Platform::IndexSet &rows,
                                           Platform::Pasteboard *pasteboard)
{
    if (!pasteboard)
        return false;
    const QList<VKTEntity *> entities = entitiesOfRows(this, rows);
    // Tested before the pasteboard is cleared, so an attempt to drag only group headings destroys
    // nothing.
    if (entities.isEmpty())
        return false;
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(entities, pasteboard);
    return true;
}

QPixmap VKTEntitiesArea::tableViewDragImageForRowsWithIndexes(
    Platform::TableView *, const Platform::IndexSet &rows, const QList<Platform::TableColumn *> &,
    QPoint *)
{
    return QPixmap::fromImage(VKTEntityView::dragImageForEntities(entitiesOfRows(this, rows)));
}

// --- Drops --------------------------------------------------------------------------------

QList<QUrl> VKTEntitiesArea::importableURLsForFilenames(const QStringList &paths)
{
    // Works in two steps: paths become files, with folders opened up, and then each file is tested
    // against the importable types. Paths that do not exist are skipped, and an empty result means
    // the drop has nothing to import.
    const QStringList &types = VKTConstants::importableDocumentFiletypes();
    QList<QUrl> found;
    for (const QString &given : paths) {
        const QFileInfo info(expandedTilde(given));
        if (!info.exists())
            continue;
        const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        if (!info.isDir()) {
            found.append(url);
            continue;
        }
        // Links are followed; an item met twice (a link loop) is entered once. A dangling link
        // or a folder that cannot be read costs only itself, not the rest of the dropped folder.
        found.append(
            VKTAdditions::readableFileURLsInDirectory(url, types, true, true, false, false, false));
    }
    QList<QUrl> importable;
    const Platform::Workspace &workspace = Platform::Workspace::sharedWorkspace();
    for (const QUrl &url : std::as_const(found)) {
        const std::optional<Platform::UniformType> type = VKTAdditions::typeOfURL(workspace, url);
        // A file whose type cannot be told is left out, even if its extension is on the list.
        if (!type)
            continue;
        // Plain text is taken whether or not the list of types names it. Otherwise the loop stops
        // at the first entry that fits; an entry "pdf", for example, takes "Report.PDF", since
        // case does not count.
        bool takes = type->conformsTo(Platform::kUTTypePlainText);
        const QString suffix = QFileInfo(url.toLocalFile()).suffix();
        for (qsizetype i = 0; !takes && i < types.size(); ++i) {
            // Entries without a dot are filename extensions, not type identifiers.
            takes = types[i].contains(u'.')
                ? type->conformsTo(types[i]) || VKTAdditions::typeOfURL(workspace, url, types[i])
                : suffix.compare(types[i], Qt::CaseInsensitive) == 0;
        }
        if (takes)
            importable.append(url);
    }
    return importable;
}

// Answers for a drag that is still moving and changes nothing. acceptDrop decides by the same
// cases in the same order, and the two have to stay in step, or a drop would be offered and then
// refused.
quint64 VKTEntitiesArea::validateDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow)
{
    if (!pasteboard || !m_context)
        return VKTDragOperationNone;
    // Row and onRow play no part in this branch. VKTEntitiesAreaDropDestination relies on that
    // when it keeps the answer for a whole drag.
    if (m_resultType.entityType == interactionDocumentType) {
        const QStringList paths = VKTEntitiesDropSupport::filenamesOnPasteboard(pasteboard);
        return !paths.isEmpty() && !importableURLsForFilenames(paths).isEmpty()
            ? VKTDragOperationCopy
            : VKTDragOperationNone;
    }
    // A group's heading is not a target of its own: a drop on it goes on to the cases below, as
    // one between rows does.
    if (onRow && row >= 0 && !isGroupRow(m_tableView, row)) {
        VKTEntity *entity = entityAtRow(row);
        if (!entity)
            return VKTDragOperationNone;
        return VKTDropAction::dragOperationWithDestinationEntity(
            entity, vkt_dropPasteboardFromPasteboard(pasteboard), *m_context);
    }
    // From here on the drop can only create a group, so a list of any other type refuses it.
    if (m_resultType.entityType != interactionGroupType)
        return VKTDragOperationNone;
    return droppedGroupMembers(pasteboard, m_context.get(), m_resultType.itemEntityType).isEmpty()
        ? VKTDragOperationNone
        : VKTDragOperationCopy;
}

// Pasteboard contents are read at once, while the drop is going on; importing and the actions run
// after it has returned. True therefore says that the drop was taken, not that the work succeeded.
bool VKTEntitiesArea::acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow,
                                 const QPointF &screenPoint)
{
    if (!pasteboard || !m_context)
        return false;
    if (m_resultType.entityType == interactionDocumentType) {
        const QList<QUrl> urls
            = importableURLsForFilenames(VKTEntitiesDropSupport::filenamesOnPasteboard(pasteboard));
        if (urls.isEmpty() || !m_project)
            return false;
        QPointer<VKTEntitiesArea> list(this);
        VKTEntitiesDropSupport::importFilesAfterTheDrop(
            this, m_projectController, m_project, urls,
            [list](const QList<VKTEntity *> &created, qsizetype count) {
                // The list is tested twice, here and after loading, because it can go away during
                // the import as well as during the wait.
                if (!list)
                    return;
                VKTEntitiesArea *area = list;
                QPointer<VKTEntitiesArea> weak(area);
                // The new documents can be selected only once the list has loaded them.
                area->performAfterLoading([weak, created, count] {
                    if (!weak)
                        return;
                    // Created documents that this list does not show are left out of the
                    // selection.
                    weak->setSelectedEntities(weak->entitiesStillListed(created));
                    weak->scrollToEntities(weak->selectedEntities());
                    auto *controller
                        = dynamic_cast<VKTWindowedProjectController *>(weak->m_projectController);
                    // Only a single import opens its document; several are just selected and
                    // scrolled to.
                    if (count == 1 && created.size() == 1 && controller) {
                        controller->openEntities({ created.front() }, true);
                        // A shown conversion report stays above the opened document.
                        VKTErrorPresentation::bringShownConversionReportToFront();
                    }
                });
            });
        return true;
    }
    if (onRow && row >= 0 && !isGroupRow(m_tableView, row)) {
        VKTEntity *entity = entityAtRow(row);
        if (!entity)
            return false;
        // What the drop does is the drop action's decision; its result is not looked at.
        performAfterTheDrop(this,
                            std::make_shared<VKTDropAction>(
                                entity, vkt_dropPasteboardFromPasteboard(pasteboard), screenPoint),
                            {});
        return true;
    }
    if (m_resultType.entityType != interactionGroupType || !m_project)
        return false;
    // Read again instead of kept from validateDrop, which stores nothing.
    const QList<VKTEntity *> entities
        = droppedGroupMembers(pasteboard, m_context.get(), m_resultType.itemEntityType);
    if (entities.isEmpty())
        return false;
    auto action = std::make_shared<VKTCreateGroupAndAddEntitiesAction>(entities, m_project);
    // The callback keeps the action alive, so the group it created can be asked for once the
    // action has completed.
    performAfterTheDrop(this, action, [action](VKTEntitiesArea *area) {
        QPointer<VKTEntitiesArea> weak(area);
        area->performAfterLoading([weak, action] {
            VKTEntityGroup *group = weak ? action->entityGroup() : nullptr;
            // Without a group, or with one this list does not show, there is no row to select or
            // edit.
            if (!group || weak->entitiesStillListed({ group }).isEmpty())
                return;
            // Must come before startEditingOfColumn, which edits the first selected row.
            weak->setSelectedEntities({ group });
            // The column to edit is the one that shows the name in the current mode. In a mode not
            // listed here the group is only selected.
            const VKTEntitiesAreaViewMode mode = weak->viewMode();
            if (mode == 0 || mode == 4)
                weak->startEditingOfColumn(VKTTableColumnName);
            else if (mode == 1)
                weak->startEditingOfColumn(VKTTableColumnCompact);
            else if (mode == 2)
                weak->startEditingOfColumn(VKTTableColumnChecked);
        });
    });
    return true;
}

// --- The drop destination -----------------------------------------------------------------

VKTEntitiesAreaDropDestination::VKTEntitiesAreaDropDestination(VKTEntitiesArea *area)
    : m_area(area)
{ }

VKTEntitiesAreaDropDestination::~VKTEntitiesAreaDropDestination() = default;

QObject *VKTEntitiesAreaDropDestination::destinationObject()
{
    // Null once the list has gone, or while it has no table.
    return m_area ? m_area->tableView() : nullptr;
}

// The callers use m_area without a test once this returns true, so they depend on a false answer
// for a list that has gone.
bool VKTEntitiesAreaDropDestination::locate(Platform::DraggingInfo &info, qint64 *row,
                                            bool *onRow) const
{
    return VKTEntitiesDropSupport::locateDrop(m_area ? m_area->tableView() : nullptr, info, row,
                                              onRow);
}

Platform::DragOperation
VKTEntitiesAreaDropDestination::draggingEntered(Platform::DraggingInfo &info)
{
    qint64 row = -1;
    bool onRow = false;
    if (!locate(info, &row, &onRow))
        return Platform::DragOperationNone;
    const bool documentList = m_area->resultType().entityType == interactionDocumentType;
    // Validating a document list walks the dropped folders, too slow for each mouse move. The
    // first move of a drag stores the answer under the drag's sequence number and later moves
    // return it; a new drag has another number and is validated afresh. Entity lists are not
    // cached, since their answer changes with the row.
    if (documentList && info.draggingSequenceNumber() == m_validatedSequence)
        return m_validatedOperation;
    const Platform::DragOperation operation
        = m_area->validateDrop(info.draggingPasteboard(), row, onRow);
    if (documentList) {
        m_validatedSequence = info.draggingSequenceNumber();
        m_validatedOperation = operation;
    }
    return operation;
}

Platform::DragOperation
VKTEntitiesAreaDropDestination::draggingUpdated(Platform::DraggingInfo &info)
{
    // A move is treated like an entry: the row is located anew, and the stored answer keeps this
    // cheap for document lists.
    return draggingEntered(info);
}

bool VKTEntitiesAreaDropDestination::performDragOperation(Platform::DraggingInfo &info)
{
    qint64 row = -1;
    bool onRow = false;
    // The row is located again at the release, and acceptDrop makes its own checks, so the stored
    // answer is not used here.
    if (!locate(info, &row, &onRow))
        return false;
    VKTTableView *table = m_area->tableView();
    // acceptDrop passes this point on to the drop action, in screen coordinates, so it is mapped
    // from the viewport first.
    const QPointF screen = table->viewport()->mapToGlobal(info.locationInWidget(table->viewport()));
    return m_area->acceptDrop(info.draggingPasteboard(), row, onRow, screen);
}
