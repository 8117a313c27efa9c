// Zoom forwarding: Shift-scrolling over a scroll view whose clip view forwards it reaches the
// zoom target and scrolls nothing; without Shift, or without a target, the view scrolls.

#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"
#include "NetworksUI/VKTScrollWheelZoomable.h"

#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/View.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWheelEvent>

namespace {

// A counting zoom target takes the zoom calls, and each parameterised case sends one synthetic
// wheel event straight to the clip view, then reads two effects: the target's count and the origin
// of the clip view's bounds. The other test swaps the clip view under a document already in place
// and scrolls by a direct call instead.
class Zoom : public VKTScrollWheelZoomable
{
public:
    void magnifyWithScrollEvent(QWheelEvent *) override { ++magnified; }
    int magnified = 0;
};

struct WheelCase
{
    const char *name;
    bool target;
    Qt::KeyboardModifiers modifiers;
    bool zooms;
};

class ZoomForwarding : public ::testing::TestWithParam<WheelCase>
{
};

TEST_P(ZoomForwarding, ForwardsShiftScrolling)
{
    const WheelCase &c = GetParam();
    Platform::ScrollView scrollView;
    scrollView.resize(100, 100);
    auto *clip = new VKTScrollWheelZoomForwardingClipView;
    scrollView.setContentView(clip);
    ASSERT_EQ(scrollView.contentView(), clip);
    // Ten times the view's height: a document that fitted would leave nothing to scroll, and the
    // cases expecting movement would fail.
    auto *document = new Platform::View(Platform::Rect(0, 0, 100, 1000));
    document->setFlipped(true);
    scrollView.setDocumentView(document);
    scrollView.show();
    Zoom zoom;
    if (c.target)
        clip->setZoomForwardingTarget(&zoom);
    // Read after the document is set and the view shown, so that only the wheel event can account
    // for a difference.
    const Platform::Point before = clip->bounds().origin;

    // An angle delta of -120 is one notch of a common wheel; the position is the middle of the 100
    // × 100 view.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(0, -40), QPoint(0, -120),
                      Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(clip, &wheel);
    EXPECT_EQ(zoom.magnified, c.zooms ? 1 : 0);
    // Checks both directions: with zooms false the origin must have moved, so an event that was
    // merely swallowed fails too.
    EXPECT_EQ(clip->bounds().origin == before, c.zooms);
}

TEST(ZoomForwardingInstall, TheDocumentMovesOverToTheNewClipView)
{
    // Installed after the document is set: the old clip view goes, the document survives it and
    // scrolls in the new one.
    Platform::ScrollView scrollView;
    scrollView.resize(100, 100);
    // A QPointer turns null when its object is deleted, so the checks after the swap never touch a
    // dangling pointer.
    QPointer<Platform::ClipView> old = scrollView.contentView();
    QPointer<Platform::View> document = new Platform::View(Platform::Rect(0, 0, 100, 1000));
    document->setFlipped(true);
    scrollView.setDocumentView(document);
    scrollView.show();
    auto *clip = new VKTScrollWheelZoomForwardingClipView;
    scrollView.setContentView(clip);
    EXPECT_TRUE(old.isNull());
    ASSERT_FALSE(document.isNull());
    EXPECT_EQ(scrollView.documentView(), document.data());
    EXPECT_EQ(document->superview(), clip);
    EXPECT_TRUE(document->isVisible());
    // Within the scrollable range of 0 to 900 (1000 less the view's 100), so limiting to the
    // document leaves 300 as it is.
    clip->scrollToPoint(Platform::Point(0, 300));
    EXPECT_EQ(clip->bounds().origin, Platform::Point(0, 300));
}

// The names become part of the test names, where GoogleTest allows no spaces and no duplicates.
INSTANTIATE_TEST_SUITE_P(
    NetworksUI, ZoomForwarding,
    ::testing::Values(WheelCase { "ShiftWithTarget", true, Qt::ShiftModifier, true },
                      WheelCase { "PlainWithTarget", true, Qt::NoModifier, false },
                      WheelCase { "ShiftWithoutTarget", false, Qt::ShiftModifier, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
