// The action bar. Layout is a table of bars (width, insets) and items (width limits, height,
// priority, insets, hidden) with the frame each control must get, one row per rule: fixed
// slots from the left, item insets inside the slot, bar insets, vertical centring and the tall
// control that sits on the bottom inset, minimums that do not fit, a hidden item keeping its
// slot, a bar narrower than its insets, and unlimited items sharing the rest. Every row also
// checks where the unflipped frame lands in widget pixels. Then: frames are written only when
// they change; which control an item gets; item changes that reach the control without a
// rebuild and those that rebuild; validation through targets and the responder chain, its
// triggers (install, a major event, the notification, not while uninstalled); separators
// taking the bar's style; and the border lines of each style, read from rendered pixels, the top
// line of style 1 following the window's toolbar.

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"

#include "Externals/WZFoundation/ActionBar/WZActionBarButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarCheckboxButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarPopupButton.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarSeparator.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"
#include "Externals/WZFoundation/Views/BarsFixtures.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace BarsTest;
using Platform::EdgeInsets;
using Platform::Rect;
using Platform::Size;

namespace {

using ItemPtr = std::shared_ptr<WZActionBarItem>;

// One item of a layout row, turned into a live WZActionBarItem by makeItem. The defaults let a row
// name just the leading values it cares about: { 20, 20 } is a fixed 20-point item, { 0, 0 } one
// with no width limit, and { 20, 20, 16 } adds a height limit.
struct ItemSpec
{
    // Left implicit on purpose of the tables: the nested braces in the LayoutCase rows, and calls
    // such as makeItem({ 20, 20 }), convert through it.
    ItemSpec(double minWidth = 0, double maxWidth = 0, double maxHeight = 0, quint64 priority = 0,
             EdgeInsets insets = {}, bool hidden = false)
        : minWidth(minWidth)
        , maxWidth(maxWidth)
        , maxHeight(maxHeight)
        , priority(priority)
        , insets(insets)
        , hidden(hidden)
    { }
    double minWidth;
    double maxWidth; // 0: no limit
    // Here too 0 means no limit: the control then fills the bar's height less the insets, 24 in a
    // row without any.
    double maxHeight;
    quint64 priority;
    EdgeInsets insets;
    bool hidden;
};

// One bar and its expected outcome. frames runs parallel to items, so an item that is hidden or
// gets no width still needs its entry.
struct LayoutCase
{
    // Becomes the suffix of the generated test's name through the lambda at the end of the table.
    // GoogleTest accepts letters, digits and underscores there, and each name must be unique
    // within its suite.
    const char *name;
    double barWidth;
    EdgeInsets barInsets;
    std::vector<ItemSpec> items;
    std::vector<Rect> frames;
};

// Builds an item without touching its type, action or target. Tests that go on to cast the control
// to WZActionBarButton rely on that untouched type producing a plain button. The minimum height is
// fixed at 0, so a row limits height through maxHeight alone.
ItemPtr makeItem(const ItemSpec &spec)
{
    auto item = std::make_shared<WZActionBarItem>();
    item->setMinSize(Size(spec.minWidth, 0));
    item->setMaxSize(Size(spec.maxWidth, spec.maxHeight));
    item->setPriorityIndex(spec.priority);
    item->setEdgeInsets(spec.insets);
    item->setHidden(spec.hidden);
    return item;
}

// Shared by every bar hosted here. The expected y values and heights in the layout table are
// worked out from 24, so changing it means recalculating the rows.
constexpr double BarHeight = 24;

class ActionBarTest : public ::testing::Test
{
protected:
    // Returns a bar that is already installed in the host window, so a later setItems builds and
    // places its controls before it returns. Tests about what happens before or during
    // installation create the bar themselves instead.
    WZActionBar *makeBar(double width = 200)
    {
        auto *bar = new WZActionBar(Rect(0, 0, width, BarHeight));
        host.host(bar);
        return bar;
    }
    // As a fixture member it outlives every local of a test body. A test that connects the window
    // or the bar to a local object may therefore have to disconnect them before it returns.
    HostWindow host;
};

// TEST_P needs a fixture derived from TestWithParam, hence a separate class with its own host
// instead of reuse of ActionBarTest.
class ActionBarLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
protected:
    HostWindow host;
};

