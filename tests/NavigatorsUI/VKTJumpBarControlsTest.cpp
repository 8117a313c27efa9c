// The jump bar's controls in a shown window, driven by real input: where the segmented cell
// records its segments (nothing before the first draw, the overlap at the join), the right
// segment's width after a resize, what a press does by segment (a menu at once on the marked
// item or on the first, a plain click on the label or on a segment whose menu is empty or
// missing), that only a Ctrl+left click may show a context menu, and the sidebar button's one
// enter and one exit, with the tracking area following a resize.

#include "NavigatorsUI/VKTJumpBarSegmentedControl.h"
#include "NavigatorsUI/VKTSidebarButton.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/Window.h"

#include "TestSupport/InputState.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records the control actions it receives with the selected segment at that moment.
class Receiver : public QObject, public Platform::Responder
{
public:
    Receiver()
    {
        addActionHandler(u"segmentClicked:"_s, [this](QObject *sender) {
            auto *control = qobject_cast<Platform::SegmentedControl *>(sender);
            clicks.append(control ? control->selectedSegment() : -2);
        });
    }
    QObject *responderObject() override { return this; }
    QList<int> clicks;
};

class Hovers : public VKTSidebarButtonDelegate
{
public:
    void sidebarButtonDidEntered(VKTSidebarButton *) override { log.append(u"+"_s); }
    void sidebarButtonDidExited(VKTSidebarButton *) override { log.append(u"-"_s); }
    QStringList log;
};

class JumpBarControlsTest : public ::testing::Test
{
protected:
    JumpBarControlsTest()
    {
        window = std::make_unique<Platform::Window>();
        window->resize(400, 100);
        window->move(200, 300);
        control = new VKTJumpBarSegmentedControl(Platform::Rect(0, 0, 260, 25));
        control->setParent(window.get());
        control->setGeometry(10, 10, 260, 25);
        control->setSegmentCount(2);
        control->setLabel(u"Codes"_s, 0);
        control->setWidth(50, 0);
        control->setLabel(u"No Selection"_s, 1);
        control->setWidth(170, 1);
        control->setTarget(&receiver);
        control->setAction(u"segmentClicked:"_s);
        control->cell()->setTrackingMode(Platform::SegmentSwitchTracking::Momentary);
        menu = new Platform::Menu(QString(), control);
        first = menu->addItemWithTitle(u"First"_s, QString());
        second = menu->addItemWithTitle(u"Second"_s, QString());
        control->setMenu(menu, 1);
    }
    ~JumpBarControlsTest() override
    {
        if (menu)
            menu->hide();
        TavrelTest::releaseHeldInput(window->windowHandle());
        window->closeWindow();
    }

    void showAndDraw()
    {
        window->makeKeyAndOrderFront();
        window->activateWindow();
        TavrelTest::processEventsUntil(
            [this] { return window->isVisible() && QApplication::activeWindow() == window.get(); });
        // A press of an earlier case may still count as held.
        TavrelTest::releaseHeldInput(window->windowHandle());
        control->repaint();
    }
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(control, button, modifiers, at);
    }
    void click(QPoint at) { QTest::mouseClick(control, Qt::LeftButton, {}, at); }
    bool menuShown() const { return menu && menu->isVisible(); }
    QPoint inMenuSegment() const { return QPoint(120, 12); }

    Receiver receiver;
    std::unique_ptr<Platform::Window> window;
    VKTJumpBarSegmentedControl *control = nullptr;
    QPointer<Platform::Menu> menu;
    Platform::MenuItem *first = nullptr;
    Platform::MenuItem *second = nullptr;
};

} // namespace

TEST_F(JumpBarControlsTest, SegmentsAreRecordedWhereDrawnOverlappingAtTheJoin)
{
    VKTJumpBarSegmentedCell *cell = control->jumpBarCell();
    EXPECT_EQ(cell->segmentForPoint({ 20, 10 }), -1) << "nothing before the first draw";
    EXPECT_EQ(cell->frameForSegment(0), Platform::Rect());
    showAndDraw();
    EXPECT_EQ(control->widthForSegment(1), 260 - 5 - 50) << "the right segment takes the rest";
    EXPECT_EQ(cell->frameForSegment(0), Platform::Rect(0, -1, 52, 28));
    EXPECT_EQ(cell->frameForSegment(1), Platform::Rect(49, -1, 206, 28));
    const struct
    {
        Platform::Point point;
        int segment;
    } points[] = {
        { { 0, 10 }, 0 },   { { 49.5, 10 }, 0 }, // the join belongs to the left segment
        { { 51, 10 }, 0 },  { { 52, 10 }, 1 },   { { 254, 26 }, 1 }, // 2 points below
        { { 120, -1 }, 1 }, { { 120, -2 }, -1 }, { { 256, 10 }, -1 }, // the 5 points kept
    };
    for (const auto &example : points)
        EXPECT_EQ(cell->segmentForPoint(example.point), example.segment)
            << example.point.x << "," << example.point.y;

    control->resize(360, 25);
    control->repaint();
    EXPECT_EQ(control->widthForSegment(0), 50) << "the left segment keeps its width";
    EXPECT_EQ(control->widthForSegment(1), 360 - 5 - 50);
}

