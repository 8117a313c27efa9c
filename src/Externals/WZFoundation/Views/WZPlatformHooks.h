#pragma once

/*!
    \brief Connects the kit's observations to the widget side of the platform layer.

    After install(), major-event observations hear the application's input through
    Platform::EventMonitor, and delayed invocations pause for the window animations of the open
    Platform::AnimationContext group (the pause chains itself to the group's completion, once per
    group). Whoever starts the application calls install() once, after the application object
    exists; the kit's widget test suite does so before its tests run.

    \note Main thread. Installing again changes nothing.
*/
namespace WZPlatformHooks {

void install();

} // namespace WZPlatformHooks