// The bar gets its insets and items while still uninstalled, so hosting it is what builds the
// controls and runs the layout under test. The four parts of a frame are compared one by one,
// which makes a failure name both the item and the coordinate.
TEST_P(ActionBarLayoutTest, PlacesTheControls)
{
    const LayoutCase &c = GetParam();
    auto *bar = new WZActionBar(Rect(0, 0, c.barWidth, BarHeight));
    bar->setEdgeInsets(c.barInsets);
    WZActionBar::ItemList items;
    for (const ItemSpec &spec : c.items)
        items.append(makeItem(spec));
    bar->setItems(items);
    host.host(bar);

    const QList<Platform::View *> views = bar->itemViews();
    // Must be fatal: the loop indexes views by the length of frames and would run past the end of
    // a shorter list.
    ASSERT_EQ(views.size(), qsizetype(c.frames.size()));
    for (size_t i = 0; i < c.frames.size(); ++i) {
        const Rect frame = views[qsizetype(i)]->frame();
        const Rect &expected = c.frames[i];
        EXPECT_DOUBLE_EQ(frame.origin.x, expected.origin.x) << "item " << i;
        EXPECT_DOUBLE_EQ(frame.origin.y, expected.origin.y) << "item " << i;
        EXPECT_DOUBLE_EQ(frame.size.width, expected.size.width) << "item " << i;
        EXPECT_DOUBLE_EQ(frame.size.height, expected.size.height) << "item " << i;
        // The bar is unflipped: y counts up from its bottom edge.
        if (expected.size.width > 0 && expected.size.height > 0) {
            // Converts the bottom-up y to Qt's top-down one. For a frame at y 4 with height 19
            // that gives 24 - 4 - 19 = 1, the item's top inset; for the tall control 24 - 2 - 30 =
            // -8, so it sticks out above the bar. Frames with an empty side are skipped.
            EXPECT_EQ(views[qsizetype(i)]->geometry().top(),
                      int(BarHeight - expected.origin.y - expected.size.height))
                << "item " << i;
        }
    }
}

// Insets read top, left, bottom, right. With { 1, 2, 4, 3 } a 10-point control starts at x 2 and y
// 4, is 24 - 1 - 4 = 19 high, and its slot takes 2 + 10 + 3 = 15, where the next item begins. Two
// 30-point minimums in a 50-point bar leave 30 for priority 1 and 20 for priority 0. The hidden
// item keeps its 20-point width but has height 0, centred at y 12. In the last row 101 - 21 = 80
// is split into 40 and 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionBarLayoutTest,
    ::testing::Values(
        LayoutCase { "FixedSlotsFromTheLeftAndOneFlexible",
                     100,
                     {},
                     { { 20, 20 }, { 20, 20 }, { 0, 0 } },
                     { { 0, 0, 20, 24 }, { 20, 0, 20, 24 }, { 40, 0, 60, 24 } } },
        LayoutCase { "ItemInsetsInsideTheSlot",
                     100,
                     {},
                     { { 10, 10, 0, 0, { 1, 2, 4, 3 } }, { 5, 5 } },
                     { { 2, 4, 10, 19 }, { 15, 0, 5, 24 } } },
        LayoutCase { "BarInsets", 100, { 2, 5, 3, 5 }, { { 0, 0 } }, { { 5, 3, 90, 19 } } },
        LayoutCase { "ShortControlIsCentred", 100, {}, { { 20, 20, 16 } }, { { 0, 4, 20, 16 } } },
        LayoutCase { "TallControlSitsOnTheBottomInset",
                     100,
                     { 0, 0, 2, 0 },
                     { { 20, 20, 30 } },
                     { { 0, 2, 20, 30 } } },
        LayoutCase { "MinimumsThatDoNotFitServeTheHigherPriority",
                     50,
                     {},
                     { { 30, 0, 0, 0 }, { 30, 0, 0, 1 } },
                     { { 0, 0, 20, 24 }, { 20, 0, 30, 24 } } },
        LayoutCase { "HiddenItemKeepsItsSlot",
                     100,
                     {},
                     { { 20, 20 }, { 20, 20, 0, 0, {}, true }, { 20, 20 } },
                     { { 0, 0, 20, 24 }, { 20, 12, 20, 0 }, { 40, 0, 20, 24 } } },
        LayoutCase { "BarNarrowerThanItsInsetsGivesNoWidth",
                     10,
                     { 0, 6, 0, 6 },
                     { { 20, 20 }, { 20, 20 } },
                     { { 6, 0, 0, 24 }, { 6, 0, 0, 24 } } },
        LayoutCase { "UnlimitedItemsShareTheRestEvenly",
                     101,
                     {},
                     { { 21, 21 }, { 0, 0 }, { 0, 0 } },
                     { { 0, 0, 21, 24 }, { 21, 0, 40, 24 }, { 61, 0, 40, 24 } } }),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return info.param.name; });

