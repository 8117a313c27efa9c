#pragma once

#include <memory>

class VKTTelemetryManager;
class VKTTelemetryPresenter;

/*!
    \brief What the launcher asks of the application delegate: the feedback mail, the update
    check, the telemetry manager it creates and the delegate keeps, and the application's
    termination and launch state.

    The application delegate of the widget layer implements it (over Platform::Application); the
    launcher's tests script it. A headless launcher asks none of it.

    \note Main thread.
*/
class VKTLauncherApplicationDelegate
{
public:
    virtual ~VKTLauncherApplicationDelegate();

    // Composes the feedback mail ("Feedback & Quit", "Contact Support").
    virtual void createFeedbackMail() = 0;
    // Whether automatic update checks are on (no no-updates marker).
    virtual bool updatesEnabled() const = 0;
    // Starts the background update check.
    virtual void startUpdater() = 0;

    // The presenter of the telemetry manager's consent and crash alerts.
    virtual VKTTelemetryPresenter &telemetryPresenter() = 0;
    // The telemetry manager the launch chain created (kept for the process).
    virtual std::shared_ptr<VKTTelemetryManager> telemetryManager() const = 0;
    virtual void setTelemetryManager(std::shared_ptr<VKTTelemetryManager> manager) = 0;

    // Asks the application to terminate (every quit path asks the launcher's
    // terminateApplication() synchronously and ends the process when it answers YES).
    virtual void terminate() = 0;
    // Forgets a finished launch and an approved termination, so that the chain can run again in
    // this process (Platform::Application::resetLaunchState()).
    virtual void resetLaunchState() = 0;

    // Asks the converter program for its version and starts its font-cache build without
    // waiting for it (the graphical chain's step before "Build.txt"). The default does nothing.
    virtual void warmUpConverter();
};
