// Usage events as the analytics client receives them: the cleaning of names and keys and the
// cut of property values as tables (each next to its boundary: a pair split by the cut, the
// home folder), the entries the poster adds and those a caller's own entries keep, the duration
// on a manual clock, the naming of senders, providers, soft assertions reaching the client
// through the logger, and an exception while posting.

#include "Shell/VKTMetricsEvent.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Shell/VKTLogger.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the real client: it keeps what it is given in a list and can be told to throw a
// number of times first. Its fields are public because the tests set failuresLeft and clear events
// directly.
class CapturingAnalyticsClient : public VKTAnalyticsClient
{
public:
    struct Event
    {
        QString name;
        QVariantMap properties;
    };
    void trackEvent(const QString &name, const QVariantMap &properties) override
    {
        // Only this method takes the lock. The tests read events without it straight after a post
        // call, so they depend on delivery having finished when that call returns.
        QMutexLocker locker(&mutex);
        // The countdown comes before the append, so a failed call leaves no event behind. With
        // failuresLeft at 1 the first call throws and the second is recorded.
        if (failuresLeft > 0) {
            --failuresLeft;
            throw Platform::Exception(u"TestException"_s, u"client failed!"_s);
        }
        events.append({ name, properties });
    }
    QMutex mutex;
    QList<Event> events;
    int failuresLeft = 0;
};

class MetricsSender : public Platform::Object
{
    TAVREL_OBJECT(MetricsSender, Platform::Object)
public:
    explicit MetricsSender(std::optional<QString> name)
        : nameForMetrics(std::move(name))
    { }
    // Three states matter: a text, an empty text and no value at all. SendersByTheirNameForMetrics
    // expects a different outcome for each.
    std::optional<QString> nameForMetrics;
};

const Platform::ObjectClass &MetricsSender::staticObjectClass()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const auto info
        = Platform::ObjectClass::Builder<MetricsSender>(u"MetricsSender"_s).build();
    return info;
}

class VKTMetricsEventTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A new client for each test, so no event carries over. The fixture keeps its own shared
        // pointer in order to read the events after handing the client over.
        m_client = std::make_shared<CapturingAnalyticsClient>();
        VKTMetricsEvent::setAnalyticsClient(m_client);
    }
    void TearDown() override
    {
        // Both settings are static and would outlive the test. A naming function left behind would
        // cast the senders of later tests to MetricsSender, whatever their type.
        VKTMetricsEvent::setAnalyticsClient(nullptr);
        VKTMetricsEvent::setSenderNameFunction(nullptr);
    }
    CapturingAnalyticsClient::Event onlyEvent() const
    {
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. With no events, value(0) then gives a default Event instead of reading past the
        // end; with several, it gives the first.
        EXPECT_EQ(m_client->events.size(), 1);
        return m_client->events.value(0);
    }

    std::shared_ptr<CapturingAnalyticsClient> m_client;
};

struct MetricsNameCase
{
    // Becomes the suffix of the test's name, where GoogleTest accepts no spaces or punctuation.
    const char *name;
    QString input;
    QString cleaned;
};

class VKTMetricsEventNameTest : public testing::TestWithParam<MetricsNameCase>
{
};

TEST_P(VKTMetricsEventNameTest, KeepsOnlyTheAnalyticsCharacters)
{
    EXPECT_EQ(VKTMetricsEvent::cleanedName(GetParam().input), GetParam().cleaned);
}

// Replacement works on UTF-16 units, not on visible characters: the emoji is a surrogate pair, so
// it leaves two underscores. Letters outside ASCII are replaced too, while dot, space, hyphen and
// underscore pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTMetricsEventNameTest,
    testing::Values(MetricsNameCase { "Exclamation", u"Open!Doc"_s, u"Open_Doc"_s },
                    MetricsNameCase { "EmojiIsTwoUnits", u"Doc😀"_s, u"Doc__"_s },
                    MetricsNameCase { "AllowedPunctuation", u"a.b c-d_e"_s, u"a.b c-d_e"_s },
                    MetricsNameCase { "Accented", u"Café"_s, u"Caf_"_s }),
    [](const auto &info) { return std::string(info.param.name); });

struct MetricsValueCase
{
    const char *name;
    QString input;
    QString expected;
};

class VKTMetricsEventValueTest : public testing::TestWithParam<MetricsValueCase>
{
};

TEST_P(VKTMetricsEventValueTest, HomeFolderAndCut)
{
    // The home folder is passed in, so the result does not depend on the account that runs the
    // tests.
    const QString cut = VKTMetricsEvent::cleanedPropertyValue(GetParam().input, u"/home/ada"_s);
    EXPECT_EQ(cut, GetParam().expected);
    // Whatever the input, the cut must not end in the first half of a surrogate pair, which would
    // be invalid text. The emptiness check has to come first, since back() needs a non-empty
    // string.
    EXPECT_FALSE(!cut.isEmpty() && cut.back().isHighSurrogate());
}

