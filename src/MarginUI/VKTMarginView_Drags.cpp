#include "MarginUI/VKTMarginView.h"

#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardItem.h"
#include "Presentation/VKTDirectedLink+VKTView.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Shell/VKTConstants.h"

#include <QPixmap>
#include <QPointer>

#include <cmath>

using Platform::Point;

namespace {

// How far the pointer moves from the press before a drag starts, in window points.
constexpr double DragThreshold = 1.0;

// Main thread only, like the margin.
VKTMarginView::DragRunner &dragRunner()
{
    static VKTMarginView::DragRunner runner;
    return runner;
}

// An object that can still be dragged: alive and not deleted (the undo stack keeps deleted
// objects alive).
template<class T> T *liveObject(const Platform::WeakRef<T> &ref)
{
    T *object = ref.get();
    return object && !object->isDeleted() ? object : nullptr;
}

} // namespace

void VKTMarginView::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

VKTEntity *VKTMarginView::dragSourceEntity() const
{
    return m_dragSourceEntity.get();
}

VKTTagQuotationLink *VKTMarginView::dragSourceLink() const
{
    return m_dragSourceLink.get();
}

VKTQuotation *VKTMarginView::dragSourceQuotation() const
{
    return m_dragSourceQuotation.get();
}

bool VKTMarginView::mouseDraggedAt(const Point &point)
{
    if (!m_hasMouseDown)
        return false;
    const Point window = convertPointToView(point, nullptr);
    if (std::hypot(window.x - m_mouseDownWindowPoint.x, window.y - m_mouseDownWindowPoint.y)
        < DragThreshold)
        return false;
    // One drag per press, whether or not it starts.
    m_hasMouseDown = false;

    const Point pressed = convertPointFromView(m_mouseDownWindowPoint, nullptr);
    const LabelObject association = quotationAssociationForPoint(pressed);
    VKTQuotation *quotation = quotationForPoint(pressed);
    VKTEntity *entity = association ? dynamic_cast<VKTEntity *>(association->target()) : quotation;
    VKTTagQuotationLink *link = nullptr;
    if (const auto *directed = dynamic_cast<const VKTDirectedLink *>(association.get());
        directed && dynamic_cast<VKTTag *>(entity))
        link = dynamic_cast<VKTTagQuotationLink *>(directed->link());
    if (!entity || entity->isDeleted() || !quotation) {
        // Nothing to drag (empty margin, or a label whose entity has gone).
        m_dragSourceEntity = nullptr;
        m_dragSourceLink = nullptr;
        m_dragSourceQuotation = nullptr;
        return false;
    }
    m_dragSourceLink = link;
    m_dragSourceEntity = entity;
    m_dragSourceQuotation = quotation;

    // One item, its types promised in this order; the margin writes them when a reader asks.
    QStringList types { Platform::PasteboardTypeString, VKTPasteboardTypeManagedObjects,
                        VKTPasteboardTypeDragSourceManagedObjects };
    if (link)
        types.append(VKTPasteboardTypeDragSourceLink);
    Platform::PasteboardItem item;
    QPointer<VKTMarginView> self(this);
    item.setDataProvider(
        [self](Platform::Pasteboard *pasteboard, Platform::PasteboardItem &promised,
               const QString &type) {
            if (self)
                self->provideDataForType(pasteboard, promised, type);
        },
        types);
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    pasteboard->clearContents();
    pasteboard->writeItems({ item });

    // The picture of the entity, centred on the pointer.
    const QPixmap image = QPixmap::fromImage(VKTEntityView::dragImageForEntities({ entity }));
    const QSizeF size = image.deviceIndependentSize();
    const QPoint hotSpot(qRound(size.width() / 2), qRound(size.height() / 2));

    Platform::DraggingSession session(this, pasteboard, this);
    if (const DragRunner runner = dragRunner())
        runner(session, image, hotSpot);
    else
        session.run(this, image, hotSpot);
    if (self && session.state() != Platform::DraggingSession::State::Ended) {
        // A runner that never ended the drag: end it as cancelled, so the fields are cleared.
        session.cancel();
    }
    return true;
}

Platform::DragOperation
VKTMarginView::sourceOperationMaskForDraggingContext(Platform::DraggingSession &,
                                                     Platform::DraggingContext context)
{
    return context == Platform::DraggingContext::OutsideApplication ? Platform::DragOperationCopy
                                                                    : Platform::DragOperationEvery;
}

void VKTMarginView::draggingSessionEndedAt(Platform::DraggingSession &, const Point &,
                                           Platform::DragOperation)
{
    m_dragSourceEntity = nullptr;
    m_dragSourceLink = nullptr;
    m_dragSourceQuotation = nullptr;
    m_dragDestinationEntity = nullptr;
    m_dragDestinationLink = nullptr;
    m_dragOperation = 0;
}

void VKTMarginView::provideDataForType(Platform::Pasteboard *, Platform::PasteboardItem &item,
                                       const QString &type)
{
    VKTEntity *entity = liveObject(m_dragSourceEntity);
    if (!entity)
        return;
    VKTTagQuotationLink *link = liveObject(m_dragSourceLink);
    // A coding whose ends have gone cannot be seen from either.
    if (link && (!link->sourceEntity() || !link->targetEntity()))
        link = nullptr;
    // The item may outlive this drag's contents of the drag pasteboard (a program reading late
    // still holds it): the support writes into a pasteboard of its own, copied into the item.
    const std::unique_ptr<Platform::Pasteboard> scratch
        = Platform::Pasteboard::fromMimeData(nullptr);
    if (type == Platform::PasteboardTypeString) {
        if (link) {
            item.setString(
                VKTDirectedLinkView::titleWithCreatingUser(*link->directedLinkForTarget(entity)),
                type);
            return;
        }
        VKTManagedObjectPasteboardSupport::putStringOfEntities({ entity }, scratch.get());
    } else if (type == VKTPasteboardTypeManagedObjects) {
        VKTManagedObjectPasteboardSupport::putManagedObject(entity, scratch.get(), type);
    } else if (type == VKTPasteboardTypeDragSourceManagedObjects) {
        VKTQuotation *quotation = liveObject(m_dragSourceQuotation);
        if (!quotation)
            return;
        VKTManagedObjectPasteboardSupport::putManagedObject(quotation, scratch.get(), type);
    } else if (type == VKTPasteboardTypeDragSourceLink) {
        if (!link)
            return;
        VKTManagedObjectPasteboardSupport::putManagedObject(link, scratch.get(), type);
    } else {
        return;
    }
    if (scratch->types().contains(type))
        item.setData(scratch->dataForType(type), type);
}
