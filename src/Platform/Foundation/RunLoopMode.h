#pragma once

#include <QFlags>
#include <QString>

namespace Platform {

/*!
    The run-loop modes. The main run loop is always in exactly one of them: the default mode
    while the application's own event loop runs, the modal-panel mode while a modal session or
    modal loop runs, the event-tracking mode while a tracking loop (a mouse drag) runs. Timers
    and delayed performs name the modes they may fire in and wait while the loop is in another.
*/
enum class RunLoopMode : unsigned {
    Default = 0x1,
    ModalPanel = 0x2,
    EventTracking = 0x4,
};
Q_DECLARE_FLAGS(RunLoopModes, RunLoopMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(RunLoopModes)

// The common modes: default, modal panel and event tracking.
inline constexpr RunLoopModes CommonRunLoopModes
    = RunLoopModes(unsigned(RunLoopMode::Default) | unsigned(RunLoopMode::ModalPanel)
                   | unsigned(RunLoopMode::EventTracking));

// The platform's name of a mode ("kCFRunLoopDefaultMode", "NSModalPanelRunLoopMode",
// "NSEventTrackingRunLoopMode"), for log lines and debug listings.
inline QString runLoopModeName(RunLoopMode mode)
{
    switch (mode) {
    case RunLoopMode::Default:
        return QStringLiteral("kCFRunLoopDefaultMode");
    case RunLoopMode::ModalPanel:
        return QStringLiteral("NSModalPanelRunLoopMode");
    case RunLoopMode::EventTracking:
        return QStringLiteral("NSEventTrackingRunLoopMode");
    }
    return {};
}

} // namespace Platform
