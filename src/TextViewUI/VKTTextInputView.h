#pragma once

#include "Platform/Foundation/Point.h"

#include <QEvent>
#include <QWidget>

#include <deque>
#include <memory>

class QInputMethodEvent;

class VKTTextView;

/*!
    \brief The transparent top layer of a text view that holds the keyboard focus. Mouse events
    pass through it to the overlay view below; the text view records each press here
    (lastMouseDownLocation(), window coordinates), which decides the affinity of a click at a
    line wrap.

    Taking and giving up the focus asks the text view first (becomeFirstResponderFromInputView,
    resignFirstResponderFromInputView, which ask its delegate); a refusal hands the focus back
    in a queued call. A popup or another window taking the focus is not a resignation.

    Keys: a key that stands for a command (Platform::commandSelectorForKey: arrows, Home/End,
    Page Up/Down, Return, Tab, Backspace/Delete, Control+A …) goes to the text view's
    doCommandBySelector(); printable text is inserted. Either, and text the input method
    composes, hides the pointer until the mouse moves
    (Platform::Cursor::setHiddenUntilMouseMoves()). The input method's preedit marks text (it is
    not shown in the page); its commit is inserted, a replacement relative to the caret made
    absolute code units of the text (one past the text is ignored: the selection is replaced).
    The input method's cursor rectangle is the caret's; the text view tells the input method
    (updateInputMethod()) whenever the caret's place on screen or the view's editability
    changes, so a candidate window follows the caret.

    While the text view holds input (VKTTextView::InputHold: an edit running, or the owner
    saving) or awaits a position (VKTTextView::awaitsPosition(): a mouse gesture on the text
    running), the keys it would take and every input-method event wait in a queue and are
    handled, in order, when the hold ends or the position has come; keys that are no text and
    no command go on at once. The queue is bounded: past maximumHeldInput() events a key is
    refused with a beep.

    \note Main thread only.
*/
class VKTTextInputView : public QWidget
{
    Q_OBJECT

public:
    explicit VKTTextInputView(VKTTextView *textView, QWidget *parent = nullptr);
    ~VKTTextInputView() override;

    VKTTextView *textView() const { return m_textView; }
    // The text view is going away: nothing is told to it again.
    void clearTextView()
    {
        m_textView = nullptr;
        m_heldInput.clear();
    }
    // Handles the input that waited for the text view's hold or a gesture's end, oldest first,
    // until the queue is empty or the text view holds input or awaits a position again.
    void handleHeldInput();
    qsizetype heldInputCount() const { return m_heldInput.size(); }
    static constexpr qsizetype maximumHeldInput() { return 1024; }
    Platform::Point lastMouseDownLocation() const { return m_lastMouseDownLocation; }
    void setLastMouseDownLocation(const Platform::Point &location)
    {
        m_lastMouseDownLocation = location;
    }
    // Whether the view holds the focus, as its focus events last said.
    bool isFirstResponder() const { return m_firstResponder; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // Has the platform's input method ask again for \a queries, when this view holds the focus
    // (the input method listens to the focused view only).
    void updateInputMethod(Qt::InputMethodQueries queries);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    // Tab is a command of the text, not a move to the next view.
    bool focusNextPrevChild(bool) override { return false; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Whether the key is one the text view takes: a command or printable text.
    static bool isTextViewKey(const QKeyEvent &event);
    bool holdsInput() const;
    // Queues \a event behind the input already waiting, or refuses it when the queue is full.
    void hold(const QEvent &event);
    void handleKey(QKeyEvent &event);
    void handleInputMethod(const QInputMethodEvent &event);

    VKTTextView *m_textView;
    std::deque<std::unique_ptr<QEvent>> m_heldInput;
    Platform::Point m_lastMouseDownLocation;
    bool m_firstResponder = false;
};
