#include "NavigatorsUI/VKTEntitiesExplorerArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntitiesCommonColumns.h"
#include "EntityListsUI/VKTEntitiesDropSupport.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Tables/NSTableView+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTConstants.h"

#include <QAction>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Drags over the outline's rows, for the explorer.
class ExplorerDropDestination : public Platform::DraggingDestination
{
public:
    explicit ExplorerDropDestination(VKTEntitiesExplorerArea *area)
        : m_area(area)
    { }
    QObject *destinationObject() override { return m_area ? m_area->outlineView() : nullptr; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override
    {
        qint64 row = -1;
        bool onRow = false;
        if (!locate(info, &row, &onRow))
            return Platform::DragOperationNone;
        return Platform::DragOperation(m_area->validateDrop(info.draggingPasteboard(), row, onRow));
    }
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override
    {
        return draggingEntered(info);
    }
    bool performDragOperation(Platform::DraggingInfo &info) override
    {
        qint64 row = -1;
        bool onRow = false;
        if (!locate(info, &row, &onRow))
            return false;
        QWidget *viewport = m_area->outlineView()->viewport();
        return m_area->acceptDrop(info.draggingPasteboard(), row, onRow,
                                  viewport->mapToGlobal(info.locationInWidget(viewport)));
    }

private:
    bool locate(Platform::DraggingInfo &info, qint64 *row, bool *onRow) const
    {
        return VKTEntitiesDropSupport::locateDrop(m_area ? m_area->outlineView() : nullptr, info,
                                                  row, onRow);
    }

    QPointer<VKTEntitiesExplorerArea> m_area;
};

} // namespace

void VKTEntitiesExplorerArea::setContextMenu(Platform::Menu *menu)
{
    view(); // the outline exists from here on
    m_contextMenu = menu;
}

Platform::Menu *VKTEntitiesExplorerArea::menuForContextMenuAt(const QPoint &viewportPosition)
{
    if (!m_outlineView || !m_contextMenu)
        return nullptr;
    m_contextMenuRow = m_outlineView->rowAtPoint(
        m_outlineView->convertPointFromViewport(QPointF(viewportPosition)));
    // The clicked row stays until the chosen item's action has run.
    QPointer<VKTEntitiesExplorerArea> weak(this);
    QObject::connect(
        m_contextMenu.data(), &QMenu::aboutToHide, this,
        [weak] {
            QTimer::singleShot(0, weak, [weak] {
                if (weak)
                    weak->m_contextMenuRow = -1;
            });
        },
        Qt::SingleShotConnection);
    return m_contextMenu;
}

QList<Platform::Object *> VKTEntitiesExplorerArea::selectedEntitiesForContextMenu() const
{
    if (!m_outlineView)
        return {};
    const qint64 clicked
        = m_outlineView->clickedRow() >= 0 ? m_outlineView->clickedRow() : m_contextMenuRow;
    if (clicked < 0 || clicked >= m_outlineView->numberOfRows())
        return {};
    const Platform::IndexSet rows = m_outlineView->isRowSelected(clicked)
        ? m_outlineView->selectedRowIndexes()
        : Platform::IndexSet(clicked);
    QList<Platform::Object *> objects;
    rows.enumerateIndexes([&](qint64 row, bool *) {
        VKTEntitiesExplorerItem *item = itemAtRow(row);
        if (!item)
            return;
        const QVariant &object = item->representedObject();
        if (auto *association = Platform::objectCast<VKTEntityAssociation>(object))
            objects.append(association);
        else if (VKTEntity *entity = m_tree.entityOfObject(object))
            objects.append(entity);
    });
    return objects;
}

void VKTEntitiesExplorerArea::installDropDestination()
{
    QPointer<VKTEntitiesExplorerArea> weak(this);
    Platform::Menu::setContextMenuProvider(
        m_outlineView->viewport(), [weak](const QPoint &position) {
            return weak ? weak->menuForContextMenuAt(position) : nullptr;
        });
    m_dropDestination = std::make_unique<ExplorerDropDestination>(this);
    m_dropDestination->registerForDraggedTypes({ VKTPasteboardTypeManagedObjects,
                                                 Platform::PasteboardTypeFileURL,
                                                 Platform::PasteboardTypeFilenames });
    new Platform::DropTarget(m_outlineView->viewport(), m_dropDestination.get());
    // A row pressed and moved is dragged out as the entities of the selected items (writeItems):
    // onto a text selection, a quotation, a list's row.
    m_outlineView->setDragEnabled(true);
}

bool VKTEntitiesExplorerArea::takesFileDrops() const
{
    const auto &roots = m_tree.rootEntities();
    return viewMode() == VKTEntitiesExplorerViewModeProject && (!roots || roots->isEmpty());
}

