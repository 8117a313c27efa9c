// WZView's look and its change checks. Drawing cases paint into an image and read pixels: the
// dirty rectangle limits the fill only without a corner radius; a corner radius leaves the
// corners clear; the border width is counted in window points, so a view whose bounds magnify
// it twice strokes half as many of its own units. Setters are checked for redrawing only on a
// real change, which is what keeps observers and repaint storms quiet.

#include "Externals/WZFoundation/Views/WZView.h"
#include "TestSupport/TavrelTest.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

using namespace Qt::StringLiterals;

namespace {

class ExposedView : public WZView
{
public:
    using WZView::WZView;
    using WZView::lineWidthInViewUnits;

    QImage paint(const Platform::Rect &dirty)
    {
        QImage image(int(width()), int(height()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setTransform(boundsTransform());
        drawRect(painter, dirty);
        return image;
    }
};

TEST(WZViewDrawing, WithoutCornerRadiusOnlyTheDirtyRectangleIsFilled)
{
    ExposedView view(Platform::Rect(0, 0, 40, 40));
    view.setBackgroundColor(Qt::red);
    const QImage image = view.paint(Platform::Rect(0, 0, 10, 10));
    // Unflipped: the dirty rectangle (0, 0, 10, 10) is the bottom-left corner.
    EXPECT_EQ(image.pixelColor(5, 35), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(30, 5).alpha(), 0);
}

TEST(WZViewDrawing, WithCornerRadiusTheRoundedPathCoversTheWholeBounds)
{
    ExposedView view(Platform::Rect(0, 0, 40, 40));
    view.setBackgroundColor(Qt::red);
    view.setCornerRadius(10);
    const QImage image = view.paint(Platform::Rect(0, 0, 10, 10));
    EXPECT_EQ(image.pixelColor(30, 5), QColor(Qt::red)) << "fills beyond the dirty rectangle";
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corners stay clear";
}

TEST(WZViewDrawing, BorderWidthIsCountedInWindowPoints)
{
    ExposedView view(Platform::Rect(0, 0, 40, 40));
    view.setBorderWidth(2);
    EXPECT_DOUBLE_EQ(view.lineWidthInViewUnits(), 2);
    view.setBoundsSize(Platform::Size(20, 20)); // everything shows at twice the size
    EXPECT_DOUBLE_EQ(view.lineWidthInViewUnits(), 1);
    view.setBorderWidth(0);
    view.setBorderColor(Qt::blue);
    const QImage image = view.paint(view.bounds());
    EXPECT_EQ(image.pixelColor(20, 0).blue(), 255) << "width 0 still strokes the thinnest line";
}

TEST(WZViewDrawing, SettersRedrawOnlyOnChange)
{
    WZView view;
    view.setBackgroundColor(Qt::red);
    view.setBorderColor(Qt::blue);
    view.setBorderWidth(1);
    view.setCornerRadius(3);
    const int after = view.redrawRequestCount();
    EXPECT_EQ(after, 4);
    view.setBackgroundColor(QColor(255, 0, 0));
    view.setBorderColor(Qt::blue);
    view.setBorderWidth(1);
    view.setCornerRadius(3);
    EXPECT_EQ(view.redrawRequestCount(), after);
}

TEST(WZViewDrawing, CopyKeepsLookButNotSubviews)
{
    WZView view(Platform::Rect(1, 2, 30, 40));
    view.setFlipped(true);
    view.setOpaque(true);
    view.setBackgroundColor(Qt::green);
    view.setBorderWidth(2.5);
    view.setCornerRadius(4);
    view.addSubview(new WZView);
    std::unique_ptr<WZView> copy(view.copy());
    EXPECT_EQ(copy->frame(), view.frame());
    EXPECT_TRUE(copy->isFlipped());
    EXPECT_TRUE(copy->isOpaque());
    EXPECT_EQ(copy->backgroundColor(), QColor(Qt::green));
    EXPECT_FALSE(copy->borderColor().isValid());
    EXPECT_EQ(copy->borderWidth(), 2.5);
    EXPECT_EQ(copy->cornerRadius(), 4);
    EXPECT_TRUE(copy->subviews().isEmpty());
}

} // namespace
