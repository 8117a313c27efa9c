// VKTAreaHost: an area is shown by one host at a time. Putting it into a second host takes it out
// of the first, so the first neither resizes the view it no longer shows nor, when it goes,
// clears the area's link to the host that shows it now.

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTArea.h"
#include "Platform/AppKit/View.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QResizeEvent>

#include <memory>

namespace {

class VKTAreaHostTestArea : public VKTArea
{
protected:
    void loadView() override { setView(new Platform::View); }
};

TEST(VKTAreaHostTest, AnAreaPutIntoASecondHostLeavesTheFirst)
{
    VKTAreaHostTestArea area;
    auto first = std::make_unique<VKTAreaHost>(QRect(0, 0, 100, 100));
    VKTAreaHost second(QRect(0, 0, 300, 200));

    first->setArea(&area);
    ASSERT_EQ(area.areaHost(), first.get());
    second.setArea(&area);
    EXPECT_EQ(area.areaHost(), &second);
    EXPECT_EQ(first->area(), nullptr);
    EXPECT_EQ(area.view()->parentWidget(), &second);
    EXPECT_EQ(area.view()->size(), QSize(300, 200));

    first->resize(50, 50);
    QResizeEvent resize(QSize(50, 50), QSize(100, 100));
    QCoreApplication::sendEvent(first.get(), &resize);
    EXPECT_EQ(area.view()->size(), QSize(300, 200)) << "the first host no longer lays it out";

    first.reset();
    EXPECT_EQ(area.areaHost(), &second);
    EXPECT_EQ(second.area(), &area);
    second.setArea(nullptr);
    EXPECT_EQ(area.areaHost(), nullptr);
    EXPECT_EQ(area.view()->parentWidget(), nullptr);
}

} // namespace