// The limit is 500 UTF-16 units. 499 letters and two emoji make 503 units; a plain cut would keep
// half of the first emoji, so the result stops at 499. With 498 letters the first emoji ends
// exactly at 500 and stays. The last row fixes the order of steps: the nine units of the home
// folder shrink to "~" first, leaving room for 499 letters, whereas cutting first would leave only
// 491.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTMetricsEventValueTest,
    testing::Values(
        MetricsValueCase { "HomeFolder", u"/home/ada/x and /home/ada"_s, u"~/x and ~"_s },
        MetricsValueCase { "Exactly500", QString(500, u'a'), QString(500, u'a') },
        MetricsValueCase { "Cut600", QString(600, u'a'), QString(500, u'a') },
        MetricsValueCase { "PairSplitByTheCut", QString(499, u'a') + u"😀😀"_s, QString(499, u'a') },
        MetricsValueCase { "PairEndingAtTheCut", QString(498, u'a') + u"😀😀"_s,
                           QString(498, u'a') + u"😀"_s },
        MetricsValueCase { "HomeFolderBeforeTheCut", u"/home/ada"_s + QString(600, u'b'),
                           u"~"_s + QString(499, u'b') }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTMetricsEventTest, PosterAddsOriginSenderAndDurationUnlessGiven)
{
    // Keys are cleaned like the event's name, so "Key?" arrives as "Key_". An invalid QVariant is
    // sent as the text "(nil)" rather than dropped, and so is the sender when none is given.
    VKTMetricsEvent().postWithEventName(u"Open!Doc"_s,
                                        { { u"Key?"_s, u"v"_s }, { u"Missing"_s, QVariant() } },
                                        { { u"Count"_s, 3 } }, u"Library Window!"_s);
    const auto event = onlyEvent();
    EXPECT_EQ(event.name, u"Open_Doc"_s);
    EXPECT_EQ(event.properties.value(u"Key_"_s), QVariant(u"v"_s));
    EXPECT_EQ(event.properties.value(u"Missing"_s), QVariant(u"(nil)"_s));
    EXPECT_EQ(event.properties.value(u"Origin"_s), QVariant(u"Library Window_"_s));
    EXPECT_EQ(event.properties.value(u"Sender"_s), QVariant(u"(nil)"_s));
    EXPECT_EQ(event.properties.value(u"Count"_s), QVariant(3));
    // Only its presence is checked, because this test runs without a manual clock; the values are
    // tested in DurationRunsFromTheEventsCreation.
    EXPECT_TRUE(event.properties.contains(u"Duration"_s));

    // onlyEvent() expects exactly one event, so the list is emptied before each further post.
    m_client->events.clear();
    // The poster's own entries must not overwrite the caller's. Origin and Sender are given as
    // properties and Duration as a measurement, so both maps have to be considered before anything
    // is added; the origin argument loses to the property.
    VKTMetricsEvent().postWithEventName(
        u"E"_s,
        { { u"Origin"_s, u"mine"_s }, { u"Sender"_s, u"me"_s }, { u"Same"_s, u"property"_s } },
        { { u"Duration"_s, 42.0 }, { u"Same"_s, 7 } }, u"ignored"_s);
    const auto own = onlyEvent();
    EXPECT_EQ(own.properties.value(u"Origin"_s), QVariant(u"mine"_s));
    EXPECT_EQ(own.properties.value(u"Sender"_s), QVariant(u"me"_s));
    EXPECT_EQ(own.properties.value(u"Duration"_s), QVariant(42.0));
    // A measurement wins over a property of the same key.
    EXPECT_EQ(own.properties.value(u"Same"_s), QVariant(7));

    m_client->events.clear();
    // An event without a name is dropped before it reaches the client.
    VKTMetricsEvent().postWithEventName(QString(), {}, {});
    EXPECT_TRUE(m_client->events.isEmpty());
}

