/*
 * Tests one modifier bit at a time, so other keys held as well do not matter; the forms without an
 * argument fetch the current modifiers and hand them to the forms with one.
 */
#include "Externals/WZFoundation/Common/NSEvent+WZModifierKeys.h"

#include <QGuiApplication>

namespace WZModifierKeys {

bool commandKeyFlag(Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::ControlModifier;
}
bool alternateKeyFlag(Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::AltModifier;
}
bool shiftKeyFlag(Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::ShiftModifier;
}

bool commandKeyFlag()
{
    // queryKeyboardModifiers() asks the window system, so the answer does not wait for pending key
    // events to be processed.
    return commandKeyFlag(QGuiApplication::queryKeyboardModifiers());
}
bool alternateKeyFlag()
{
    return alternateKeyFlag(QGuiApplication::queryKeyboardModifiers());
}
bool shiftKeyFlag()
{
    return shiftKeyFlag(QGuiApplication::queryKeyboardModifiers());
}

} // namespace WZModifierKeys
