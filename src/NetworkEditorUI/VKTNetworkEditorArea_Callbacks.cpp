// What the network editor does when its view controller, its canvas's drag destination and the
// previews inside its nodes report: moved and resized nodes become stored layout (one action,
// one undo step, per report), edited titles new names, new-edge drags drops, and canvas
// selections the window's active selection.

#include "NetworkEditorUI/VKTNetworkEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTChangeDocumentNameAction.h"
#include "EditingActions/VKTChangeGroupNameAction.h"
#include "EditingActions/VKTChangeMemoNameAction.h"
#include "EditingActions/VKTChangeNetworkNameAction.h"
#include "EditingActions/VKTChangeNetworkNodesAction.h"
#include "EditingActions/VKTChangeQuotationNameAction.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTNetworkContainerView.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTNodeLayoutAttributes.h"
#include "Shell/VKTConstants.h"

#include <QCursor>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Null when there is no model, or when the model represents something other than a stored node.
VKTNode *storedNodeOf(const VKTNKNodeViewModel *model)
{
    return model ? dynamic_cast<VKTNode *>(model->representedObject()) : nullptr;
}

// Goes from the canvas model through its stored node to the entity shown. A deleted entity counts
// as none, so callers need a single null check. Deletion of the node itself is not tested here.
VKTEntity *entityOf(const VKTNKNodeViewModel *model)
{
    const VKTNode *node = storedNodeOf(model);
    auto *entity = node ? dynamic_cast<VKTEntity *>(node->representedEntity()) : nullptr;
    return entity && !entity->isDeleted() ? entity : nullptr;
}

// Drops the fraction toward zero: 12.9 gives 12 and -12.9 gives -12. NaN and infinities become 0,
// because converting them to an integer is undefined.
qint64 truncated(double value)
{
    return std::isfinite(value) ? qint64(std::trunc(value)) : 0;
}

} // namespace

// Layout and title reports that arrive during undo or redo must not perform a new action, as that
// would record a fresh change in the middle of the one being replayed. Without a context or an
// undo manager the answer is false.
bool VKTNetworkEditorArea::isUndoingOrRedoing() const
{
    const Platform::ManagedObjectContext *context = managedObjectContext();
    const Platform::UndoManager *undo = context ? context->undoManager() : nullptr;
    return undo && (undo->isUndoing() || undo->isRedoing());
}

// The common route for layout changes, renames and edge drops, with this editor as sender and the
// HUD off. Layout changes pass false for the progress window; renames and drops pass true.
VKTActionResultPtr VKTNetworkEditorArea::performEditorAction(const VKTActionPtr &action,
                                                             bool withProgressWindow)
{
    VKTPerformOptions options;
    options.withProgressWindow = withProgressWindow;
    options.showHUD = false;
    options.sender = this;
    return VKTActions::performAction(this, action, options);
}

void VKTNetworkEditorArea::nodeLayoutAttributesDidChangeForUUIDs(VKTNetworkViewController *,
                                                                 const std::vector<QUuid> &uuids)
{
    // Reports raised while the editor itself is updating the view are ignored, so a reload does
    // not write its own layout back to the store.
    if (m_updatingView || uuids.empty() || isUndoingOrRedoing() || !m_networkViewModel)
        return;
    QList<VKTNode *> nodes;
    QList<QVariant> records;
    for (const QUuid &uuid : uuids) {
        const auto model = m_networkViewModel->nodeViewModelForUUID(uuid);
        VKTNode *node = storedNodeOf(model.get());
        // Skipping comes before either append, which keeps the two lists parallel: the record at
        // an index belongs to the node at the same index.
        if (!node || node->isDeleted())
            continue;
        const QRectF frame = model->layoutAttributes()->frame();
        VKTNodeLayoutAttributes record;
        record.height = truncated(frame.height());
        record.width = truncated(frame.width());
        record.x = truncated(frame.x());
        record.y = truncated(frame.y());
        record.positionedManually = model->layoutAttributes()->isPositionedManually();
        // Narrowing to 32 bits and widening again keeps the sign, so -1 is stored with all 64 bits
        // set, while 5 stays 5.
        record.resizedManually = model->layoutAttributes()->isResizedManually();
        // Stored as a signed 32-bit value.
        record.zIndex = quint64(qint64(qint32(model->layoutAttributes()->zIndex())));
        record.showsComment = model->showsComment();
        record.showsPreview = model->showsPreview();
        nodes.append(node);
        records.append(VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(record));
    }
    // If every reported node was unknown or deleted, no action is performed, and so no empty
    // change.
    if (nodes.isEmpty())
        return;
    performEditorAction(std::make_shared<VKTChangeNetworkNodesAction>(nodes, records), false);
}

