// The priority split view is checked on the numbers its users rely on. The resize table starts
// from two panes A (min 160, max 500, priority 0) and B (min 60, no max, priority 1) at 300 and
// 500 with a 1-point divider in 801 points, in both orientations, and resizes to sizes that hit
// each rule: the lower-priority pane takes growth, shrinks to its minimum first, and only then
// the priority-0 pane gives way. Further cases cover what is easy to get wrong around it: odd
// units between equal priorities, empty panes counting as their minimum, position clamping and
// its assertion, collapsing and the uncollapse that starts from the old length, coalesced
// relayout after an item change, the drag with its collapse thresholds and delegate order, the
// 2-point hit areas and the cursor table.
#include "TestSupport/TavrelTest.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

using namespace Qt::StringLiterals;
using Platform::Rect;
using Platform::Size;
using Item = WZPrioritySplitViewItem;

namespace {

constexpr double noMax = Item::unboundedLength;

// Items are told apart by address and logged by the name that item() registers. All three messages
// go into one list, because the tests also compare the order of position and collapse messages.
class Recorder : public WZPrioritySplitViewDelegate
{
public:
    void didCollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *item) override
    {
        events.append(u"collapse "_s + names.value(item));
    }
    void didUncollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *item) override
    {
        events.append(u"uncollapse "_s + names.value(item));
    }
    void didChangePositionOfDividerAtIndex(WZPrioritySplitView *, qint64 index) override
    {
        // NotFound is written out as a word since a drag that collapses a pane reports it in place
        // of a divider index.
        events.append(index == Platform::NotFound ? u"position NotFound"_s
                                                  : u"position %1"_s.arg(index));
    }

    QHash<const WZPrioritySplitViewItem *, QString> names;
    QStringList events;
};

using TavrelTest::reasonOf;

class SplitViewTest : public ::testing::Test
{
protected:
    // The container is shown first because Qt treats a child as visible only when its parents are
    // visible, and childAt() passes over hidden children.
    void SetUp() override
    {
        container.resize(1200, 900);
        container.show();
    }

    // The length runs along the axis that the panes divide, and the other side is fixed at 100.
    // Lengths such as 801 are chosen so that a round 800 is left beside one 1-point divider.
    WZPrioritySplitView *makeSplitView(double length, bool vertical = true)
    {
        auto *split = new WZPrioritySplitView(
            vertical ? Rect(0, 0, length, 100) : Rect(0, 0, 100, length), &container);
        split->setVertical(vertical);
        split->setDelegate(&recorder);
        split->show();
        return split;
    }

    WZPrioritySplitViewItemPtr item(const QString &name, double min, double max, quint64 priority,
                                    bool collapsible = false)
    {
        auto made = Item::prioritySplitViewItemWithMinLength(min, max, priority, collapsible);
        made->setView(new Platform::View);
        recorder.names.insert(made.get(), name);
        return made;
    }

    // Length and origin are read from the pane's real frame along the split axis, so the same
    // expectations serve both orientations.
    static double length(const WZPrioritySplitView *split, const WZPrioritySplitViewItemPtr &item)
    {
        const Size size = item->view()->frame().size;
        return split->isVertical() ? size.width : size.height;
    }
    static double origin(const WZPrioritySplitView *split, const WZPrioritySplitViewItemPtr &item)
    {
        const Platform::Point point = item->view()->frame().origin;
        return split->isVertical() ? point.x : point.y;
    }
    static void resize(WZPrioritySplitView *split, double length)
    {
        split->setFrameSize(split->isVertical() ? Size(length, 100) : Size(100, length));
    }

    // The event is sent straight to the split view, which skips the search for the widget under
    // the pointer, and it is handled before the call returns. As in Qt's own events, a move names
    // no button but reports the left one as held, and a release reports none as held.
    void mouse(WZPrioritySplitView *split, QEvent::Type type, double along)
    {
        const QPointF point = split->isVertical() ? QPointF(along, 50) : QPointF(50, along);
        const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, split->mapToGlobal(point), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(split, &event);
    }
    // The last position is where the button is released, not a separate move. A list of 120, 90
    // and 60 gives two moves and a release at 60, a single entry gives no move at all, and an
    // empty list releases at the point of the press.
    void drag(WZPrioritySplitView *split, double from, const QList<double> &moves)
    {
        mouse(split, QEvent::MouseButtonPress, from);
        for (qsizetype k = 0; k + 1 < moves.size(); ++k)
            mouse(split, QEvent::MouseMove, moves[k]);
        mouse(split, QEvent::MouseButtonRelease, moves.isEmpty() ? from : moves.last());
    }

