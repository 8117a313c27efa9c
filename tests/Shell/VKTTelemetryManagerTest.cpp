// The telemetry manager with a scripted presenter: the first start asks and stores the answer
// (a table of the two answers and what they start), later starts do not ask, the menu command
// asks again without restarting the client, the start's preconditions, the crash prompt's
// buttons (a table), the crash-report attachment, a completion held for the crash reporter, and
// the null client's handling of events with and without consent.

#include "Shell/VKTTelemetryManager.h"

#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Answers alerts from a prepared list and keeps each alert for inspection. The answers are button
// codes: 1000 is the first button, 1001 the second, 1002 the third, and 0 stands for an alert that
// ended without a choice.
class ScriptedTelemetryPresenter : public VKTTelemetryPresenter
{
public:
    int runModal(const VKTTelemetryAlert &alert) override
    {
        alerts.append(alert);
        // With no answer left, the first button is pressed. Tests that expect no question
        // therefore check that alerts is empty instead of relying on the answer.
        return answers.isEmpty() ? 1000 : answers.takeFirst();
    }
    QList<int> answers;
    QList<VKTTelemetryAlert> alerts;
};

class VKTTelemetryManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(m_folder.isValid());
        m_defaults = std::make_unique<Platform::UserDefaults>(m_folder.filePath(u"defaults.ini"_s));
    }

    // Declared before m_defaults and so destroyed after it: the folder still exists while the
    // defaults are being closed.
    QTemporaryDir m_folder;
    std::unique_ptr<Platform::UserDefaults> m_defaults;
    ScriptedTelemetryPresenter m_presenter;
};

struct TelemetryConsentCase
{
    const char *name;
    int button;
    bool consent;
    const char *line;
    unsigned parts;
};

// The parameter comes from WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would add that base a second time.
class VKTTelemetryConsentTest : public VKTTelemetryManagerTest,
                                public testing::WithParamInterface<TelemetryConsentCase>
{
};

