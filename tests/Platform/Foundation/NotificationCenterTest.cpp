// Notification delivery: the filter table pairs each way a registration can match or miss a
// post (name, sender filter, null sender); the re-entrancy table covers every order in which an
// observer can remove or add observers while a post is being delivered, since that is where a
// snapshot taken too late or a removal flag checked too early would call a removed observer or
// skip a live one. A private centre is used so that no other test's observers interfere.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QStringList>

#include <thread>

using namespace Platform;

namespace {

int senderA = 0;
int senderB = 0;

struct FilterCase
{
    const char *name;
    const char *observedName;
    const void *observedSender;
    const char *postedName;
    const void *postedSender;
    bool delivered;
};

class NotificationFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(NotificationFilter, DeliversOnlyMatchingPosts)
{
    const FilterCase &c = GetParam();
    NotificationCenter center;
    QList<Notification> received;
    center.addObserver(QString::fromUtf8(c.observedName), c.observedSender,
                       [&](const Notification &n) { received.append(n); });
    const QVariantMap info { { QStringLiteral("VKTGlobalFiltersKey"), 7 } };
    center.post(QString::fromUtf8(c.postedName), c.postedSender, info);
    ASSERT_EQ(received.size(), c.delivered ? 1 : 0);
    if (c.delivered) {
        EXPECT_EQ(received.first().name, QString::fromUtf8(c.postedName));
        EXPECT_EQ(received.first().object, c.postedSender);
        EXPECT_EQ(received.first().userInfo, info);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationFilter,
    ::testing::Values(FilterCase { "AnySenderGetsNullSender", "N", nullptr, "N", nullptr, true },
                      FilterCase { "AnySenderGetsSomeSender", "N", nullptr, "N", &senderA, true },
                      FilterCase { "SameSender", "N", &senderA, "N", &senderA, true },
                      FilterCase { "OtherSender", "N", &senderA, "N", &senderB, false },
                      FilterCase { "SenderFilterMissesNullSender", "N", &senderA, "N", nullptr,
                                   false },
                      FilterCase { "OtherName", "N", nullptr, "M", nullptr, false },
                      FilterCase { "NameIsCaseSensitive", "N", nullptr, "n", nullptr, false }),
    [](const auto &info) { return std::string(info.param.name); });

// Three observers A, B, C registered in that order on one name; during the first post, one of
// them does something to the registry. Expected: the calls of the first post, then of a second.
struct ReentrancyCase
{
    const char *name;
    char actor; // which observer acts during the first post
    char action; // 'r' remove, 'a' add a new observer D
    char subject; // whose registration is removed (for 'r')
    const char *firstPost;
    const char *secondPost;
};

class NotificationReentrancy : public ::testing::TestWithParam<ReentrancyCase>
{
};

TEST_P(NotificationReentrancy, RegistryChangesDuringDelivery)
{
    const ReentrancyCase &c = GetParam();
    NotificationCenter center;
    const QString name = QStringLiteral("WZValidateItemsNotification");
    QString calls;
    std::map<char, NotificationCenter::ObserverToken> tokens;
    bool acted = false;
    for (char observer : { 'A', 'B', 'C' }) {
        tokens[observer] = center.addObserver(name, nullptr, [&, observer](const Notification &) {
            calls.append(QLatin1Char(observer));
            if (observer != c.actor || acted)
                return;
            acted = true;
            if (c.action == 'r') {
                center.removeObserver(tokens.at(c.subject));
            } else {
                center.addObserver(name, nullptr,
                                   [&](const Notification &) { calls.append(u'D'); });
            }
        });
    }
    center.post(name);
    EXPECT_EQ(calls, QString::fromUtf8(c.firstPost));
    calls.clear();
    center.post(name);
    EXPECT_EQ(calls, QString::fromUtf8(c.secondPost));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationReentrancy,
    ::testing::Values(ReentrancyCase { "RemovesLaterObserver", 'A', 'r', 'C', "AB", "AB" },
                      ReentrancyCase { "RemovesItself", 'B', 'r', 'B', "ABC", "AC" },
                      ReentrancyCase { "RemovesEarlierObserver", 'C', 'r', 'A', "ABC", "BC" },
                      ReentrancyCase { "RemovesNextObserver", 'B', 'r', 'C', "AB", "AB" },
                      ReentrancyCase { "AddsObserver", 'A', 'a', ' ', "ABC", "ABCD" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NotificationCenter, NameAndCallbackAreMandatory)
{
    NotificationCenter center;
    EXPECT_THROW(center.addObserver(QString(), nullptr, [](const Notification &) {}),
                 InternalInconsistency);
    EXPECT_THROW(center.addObserver(QStringLiteral("N"), nullptr, {}), InternalInconsistency);
    EXPECT_TRUE(center.observers().isEmpty());
}

TEST(NotificationCenter, ListsRegistrationsForDebugging)
{
    NotificationCenter center;
    const auto first = center.addObserver(
        QStringLiteral("First"), &senderA, [](const Notification &) {},
        QStringLiteral("inspector"));
    const auto second
        = center.addObserver(QStringLiteral("Second"), nullptr, [](const Notification &) {});
    center.removeObserver(first);
    center.removeObserver(first); // a second removal is ignored
    const QList<NotificationCenter::ObserverInfo> listed = center.observers();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().token, second);
    EXPECT_EQ(listed.first().name, u"Second");
    EXPECT_EQ(listed.first().object, nullptr);
}

TEST(NotificationCenter, RemovalReleasesWhatTheCallbackHolds)
{
    NotificationCenter center;
    auto held = std::make_shared<int>(1);
    const auto token
        = center.addObserver(QStringLiteral("N"), nullptr, [held](const Notification &) {});
    std::weak_ptr<int> watch = held;
    held.reset();
    EXPECT_FALSE(watch.expired());
    center.removeObserver(token);
    EXPECT_TRUE(watch.expired());
}

// Posting and re-registering from several threads at once must neither crash nor lose a
// registration that nobody removed.
TEST(NotificationCenter, ConcurrentPostsAndRegistrations)
{
    NotificationCenter center;
    std::atomic<int> stableCalls { 0 };
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++stableCalls; });
    constexpr int rounds = 2000;
    std::thread churn([&] {
        for (int i = 0; i < rounds; ++i)
            center.removeObserver(
                center.addObserver(QStringLiteral("N"), nullptr, [](const Notification &) {}));
    });
    for (int i = 0; i < rounds; ++i)
        center.post(QStringLiteral("N"));
    churn.join();
    EXPECT_EQ(stableCalls.load(), rounds);
    EXPECT_EQ(center.observers().size(), 1);
}

} // namespace