    QWidget container;
    Recorder recorder;
};

// --- The resize table ----------------------------------------------------------------------------

struct ResizeCase
{
    const char *name;
    bool vertical;
    double newLength;
    double expectedA;
    double expectedB;
};

class ResizeCases : public SplitViewTest, public ::testing::WithParamInterface<ResizeCase>
{
};

// Setting the divider to 300 first gives the 300 and 500 from which each case starts. The second
// pane must begin one point after the first, and the divider position equals the first pane's
// length. The empty event list also covers that programmatic positioning, not just the resize.
TEST_P(ResizeCases, ChangeGoesToTheLowerPriorityFirst)
{
    const ResizeCase &c = GetParam();
    WZPrioritySplitView *split = makeSplitView(801, c.vertical);
    const auto a = item(u"A"_s, 160, 500, 0);
    const auto b = item(u"B"_s, 60, noMax, 1);
    split->setItems({ a, b });
    split->setPositionOfDividerAtIndex(300, 0);
    ASSERT_EQ(length(split, a), 300);
    ASSERT_EQ(length(split, b), 500);
    resize(split, c.newLength);
    EXPECT_EQ(length(split, a), c.expectedA);
    EXPECT_EQ(length(split, b), c.expectedB);
    EXPECT_EQ(origin(split, a), 0);
    EXPECT_EQ(origin(split, b), c.expectedA + 1);
    EXPECT_EQ(split->positionOfDividerAtIndex(0), c.expectedA);
    EXPECT_TRUE(recorder.events.isEmpty()) << "layout tells the delegate nothing";
}

// Growing to 901 adds 100 points, all taken by B. At 361 the panes share 360, so B drops to its
// minimum of 60 and A keeps 300. At 300 they share 299, B cannot go below 60, and A falls to 239.
INSTANTIATE_TEST_SUITE_P(
    WZPrioritySplitView, ResizeCases,
    ::testing::Values(ResizeCase { "Widen901", true, 901, 300, 600 },
                      ResizeCase { "Narrow361", true, 361, 300, 60 },
                      ResizeCase { "Narrow300", true, 300, 239, 60 },
                      ResizeCase { "Unchanged801", true, 801, 300, 500 },
                      ResizeCase { "HorizontalWiden901", false, 901, 300, 600 },
                      ResizeCase { "HorizontalNarrow300", false, 300, 239, 60 }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Layout -------------------------------------------------------------------------------------

TEST_F(SplitViewTest, EmptyPanesStartAtTheirMinimum)
{
    // New panes have no length yet and count as 160 and 60. Of the 800 points to share, 580 are
    // left over and go to B, whose priority index is the larger, which makes 640.
    WZPrioritySplitView *split = makeSplitView(801);
    const auto a = item(u"A"_s, 160, 500, 0);
    const auto b = item(u"B"_s, 60, noMax, 1);
    split->setItems({ a, b });
    EXPECT_EQ(length(split, a), 160);
    EXPECT_EQ(length(split, b), 640);
    EXPECT_EQ(split->numberOfDividers(), 1);
}

TEST_F(SplitViewTest, EqualPrioritiesShareAnOddPointBetweenThem)
{
    WZPrioritySplitView *split = makeSplitView(201);
    const auto a = item(u"A"_s, 0, noMax, 0);
    const auto b = item(u"B"_s, 0, noMax, 0);
    split->setItems({ a, b });
    split->setPositionOfDividerAtIndex(100, 0);
    ASSERT_EQ(length(split, a) + length(split, b), 200);
    // The length is read instead of taken as 100, so the test depends on the growth alone. The
    // panes grow from 200 to 211 points together, and either of them may get the odd one.
    const double before = length(split, a);
    resize(split, 212);
    const double grownA = length(split, a) - before;
    const double grownB = length(split, b) - (200 - before);
    EXPECT_EQ(grownA + grownB, 11);
    EXPECT_TRUE((grownA == 6 && grownB == 5) || (grownA == 5 && grownB == 6))
        << grownA << " " << grownB;
}

TEST_F(SplitViewTest, NoItemsOrAllCollapsedLayNothingOut)
{
    WZPrioritySplitView *split = makeSplitView(300);
    EXPECT_EQ(split->numberOfDividers(), 0);
    // With no items there is nothing to share the length among, and the call has to return without
    // an error. The same holds below when the one item is collapsed.
    split->adjustSubviews();
    const auto a = item(u"A"_s, 50, noMax, 0, true);
    split->setItems({ a });
    split->collapseItem(a.get());
    EXPECT_EQ(split->numberOfDividers(), 0);
    split->adjustSubviews();
    EXPECT_TRUE(split->isItemCollapsed(a.get()));
}

TEST_F(SplitViewTest, PositionsAreClampedAndCheckedAgainstTheDividerCount)
{
    WZPrioritySplitView *split = makeSplitView(801);
    const auto a = item(u"A"_s, 160, 500, 0);
    const auto b = item(u"B"_s, 60, noMax, 1);
    split->setItems({ a, b });
    EXPECT_EQ(split->minPositionForItemAtIndex(1), 160);
    // Two limits compete: A's maximum of 500, and 801 - 1 - 60 = 740, where B would reach its
    // minimum. The smaller one wins.
    EXPECT_EQ(split->maxPositionForItemAtIndex(1), 500);
    split->setPositionOfDividerAtIndex(-1000, 0);
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 160);
    split->setPositionOfDividerAtIndex(100000, 0);
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 500);
    EXPECT_EQ(length(split, b), 300);
    // Positions out of range are clamped, but a divider index out of range is an assertion. Two
    // panes have one divider, so index 1 is already too large, for setting as well as for reading.
    EXPECT_EQ(reasonOf([&] { split->setPositionOfDividerAtIndex(10, 1); }),
              u"Invalid parameter not satisfying: dividerIndex < [self numberOfDividers]"_s);
    EXPECT_EQ(reasonOf([&] { (void)split->positionOfDividerAtIndex(1); }),
              u"Invalid parameter not satisfying: dividerIndex < [self numberOfDividers]"_s);
}

