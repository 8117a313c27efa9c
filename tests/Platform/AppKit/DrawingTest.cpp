// Drawing helpers, checked on rendered pixels or exact geometry where a wrong sign or origin
// would show: gradient end points per angle (AppKit's counter-clockwise angles in user space),
// pixel alignment per rounding rule and scale, the frame staying inside its rectangle, the
// thinnest line staying one pixel under magnification, plus-lighter adding, tiles lining up with
// the user-space origin, and template images (tinted from the palette, rendered once per size
// unless the cache is off, nothing when the handler draws nothing).

#include "Platform/AppKit/Drawing.h"

#include "Platform/AppKit/TemplateImage.h"
#include "TestSupport/TavrelTest.h"

#include <QImage>

using namespace Platform;

namespace {

// Calls the drawing helpers with small inputs and checks either the returned geometry or single
// pixels of an image painted in memory. Two tables cover gradient end points and pixel alignment.
// In the painting tests the painter lives in an inner scope, so that it has finished before pixels
// are read. The template image tests share a fixture whose handler counts its own runs, which is
// how a cached pixmap is told from a newly rendered one.
struct GradientCase
{
    const char *name;
    double angle;
    QPointF start;
    QPointF end;
};

class GradientAngle : public ::testing::TestWithParam<GradientCase>
{
};

TEST_P(GradientAngle, SpansTheRectangleAlongTheAngle)
{
    const GradientCase &c = GetParam();
    const QLinearGradient gradient
        = Gradient(Qt::black, Qt::white).linearGradient(QRectF(0, 0, 100, 50), c.angle);
    // Compared with a tolerance because the end points come from trigonometry, which need not give
    // exact zeros at angles such as 90.
    EXPECT_NEAR(gradient.start().x(), c.start.x(), 1e-9);
    EXPECT_NEAR(gradient.start().y(), c.start.y(), 1e-9);
    EXPECT_NEAR(gradient.finalStop().x(), c.end.x(), 1e-9);
    EXPECT_NEAR(gradient.finalStop().y(), c.end.y(), 1e-9);
}

// The line runs through the centre, (50, 25), and is long enough for the corners to project onto
// its ends. At 45 degrees half its length is (50 + 25)/√2, which is 37.5 along each axis, giving
// 12.5 to 87.5 and -12.5 to 62.5. The ends may therefore lie outside the rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, GradientAngle,
    ::testing::Values(GradientCase { "Zero", 0, { 0, 25 }, { 100, 25 } },
                      GradientCase { "Ninety", 90, { 50, 0 }, { 50, 50 } },
                      GradientCase { "OneEighty", 180, { 100, 25 }, { 0, 25 } },
                      // Along (1, 1)/√2: the ends are the projections of two opposite corners.
                      GradientCase { "FortyFive", 45, { 12.5, -12.5 }, { 87.5, 62.5 } }),
    [](const auto &info) { return std::string(info.param.name); });

// The expected rectangle is in user units, like the input, and not in device pixels.
struct AlignCase
{
    const char *name;
    QRectF rect;
    double scale;
    PixelAlignment alignment;
    QRectF expected;
};

class PixelAlign : public ::testing::TestWithParam<AlignCase>
{
};

TEST_P(PixelAlign, PutsEdgesOnWholePixels)
{
    const AlignCase &c = GetParam();
    EXPECT_EQ(alignRectToPixels(c.rect, QTransform::fromScale(c.scale, c.scale), c.alignment),
              c.expected);
}