// Counts geometry writes of an item's own view.
class CountingView : public Platform::View
{
public:
    using Platform::View::View;
    // A single frame change can both move and resize the view and so add two. Tests compare
    // against a stored count and never expect an exact number.
    int geometryChanges = 0;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ++geometryChanges;
        Platform::View::resizeEvent(event);
    }
    void moveEvent(QMoveEvent *event) override
    {
        ++geometryChanges;
        Platform::View::moveEvent(event);
    }
};

// Displaces the control by hand so that only a fresh layout pass can restore its frame. sendEvent
// delivers synchronously, so the result can be read on the next line.
TEST_F(ActionBarTest, ABackingChangeLaysOutAgain)
{
    auto *bar = makeBar(100);
    auto fixed = makeItem({ 20, 20 });
    bar->setItems({ fixed });
    Platform::View *control = bar->itemViews().first();
    const Rect placed = control->frame();
    control->setFrame(Rect(50, 0, 5, 5));
    QEvent moved(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(bar, &moved);
    EXPECT_EQ(control->frame(), placed);
}

// The custom view sits behind a fixed item, so its x is that item's width: 20 at first, and 25
// once the item's limits have grown. This lets one item's change show up as a geometry event on
// the other.
TEST_F(ActionBarTest, WritesAFrameOnlyWhenItChanges)
{
    auto *bar = makeBar(100);
    auto fixed = makeItem({ 20, 20 });
    auto custom = makeItem({ 30, 30 });
    auto *view = new CountingView;
    custom->setView(view);
    bar->setItems({ fixed, custom });
    ASSERT_EQ(view->frame(), Rect(20, 0, 30, 24));
    // Taken after the first layout, whose own events must not count against the passes that
    // follow.
    const int writes = view->geometryChanges;

    bar->adjustSubviews();
    fixed->setPriorityIndex(5); // a layout pass that changes no width
    EXPECT_EQ(view->geometryChanges, writes);

    // Minimum and maximum are set one after the other, so the item briefly has a minimum of 25
    // above its maximum of 20. Only the frame after both calls is checked.
    fixed->setMinSize(Size(25, 0));
    fixed->setMaxSize(Size(25, 0));
    EXPECT_EQ(view->frame(), Rect(25, 0, 30, 24));
    EXPECT_GT(view->geometryChanges, writes);
    // Emptying the list has to come before the delete: it detaches the view, which would otherwise
    // still be a child of the bar when the test destroys it.
    bar->setItems({});
    EXPECT_EQ(view->superview(), nullptr) << "an item's own view is handed back";
    delete view;
}

// Combines the three inputs that decide an item's control: its type, a view of its own and a menu.
// The rows set them against each other to pin down which one wins.
struct ControlCase
{
    const char *name;
    quint64 type;
    bool withView;
    bool withMenu;
    // One of the labels that ChoosesTheControl derives from the control, not a real class name.
    const char *expectedClass;
};

class ActionBarControlTest : public ::testing::TestWithParam<ControlCase>
{
protected:
    HostWindow host;
};

// Counts the platform windows made while it lives.
class WindowCounter : public QObject
{
public:
    // A filter on the application object sees the events of every object in the main thread, so a
    // window made for a short-lived or unknown widget is counted as well.
    WindowCounter() { qApp->installEventFilter(this); }
    ~WindowCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends this event when a widget's native window identifier changes, which includes the
        // moment it first gets one. A parentless widget that is shown becomes a top-level window
        // and triggers it.
        if (event->type() == QEvent::WinIdChange)
            ++made;
        // Observes without consuming, so the events still reach their receivers.
        return false;
    }
    int made = 0;
};

// Builds the bar empty and installs it first, so that the later setItems call is the one step
// during which a control can be created.
TEST_P(ActionBarControlTest, ChoosesTheControl)
{
    const ControlCase &c = GetParam();
    auto *bar = new WZActionBar(Rect(0, 0, 100, BarHeight));
    host.host(bar);
    auto item = makeItem({ 20, 20 });
    item->setType(c.type);
    // Created in every row, including those that never pass it to the item, so the comparison
    // below always has a valid pointer and the test always has to delete it.
    auto *ownView = new Platform::View;
    QMenu menu;
    menu.addAction(u"One"_s);
    if (c.withView)
        item->setView(ownView);
    if (c.withMenu)
        item->setMenu(&menu);
    // Starts counting only now, after the host and the bar exist, so that windows made by the
    // set-up stay out of the total.
    const WindowCounter windows;
    bar->setItems({ item });

    ASSERT_EQ(bar->itemViews().size(), 1);
    Platform::View *control = bar->itemViews().first();
    // The order of the tests matters. The own view is recognised by identity, since its class says
    // nothing, and WZActionBarButton comes last so that a popup or checkbox that is also a
    // WZActionBarButton is still reported under its more specific label.
    const QString kind = control == ownView                  ? u"view"_s
        : dynamic_cast<WZActionBarSeparator *>(control)      ? u"separator"_s
        : dynamic_cast<WZActionBarPopupButton *>(control)    ? u"popup"_s
        : dynamic_cast<WZActionBarCheckboxButton *>(control) ? u"checkbox"_s
        : dynamic_cast<WZActionBarButton *>(control)         ? u"button"_s
                                                             : u"other"_s;
    EXPECT_EQ(kind, QString::fromLatin1(c.expectedClass));
    EXPECT_EQ(bar->subviews(), QList<Platform::View *> { control })
        << "the controls are the subviews";
    EXPECT_EQ(windows.made, 0) << "a control shown before the bar took it, as a window of its own";
    // The bar goes first and the view second, so the test relies on the bar not destroying a view
    // that belongs to an item.
    delete bar;
    delete ownView;
}

