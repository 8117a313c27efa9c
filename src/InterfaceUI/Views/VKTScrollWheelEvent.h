#pragma once

#include "Platform/AppKit/ScrollWheelEvent.h"

// A scroll-wheel event whose every field is set by its maker.
struct VKTScrollWheelEvent : Platform::ScrollWheelEvent
{
    static VKTScrollWheelEvent scrollWheelEventWithLocation(
        const Platform::Point &location, quint64 modifierFlags, double timestamp,
        qint64 windowNumber, double deltaX, double deltaY, double deviceDeltaX, double deviceDeltaY,
        quint64 phase, quint64 momentumPhase, bool hasPreciseScrollingDeltas, qint64 scrollCount);
};
