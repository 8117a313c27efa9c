// The container's zoom: wheel notches and trackpad scrolls with Shift, natural scrolling, the
// limits, a pinch that snaps to full size, and what the magnification does to the canvas and
// its node views (canvas-coordinate frames, scaled widgets).

#include "NetworksUI/VKTNetworkContainerView.h"

#include "NetworksUI/VKTNKNetworkViewDataSource.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkCanvasView.h"

#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

namespace {

// Builds a scroll with Shift held. An empty pixel delta is what a plain mouse wheel sends; its
// angle delta is in eighths of a degree, so 120 is one notch of 15 degrees.
QWheelEvent containerWheel(QPoint pixels, QPoint angle, bool inverted = false)
{
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton,
                       Qt::ShiftModifier, Qt::NoScrollPhase, inverted);
}

// One scroll step: the magnification before it, the two deltas and the inverted flag of the event,
// and the magnification expected after it.
struct ContainerZoomCase
{
    const char *name;
    double from;
    QPoint pixels;
    QPoint angle;
    bool inverted;
    double to;
};

// GoogleTest finds this by its name and argument type, and prints a failing case by its name in
// place of its raw bytes.
void PrintTo(const ContainerZoomCase &c, std::ostream *out)
{
    *out << c.name;
}

class ContainerZoom : public ::testing::TestWithParam<ContainerZoomCase>
{
};

TEST_P(ContainerZoom, ScrollStepsChangeTheMagnification)
{
    const ContainerZoomCase &c = GetParam();
    VKTNetworkContainerView container(Platform::Rect(0, 0, 400, 300));
    container.setMagnification(c.from);
    QWheelEvent event = containerWheel(c.pixels, c.angle, c.inverted);
    // Calls the handler directly, without sending the event through Qt, so these cases cover the
    // arithmetic alone.
    container.magnifyWithScrollEvent(&event);
    EXPECT_NEAR(container.magnification(), c.to, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerZoom,
    ::testing::Values(
        ContainerZoomCase { "WheelNotchIn", 0.5, {}, { 0, 120 }, false, 0.55 },
        ContainerZoomCase { "WheelNotchSwappedToX", 0.5, {}, { 120, 0 }, false, 0.55 },
        ContainerZoomCase { "WheelNotchOut", 0.5, {}, { 0, -120 }, false, 0.45 },
        ContainerZoomCase { "TrackpadOut", 0.5, { 0, 50 }, { 0, 120 }, false, 0.4 },
        ContainerZoomCase { "TrackpadNatural", 0.5, { 0, 50 }, { 0, 120 }, true, 0.6 },
        ContainerZoomCase { "StopsAtFullSize", 0.98, {}, { 0, 120 }, false, 1.0 },
        ContainerZoomCase { "StopsAtATenth", 0.12, { 0, 100 }, {}, false, 0.1 }),
    [](const auto &info) { return std::string(info.param.name); });

// Sends a two-finger gesture through the container's own event handling. For a zoom, value is the
// relative change of this step; the end of a gesture carries none, so the tests pass 0.
void pinchContainer(VKTNetworkContainerView &container, Qt::NativeGestureType type, double value)
{
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                              QPointF(10, 10), QPointF(10, 10), value, QPointF());
    QApplication::sendEvent(&container, &event);
}

TEST(VKTNetworkContainerView, PinchEndingNearFullSizeSnapsToIt)
{
    VKTNetworkContainerView container(Platform::Rect(0, 0, 400, 300));
    container.setMagnification(0.5);
    // The step multiplies: 0.5 × (1 + 0.9) = 0.95.
    pinchContainer(container, Qt::ZoomNativeGesture, 0.9); // 0.95
    EXPECT_NEAR(container.magnification(), 0.95, 1e-9);
    // The snap belongs to the end of the gesture. During it the magnification stays at 0.95, so
    // the pinch does not stick near full size.
    pinchContainer(container, Qt::EndNativeGesture, 0);
    EXPECT_EQ(container.magnification(), 1.0);

    container.setMagnification(0.5);
    // 0.5 × (1 + 0.8) = 0.9, which is too far from 1.0 to snap. The limit lies somewhere between
    // 0.9 and 0.95; the test does not fix it more closely.
    pinchContainer(container, Qt::ZoomNativeGesture, 0.8); // 0.9
    pinchContainer(container, Qt::EndNativeGesture, 0);
    EXPECT_NEAR(container.magnification(), 0.9, 1e-9);
}

struct ContainerSource : VKTNKNetworkViewDataSource, VKTNKNetworkViewDelegate
{
    // Made at the origin, while its attributes say (1000, 500): the frame checked after the reload
    // shows that the attributes decide.
    VKTNKNodeView *node = new VKTNKNodeView(Platform::Rect(0, 0, 200, 100), 0);
    ContainerSource()
    {
        auto attributes = std::make_shared<VKTNKNodeLayoutAttributes>();
        attributes->setFrame(QRectF(1000, 500, 200, 100));
        node->setLayoutAttributes(attributes);
        node->setUUID(QUuid::createUuid());
    }
    std::vector<VKTNKNodeView *> nodeViewsForNetworkView(VKTNetworkCanvasView *) override
    {
        return { node };
    }
    std::vector<QUuid> edgeUUIDsForNetworkView(VKTNetworkCanvasView *) override { return {}; }
    std::shared_ptr<VKTNKEdgeLayoutAttributes>
    layoutAttributesForEdgeWithUUID(VKTNetworkCanvasView *, const QUuid &) override
    {
        return nullptr;
    }
    VKTNKEdgeLabelView *viewForEdgeLabelWithUUID(VKTNetworkCanvasView *, const QUuid &) override
    {
        return nullptr;
    }
    quint64 numberOfNodesInNetworkView(VKTNetworkCanvasView *) override { return 1; }
    quint64 numberOfAutomaticallyPositionedNodesInNetworkView(VKTNetworkCanvasView *) override
    {
        return 0;
    }
    void networkViewDidChangeOffset(VKTNetworkCanvasView *) override { }
};

TEST(VKTNetworkContainerView, MagnificationScalesTheCanvasNotItsCoordinates)
{
    VKTNetworkContainerView container(Platform::Rect(0, 0, 400, 300));
    ContainerSource source;
    VKTNetworkCanvasView *canvas = container.networkCanvasView();
    canvas->setDataSource(&source);
    canvas->setDelegate(&source);
    canvas->reloadData();
    // The canvas reaches to the node's far corner: 1000 + 200 by 500 + 100.
    EXPECT_EQ(canvas->bounds().toQRectF().size(), QSizeF(1200, 600));
    EXPECT_EQ(source.node->frame().toQRectF(), QRectF(1000, 500, 200, 100));

    container.setMagnification(0.5);
    // The frame is the canvas's size in the container and halves; the bounds are its own
    // coordinates and stay, so code that works in canvas points needs no factor.
    EXPECT_EQ(canvas->frame().toQRectF().size(), QSizeF(600, 300));
    EXPECT_EQ(canvas->bounds().toQRectF().size(), QSizeF(1200, 600));
    EXPECT_EQ(source.node->frame().toQRectF(), QRectF(1000, 500, 200, 100));
    // geometry() is the real Qt widget and is scaled, whereas frame() above still gives canvas
    // coordinates. Mixing the two goes unnoticed until the magnification differs from 1.
    EXPECT_EQ(source.node->geometry(), QRect(500, 250, 100, 50));
}

} // namespace
