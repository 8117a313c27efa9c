/*
 * Settles whether usage data may be sent, starts the analytics client with the allowed parts and
 * installs it as the client of VKTMetricsEvent. The answer comes from the stored defaults or, when
 * there is none, from a modal alert run by the presenter. The start completion then runs at once,
 * or later through the main queue when a crash report is still being dealt with. The client itself
 * only remembers its started parts and writes events to the log.
 */
#include "Shell/VKTTelemetryManager.h"

#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Shell/ShellLogging.h"
#include "Shell/VKTLogger.h"

using namespace Qt::StringLiterals;

namespace {

const QString telemetryEnabledKey = u"VKTTelemetryEnabled"_s;
const QString telemetryCrashOnExceptionsKey = u"NSApplicationCrashOnExceptions"_s;
// Alert responses count up from here in the order of the button lists: 1000, 1001, 1002.
// Reordering the buttons in consentAlert or crashAlert changes what an answer means.
constexpr int telemetryFirstButton = 1000;

// Turns the bit mask into log text: both bits give "crash reports, usage analytics", and no known
// bit gives "none".
QString telemetryPartsText(unsigned parts)
{
    QStringList names;
    if (parts & VKTNullAnalyticsClient::CrashReports)
        names.append(u"crash reports"_s);
    if (parts & VKTNullAnalyticsClient::Analytics)
        names.append(u"usage analytics"_s);
    return names.isEmpty() ? u"none"_s : names.join(u", "_s);
}

} // namespace

VKTTelemetryPresenter::~VKTTelemetryPresenter() = default;

void VKTNullAnalyticsClient::start(const QString &, unsigned parts)
{
    // Replaces the whole mask, so a later start without Analytics also turns event tracking off.
    m_parts.store(parts);
}

unsigned VKTNullAnalyticsClient::startedParts() const
{
    return m_parts.load();
}

bool VKTNullAnalyticsClient::isAnalyticsRunning() const
{
    return m_parts.load() & Analytics;
}

void VKTNullAnalyticsClient::testCrash()
{
    TAVREL_LOG(lcShell, Warning).noquote() << "No crash reporter in this build: no test crash";
}

void VKTNullAnalyticsClient::trackEvent(const QString &name, const QVariantMap &properties)
{
    if (!isAnalyticsRunning())
        return;
    TAVREL_LOG(lcShell, Event).noquote().nospace()
        << "Usage event \"" << name << "\" " << properties;
}

VKTTelemetryManager::VKTTelemetryManager(Platform::UserDefaults &defaults,
                                         VKTTelemetryPresenter &presenter,
                                         std::shared_ptr<VKTNullAnalyticsClient> client)
    : m_defaults(defaults)
    , m_presenter(presenter)
    , m_client(client ? std::move(client) : std::make_shared<VKTNullAnalyticsClient>())
{
    TAVREL_LOG(lcShell, Verbose).noquote() << "Telemetry manager started";
}

VKTTelemetryManager::~VKTTelemetryManager()
{
    // Withdraws the client only if it is still the installed one, so a client set by someone else
    // stays in place.
    if (VKTMetricsEvent::analyticsClient() == m_client)
        VKTMetricsEvent::setAnalyticsClient(nullptr);
}

VKTTelemetryAlert VKTTelemetryManager::consentAlert()
{
    return { VKTTelemetryAlert::Style::Informational,
             u"Send Anonymous Usage Data to Tavrel?"_s,
             u"Please note that a restart of the app may be required for the setting to go into "
             u"effect."_s,
             { u"Send Usage Data to Tavrel"_s, u"Do Not Send Usage Data"_s },
             u"TelemetryConsent"_s };
}

VKTTelemetryAlert VKTTelemetryManager::crashAlert()
{
    return { VKTTelemetryAlert::Style::Warning,
             u"The application crashed."_s,
             u"You can help diagnose and fix the problem that caused the crash by sending "
             u"anonymous crash reports."_s,
             { u"Always Send"_s, u"Send"_s, u"Don\u2019t Send"_s },
             {} };
}

void VKTTelemetryManager::startWithCompletion(std::function<void()> completion)
{
    TAVREL_PARAMETER_ASSERT(completion);
    // Only one completion can be pending. Once it has run the slot is empty, and a new start is
    // allowed.
    TAVREL_ASSERT(!m_completion, u"A completion handler is already registered"_s);
    m_completion = std::move(completion);
    const bool consent = checkForTelemetryOptIn();
    // Crash reports are started whatever the answer; consent decides only about the analytics bit.
    unsigned parts = VKTNullAnalyticsClient::CrashReports;
    if (consent)
        parts |= VKTNullAnalyticsClient::Analytics;
    TAVREL_LOG(lcShell, Info).noquote()
        << (consent ? "Activating analytics" : "Deactivating analytics");
    m_defaults.registerDefaults({ { telemetryCrashOnExceptionsKey, true } });
    // No analytics service: the client takes no secret.
    m_client->start(QString(), parts);
    TAVREL_LOG(lcShell, Verbose).noquote()
        << u"Started telemetry parts: %1"_s.arg(telemetryPartsText(parts));
    // Installed after start, so the parts are already set when events reach the client through
    // VKTMetricsEvent.
    VKTMetricsEvent::setAnalyticsClient(m_client);
    // While a crash report is pending the completion stays stored, and didFinishSendingCrashReport
    // or didFailSendingCrashReport runs it.
    if (!m_waitForCrashReporter)
        performCompletion();
}