TEST_F(SplitViewTest, BrokenItemLimitsAndNullItemsAreHardAssertions)
{
    WZPrioritySplitView *split = makeSplitView(400);
    // Making an item with its limits the wrong way round raises nothing; the limits are checked
    // when the item is given to the split view.
    const auto a = item(u"A"_s, 300, 100, 0);
    EXPECT_EQ(reasonOf([&] { split->setItems({ a }); }),
              u"Minimum length is not equal or smaller the maximum length: 300.000000 > "
              "100.000000"_s);
    EXPECT_EQ(reasonOf([&] { (void)split->isItemCollapsed(nullptr); }),
              u"Invalid parameter not satisfying: item"_s);
    // This item is never added to the split view, so the check of its collapsible flag does not
    // depend on membership.
    const auto fixed = item(u"F"_s, 10, noMax, 0, false);
    EXPECT_EQ(reasonOf([&] { split->collapseItem(fixed.get()); }),
              u"Invalid parameter not satisfying: item.collapsible"_s);
}

TEST_F(SplitViewTest, ItemChangesRelayOutOnceOnALaterPass)
{
    WZPrioritySplitView *split = makeSplitView(801);
    const auto a = item(u"A"_s, 160, 500, 0);
    const auto b = item(u"B"_s, 60, noMax, 1);
    split->setItems({ a, b });
    split->setPositionOfDividerAtIndex(300, 0);
    // Two changes are made in a row while B still has 500 points. The one pending layout then uses
    // the latest minimum: B gets 600, and A is left with 800 - 600 = 200, still above its own
    // minimum of 160.
    b->setMinLength(550);
    b->setMinLength(600);
    EXPECT_EQ(length(split, b), 500) << "no layout inside the change";
    EXPECT_TRUE(split->adjustSubviewsInvocation()->isPending());
    EXPECT_EQ(split->adjustSubviewsInvocation()->name(),
              u"WZPrioritySplitView adjustSubviewsInvocation"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return length(split, b) == 600; }));
    EXPECT_EQ(length(split, a), 200);
}

