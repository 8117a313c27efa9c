#pragma once

#include <QFlags>
#include <QtGlobal>

class QEvent;
class QInputEvent;

namespace Platform {

/*!
    The types of input events, numbered as the platform numbers them, so that event masks
    written as numbers (the kit's 0xE101C1E) keep their meaning.
*/
enum class EventType : int {
    None = 0,
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    CursorUpdate = 17,
    Rotate = 18,
    BeginGesture = 19,
    EndGesture = 20,
    ScrollWheel = 22,
    TabletPoint = 23,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
    Magnify = 30,
    Swipe = 31,
    SmartMagnify = 32,
};

// An event mask: bit n stands for the event type numbered n.
using EventMask = quint64;

inline constexpr EventMask eventMaskForType(EventType type)
{
    return EventMask(1) << unsigned(type);
}

inline constexpr EventMask EventMaskAny = ~EventMask(0);

// The events after which shown items are validated again: mouse buttons down and up, other-mouse
// drags, keys down and up, modifier changes, the end of a gesture (0xE101C1E).
inline constexpr EventMask MajorEventMask = eventMaskForType(EventType::LeftMouseDown)
    | eventMaskForType(EventType::LeftMouseUp) | eventMaskForType(EventType::RightMouseDown)
    | eventMaskForType(EventType::RightMouseUp) | eventMaskForType(EventType::KeyDown)
    | eventMaskForType(EventType::KeyUp) | eventMaskForType(EventType::FlagsChanged)
    | eventMaskForType(EventType::EndGesture) | eventMaskForType(EventType::OtherMouseDown)
    | eventMaskForType(EventType::OtherMouseUp) | eventMaskForType(EventType::OtherMouseDragged);

/*!
    Modifier flags as the platform numbers them (device-independent bits). Command stands for
    the Control key and Option for Alt; the platform's Control is the Meta (Super) key.
*/
enum class ModifierFlag : unsigned {
    CapsLock = 1u << 16,
    Shift = 1u << 17,
    Control = 1u << 18,
    Option = 1u << 19,
    Command = 1u << 20,
    NumericPad = 1u << 21,
    Function = 1u << 23,
};
Q_DECLARE_FLAGS(ModifierFlags, ModifierFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModifierFlags)

// The bits that key equivalents and alternates compare: Shift, Control, Option, Command.
inline constexpr ModifierFlags KeyEquivalentModifierMask
    = ModifierFlags(unsigned(ModifierFlag::Shift) | unsigned(ModifierFlag::Control)
                    | unsigned(ModifierFlag::Option) | unsigned(ModifierFlag::Command));

ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromFlags(ModifierFlags flags);

// The platform type of a Qt event, or EventType::None for events that are not input (and for
// input the platform has no type for). Presses of modifier keys are FlagsChanged, not KeyDown.
EventType eventTypeOf(const QEvent &event);
// The modifier flags an input event carries; none for other events.
ModifierFlags modifierFlagsOf(const QEvent &event);

} // namespace Platform
