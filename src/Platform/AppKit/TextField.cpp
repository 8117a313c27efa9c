#include "Platform/AppKit/TextField.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/UndoManager.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>

#include <utility>

namespace Platform {

namespace {

const QString textFieldUndoSelector = QStringLiteral("undo:");
const QString textFieldRedoSelector = QStringLiteral("redo:");

} // namespace

TextFieldDelegate::~TextFieldDelegate() = default;

TextField::TextField(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
}

TextField::~TextField() = default;

Responder *TextField::naturalNextResponder() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (Responder *responder = Responder::fromObject(widget))
            return responder;
    }
    return nullptr;
}

bool TextField::acceptsFirstResponder() const
{
    return isEnabled() && focusPolicy() != Qt::NoFocus;
}

bool TextField::resignFirstResponder()
{
    if (!m_editing)
        return true;
    return endSession();
}

QString TextField::displayText(const QVariant &value)
{
    if (isNil(value) || isBindingMarker(value))
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toString();
    default:
        return {};
    }
}

QVariant TextField::objectValue() const
{
    return m_userChanged ? QVariant(text()) : m_objectValue;
}

void TextField::setObjectValue(const QVariant &value)
{
    m_objectValue = value;
    m_userChanged = false;
    const QString shown = displayText(value);
    if (shown != text()) {
        m_settingValue = true;
        setText(shown);
        // A field the user is not in shows a value from its start, as a label would; the line
        // edit would put the caret after the end and show the end of a value wider than the field.
        // Typing still begins after the end (keyPressEvent()), a click where it points.
        if (!hasFocus()) {
            setCursorPosition(0);
            m_caretParked = true;
        }
        m_settingValue = false;
    }
}

Responder *TextField::target() const
{
    return m_targetObject ? m_target : nullptr;
}

void TextField::setTarget(Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

bool TextField::sendAction()
{
    if (m_action.isEmpty())
        return false;
    return Application::shared().sendActionFromEvent(m_action, target(), this);
}

void TextField::abortEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    setObjectValue(m_objectValue);
}

UndoManager *TextField::undoManager() const
{
    if (!m_usesWindowUndo)
        return nullptr;
    auto *window = qobject_cast<Window *>(this->window());
    return window ? window->undoManager() : nullptr;
}

bool TextField::respondsToAction(const QString &selector) const
{
    if (m_usesWindowUndo
        && (selector == textFieldUndoSelector || selector == textFieldRedoSelector))
        return true;
    return Responder::respondsToAction(selector);
}

bool TextField::performAction(const QString &selector, QObject *sender)
{
    if (m_usesWindowUndo
        && (selector == textFieldUndoSelector || selector == textFieldRedoSelector)) {
        UndoManager *manager = undoManager();
        const bool redo = selector == textFieldRedoSelector;
        if (!manager || !(redo ? manager->canRedo() : manager->canUndo())) {
            Application::shared().beep();
            return true;
        }
        redo ? manager->redo() : manager->undo();
        return true;
    }
    return Responder::performAction(selector, sender);
}

bool TextField::validateUserInterfaceItem(UserInterfaceItem &item)
{
    if (m_usesWindowUndo
        && (item.action() == textFieldUndoSelector || item.action() == textFieldRedoSelector)) {
        // Titled as the window titles it: the item names the step this field would take back,
        // and without an undo manager no step at all.
        const bool redo = item.action() == textFieldRedoSelector;
        UndoManager *manager = undoManager();
        if (!manager) {
            item.setTitle(redo ? UndoManager::redoMenuTitleForUndoActionName({})
                               : UndoManager::undoMenuTitleForUndoActionName({}));
            return false;
        }
        item.setTitle(redo ? manager->redoMenuItemTitle() : manager->undoMenuItemTitle());
        return redo ? manager->canRedo() : manager->canUndo();
    }
    return Responder::validateUserInterfaceItem(item);
}

void TextField::userEdited()
{
    if (m_settingValue)
        return;
    m_userChanged = true;
    if (!m_editing) {
        m_editing = true;
        if (m_delegate)
            m_delegate->textDidBeginEditing(*this);
    }
    if (m_delegate && m_editing)
        m_delegate->textDidChange(*this);
}

bool TextField::endSession()
{
    if (!m_editing)
        return true;
    if (m_delegate && !m_delegate->textShouldEndEditing(*this))
        return false;
    if (!m_editing) // the delegate aborted the session itself
        return true;
    m_editing = false;
    if (m_delegate)
        m_delegate->textDidEndEditing(*this);
    return true;
}

bool TextField::isUndoKey(QKeyEvent *event, bool *redo) const
{
    if (event->matches(QKeySequence::Undo)) {
        *redo = false;
        return true;
    }
    if (event->matches(QKeySequence::Redo)) {
        *redo = true;
        return true;
    }
    return false;
}

bool TextField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && m_usesWindowUndo) {
        // Undo and Redo are the window's: the menu's key equivalents may take them.
        bool redo = false;
        if (isUndoKey(static_cast<QKeyEvent *>(event), &redo)) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    bool redo = false;
    if (m_usesWindowUndo && isUndoKey(event, &redo)) {
        event->accept();
        performAction(redo ? textFieldRedoSelector : textFieldUndoSelector, this);
        return;
    }
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        event->accept();
        if (!endSession())
            return;
        selectAll();
        sendAction();
        return;
    }
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_delegate
            && m_delegate->doCommandBySelector(*this, QStringLiteral("cancelOperation:"))) {
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    unparkCaret();
    QLineEdit::keyPressEvent(event);
}

void TextField::mousePressEvent(QMouseEvent *event)
{
    // A click places the caret where it points; the button of the field's menu leaves it where
    // the menu's Paste inserts, after the end.
    if (event->button() == Qt::RightButton)
        unparkCaret();
    else
        m_caretParked = false;
    QLineEdit::mousePressEvent(event);
}

void TextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The user is in the field now: the caret shows where typing, an input method or a paste
    // goes. A click's own press places it.
    if (event->reason() != Qt::MouseFocusReason)
        unparkCaret();
}

void TextField::unparkCaret()
{
    if (std::exchange(m_caretParked, false) && !hasSelectedText() && cursorPosition() == 0)
        setCursorPosition(int(text().size()));
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The window or a popup took the focus for a while: the session goes on.
    if (!m_editing || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (endSession())
        return;
    // Refused: the focus comes back once Qt has finished moving it.
    QMetaObject::invokeMethod(
        this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

} // namespace Platform