// Together the rows give the precedence: separator type, then own view, then menu, then the
// remaining type. MenuMakesAPullDown shows the last step, where an item of checkbox type with a
// menu becomes a popup.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionBarControlTest,
    ::testing::Values(
        ControlCase { "Button", WZActionBarItemTypeButton, false, false, "button" },
        ControlCase { "Checkbox", WZActionBarItemTypeCheckbox, false, false, "checkbox" },
        ControlCase { "Separator", WZActionBarItemTypeSeparator, false, false, "separator" },
        ControlCase { "SeparatorWinsOverAView", WZActionBarItemTypeSeparator, true, false,
                      "separator" },
        ControlCase { "ViewWinsOverAMenu", WZActionBarItemTypeButton, true, true, "view" },
        ControlCase { "MenuMakesAPullDown", WZActionBarItemTypeCheckbox, false, true, "popup" }),
    [](const ::testing::TestParamInfo<ControlCase> &info) { return info.param.name; });

// Items can be assigned at any time, but their controls appear only once the bar is in a window.
// Code that reads itemViews before that gets an empty list, and calling first() on it is not
// allowed.
TEST_F(ActionBarTest, NothingIsBuiltBeforeInstall)
{
    auto *bar = new WZActionBar(Rect(0, 0, 100, BarHeight));
    bar->setItems({ makeItem({ 20, 20 }) });
    EXPECT_TRUE(bar->itemViews().isEmpty());
    host.host(bar);
    EXPECT_EQ(bar->itemViews().size(), 1);
}

TEST_F(ActionBarTest, ItemChangesReachTheControlWithoutARebuild)
{
    auto *bar = makeBar();
    auto item = makeItem({ 20, 20 });
    bar->setItems({ item });
    auto *button = dynamic_cast<WZActionBarButton *>(bar->itemViews().first());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->title(), u""_s) << "a nil label shows as the empty string";

    const QImage image = solidImage(16, Qt::red);
    item->setImage(image);
    item->setLabel(u"Add"_s);
    item->setToolTip(u"Add an entry"_s);
    item->setState(1);
    item->setEnabled(false);
    item->setTag(7);
    // The same pointer as before the six setters proves that the control was updated in place. It
    // also keeps button valid for the checks that follow.
    EXPECT_EQ(bar->itemViews().first(), button);
    EXPECT_EQ(button->image(), image);
    EXPECT_EQ(button->title(), u"Add"_s);
    EXPECT_EQ(button->toolTip(), u"Add an entry"_s);
    EXPECT_EQ(button->state(), 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->tag(), 7);
}