// Edges are rounded, not sizes. Nearest takes x from 0.3 to 10.5 onto 0 and 11, so the width
// becomes 11 although 10.2 alone would round to 10. At scale 2 the y edges 0.25 and 1.25 are
// pixels 0.5 and 2.5, grow to 0 and 3, and return as 0 and 1.5. Inward on 0.2 to 0.8 would give 1
// and 0, edges that cross, so the result has no width and sits at the centre, 0.5, rounded to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelAlign,
    ::testing::Values(
        AlignCase {
            "OutwardGrows", { 0.3, 0.6, 10.2, 5.2 }, 1, PixelAlignment::Outward, { 0, 0, 11, 6 } },
        AlignCase {
            "InwardShrinks", { 0.3, 0.6, 10.2, 5.2 }, 1, PixelAlignment::Inward, { 1, 1, 9, 4 } },
        AlignCase {
            "NearestRounds", { 0.3, 0.6, 10.2, 5.2 }, 1, PixelAlignment::Nearest, { 0, 1, 11, 5 } },
        AlignCase { "HalfPointsAtTwiceScale",
                    { 0.5, 0.25, 1.0, 1.0 },
                    2,
                    PixelAlignment::Outward,
                    { 0.5, 0, 1.0, 1.5 } },
        AlignCase { "InwardTooThinCollapsesAtCentre",
                    { 0.2, 0, 0.6, 4 },
                    1,
                    PixelAlignment::Inward,
                    { 1, 0, 0, 4 } }),
    [](const auto &info) { return std::string(info.param.name); });

QImage canvas(int width, int height, QColor fill = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the fill is needed even for a transparent canvas.
    image.fill(fill);
    return image;
}

