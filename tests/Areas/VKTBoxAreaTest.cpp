// VKTBoxArea. Cases: the size limits from margin, padding, title and border around a child and
// without children; a title set after the view exists; the child's frame inside the box (the
// whole view, and a minimum larger than the room); the title and border views.

#include "Areas/VKTBoxArea.h"
#include "Areas/AreaTestSupport.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "TestSupport/TavrelTest.h"

#include <QLabel>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The largest double stands for "no maximum"; a side of that size must come through the box
// unchanged, with no metrics added to it.
constexpr double VKTBoxAreaTestLargest = std::numeric_limits<double>::max();

struct BoxSizeCase
{
    const char *name;
    double margin;
    double padding;
    bool title;
    bool border;
    bool child;
    QSizeF minimum;
};

class VKTBoxAreaSizeTest : public ::testing::TestWithParam<BoxSizeCase>
{
};

// For "Everything" the width is 100 + 2 * 10 margin + 2 * 5 padding + 2 * 1 border = 132, and the
// height is 50 + 20 + 10 + 2 + 14 for the title = 96. Without a child the metrics alone remain, so
// a margin of 8 gives 16 by 16.
TEST_P(VKTBoxAreaSizeTest, LimitsAddTheBoxMetrics)
{
    const BoxSizeCase &c = GetParam();
    VKTBoxArea box;
    if (c.title)
        box.setTitle(u"Title"_s);
    if (c.border)
        box.setBorderColor(Qt::gray);
    box.setMargin({ c.margin, c.margin, c.margin, c.margin });
    box.setPadding({ c.padding, c.padding, c.padding, c.padding });
    if (c.child) {
        auto *child = new AreaTestLeaf;
        child->setMinSize(QSizeF(100, 50));
        box.addArea(child);
    }
    box.updateSizes();
    EXPECT_EQ(box.minSize(), c.minimum);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VKTBoxAreaSizeTest,
    ::testing::Values(BoxSizeCase { "Everything", 10, 5, true, true, true, { 132, 96 } },
                      BoxSizeCase { "PlainChild", 0, 0, false, false, true, { 100, 50 } },
                      BoxSizeCase { "EmptyWithMargin", 8, 0, false, false, false, { 16, 16 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VKTBoxAreaTest, ChildLimitsFollowAndMaximaKeepNoMaximum)
{
    VKTBoxArea box;
    // The four margins differ so that a mixed-up side shows. The second and fourth count for the
    // width (2 + 4 = 6), the first and third for the height (1 + 3 = 4).
    box.setMargin({ 1, 2, 3, 4 });
    auto *child = new AreaTestLeaf;
    box.addArea(child);
    EXPECT_EQ(box.maxSize(), QSizeF(VKTBoxAreaTestLargest, VKTBoxAreaTestLargest));
    // No updateSizes() follows the changes to the child here, so the box has to pick them up by
    // itself. Only the limited side grows: 300 + 6 = 306.
    child->setMaxSize(QSizeF(300, VKTBoxAreaTestLargest));
    EXPECT_EQ(box.maxSize(), QSizeF(306, VKTBoxAreaTestLargest));
    child->setMinSize(QSizeF(10, 10));
    EXPECT_EQ(box.minSize(), QSizeF(16, 14));
    child->setPriorityIndex(VKTPriorityWorkArea);
    EXPECT_EQ(box.priorityIndex(), VKTPriorityWorkArea);
}

TEST(VKTBoxAreaTest, LateTitleCountsButShowsNoView)
{
    VKTBoxArea box;
    // Asking for the view before there is a title fixes that the box has no title view. The later
    // title still takes its 14 points of height.
    box.view();
    EXPECT_EQ(box.titleView(), nullptr);
    box.setTitle(u"Late"_s);
    box.updateSizes();
    EXPECT_EQ(box.minSize(), QSizeF(0, 14));
    EXPECT_EQ(box.titleView(), nullptr);
}

TEST(VKTBoxAreaTest, PlainBoxGivesItsChildTheWholeView)
{
    VKTBoxArea box;
    auto *child = new AreaTestLeaf;
    box.addArea(child);
    box.view()->setFrame(Platform::Rect(0, 0, 250, 250));
    box.updateLayout();
    EXPECT_EQ(child->view()->superview(), box.view());
    EXPECT_EQ(child->view()->frame(), Platform::Rect(0, 0, 250, 250));

    // The minimum is applied to each side separately: 400 exceeds the room of 250 and wins, while
    // 100 does not, so the height stays 250.
    child->setMinSize(QSizeF(400, 100));
    box.updateLayout();
    EXPECT_EQ(child->view()->frame(), Platform::Rect(0, 0, 400, 250)) << "the minimum wins";

    box.removeArea(child);
    EXPECT_EQ(child->view()->parentWidget(), nullptr);
}

TEST(VKTBoxAreaTest, TitleAndBorderFrameTheChild)
{
    VKTBoxArea box;
    box.setTitle(u"Codes"_s);
    box.setBorderColor(Qt::gray);
    box.setMargin({ 10, 10, 10, 10 });
    auto *child = new AreaTestLeaf;
    box.addArea(child);
    box.view()->setFrame(Platform::Rect(0, 0, 250, 250));
    box.updateLayout();
    ASSERT_NE(box.titleView(), nullptr);
    ASSERT_NE(box.borderView(), nullptr);
    EXPECT_EQ(box.titleView()->text(), u"Codes"_s);
    box.setTitle(u"Tags"_s);
    EXPECT_EQ(box.titleView()->text(), u"Tags"_s) << "the text follows the title";
    // Unflipped: below the 14-point title strip under the top margin.
    EXPECT_EQ(box.borderView()->frame(), Platform::Rect(10, 10, 230, 216));
    EXPECT_EQ(child->view()->frame(), Platform::Rect(11, 11, 228, 214));
    // geometry() counts from the top left corner, unlike the unflipped frames above. The strip
    // ends at 6 + 14 = 20, above the border's top edge at 250 - 10 - 216 = 24.
    EXPECT_EQ(box.titleView()->geometry(), QRect(16, 6, 224, 14));
    // There is no expectation on this call; the test fails here only if it throws.
    box.showArea(child);
}

} // namespace
