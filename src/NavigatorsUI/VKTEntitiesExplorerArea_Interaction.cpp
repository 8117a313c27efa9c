#include "NavigatorsUI/VKTEntitiesExplorerArea.h"

#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/ObjectValue.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

using namespace Qt::StringLiterals;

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
    m_selectedEntities = entities;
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
