// The priority rules for a plain split view are checked where they differ from the priority
// split view's own layout: the divider limits (worked through with the numbers where the far
// neighbour's maximum wins), the resize by priority with the A/B pair, a collapsed subview that
// keeps a frame but no room, the subview/item mismatch that must be reported and not crash, and
// the messages that go on to the receiver (the resize itself, the did-resize message, the divider
// hiding answer with its default). The level colour of WZSplitView is checked against the window
// state.
#include "TestSupport/TavrelTest.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewDelegate.h"
#include "Externals/WZFoundation/SplitView/WZSplitView.h"

#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include <QWidget>

using namespace Qt::StringLiterals;
using Platform::Rect;
using Platform::Size;
using Item = WZPrioritySplitViewItem;

namespace {

constexpr double noMax = Item::unboundedLength;

// It logs the two forwarded messages in one list, so their order can be compared. The divider
// answer starts out empty, which stands for a receiver that has no opinion.
class Receiver : public Platform::SplitViewDelegate
{
public:
    bool resizeSubviewsWithOldSize(Platform::SplitView *, const Size &) override
    {
        messages.append(u"resize"_s);
        return true;
    }
    void splitViewDidResizeSubviews(Platform::SplitView *) override
    {
        messages.append(u"didResize"_s);
    }
    std::optional<bool> shouldHideDividerAtIndex(Platform::SplitView *, qint64) override
    {
        return hide;
    }

    std::optional<bool> hide;
    QStringList messages;
};

class PlainSplitTest : public ::testing::Test
{
protected:
    // The split view is 801 points wide, so two panes share 800 beside a 1-point divider. The
    // rules object is the split view's delegate and the receiver sits behind it, so what the
    // receiver logs has passed through the rules.
    void SetUp() override
    {
        container.resize(1000, 300);
        container.show();
        split = new Platform::SplitView(Rect(0, 0, 801, 100), &container);
        split->setVertical(true);
        split->show();
        rules = std::make_unique<WZPrioritySplitViewDelegateObject>(split);
        split->setDelegate(rules.get());
        rules->setReceiver(&receiver);
    }

    // The caller chooses the position and has to leave one point for the divider: a pane from 0
    // with width 200 is followed by one at 201.
    Platform::View *addPane(double x, double width)
    {
        auto *view = new Platform::View(Rect(x, 0, width, 100));
        split->addSubview(view);
        return view;
    }

