// VKTAreaContainerView: the area's view at the top-left, sized to the container within the
// area's limits. Cases: a container larger and smaller than the limits, a maximum below the
// container's width, changes of the limits and of the area while installed, and an area set
// before installation.

#include "Areas/VKTAreaContainerView.h"
#include "Areas/AreaTestSupport.h"
#include "TestSupport/TavrelTest.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

class VKTAreaContainerViewTest : public ::testing::Test
{
protected:
    // Qt tells a widget of its size changes only while it is shown, as it is in a window.
    void SetUp() override { container.show(); }
    void TearDown() override
    {
        if (container.isInstalled())
            container.viewWillUninstall();
    }

    Platform::Rect viewFrame() { return area.view()->frame(); }

    AreaTestLeaf area;
    VKTAreaContainerView container { Platform::Rect(0, 0, 300, 200) };
};

TEST_F(VKTAreaContainerViewTest, ViewFillsTheContainerWithinTheLimitsAtTheTopLeft)
{
    area.setMinSize(QSizeF(200, 122));
    container.setArea(&area);
    container.viewDidInstall();
    EXPECT_EQ(viewFrame(), Platform::Rect(0, 0, 300, 200));
    EXPECT_EQ(area.view()->superview(), &container);

    container.setFrameSize(Platform::Size(150, 100));
    EXPECT_EQ(viewFrame(), Platform::Rect(0, 0, 200, 122)) << "the view overhangs";
    EXPECT_EQ(area.view()->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(VKTAreaContainerViewTest, MaximumWidthLeavesRoomAtTheRight)
{
    container.setFrameSize(Platform::Size(100, 50));
    area.setMaxSize(QSizeF(21, std::numeric_limits<double>::max()));
    container.setArea(&area);
    container.viewDidInstall();
    EXPECT_EQ(viewFrame(), Platform::Rect(0, 0, 21, 50));
}

TEST_F(VKTAreaContainerViewTest, FollowsTheLimitsAndTheAreaWhileInstalled)
{
    container.setArea(&area);
    container.viewDidInstall();
    area.setMinSize(QSizeF(400, 10));
    EXPECT_EQ(viewFrame(), Platform::Rect(0, 0, 400, 200));

    container.setArea(nullptr);
    EXPECT_TRUE(container.subviews().isEmpty());
    EXPECT_EQ(area.view()->parentWidget(), nullptr) << "the view goes back to its area";
    container.setArea(&area);
    EXPECT_EQ(container.subviews(), QList<Platform::View *>({ area.view() }));
    EXPECT_EQ(viewFrame(), Platform::Rect(0, 0, 400, 200));

    container.viewWillUninstall();
    EXPECT_TRUE(container.subviews().isEmpty());
    area.setMinSize(QSizeF(0, 0));
    EXPECT_EQ(viewFrame(), Platform::Rect(0, 0, 400, 200)) << "no longer followed";
}

TEST_F(VKTAreaContainerViewTest, NothingIsShownBeforeInstallation)
{
    container.setArea(&area);
    EXPECT_TRUE(container.subviews().isEmpty());
    EXPECT_FALSE(area.isViewLoaded());
    container.viewDidInstall();
    EXPECT_EQ(container.subviews(), QList<Platform::View *>({ area.view() }));
}

} // namespace