TEST_P(VKTTelemetryConsentTest, FirstStartAsksAndStoresTheAnswer)
{
    const TelemetryConsentCase &c = GetParam();
    // Created before the manager, so that what is logged during the start is captured.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    m_presenter.answers = { c.button };
    VKTTelemetryManager manager(*m_defaults, m_presenter);
    int completions = 0;
    manager.startWithCompletion([&completions] { ++completions; });
    // Nothing waits for the crash reporter here, so the completion has run by the time
    // startWithCompletion returns.
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(m_presenter.alerts.size(), 1);
    const VKTTelemetryAlert &alert = m_presenter.alerts.first();
    EXPECT_EQ(alert.message, u"Send Anonymous Usage Data to Tavrel?"_s);
    EXPECT_EQ(alert.buttons,
              (QStringList { u"Send Usage Data to Tavrel"_s, u"Do Not Send Usage Data"_s }));
    EXPECT_EQ(alert.accessoryResource, u"TelemetryConsent"_s);
    EXPECT_EQ(manager.isTelemetryEnabled(), c.consent);
    // A second UserDefaults reads the same file, which shows that the answer was written out and
    // not merely held in memory by m_defaults.
    EXPECT_EQ(Platform::UserDefaults(m_folder.filePath(u"defaults.ini"_s))
                  .objectForKey(u"VKTTelemetryEnabled"_s),
              QVariant(c.consent));
    // The parts are bit flags: consent gives 3, both bits, and a refusal leaves 1. The client is
    // thus started in either case, with fewer parts after a refusal.
    EXPECT_EQ(manager.client()->startedParts(), c.parts);
    EXPECT_TRUE(m_defaults->boolForKey(u"NSApplicationCrashOnExceptions"_s));
    bool logged = false;
    // The whole log is searched, since the start may write other lines as well.
    for (const auto &line : sink.lines())
        logged = logged || line.message == QString::fromLatin1(c.line);
    EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VKTTelemetryConsentTest,
    testing::Values(TelemetryConsentCase { "Send", 1000, true, "Activating analytics", 3 },
                    TelemetryConsentCase { "DoNotSend", 1001, false, "Deactivating analytics", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTTelemetryManagerTest, LaterStartsUseTheStoredAnswer)
{
    // A stored refusal counts as an answer. It is the presence of the entry, not its value, that
    // keeps the question away.
    m_defaults->setBool(false, u"VKTTelemetryEnabled"_s);
    VKTTelemetryManager manager(*m_defaults, m_presenter);
    manager.startWithCompletion([] {});
    EXPECT_TRUE(m_presenter.alerts.isEmpty());
    EXPECT_FALSE(manager.client()->isAnalyticsRunning());

    // The menu command asks again; the running client is not restarted.
    m_presenter.answers = { 1000 };
    manager.showTelemetryOptInDialog();
    EXPECT_EQ(m_presenter.alerts.size(), 1);
    EXPECT_TRUE(manager.isTelemetryEnabled());
    // Consent and the running client differ at this point: the new answer is recorded, but
    // analytics stays off in the client that was started without it.
    EXPECT_FALSE(manager.client()->isAnalyticsRunning());
}

TEST_F(VKTTelemetryManagerTest, AnAlertEndedWithoutAnAnswerRecordsNothing)
{
    // The application quit while the question was up: no consent, nothing stored, and the next
    // start asks again.
    m_presenter.answers = { 0 };
    {
        // The first manager lives in a block of its own, so it is gone before the next one starts,
        // as after a quit.
        VKTTelemetryManager manager(*m_defaults, m_presenter);
        manager.startWithCompletion([] {});
        EXPECT_FALSE(manager.isTelemetryEnabled());
        EXPECT_FALSE(manager.client()->isAnalyticsRunning());
    }
    // An invalid QVariant means that there is no entry. Reading a bool would not do, because a
    // stored refusal would look the same.
    EXPECT_FALSE(Platform::UserDefaults(m_folder.filePath(u"defaults.ini"_s))
                     .objectForKey(u"VKTTelemetryEnabled"_s)
                     .isValid());
    m_presenter.answers = { 1001 };
    VKTTelemetryManager next(*m_defaults, m_presenter);
    next.startWithCompletion([] {});
    // One alert from each of the two starts, so the unanswered question was really asked again.
    EXPECT_EQ(m_presenter.alerts.size(), 2);
    EXPECT_FALSE(next.isTelemetryEnabled());

    // The menu command unanswered keeps the stored answer.
    m_defaults->setBool(true, u"VKTTelemetryEnabled"_s);
    m_presenter.answers = { 0 };
    next.showTelemetryOptInDialog();
    // An unanswered alert leaves the setting as it was: false when nothing was stored, as above,
    // and true here.
    EXPECT_TRUE(next.isTelemetryEnabled());
}

TEST_F(VKTTelemetryManagerTest, StartPreconditions)
{
    // With an answer stored, the start raises no alert and the test is about the completion alone.
    m_defaults->setBool(true, u"VKTTelemetryEnabled"_s);
    VKTTelemetryManager manager(*m_defaults, m_presenter);
    // A missing completion is refused by an exception and leaves nothing registered, or the valid
    // start below would be rejected as a second one.
    EXPECT_THROW(manager.startWithCompletion(nullptr), Platform::InternalInconsistency);
    // Set before the start, since otherwise the completion would run at once and there would be
    // nothing to hold back.
    manager.setWaitForCrashReporter(true);
    int completions = 0;
    manager.startWithCompletion([&completions] { ++completions; });
    EXPECT_EQ(completions, 0);
    try {
        manager.startWithCompletion([] {});
        // Reached only if the second start does not throw. The first completion is still held, and
        // accepting another would mean losing one of them.
        ADD_FAILURE() << "a second start must fail";
    } catch (const Platform::InternalInconsistency &exception) {
        EXPECT_EQ(exception.reason(), u"A completion handler is already registered"_s);
    }
    // The crash reporter's answer lets the launch go on, once, after a zero delay.
    manager.didFinishSendingCrashReport();
    // The completion has been scheduled but not called; it runs once the event loop gets a turn,
    // which the next line gives it.
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return completions == 1; }));
    // The completion is used up by its first run, so neither a late failure report nor a direct
    // performCompletion() calls it again.
    manager.didFailSendingCrashReport(Platform::Error::make(u"Test"_s, 1, u"offline"_s));
    manager.performCompletion();
    EXPECT_EQ(completions, 1);
}

