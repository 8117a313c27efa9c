// Small kit views. The separator's colour is checked against the palette for its level as its
// window gains and loses key status (and not before, since setLevel() only stores). Subview
// ordering is a table of starting orders for bringSubviewToFront() (already last, first,
// middle). The title-bar button's enabled state follows the mouse unless the button is on.

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/NSView+WZComparator.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZTitleBarButton.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QEnterEvent>

using namespace Qt::StringLiterals;

namespace {

TEST(WZSeparator, ColourFollowsItsLevelAndTheWindowsKeyState)
{
    Platform::Window window;
    window.setContentView(new Platform::View);
    auto *separator = new WZSeparator(Platform::Rect(0, 0, 100, 1));
    // Outside a window the separator starts with the colour for level 0 and no key status.
    EXPECT_EQ(separator->borderColor(), *VKTInterfaceColor::separatorColorForLevel(0, false));
    separator->setLevel(2);
    EXPECT_EQ(separator->borderColor(), *VKTInterfaceColor::separatorColorForLevel(0, false))
        << "the level shows at the next recomputation";
    // Adding the view to a window that is not yet shown lets the key change below be the first one
    // it sees.
    window.contentView()->addSubview(separator);

    window.makeKeyAndOrderFront();
    // Key status arrives through the event loop. Without the wait the colour could be read before
    // the separator has heard of the change.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window.isKeyWindow(); }));
    EXPECT_EQ(separator->borderColor(), *VKTInterfaceColor::separatorColorForLevel(2, true));

    window.orderOut();
    // Waits until the window is neither key nor main, so the inactive colour is not checked
    // halfway through the transition.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !window.isKeyWindow() && !window.isMainWindow(); }));
    EXPECT_EQ(separator->borderColor(), *VKTInterfaceColor::separatorColorForLevel(2, false));
    EXPECT_TRUE(separator->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(separator->sizeHint(), QSize(1, 1));
}

struct FrontCase
{
    const char *name;
    // Index of the view to move among the three subviews, so 0 to 2.
    int moved;
};

class BringToFrontTest : public ::testing::TestWithParam<FrontCase>
{
};

TEST_P(BringToFrontTest, MovesOnlyTheGivenViewToTheEnd)
{
    Platform::View parent;
    QList<Platform::View *> views;
    for (int i = 0; i < 3; ++i) {
        views.append(new Platform::View);
        parent.addSubview(views.last());
    }
    // A separate list, so that views keeps its starting order and the index still finds the right
    // view after the move.
    QList<Platform::View *> expected = views;
    // For an index of 0, {a, b, c} becomes {b, c, a}; for 2 the list stays as it is. Comparing
    // whole lists also proves that the other two keep their relative order.
    expected.move(GetParam().moved, 2);
    WZComparator::bringSubviewToFront(parent, views[GetParam().moved]);
    EXPECT_EQ(parent.subviews(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BringToFrontTest,
                         ::testing::Values(FrontCase { "AlreadyLast", 2 }, FrontCase { "First", 0 },
                                           FrontCase { "Middle", 1 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WZComparator, SortsSubviewsStably)
{
    Platform::View parent;
    QList<Platform::View *> views;
    // The two views of width 10, at indexes 1 and 3, compare equal and reveal whether the sort is
    // stable: the result must be 10 (1), 10 (3), 20, 30.
    for (const int width : { 30, 10, 20, 10 }) {
        views.append(new Platform::View(Platform::Rect(0, 0, width, 5)));
        parent.addSubview(views.last());
    }
    WZComparator::sortSubviewsUsingComparator(parent, [](Platform::View *a, Platform::View *b) {
        // Negative, zero or positive, as a three-way comparator needs. The widths are whole
        // numbers, so the cast cannot turn a small difference into 0.
        return int(a->frame().width() - b->frame().width());
    });
    EXPECT_EQ(parent.subviews(),
              (QList<Platform::View *> { views[1], views[3], views[2], views[0] }));
}

TEST(WZTitleBarButton, EnabledUnderTheMouseOrWhileOn)
{
    Platform::Window window;
    auto *button = new WZTitleBarButton(&window);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window.isActiveWindow(); }));
    // Sends the event straight to the button, so the outcome does not depend on the real pointer.
    // sendEvent() returns after delivery, which is why the state can be checked on the next line.
    const auto enter = [&] {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(button, &event);
    };
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(button, &event);
    };
    enter();
    EXPECT_TRUE(button->isEnabled());
    leave();
    EXPECT_FALSE(button->isEnabled());
    enter();
    // Switched on while the mouse is still inside, so the leave event that follows is the one that
    // would have disabled it.
    button->setChecked(true);
    leave();
    EXPECT_TRUE(button->isEnabled()) << "a button that is on stays enabled";
    window.orderOut();
}

} // namespace
