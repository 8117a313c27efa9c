// The usage event of a presented error: a table of errors with and without their texts, since
// each missing text becomes "(nil)" on its own; a null error posts nothing.

#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Error.h"
#include "Shell/VKTMetricsEvent.h"
#include "TestSupport/TavrelTest.h"

#include <QMutex>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the analytics client and keeps the events in the order of their arrival. Appending
// is locked; the tests read the list after the logging call has returned and so rely on the event
// having been delivered by then.
class TelemetryRecorder : public VKTAnalyticsClient
{
public:
    void trackEvent(const QString &name, const QVariantMap &properties) override
    {
        const QMutexLocker locker(&mutex);
        events.append({ name, properties });
    }
    QMutex mutex;
    QList<std::pair<QString, QVariantMap>> events;
};

// One error and the texts its event must carry. The name becomes part of the test's name, so it
// must be unique and made of characters GoogleTest accepts there.
struct TelemetryCase
{
    const char *name;
    Platform::Error error;
    QString domain;
    QString description;
    QString suggestion;
};

class ErrorTelemetry : public ::testing::TestWithParam<TelemetryCase>
{
protected:
    // The client is shared state outside the fixture, so TearDown takes the recorder out again;
    // otherwise events of later tests would still reach it. The fixture keeps its own reference in
    // order to read the events.
    void SetUp() override { VKTMetricsEvent::setAnalyticsClient(recorder); }
    void TearDown() override { VKTMetricsEvent::setAnalyticsClient(nullptr); }
    std::shared_ptr<TelemetryRecorder> recorder = std::make_shared<TelemetryRecorder>();
};

TEST_P(ErrorTelemetry, PostsErrorOccurredWithNilForMissingTexts)
{
    const TelemetryCase &c = GetParam();
    VKTErrorPresentation::logTelemetryForError(Platform::Application::shared(), c.error);
    // Has to be an assertion that stops the test, since first() must not be called on an empty
    // list.
    ASSERT_EQ(recorder->events.size(), 1);
    const auto &[name, properties] = recorder->events.first();
    EXPECT_EQ(name, u"ErrorOccurred"_s);
    // The code travels as text, not as a number: −3 is expected as the string "-3".
    EXPECT_EQ(properties.value(u"Code"_s), QVariant(QString::number(c.error.code())));
    EXPECT_EQ(properties.value(u"Domain"_s), QVariant(c.domain));
    EXPECT_EQ(properties.value(u"Description"_s), QVariant(c.description));
    EXPECT_EQ(properties.value(u"RecoverySuggestion"_s), QVariant(c.suggestion));
}

// The first case has all its texts, the second lacks the suggestion, the third the domain and the
// suggestion. The texts still present must come through unchanged beside each "(nil)".
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorTelemetry,
    ::testing::Values(
        TelemetryCase { "Complete",
                        Platform::Error(u"VKTErrorDomain"_s, 258,
                                        { { Platform::LocalizedDescriptionKey, u"Too new"_s },
                                          { Platform::LocalizedRecoverySuggestionErrorKey,
                                            u"Update the application."_s } }),
                        u"VKTErrorDomain"_s, u"Too new"_s, u"Update the application."_s },
        TelemetryCase { "NoSuggestion", Platform::Error::make(u"VKTErrorDomain"_s, -3, u"Broken"_s),
                        u"VKTErrorDomain"_s, u"Broken"_s, u"(nil)"_s },
        TelemetryCase {
            "NoDomain",
            Platform::Error(QString(), 12, { { Platform::LocalizedDescriptionKey, u"Odd"_s } }),
            u"(nil)"_s, u"Odd"_s, u"(nil)"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// A default-constructed error is the null error. The test has no fixture, so it installs and
// removes the client itself, with the removal placed before the check.
TEST(ErrorTelemetryNull, PostsNothing)
{
    auto recorder = std::make_shared<TelemetryRecorder>();
    VKTMetricsEvent::setAnalyticsClient(recorder);
    VKTErrorPresentation::logTelemetryForError(Platform::Application::shared(), Platform::Error());
    VKTMetricsEvent::setAnalyticsClient(nullptr);
    EXPECT_TRUE(recorder->events.isEmpty());
}

} // namespace