quint64 VKTEntitiesExplorerArea::validateDrop(Platform::Pasteboard *pasteboard, qint64 row,
                                              bool onRow)
{
    if (!pasteboard || !m_context)
        return VKTDragOperationNone;
    if (takesFileDrops()) {
        const QStringList paths = VKTEntitiesDropSupport::filenamesOnPasteboard(pasteboard);
        if (!paths.isEmpty())
            return VKTEntitiesArea::importableURLsForFilenames(paths).isEmpty()
                ? VKTDragOperationNone
                : VKTDragOperationCopy;
    }
    VKTEntity *entity = onRow && row >= 0 && row < m_outlineView->numberOfRows()
        ? m_tree.entityOfObject(itemAtRow(row)->representedObject())
        : nullptr;
    if (!entity)
        return VKTDragOperationNone;
    return VKTDropAction::dragOperationWithDestinationEntity(
        entity, vkt_dropPasteboardFromPasteboard(pasteboard), *m_context);
}

bool VKTEntitiesExplorerArea::acceptDrop(Platform::Pasteboard *pasteboard, qint64 row, bool onRow,
                                         const QPointF &screenPoint)
{
    if (!pasteboard || !m_context)
        return false;
    if (takesFileDrops()) {
        const QStringList paths = VKTEntitiesDropSupport::filenamesOnPasteboard(pasteboard);
        if (!paths.isEmpty()) {
            const QList<QUrl> urls = VKTEntitiesArea::importableURLsForFilenames(paths);
            VKTProject *project = m_tree.project();
            if (urls.isEmpty() || !project)
                return false;
            QPointer<VKTEntitiesExplorerArea> explorer(this);
            VKTEntitiesDropSupport::importFilesAfterTheDrop(
                this, m_projectController, project, urls,
                [explorer](const QList<VKTEntity *> &created, qsizetype count) {
                    if (!explorer)
                        return;
                    VKTEntitiesExplorerArea *area = explorer;
                    // The store change has raised the loading state: this runs once the refresh
                    // has made the new documents' rows.
                    QPointer<VKTEntitiesExplorerArea> weak(area);
                    area->performAfterLoading([weak, created, count] {
                        if (!weak)
                            return;
                        weak->setSelectedEntities(created);
                        VKTWindowedProjectController *windowed
                            = VKTWindowedProjectController::from(weak->projectController());
                        if (count == 1 && created.size() == 1 && windowed)
                            windowed->openEntities({ created.front() }, true);
                    });
                });
            return true;
        }
    }
    VKTEntity *entity = onRow && row >= 0 && row < m_outlineView->numberOfRows()
        ? m_tree.entityOfObject(itemAtRow(row)->representedObject())
        : nullptr;
    if (!entity)
        return false;
    // What the drop does is the drop action's decision; its result is not looked at.
    VKTEntitiesDropSupport::performAfterTheDrop(
        this, m_projectController,
        std::make_shared<VKTDropAction>(entity, vkt_dropPasteboardFromPasteboard(pasteboard),
                                        screenPoint),
        {});
    return true;
}

QString VKTEntitiesExplorerArea::commandForKindItem(const QVariant &object)
{
    namespace Kinds = VKTEntitiesExplorerKindItems;
    if (!Kinds::isKindItem(object))
        return {};
    static const QHash<QString, QString> commands {
        { Kinds::documents, u"openDocumentBrowser:"_s },
        { Kinds::tags, u"openTagBrowser:"_s },
        { Kinds::memos, u"openMemoBrowser:"_s },
        { Kinds::networks, u"openNetworkBrowser:"_s },
        { Kinds::documentGroups, u"openDocumentGroupBrowser:"_s },
        { Kinds::tagGroups, u"openTagGroupBrowser:"_s },
        { Kinds::memoGroups, u"openMemoGroupBrowser:"_s },
        { Kinds::networkGroups, u"openNetworkGroupBrowser:"_s },
    };
    return commands.value(object.toString());
}

void VKTEntitiesExplorerArea::doubleClickRow(qint64 row)
{
    VKTEntitiesExplorerItem *item = row >= 0 && m_outlineView && row < m_outlineView->numberOfRows()
        ? itemAtRow(row)
        : nullptr;
    if (!item) {
        Platform::Application::shared().beep();
        return;
    }
    const QVariant &object = item->representedObject();
    const QString command = commandForKindItem(object);
    if (!command.isEmpty()) {
        // Headless projects have no windows to open.
        if (VKTWindowedProjectController *windowed
            = VKTWindowedProjectController::from(m_projectController))
            windowed->showToolWindow(command, this);
        return;
    }
    if (VKTEntity *entity = m_tree.entityOfObject(object)) {
        if (m_delegate)
            m_delegate->entitiesExplorerAreaDidDoubleClickEntity(this, entity);
        return;
    }
    Platform::Application::shared().beep();
}

void VKTEntitiesExplorerArea::selectionDidChange(Platform::OutlineView *)
{
    QList<VKTEntity *> entities;
    for (void *item : m_outlineView->selectedItems()) {
        if (VKTEntity *entity = m_tree.entityOfObject(itemOf(item)->representedObject()))
            entities.append(entity);
    }
    m_updatingSelectedEntities = true;
    setSelectedEntities(entities);
    m_updatingSelectedEntities = false;
}