TEST_F(SplitViewTest, SettingItemsMovesViewsInAndOut)
{
    WZPrioritySplitView *split = makeSplitView(400);
    const auto a = item(u"A"_s, 50, noMax, 0);
    const auto b = item(u"B"_s, 50, noMax, 1);
    split->setItems({ a, b });
    EXPECT_EQ(a->view()->parentWidget(), split);
    split->setItems({ a });
    // An item that is not in the split view counts as collapsed, and its view has no parent any
    // more. The remaining pane fills all 400 points, since a single pane has no divider.
    EXPECT_TRUE(split->isItemCollapsed(b.get()));
    EXPECT_EQ(b->view()->parentWidget(), nullptr);
    EXPECT_EQ(length(split, a), 400);
    b->setMinLength(70); // no longer observed: nothing is scheduled
    EXPECT_FALSE(split->adjustSubviewsInvocation()->isPending());
}

// --- Collapsing ---------------------------------------------------------------------------------

TEST_F(SplitViewTest, CollapsingGivesTheLengthAwayAndTellsTheDelegateOnce)
{
    WZPrioritySplitView *split = makeSplitView(801);
    const auto a = item(u"A"_s, 160, 500, 0);
    const auto b = item(u"B"_s, 60, noMax, 1, true);
    split->setItems({ a, b });
    // A starts at 160 and B at 640. Once B is collapsed A could have all 801 points, but it stops
    // at 500 and the rest stays empty. The second call finds B collapsed already and must not tell
    // the delegate again.
    split->collapseItem(b.get());
    EXPECT_TRUE(split->isItemCollapsed(b.get()));
    EXPECT_EQ(split->numberOfDividers(), 0);
    EXPECT_EQ(length(split, a), 500) << "as far as its maximum allows";
    split->collapseItem(b.get());
    EXPECT_EQ(recorder.events, QStringList { u"collapse B"_s });
}

TEST_F(SplitViewTest, UncollapsingStartsFromTheOldLengthAndSharesTheShortfall)
{
    WZPrioritySplitView *split = makeSplitView(801);
    const auto document = item(u"document"_s, 100, noMax, 0);
    const auto margin = item(u"margin"_s, 100, noMax, 1, true);
    split->setItems({ document, margin });
    split->setPositionOfDividerAtIndex(600, 0);
    ASSERT_EQ(length(split, margin), 200);
    split->collapseItem(margin.get());
    ASSERT_EQ(length(split, document), 801);
    // The margin comes back asking for its old 200 while the document holds 801, so with the
    // divider 1002 points are wanted and 201 are too many. The margin has the larger priority
    // index and gives first, down to its minimum of 100. The document gives the other 101 and ends
    // at 700.
    split->uncollapseItem(margin.get());
    EXPECT_EQ(length(split, margin), 100);
    EXPECT_EQ(length(split, document), 700);
    split->uncollapseItem(margin.get());
    EXPECT_EQ(recorder.events, (QStringList { u"collapse margin"_s, u"uncollapse margin"_s }));
}

// --- Dragging -----------------------------------------------------------------------------------

class DragTest : public SplitViewTest
{
protected:
    // The base SetUp has to run first, because it shows the container the split view is placed in.
    // The drag tests then start from A at 200 and B at 399. A may collapse below its minimum of
    // 100; B may not, and its minimum of 300 holds the divider at 299 or less.
    void SetUp() override
    {
        SplitViewTest::SetUp();
        split = makeSplitView(600);
        a = item(u"A"_s, 100, noMax, 0, true);
        b = item(u"B"_s, 300, noMax, 1);
        split->setItems({ a, b });
        split->setPositionOfDividerAtIndex(200, 0);
    }

    WZPrioritySplitView *split = nullptr;
    WZPrioritySplitViewItemPtr a;
    WZPrioritySplitViewItemPtr b;
};

TEST_F(DragTest, ClickWithoutMovingChangesNothing)
{
    drag(split, 200, {});
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 200);
    EXPECT_TRUE(recorder.events.isEmpty());
}

