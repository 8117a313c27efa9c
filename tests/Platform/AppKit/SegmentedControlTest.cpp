// The segmented control and the button under real clicks: what a click selects and sends in each
// tracking mode, a release outside the pressed segment, a held press that opens the segment's
// menu after the delay instead of clicking; a toggle button that changes its state before its
// action, and presses that end outside or on a disabled button.

#include "Platform/AppKit/SegmentedControl.h"
#include "Platform/AppKit/Button.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/InputState.h"
#include "TestSupport/TavrelTest.h"

#include "AppKitFixtures.h"

#include <QApplication>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace Platform;

namespace {

// Records each action with what its sender showed at that moment.
class Receiver : public QObject, public Responder
{
public:
    Receiver()
    {
        // Reads the sender while the action runs, so a test can tell what had already changed by
        // then. A segmented control logs its selected segment, a button its state; both kinds of
        // number share one list.
        addActionHandler(u"clicked:"_s, [this](QObject *sender) {
            if (auto *control = qobject_cast<SegmentedControl *>(sender))
                log.append(control->selectedSegment());
            else if (auto *button = qobject_cast<Button *>(sender))
                log.append(button->state());
        });
    }
    QObject *responderObject() override { return this; }
    QList<int> log;
};

class SegmentedControlTest : public ::testing::Test
{
protected:
    // Three segments of 60 points fill 180 of the control's 200, so segment n covers x from 60n to
    // 60n + 60. The receiver is the target of every action the control sends.
    SegmentedControlTest()
    {
        window.resize(300, 80);
        control = new SegmentedControl(Rect(0, 0, 200, 24), &window);
        control->setGeometry(10, 10, 200, 24);
        control->setSegmentCount(3);
        for (int segment = 0; segment < 3; ++segment) {
            control->setLabel(QString::number(segment), segment);
            control->setWidth(60, segment);
        }
        control->setTarget(&receiver);
        control->setAction(u"clicked:"_s);
    }
    // Held input is released first because the call needs the window's handle, and the window is
    // closed after it. A test that stops at a failed assertion between press and release would
    // otherwise leave the button down for the next one.
    ~SegmentedControlTest() override
    {
        TavrelTest::releaseHeldInput(window.windowHandle());
        window.closeWindow();
    }
    // The middle of a segment in the control's own coordinates: x is 30, 90 or 150, and 12 is half
    // the height of 24.
    static QPoint in(int segment) { return QPoint(segment * 60 + 30, 12); }
    // Asks the cell segment by segment, because selectedSegment() gives a single index and
    // SelectAny can have several segments on at once.
    QList<bool> selection() const
    {
        QList<bool> selected;
        for (int segment = 0; segment < control->segmentCount(); ++segment)
            selected.append(control->cell()->isSelectedForSegment(segment));
        return selected;
    }

    // Members are built in this order and destroyed in reverse: the application scope exists
    // before the window and outlasts it, and the receiver outlives the control that targets it.
    AppKitTest::ApplicationScope scope;
    Receiver receiver;
    Window window;
    SegmentedControl *control = nullptr;
};

} // namespace

TEST_F(SegmentedControlTest, AClickSelectsAndSendsByTrackingMode)
{
    const struct
    {
        SegmentSwitchTracking mode;
        // With SelectAny the clicks leave {0}, then {0, 1}, then {1}, because the third click
        // turns segment 0 off again; the actions therefore see 0, 1 and 1.
        QList<int> sent; // the selected segment each action saw: clicks on 0, 1, 0
        QList<bool> selectedThen; // after the three clicks
    } modes[] = {
        { SegmentSwitchTracking::SelectOne, { 0, 1, 0 }, { true, false, false } },
        { SegmentSwitchTracking::SelectAny, { 0, 1, 1 }, { false, true, false } },
        { SegmentSwitchTracking::Momentary, { 0, 1, 0 }, { false, false, false } },
    };
    for (const auto &mode : modes) {
        receiver.log.clear();
        // Clears what the previous mode left selected. SelectOne ends with segment 0 on, and under
        // SelectAny the first click on 0 would then turn it off.
        control->setSelectedSegment(-1);
        control->cell()->setTrackingMode(mode.mode);
        for (int segment : { 0, 1, 0 })
            QTest::mouseClick(control, Qt::LeftButton, {}, in(segment));
        EXPECT_EQ(receiver.log, mode.sent) << int(mode.mode);
        EXPECT_EQ(selection(), mode.selectedThen) << int(mode.mode);
    }
}

TEST_F(SegmentedControlTest, AReleaseOutsideThePressedSegmentIsNoClick)
{
    control->cell()->setTrackingMode(SegmentSwitchTracking::SelectOne);
    QTest::mousePress(control, Qt::LeftButton, {}, in(0));
    QTest::mouseMove(control, in(1));
    QTest::mouseRelease(control, Qt::LeftButton, {}, in(1));
    EXPECT_TRUE(receiver.log.isEmpty());
    EXPECT_EQ(control->selectedSegment(), -1);

    control->cell()->setEnabled(false, 2);
    QTest::mouseClick(control, Qt::LeftButton, {}, in(2));
    EXPECT_TRUE(receiver.log.isEmpty()) << "a disabled segment";
}

TEST_F(SegmentedControlTest, AHeldPressOpensTheMenuAfterTheDelayAndClicksNothing)
{
    Menu menu;
    menu.addItemWithTitle(u"Item"_s, QString());
    // Segment 1 alone gets the menu, and the clicks and the held press below all go there.
    control->setMenu(&menu, 1);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return window.isVisible(); }));

    QTest::mouseClick(control, Qt::LeftButton, {}, in(1));
    EXPECT_EQ(receiver.log, QList<int> { 1 }) << "a quick click clicks";
    // The predicate never holds, so events run for the full 700 ms. That gives a menu timer left
    // over from the quick click the time to fire and be noticed.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_FALSE(menu.isVisible()) << "and cancels the pending menu";

    receiver.log.clear();
    QTest::mousePress(control, Qt::LeftButton, {}, in(1));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return menu.isVisible(); },
                                               std::chrono::milliseconds(2000)));
    QTest::mouseRelease(control, Qt::LeftButton, {}, in(1));
    menu.hide();
    EXPECT_TRUE(receiver.log.isEmpty());
}

TEST_F(SegmentedControlTest, AToggleButtonTurnsBeforeItsActionOnAClickInside)
{
    auto *button = new Button(Rect(0, 0, 60, 20), &window);
    // Beside the control, which ends at x = 210. The button is 60 by 20, so (30, 10) is its middle
    // and (90, 10) lies 30 points past its right edge.
    button->setGeometry(220, 10, 60, 20);
    button->setButtonType(ButtonType::Toggle);
    button->setTitle(u"Show"_s);
    button->setAlternateTitle(u"Hide"_s);
    button->setTarget(&receiver);
    button->setAction(u"clicked:"_s);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, 10));
    // The receiver logs the state at the moment of the action, so On here means the toggle came
    // first; the reverse order would log Off.
    EXPECT_EQ(receiver.log, QList<int> { CellStateOn });
    EXPECT_EQ(button->displayedTitle(), u"Hide"_s);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_TRUE(button->isHighlighted());
    QTest::mouseMove(button, QPoint(90, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(90, 10));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->state(), CellStateOn) << "released outside";
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, 10));
    // Still the single entry from the first click: neither the release outside nor the click on
    // the disabled button sent an action.
    EXPECT_EQ(receiver.log, QList<int> { CellStateOn });
    EXPECT_EQ(button->state(), CellStateOn);
}
