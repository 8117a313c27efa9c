// The small views of the agreement window: the progress cover swallows the clicks and keys over
// it and runs its indicator; the pass-through filter answers its image unchanged once it is
// registered by name.

#include "AgreementUI/General/VKTCoveringProgressViewController.h"
#include "AgreementUI/General/VKTPassthroughFilter.h"

#include "TestSupport/TavrelTest.h"

#include <QProgressBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A parent that counts the events its child lets through.
class CountingParent : public QWidget
{
public:
    int passed = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++passed; }
    void keyPressEvent(QKeyEvent *) override { ++passed; }
};

} // namespace

TEST(CoveringProgress, TheCoverSwallowsWhatIsOverItAndRuns)
{
    CountingParent parent;
    VKTCoveringProgressViewController cover;
    cover.view()->setParent(&parent);
    parent.resize(200, 200);
    cover.view()->resize(200, 200);
    parent.show();
    QTest::mouseClick(cover.view(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(cover.view(), Qt::Key_A);
    EXPECT_EQ(parent.passed, 0);
    ASSERT_TRUE(cover.progressIndicator());
    EXPECT_EQ(cover.progressIndicator()->maximum(), 0) << "running without a known end";
    EXPECT_EQ(cover.view()->palette().color(QPalette::Window).alpha(), 51);
    EXPECT_TRUE(cover.view()->acceptsFirstResponder());
    cover.view()->setParent(nullptr);
}

TEST(PassthroughFilter, FoundByNameOnceInitializedAndLeavesTheImage)
{
    EXPECT_FALSE(VKTPassthroughFilter::filterWithName(u"VKTOtherFilter"_s));
    VKTPassthroughFilter::initialize();
    const auto filter = VKTPassthroughFilter::filterWithName(u"VKTPassthroughFilter"_s);
    ASSERT_TRUE(filter);
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    filter->inputImage = image;
    EXPECT_EQ(filter->outputImage(), image);
    EXPECT_EQ(VKTPassthroughFilter::displayName(), u"Passthrough Filter"_s);
}