void VKTNetworkEditorArea::titleDidChange(VKTNetworkViewController *, const QString &title,
                                          const QUuid &nodeUUID)
{
    if (isUndoingOrRedoing() || !m_networkViewModel)
        return;
    // An unknown UUID or a deleted entity gives null here. Each cast below then fails too, the
    // action stays empty and the edit is dropped.
    VKTEntity *entity = entityOf(m_networkViewModel->nodeViewModelForUUID(nodeUUID).get());
    VKTActionPtr action;
    if (auto *document = dynamic_cast<VKTDocument *>(entity))
        action = std::make_shared<VKTChangeDocumentNameAction>(QList { document }, title);
    else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
        action = std::make_shared<VKTChangeQuotationNameAction>(QList { quotation }, title);
    else if (auto *memo = dynamic_cast<VKTMemo *>(entity))
        action = std::make_shared<VKTChangeMemoNameAction>(QList { memo }, title);
    else if (auto *code = dynamic_cast<VKTTag *>(entity))
        action = std::make_shared<VKTChangeTagNameAction>(code, title);
    else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
        action = std::make_shared<VKTChangeGroupNameAction>(QList { group }, title);
    else if (auto *network = dynamic_cast<VKTNetwork *>(entity))
        action = std::make_shared<VKTChangeNetworkNameAction>(QList { network }, title);
    // A layer has no name of its own to change.
    if (action)
        performEditorAction(action, true);
}

// Nodes are added first, then links. The selected object is the stored node, not the entity it
// shows.
void VKTNetworkEditorArea::selectionDidChangeInNetworkView(VKTNetworkViewController *,
                                                           VKTNetworkCanvasView *)
{
    VKTSelectionList selection;
    for (const auto &model : selectedNodeViewModels())
        if (VKTNode *node = storedNodeOf(model.get()))
            selection.append(VKTSelectedObject(node));
    // Edges drawn without a stored link (structure, indirect ties) are not selectable objects.
    for (const auto &edge : selectedEdgeViewModels())
        if (auto *link = dynamic_cast<VKTEntity *>(edge->representedObject()))
            selection.append(VKTSelectedObject(link));
    // An empty list is passed on as well, so clearing the canvas selection also replaces the
    // previous active selection.
    VKTSelection::setActiveSelection(this, selection);
}

// Fetched by name on first use and then kept. Validation and the final drop share it, so each
// clears it before writing its own entities.
Platform::Pasteboard *VKTNetworkEditorArea::edgeDraggingPasteboard()
{
    if (!m_edgeDraggingPasteboard)
        m_edgeDraggingPasteboard
            = Platform::Pasteboard::pasteboardWithName(u"VKTNetwork EdgeDragPasteboard"_s);
    return m_edgeDraggingPasteboard;
}

QPointF VKTNetworkEditorArea::mouseLocationOnScreen() const
{
    return QPointF(QCursor::pos());
}

// Answers whether one source may be linked to one target by validating the same kind of drop
// action that the finished drag performs. Answers are remembered until a drag is completed, so
// hovering over the same target does not fill the pasteboard and validate again.
bool VKTNetworkEditorArea::validateEdgeDragFromNode(VKTNetworkViewController *, const Node &source,
                                                    const Node &target)
{
    VKTEntity *from = entityOf(source.get());
    VKTEntity *to = entityOf(target.get());
    // Returning before the lookup means a missing entity is never remembered as a refusal.
    if (!from || !to)
        return false;
    // The pair is ordered, so dragging from A to B and from B to A are answered separately.
    const std::pair<QUuid, QUuid> pair(source->UUID(), target->UUID());
    if (const auto known = m_edgeDragAnswers.constFind(pair); known != m_edgeDragAnswers.cend())
        return known.value();
    Platform::Pasteboard *pasteboard = edgeDraggingPasteboard();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities({ from }, pasteboard);
    const auto action = std::make_shared<VKTDropAction>(
        to, vkt_dropPasteboardFromPasteboard(pasteboard), mouseLocationOnScreen());
    const VKTActionResultPtr result = VKTActions::validateAction(this, action);
    // Only full success counts for a single source, whereas the finished drag also goes ahead on a
    // mixed result.
    const bool accepted = result && result->isSuccess();
    m_edgeDragAnswers.insert(pair, accepted);
    return accepted;
}

