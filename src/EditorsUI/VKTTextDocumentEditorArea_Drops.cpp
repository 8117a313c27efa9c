// The text document editor answers drops on the overlays of its text: the program's objects
// (codes, memos, quotations) dropped on a quotation are dropped on that quotation; dropped on the
// text selection, which is no quotation yet, they first make it one in the selected layer. Each
// drop is one action, one undo step.

#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateQuotationAndDropAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "InterfaceUI/NSView+VKTScreen.h"
#include "Margin/VKTTextOverlay.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

namespace {

// The passage of an overlay that represents no quotation: only a text overlay with text in it.
// A caret or a timestamp would make a quotation of no text.
bool isPassageOverlay(const VKTOverlay *overlay)
{
    const auto *text = dynamic_cast<const VKTTextOverlay *>(overlay);
    return text && text->naturalRange().location != quint64(Platform::NotFound)
        && text->naturalRange().length > 0;
}

} // namespace

Platform::DragOperation VKTTextDocumentEditorArea::validateDrop(VKTTextView *,
                                                                const Platform::DraggingInfo &info,
                                                                VKTOverlay *overlay)
{
    Platform::ManagedObjectContext *context = document()->managedObjectContext();
    if (!overlay || !context)
        return Platform::DragOperationNone;
    const VKTDropPasteboard pasteboard
        = vkt_dropPasteboardFromPasteboard(info.draggingPasteboard());
    if (VKTQuotation *quotation = quotationForOverlay(overlay)) {
        if (quotation->isDeleted())
            return Platform::DragOperationNone;
        return VKTDropAction::dragOperationWithDestinationEntity(quotation, pasteboard, *context);
    }
    if (!isPassageOverlay(overlay) || !selectedLayer())
        return Platform::DragOperationNone;
    return VKTDropAction::dragOperationForDestinationResultTypeQuotation(pasteboard, *context);
}

bool VKTTextDocumentEditorArea::acceptDrop(VKTTextView *, const Platform::DraggingInfo &info,
                                           VKTOverlay *overlay)
{
    if (!m_textView || !overlay)
        return false;
    auto *window = qobject_cast<Platform::Window *>(m_textView->window());
    if (!window || !window->makeFirstResponder(m_textView))
        return false;
    Platform::View *editorView = view();
    const Platform::Point screen = VKTScreen::vkt_convertPointToScreen(
        editorView, editorView->convertPointFromView(info.draggingLocation(), nullptr));
    const QPointF dropPoint(screen.x, screen.y);
    const VKTDropPasteboard pasteboard
        = vkt_dropPasteboardFromPasteboard(info.draggingPasteboard());

    if (VKTQuotation *quotation = quotationForOverlay(overlay)) {
        const VKTActionResultPtr result = VKTActions::performActionFromInterface(
            this, std::make_shared<VKTDropAction>(quotation, pasteboard, dropPoint));
        return result && result->hasCompleted();
    }
    VKTLocatorPtr locator = isPassageOverlay(overlay) ? locatorForOverlay(overlay) : nullptr;
    if (!locator || !selectedLayer())
        return false;
    const auto action = std::make_shared<VKTCreateQuotationAndDropAction>(selectedLayer(), locator,
                                                                          pasteboard, dropPoint);
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action);
    if (result && result->isSuccess() && action->quotation()) {
        // The text view's selection overlay is not ours to mark: the text view moves it to
        // every later selection, which would then take drops as this quotation (or, once the
        // quotation is undone, none at all). The quotation gets an overlay of its own with the
        // next update.
        if (overlay != m_textView->selectionTextOverlay().get())
            overlay->setRepresentedObject(
                QVariant::fromValue<Platform::ManagedObject *>(action->quotation()));
        setSelectedQuotations({ action->quotation() });
    }
    return result && result->hasCompleted();
}
