// The placeholder view's seven cases: what a fresh view shows, the image against the progress
// indicator, the main text on the centre line or below the image (its whole line shown), a
// secondary text alone, an emptied text, insets moving the centre, and a progress value that
// changes without a layout. A 400 × 300 view, so the centre is (200, 150) and the centre line's
// label sits at y 141.

#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "TestSupport/TavrelTest.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

class PlaceholderView : public ::testing::Test
{
protected:
    static QPixmap image(int width, int height)
    {
        QPixmap pixmap(width, height);
        pixmap.fill(Qt::black);
        return pixmap;
    }
    Platform::Rect frame(const QWidget *subview) const { return view.frameOfSubview(subview); }
    VKTPlaceholderView view { Platform::Rect(0, 0, 400, 300) };
};

TEST_F(PlaceholderView, FreshViewShowsNothing)
{
    EXPECT_TRUE(view.imageView()->isHidden());
    EXPECT_TRUE(view.progressIndicator()->isHidden());
    EXPECT_TRUE(view.label()->isHidden());
    EXPECT_TRUE(view.secondaryLabel()->isHidden());
}

TEST_F(PlaceholderView, ProgressTakesTheImagesPlaceAndGivesItBack)
{
    view.setImage(image(40, 20));
    EXPECT_FALSE(view.imageView()->isHidden());
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view.imageView()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.2);
    EXPECT_EQ(frame(view.imageView()), Platform::Rect(180, 140, 40, 20));

    view.setShowProgress(true);
    EXPECT_TRUE(view.imageView()->isHidden());
    EXPECT_FALSE(view.progressIndicator()->isHidden());
    EXPECT_EQ(frame(view.progressIndicator()), Platform::Rect(192, 142, 16, 16));

    view.setShowProgress(false);
    EXPECT_FALSE(view.imageView()->isHidden());
    EXPECT_TRUE(view.progressIndicator()->isHidden());
}

// The main text's line starts 18 points above its place (y 141 on the centre line, 22 below the
// image's bottom) and is as tall as its font's line, so that descenders ("No Groups") are not
// cut off; the secondary text starts where the main one ends.
TEST_F(PlaceholderView, MainTextOnTheCentreLineOrBelowTheImage)
{
    const auto top
        = [this](const QWidget *label) { return frame(label).origin.y + frame(label).size.height; };
    const auto lineFits = [this](const QLabel *label) {
        return frame(label).size.height >= std::ceil(label->fontMetrics().height())
            && frame(label).size.height >= 18;
    };
    view.setString(u"No Groups"_s);
    EXPECT_FALSE(view.label()->isHidden());
    EXPECT_EQ(top(view.label()), 141 + 18);
    EXPECT_TRUE(lineFits(view.label())) << frame(view.label()).size.height;
    EXPECT_EQ(frame(view.label()).size.width, 400);
    EXPECT_TRUE(view.label()->font().bold());

    view.setImage(image(40, 20));
    EXPECT_EQ(top(view.label()), frame(view.imageView()).origin.y - 22 + 18);

    // A larger font: the line grows downwards from the same top.
    QFont large = view.label()->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    view.label()->setFont(large);
    view.setImage(image(40, 22)); // lays the view out again
    EXPECT_EQ(top(view.label()), frame(view.imageView()).origin.y - 22 + 18);
    EXPECT_TRUE(lineFits(view.label())) << frame(view.label()).size.height;
}

TEST_F(PlaceholderView, SecondaryTextAloneSitsBelowTheMainTextsPlace)
{
    view.setSecondaryString(u"Add documents to the project."_s);
    EXPECT_TRUE(view.label()->isHidden());
    EXPECT_FALSE(view.secondaryLabel()->isHidden());
    const Platform::Rect main = frame(view.label());
    const Platform::Rect secondary = frame(view.secondaryLabel());
    EXPECT_EQ(main.origin.y + main.size.height, 141 + 18);
    EXPECT_EQ(secondary.origin.y + secondary.size.height, main.origin.y);
    EXPECT_GE(secondary.size.height, std::ceil(view.secondaryLabel()->fontMetrics().height()));
    EXPECT_FALSE(view.secondaryLabel()->font().bold());
}

TEST_F(PlaceholderView, EmptiedTextHidesTheLabelAgain)
{
    view.setString(u"Searching"_s);
    view.setString(QString(u""_s));
    EXPECT_TRUE(view.label()->isHidden());
}

TEST_F(PlaceholderView, LeftInsetMovesTheCentreRight)
{
    view.setImage(image(40, 20));
    view.setEdgeInsets({ 0, 100, 0, 0 });
    EXPECT_EQ(frame(view.imageView()), Platform::Rect(230, 140, 40, 20));
    EXPECT_EQ(frame(view.label()).origin.x, 100);
    EXPECT_EQ(frame(view.label()).size.width, 300);
}

TEST_F(PlaceholderView, ProgressValueChangesWithoutALayout)
{
    view.setShowProgress(true);
    const int layouts = view.layoutCount();
    view.setProgress(40);
    EXPECT_EQ(view.progressIndicator()->value(), 40);
    EXPECT_EQ(view.layoutCount(), layouts);
    view.setProgressIndeterminate(true);
    EXPECT_EQ(view.progressIndicator()->maximum(), 0);
    EXPECT_EQ(view.layoutCount(), layouts);
}

} // namespace
