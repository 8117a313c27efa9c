/*
 * Takes drags of managed objects and has its controller judge them. draggingEntered() stores the
 * answer and the accepted entities, draggingUpdated() and performDragOperation() work from that
 * store, and leaving or ending the drag empties it.
 */
#include "AgreementUI/General/VKTAgreementEntityDraggingDestinationView.h"

#include "AgreementUI/General/VKTAgreementViewController.h"
#include "Platform/AppKit/DropTarget.h"
#include "Shell/VKTConstants.h"

VKTAgreementEntityDraggingDestinationView::VKTAgreementEntityDraggingDestinationView(
    QWidget *parent)
    : VKTSelectableBackgroundView(parent)
{
    registerForDraggedTypes({ VKTPasteboardTypeManagedObjects });
    new Platform::DropTarget(this, this);
}

VKTAgreementEntityDraggingDestinationView::~VKTAgreementEntityDraggingDestinationView() = default;

void VKTAgreementEntityDraggingDestinationView::resetDragCache()
{
    m_operation = 0;
    m_items.clear();
}

Platform::DragOperation
VKTAgreementEntityDraggingDestinationView::draggingEntered(Platform::DraggingInfo &info)
{
    // Entities of an earlier drag must be gone even if no controller is set, since the answer
    // below is read from the cache.
    resetDragCache();
    if (m_delegate)
        m_operation = m_delegate->dragOperationForPasteboard(info.draggingPasteboard(), &m_items);
    return m_operation ? Platform::DragOperationCopy : Platform::DragOperationNone;
}

Platform::DragOperation
VKTAgreementEntityDraggingDestinationView::draggingUpdated(Platform::DraggingInfo &)
{
    // Decided when the drag entered: moving asks nothing again.
    return m_operation ? Platform::DragOperationCopy : Platform::DragOperationNone;
}

void VKTAgreementEntityDraggingDestinationView::draggingExited(Platform::DraggingInfo &)
{
    resetDragCache();
}

bool VKTAgreementEntityDraggingDestinationView::performDragOperation(Platform::DraggingInfo &)
{
    // The copy keeps the list whole should the cache be reset while the controller is still
    // working on the drop.
    const QList<Platform::ManagedObject *> items = m_items;
    return m_delegate && !items.isEmpty()
        && m_delegate->performDragOperationWithItemsForDrop(items);
}

void VKTAgreementEntityDraggingDestinationView::draggingEnded(Platform::DraggingInfo &)
{
    resetDragCache();
}