struct TelemetryCrashPromptCase
{
    const char *name;
    int button;
    VKTTelemetryManager::CrashReportConfirmation answer;
};

class VKTTelemetryCrashPromptTest : public VKTTelemetryManagerTest,
                                    public testing::WithParamInterface<TelemetryCrashPromptCase>
{
};

TEST_P(VKTTelemetryCrashPromptTest, ButtonsAnswerTheClient)
{
    m_presenter.answers = { GetParam().button };
    VKTTelemetryManager manager(*m_defaults, m_presenter);
    EXPECT_EQ(manager.confirmCrashReports(), GetParam().answer);
    ASSERT_EQ(m_presenter.alerts.size(), 1);
    EXPECT_EQ(m_presenter.alerts.first().style, VKTTelemetryAlert::Style::Warning);
    EXPECT_EQ(m_presenter.alerts.first().message, u"The application crashed."_s);
    EXPECT_EQ(m_presenter.alerts.first().buttons,
              (QStringList { u"Always Send"_s, u"Send"_s, u"Don\u2019t Send"_s }));
}

using TelemetryConfirmation = VKTTelemetryManager::CrashReportConfirmation;
// The button codes follow the order of the titles checked in the test. A prompt closed without a
// choice counts as a refusal, so no report is sent without a deliberate answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTTelemetryCrashPromptTest,
    testing::Values(
        TelemetryCrashPromptCase { "AlwaysSend", 1000, TelemetryConfirmation::AlwaysSend },
        TelemetryCrashPromptCase { "Send", 1001, TelemetryConfirmation::Send },
        TelemetryCrashPromptCase { "DoNotSend", 1002, TelemetryConfirmation::DoNotSend },
        TelemetryCrashPromptCase { "Closed", 0, TelemetryConfirmation::DoNotSend }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTTelemetryManagerTest, CrashReportCarriesThePreviousLog)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    VKTTelemetryManager manager(*m_defaults, m_presenter);
    const QString path = m_folder.filePath(u"previous_logging.txt"_s);
    // A missing file gives no attachment and logs nothing: the sink is already listening, and the
    // count below allows for one line in all.
    EXPECT_EQ(manager.attachmentForCrashReport(path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("run 1 ✓\n");
    // Closing flushes the text to disk before the manager reads the file by its path.
    file.close();
    EXPECT_EQ(manager.attachmentForCrashReport(path), u"run 1 ✓\n"_s);
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(sink.lines().first().message, u"Attachment for last crash was 8 bytes long."_s);
    EXPECT_TRUE(manager.shouldProcessCrashReport());
}

TEST_F(VKTTelemetryManagerTest, NullClientLogsEventsOnlyWithConsent)
{
    // Captures from the Verbose level up, so that an empty list means that nothing was logged, not
    // that a line was filtered out.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Verbose);
    VKTNullAnalyticsClient client;
    // The client has not been started yet, so the event is dropped silently; it is not kept for
    // later either, as the single line after the start shows.
    client.trackEvent(u"OpenProject"_s, { { u"NumDocs"_s, 3 } });
    EXPECT_TRUE(sink.lines().isEmpty());
    // Both parts are started, which is what consent leads to. The start itself writes no line, so
    // the one counted below belongs to the event.
    client.start(QString(),
                 VKTNullAnalyticsClient::CrashReports | VKTNullAnalyticsClient::Analytics);
    client.trackEvent(u"OpenProject"_s, { { u"NumDocs"_s, 3 } });
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(sink.lines().first().level, Platform::LogLevel::Event);
    EXPECT_TRUE(sink.lines().first().message.startsWith(u"Usage event \"OpenProject\""_s));
}

} // namespace
