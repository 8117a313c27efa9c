// The network layouts: the factory's codes, then the worked cases of every kind as a table of
// node frames in and centres out (in the caller's order), and ties, which must come out the same
// in every run, whatever UUIDs (and so hash order) the nodes have.

#include "Networks/VKTNKLayout.h"

#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include "TestSupport/TavrelTest.h"

#include <vector>

namespace {

// Makes one view model per frame, in the order given, so index i in a test's frames, in its nodes
// and in its expected centres means the same node. The nodes belong to no network; a layout is
// tested on them alone.
VKTNKLayout::Nodes nodesWithFrames(const std::vector<QRectF> &frames)
{
    VKTNKLayout::Nodes nodes;
    for (const QRectF &frame : frames) {
        nodes.push_back(std::make_shared<VKTNKNodeViewModel>());
        nodes.back()->layoutAttributes()->setFrame(frame);
    }
    return nodes;
}

// A frame given by its centre, since the layouts answer in centres. At the default size,
// centredAt(0, 0) is the rectangle from (-50, -25) to (50, 25).
QRectF centredAt(double x, double y, double w = 100, double h = 50)
{
    return QRectF(x - w / 2, y - h / 2, w, h);
}

TEST(VKTNKLayout, FactoryKnowsTheCodesInTheTable)
{
    // The factory is given no nodes here, so every layout must be constructible from an empty
    // list.
    for (qint64 code : { 0, 1, 2, 32, 33, 34, 35, 36, 37, 38, 39 }) {
        const auto layout = VKTNKLayout::layoutWithType(code, nullptr, {});
        ASSERT_NE(layout, nullptr) << code;
        EXPECT_EQ(layout->type(), code);
    }
    // Codes just outside the two known ranges, 0 to 2 and 32 to 39, must give null and not some
    // default layout.
    for (qint64 code : { -1, 3, 31, 40 })
        EXPECT_EQ(VKTNKLayout::layoutWithType(code, nullptr, {}), nullptr) << code;
    // 31 has no layout, yet the selection question still has an answer for it: it is the last code
    // below 32, where layouts begin to need a selection.
    for (qint64 code : { 0, 1, 2, 31 })
        EXPECT_FALSE(VKTNKLayoutTypeRequiresSelection(code)) << code;
    for (qint64 code = 32; code <= 39; ++code)
        EXPECT_TRUE(VKTNKLayoutTypeRequiresSelection(code)) << code;
}

// One row of the table. The two lists run in parallel, which the test asserts before it indexes
// them.
struct LayoutCase
{
    const char *name;
    qint64 type;
    std::vector<QRectF> frames;
    std::vector<QPointF> centers; // in the order of the frames
};

// GoogleTest finds this overload through the argument's type and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *out)
{
    *out << c.name;
}

class Layouts : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(Layouts, PutEveryNodeWhereTheCaseSays)
{
    const LayoutCase &c = GetParam();
    const auto nodes = nodesWithFrames(c.frames);
    const auto layout = VKTNKLayout::layoutWithType(c.type, nullptr, nodes);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(nodes.size(), c.centers.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Only asks for the centre and moves nothing, so each answer comes from the frames as the
        // case gave them.
        const QPointF center = layout->centerForAutomaticallyPositionedNode(*nodes[i]);
        // A tolerance instead of equality, because the circle's positions come from trigonometry
        // and may be off in the last digits.
        EXPECT_NEAR(center.x(), c.centers[i].x(), 1e-9) << "node " << i;
        EXPECT_NEAR(center.y(), c.centers[i].y(), 1e-9) << "node " << i;
    }
}

// Numbers behind some cases. The circle starts at the top and goes on by 90° in order of angle.
// The grid's columns are 130 apart and its rows 80, a 100 × 50 node plus 30, about the box's old
// centre (5, 5). Distributing 0, 10, 101 gives a step of 50.5, rounded to 51, so the last node
// moves to 102. AlignRight takes the greatest right edge, -50, giving -50 - 50 = -100 and -50 - 20
// = -70; a maximum begun at 0 would fail here. Freeform answers (0, 0), not the node's own centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    ::testing::Values(
        // Four nodes about (200, 200), their angles about it sorted from −π.
        LayoutCase { "CircleOfFour",
                     VKTNKLayoutTypeCircular,
                     { centredAt(150, 150, 20, 20), centredAt(250, 150, 20, 20),
                       centredAt(250, 250, 20, 20), centredAt(150, 250, 20, 20) },
                     { { 200, 0 }, { 400, 200 }, { 200, 400 }, { 0, 200 } } },
        LayoutCase {
            "CircleOfOneStays", VKTNKLayoutTypeCircular, { centredAt(30, 40) }, { { 30, 40 } } },
        LayoutCase { "GridOfFourWidensItsBox",
                     VKTNKLayoutTypeGrid,
                     { centredAt(0, 0), centredAt(10, 0), centredAt(0, 10), centredAt(10, 10) },
                     { { -60, -35 }, { 70, -35 }, { -60, 45 }, { 70, 45 } } },
        LayoutCase { "GridWithNegativeCoordinates",
                     VKTNKLayoutTypeGrid,
                     { centredAt(-1000, -1000), centredAt(-990, -1000), centredAt(-1000, -990),
                       centredAt(-990, -990) },
                     { { -1060, -1035 }, { -930, -1035 }, { -1060, -955 }, { -930, -955 } } },
        LayoutCase { "DistributeHorizontallyRoundsTheStep",
                     VKTNKLayoutTypeDistributeHorizontally,
                     { centredAt(101, 5), centredAt(0, 7), centredAt(10, 9) },
                     { { 102, 5 }, { 0, 7 }, { 51, 9 } } },
        LayoutCase { "DistributeVertically",
                     VKTNKLayoutTypeDistributeVertically,
                     { centredAt(5, 0), centredAt(7, 10), centredAt(9, 101) },
                     { { 5, 0 }, { 7, 51 }, { 9, 102 } } },
        LayoutCase { "AlignLeft",
                     VKTNKLayoutTypeAlignLeft,
                     { QRectF(50, 0, 100, 10), QRectF(20, 30, 40, 10) },
                     { { 70, 5 }, { 40, 35 } } },
        LayoutCase { "AlignRightWhenAllIsNegative",
                     VKTNKLayoutTypeAlignRight,
                     { QRectF(-150, 0, 100, 10), QRectF(-300, 30, 40, 10) },
                     { { -100, 5 }, { -70, 35 } } },
        LayoutCase { "AlignTop",
                     VKTNKLayoutTypeAlignTop,
                     { QRectF(0, 50, 10, 100), QRectF(30, 20, 10, 40) },
                     { { 5, 70 }, { 35, 40 } } },
        LayoutCase { "AlignBottomWhenAllIsNegative",
                     VKTNKLayoutTypeAlignBottom,
                     { QRectF(0, -150, 10, 100), QRectF(30, -300, 10, 40) },
                     { { 5, -100 }, { 35, -70 } } },
        LayoutCase { "CenterHorizontally",
                     VKTNKLayoutTypeCenterHorizontally,
                     { centredAt(0, 3), centredAt(100, 9) },
                     { { 50, 3 }, { 50, 9 } } },
        LayoutCase { "CenterVertically",
                     VKTNKLayoutTypeCenterVertically,
                     { centredAt(3, 0), centredAt(9, 100) },
                     { { 3, 50 }, { 9, 50 } } },
        LayoutCase { "FreeformArrangesNothing",
                     VKTNKLayoutTypeFreeform,
                     { centredAt(3, 4) },
                     { { 0, 0 } } }),
    [](const auto &info) { return std::string(info.param.name); });

