/*
 * Builds scroll-wheel values, either field by field from the caller's arguments or by converting a
 * Qt wheel event. The conversion changes units and the vertical origin, and sorts Qt's single
 * phase into separate gesture and momentum fields. The result holds no reference to the Qt event.
 */
#include "Platform/AppKit/ScrollWheelEvent.h"

#include <QWheelEvent>

namespace Platform {

// Values are stored unchecked. The four deltas share one type, as do the two phases, so swapped
// arguments still compile.
ScrollWheelEvent ScrollWheelEvent::make(const Point &location, quint64 modifierFlags,
                                        double timestamp, qint64 windowNumber, double deltaX,
                                        double deltaY, double deviceDeltaX, double deviceDeltaY,
                                        quint64 phase, quint64 momentumPhase,
                                        bool hasPreciseScrollingDeltas, qint64 scrollCount)
{
    ScrollWheelEvent event;
    event.locationInWindow = location;
    event.modifierFlags = modifierFlags;
    event.timestamp = timestamp;
    event.windowNumber = windowNumber;
    event.deltaX = deltaX;
    event.deltaY = deltaY;
    event.deviceDeltaX = deviceDeltaX;
    event.deviceDeltaY = deviceDeltaY;
    event.phase = phase;
    event.momentumPhase = momentumPhase;
    event.hasPreciseScrollingDeltas = hasPreciseScrollingDeltas;
    event.scrollCount = scrollCount;
    return event;
}

namespace {
quint64 phaseOf(Qt::ScrollPhase phase)
{
    switch (phase) {
    case Qt::ScrollBegin:
        return ScrollEventPhaseBegan;
    case Qt::ScrollUpdate:
        return ScrollEventPhaseChanged;
    case Qt::ScrollEnd:
        return ScrollEventPhaseEnded;
    case Qt::ScrollMomentum:
    case Qt::NoScrollPhase:
        // Momentum maps to none here because fromWheelEvent() records it in momentumPhase instead.
        break;
    }
    return ScrollEventPhaseNone;
}
} // namespace

ScrollWheelEvent ScrollWheelEvent::fromWheelEvent(const QWheelEvent &event, double windowHeight)
{
    ScrollWheelEvent result;
    const QPointF position = event.scenePosition();
    // In a window 600 high, a Qt y of 150 becomes 450.
    result.locationInWindow = Point(position.x(), windowHeight - position.y());
    // Qt counts milliseconds; 1500 becomes 1.5 seconds.
    result.timestamp = double(event.timestamp()) / 1000.0;
    // Dividing by a double keeps partial steps: 60 gives 0.5.
    result.deltaX = event.angleDelta().x() / 120.0;
    result.deltaY = event.angleDelta().y() / 120.0;
    result.deviceDeltaX = event.pixelDelta().x();
    result.deviceDeltaY = event.pixelDelta().y();
    result.hasPreciseScrollingDeltas = !event.pixelDelta().isNull();
    // Only one of the two phase fields is set, and the other stays at none.
    if (event.phase() == Qt::ScrollMomentum)
        result.momentumPhase = ScrollEventPhaseChanged;
    else
        result.phase = phaseOf(event.phase());
    return result;
}

} // namespace Platform
