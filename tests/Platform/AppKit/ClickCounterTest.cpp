// Multiple clicks: a table of press series (times and positions on a manual clock) with the
// count each press gets, around the style's interval and distance, another button and a reset.

#include "Platform/AppKit/ClickCounter.h"

#include "TestSupport/TavrelTest.h"

#include <QGuiApplication>
#include <QStyleHints>

using namespace std::chrono_literals;

namespace {

struct Press
{
    std::chrono::milliseconds after; // since the press before
    QPointF position;
    Qt::MouseButton button = Qt::LeftButton;
};

struct ClickCase
{
    const char *name;
    std::vector<Press> presses;
    std::vector<int> counts;
};

class ClickCounting : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(ClickCounting, Counts)
{
    auto clock = std::make_shared<Platform::ManualClock>();
    Platform::Clock::setCurrent(clock);
    Platform::ClickCounter counter;
    counter.setInterval(500ms);
    counter.setDistance(5);
    std::vector<int> counts;
    for (const Press &press : GetParam().presses) {
        clock->advance(press.after);
        counts.push_back(counter.press(press.position, press.button));
    }
    Platform::Clock::setCurrent(nullptr);
    EXPECT_EQ(counts, GetParam().counts);
}

const QPointF origin(10, 10);

INSTANTIATE_TEST_SUITE_P(
    ClickCounter, ClickCounting,
    ::testing::Values(
        ClickCase { "SixAndMore",
                    { { 0ms, origin },
                      { 100ms, origin },
                      { 100ms, origin },
                      { 100ms, origin },
                      { 100ms, origin },
                      { 100ms, origin },
                      { 100ms, origin } },
                    { 1, 2, 3, 4, 5, 6, 7 } },
        // The interval runs from the previous press, not from the first.
        ClickCase { "IntervalFromThePreviousPress",
                    { { 0ms, origin }, { 500ms, origin }, { 500ms, origin }, { 501ms, origin } },
                    { 1, 2, 3, 1 } },
        // The distance is the Manhattan length from the press that started the series.
        ClickCase { "DistanceFromTheFirstPress",
                    { { 0ms, origin },
                      { 50ms, QPointF(13, 12) },
                      { 50ms, QPointF(14, 11) },
                      { 50ms, QPointF(16, 10) } },
                    { 1, 2, 3, 1 } },
        ClickCase { "AnotherButtonStartsAgain",
                    { { 0ms, origin }, { 50ms, origin, Qt::RightButton }, { 50ms, origin } },
                    { 1, 1, 1 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClickCounter, ResetAndStyleDefaults)
{
    auto clock = std::make_shared<Platform::ManualClock>();
    Platform::Clock::setCurrent(clock);
    Platform::ClickCounter counter;
    EXPECT_EQ(counter.interval(),
              std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    EXPECT_EQ(counter.distance(), QGuiApplication::styleHints()->mouseDoubleClickDistance());
    EXPECT_EQ(counter.clickCount(), 0);
    counter.press(origin);
    EXPECT_EQ(counter.press(origin), 2);
    counter.reset();
    EXPECT_EQ(counter.clickCount(), 0);
    EXPECT_EQ(counter.press(origin), 1);
    Platform::Clock::setCurrent(nullptr);
}

} // namespace
