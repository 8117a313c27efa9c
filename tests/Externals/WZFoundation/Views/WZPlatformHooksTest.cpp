// The kit's hooks into the platform's widget side, as the suite's environment installs them:
// real input sent through the window-system layer reaches a major-event observation exactly once
// per event and no longer after it is cancelled, and the window-animation pause of delayed
// invocations chains itself to an animation group's completion (counted once per group) without
// replacing the caller's completion or staying paused after it.

#include "Externals/WZFoundation/Views/WZPlatformHooks.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/EventMonitor.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Installs the hooks before any test of the suite runs, as the application's start does.
class PlatformHooksEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { WZPlatformHooks::install(); }
};

[[maybe_unused]] ::testing::Environment *const hooksEnvironment
    = ::testing::AddGlobalTestEnvironment(new PlatformHooksEnvironment);

TEST(WZPlatformHooksTest, TheKitsMajorEventMaskIsThePlatformsMask)
{
    EXPECT_EQ(MajorEventMask, WZMajorEventMask);
}

TEST(WZPlatformHooksTest, RealInputReachesAMajorEventObservationOncePerEvent)
{
    ASSERT_NE(WZMajorEventObservation::localEventMonitor(), nullptr);
    QWidget window;
    window.resize(200, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    QList<QEvent::Type> heard;
    auto observation = WZMajorEventObservation::observationWithBlock(
        [&](WZMajorEventObservation &, const QEvent &event) { heard.append(event.type()); });

    QWindow *handle = window.windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(handle, Qt::Key_A);
    QTest::mouseMove(handle, QPoint(40, 40)); // not a major event

    EXPECT_EQ(heard,
              (QList<QEvent::Type> { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                     QEvent::KeyPress, QEvent::KeyRelease }));

    observation->cancel();
    QTest::keyClick(handle, Qt::Key_B);
    EXPECT_EQ(heard.size(), 4);
}

class WindowAnimationPauseTest : public ::testing::Test
{
protected:
    void SetUp() override { AnimationContext::setDurationScale(0); }
    void TearDown() override { AnimationContext::setDurationScale(1); }
    QStringList log;
};

TEST_F(WindowAnimationPauseTest, WrapsTheGroupCompletionAndEndsWithIt)
{
    ASSERT_FALSE(WZDelayedInvocationIsPauseActive());
    AnimationContext::runAnimationGroup(
        [&](AnimationContext &) {
            // Two windows ordered in one group: one pause.
            WZDelayedInvocationAddPauseForWindowAnimation();
            WZDelayedInvocationAddPauseForWindowAnimation();
            EXPECT_TRUE(WZDelayedInvocationIsPauseActive());
        },
        [this] { log.append(u"caller"_s); });
    EXPECT_TRUE(WZDelayedInvocationIsPauseActive());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !log.isEmpty() && !WZDelayedInvocationIsPauseActive(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList { u"caller"_s });
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());

    // Outside a group there is nothing to pause for.
    WZDelayedInvocationAddPauseForWindowAnimation();
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
}

TEST_F(WindowAnimationPauseTest, ALaterGroupIsCountedAfreshAndPausesAgain)
{
    for (int round = 0; round < 3; ++round) {
        AnimationContext::runAnimationGroup(
            [&](AnimationContext &) { WZDelayedInvocationAddPauseForWindowAnimation(); },
            [this, round] { log.append(QString::number(round)); });
        EXPECT_TRUE(WZDelayedInvocationIsPauseActive()) << round;
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return log.size() == round + 1 && !WZDelayedInvocationIsPauseActive(); }));
    }
    EXPECT_EQ(log, (QStringList { u"0"_s, u"1"_s, u"2"_s }));
}

TEST_F(WindowAnimationPauseTest, AGroupAtTheAddressOfAnEndedOneIsCountedOnItsOwn)
{
    // The first group ends with nothing to wait for; the second, opened before the first's
    // completion ran (typically in the memory the first one left), animates for a while. The
    // pause lasts until the second group is done, not until the first one's completion.
    AnimationContext::setDurationScale(1);
    QTimer target; // its interval is the animated value
    target.setInterval(0);
    AnimationContext::runAnimationGroup(
        [&](AnimationContext &) { WZDelayedInvocationAddPauseForWindowAnimation(); },
        [this] { log.append(u"first"_s); });
    AnimationContext::runAnimationGroup(
        [&](AnimationContext &context) {
            WZDelayedInvocationAddPauseForWindowAnimation();
            context.setDuration(0.15);
            context.animate(&target, "interval", 500);
        },
        [this] { log.append(u"second"_s); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return log.contains(u"first"_s); }));
    EXPECT_FALSE(log.contains(u"second"_s));
    EXPECT_TRUE(WZDelayedInvocationIsPauseActive());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return log.contains(u"second"_s) && !WZDelayedInvocationIsPauseActive(); }));
}

} // namespace
