// The restorable-state protocol: the announcement names its sender, so the library controller
// can tell who changed.

#include "TestSupport/TavrelTest.h"

#include "Interface/VKTRestorable.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace {

TEST(VKTRestorable, MarkingStateInvalidPostsWithTheSender)
{
    int sender = 0;
    QList<const void *> senders;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTRestorableStateInvalidNotification, nullptr,
        [&](const Platform::Notification &notification) { senders.append(notification.object); });
    VKTRestorable::markRestorableStateInvalid(&sender);
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(senders, QList<const void *> { &sender });
    EXPECT_EQ(VKTRestorableStateInvalidNotification,
              QStringLiteral("VKTRestorableStateInvalidNotification"));
}

} // namespace
