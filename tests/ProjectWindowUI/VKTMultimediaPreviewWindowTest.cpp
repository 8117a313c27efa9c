// The preview window of media assets: carried view, placement over the parent window, hiding
// and showing again, the view's settings forwarded, and no view without a maker.

#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"
#include "Platform/Foundation/MediaTime.h"

#include "TestSupport/TavrelTest.h"

namespace {

// Lays itself out 120 × 80 to the right of and below the point.
class StandInPreview : public VKTMultimediaPreviewView
{
public:
    // Records the edge and length it is given so that a test can see what the window passed on,
    // then places itself relative to the point: (30, 40) becomes a 120 × 80 rectangle at (40, 45).
    // The window has to read this geometry back to know its own size and place.
    void showAtPoint(const QPoint &point, int edge, double length) override
    {
        lastEdge = edge;
        lastLength = length;
        setGeometry(QRect(point + QPoint(10, 5), QSize(120, 80)));
    }
    Platform::MediaTime time() const override { return m_time; }
    void setTime(const Platform::MediaTime &time) override { m_time = time; }
    QSize maxScreenSize() const override { return m_max; }
    void setMaxScreenSize(const QSize &size) override { m_max = size; }
    qint64 audioPreviewMode() const override { return m_mode; }
    void setAudioPreviewMode(qint64 mode) override { m_mode = mode; }

    int lastEdge = -1;
    double lastLength = 0;

private:
    Platform::MediaTime m_time;
    QSize m_max;
    qint64 m_mode = 0;
};

class MultimediaPreviewWindow : public ::testing::Test
{
protected:
    MultimediaPreviewWindow()
    {
        VKTMultimediaPreviewView::setMaker(
            [](const std::shared_ptr<Platform::MediaAsset> &) { return new StandInPreview; });
        parent.setGeometry(200, 150, 640, 480);
        parent.orderFront();
    }
    ~MultimediaPreviewWindow() override
    {
        VKTMultimediaPreviewView::setMaker({});
        parent.orderOut();
    }

    Platform::Window parent;
};

} // namespace

TEST_F(MultimediaPreviewWindow, FloatsOverTheParentWithoutTakingTheMouse)
{
    auto *window = new VKTMultimediaPreviewWindow(nullptr);
    EXPECT_EQ(window->size(), QSize(300, 240));
    EXPECT_TRUE(window->ignoresMouseEvents());
    EXPECT_TRUE(window->isExcludedFromWindowsMenu());
    EXPECT_FALSE(window->canBecomeKeyWindow());
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    auto *view = static_cast<StandInPreview *>(window->previewView());
    ASSERT_TRUE(view);

    window->showAtPoint(QPoint(30, 40), &parent, 3, 12.5);
    EXPECT_EQ(view->lastEdge, 3);
    EXPECT_EQ(view->lastLength, 12.5);
    // The view's rectangle is taken as relative to the parent's top left: (200, 150) + (40, 45)
    // puts the window at (240, 195). The window takes over the view's size, and the view itself
    // moves back to (0, 0) so that it fills the window.
    EXPECT_EQ(window->geometry(),
              QRect(parent.geometry().topLeft() + QPoint(40, 45), QSize(120, 80)));
    EXPECT_EQ(view->geometry(), QRect(0, 0, 120, 80));
    EXPECT_EQ(window->parentWindow(), &parent);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowOpacity(), 1.0);

    window->hide();
    EXPECT_FALSE(window->isVisible());
    // Hiding also takes the opacity down to 0, so showing has to raise it as well as order the
    // window in.
    EXPECT_EQ(window->windowOpacity(), 0.0);
    window->showAtPoint(QPoint(300, 10), &parent, 1, 4);
    EXPECT_TRUE(window->isVisible()) << "the same window shows again, elsewhere";
    EXPECT_EQ(window->geometry().topLeft(), parent.geometry().topLeft() + QPoint(310, 15));
    // Showing twice over the same parent must leave one entry among its children, not two.
    EXPECT_EQ(parent.childWindows(), QList<Platform::Window *> { window });

    const Platform::MediaTime time(90, 30, Platform::MediaTime::Valid, 0);
    window->setTime(time);
    window->setMaxScreenSize(QSize(400, 300));
    window->setAudioPreviewMode(2);
    // The time is read from the view, not the window, which proves that the setter reached the
    // view.
    EXPECT_EQ(view->time(), time);
    EXPECT_EQ(window->maxScreenSize(), QSize(400, 300));
    EXPECT_EQ(window->audioPreviewMode(), 2);
    window->hide();
}

TEST_F(MultimediaPreviewWindow, WithoutAPreviewViewTheTimeIsZeroAndNothingShows)
{
    // Replaces the fixture's maker with an empty one. This has to happen before the window is
    // built for it to come up without a view.
    VKTMultimediaPreviewView::setMaker({});
    VKTMultimediaPreviewWindow window(nullptr);
    EXPECT_EQ(window.previewView(), nullptr);
    EXPECT_EQ(window.time(), Platform::MediaTime::zero());
    window.setTime(Platform::MediaTime(5, 1, Platform::MediaTime::Valid, 0));
    // With no view there is nowhere to keep a time, so the value just set is dropped and the
    // getter still answers zero.
    EXPECT_EQ(window.time(), Platform::MediaTime::zero());
    // A valid parent is passed, so the missing view alone is what keeps the window hidden.
    window.showAtPoint(QPoint(1, 1), &parent, 0, 1);
    EXPECT_FALSE(window.isVisible());
}
