// The node view: its minimum sizes, resizing zones, outlines (shape 6 too low for its tab), the
// halo of a selected node read back from a rendering, and the height changes that showing a
// comment or a preview asks for.

#include "NetworksUI/VKTNKNodeView.h"

#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"

#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

TEST(VKTNKNodeView, MinimumSizeWithAndWithoutAPreview)
{
    VKTNKNodeView view(Platform::Rect(0, 0, 155, 100), 1);
    EXPECT_EQ(view.minimumSize(), QSizeF(80, 45));
    auto *preview = new QWidget;
    view.setPreviewView(preview);
    EXPECT_EQ(view.minimumSize(), QSizeF(80, 155));
    EXPECT_EQ(view.previewView(), preview);
    // The hosted preview again: no change, the same container.
    QWidget *container = view.previewContainerView();
    EXPECT_EQ(view.showPreviewView(preview), 0);
    EXPECT_EQ(view.previewContainerView(), container);
}

TEST(VKTNKNodeView, ResizingZonesAlongTheVisibleRectangle)
{
    VKTNKNodeView view(Platform::Rect(0, 0, 155, 100), 0);
    const QRectF visible = view.visibleViewRect();
    EXPECT_EQ(visible, QRectF(10, 10, 135, 80));
    EXPECT_EQ(view.resizingZoneForPoint(visible.topLeft()), 0);
    EXPECT_EQ(view.resizingZoneForPoint(QPointF(70, 10)), 1);
    EXPECT_EQ(view.resizingZoneForPoint(QPointF(145, 90)), 4);
    EXPECT_EQ(view.resizingZoneForPoint(QPointF(10, 50)), 7);
    EXPECT_EQ(view.resizingZoneForPoint(QPointF(70, 50)), -1);
    EXPECT_EQ(view.rectForResizeZone(0), QRectF(7, 7, 6, 6));
    EXPECT_TRUE(view.rectForResizeZone(8).isNull());
}

TEST(VKTNKNodeView, GroupShapeTooLowIsAPlainRectangle)
{
    VKTNKNodeView low(Platform::Rect(0, 0, 100, 27), 6); // path rectangle 6 high
    QPainterPath plain;
    plain.addRect(low.pathRect());
    EXPECT_EQ(low.path().boundingRect(), plain.boundingRect());
    EXPECT_EQ(low.path().elementCount(), plain.elementCount());

    VKTNKNodeView tall(Platform::Rect(0, 0, 100, 60), 6);
    // The tab's bar rises 3 points above the body.
    EXPECT_NEAR(tall.path().boundingRect().top(), tall.pathRect().top() - 3, 1e-9);
}

QImage render(VKTNKNodeView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(VKTNKNodeView, SelectedNodeDrawsItsHaloAndEdgeSource)
{
    VKTNKNodeView view(Platform::Rect(0, 0, 155, 80), 5);
    auto attributes = std::make_shared<VKTNKNodeLayoutAttributes>();
    attributes->setForegroundColor(Qt::black);
    view.setLayoutAttributes(attributes);
    view.setTitle(u"Joy"_s);
    const QColor selection = VKTInterfaceColor::selectedControl();
    // 3 points outside the outline's left side, in the middle of its height.
    const QPoint beside(int(view.pathRect().left()) - 3, 40);
    EXPECT_EQ(render(view).pixelColor(beside), QColor(Qt::white));
    attributes->setSelected(true);
    const QImage selected = render(view);
    EXPECT_NEAR(selected.pixelColor(beside).blue(), selection.blue(), 3);
    EXPECT_NEAR(selected.pixelColor(beside).red(), selection.red(), 3);
    // The edge-source circle's ring at the top left.
    EXPECT_LT(selected.pixelColor(QPoint(4, 0)).lightness(), 200);
}

TEST(VKTNKNodeView, ShowingACommentAsksForItsHeight)
{
    VKTNKNodeView view(Platform::Rect(0, 0, 155, 100), 0);
    view.setTitle(u"Joy"_s);
    view.setComment(u"A note"_s);
    view.updateTextFrames();
    const double grow = view.showComment(true);
    // The title measured unrounded against its laid-out (rounded-up) frame, and the comment.
    EXPECT_NEAR(grow,
                VKTNKNodeView::titleHeightForPrefixContentWidth({}, u"Joy"_s, 121, 0)
                    - view.titleFrame().height()
                    + VKTNKNodeView::commentHeightForCommentContentWidth(u"A note"_s, 121, false),
                1e-9);
    EXPECT_EQ(view.showComment(true), 0);
    view.updateTextFrames();
    const double height = view.commentFrame().height();
    EXPECT_GT(height, 0);
    EXPECT_EQ(view.showComment(false), -height);
}

} // namespace
