/*
 * Feeds focus changes, key presses and input-method events to the text view, and answers the input
 * method's queries from the text view's selection. Keys and composed text take the same path:
 * handled at once through handleKey() or handleInputMethod(), or cloned into m_heldInput while
 * holdsInput() is true and replayed later by handleHeldInput(). clearTextView() sets m_textView to
 * null, so the event handlers check it before they use it.
 */
#include "TextViewUI/VKTTextInputView.h"

#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextViewDelegate.h"

#include "MarginUI/VKTOverlayView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Cursor.h"
#include "Platform/AppKit/KeyCommands.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>

// The text view is borrowed, not owned. Its destructor calls clearTextView(), because this child
// widget is destroyed only afterwards, in the QWidget destructor.
VKTTextInputView::VKTTextInputView(VKTTextView *textView, QWidget *parent)
    : QWidget(parent)
    , m_textView(textView)
{
    setObjectName(QStringLiteral("VKTTextInputView"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt delivers input-method events only to a widget with this attribute.
    setAttribute(Qt::WA_InputMethodEnabled);
    // The overlay view below does the mouse work on the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

VKTTextInputView::~VKTTextInputView() = default;

void VKTTextInputView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A refusal does not set m_firstResponder. If it was false, the focusOutEvent() caused by the
    // queued clearFocus() returns early, and no resignation is asked for a focus that was never
    // granted.
    if (m_textView && !m_textView->becomeFirstResponderFromInputView()) {
        QPointer<VKTTextInputView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->clearFocus();
            },
            Qt::QueuedConnection);
        return;
    }
    m_firstResponder = true;
    if (m_textView)
        m_textView->textInputViewDidChangeFocus(true);
}

void VKTTextInputView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (!m_firstResponder)
        return;
    // A menu or another window takes the focus only for a while.
    const Qt::FocusReason reason = event->reason();
    // m_firstResponder stays true here. When the focus returns, focusInEvent() asks and informs
    // the text view again, so it can be asked to become first responder twice without a
    // resignation in between.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    if (m_textView && !m_textView->resignFirstResponderFromInputView()) {
        QPointer<VKTTextInputView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return;
    }
    m_firstResponder = false;
    if (m_textView)
        m_textView->textInputViewDidChangeFocus(false);
}

// Commands are tested first because Return, Tab and the like carry control characters, which are
// not printable. A Control or Meta chord that is no command is not text either, and
// keyPressEvent() leaves it to QWidget.
bool VKTTextInputView::isTextViewKey(const QKeyEvent &event)
{
    if (!Platform::commandSelectorForKey(event).isEmpty())
        return true;
    const QString text = event.text();
    const bool equivalent = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // The first character whole: one outside the basic plane comes as a surrogate pair.
    return !equivalent && !text.isEmpty() && QChar::isPrint(text.toUcs4().front());
}

bool VKTTextInputView::holdsInput() const
{
    // Behind input that still waits, later input waits too.
    return m_textView
        && (m_textView->isHoldingInput() || m_textView->awaitsPosition() || !m_heldInput.empty());
}

void VKTTextInputView::hold(const QEvent &event)
{
    // Tested before adding: with 1023 events waiting the new one becomes the 1024th, with 1024
    // waiting it is dropped.
    if (qsizetype(m_heldInput.size()) >= maximumHeldInput()) {
        Platform::Application::shared().beep();
        return;
    }
    // A copy is queued because Qt's own event does not outlive its delivery.
    m_heldInput.emplace_back(event.clone());
}