TEST_F(DragTest, PullingPastHalfTheMinimumCollapsesAndPullingBackRestores)
{
    // The move to 120 and the one to 90, held at the limit of 100, each change the position and
    // are reported. The release at 60 leaves it at 100 and is not.
    drag(split, 200, { 120, 90, 60 });
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 100) << "stops at the limit";
    EXPECT_FALSE(split->isItemCollapsed(a.get())) << "60 is not below 100 - 50";
    EXPECT_EQ(recorder.events, (QStringList { u"position 0"_s, u"position 0"_s }));
    recorder.events.clear();

    mouse(split, QEvent::MouseButtonPress, 100);
    // Half of A's minimum is 50, so 40 is below the threshold of 100 - 50 and A collapses. The
    // position message comes before the collapse message and carries no index.
    mouse(split, QEvent::MouseMove, 40);
    EXPECT_TRUE(split->isItemCollapsed(a.get()));
    EXPECT_EQ(origin(split, b), 1) << "the divider thickness stays in front of B";
    EXPECT_EQ(length(split, b), 599);
    EXPECT_EQ(recorder.events, (QStringList { u"position NotFound"_s, u"collapse A"_s }));
    recorder.events.clear();

    // Back the other way in the same drag.
    mouse(split, QEvent::MouseMove, 45);
    EXPECT_TRUE(split->isItemCollapsed(a.get())) << "45 is not beyond 0 + 50";
    // The release is treated like a move and can restore the pane by itself: 60 is beyond the
    // threshold of 0 + 50. A returns with 100 points, which leaves B 600 - 1 - 100 = 499.
    mouse(split, QEvent::MouseButtonRelease, 60);
    EXPECT_FALSE(split->isItemCollapsed(a.get()));
    EXPECT_EQ(length(split, a), 100) << "back with the length it had";
    EXPECT_EQ(length(split, b), 499);
    EXPECT_EQ(recorder.events, (QStringList { u"position 0"_s, u"uncollapse A"_s }));
}

TEST_F(DragTest, DraggingTowardANonCollapsibleSideOnlyStops)
{
    // B needs 300 points, so the divider stops at 600 - 1 - 300 = 299. Both positions are further
    // past that limit than half of B's minimum, which would be enough to collapse a collapsible
    // pane. The second one moves nothing, hence one message.
    drag(split, 200, { 500, 550 });
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 299);
    EXPECT_FALSE(split->isItemCollapsed(b.get()));
    EXPECT_EQ(recorder.events, QStringList { u"position 0"_s });
}

TEST_F(SplitViewTest, TheSmallerPriorityIndexCollapsesFirst)
{
    WZPrioritySplitView *split = makeSplitView(700);
    const auto first = item(u"first"_s, 100, noMax, 2, true);
    const auto second = item(u"second"_s, 100, noMax, 1, true);
    const auto last = item(u"last"_s, 300, noMax, 3);
    split->setItems({ first, second, last });
    // The first two panes sit at their minimum of 100, so the second divider is at 100 + 1 + 100 =
    // 201. Both panes before it could collapse, and pulling to 100 takes the one with priority
    // index 1 although the pane with index 2 comes first.
    ASSERT_EQ(split->positionOfDividerAtIndex(1), 201);
    drag(split, 201, { 100 });
    EXPECT_TRUE(split->isItemCollapsed(second.get()));
    EXPECT_FALSE(split->isItemCollapsed(first.get()));
    EXPECT_EQ(recorder.events.last(), u"collapse second"_s);
}

TEST_F(DragTest, ClicksWithinTwoPointsOfADividerReachTheDividerNotThePane)
{
    // The divider occupies [200, 201).
    for (const double x : { 198.0, 202.0 }) {
        // The split view's own hit test and Qt's childAt() are checked together because Qt uses
        // its own lookup to deliver real mouse events. If the two disagreed, a press beside the
        // divider would go to a pane.
        EXPECT_EQ(split->hitTest(Platform::Point(x, 50)), split) << x;
        EXPECT_NE(split->childAt(QPoint(int(x), 50)), a->view()) << x;
        EXPECT_NE(split->childAt(QPoint(int(x), 50)), b->view()) << x;
    }
    EXPECT_EQ(split->hitTest(Platform::Point(197, 50)), a->view());
    EXPECT_EQ(split->childAt(QPoint(197, 50)), a->view());
    EXPECT_EQ(split->hitTest(Platform::Point(204, 50)), b->view());
    EXPECT_EQ(split->childAt(QPoint(204, 50)), b->view());
    // The press at 202 is 2 points past the divider's position of 200. That distance is kept for
    // the whole drag, so a release at 252 puts the divider at 250.
    drag(split, 202, { 252 });
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 250) << "the grab offset is kept";
}

