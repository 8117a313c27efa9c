// The placeholder view's seven cases: what a fresh view shows, the image against the progress
// indicator, the main text on the centre line or below the image, a secondary text alone, an
// emptied text, insets moving the centre, and a progress value that changes without a layout.
// A 400 × 300 view, so the centre is (200, 150) and the centre line's label sits at y 141.

#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "TestSupport/TavrelTest.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>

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

TEST_F(PlaceholderView, MainTextOnTheCentreLineOrBelowTheImage)
{
    view.setString(u"No Documents"_s);
    EXPECT_FALSE(view.label()->isHidden());
    EXPECT_EQ(frame(view.label()).origin.y, 141);
    EXPECT_EQ(frame(view.label()).size.width, 400);
    EXPECT_TRUE(view.label()->font().bold());

    view.setImage(image(40, 20));
    EXPECT_EQ(frame(view.label()).origin.y, frame(view.imageView()).origin.y - 22);
}

TEST_F(PlaceholderView, SecondaryTextAloneSitsBelowTheMainTextsPlace)
{
    view.setSecondaryString(u"Add documents to the project."_s);
    EXPECT_TRUE(view.label()->isHidden());
    EXPECT_FALSE(view.secondaryLabel()->isHidden());
    EXPECT_EQ(frame(view.secondaryLabel()).origin.y, 141 - 18);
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
