// The edge painter, rendered at four pixels a point and read back along the edge: dashes, solid
// heads, the edge's opacity, the selection band, and the edges it must not draw.

#include "Networks/VKTNKEdgePainter.h"

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"

#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int scale = 4;

// Two 40 × 40 nodes centred at (0, 0) and (x, 0), and the edge from the first to the second.
struct EdgeFixture
{
    std::shared_ptr<VKTNKNodeLayoutAttributes> tail = std::make_shared<VKTNKNodeLayoutAttributes>();
    std::shared_ptr<VKTNKNodeLayoutAttributes> head = std::make_shared<VKTNKNodeLayoutAttributes>();
    std::shared_ptr<VKTNKEdgeLayoutAttributes> edge;

    explicit EdgeFixture(double headX = 100)
    {
        tail->setFrame(QRectF(-20, -20, 40, 40));
        head->setFrame(QRectF(headX - 20, -20, 40, 40));
        edge = std::make_shared<VKTNKEdgeLayoutAttributes>(head, tail);
        edge->setColor(Qt::black);
        edge->setDrawsArrowToHead(true);
    }

    // The canvas from (−10, −20) to (130, 20), four pixels a point, on white.
    QImage render()
    {
        edge->update();
        QImage image(140 * scale, 40 * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(10, 20);
        VKTNKEdgePainter::drawEdgeWithLayoutAttributes(*edge, &painter, true);
        painter.end();
        return image;
    }
};

// The pixel at canvas point (x, y).
QColor at(const QImage &image, double x, double y)
{
    return image.pixelColor(int((x + 10) * scale), int((y + 20) * scale));
}

bool isWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
        }
    }
    return true;
}

TEST(VKTNKEdgePainter, SolidShaftAndHeadBetweenTheBorders)
{
    EdgeFixture fixture;
    const QImage image = fixture.render();
    EXPECT_LT(at(image, 50, 0).lightness(), 60);
    EXPECT_LT(at(image, 86, 0).lightness(), 60); // in the head, whose tip is at 90
    EXPECT_GT(at(image, 92, 0).lightness(), 200); // beyond the tip
    EXPECT_GT(at(image, 5, 0).lightness(), 200); // inside the tail node's border
    EXPECT_GT(at(image, 50, 2).lightness(), 200); // beside the shaft, 1 point wide
    EXPECT_LT(at(image, 83, 2).lightness(), 100); // the head is 6 points wide
}

TEST(VKTNKEdgePainter, DashedShaftAlternatesEveryTwoPointsAndHeadsStaySolid)
{
    EdgeFixture fixture;
    fixture.edge->setDashed(true);
    const QImage image = fixture.render();
    // Runs of ink and of paper along the shaft's middle, in pixels.
    std::vector<int> runs;
    bool ink = at(image, 20, 0).lightness() < 128;
    int length = 0;
    for (double x = 20; x < 70; x += 1.0 / scale) {
        const bool now = at(image, x, 0).lightness() < 128;
        if (now == ink) {
            ++length;
            continue;
        }
        runs.push_back(length);
        ink = now;
        length = 1;
    }
    ASSERT_GT(runs.size(), 8u);
    for (size_t i = 1; i < runs.size(); ++i) // the first run starts anywhere in a dash
        EXPECT_NEAR(runs[i], 2 * scale, 1) << "run " << i;
    for (double x = 83; x < 89; x += 0.5)
        EXPECT_LT(at(image, x, 0).lightness(), 60) << x;
}

TEST(VKTNKEdgePainter, ColourAlphaIsTheOpacityOfTheWholeEdge)
{
    EdgeFixture fixture;
    fixture.edge->setColor(QColor::fromRgbF(0, 0, 0, 0.3f));
    fixture.edge->setLineWidth(2);
    const int paper = 255;
    const int expected = int(paper * 0.7 + 0.5);
    const QImage plain = fixture.render();
    EXPECT_NEAR(at(plain, 50, 0).red(), expected, 3); // shaft
    EXPECT_NEAR(at(plain, 80, 0).red(), expected, 3); // head, from 72 to its tip at 90

    // Selected: the band beside the shaft is drawn at the same opacity.
    fixture.edge->setSelected(true);
    const QImage selected = fixture.render();
    const QColor band = at(selected, 50, 2);
    const QColor selection = VKTInterfaceColor::selectedControl();
    EXPECT_NEAR(band.red(), int(paper * 0.7 + selection.red() * 0.3 + 0.5), 4);
    EXPECT_NEAR(band.blue(), int(paper * 0.7 + selection.blue() * 0.3 + 0.5), 4);
    EXPECT_GT(at(selected, 50, 4).lightness(), 250); // the band is 2 points wide
}

TEST(VKTNKEdgePainter, OverlappingOrSameNodesDrawNothing)
{
    EdgeFixture overlapping(30);
    overlapping.edge->setSelected(true);
    EXPECT_TRUE(isWhite(overlapping.render()));

    EdgeFixture loop;
    loop.edge = std::make_shared<VKTNKEdgeLayoutAttributes>(loop.tail, loop.tail);
    loop.edge->setColor(Qt::black);
    EXPECT_TRUE(isWhite(loop.render()));
}