void VKTNetworkEditorArea::didDragNewEdgeFromNodes(VKTNetworkViewController *,
                                                   const std::vector<Node> &sources,
                                                   const Node &target)
{
    // Cleared before any early return, because the drop may change which links are possible and
    // the next drag has to ask afresh.
    m_edgeDragAnswers.clear();
    VKTEntity *to = entityOf(target.get());
    QList<VKTEntity *> from;
    // Sources without a live entity are left out, and the remaining ones still go into a single
    // drop.
    for (const Node &source : sources)
        if (VKTEntity *entity = entityOf(source.get()))
            from.append(entity);
    if (!to || from.isEmpty())
        return;
    Platform::Pasteboard *pasteboard = edgeDraggingPasteboard();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(from, pasteboard);
    // Contents and mouse position are read once, so the validated action and the performed one get
    // identical input even if the pointer moves in between.
    const VKTDropPasteboard dropped = vkt_dropPasteboardFromPasteboard(pasteboard);
    const QPointF point = mouseLocationOnScreen();
    // Earlier answers covered one source at a time, so the whole set is validated here. A mixed
    // result is let through; only a missing result or one that is neither success nor mixed stops
    // the drop.
    const VKTActionResultPtr validation
        = VKTActions::validateAction(this, std::make_shared<VKTDropAction>(to, dropped, point));
    if (!validation || !(validation->isSuccess() || validation->isMixed()))
        return;
    performEditorAction(std::make_shared<VKTDropAction>(to, dropped, point), true);
}

// --- Drops on the canvas ---

bool VKTNetworkEditorArea::isUsableDrag(Platform::DraggingInfo &info) const
{
    // The operation mask is a set of bits, so a source offering several operations qualifies as
    // long as the generic one is among them.
    Platform::Pasteboard *pasteboard = info.draggingPasteboard();
    return pasteboard && pasteboard->types().contains(VKTPasteboardTypeManagedObjects)
        && (info.draggingSourceOperationMask() & Platform::DragOperationGeneric);
}

// Checks only the pasteboard type and the operation mask. The dragged entities are not read until
// the drag moves, when the answer becomes copy or none.
Platform::DragOperation VKTNetworkEditorArea::draggingEntered(VKTNKView *,
                                                              Platform::DraggingInfo &info)
{
    return isUsableDrag(info) ? Platform::DragOperationGeneric : Platform::DragOperationNone;
}

Platform::DragOperation VKTNetworkEditorArea::draggingUpdated(VKTNKView *,
                                                              Platform::DraggingInfo &info)
{
    // A context is needed to turn the pasteboard contents back into stored objects.
    if (!isUsableDrag(info) || !managedObjectContext())
        return Platform::DragOperationNone;
    const QList<VKTEntity *> entities = VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(
        info.draggingPasteboard(), managedObjectContext());
    return canAddEntities(entities) ? Platform::DragOperationCopy : Platform::DragOperationNone;
}

bool VKTNetworkEditorArea::prepareForDragOperation(VKTNKView *, Platform::DraggingInfo &)
{
    // Nothing is refused at this stage; performing the drop repeats the checks itself.
    return true;
}

bool VKTNetworkEditorArea::performDragOperation(VKTNKView *, Platform::DraggingInfo &info)
{
    // The canvas is required because the drop point is expressed in its coordinates, unlike edge
    // drops, which use the screen position.
    if (!isUsableDrag(info) || !managedObjectContext() || !m_networkCanvasView)
        return false;
    QList<VKTEntity *> entities;
    for (Platform::ManagedObject *object :
         VKTManagedObjectPasteboardSupport::managedObjectsFromPasteboard(info.draggingPasteboard(),
                                                                         managedObjectContext()))
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            entities.append(entity);
    // Nothing has been added up to this point, so a refused drop leaves the network as it was.
    if (!canAddEntities(entities))
        return false;
    const QPointF point = info.locationInWidget(m_networkCanvasView);
    addNodesForEntities(entities, point);
    makeActive();
    return true;
}