TEST_F(VKTMetricsEventTest, DurationRunsFromTheEventsCreation)
{
    // Time moves only through advance() here. The first event is created at 0 s, the second at 1
    // s, and both are posted at 3 s, which gives durations of 3 and 2 seconds.
    auto clock = std::make_shared<Platform::ManualClock>();
    Platform::Clock::setCurrent(clock);
    const VKTMetricsEvent first;
    clock->advance(std::chrono::seconds(1));
    const VKTMetricsEvent second;
    clock->advance(std::chrono::seconds(2));
    first.postWithEventName(u"First"_s, {}, {});
    second.postWithEventName(u"Second"_s, {}, {});
    // The clock is process-wide, so it is reset before the ASSERT below: a failing ASSERT leaves
    // the test at once and would hand the manual clock on to later tests.
    Platform::Clock::setCurrent(nullptr);
    ASSERT_EQ(m_client->events.size(), 2);
    EXPECT_DOUBLE_EQ(m_client->events.at(0).properties.value(u"Duration"_s).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(m_client->events.at(1).properties.value(u"Duration"_s).toDouble(), 2.0);
}

TEST_F(VKTMetricsEventTest, SendersByTheirNameForMetrics)
{
    const MetricsSender named(u"VKTProjectLibraryWindowController"_s);
    const MetricsSender unnamed(QString {});
    const MetricsSender notAResponder(std::nullopt);
    // Clears, posts and reads back in one step, so that each call sees just its own event.
    const auto senderText = [this](const Platform::Object *sender) {
        m_client->events.clear();
        VKTMetricsEvent().postWithEventName(u"E"_s, {}, {}, {}, sender);
        return onlyEvent().properties.value(u"Sender"_s).toString();
    };
    // Without the widget layer's naming, every sender is "(nil)".
    EXPECT_EQ(senderText(&named), u"(nil)"_s);
    // The cast is unchecked and holds because every sender posted while this function is installed
    // is a MetricsSender. It takes a reference, so a null sender has to be dealt with before it is
    // called.
    VKTMetricsEvent::setSenderNameFunction([](const Platform::Object &object) {
        return static_cast<const MetricsSender &>(object).nameForMetrics;
    });
    EXPECT_EQ(senderText(&named), u"VKTProjectLibraryWindowController"_s);
    // An empty name falls back to the name of the object's class, while no value at all means the
    // object is not reported as a sender and gives "(nil)".
    EXPECT_EQ(senderText(&unnamed), u"MetricsSender"_s);
    EXPECT_EQ(senderText(&notAResponder), u"(nil)"_s);
    EXPECT_EQ(senderText(nullptr), u"(nil)"_s);
}

class MetricsTestProvider : public VKTMetricsProvider
{
public:
    QString metricEventName() const override { return u"LibraryStartup"_s; }
    QVariantMap metricProperties() const override { return { { u"Kind"_s, u"test"_s } }; }
    QVariantMap metricMeasurements() const override { return { { u"NumProjects"_s, 2 } }; }
};

TEST_F(VKTMetricsEventTest, ProviderDescribesTheEvent)
{
    const MetricsTestProvider provider;
    // A null provider posts nothing; otherwise onlyEvent() below would count two events.
    VKTMetricsEvent().postWithMetricsProvider(nullptr);
    VKTMetricsEvent().postWithMetricsProvider(&provider);
    const auto event = onlyEvent();
    EXPECT_EQ(event.name, u"LibraryStartup"_s);
    EXPECT_EQ(event.properties.value(u"Kind"_s), QVariant(u"test"_s));
    // Measurements arrive in the same map as the properties, with their numeric type kept.
    EXPECT_EQ(event.properties.value(u"NumProjects"_s), QVariant(2));
}

TEST_F(VKTMetricsEventTest, SoftAssertionsPostThroughTheLoggerAtAnyLevel)
{
    VKTLogger::Options options;
    options.consoleDescriptor = -1; // nowhere: only the event matters here
    options.logLevel = VKTLogLevelWarning;
    VKTLogger logger(options);
    // The handler is in place before the logger becomes the diagnostics sink, so the assertion
    // below finds the whole route from logger to client ready.
    VKTMetricsEvent::installAsUsageEventHandler(logger);
    logger.installAsDiagnosticsSink();
    TAVREL_SOFT_ASSERT_MSG(false, u"broken"_s, );
    // The logger is a local object, so it is taken off as sink before it is destroyed at the end
    // of the test.
    logger.uninstallAsDiagnosticsSink();
    const auto event = onlyEvent();
    EXPECT_EQ(event.name, u"DebugAssert"_s);
    // Only the start and the end of the message are compared. The source line number between them
    // changes whenever this file is edited above the assertion.
    EXPECT_TRUE(event.properties.value(u"AssertMessage"_s)
                    .toString()
                    .startsWith(u"<VKTMetricsEventTest.cpp:"_s));
    EXPECT_TRUE(event.properties.value(u"AssertMessage"_s)
                    .toString()
                    .endsWith(u"> FAILED ASSERTION: broken"_s));
}

TEST_F(VKTMetricsEventTest, ExceptionWhilePostingBecomesAnEventOfItsOwn)
{
    // The first delivery throws and the second succeeds, so the one recorded event is the report
    // that the poster sends in place of the lost one.
    m_client->failuresLeft = 1;
    VKTMetricsEvent().postWithEventName(u"Open!"_s, {}, {});
    const auto event = onlyEvent();
    EXPECT_EQ(event.name, u"ExceptionWhilePostingMetrics"_s);
    EXPECT_EQ(event.properties.value(u"Name"_s), QVariant(u"Open_"_s));
    EXPECT_EQ(event.properties.value(u"ExceptionName"_s), QVariant(u"TestException"_s));
    // The reason goes through the same cleaning as a name, which turns its exclamation mark into
    // an underscore.
    EXPECT_EQ(event.properties.value(u"ExceptionReason"_s), QVariant(u"client failed_"_s));

    m_client->events.clear();
    // Now the report fails as well. The exception must not reach the caller, and there is no third
    // attempt: failuresLeft would be 0 by then, so it would have been recorded.
    m_client->failuresLeft = 2;
    VKTMetricsEvent().postWithEventName(u"Open"_s, {}, {});
    EXPECT_TRUE(m_client->events.isEmpty());
}

} // namespace