void VKTTelemetryManager::performCompletion()
{
    if (!m_completion)
        return;
    // The handler is moved out and the member cleared before the call, so it runs once and may
    // itself call startWithCompletion without tripping the assertion. The explicit null is needed
    // because a moved-from std::function is in an unspecified state.
    std::function<void()> completion = std::move(m_completion);
    m_completion = nullptr;
    completion();
}

bool VKTTelemetryManager::isTelemetryEnabled() const
{
    return m_defaults.boolForKey(telemetryEnabledKey);
}

void VKTTelemetryManager::showTelemetryOptInDialog()
{
    // The result is dropped and the client is not restarted, so a new answer reaches the client's
    // parts at the next startWithCompletion.
    checkForTelemetryOptInForceDialog(true);
}

bool VKTTelemetryManager::checkForTelemetryOptIn()
{
    return checkForTelemetryOptInForceDialog(false);
}

bool VKTTelemetryManager::checkForTelemetryOptInForceDialog(bool force)
{
    // Tests whether a value exists, not what it is: a stored false is an answer too, so a user who
    // refused is not asked again unless forced.
    if (!force && m_defaults.objectForKey(telemetryEnabledKey).isValid())
        return isTelemetryEnabled();
    const int response = m_presenter.runModal(consentAlert());
    const bool answer = response == telemetryFirstButton;
    // Consent is recorded only when the user gave an answer: an alert that ended because the
    // application quit keeps the question open for the next start, and sends nothing now.
    if (response != telemetryFirstButton && response != telemetryFirstButton + 1)
        return false;
    m_defaults.setBool(answer, telemetryEnabledKey);
    m_defaults.synchronize();
    return answer;
}

// Asks the same question as showTelemetryOptInDialog but stores nothing; recording the answer is
// left to the caller.
bool VKTTelemetryManager::showTelemetryOptInAlert()
{
    return m_presenter.runModal(consentAlert()) == telemetryFirstButton;
}

void VKTTelemetryManager::testCrash()
{
    m_client->testCrash();
}

std::optional<QString>
VKTTelemetryManager::attachmentForCrashReport(const QString &previousLogPath) const
{
    // Only a missing log gives no attachment; an empty one is still passed on, because the
    // optional is tested and not its text.
    const std::optional<QString> log = VKTLogger::contentsOfPreviousLogFile(previousLogPath);
    if (!log)
        return std::nullopt;
    TAVREL_LOG(lcShell, Info).noquote()
        << u"Attachment for last crash was %1 bytes long."_s.arg(log->size());
    return log;
}

void VKTTelemetryManager::didFinishSendingCrashReport()
{
    TAVREL_LOG(lcShell, Info).noquote() << "Did Finish Sending Crash Report";
    // Cleared before the completion is queued, so a startWithCompletion that comes afterwards
    // finishes by itself. If no completion is registered yet, the queued call does nothing.
    m_waitForCrashReporter = false;
    // The weak pointer expires along with the manager's m_alive, so a task that runs after the
    // manager is gone does not touch this.
    Platform::DispatchQueue::main().async([this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.lock())
            performCompletion();
    });
}

void VKTTelemetryManager::didFailSendingCrashReport(const Platform::Error &error)
{
    TAVREL_LOG(lcShell, Warning).noquote()
        << u"Failed to send crash report: %1"_s.arg(error.localizedDescription());
    // A failed report ends the wait just like a sent one, so the start completion is not held back
    // by the error.
    m_waitForCrashReporter = false;
    Platform::DispatchQueue::main().async([this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.lock())
            performCompletion();
    });
}

VKTTelemetryManager::CrashReportConfirmation VKTTelemetryManager::confirmCrashReports()
{
    switch (m_presenter.runModal(crashAlert())) {
    case telemetryFirstButton:
        return CrashReportConfirmation::AlwaysSend;
    case telemetryFirstButton + 1:
        return CrashReportConfirmation::Send;
    // Covers the third button, 1002, and any other response, such as an alert that ended without
    // an answer. Nothing is sent unless the user chose it.
    default:
        return CrashReportConfirmation::DoNotSend;
    }
}