void VKTEntitiesExplorerArea::setSelectedEntities(const QList<VKTEntity *> &entities)
{
    if (entities == m_selectedEntities)
        return;
    changeValueForKey(u"selectedEntities"_s, [&] { m_selectedEntities = entities; });
    if (m_updatingSelectedEntities || !m_outlineView)
        return;
    Platform::IndexSet rows;
    for (VKTEntity *entity : entities) {
        const qint64 row = rowForObject(Platform::objectVariant(entity));
        if (row >= 0)
            rows.addIndex(row);
    }
    m_updatingSelectedEntities = true;
    m_outlineView->selectRowIndexes(rows, false);
    m_updatingSelectedEntities = false;
}

void VKTEntitiesExplorerArea::scrollToEntity(VKTEntity *) { }

void VKTEntitiesExplorerArea::scrollToEntities(const QList<VKTEntity *> &) { }

QList<VKTEntity *> VKTEntitiesExplorerArea::draggedEntitiesOfItems(const QList<void *> &items) const
{
    QList<VKTEntity *> entities;
    for (void *item : items) {
        if (!item)
            continue;
        VKTEntity *entity = m_tree.entityOfObject(itemOf(item)->representedObject());
        if (entity && !Platform::objectCast<VKTProject>(Platform::objectVariant(entity)))
            entities.append(entity);
    }
    return entities;
}

bool VKTEntitiesExplorerArea::writeItems(Platform::OutlineView *, const QList<void *> &items,
                                         Platform::Pasteboard *pasteboard)
{
    const QList<VKTEntity *> entities = draggedEntitiesOfItems(items);
    if (entities.isEmpty() || !pasteboard)
        return false;
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(entities, pasteboard);
    return true;
}

void VKTEntitiesExplorerArea::setObjectValueForTableColumn(Platform::OutlineView *,
                                                           const QVariant &value,
                                                           Platform::TableColumn *, void *item)
{
    auto *entity
        = item ? Platform::objectCast<VKTEntity>(itemOf(item)->representedObject()) : nullptr;
    if (!entity)
        return;
    const VKTActionPtr action = VKTEntitiesCommonColumns::renameActionForEntity(
        entity->entityType(), entity, value.toString());
    if (!action)
        return;
    // A name the rules refuse leaves the entity as it was; the action presents no error.
    VKTPerformOptions options;
    options.sender = this;
    options.withProgressWindow = false;
    options.showHUD = false;
    options.presentError = false;
    if (VKTActions::projectControllerForAction(this))
        VKTActions::performAction(this, action, options);
    else
        VKTActions::performAction(m_projectController->shared_from_this(), action, options);
}

void VKTEntitiesExplorerArea::copy()
{
    if (m_selectedEntities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(m_selectedEntities, pasteboard);
}

QList<VKTEntity *> VKTEntitiesExplorerArea::entitiesConcernedBy(const QObject *sender) const
{
    const auto *action = qobject_cast<const QAction *>(sender);
    if (!action || !m_contextMenu || !action->associatedObjects().contains(m_contextMenu.data()))
        return m_selectedEntities;
    QList<VKTEntity *> entities;
    for (Platform::Object *object : selectedEntitiesForContextMenu()) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            entities.append(entity);
    }
    return entities;
}

QWidget *VKTEntitiesExplorerArea::targetViewForPopOver() const
{
    return m_outlineView ? VKTAdditions::vkt_targetViewForPopOver(*m_outlineView) : nullptr;
}

void VKTEntitiesExplorerArea::editComment(QObject *sender)
{
    const QList<VKTEntity *> entities = entitiesConcernedBy(sender);
    VKTEntity *entity = entities.isEmpty() ? nullptr : entities.constFirst();
    const VKTEntitiesArea::CommentPopoverMaker &maker = VKTEntitiesArea::commentPopoverMaker();
    if (!entity || !entity->hasCommentsRelationship() || !maker || !m_outlineView)
        return;
    QWidget *anchor = targetViewForPopOver();
    if (!anchor || !anchor->window()->isVisible() || anchor->visibleRegion().isEmpty())
        anchor = m_outlineView;
    // A new popover replaces (and disposes of) the one shown before.
    m_popoverController = maker(entity, m_projectController);
    if (m_popoverController)
        m_popoverController->presentPopoverFromView(
            anchor, Platform::Rect(0, 0, anchor->width(), anchor->height()));
}

bool VKTEntitiesExplorerArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"editComment:"_s)
        return entitiesConcernedBy(item.senderObject()).size() == 1;
    if (action == u"copy:"_s)
        return !m_selectedEntities.isEmpty();
    return VKTArea::validateUserInterfaceItem(item);
}

QPixmap VKTEntitiesExplorerArea::outlineViewDragImageForRowsWithIndexes(
    VKTOutlineView *, const Platform::IndexSet &rows, const QList<Platform::TableColumn *> &,
    QPoint *)
{
    QList<void *> items;
    rows.enumerateIndexes([&](qint64 row, bool *) { items.append(itemAtRow(row)); });
    return QPixmap::fromImage(VKTEntityView::dragImageForEntities(draggedEntitiesOfItems(items)));
}
