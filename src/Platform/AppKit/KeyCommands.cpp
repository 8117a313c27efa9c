/*
 * Translates a key press into the name of an editing command by way of two switch tables, one for
 * keys without Control and one for keys with it. commandSelectorForKey() rejects Alt and Meta,
 * picks the table by Control and then the plain or extending column by Shift. An empty string
 * means that the key stands for no command.
 */
#include "Platform/AppKit/KeyCommands.h"

#include <QKeyEvent>

namespace Platform {

namespace {

// A command and its form that extends the selection (Shift held); an empty extending form
// means Shift makes no difference.
struct KeyBinding
{
    const char *plain;
    const char *extending;
};

// The keys that stand for a command without Control.
KeyBinding plainBinding(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The receiver tells Return from Shift+Return by the modifiers of the moment.
        return { "insertNewline:", "insertNewline:" };
    case Qt::Key_Tab:
        return { "insertTab:", nullptr };
    case Qt::Key_Backspace:
        // The same selector is given twice on purpose: with nullptr as the second, Shift+Backspace
        // would yield no command.
        return { "deleteBackward:", "deleteBackward:" };
    case Qt::Key_Delete:
        return { "deleteForward:", "deleteForward:" };
    case Qt::Key_Escape:
        return { "cancelOperation:", "cancelOperation:" };
    case Qt::Key_Left:
        return { "moveLeft:", "moveLeftAndModifySelection:" };
    case Qt::Key_Right:
        return { "moveRight:", "moveRightAndModifySelection:" };
    case Qt::Key_Up:
        return { "moveUp:", "moveUpAndModifySelection:" };
    case Qt::Key_Down:
        return { "moveDown:", "moveDownAndModifySelection:" };
    case Qt::Key_Home:
        return { "moveToLeftEndOfLine:", "moveToLeftEndOfLineAndModifySelection:" };
    case Qt::Key_End:
        return { "moveToRightEndOfLine:", "moveToRightEndOfLineAndModifySelection:" };
    case Qt::Key_PageUp:
        return { "scrollPageUp:", nullptr };
    case Qt::Key_PageDown:
        return { "scrollPageDown:", nullptr };
    default:
        return { nullptr, nullptr };
    }
}

// The keys that stand for a command with Control held.
KeyBinding controlBinding(int key)
{
    // There is no fallback to plainBinding() for keys not listed here, so Control+Return and
    // Control+Backspace give no command.
    switch (key) {
    case Qt::Key_Left:
        return { "moveWordLeft:", "moveWordLeftAndModifySelection:" };
    case Qt::Key_Right:
        return { "moveWordRight:", "moveWordRightAndModifySelection:" };
    case Qt::Key_Home:
        return { "moveToBeginningOfDocument:", "moveToBeginningOfDocumentAndModifySelection:" };
    case Qt::Key_End:
        return { "moveToEndOfDocument:", "moveToEndOfDocumentAndModifySelection:" };
    case Qt::Key_A:
        return { "selectAll:", nullptr };
    default:
        return { nullptr, nullptr };
    }
}

} // namespace

QString commandSelectorForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Tested before the tables, so Alt or Meta overrides the other modifiers: Control+Alt+Left is
    // empty although Control+Left is "moveWordLeft:".
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    const bool shift = modifiers & Qt::ShiftModifier;
    const KeyBinding binding
        = (modifiers & Qt::ControlModifier) ? controlBinding(key) : plainBinding(key);
    // A null entry becomes the empty selector. Control+Shift+Left gives
    // "moveWordLeftAndModifySelection:", but Shift+Page Up finds nullptr in the extending column
    // and gives nothing, as does Control+Shift+A.
    const char *selector = shift ? binding.extending : binding.plain;
    return selector ? QString::fromLatin1(selector) : QString();
}

QString commandSelectorForKey(const QKeyEvent &event)
{
    return commandSelectorForKey(event.key(), event.modifiers());
}

bool isBasicKeyCommand(const QString &selector)
{
    // The whole string is compared, colon included. "insertTab:" is not in the list although
    // plainBinding() produces it, and an empty selector gives false.
    return selector == QLatin1StringView("insertNewline:")
        || selector == QLatin1StringView("deleteBackward:")
        || selector == QLatin1StringView("deleteForward:")
        || selector == QLatin1StringView("cancelOperation:");
}

} // namespace Platform