// Each change has to yield a different control object. Callers must therefore fetch itemViews
// again after such a change instead of holding on to a control.
TEST_F(ActionBarTest, TypeTargetActionAndHiddenRebuild)
{
    auto *bar = makeBar();
    auto item = makeItem({ 20, 20 });
    bar->setItems({ item });
    // QPointer resets itself when its object is destroyed, so the test can later ask whether a
    // retired control is really gone without touching freed memory.
    QPointer<Platform::View> first = bar->itemViews().first();

    item->setAction(u"addEntry:"_s);
    // Comparing addresses is meaningful here because the old control is still allocated until its
    // deferred deletion runs, so the new one cannot have been given the same address.
    EXPECT_NE(bar->itemViews().first(), first.data());
    first = bar->itemViews().first();
    item->setType(WZActionBarItemTypeCheckbox);
    EXPECT_NE(dynamic_cast<WZActionBarCheckboxButton *>(bar->itemViews().first()), nullptr);
    // From here on the checkbox is tracked; hiding the item retires it, and the final check waits
    // for its deletion.
    first = bar->itemViews().first();
    item->setHidden(true);
    EXPECT_TRUE(bar->itemViews().first()->isHidden());
    // Retired controls are deleted later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(ActionBarTest, ReplacedItemsThatGoAwayLeaveNoLiveObservation)
{
    Platform::CapturingDiagnosticsSink sink;
    // Keeps the sink that was installed before, since the capturing one is a local and must not
    // stay registered after the test.
    Platform::DiagnosticsSink *previous = Platform::setDiagnosticsSink(&sink);
    auto *bar = makeBar();
    bar->setItems({ makeItem({ 20, 20 }) });
    // The bar held the only reference to the first item.
    bar->setItems({ makeItem({ 30, 30 }) });
    EXPECT_EQ(bar->itemViews().first()->frame().size.width, 30);
    // Restored before the lines are examined, so whatever the fixture logs while tearing down goes
    // to the previous sink.
    Platform::setDiagnosticsSink(previous);
    // Any line at Warning or above fails the test and is printed. The comparison counts on
    // LogLevel values rising with severity.
    for (const auto &line : sink.lines())
        EXPECT_LT(int(line.level), int(Platform::LogLevel::Warning)) << qPrintable(line.message);
}

// Shared pointers compare by address, so "equal" means the same item objects in the same order. a
// and b have identical specs, yet swapping them counts as a change. The stored views are only
// compared, never dereferenced, because the swap retires them.
TEST_F(ActionBarTest, AnEqualItemListDoesNotRebuild)
{
    auto *bar = makeBar();
    auto a = makeItem({ 20, 20 });
    auto b = makeItem({ 20, 20 });
    bar->setItems({ a, b });
    const QList<Platform::View *> views = bar->itemViews();
    bar->setItems({ a, b });
    EXPECT_EQ(bar->itemViews(), views);
    bar->setItems({ b, a });
    EXPECT_NE(bar->itemViews(), views);
}

TEST_F(ActionBarTest, ClickSendsTheActionToTheTarget)
{
    auto *bar = makeBar();
    RecordingResponder target;
    target.answer(u"addEntry:"_s);
    auto item = makeItem({ 20, 20 });
    item->setTarget(&target);
    item->setAction(u"addEntry:"_s);
    bar->setItems({ item });
    auto *button = dynamic_cast<WZActionBarButton *>(bar->itemViews().first());
    ASSERT_NE(button, nullptr);
    button->performClick();
    EXPECT_EQ(target.performed, QStringList { u"addEntry:"_s });
    // The control never writes back: a checkbox toggles itself, the item keeps its state.
    item->setType(WZActionBarItemTypeCheckbox);
    // The type change has rebuilt the controls, so the earlier button pointer is stale and the
    // checkbox has to be fetched anew.
    auto *checkbox = dynamic_cast<WZActionBarCheckboxButton *>(bar->itemViews().first());
    ASSERT_NE(checkbox, nullptr);
    checkbox->performClick();
    EXPECT_EQ(checkbox->state(), 1);
    EXPECT_EQ(item->state(), 0);
}

// Keeps the text of the keys it is sent, as a view that reads the keyboard (a page, a list's
// type-select) does without claiming them before the window's shortcuts.
class KeyReader : public QWidget
{
public:
    explicit KeyReader(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QString typed;

protected:
    // The base class is not called, as it would ignore the event and pass the key on to the parent
    // widget. Here the event stays accepted and the key ends with this view.
    void keyPressEvent(QKeyEvent *event) override { typed += event->text(); }
};

// A plain letter typed into a view of the window is the view's; a key equivalent with Command
// still fires from anywhere in the window.
TEST_F(ActionBarTest, APlainKeyEquivalentLeavesTypedLettersToTheFocusedView)
{
    auto *bar = makeBar();
    RecordingResponder target;
    target.answer(u"addSplit:"_s);
    target.answer(u"removeSplit:"_s);
    auto plain = makeItem({ 20, 20 });
    plain->setTarget(&target);
    plain->setAction(u"addSplit:"_s);
    plain->setKeyEquivalent(u"r"_s);
    auto commanded = makeItem({ 20, 20 });
    commanded->setTarget(&target);
    commanded->setAction(u"removeSplit:"_s);
    commanded->setKeyEquivalent(u"k"_s);
    // On macOS Qt reports the Command key as ControlModifier, which is why the test sends that
    // modifier for a Command shortcut.
    commanded->setKeyEquivalentModifierMask(Qt::ControlModifier);
    bar->setItems({ plain, commanded });
    auto *reader = new KeyReader(host.content());
    // Qt matches window shortcuts against the active window and the focused widget. The window is
    // therefore shown, focused, activated and given a round of events before any key is sent.
    host.window().show();
    reader->setFocus();
    QApplication::setActiveWindow(&host.window());
    QCoreApplication::processEvents();

    QTest::keyClicks(reader, u"rr"_s);
    EXPECT_EQ(reader->typed, u"rr"_s);
    EXPECT_TRUE(target.performed.isEmpty());
    QTest::keyClick(reader, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(target.performed, QStringList { u"removeSplit:"_s });
}

// In every row but the last, enabledBefore is the opposite of expected, so a row passes only if
// validation really writes the state. The last row turns this round: nobody answers zoomIn:, which
// would disable the item, so staying enabled proves it was skipped.
struct ValidationCase
{
    const char *name;
    const char *action;
    // False does not mean there is no responder: the same target is then placed behind the window
    // in the responder chain instead of being set on the item.
    bool explicitTarget;
    // Whether the target implements the action at all. If it does not, validatorAnswer has no
    // influence on the result.
    bool targetAnswers;
    bool validatorAnswer;
    bool autovalidates;
    bool enabledBefore;
    bool expected;
};

class ActionBarValidationTest : public ::testing::TestWithParam<ValidationCase>
{
protected:
    HostWindow host;
};

TEST_P(ActionBarValidationTest, SetsEnabled)
{
    const ValidationCase &c = GetParam();
    auto *bar = new WZActionBar(Rect(0, 0, 100, BarHeight));
    host.host(bar);
    RecordingResponder target;
    target.validationAnswer = c.validatorAnswer;
    const QString action = QString::fromLatin1(c.action);
    if (c.targetAnswers)
        target.answer(action);
    if (!c.explicitTarget) {
        // The window is the end of its first responder's chain.
        host.window().setNextResponder(&target);
    }
    auto item = makeItem({ 20, 20 });
    item->setAction(action);
    item->setAutovalidates(c.autovalidates);
    item->setEnabled(c.enabledBefore);
    if (c.explicitTarget)
        item->setTarget(&target);
    bar->setItems({ item });

    // Called directly, so the outcome does not depend on when a scheduled validation would run.
    // The item and its control are both checked, since the new state has to reach the control too.
    bar->validateItems();
    EXPECT_EQ(item->isEnabled(), c.expected);
    EXPECT_EQ(bar->itemViews().first()->isEnabled(), c.expected);
    // target is a local and is destroyed before the host window, so the window must not keep
    // pointing to it.
    host.window().setNextResponder(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionBarValidationTest,
    ::testing::Values(ValidationCase { "NoActionIsEnabled", "", true, false, false, true, false,
                                       true },
                      ValidationCase { "NobodyAnswersIsDisabled", "zoomIn:", false, false, true,
                                       true, true, false },
                      ValidationCase { "ExplicitTargetThatDoesNotAnswerIsDisabled", "zoomIn:", true,
                                       false, true, true, true, false },
                      ValidationCase { "ExplicitTargetDecidesYes", "zoomIn:", true, true, true,
                                       true, false, true },
                      ValidationCase { "ExplicitTargetDecidesNo", "zoomIn:", true, true, false,
                                       true, true, false },
                      ValidationCase { "ResponderChainFindsTheTarget", "zoomIn:", false, true, true,
                                       true, false, true },
                      ValidationCase { "NotAutovalidatingIsLeftAlone", "zoomIn:", false, false,
                                       true, false, true, true }),
    [](const ::testing::TestParamInfo<ValidationCase> &info) { return info.param.name; });

// Installing only schedules a validation, which needs the event loop to run, whereas the
// notification validates before post returns. That is why the first check waits for events and the
// second does not.
TEST_F(ActionBarTest, ValidatesAfterInstallAndAtOnceOnTheNotification)
{
    RecordingResponder target;
    target.answer(u"zoomIn:"_s);
    auto item = makeItem({ 20, 20 });
    item->setAction(u"zoomIn:"_s);
    item->setTarget(&target);
    auto *bar = new WZActionBar(Rect(0, 0, 100, BarHeight));
    bar->setItems({ item });
    host.host(bar);
    EXPECT_TRUE(bar->validateItemsInvocation()->isPending());
    EXPECT_EQ(bar->validateItemsInvocation()->name(), u"WZActionBar validateItemsInvocation"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return target.validations > 0; }));

    target.validationAnswer = false;
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
    EXPECT_FALSE(item->isEnabled());

    // Uninstalled: the notification has no effect, and nothing is pending.
    bar->removeFromSuperview();
    EXPECT_FALSE(bar->validateItemsInvocation()->isPending());
    // Turned back to true so that a bar still listening would enable the item and be noticed. With
    // the answer left at false, both outcomes would look alike.
    target.validationAnswer = true;
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
    EXPECT_FALSE(item->isEnabled());
    delete bar;
}

// Hands every handler the events a test feeds it.
class FeedingMonitor : public WZLocalEventMonitor
{
public:
    quint64 addLocalMonitorForEvents(quint64, std::function<void(const QEvent &)> handler) override
    {
        // Counting up before use makes the first token 1, so 0 is never handed out, and a removed
        // token is not used again.
        handlers.insert(++last, std::move(handler));
        return last;
    }
    void removeMonitor(quint64 token) override { handlers.remove(token); }
    void feed(const QEvent &event)
    {
        // Iterates over a copy, so a handler may add or remove monitors while it runs without
        // invalidating the loop.
        const auto current = handlers;
        for (const auto &handler : current)
            handler(event);
    }
    QMap<quint64, std::function<void(const QEvent &)>> handlers;
    quint64 last = 0;
};

TEST_F(ActionBarTest, AMajorEventSchedulesOneValidation)
{
    FeedingMonitor monitor;
    // Remembers the monitor in use; the replacement has to be in place before makeBar, because an
    // installed bar is what registers the handler.
    WZLocalEventMonitor *const installed = WZMajorEventObservation::localEventMonitor();
    WZMajorEventObservation::setLocalEventMonitor(&monitor);
    auto *bar = makeBar();
    bar->setItems({ makeItem({ 20, 20 }) });
    // Installing the bar and giving it items may already have scheduled a validation. Cancelling
    // it gives a clean start, so that a pending one afterwards can only come from the fed event.
    bar->validateItemsInvocation()->cancel();
    ASSERT_FALSE(bar->validateItemsInvocation()->isPending());
    const QEvent press(QEvent::MouseButtonPress);
    monitor.feed(press);
    EXPECT_TRUE(bar->validateItemsInvocation()->isPending());
    // Uninstalling stops listening.
    bar->removeFromSuperview();
    EXPECT_TRUE(monitor.handlers.isEmpty());
    // Comes after the bar is uninstalled, so the handler is removed from the monitor that issued
    // its token, and before the local monitor is destroyed.
    WZMajorEventObservation::setLocalEventMonitor(installed);
    delete bar;
}

// A validator may hide the item it validates, which rebuilds the controls from inside the
// validation pass.
class HidingResponder : public RecordingResponder
{
public:
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override
    {
        item.setHidden(true);
        return RecordingResponder::validateUserInterfaceItem(item);
    }
};

// invoke runs the scheduled work at once, and the control being validated is replaced in the
// middle of it. The item must still receive the answer, and the control is read again from
// itemViews because the earlier one has been retired.
TEST_F(ActionBarTest, AValidatorThatHidesItsItemRebuildsSafely)
{
    auto *bar = makeBar();
    HidingResponder target;
    target.answer(u"zoomIn:"_s);
    auto item = makeItem({ 20, 20 });
    item->setAction(u"zoomIn:"_s);
    item->setTarget(&target);
    bar->setItems({ item });
    bar->validateItemsInvocation()->invoke();
    EXPECT_TRUE(item->isHidden());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(bar->itemViews().first()->isHidden());
}

TEST_F(ActionBarTest, SeparatorsTakeTheBarsStyle)
{
    auto *bar = makeBar();
    auto separator = makeItem({ 3, 3 });
    separator->setType(WZActionBarItemTypeSeparator);
    // Set before the items exist, to show that a new separator picks up the current style. The
    // second setStyle then has to reach a separator that is already there.
    bar->setStyle(WZActionBarStyleBar);
    bar->setItems({ separator });
    auto *control = dynamic_cast<WZActionBarSeparator *>(bar->itemViews().first());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->style(), WZActionBarStyleBar);
    bar->setStyle(WZActionBarStyleTop);
    EXPECT_EQ(control->style(), WZActionBarStyleTop);
    // In a 3-point slot the fading line sits at x = floor(1.5) = 1.
    EXPECT_EQ(WZActionBarSeparator::lineRectForBounds(Rect(0, 0, 3, 24)), Rect(1, 1, 1, 23));
}

// The image is made during the first draw at the size of that moment and later reused, not
// redrawn. After growing from 20 to 30 points the separator still holds a 3 by 20 image.
TEST_F(ActionBarTest, SeparatorOfStyleOneKeepsTheImageOfItsFirstDraw)
{
    WZActionBarSeparator separator(Rect(0, 0, 3, 20));
    separator.setStyle(1);
    renderAlone(&separator);
    ASSERT_EQ(separator.image().size(), QSize(3, 20));
    separator.setFrame(Rect(0, 0, 3, 30));
    const QImage drawn = renderAlone(&separator);
    EXPECT_EQ(separator.image().size(), QSize(3, 20));
    EXPECT_GT(qAlpha(drawn.pixel(1, 15)), 0) << "the image is stretched to the new bounds";
}

struct BorderCase
{
    const char *name;
    quint64 style;
    bool bottomLine;
};

class ActionBarBorderTest : public ::testing::TestWithParam<BorderCase>
{
protected:
    HostWindow host;
};

// Samples the middle column, x 25 of 50, away from the side edges. Image rows count from the top,
// so height - 1 is the bar's bottom edge. The colour is allowed to differ by 0.02, about five
// steps of an 8-bit channel, which absorbs rounding.
TEST_P(ActionBarBorderTest, DrawsTheStylesLines)
{
    const BorderCase &c = GetParam();
    auto *bar = new WZActionBar(Rect(0, 0, 50, BarHeight));
    host.host(bar);
    bar->setStyle(c.style);
    const QImage image = renderAlone(bar);
    const int bottom = image.height() - 1;
    EXPECT_EQ(qAlpha(image.pixel(25, bottom)) > 0, c.bottomLine);
    if (c.bottomLine) {
        const QColor expected = bar->bottomBorderColor();
        EXPECT_NEAR(QColor(image.pixel(25, bottom)).redF(), expected.redF(), 0.02);
    }
    // No window tool bar: no top line in any style.
    EXPECT_EQ(qAlpha(image.pixel(25, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(25, bottom - 1)), 0) << "the line is one pixel";
}

// Style 9 matches none of the named styles used here and must fall back to drawing no line.
INSTANTIATE_TEST_SUITE_P(Cases, ActionBarBorderTest,
                         ::testing::Values(BorderCase { "Plain", WZActionBarStylePlain, false },
                                           BorderCase { "Top", WZActionBarStyleTop, true },
                                           BorderCase { "Bar", WZActionBarStyleBar, true },
                                           BorderCase { "Rule", WZActionBarStyleRule, false },
                                           BorderCase { "Unknown", 9, false }),
                         [](const ::testing::TestParamInfo<BorderCase> &info) {
                             return info.param.name;
                         });

// The bar is rendered anew after each visibility change, without being told about it, so the top
// line has to be decided when drawing. The bottom line does not depend on the toolbar.
TEST_F(ActionBarTest, TopStyleDrawsTheTopLineWhileTheToolbarIsVisible)
{
    Platform::Toolbar toolbar(u"test"_s);
    toolbar.setWindow(&host.window());
    toolbar.setVisible(true);
    auto *bar = new WZActionBar(Rect(0, 0, 50, BarHeight));
    bar->setStyle(WZActionBarStyleTop);
    host.host(bar);
    EXPECT_GT(qAlpha(renderAlone(bar).pixel(25, 0)), 0);
    toolbar.setVisible(false);
    EXPECT_EQ(qAlpha(renderAlone(bar).pixel(25, 0)), 0);
    EXPECT_GT(qAlpha(renderAlone(bar).pixel(25, int(BarHeight) - 1)), 0);
    // toolbar is a local and is destroyed before the host, so the bar is removed first and does
    // not outlive it.
    delete bar;
}

TEST_F(ActionBarTest, BorderColoursFollowTheStyleAndTheWindowState)
{
    auto *bar = makeBar();
    ASSERT_TRUE(bar->isActive());
    bar->setStyle(WZActionBarStyleBar);
    const QColor barActive = bar->bottomBorderColor();
    bar->setStyle(WZActionBarStyleTop);
    const QColor topStyleActive = bar->bottomBorderColor();
    EXPECT_NE(barActive, topStyleActive);
    EXPECT_NE(bar->topBorderColor(), topStyleActive);
}

// Conversion to pixels rounds to the nearest: 10.4 points give 10 at ratio 1 and 21 at ratio 2,
// from 20.8. The way back divides, so 40 pixels at ratio 2 are 20 points again. Using the bar's
// own ratio keeps the test independent of the screen.
TEST_F(ActionBarTest, WidthsConvertToWholeBackingPixels)
{
    auto *bar = makeBar();
    const double ratio = bar->devicePixelRatioF();
    EXPECT_EQ(bar->convertWidthToBacking(10.4), qint64(std::llround(10.4 * ratio)));
    EXPECT_DOUBLE_EQ(bar->convertWidthFromBacking(qint64(20 * ratio)), 20.0);
}

} // namespace
