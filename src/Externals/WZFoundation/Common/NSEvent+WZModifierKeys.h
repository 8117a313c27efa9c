#pragma once

#include <Qt>

/*!
    Modifier-key tests. Command is Control here, Option is Alt. The argument forms test an
    event's modifiers (QInputEvent::modifiers()); the others test the keys held now. Main thread
    for the current keys.
*/
namespace WZModifierKeys {

bool commandKeyFlag(Qt::KeyboardModifiers modifiers);
bool alternateKeyFlag(Qt::KeyboardModifiers modifiers);
bool shiftKeyFlag(Qt::KeyboardModifiers modifiers);

bool commandKeyFlag();
bool alternateKeyFlag();
bool shiftKeyFlag();

} // namespace WZModifierKeys
