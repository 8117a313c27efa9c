// The geometry functions and the layout attributes' geometry: the worked examples in one table of
// rectangles, one of points, then the paths, whose points are read back from the path elements,
// and the degenerate input that must never give NaN.

#include "Networks/VKTGeometry.h"

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "TestSupport/TavrelTest.h"

#include <cmath>
#include <functional>

namespace {

// The computation is a function, not a finished rectangle, so it runs inside the test and not
// while the table is being registered. Expectations inside a lambda are thus reported against
// their own case.
struct RectCase
{
    const char *name;
    std::function<QRectF()> compute;
    QRectF expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RectCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RectCase &c, std::ostream *out)
{
    *out << c.name;
}

class Rectangles : public ::testing::TestWithParam<RectCase>
{
};

// Compares number by number because QRectF's own equality is fuzzy; here the results must match
// exactly, and a failure tells which component is off.
TEST_P(Rectangles, GiveTheWorkedResult)
{
    const QRectF rect = GetParam().compute();
    EXPECT_EQ(rect.x(), GetParam().expected.x());
    EXPECT_EQ(rect.y(), GetParam().expected.y());
    EXPECT_EQ(rect.width(), GetParam().expected.width());
    EXPECT_EQ(rect.height(), GetParam().expected.height());
}

// A node with nothing but its frame set; the centre follows from that. It is shared because edges
// are built from shared pointers to their nodes.
std::shared_ptr<VKTNKNodeLayoutAttributes> nodeAt(QRectF frame)
{
    auto node = std::make_shared<VKTNKNodeLayoutAttributes>();
    node->setFrame(frame);
    return node;
}

// Integral rounding treats origin and size separately: 0.5, 1.5, 2.5 and -0.5 become 1, 2, 3 and
// -1. In the resize cases the last argument picks the corner or edge that moves by (10, 5). Zone 0
// shifts the origin and shrinks the size by the same amounts, so the opposite corner stays at
// (100, 50); zone 4 only grows the size; zone 7 uses only the x part; 8 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rectangles,
    ::testing::Values(
        RectCase { "IntegralRoundsHalvesAwayFromZero",
                   [] { return VKTRectIntegral(QRectF(0.5, 1.5, 2.5, -0.5)); },
                   QRectF(1, 2, 3, -1) },
        RectCase { "IntegralFrameOfAttributes",
                   [] { return nodeAt(QRectF(10.5, -10.5, 20.4, 20.6))->integralFrame(); },
                   QRectF(11, -11, 20, 21) },
        RectCase { "CenterAndSize",
                   [] { return VKTRectWithCenterAndSize(QPointF(10, 10), QSizeF(20, 20)); },
                   QRectF(0, 0, 20, 20) },
        RectCase { "ResizeTopLeftCorner",
                   [] { return VKTRectResize(QRectF(0, 0, 100, 50), 10, 5, 0); },
                   QRectF(10, 5, 90, 45) },
        RectCase { "ResizeBottomRightCorner",
                   [] { return VKTRectResize(QRectF(0, 0, 100, 50), 10, 5, 4); },
                   QRectF(0, 0, 110, 55) },
        RectCase { "ResizeLeftEdge", [] { return VKTRectResize(QRectF(0, 0, 100, 50), 10, 5, 7); },
                   QRectF(10, 0, 90, 50) },
        RectCase { "ResizeNoZone", [] { return VKTRectResize(QRectF(0, 0, 100, 50), 10, 5, 8); },
                   QRectF(0, 0, 100, 50) },
        RectCase { "SetSizeGrowsAboutTheCentre",
                   [] {
                       // The centre (50, 25) is kept, so the new origin is (50 - 60, 25 - 30) =
                       // (-10, -5).
                       auto node = nodeAt(QRectF(0, 0, 100, 50));
                       node->setSize(QSizeF(120, 60));
                       EXPECT_EQ(node->center(), QPointF(50, 25));
                       return node->frame();
                   },
                   QRectF(-10, -5, 120, 60) },
        RectCase { "SetCenterMovesTheOrigin",
                   [] {
                       // Setting the centre the node already has must not move it. The second
                       // centre is (10, -10) away from the first, and the origin moves by just
                       // that while the size stays.
                       auto node = nodeAt(QRectF(0, 0, 100, 50));
                       node->setCenter(QPointF(50, 25));
                       EXPECT_EQ(node->frame(), QRectF(0, 0, 100, 50));
                       node->setCenter(QPointF(60, 15));
                       return node->frame();
                   },
                   QRectF(10, -10, 100, 50) },
        RectCase { "EdgeFrameIsTheUnionOfTwoSquares",
                   [] {
                       // The centres are (0, 0) and (100, 0). Squares of side 20 about them reach
                       // from x = -10 to 110 and from y = -10 to 10, whatever the size of the
                       // nodes.
                       auto tail = nodeAt(QRectF(-20, -20, 40, 40));
                       auto head = nodeAt(QRectF(80, -20, 40, 40));
                       // The head comes before the tail in the constructor, and the frame can be
                       // read at once, without a call to update().
                       return VKTNKEdgeLayoutAttributes(head, tail).frame();
                   },
                   QRectF(-10, -10, 120, 20) }),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart of RectCase for points, with the computation deferred in the same way.
struct PointCase
{
    const char *name;
    std::function<QPointF()> compute;
    QPointF expected;
};

void PrintTo(const PointCase &c, std::ostream *out)
{
    *out << c.name;
}

class Points : public ::testing::TestWithParam<PointCase>
{
};

// Unlike the rectangles, points are compared with a small tolerance, as offsets and intersections
// may carry rounding errors.
TEST_P(Points, GiveTheWorkedResult)
{
    const QPointF point = GetParam().compute();
    EXPECT_NEAR(point.x(), GetParam().expected.x(), 1e-9);
    EXPECT_NEAR(point.y(), GetParam().expected.y(), 1e-9);
}

// VKTOffsetPoints moves both ends of a line sideways in one call; this and offsetEnd each return
// one end, so that a table row can check a single point. The shift is along (-dy, dx) scaled to
// the offset: a line towards +x moves to +y, and a line towards +y moves to -x. For (0, 0) to (0,
// 100) and 10 the start becomes (-10, 0). Coincident points have no direction and stay where they
// are.
QPointF offsetStart(QPointF a, QPointF b, double offset)
{
    QPointF start, end;
    VKTOffsetPoints(&start, &end, a, b, offset);
    return start;
}

QPointF offsetEnd(QPointF a, QPointF b, double offset)
{
    QPointF start, end;
    VKTOffsetPoints(&start, &end, a, b, offset);
    return end;
}

// An edge between nodes centred at (0, 0) and (100, 0), 40 × 40 (the head's frame as given).
std::shared_ptr<VKTNKEdgeLayoutAttributes> edgeOf(QRectF headFrame, double offset,
                                                  std::shared_ptr<VKTNKNodeLayoutAttributes> *keep)
{
    // The nodes are handed to the caller through keep, the tail first and the head second, so that
    // they outlive the edge while its ends are queried. The array needs room for two.
    keep[0] = nodeAt(QRectF(-20, -20, 40, 40));
    keep[1] = nodeAt(headFrame);
    auto edge = std::make_shared<VKTNKEdgeLayoutAttributes>(keep[1], keep[0]);
    edge->setOffset(offset);
    // Called once the offset is set and before any end is read.
    edge->update();
    return edge;
}

// Either output of intersectionsWithHead may be null, so this asks for the head's end alone and
// tailPoint for the tail's.
QPointF headPoint(QRectF headFrame, double offset)
{
    std::shared_ptr<VKTNKNodeLayoutAttributes> keep[2];
    QPointF head;
    // The edge is a temporary that lives to the end of this statement; the point has been written
    // by then, and keep still holds the nodes.
    edgeOf(headFrame, offset, keep)->intersectionsWithHead(&head, nullptr);
    return head;
}

QPointF tailPoint(QRectF headFrame, double offset)
{
    std::shared_ptr<VKTNKNodeLayoutAttributes> keep[2];
    QPointF tail;
    edgeOf(headFrame, offset, keep)->intersectionsWithHead(nullptr, &tail);
    return tail;
}

// The line is met with the node's frame inset by 10: the head at (80, -20, 40, 40) shrinks to x
// from 90 to 110 and y from -10 to 10, so a line along y = 0 ends at (90, 0). With an offset of 15
// the line runs beyond y = 10 and misses both insets. In the overlapping case the head's centre is
// -15 + 20 = 5, and that centre is the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, Points,
    ::testing::Values(
        PointCase { "OffsetAlongX",
                    [] {
                        return offsetStart({ 0, 0 }, { 100, 0 }, 10);
                    },
                    QPointF(0, 10) },
        PointCase { "OffsetAlongXEnd",
                    [] {
                        return offsetEnd({ 0, 0 }, { 100, 0 }, 10);
                    },
                    QPointF(100, 10) },
        PointCase { "OffsetAlongY",
                    [] {
                        return offsetStart({ 0, 0 }, { 0, 100 }, 10);
                    },
                    QPointF(-10, 0) },
        PointCase { "OffsetAlongYEnd",
                    [] {
                        return offsetEnd({ 0, 0 }, { 0, 100 }, 10);
                    },
                    QPointF(-10, 100) },
        PointCase { "CoincidentPointsStayPut",
                    [] {
                        return offsetEnd({ 5, 5 }, { 5, 5 }, 10);
                    },
                    QPointF(5, 5) },
        PointCase { "LineMeetsInsetRect",
                    [] {
                        return VKTIntersectionOfLineWithRect({ 0, 0 }, { 100, 0 }, 10,
                                                             QRectF(80, -20, 40, 40));
                    },
                    QPointF(90, 0) },
        PointCase { "LineMissesRect",
                    [] {
                        // A miss gives (0, 0), which cannot be told from a real intersection at
                        // the origin by the point alone.
                        return VKTIntersectionOfLineWithRect({ 0, 0 }, { 100, 0 }, 10,
                                                             QRectF(200, -20, 40, 40));
                    },
                    QPointF(0, 0) },
        PointCase { "EdgeEndsOnHeadBorder", [] { return headPoint(QRectF(80, -20, 40, 40), 0); },
                    QPointF(90, 0) },
        PointCase { "EdgeEndsOnTailBorder", [] { return tailPoint(QRectF(80, -20, 40, 40), 0); },
                    QPointF(10, 0) },
        // The shifted line passes beside the tail's inset border: its shifted centre is the end.
        PointCase { "OffsetShiftsBothEnds", [] { return tailPoint(QRectF(80, -20, 40, 40), 15); },
                    QPointF(0, 15) },
        PointCase { "OffsetShiftsTheHeadEnd", [] { return headPoint(QRectF(80, -20, 40, 40), 15); },
                    QPointF(100, 15) },
        PointCase { "OverlappingNodesJoinTheirCentres",
                    [] { return headPoint(QRectF(-15, -20, 40, 40), 0); }, QPointF(5, 0) },
        PointCase { "VisibleCentre",
                    [] {
                        // The border points (10, 0) and (90, 0) have (50, 0) midway between them,
                        // as do the two centres.
                        std::shared_ptr<VKTNKNodeLayoutAttributes> keep[2];
                        return edgeOf(QRectF(80, -20, 40, 40), 0, keep)->visibleCenter();
                    },
                    QPointF(50, 0) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VKTGeometry, LinesIntersectOnceTwiceOrNever)
{
    // A value that no case produces, so that an output left alone can be recognised.
    QPointF out(-1, -1);
    EXPECT_EQ(VKTLinesIntersect(&out, { 0, 0 }, { 10, 10 }, { 0, 10 }, { 10, 0 }), 1);
    EXPECT_EQ(out, QPointF(5, 5));
    // The first call wrote (5, 5), so the marker is put back before testing that collinear lines
    // leave the output untouched.
    out = QPointF(-1, -1);
    // The result 2 stands for lines on the same straight line, even where the segments have no
    // point in common: these two end at (1, 1) and start at (2, 2). Parallel lines that lie apart
    // give 0.
    EXPECT_EQ(VKTLinesIntersect(&out, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }), 2);
    EXPECT_EQ(out, QPointF(-1, -1));
    EXPECT_EQ(VKTLinesIntersect(&out, { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }), 0);
}

// Takes every element of the path in order, which for a curve includes its control points.
std::vector<QPointF> pointsOf(const QPainterPath &path)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

// Checks only the leading points; a path may hold more, such as the element that closes a
// triangle. The assertion on the size guards the indexing, but it leaves only this helper, and the
// calling test goes on.
void expectPoints(const QPainterPath &path, const std::vector<QPointF> &expected)
{
    const auto points = pointsOf(path);
    ASSERT_GE(points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(points[i].x(), expected[i].x(), 1e-4) << "point " << i;
        EXPECT_NEAR(points[i].y(), expected[i].y(), 1e-4) << "point " << i;
    }
}

TEST(VKTGeometry, ArrowShaftStopsInsideTheHeadsBase)
{
    QPainterPath front;
    const QPainterPath shaft
        = VKTPathCreateWithArrow(&front, nullptr, false, { 0, 0 }, { 100, 0 }, 1, 6, 9);
    // The head is 9 long, so its base is at 100 - 9 = 91. The shaft runs 0.1 further, to 91.1, so
    // that the two overlap and leave no gap. The plain end is likewise drawn out by 0.1, to -0.1.
    expectPoints(shaft, { { -0.1, 0 }, { 91.1, 0 } });
    // The width of 6 is split evenly about the line, 3 to either side of the tip's y.
    expectPoints(front, { { 91, 3 }, { 100, 0 }, { 91, -3 } });
}

TEST(VKTGeometry, DoubleArrowsAtBothEnds)
{
    QPainterPath front, back;
    const QPainterPath shaft
        = VKTPathCreateWithArrow(&front, &back, true, { 0, 0 }, { 100, 0 }, 1, 6, 9);
    // Two heads of 9 take 18 at each end. With the overlap of 0.1 the shaft runs from 18 - 0.1 to
    // 82 + 0.1.
    expectPoints(shaft, { { 17.9, 0 }, { 82.1, 0 } });
    // Two triangles at the back, their tips at (0, 0) and (9, 0).
    EXPECT_TRUE(back.contains(QPointF(3, 0)));
    // The second triangle spans x from 9 to 18, so 12 is inside it and 19 is past its base.
    EXPECT_TRUE(back.contains(QPointF(12, 0)));
    EXPECT_FALSE(back.contains(QPointF(19, 0)));
    // At the front the triangles span 82 to 91 and 91 to 100; one point is taken from each.
    EXPECT_TRUE(front.contains(QPointF(88, 0)));
    EXPECT_TRUE(front.contains(QPointF(97, 0)));
}

TEST(VKTGeometry, RoundRectNeedsRoomForItsCorners)
{
    const QRectF rect(0, 0, 40, 10);
    QPainterPath plain;
    // Equality of painter paths includes the fill rule, so the reference needs the same one as the
    // path it is compared with.
    plain.setFillRule(Qt::WindingFill);
    plain.addRect(rect);
    // Two corners of radius 6 need 12, but the rectangle is only 10 high, so it stays plain.
    // Radius 5 needs exactly 10 and is still rounded.
    EXPECT_EQ(VKTPathCreateWithRoundRect(rect, 6), plain);
    const QPainterPath rounded = VKTPathCreateWithRoundRect(rect, 5);
    EXPECT_NE(rounded, plain);
    EXPECT_FALSE(rounded.contains(QPointF(0.3, 0.3))); // the corner is cut
    EXPECT_TRUE(rounded.contains(QPointF(20, 5)));
    // Only the two bottom corners of a group's body.
    const QPainterPath bottom = VKTPathCreateWithRoundRectCorners(0xc, QRectF(0, 0, 40, 20), 3);
    // The top left corner stays square and holds its outermost point. At the bottom the arc's
    // centre is (3, 17), and (0.2, 19.8) is about 3.96 from it, outside the radius of 3.
    EXPECT_TRUE(bottom.contains(QPointF(0.2, 0.2)));
    EXPECT_FALSE(bottom.contains(QPointF(0.2, 19.8)));
}

TEST(VKTGeometry, EdgeHitAreaIsLineWidthPlusThree)
{
    auto tail = nodeAt(QRectF(-20, -20, 40, 40));
    auto head = nodeAt(QRectF(80, -20, 40, 40));
    VKTNKEdgeLayoutAttributes edge(head, tail);
    // The line runs along y = 0, so the y of each point is its distance. A width of 1 plus 3 makes
    // a band of 4, 2 to either side: 1.5 hits and 2.5 misses.
    EXPECT_TRUE(edge.containsPoint(QPointF(50, 1.5)));
    EXPECT_FALSE(edge.containsPoint(QPointF(50, 2.5)));
    EXPECT_FALSE(edge.containsPoint(QPointF(50, 30)));
}

// Coincident points, zero widths and zero-size frames: no NaN, no hit, no path.
TEST(VKTGeometry, DegenerateInputGivesEmptyResults)
{
    QPainterPath front, back;
    // A line without length has no direction to point an arrow in, so the shaft and both heads
    // come back empty.
    EXPECT_TRUE(VKTPathCreateWithArrow(&front, &back, true, { 3, 3 }, { 3, 3 }, 1, 6, 9).isEmpty());
    EXPECT_TRUE(front.isEmpty());
    EXPECT_TRUE(back.isEmpty());
    EXPECT_TRUE(VKTPathCreateWithFatLine({ 3, 3 }, { 3, 3 }, 4).isEmpty());

    // Both centres are (0, 0), so the offset of 15 has no direction to act along; dividing by the
    // zero distance would give NaN.
    auto a = nodeAt(QRectF(0, 0, 0, 0));
    auto b = nodeAt(QRectF(0, 0, 0, 0));
    VKTNKEdgeLayoutAttributes edge(a, b);
    edge.setOffset(15);
    edge.update();
    EXPECT_FALSE(std::isnan(edge.frame().x()));
    EXPECT_FALSE(edge.containsPoint(QPointF(0, 0)));
    const QPointF center = edge.visibleCenter();
    EXPECT_FALSE(std::isnan(center.x()) || std::isnan(center.y()));
    // With the maximum edges excluded, a frame of zero size contains no point, not even its own
    // origin.
    EXPECT_FALSE(a->containsPoint(QPointF(0, 0)));
}

// The minimum edges belong to the rectangle and the maximum ones do not, so a point on the border
// between two adjoining rectangles lies in just one of them.
TEST(VKTGeometry, ContainmentExcludesTheMaximumEdges)
{
    const QRectF rect(0, 0, 10, 10);
    EXPECT_TRUE(VKTRectContainsPoint(rect, QPointF(0, 0)));
    EXPECT_FALSE(VKTRectContainsPoint(rect, QPointF(10, 5)));
    EXPECT_FALSE(VKTRectContainsPoint(rect, QPointF(5, 10)));
    EXPECT_TRUE(rect.contains(QPointF(10, 5))); // unlike Qt's own test
}

} // namespace

