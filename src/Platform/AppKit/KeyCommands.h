#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

namespace Platform {

// The command a key stands for when a responder does not handle it as text:
// - Return and Enter "insertNewline:" (with Shift too: the receiver reads the modifiers;
//   Backspace, Delete and Escape are the same with Shift),
//   Tab "insertTab:", Backspace "deleteBackward:", Delete "deleteForward:", Escape
//   "cancelOperation:", Page Up/Down "scrollPageUp:"/"scrollPageDown:";
// - the arrows "moveLeft:", "moveRight:", "moveUp:", "moveDown:", Home and End
//   "moveToLeftEndOfLine:"/"moveToRightEndOfLine:"; with Control, Left/Right "moveWordLeft:"/
//   "moveWordRight:", Home/End "moveToBeginningOfDocument:"/"moveToEndOfDocument:"; with Shift,
//   each of these movements in its "…AndModifySelection:" form;
// - Control+A "selectAll:".
// Empty for every other key and combination, and whenever Alt or Meta is held (key
// equivalents, not commands).
QString commandSelectorForKey(int key, Qt::KeyboardModifiers modifiers);
QString commandSelectorForKey(const QKeyEvent &event);
// Whether \a selector is one of the commands every window runs along its chain (Return,
// Backspace, Delete, Escape); the movement and selection commands reach only responders that
// perform them.
bool isBasicKeyCommand(const QString &selector);

} // namespace Platform
