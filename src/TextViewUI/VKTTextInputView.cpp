#include "TextViewUI/VKTTextInputView.h"

#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextViewDelegate.h"

#include <QFocusEvent>
#include <QPointer>

VKTTextInputView::VKTTextInputView(VKTTextView *textView, QWidget *parent)
    : QWidget(parent)
    , m_textView(textView)
{
    setObjectName(QStringLiteral("VKTTextInputView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The overlay view below does the mouse work on the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

VKTTextInputView::~VKTTextInputView() = default;

void VKTTextInputView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    VKTTextViewDelegate *delegate = m_textView ? m_textView->delegate() : nullptr;
    if (delegate && !delegate->textViewShouldBecomeFirstResponder(m_textView)) {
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
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    VKTTextViewDelegate *delegate = m_textView ? m_textView->delegate() : nullptr;
    if (delegate && !delegate->textViewShouldResignFirstResponder(m_textView)) {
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