namespace {

// The source gets values that differ from a plain node's, and is selected on purpose, so that the
// copy's unselected state shows that the flag was dropped.
TEST(VKTNKLayoutAttributes, CopiesKeepIdentityFrameEdgesAndFlagsButNotTheSelection)
{
    auto node = nodeAt(QRectF(1, 2, 30, 40));
    node->setUUID(QUuid::createUuid());
    node->setZIndex(4);
    node->setSelected(true);
    node->setPositionedManually(true);
    node->setBackgroundColor(Qt::yellow);
    auto other = nodeAt(QRectF(100, 2, 30, 40));
    auto edge = std::make_shared<VKTNKEdgeLayoutAttributes>(other, node);
    node->addEdgeLayoutAttributes(edge);

    // The cast yields null if the copy is not a node, so the assertion also checks that copying
    // keeps the derived type.
    const auto copy = std::dynamic_pointer_cast<VKTNKNodeLayoutAttributes>(node->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->UUID(), node->UUID());
    EXPECT_EQ(copy->frame(), node->frame());
    EXPECT_EQ(copy->center(), node->center());
    EXPECT_EQ(copy->zIndex(), 4u);
    EXPECT_FALSE(copy->isSelected());
    EXPECT_TRUE(copy->isPositionedManually());
    EXPECT_EQ(copy->backgroundColor(), QColor(Qt::yellow));
    EXPECT_EQ(copy->layoutAttributesOfEdges(), node->layoutAttributesOfEdges());

    // An edge's copy carries the base values only.
    edge->setDashed(true);
    // The dashed flag is set before copying, so its absence from the copy is no accident of order.
    const auto edgeCopy = std::dynamic_pointer_cast<VKTNKEdgeLayoutAttributes>(edge->copy());
    ASSERT_NE(edgeCopy, nullptr);
    // The copy has no head, yet its frame matches: the frame is carried over as a value and not
    // worked out again from the nodes.
    EXPECT_EQ(edgeCopy->frame(), edge->frame());
    EXPECT_EQ(edgeCopy->headLayoutAttributes(), nullptr);
    EXPECT_FALSE(edgeCopy->isDashed());
}

} // namespace