TEST(DrawingTest, FrameStaysInsideItsRectangle)
{
    QImage image = canvas(10, 10);
    {
        QPainter painter(&image);
        frameRect(painter, QRectF(2, 2, 6, 6), Qt::red);
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::red));
    // The rectangle spans 2 to 8, so column 7 is its last; a stroke centred on the edge would also
    // reach column 8.
    EXPECT_EQ(image.pixelColor(7, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(8, 5).alpha(), 0); // just outside
    EXPECT_EQ(image.pixelColor(1, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(4, 4).alpha(), 0); // inside
}

TEST(DrawingTest, ThinnestLineIsOnePixelUnderMagnification)
{
    QImage image = canvas(40, 40);
    {
        QPainter painter(&image);
        painter.scale(8, 8);
        painter.setPen(thinnestLinePen(Qt::black));
        // At scale 8 the line lies at y = 20, on the border between two pixel rows. A pen one user
        // unit wide would cover eight rows.
        painter.drawLine(QPointF(0, 2.5), QPointF(5, 2.5));
    }
    int rows = 0;
    // Any coverage counts, so a line smeared over two rows would fail as well.
    for (int y = 0; y < 40; ++y)
        rows += image.pixelColor(10, y).alpha() > 0 ? 1 : 0;
    EXPECT_EQ(rows, 1);
}

TEST(DrawingTest, PlusLighterAddsAndTilesStartAtTheOrigin)
{
    QPixmap tile(2, 2);
    {
        QImage pattern = canvas(2, 2, QColor(0x40, 0x40, 0x40));
        pattern.setPixelColor(0, 0, QColor(0x40, 0, 0));
        tile = QPixmap::fromImage(pattern);
    }
    QImage image = canvas(8, 8, QColor(0x40, 0x40, 0x40));
    {
        QPainter painter(&image);
        drawTiledImage(painter, QRectF(1, 1, 6, 6), tile, QSizeF(2, 2),
                       CompositingOperation::PlusLighter);
    }
    // Each channel is the sum of backdrop and tile, 0x40 + 0x40. Pixel (3, 3) takes the grey tile
    // pixel (1, 1), and (2, 2) the reddish (0, 0). Tiles laid from (1, 1) would swap the two.
    EXPECT_EQ(image.pixelColor(3, 3), QColor(0x80, 0x80, 0x80));
    // Tiles are laid from (0, 0), not from the filled rectangle's corner.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0x80, 0x40, 0x40));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0x40, 0x40, 0x40)); // outside the rect
}

TEST(DrawingTest, RoundedRectRadiiAreClampedAndEmptyRectGivesNoPath)
{
    EXPECT_TRUE(roundedRectPath(QRectF(0, 0, 0, 10), 3, 3).isEmpty());
    // Radii beyond half the size are cut to 10 and 5, which makes an ellipse that still fills the
    // rectangle's bounds but leaves out the corner.
    const QPainterPath path = roundedRectPath(QRectF(0, 0, 20, 10), 100, 100);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 20, 10));
    EXPECT_TRUE(path.contains(QPointF(10, 5)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    // A negative radius counts as none, so the corner is square and the same point is inside.
    EXPECT_TRUE(roundedRectPath(QRectF(0, 0, 20, 10), -4, 2).contains(QPointF(0.5, 0.5)));
}

class TemplateImageTest : public ::testing::Test
{
protected:
    int draws = 0;
    TemplateImage image { QSizeF(4, 4), [this](QPainter &painter, const QRectF &rect) {
                             ++draws;
                             // Leaves the first and last row empty and fills the rest with
                             // half-transparent black, so both the tint and the untouched alpha
                             // can be seen.
                             painter.fillRect(rect.adjusted(0, 1, 0, -1), QColor(0, 0, 0, 128));
                             return true;
                         } };
};

TEST_F(TemplateImageTest, TintsWithTheColourAndKeepsTheAlpha)
{
    const QImage pixels = image.pixmap(QSizeF(4, 4), 1, QColor(255, 0, 0)).toImage();
    EXPECT_EQ(pixels.pixelColor(1, 1).toRgb(), QColor(255, 0, 0, 128));
    EXPECT_EQ(pixels.pixelColor(1, 0).alpha(), 0);
    // The size, scale and colour stay the same as before, so a tinted pixmap kept from the first
    // call must not be returned here.
    image.setTemplate(false);
    EXPECT_EQ(image.pixmap(QSizeF(4, 4), 1, QColor(255, 0, 0)).toImage().pixelColor(1, 1),
              QColor(0, 0, 0, 128));
}

TEST_F(TemplateImageTest, RendersOncePerSizeUnlessTheCacheIsOff)
{
    image.pixmap(QSizeF(4, 4), 1, Qt::black);
    image.pixmap(QSizeF(4, 4), 1, Qt::black);
    EXPECT_EQ(draws, 1);
    // Scale and size both count as part of the cache key: each of these two calls renders once,
    // which takes the count from 1 to 3.
    image.pixmap(QSizeF(4, 4), 2, Qt::black);
    image.pixmap(QSizeF(8, 4), 1, Qt::black);
    EXPECT_EQ(draws, 3);
    // The 4 by 4 image was rendered before, yet both calls below must draw again, giving 5.
    image.setCacheMode(TemplateImage::CacheMode::Never);
    image.pixmap(QSizeF(4, 4), 1, Qt::black);
    image.pixmap(QSizeF(4, 4), 1, Qt::black);
    EXPECT_EQ(draws, 5);
}

TEST_F(TemplateImageTest, DrawsThePaletteColourStretchedToTheRect)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 0, 255));
    QImage target = canvas(8, 8);
    {
        QPainter painter(&target);
        image.draw(painter, QRectF(0, 0, 8, 8), palette);
    }
    EXPECT_EQ(target.pixelColor(4, 4).blue(), 255);
    // The handler draws for the image's own 4 by 4 size and the result is stretched. Given an 8 by
    // 8 rectangle, its inset of one unit would leave row 1 painted.
    EXPECT_EQ(target.pixelColor(4, 0).alpha(), 0); // the inset row, scaled to two pixels
    EXPECT_EQ(target.pixelColor(4, 1).alpha(), 0);
}

TEST(TemplateImageNothing, HandlerThatDrawsNothingGivesNoImage)
{
    // Returning false says that nothing was drawn, which has to give a null pixmap rather than a
    // transparent one.
    TemplateImage image(QSizeF(4, 4), [](QPainter &, const QRectF &) { return false; });
    EXPECT_TRUE(image.pixmap(QSizeF(4, 4), 1, Qt::black).isNull());
    EXPECT_TRUE(image.pixmap(QSizeF(0, 4), 1, Qt::black).isNull());
}

} // namespace
