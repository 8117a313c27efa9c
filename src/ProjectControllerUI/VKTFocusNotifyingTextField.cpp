#include "ProjectControllerUI/VKTFocusNotifyingTextField.h"

#include "Platform/AppKit/KeyCommands.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSet>

using namespace Qt::StringLiterals;

VKTFocusNotifyingTextFieldDelegate::~VKTFocusNotifyingTextFieldDelegate() = default;

VKTFocusNotifyingTextField::VKTFocusNotifyingTextField(QWidget *parent)
    : Platform::TextField(parent)
{ }

VKTFocusNotifyingTextField::~VKTFocusNotifyingTextField() = default;

QString VKTFocusNotifyingTextField::commandSelectorForKeyEvent(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers
        = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // The keys the platform's table has no command for, or another one.
    switch (event.key()) {
    case Qt::Key_Backtab:
        return modifiers == Qt::NoModifier ? u"insertBacktab:"_s : QString();
    case Qt::Key_Tab:
        if (modifiers == Qt::NoModifier && shift)
            return u"insertBacktab:"_s;
        break;
    case Qt::Key_Escape:
        if (modifiers == Qt::AltModifier)
            return u"complete:"_s;
        break;
    case Qt::Key_F5:
        return modifiers == Qt::NoModifier ? u"complete:"_s : QString();
    default:
        break;
    }
    static const QSet<QString> forwarded { u"insertTab:"_s,      u"moveUp:"_s,
                                           u"moveDown:"_s,       u"insertNewline:"_s,
                                           u"deleteBackward:"_s, u"deleteForward:"_s,
                                           u"cancelOperation:"_s };
    const QString selector = Platform::commandSelectorForKey(event);
    return forwarded.contains(selector) ? selector : QString();
}

bool VKTFocusNotifyingTextField::event(QEvent *event)
{
    // Tab and Shift-Tab never reach keyPressEvent(): the widget moves the focus first.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString selector = commandSelectorForKeyEvent(*key);
        // Escape goes the way of every text field's (its keyPressEvent() asks the delegate).
        if (!selector.isEmpty() && selector != u"cancelOperation:"_s && delegate()
            && delegate()->doCommandBySelector(*this, selector)) {
            key->accept();
            return true;
        }
    }
    return Platform::TextField::event(event);
}

void VKTFocusNotifyingTextField::focusInEvent(QFocusEvent *event)
{
    Platform::TextField::focusInEvent(event);
    // The window coming back to the front, or a menu closing, returns the focus it had.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (auto *notified = dynamic_cast<VKTFocusNotifyingTextFieldDelegate *>(delegate()))
        notified->textFieldDidBecomeFirstResponder(*this);
}
