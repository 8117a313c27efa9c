#pragma once

#include "Platform/Foundation/Point.h"

#include <QtGlobal>

class QWheelEvent;

namespace Platform {

// The phases of a scroll gesture, as bits.
enum ScrollEventPhase : quint64 {
    ScrollEventPhaseNone = 0,
    ScrollEventPhaseBegan = 1u << 0,
    ScrollEventPhaseStationary = 1u << 1,
    ScrollEventPhaseChanged = 1u << 2,
    ScrollEventPhaseEnded = 1u << 3,
    ScrollEventPhaseCancelled = 1u << 4,
    ScrollEventPhaseMayBegin = 1u << 5,
};

/*!
    \brief A scroll-wheel event as a value whose every field is settable.

    fromWheelEvent() reads a Qt wheel event: deltaX and deltaY are the angle delta in lines (120
    units a line), the device deltas the pixel delta, and precise deltas whether there is a pixel
    delta; a positive deltaY scrolls towards the top. scrollingDeltaX/Y answer the device deltas.

    \note Any thread; a plain value.
*/
struct ScrollWheelEvent
{
    Point locationInWindow;
    quint64 modifierFlags = 0;
    double timestamp = 0;
    qint64 windowNumber = 0;
    double deltaX = 0;
    double deltaY = 0;
    double deviceDeltaX = 0;
    double deviceDeltaY = 0;
    quint64 phase = ScrollEventPhaseNone;
    quint64 momentumPhase = ScrollEventPhaseNone;
    bool hasPreciseScrollingDeltas = false;
    qint64 scrollCount = 0;

    double scrollingDeltaX() const { return deviceDeltaX; }
    double scrollingDeltaY() const { return deviceDeltaY; }

    static ScrollWheelEvent make(const Point &location, quint64 modifierFlags, double timestamp,
                                 qint64 windowNumber, double deltaX, double deltaY,
                                 double deviceDeltaX, double deviceDeltaY, quint64 phase,
                                 quint64 momentumPhase, bool hasPreciseScrollingDeltas,
                                 qint64 scrollCount);
    // \a windowHeight turns Qt's top-left window position into a bottom-left location.
    static ScrollWheelEvent fromWheelEvent(const QWheelEvent &event, double windowHeight);
};

} // namespace Platform
