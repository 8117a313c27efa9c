#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

namespace Platform {

// The command a key stands for when a responder does not handle it as text: Return and Enter
// "insertNewline:", Backspace "deleteBackward:", Delete "deleteForward:", Escape
// "cancelOperation:". Empty for every other key, and for these keys with Control, Alt or Meta
// held (those are key equivalents, not commands).
QString commandSelectorForKey(int key, Qt::KeyboardModifiers modifiers);
QString commandSelectorForKey(const QKeyEvent &event);

} // namespace Platform
