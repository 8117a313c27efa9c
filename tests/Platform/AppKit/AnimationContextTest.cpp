// Animation groups. The faults that matter to callers are completions that run twice, never, too
// early (inside the group, before the animations end) or out of order, and final states that do
// not hold at once under the test scale 0. Cases: scale 0 with several groups in a row, a group
// without animations, nesting (the outer completion waits for the inner), a real (short)
// animation, and a target destroyed while it animates.

#include "Platform/AppKit/AnimationContext.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QWidget>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

class AnimationContextTest : public ::testing::Test
{
protected:
    void SetUp() override { AnimationContext::setDurationScale(0); }
    void TearDown() override { AnimationContext::setDurationScale(1); }
    QStringList log;
    auto logger(const QString &entry)
    {
        return [this, entry] { log.append(entry); };
    }
};

TEST_F(AnimationContextTest, ScaleZeroSetsFinalStateAtOnceAndCompletesInOrderLater)
{
    QWidget widget;
    for (int group = 1; group <= 3; ++group) {
        AnimationContext::runAnimationGroup(
            [&](AnimationContext &context) {
                context.setDuration(1.0);
                context.animate(&widget, "pos", QPoint(group * 10, 0));
            },
            logger(QString::number(group)));
        EXPECT_EQ(widget.pos(), QPoint(group * 10, 0));
    }
    EXPECT_TRUE(log.isEmpty()); // never inside the group
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return log.size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList { u"1"_s, u"2"_s, u"3"_s }));
}

TEST_F(AnimationContextTest, GroupWithoutAnimationsStillCompletesOnce)
{
    AnimationContext::beginGrouping();
    AnimationContext::currentContext()->setCompletionHandler(logger(u"done"_s));
    AnimationContext::endGrouping();
    EXPECT_EQ(AnimationContext::currentContext(), nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !log.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList { u"done"_s });
}

TEST_F(AnimationContextTest, OuterCompletionWaitsForInnerGroup)
{
    AnimationContext::setDurationScale(0.02); // 20 ms: a real animation, briefly
    QWidget widget;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext &) {
            AnimationContext::runAnimationGroup(
                [&](AnimationContext &inner) {
                    inner.setDuration(1.0);
                    inner.animate(&widget, "pos", QPoint(30, 40));
                },
                logger(u"inner"_s));
        },
        logger(u"outer"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (QStringList { u"inner"_s, u"outer"_s }));
    EXPECT_EQ(widget.pos(), QPoint(30, 40));
}

TEST_F(AnimationContextTest, TargetDestroyedMidAnimationStillCompletes)
{
    AnimationContext::setDurationScale(1);
    auto *widget = new QWidget;
    AnimationContext::runAnimationGroup(
        [&](AnimationContext &context) {
            context.setDuration(30.0);
            context.animate(widget, "pos", QPoint(100, 0));
        },
        logger(u"done"_s));
    delete widget;
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !log.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList { u"done"_s });
}

TEST_F(AnimationContextTest, AnimatePropertyOutsideGroupsUsesAGroupOfItsOwn)
{
    QWidget widget;
    AnimationContext::animateProperty(&widget, "pos", QPoint(5, 6));
    EXPECT_EQ(widget.pos(), QPoint(5, 6));
    EXPECT_EQ(AnimationContext::currentContext(), nullptr);
}

} // namespace
