#include "Platform/AppKit/KeyCommands.h"

#include <QKeyEvent>

namespace Platform {

QString commandSelectorForKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("insertNewline:");
    case Qt::Key_Backspace:
        return QStringLiteral("deleteBackward:");
    case Qt::Key_Delete:
        return QStringLiteral("deleteForward:");
    case Qt::Key_Escape:
        return QStringLiteral("cancelOperation:");
    default:
        return {};
    }
}

QString commandSelectorForKey(const QKeyEvent &event)
{
    return commandSelectorForKey(event.key(), event.modifiers());
}

} // namespace Platform
