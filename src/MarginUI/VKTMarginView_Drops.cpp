/*
 * Answers drags that hover over the margin and turns a drop into a VKTDropAction. Each update
 * moves the highlight to the pointer, takes the highlighted entity as destination and asks
 * VKTDropAction which operation it allows; the outcome stays in m_dragDestinationEntity,
 * m_dragDestinationLink and m_dragOperation. The drop uses that stored destination instead of
 * looking it up again, so an update that found one has to come first. The three fields are cleared
 * when there is no destination and on a drop.
 */
#include "MarginUI/VKTMarginView.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "InterfaceUI/NSView+VKTScreen.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using Platform::Point;

namespace {

bool optionIsHeld()
{
    // Read live at each update and again at the drop, so pressing or releasing the key in mid-drag
    // counts from the next call on.
    return Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Option);
}

} // namespace

VKTEntity *VKTMarginView::dragDestinationEntity() const
{
    return m_dragDestinationEntity.get();
}

VKTTagQuotationLink *VKTMarginView::dragDestinationLink() const
{
    return m_dragDestinationLink.get();
}

Platform::DragOperation VKTMarginView::draggingEntered(Platform::DraggingInfo &info)
{
    // The highlight as it stood before the drag decides the first answer.
    updateDragOperationWithDraggingInfo(info);
    return m_dragOperation;
}

Platform::DragOperation VKTMarginView::draggingUpdated(Platform::DraggingInfo &info)
{
    // The highlight goes first: the update below takes its destination from highlightedEntity(),
    // so in the other order the answer would lag one pointer move behind.
    updateHighlightForPoint(convertPointFromView(info.draggingLocation(), nullptr));
    updateDragOperationWithDraggingInfo(info);
    return m_dragOperation;
}

void VKTMarginView::updateDragOperationWithDraggingInfo(const Platform::DraggingInfo &info)
{
    auto *destination = dynamic_cast<VKTEntity *>(highlightedEntity());
    if (!destination || destination->isDeleted() || !m_context) {
        m_dragDestinationEntity = nullptr;
        m_dragDestinationLink = nullptr;
        m_dragOperation = 0;
        return;
    }
    m_dragDestinationEntity = destination;
    VKTTagQuotationLink *link = nullptr;
    if (const auto *directed
        = dynamic_cast<const VKTDirectedLink *>(m_highlightedAssociation.get());
        directed && dynamic_cast<VKTTag *>(destination))
        link = dynamic_cast<VKTTagQuotationLink *>(directed->link());
    m_dragDestinationLink = link;
    m_dragOperation = VKTDropAction::dragOperationWithDestinationEntity(
        destination, vkt_dropPasteboardFromPasteboard(info.draggingPasteboard()), true,
        optionIsHeld(), *m_context);
}

bool VKTMarginView::performDragOperation(Platform::DraggingInfo &info)
{
    const Point location = convertPointFromView(info.draggingLocation(), nullptr);
    const Point screen = VKTScreen::vkt_convertPointToScreen(this, location);
    // Looked up afresh, unlike the destination, and handed to the action beside it; it may be
    // null.
    VKTQuotation *target = quotationForPoint(location);
    VKTEntity *destination = m_dragDestinationEntity.get();
    if (!destination || destination->isDeleted()) {
        // The last update refused the drop, or its destination was deleted since (the undo
        // stack keeps a deleted object alive).
        m_dragDestinationEntity = nullptr;
        m_dragDestinationLink = nullptr;
        m_dragOperation = 0;
        return false;
    }
    // Built before the fields are cleared, since it reads the link from one of them. They are
    // cleared before the action runs, so nothing inside it meets the destination of a finished
    // drag.
    auto action = std::make_shared<VKTDropAction>(
        destination, m_dragDestinationLink.get(),
        vkt_dropPasteboardFromPasteboard(info.draggingPasteboard()), QPointF(screen.x, screen.y),
        true, optionIsHeld(), target);
    m_dragDestinationEntity = nullptr;
    m_dragDestinationLink = nullptr;
    m_dragOperation = 0;
    VKTPerformOptions options;
    options.sender = this;
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action, options);
    return result && result->hasCompleted();
}
