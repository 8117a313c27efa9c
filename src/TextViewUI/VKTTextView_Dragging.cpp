// The text view as the destination of plain text dragged over the text. The page lies under the
// overlay view and never sees a drag: the text view gives the answers the page would give and
// hands a drop to the web view, which has the host insert it.
#include "TextViewUI/VKTTextView.h"

#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextWebView.h"

using namespace Qt::StringLiterals;

namespace {

// The plain-text type the view registers for, and the program's own string type, which the
// pasteboards here do not treat as conforming to it.
const QString plainTextType = u"public.plain-text"_s;

QString draggedText(const Platform::DraggingInfo &info)
{
    Platform::Pasteboard *pasteboard = info.draggingPasteboard();
    if (!pasteboard)
        return {};
    const QString type
        = pasteboard->availableTypeFromArray({ Platform::PasteboardTypeString, plainTextType });
    return type.isNull() ? QString() : pasteboard->stringForType(type);
}

} // namespace

void VKTTextView::registerDraggedTextTypes()
{
    registerForDraggedTypes({ plainTextType, Platform::PasteboardTypeString });
}

Platform::Point VKTTextView::documentPointForDrag(const Platform::DraggingInfo &info) const
{
    const Platform::Point inView
        = m_overlayView->convertPointFromView(info.draggingLocation(), nullptr);
    return m_overlayView->convertPointToLocation(inView);
}

Platform::DragOperation VKTTextView::draggingEntered(Platform::DraggingInfo &)
{
    // The page takes drops only for an editable host; asking it stops the caret's blink.
    if (m_textWebView->dragDestinationActionMask() == 0)
        return Platform::DragOperationNone;
    m_textDragIsOver = true;
    return Platform::DragOperationEvery;
}

Platform::DragOperation VKTTextView::draggingUpdated(Platform::DraggingInfo &)
{
    return takesTextDrop() ? Platform::DragOperationCopy : Platform::DragOperationNone;
}

bool VKTTextView::takesTextDrop() const
{
    // While input is held an edit, or the owner's saving of the text, is still running: like a
    // key, a drop would land at a position that work has not settled yet, and its change could
    // miss the save. A key waits for the hold to end; a drop cannot wait and is refused.
    return m_textDragIsOver && m_contentEditable && m_overlayView && !isHoldingInput();
}

void VKTTextView::draggingExited(Platform::DraggingInfo &)
{
    endTextDrag();
}

bool VKTTextView::prepareForDragOperation(Platform::DraggingInfo &)
{
    return true;
}

bool VKTTextView::performDragOperation(Platform::DraggingInfo &info)
{
    if (!takesTextDrop())
        return false;
    return m_textWebView->dropTextAtPoint(draggedText(info), documentPointForDrag(info));
}

void VKTTextView::draggingEnded(Platform::DraggingInfo &)
{
    endTextDrag();
}

void VKTTextView::endTextDrag()
{
    if (!std::exchange(m_textDragIsOver, false))
        return;
    // The caret blinks again where it was, unless the text has lost the focus meanwhile.
    if (m_textInputView->isFirstResponder())
        restartCaretTimer();
}

Platform::DragOperation
VKTTextView::sourceOperationMaskForDraggingContext(Platform::DraggingSession &,
                                                   Platform::DraggingContext)
{
    return Platform::DragOperationCopy;
}