// The expected shapes fit rows as the square root of the count rounded up, and columns as the
// count over the rows rounded up: 5 nodes give 3 rows and 5 / 3, so 2 columns. That leaves one of
// six cells empty; 10 nodes leave two of twelve.
TEST(VKTNKLayout, GridShapesAndEmptyCells)
{
    struct Shape
    {
        size_t nodes;
        quint64 rows, columns;
    };
    for (const Shape shape :
         { Shape { 5, 3, 2 }, Shape { 2, 2, 1 }, Shape { 10, 4, 3 }, Shape { 1, 1, 1 } }) {
        std::vector<QRectF> frames;
        for (size_t i = 0; i < shape.nodes; ++i)
            frames.push_back(centredAt(double(i) * 7, double(i % 3) * 11));
        const auto nodes = nodesWithFrames(frames);
        VKTNKGridLayout grid(nullptr, nodes);
        EXPECT_EQ(grid.rows(), shape.rows) << shape.nodes;
        EXPECT_EQ(grid.columns(), shape.columns) << shape.nodes;
        // Counts nodes, not cells: the empty cells of a 3 × 2 grid must not show up as extra
        // entries.
        EXPECT_EQ(grid.sortedNodes().size(), shape.nodes);
    }
}

TEST(VKTNKLayout, CentresDoNotFollowNodesMovedMeanwhile)
{
    const auto nodes = nodesWithFrames({ centredAt(0, 3), centredAt(100, 9) });
    VKTNKCenterHorizontallyLayout layout(nullptr, nodes);
    // Moves the first node from x = 0 to 50 before the second is asked for. Were the line worked
    // out again from the current frames, it would lie at 75, between 50 and 100, and nodes placed
    // one after another would not line up.
    nodes[0]->layoutAttributes()->setCenter(layout.centerForAutomaticallyPositionedNode(*nodes[0]));
    EXPECT_EQ(layout.centerForAutomaticallyPositionedNode(*nodes[1]), QPointF(50, 9));
}

// Equal angles, equal centres and equal distances: the caller's order decides, the same in every
// run, with new nodes (new UUIDs, another hash order) each time.
TEST(VKTNKLayout, TiesKeepTheCallersOrderInEveryRun)
{
    // The results of the first run, indexed by layout in the order of the loop below and then by
    // node, so first[2] is the horizontal distribution.
    std::vector<std::vector<QPointF>> first;
    for (int run = 0; run < 20; ++run) {
        std::vector<std::vector<QPointF>> results;
        for (qint64 type : { VKTNKLayoutTypeCircular, VKTNKLayoutTypeGrid,
                             VKTNKLayoutTypeDistributeHorizontally }) {
            // Six nodes on two spots: each spot's nodes tie.
            std::vector<QRectF> frames;
            // Even nodes sit at x = 0 and odd ones at 100. Distributing them gives a step of 100 /
            // 5 = 20, so nodes 0, 2 and 4 go to 0, 20 and 40.
            for (int i = 0; i < 6; ++i)
                frames.push_back(centredAt(i % 2 ? 100 : 0, 0));
            const auto nodes = nodesWithFrames(frames);
            const auto layout = VKTNKLayout::layoutWithType(type, nullptr, nodes);
            std::vector<QPointF> centers;
            for (const auto &node : nodes)
                centers.push_back(layout->centerForAutomaticallyPositionedNode(*node));
            results.push_back(centers);
        }
        if (run == 0)
            first = results;
        // Run 0 is compared with itself; the runs after it do the real checking.
        EXPECT_EQ(results, first) << "run " << run;
    }
    // Distributing the tied nodes: the earlier of two equal centres goes first.
    EXPECT_LT(first[2][0].x(), first[2][2].x());
}

} // namespace