TEST(VKTNKEdgePainter, WithoutNodeBordersTheEdgeRunsCentreToCentre)
{
    EdgeFixture fixture;
    fixture.edge->setOffset(15);
    fixture.edge->update();
    QImage image(140 * scale, 40 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.translate(10, 20);
    VKTNKEdgePainter::drawEdgeWithLayoutAttributes(*fixture.edge, &painter, false);
    painter.end();
    EXPECT_LT(at(image, 5, 0).lightness(), 60); // inside the tail's border, on the centre line
    EXPECT_GT(at(image, 50, 15).lightness(), 200); // not shifted by the offset
}

} // namespace

// Zoomed far out, where a head would be narrower than a pixel: a line between the same points,
// as much ink for a dashed edge as its dashes give (half), the selection band still there.
TEST(VKTNKEdgePainter, TooSmallForItsHeadsAnEdgeIsAPlainLine)
{
    constexpr double far = 0.1;
    const auto render = [](bool dashed, bool selected) {
        EdgeFixture fixture(1000);
        fixture.edge->setDashed(dashed);
        fixture.edge->setSelected(selected);
        fixture.edge->update();
        QImage image(int(1100 * far), int(40 * far) + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(far, far);
        painter.translate(10, 20);
        EXPECT_LT(VKTNKEdgePainter::deviceScaleOfPainter(painter) * 6, 1.0);
        VKTNKEdgePainter::drawEdgeWithLayoutAttributes(*fixture.edge, &painter, true);
        painter.end();
        return image;
    };
    // The ink of the columns from canvas x \a from to \a to.
    const auto ink = [](const QImage &image, double from, double to) {
        double sum = 0;
        for (int x = int((from + 10) * far); x < int((to + 10) * far); ++x)
            for (int y = 0; y < image.height(); ++y)
                sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    const QImage solid = render(false, false);
    EXPECT_GT(ink(solid, 100, 900), 0);
    EXPECT_EQ(ink(solid, -10, 0), 0) << "inside the tail node";
    EXPECT_EQ(ink(solid, 1000, 1090), 0) << "inside the head node";
    const QImage dashed = render(true, false);
    EXPECT_NEAR(ink(dashed, 100, 900) / ink(solid, 100, 900), 0.5, 0.1);
    const QImage selected = render(false, true);
    const QColor band = VKTInterfaceColor::selectedControl();
    bool tinted = false;
    for (int x = 20; x < 80 && !tinted; ++x)
        for (int y = 0; y < selected.height() && !tinted; ++y) {
            const QColor pixel = selected.pixelColor(x, y);
            tinted = pixel != QColor(Qt::white) && std::abs(pixel.hue() - band.hue()) < 20;
        }
    EXPECT_TRUE(tinted);
}

// Edges drawn together come out as each drawn on its own, in order, near and far: runs of one
// ink broken by another colour, a dashed line, a thin line of another width, a selected, a wide
// and an overlapping edge.
TEST(VKTNKEdgePainter, EdgesDrawnTogetherAreEachEdgeDrawnInTurn)
{
    std::vector<std::shared_ptr<VKTNKNodeLayoutAttributes>> nodes;
    for (int i = 0; i < 6; ++i) {
        nodes.push_back(std::make_shared<VKTNKNodeLayoutAttributes>());
        nodes.back()->setFrame(QRectF((i % 3) * 400, (i / 3) * 300, 80, 40));
    }
    struct Style
    {
        int tail;
        int head;
        QColor color;
        bool dashed = false;
        bool selected = false;
        double width = 1;
    };
    const Style styles[] = {
        { 0, 1, Qt::black },
        { 0, 4, Qt::black },
        { 3, 4, Qt::black, true },
        { 1, 5, QColor(200, 0, 0, 128) },
        { 3, 2, QColor(200, 0, 0, 128) },
        { 5, 0, Qt::black },
        { 1, 4, Qt::black, false, false, 1.5 },
        { 4, 5, Qt::black, false, true },
        { 1, 3, Qt::black, false, false, 3 },
        { 2, 2, Qt::black },
        { 2, 4, QColor() },
    };
    std::vector<std::shared_ptr<VKTNKEdgeLayoutAttributes>> edges;
    std::vector<const VKTNKEdgeLayoutAttributes *> order;
    for (const Style &style : styles) {
        auto edge = std::make_shared<VKTNKEdgeLayoutAttributes>(nodes[size_t(style.head)],
                                                                nodes[size_t(style.tail)]);
        edge->setColor(style.color);
        edge->setDashed(style.dashed);
        edge->setSelected(style.selected);
        edge->setLineWidth(style.width);
        edge->setDrawsArrowToHead(true);
        edge->update();
        edges.push_back(edge);
        order.push_back(edge.get());
    }
    for (const double magnification : { 1.0, 0.5, 0.1 }) {
        SCOPED_TRACE(magnification);
        const auto render = [&](bool together) {
            QImage image(int(900 * magnification), int(400 * magnification),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(magnification, magnification);
            painter.translate(10, 10);
            if (together)
                VKTNKEdgePainter::drawEdgesWithLayoutAttributes(order, &painter, true);
            else
                for (const VKTNKEdgeLayoutAttributes *edge : order)
                    VKTNKEdgePainter::drawEdgeWithLayoutAttributes(*edge, &painter, true);
            painter.end();
            return image;
        };
        const QImage apart = render(false);
        EXPECT_FALSE(isWhite(apart));
        EXPECT_TRUE(render(true) == apart);
    }
}
