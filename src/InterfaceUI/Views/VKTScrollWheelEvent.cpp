/*
 * Builds a wheel event from explicit values by handing all of them, in the same order, to
 * Platform::ScrollWheelEvent::make().
 */
#include "InterfaceUI/Views/VKTScrollWheelEvent.h"

VKTScrollWheelEvent VKTScrollWheelEvent::scrollWheelEventWithLocation(
    const Platform::Point &location, quint64 modifierFlags, double timestamp, qint64 windowNumber,
    double deltaX, double deltaY, double deviceDeltaX, double deviceDeltaY, quint64 phase,
    quint64 momentumPhase, bool hasPreciseScrollingDeltas, qint64 scrollCount)
{
    VKTScrollWheelEvent event;
    // The cast assigns to the base part of the derived event. The derived struct adds no fields,
    // so nothing is left unset.
    static_cast<Platform::ScrollWheelEvent &>(event) = Platform::ScrollWheelEvent::make(
        location, modifierFlags, timestamp, windowNumber, deltaX, deltaY, deviceDeltaX,
        deviceDeltaY, phase, momentumPhase, hasPreciseScrollingDeltas, scrollCount);
    return event;
}
