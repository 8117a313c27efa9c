// The bar's controls, read from rendered pixels: the pressed wash over a button's whole bounds,
// the hover box of a checkbox (from the pointer entering in the key window until it leaves),
// the alternate image of a switched-on checkbox, and the pull-down's centring of its image at
// its natural size (a table of bounds and image sizes, including an image larger than the
// bounds on one axis).

#include "Externals/WZFoundation/ActionBar/WZActionBarCheckboxButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarPopupButton.h"

#include "Externals/WZFoundation/Views/BarsFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QEnterEvent>

using namespace BarsTest;
using Platform::Rect;

namespace {

TEST(ActionBarButtonTest, PressedButtonIsCoveredByAWash)
{
    WZActionBarButton button(Rect(0, 0, 20, 20));
    EXPECT_EQ(qAlpha(renderAlone(&button).pixel(10, 10)), 0);
    button.setHighlighted(true);
    const QImage pressed = renderAlone(&button);
    for (const QPoint corner : { QPoint(0, 0), QPoint(19, 19), QPoint(10, 10) })
        EXPECT_NEAR(qAlpha(pressed.pixel(corner)), 51, 2) << corner.x() << "," << corner.y();
}

TEST(ActionBarButtonTest, SwitchedOnCheckboxShowsItsAlternateImage)
{
    WZActionBarCheckboxButton checkbox(Rect(0, 0, 16, 16));
    checkbox.setImage(solidImage(16, Qt::red));
    checkbox.setAlternateImage(solidImage(16, Qt::green));
    EXPECT_EQ(QColor(renderAlone(&checkbox).pixel(8, 8)), QColor(Qt::red));
    checkbox.performClick();
    EXPECT_EQ(checkbox.state(), 1);
    EXPECT_EQ(QColor(renderAlone(&checkbox).pixel(8, 8)), QColor(Qt::green));
}

TEST(ActionBarButtonTest, HoverBoxShowsWhileThePointerIsInside)
{
    HostWindow host;
    auto *checkbox = new WZActionBarCheckboxButton(Rect(0, 0, 24, 24));
    host.host(checkbox);
    ASSERT_TRUE(host.window().isKeyWindow());
    QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), checkbox->mapToGlobal(QPointF(12, 12)));
    QCoreApplication::sendEvent(checkbox, &enter);
    EXPECT_TRUE(checkbox->mouseInside());
    // Inside the box (inset 2, so at 4 points in): calibrated white 0.925.
    const QColor box(renderAlone(checkbox).pixel(5, 12));
    EXPECT_NEAR(box.redF(), 0.925, 0.01);
    EXPECT_EQ(qAlpha(renderAlone(checkbox).pixel(0, 12)), 0) << "outside the inset box";

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(checkbox, &leave);
    EXPECT_FALSE(checkbox->mouseInside());
    EXPECT_EQ(qAlpha(renderAlone(checkbox).pixel(5, 12)), 0);
}

struct PopupImageCase
{
    const char *name;
    Rect bounds;
    QSize image;
    Rect expected;
};

class PopupImageRectTest : public ::testing::TestWithParam<PopupImageCase>
{
};

TEST_P(PopupImageRectTest, CentresTheImageAtItsNaturalSize)
{
    const PopupImageCase &c = GetParam();
    WZActionBarPopupButton popup(c.bounds);
    QImage image(c.image, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    popup.setImage(image);
    EXPECT_EQ(popup.imageRectForBounds(c.bounds), c.expected);
    EXPECT_EQ(popup.highlightRectForBounds(c.bounds), c.bounds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupImageRectTest,
    ::testing::Values(
        PopupImageCase { "Centred", { 0, 0, 30, 20 }, { 16, 16 }, { 7, 2, 16, 16 } },
        PopupImageCase { "OddRemainderFloors", { 0, 0, 31, 21 }, { 16, 16 }, { 7, 2, 17, 17 } },
        PopupImageCase {
            "WiderThanTheBoundsIsNotShrunk", { 0, 0, 30, 20 }, { 40, 10 }, { 0, 5, 30, 10 } }),
    [](const ::testing::TestParamInfo<PopupImageCase> &info) { return info.param.name; });

} // namespace
