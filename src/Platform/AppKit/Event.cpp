/*
 * Translates Qt input events and keyboard modifiers into the platform's event types and modifier
 * flags, and flags back into Qt modifiers. The functions keep no state, so each result depends on
 * the argument alone. Input without a counterpart comes out as EventType::None or as a missing
 * flag, not as an error.
 */
#include "Platform/AppKit/Event.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>

namespace Platform {

// Each bit is tested on its own, so combinations carry over: Qt's Control with Shift gives Command
// | Shift, 0x100000 | 0x20000 = 0x120000. CapsLock and Function are never set here, as Qt has no
// keyboard modifier for them.
ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    ModifierFlags flags;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::Shift;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::Command;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::Option;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::Control;
    if (modifiers & Qt::KeypadModifier)
        flags |= ModifierFlag::NumericPad;
    return flags;
}

// Reverses modifierFlagsFromQt() for the five flags it can set. CapsLock and Function are dropped,
// so a round trip through Qt loses them.
Qt::KeyboardModifiers qtModifiersFromFlags(ModifierFlags flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & ModifierFlag::Shift)
        modifiers |= Qt::ShiftModifier;
    if (flags & ModifierFlag::Command)
        modifiers |= Qt::ControlModifier;
    if (flags & ModifierFlag::Option)
        modifiers |= Qt::AltModifier;
    if (flags & ModifierFlag::Control)
        modifiers |= Qt::MetaModifier;
    if (flags & ModifierFlag::NumericPad)
        modifiers |= Qt::KeypadModifier;
    return modifiers;
}

namespace {

// Keys not listed count as ordinary ones: Num Lock, for instance, is reported as KeyDown and
// KeyUp.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// The middle button and extra ones such as back and forward share the \a other type.
EventType mouseButtonType(Qt::MouseButton button, EventType left, EventType right, EventType other)
{
    switch (button) {
    case Qt::LeftButton:
        return left;
    case Qt::RightButton:
        return right;
    case Qt::NoButton:
        return EventType::None;
    default:
        return other;
    }
}

} // namespace

// The casts rely on the event's type number matching its class, as it does for events Qt creates.
// MouseEntered, MouseExited and CursorUpdate are never returned, so a mask of only those matches
// nothing classified here.
EventType eventTypeOf(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // the platform's second click is another mouse down
        return mouseButtonType(static_cast<const QMouseEvent &>(event).button(),
                               EventType::LeftMouseDown, EventType::RightMouseDown,
                               EventType::OtherMouseDown);
    case QEvent::MouseButtonRelease:
        return mouseButtonType(static_cast<const QMouseEvent &>(event).button(),
                               EventType::LeftMouseUp, EventType::RightMouseUp,
                               EventType::OtherMouseUp);
    case QEvent::MouseMove: {
        // A move has no button of its own, so the held buttons decide. Left wins over right and
        // right over the others: a move with left and right held is LeftMouseDragged.
        const Qt::MouseButtons buttons = static_cast<const QMouseEvent &>(event).buttons();
        if (buttons & Qt::LeftButton)
            return EventType::LeftMouseDragged;
        if (buttons & Qt::RightButton)
            return EventType::RightMouseDragged;
        if (buttons != Qt::NoButton)
            return EventType::OtherMouseDragged;
        return EventType::MouseMoved;
    }
    case QEvent::KeyPress:
        // Press and release of a modifier key both give FlagsChanged, so the type alone does not
        // tell them apart.
        return isModifierKey(static_cast<const QKeyEvent &>(event).key()) ? EventType::FlagsChanged
                                                                          : EventType::KeyDown;
    case QEvent::KeyRelease:
        return isModifierKey(static_cast<const QKeyEvent &>(event).key()) ? EventType::FlagsChanged
                                                                          : EventType::KeyUp;
    case QEvent::Wheel:
        return EventType::ScrollWheel;
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return EventType::TabletPoint;
    case QEvent::NativeGesture:
        switch (static_cast<const QNativeGestureEvent &>(event).gestureType()) {
        case Qt::BeginNativeGesture:
            return EventType::BeginGesture;
        case Qt::EndNativeGesture:
            return EventType::EndGesture;
        case Qt::ZoomNativeGesture:
            return EventType::Magnify;
        case Qt::SmartZoomNativeGesture:
            return EventType::SmartMagnify;
        case Qt::RotateNativeGesture:
            return EventType::Rotate;
        case Qt::SwipeNativeGesture:
            return EventType::Swipe;
        default:
            return EventType::None;
        }
    default:
        return EventType::None;
    }
}

ModifierFlags modifierFlagsOf(const QEvent &event)
{
    // Makes the cast below valid. It admits more than eventTypeOf() does: a tablet proximity event
    // yields its modifiers although its type is None.
    if (!event.isInputEvent())
        return {};
    return modifierFlagsFromQt(static_cast<const QInputEvent &>(event).modifiers());
}

} // namespace Platform