    QWidget container;
    Platform::SplitView *split = nullptr;
    std::unique_ptr<WZPrioritySplitViewDelegateObject> rules;
    Receiver receiver;
};

// The divider can go no lower than the larger of two limits: the first pane's minimum, 0 + 100,
// and the point where the second pane reaches its maximum, 199. A proposed 50 thus becomes 199,
// while 350 lies between 199 and 399 and comes back unchanged.
TEST_F(PlainSplitTest, DividerLimitsFollowBothNeighbours)
{
    addPane(0, 200);
    addPane(201, 299); // far edge 500
    rules->setItems({ Item::prioritySplitViewItemWithMinLength(100, noMax, 0, false),
                      Item::prioritySplitViewItemWithMinLength(100, 300, 1, false) });
    EXPECT_EQ(rules->constrainMinCoordinate(split, 50, 0), 199) << "500 - 300 - 1 beats 100";
    EXPECT_EQ(rules->constrainMaxCoordinate(split, 450, 0), 399) << "500 - 100 - 1";
    EXPECT_EQ(rules->constrainMaxCoordinate(split, 350, 0), 350);
}

TEST_F(PlainSplitTest, ResizingSharesTheChangeByPriorityAndTellsTheReceiver)
{
    Platform::View *a = addPane(0, 300);
    Platform::View *b = addPane(301, 500);
    rules->setItems({ Item::prioritySplitViewItemWithMinLength(160, 500, 0, false),
                      Item::prioritySplitViewItemWithMinLength(60, noMax, 1, false) });
    // The widths build on each other. At 901 the second pane takes all 100 new points. At 361 the
    // panes share 360, so it falls to its minimum of 60 and the first keeps 300. At 300 they share
    // 299, and the first has to give way to 239.
    for (const auto &[width, expectedA, expectedB] :
         { std::tuple { 901.0, 300.0, 600.0 }, std::tuple { 361.0, 300.0, 60.0 },
           std::tuple { 300.0, 239.0, 60.0 } }) {
        // Cleared in each round so that the comparison sees the messages of this one resize.
        receiver.messages.clear();
        split->setFrameSize(Size(width, 100));
        EXPECT_EQ(a->frame(), Rect(0, 0, expectedA, 100)) << width;
        EXPECT_EQ(b->frame(), Rect(expectedA + 1, 0, expectedB, 100)) << width;
        EXPECT_EQ(receiver.messages, (QStringList { u"resize"_s, u"didResize"_s })) << width;
    }
}

TEST_F(PlainSplitTest, CollapsedSubviewGetsAFrameButNoRoom)
{
    Platform::View *a = addPane(0, 300);
    Platform::View *b = addPane(301, 200);
    Platform::View *c = addPane(502, 299);
    rules->setItems({ Item::prioritySplitViewItemWithMinLength(100, noMax, 0, false),
                      Item::prioritySplitViewItemWithMinLength(50, noMax, 2, true),
                      Item::prioritySplitViewItemWithMinLength(100, noMax, 1, false) });
    EXPECT_TRUE(rules->canCollapseSubview(split, b));
    EXPECT_FALSE(rules->canCollapseSubview(split, a));
    // The subview stays in the split view while collapsed. It is placed one point after the first
    // pane but uses up no length, so the third pane starts at the same coordinate.
    split->setSubviewCollapsed(b, true);
    ASSERT_TRUE(split->isSubviewCollapsed(b));
    rules->resizeSubviewsWithOldSize(split, Size());
    EXPECT_EQ(b->frame().origin.x, a->frame().maxX() + 1);
    EXPECT_EQ(c->frame().origin.x, b->frame().origin.x) << "the next subview starts there too";
}

TEST_F(PlainSplitTest, SubviewItemMismatchIsReportedNotFatal)
{
    addPane(0, 400);
    addPane(401, 400);
    rules->setItems({ Item::prioritySplitViewItemWithMinLength(100, noMax, 0, false) });
    // The sink starts after setItems, so the counts below belong to the resize. The mismatch has
    // to appear once as a warning and once as a failed assertion that is logged and does not
    // throw.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_NO_THROW(split->setFrameSize(Size(900, 100)));
    int warnings = 0;
    int assertions = 0;
    for (const auto &line : sink.lines()) {
        const bool mismatch
            = line.message.contains(u"Mismatch between the number of views 2 and items 1 exists"_s);
        warnings += mismatch && line.level == Platform::LogLevel::Warning;
        assertions += mismatch && line.message.contains(u"FAILED ASSERTION"_s);
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(assertions, 1);
    // The receiver is told even when the rules cannot lay out the subviews, so a mismatch does not
    // cut it off from resizes.
    EXPECT_EQ(receiver.messages, (QStringList { u"resize"_s, u"didResize"_s }));
}

TEST_F(PlainSplitTest, WithoutSubviewsTheResizeOnlyReachesTheReceiver)
{
    // The receiver returns true from its resize method, yet the result here is false, so its
    // return value does not become the answer when there are no subviews.
    EXPECT_FALSE(rules->resizeSubviewsWithOldSize(split, Size(10, 10)));
    EXPECT_EQ(receiver.messages, QStringList { u"resize"_s });
}

TEST_F(PlainSplitTest, DividerHidingIsTheReceiversAnswerOrYes)
{
    EXPECT_EQ(rules->shouldHideDividerAtIndex(split, 0), true) << "receiver without an answer";
    receiver.hide = false;
    EXPECT_EQ(rules->shouldHideDividerAtIndex(split, 0), false);
    rules->setReceiver(nullptr);
    EXPECT_EQ(rules->shouldHideDividerAtIndex(split, 0), true);
}

// The panes fill 201 of 801 points at first. The posted layout leaves the first at 100 and gives
// the other 801 - 1 - 100 = 700. Raising the minimum to 300 later moves the frames inside the
// call, so no events are processed before the last two checks.
TEST_F(PlainSplitTest, ItemListChangesLayOutOnceOnALaterPass)
{
    Platform::View *a = addPane(0, 100);
    Platform::View *b = addPane(101, 100);
    const auto first = Item::prioritySplitViewItemWithMinLength(100, noMax, 0, false);
    rules->setItems({ first, Item::prioritySplitViewItemWithMinLength(100, noMax, 1, false) });
    EXPECT_EQ(b->frame().width(), 100) << "not inside setItems";
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return b->frame().width() == 700; }));
    EXPECT_EQ(a->frame().width(), 100) << "priority 0 keeps its length";
    first->setMinLength(300); // a limit lays out at once
    EXPECT_EQ(a->frame().width(), 300);
    EXPECT_EQ(b->frame().width(), 500);
}

TEST(WZSplitView, DividerColourFollowsTheLevelAndTheWindow)
{
    Platform::Window window;
    window.resize(400, 300);
    auto *split = new WZSplitView(Rect(0, 0, 400, 300));
    split->setLevel(1);
    EXPECT_EQ(split->dividerColor(), VKTInterfaceColor::separatorColorForLevel(1, false).value())
        << "no window";
    window.setContentView(split);
    window.makeKeyAndOrderFront();
    // Becoming the key window may take some event processing, and the colour depends on that
    // state, so the test waits before it reads the colour.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window.isKeyWindow(); }));
    EXPECT_EQ(split->dividerColor(), VKTInterfaceColor::separatorColorForLevel(1, true).value());
    // The comparisons above would prove little if these colours were equal, so level and window
    // state are each shown to change the colour.
    EXPECT_NE(VKTInterfaceColor::separatorColorForLevel(1, true).value(),
              VKTInterfaceColor::separatorColorForLevel(1, false).value());
    EXPECT_NE(VKTInterfaceColor::separatorColorForLevel(1, true).value(),
              VKTInterfaceColor::separatorColorForLevel(0, true).value());
}

} // namespace