void VKTTextInputView::keyPressEvent(QKeyEvent *event)
{
    if (!m_textView || !isTextViewKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before the queue is tried, so even a key refused with a beep does not travel on to
    // the parent widget.
    event->accept();
    // The pointer would stand over the text being typed.
    Platform::Cursor::setHiddenUntilMouseMoves();
    if (holdsInput()) {
        hold(*event);
        return;
    }
    handleKey(*event);
}

void VKTTextInputView::handleKey(QKeyEvent &event)
{
    const QString selector = Platform::commandSelectorForKey(event);
    if (!selector.isEmpty()) {
        m_textView->doCommandBySelector(selector, event.modifiers() & Qt::ShiftModifier);
        return;
    }
    m_textView->insertText(event.text(), { Platform::NotFound, 0 });
}

void VKTTextInputView::inputMethodEvent(QInputMethodEvent *event)
{
    event->accept();
    if (!m_textView)
        return;
    // Text an input method composes was typed too: its keys went to the input method and never
    // arrive here as key presses.
    if (!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        Platform::Cursor::setHiddenUntilMouseMoves();
    if (holdsInput()) {
        hold(*event);
        return;
    }
    handleInputMethod(*event);
}

// The commit is inserted before the preedit is marked, so one event can finish a piece of text and
// start composing the next. An event without preedit, such as a plain commit, ends the marking.
void VKTTextInputView::handleInputMethod(const QInputMethodEvent &event)
{
    const QString commit = event.commitString();
    if (!commit.isEmpty()) {
        Platform::Range replacement { Platform::NotFound, 0 };
        if (event.replacementStart() != 0 || event.replacementLength() != 0) {
            // Relative to the caret; a replacement outside the text replaces the selection.
            const auto table = m_textView->lookupTable();
            const Platform::Range selected = m_textView->selectedCodeUnitRange();
            // Signed, since the start is usually negative. With the selection at 10, a start of -3
            // and a length of 3 give { 7, 3 }; a start of -12 gives -2, and the selection is
            // replaced instead.
            const qint64 start = qint64(selected.location) + event.replacementStart();
            const qint64 length = event.replacementLength();
            if (table && selected.location != Platform::NotFound && start >= 0 && length >= 0
                && quint64(start + length) <= table->codeUnitLength())
                replacement = { start, length };
        }
        m_textView->insertText(commit, replacement);
    }
    if (!m_textView)
        return;
    if (!event.preeditString().isEmpty())
        m_textView->setMarkedText(event.preeditString(), { Platform::NotFound, 0 });
    else
        m_textView->unmarkText();
}

void VKTTextInputView::handleHeldInput()
{
    // The state is asked again for each event, since handling one may begin a new hold.
    // holdsInput() would not do here: it is true as long as the queue has anything in it.
    while (!m_heldInput.empty() && m_textView && !m_textView->isHoldingInput()
           && !m_textView->awaitsPosition()) {
        // Taken out of the queue before it is handled, so the event stays alive if clearTextView()
        // empties the queue meanwhile.
        const std::unique_ptr<QEvent> event = std::move(m_heldInput.front());
        m_heldInput.pop_front();
        // Only keyPressEvent() and inputMethodEvent() queue events, so whatever is not an
        // input-method event is a key event and the cast holds.
        if (event->type() == QEvent::InputMethod)
            handleInputMethod(static_cast<const QInputMethodEvent &>(*event));
        else
            handleKey(static_cast<QKeyEvent &>(*event));
    }
}

void VKTTextInputView::updateInputMethod(Qt::InputMethodQueries queries)
{
    if (hasFocus())
        QGuiApplication::inputMethod()->update(queries);
}

QVariant VKTTextInputView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!m_textView)
        return QWidget::inputMethodQuery(query);
    const Platform::Range selected = m_textView->selectedCodeUnitRange();
    switch (query) {
    case Qt::ImEnabled:
        return m_textView->isContentEditable();
    // The cursor is reported at the selection's end and the anchor at its start, whichever way it
    // was made: { 5, 3 } gives cursor 8 and anchor 5.
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        if (selected.location == Platform::NotFound)
            return 0;
        return qlonglong(query == Qt::ImCursorPosition ? selected.location + selected.length
                                                       : selected.location);
    case Qt::ImCursorRectangle: {
        // The caret in this view's coordinates: the overlay view maps the page's document
        // coordinates onto the view port it shows.
        VKTOverlayView *overlayView = m_textView->overlayView();
        const VKTNaturalRange selection = m_textView->selectedRange();
        if (!overlayView || selection.location == quint64(Platform::NotFound))
            return QRect();
        const Platform::Rect caret = m_textView->textWebView()->rectForNaturalLocation(
            VKTMaxNaturalRange(selection), m_textView->selectionAffinity());
        // No rectangle is known for the caret, so an empty one is returned instead of mapping a
        // false position.
        if (caret == Platform::Rect())
            return QRect();
        // Two steps: document to overlay widget coordinates, then a shift by where the overlay's
        // corner lies in this view. With that corner at (0, 22), a caret at (40, 100) in the
        // overlay is reported at (40, 122). Rounding outwards keeps a thin caret from vanishing.
        const QRectF inOverlay = overlayView->boundsTransform().mapRect(
            overlayView->convertRectFromLocation(caret).toQRectF());
        // The overlay view is a sibling below this view, not a child: mapped through the screen
        // (a direct mapTo() walks up from the overlay view looking for this one and crashed).
        return inOverlay.translated(mapFromGlobal(overlayView->mapToGlobal(QPointF(0, 0))))
            .toAlignedRect();
    }
    default:
        return QWidget::inputMethodQuery(query);
    }
}
