#pragma once

#include "Shell/VKTMetricsEvent.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Error;
class UserDefaults;
} // namespace Platform

// An alert the telemetry manager asks the user; the widget layer shows it.
struct VKTTelemetryAlert
{
    enum class Style { Informational, Warning };
    Style style = Style::Informational;
    QString message;
    QString informativeText;
    QStringList buttons;
    // The bundle resource shown in a scrolling text view under the texts; empty for none.
    QString accessoryResource;
};

// Shows the telemetry manager's alerts modally and answers the button chosen, 1000 + its index
// (Platform::Alert's numbering), or 0 when the alert ended without an answer (the application
// quit while it was up).
class VKTTelemetryPresenter
{
public:
    virtual ~VKTTelemetryPresenter();
    virtual int runModal(const VKTTelemetryAlert &alert) = 0;
};

/*!
    \brief The usage-analytics and crash-report client of this build: there is no analytics
    service and no crash reporter, so it records which parts were started and drops every event.
    With the analytics part started (the user consented), each event is logged at level Event
    when the logger lets that level through; without it, events are ignored.
*/
class VKTNullAnalyticsClient : public VKTAnalyticsClient
{
public:
    enum Part : unsigned { CrashReports = 1, Analytics = 2 };

    void start(const QString &applicationSecret, unsigned parts);
    unsigned startedParts() const;
    bool isAnalyticsRunning() const;
    // There is no crash reporter to crash: logged at Warning.
    void testCrash();
    void trackEvent(const QString &name, const QVariantMap &properties) override;

private:
    std::atomic<unsigned> m_parts { 0 };
};

/*!
    \brief Starts the analytics client once per run after asking for consent, and answers the
    client's crash-report questions.

    The consent is the user default "VKTTelemetryEnabled"; the dialog is asked on the first run
    (no answer stored) and from the menu command. The crash-report part always runs, the
    analytics part only with consent. The alerts go through a VKTTelemetryPresenter, so the
    manager stays free of widgets; the metrics event's client is the one this manager starts.

    \note Main thread.
*/
class VKTTelemetryManager
{
public:
    enum class CrashReportConfirmation { DoNotSend, Send, AlwaysSend };

    VKTTelemetryManager(Platform::UserDefaults &defaults, VKTTelemetryPresenter &presenter,
                        std::shared_ptr<VKTNullAnalyticsClient> client = nullptr);
    ~VKTTelemetryManager();

    // Starts the client and calls \a completion when done (at once unless waitForCrashReporter).
    void startWithCompletion(std::function<void()> completion);
    // Calls a held completion once.
    void performCompletion();
    bool isTelemetryEnabled() const;
    // The menu command: asks again and stores the answer (it takes effect at the next start).
    void showTelemetryOptInDialog();
    bool checkForTelemetryOptIn();
    bool checkForTelemetryOptInForceDialog(bool force);
    bool showTelemetryOptInAlert();
    void testCrash();

    // The client's crash-report questions.
    bool shouldProcessCrashReport() const { return true; }
    // The previous run's log, or nothing (then no attachment).
    std::optional<QString> attachmentForCrashReport(const QString &previousLogPath = {}) const;
    void didFinishSendingCrashReport();
    void didFailSendingCrashReport(const Platform::Error &error);
    CrashReportConfirmation confirmCrashReports();

    bool waitForCrashReporter() const { return m_waitForCrashReporter; }
    void setWaitForCrashReporter(bool wait) { m_waitForCrashReporter = wait; }
    bool hasCompletion() const { return bool(m_completion); }
    std::shared_ptr<VKTNullAnalyticsClient> client() const { return m_client; }

    static VKTTelemetryAlert consentAlert();
    static VKTTelemetryAlert crashAlert();

private:
    Platform::UserDefaults &m_defaults;
    VKTTelemetryPresenter &m_presenter;
    std::shared_ptr<VKTNullAnalyticsClient> m_client;
    std::function<void()> m_completion;
    bool m_waitForCrashReporter = false;
    // Lets a completion queued after a crash report go when the manager has gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