TEST_F(JumpBarControlsTest, APressOnAMenuSegmentShowsTheMenuAtOnceOnTheMarkedItem)
{
    showAndDraw();
    second->setState(Platform::ControlState::On);
    press(inMenuSegment());
    ASSERT_TRUE(menuShown()) << "no long-press delay";
    EXPECT_EQ(menu->activeAction(), nullptr);
    EXPECT_GE(menu->minimumWidth(), 206 + 23);
    // The marked item lies over the segment's top, 18 points left of it.
    const QRect marked = menu->actionGeometry(second);
    const QPoint origin = control->mapToGlobal(QPoint(49 - 18, -1 + 1));
    EXPECT_EQ(menu->mapToGlobal(marked.topLeft()).y(), origin.y());
    EXPECT_TRUE(receiver.clicks.isEmpty()) << "the control's own action does not run";
    menu->hide();

    second->setState(Platform::ControlState::Off);
    press(inMenuSegment());
    ASSERT_TRUE(menuShown());
    EXPECT_EQ(menu->mapToGlobal(menu->actionGeometry(first).topLeft()).y(), origin.y())
        << "no marked item: the first one";
    menu->hide();
}

TEST_F(JumpBarControlsTest, OtherPressesAreAPlainSegmentedControls)
{
    click(QPoint(20, 12)); // before the first draw: by the laid-out segments
    showAndDraw();
    click(QPoint(20, 12)); // the label
    EXPECT_FALSE(menuShown());
    menu->clear();
    click(inMenuSegment()); // an empty menu
    EXPECT_FALSE(menuShown());
    control->setMenu(nullptr, 1);
    click(inMenuSegment()); // no menu
    EXPECT_EQ(receiver.clicks, (QList<int> { 0, 0, 1, 1 }));
    EXPECT_EQ(control->selectedSegment(), -1) << "momentary";
}

TEST_F(JumpBarControlsTest, OnlyACtrlLeftClickMayShowAContextMenu)
{
    showAndDraw();
    Platform::Menu context;
    context.addItemWithTitle(u"Context"_s, QString());
    control->setContextMenu(&context);
    press(QPoint(20, 12), {}, Qt::RightButton);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 12),
                              control->mapToGlobal(QPoint(20, 12)));
    QApplication::sendEvent(control, &request);
    EXPECT_FALSE(context.isVisible()) << "never on a right click";
    press(QPoint(20, 12), Qt::ControlModifier);
    EXPECT_TRUE(context.isVisible());
    context.hide();
    EXPECT_TRUE(receiver.clicks.isEmpty());
}

TEST_F(JumpBarControlsTest, ASidebarButtonReportsOneEnterAndOneExitAndFollowsItsSize)
{
    auto *button = new VKTSidebarButton(Platform::Rect(0, 0, 40, 20));
    button->setParent(window.get());
    button->setGeometry(300, 10, 40, 20);
    Hovers hovers;
    button->setDelegate(&hovers);
    showAndDraw();
    button->show();
    QWindow *handle = window->windowHandle();
    QTest::mouseMove(handle, QPoint(200, 80));
    QTest::mouseMove(handle, QPoint(310, 15));
    EXPECT_TRUE(button->mouseInside());
    QTest::mouseMove(handle, QPoint(320, 20));
    QTest::mouseMove(handle, QPoint(200, 80));
    EXPECT_FALSE(button->mouseInside());
    EXPECT_EQ(hovers.log, (QStringList { u"+"_s, u"-"_s }));

    button->resize(80, 20);
    TavrelTest::processEventsUntil([&] { return button->trackingArea()->rect().width() == 80; });
    EXPECT_EQ(button->trackingArea()->rect(), QRectF(0, 0, 80, 20));
    QTest::mouseMove(handle, QPoint(370, 15)); // inside only since the resize
    EXPECT_EQ(hovers.log, (QStringList { u"+"_s, u"-"_s, u"+"_s }));
    button->setDelegate(nullptr);
}