struct CursorCase
{
    const char *name;
    double aMin;
    double aMax;
    double position;
    WZResizeCursor expected;
};

class CursorCases : public SplitViewTest, public ::testing::WithParamInterface<CursorCase>
{
};

TEST_P(CursorCases, CursorShowsWhereTheDividerCanGo)
{
    const CursorCase &c = GetParam();
    WZPrioritySplitView *split = makeSplitView(600);
    // B could let the divider go as far as 600 - 1 - 100 = 499, so in these cases the limits of A
    // decide the cursor.
    split->setItems({ item(u"A"_s, c.aMin, c.aMax, 0), item(u"B"_s, 100, noMax, 1) });
    split->setPositionOfDividerAtIndex(c.position, 0);
    EXPECT_EQ(split->cursorForDividerAtIndex(0), c.expected);
}

// At one limit the cursor points the way that is still open. When both limits are 200 the divider
// is at its minimum and its maximum at once, and the two-way cursor is expected instead of either
// single direction.
INSTANTIATE_TEST_SUITE_P(
    WZPrioritySplitView, CursorCases,
    ::testing::Values(CursorCase { "AtMinimum", 100, 300, 100, WZResizeCursor::Right },
                      CursorCase { "AtMaximum", 100, 300, 300, WZResizeCursor::Left },
                      CursorCase { "Between", 100, 300, 200, WZResizeCursor::LeftRight },
                      CursorCase { "MinimumIsMaximum", 200, 200, 200, WZResizeCursor::LeftRight }),
    [](const auto &info) { return std::string(info.param.name); });

// --- Items --------------------------------------------------------------------------------------

TEST(WZPrioritySplitViewItem, DescriptionAndArchiveKeepTheLimitsToFloatPrecision)
{
    Item item(160.1, Item::unboundedLength, 3, true);
    item.setView(new Platform::View);
    // The text holds the object's address, which changes from run to run, so the test compares the
    // end and the beginning separately. A missing maximum is written as MAX, not as a number.
    EXPECT_TRUE(item.description().endsWith(
        u"{minLength=160.100000, maxLength=MAX, priorityIndex=3, collapsible=1}"_s))
        << item.description().toStdString();
    EXPECT_TRUE(item.description().startsWith(u"<WZPrioritySplitViewItem:0x"_s));

    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(std::make_shared<Item>(160.1, 400.3, 3, true))),
        false);
    const QVariant decoded = Platform::KeyedUnarchiver::unarchivedObject(data, false);
    const auto copy = std::dynamic_pointer_cast<Item>(decoded.value<Platform::CodingPtr>());
    // The cast gives a null pointer when the decoded object is of another type, so the test stops
    // here before the pointer is used.
    ASSERT_TRUE(copy);
    // The limits pass through a float in the archive. The decoded value is 160.1 rounded to float
    // and widened again, which is not equal to the double 160.1, so the expectation is rounded in
    // the same way.
    EXPECT_EQ(copy->minLength(), double(160.1f));
    EXPECT_EQ(copy->maxLength(), double(400.3f));
    EXPECT_EQ(copy->priorityIndex(), 3u);
    EXPECT_TRUE(copy->isCollapsible());
    EXPECT_EQ(copy->view(), nullptr);
}

TEST_F(SplitViewTest, PrioritySortKeepsLaterItemsFirstAmongEquals)
{
    WZPrioritySplitView *split = makeSplitView(400);
    const auto a = item(u"a"_s, 0, noMax, 1);
    const auto b = item(u"b"_s, 0, noMax, 0);
    const auto c = item(u"c"_s, 0, noMax, 1);
    split->setItems({ a, b, c });
    // Items a and c share priority 1. The ascending list puts the later c before a, and the
    // descending list is its exact mirror, with a before c. A sort that kept equal items in list
    // order would swap them in the ascending result.
    EXPECT_EQ(split->sortedItemsByAscendingPriority(), (QList { b, c, a }));
    EXPECT_EQ(split->sortedItemsByDescendingPriority(), (QList { a, c, b }));
}

} // namespace
