// VKTActionBarArea. Cases: the fixed-height limits of a fresh area; items set before the view
// exists; a change made on the bar itself reported through the area.

#include "Areas/VKTActionBarArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/Foundation/Object.h"
#include "TestSupport/TavrelTest.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Checks the area through its getters and through key observations placed on it. The plain test
// reads an area nobody has touched. The fixture's tests register an observation whose callback
// counts notices, then change the area or its bar and compare the count. TearDown removes the
// observations while both the owner and the area still exist.
TEST(VKTActionBarAreaTest, FreshAreaIsTwentyOnePointsHigh)
{
    VKTActionBarArea area;
    EXPECT_EQ(area.minSize(), QSizeF(100, 21));
    EXPECT_EQ(area.maxSize(), QSizeF(std::numeric_limits<double>::max(), 21));
    EXPECT_FALSE(area.isCollapsible());
    EXPECT_EQ(area.edgeInsets(), Platform::EdgeInsets({ 0, 0, 0, 6 }));
    EXPECT_EQ(area.backgroundColor(), QColor::fromRgbF(0.95, 0.95, 0.95));
}

class VKTActionBarAreaObservationTest : public ::testing::Test
{
protected:
    void observe(const QString &key)
    {
        WZObservations::addObservationWithObject(
            &owner, &area, key, 0, [this](auto &, const auto &) { ++notices; }, &context);
    }
    void TearDown() override { WZObservations::removeAllObservationsForContext(&owner, &context); }

    const int context = 0;

    VKTActionBarArea area;
    Platform::Object owner;
    int notices = 0;
};

TEST_F(VKTActionBarAreaObservationTest, ItemsBeforeTheViewLoadItAndAreReported)
{
    observe(u"items"_s);
    ASSERT_FALSE(area.isViewLoaded());
    const auto item = std::make_shared<WZActionBarItem>();
    area.setItems({ item });
    EXPECT_TRUE(area.isViewLoaded());
    EXPECT_EQ(area.actionBar()->items(), WZActionBar::ItemList({ item }));
    // Only a lower bound: one call both sets the items and loads the view, so the exact number of
    // notices is left open.
    EXPECT_GE(notices, 1);
}

TEST_F(VKTActionBarAreaObservationTest, StyleSetOnTheBarIsReportedByTheArea)
{
    // Asking for the bar before observing leaves the style change as the sole step after
    // registration, which the exact count of 1 relies on.
    area.actionBar();
    observe(u"style"_s);
    area.actionBar()->setStyle(1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(area.style(), 1u);
}

} // namespace
