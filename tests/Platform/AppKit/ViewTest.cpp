// Views: the window hooks for every view of a moved subtree (with a controller told before its
// view), only when the window changes, also for views reparented behind the view's back and for
// views moved out of a window while it is being destroyed (by then no longer a Window); then
// geometry. Geometry cases are a table of (frame, bounds, flipped, point) -> widget pixel, so
// each case shows one rule: the default bounds, a bounds scale (the magnification case), a
// bounds origin shift, and the unflipped y axis. Further cases cover subview placement inside a
// scaled superview, nested views through a change of scale, the kept scale on a frame change,
// conversions between views and to window coordinates, and backing conversions.

#include "Platform/AppKit/View.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QVBoxLayout>

#include <functional>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

class HookView : public View
{
public:
    HookView(QString name, QStringList *log, const Rect &frame = Rect(0, 0, 100, 100))
        : View(frame)
        , name(std::move(name))
        , log(log)
    { }
    void viewWillMoveToWindow(Window *window) override
    {
        log->append(name + (window ? u":willMoveToWindow"_s : u":willLeaveWindow"_s));
    }
    void viewDidMoveToWindow() override
    {
        log->append(name + (platformWindow() ? u":didMoveToWindow"_s : u":didLeaveWindow"_s));
    }
    void viewWillMoveToSuperview(View *) override { log->append(name + u":willMoveToSuperview"_s); }
    void viewDidMoveToSuperview() override { log->append(name + u":didMoveToSuperview"_s); }
    QString name;
    QStringList *log;
};

class HookController : public ViewController
{
public:
    explicit HookController(QStringList *log)
        : log(log)
    { }
    void viewWillMoveToWindow(Window *window) override
    {
        log->append(window ? u"controller:willMoveToWindow"_s : u"controller:willLeaveWindow"_s);
    }
    void viewDidMoveToWindow() override { log->append(u"controller:didMoveToWindow"_s); }
    QStringList *log;
};

class ViewHookTest : public ::testing::Test
{
protected:
    AppKitTest::ApplicationScope scope;
    QStringList log;
    Window window;
};

TEST_F(ViewHookTest, EveryViewOfAMovedSubtreeHearsTheWindowChange)
{
    auto *root = new View;
    window.setContentView(root);
    auto *parent = new HookView(u"parent"_s, &log);
    auto *child = new HookView(u"child"_s, &log);
    parent->addSubview(child);
    EXPECT_EQ(log, (QStringList { u"child:willMoveToSuperview"_s, u"child:didMoveToSuperview"_s }));
    log.clear();

    root->addSubview(parent);
    EXPECT_EQ(log,
              (QStringList { u"parent:willMoveToWindow"_s, u"child:willMoveToWindow"_s,
                             u"parent:willMoveToSuperview"_s, u"parent:didMoveToSuperview"_s,
                             u"parent:didMoveToWindow"_s, u"child:didMoveToWindow"_s }));
    EXPECT_EQ(child->platformWindow(), &window);
    log.clear();

    parent->removeFromSuperview();
    EXPECT_EQ(log,
              (QStringList { u"parent:willLeaveWindow"_s, u"child:willLeaveWindow"_s,
                             u"parent:willMoveToSuperview"_s, u"parent:didMoveToSuperview"_s,
                             u"parent:didLeaveWindow"_s, u"child:didLeaveWindow"_s }));
    delete parent;
}

TEST_F(ViewHookTest, MoveWithinTheWindowSendsNoWindowHooks)
{
    auto *root = new View;
    window.setContentView(root);
    auto *first = new View;
    auto *second = new View;
    root->addSubview(first);
    root->addSubview(second);
    auto *moving = new HookView(u"moving"_s, &log);
    first->addSubview(moving);
    log.clear();
    second->addSubview(moving);
    EXPECT_EQ(log,
              (QStringList { u"moving:willMoveToSuperview"_s, u"moving:didMoveToSuperview"_s }));
    EXPECT_EQ(moving->superview(), second);
}

TEST_F(ViewHookTest, ControllerHearsBeforeItsView)
{
    auto *root = new View;
    window.setContentView(root);
    HookController controller(&log);
    auto *view = new HookView(u"view"_s, &log);
    controller.setView(view);
    root->addSubview(view);
    EXPECT_EQ(log,
              (QStringList { u"controller:willMoveToWindow"_s, u"view:willMoveToWindow"_s,
                             u"view:willMoveToSuperview"_s, u"view:didMoveToSuperview"_s,
                             u"controller:didMoveToWindow"_s, u"view:didMoveToWindow"_s }));
    view->removeFromSuperview();
    delete view;
}

TEST_F(ViewHookTest, ReparentingByALayoutIsNoticed)
{
    auto *holder = new QWidget(&window);
    auto *layout = new QVBoxLayout(holder);
    auto *view = new HookView(u"view"_s, &log);
    layout->addWidget(view);
    EXPECT_EQ(log, (QStringList { u"view:willMoveToWindow"_s, u"view:didMoveToWindow"_s }));
    EXPECT_EQ(view->platformWindow(), &window);
}

TEST_F(ViewHookTest, ViewMadeWithAParentHearsOnTheNextPass)
{
    auto *root = new View;
    window.setContentView(root);
    class Late : public View
    {
    public:
        using View::View;
        void viewDidMoveToWindow() override { ++moves; }
        int moves = 0;
    };
    auto *late = new Late(root);
    EXPECT_EQ(late->moves, 0);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return late->moves == 1; }));
}

// Many views made inside parents before the loop turns: each hears its window once, in the order
// they were made; one deleted before the turn is skipped, and one a hook makes during the turn
// hears it too, once made.
TEST_F(ViewHookTest, ViewsMadeTogetherEachHearOnceInOrder)
{
    auto *root = new View;
    window.setContentView(root);
    class Made : public View
    {
    public:
        Made(QString name, QStringList *log, QWidget *parent, bool makesOne = false)
            : View(Rect(0, 0, 10, 10), parent)
            , name(std::move(name))
            , log(log)
            , makesOne(makesOne)
        { }
        void viewDidMoveToWindow() override
        {
            log->append(name);
            if (std::exchange(makesOne, false))
                new Made(name + u"+"_s, log, this);
        }
        QString name;
        QStringList *log;
        bool makesOne;
    };
    auto *first = new Made(u"first"_s, &log, root);
    delete new Made(u"deleted"_s, &log, root);
    new Made(u"inner"_s, &log, first, true);
    for (int i = 0; i < 3; ++i)
        new Made(u"many"_s + QString::number(i), &log, root);
    EXPECT_TRUE(log.isEmpty());
    const QStringList expected { u"first"_s, u"inner"_s, u"many0"_s,
                                 u"many1"_s, u"many2"_s, u"inner+"_s };
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return log.size() >= expected.size(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, expected);
}

// A hook that runs a nested event loop, as a modal alert or a menu does: a view made before it
// that still waits for its window, and a view made while that loop runs, both hear it inside.
TEST_F(ViewHookTest, ViewsHearTheirWindowInsideANestedLoopOfAHook)
{
    auto *root = new View;
    window.setContentView(root);
    class Counted : public View
    {
    public:
        using View::View;
        void viewDidMoveToWindow() override
        {
            ++moves;
            if (onMove)
                std::exchange(onMove, {})();
        }
        int moves = 0;
        std::function<void()> onMove;
    };
    auto *modal = new Counted(root);
    auto *waiting = new Counted(root);
    bool heardInside = false;
    modal->onMove = [&] {
        heardInside = TavrelTest::processEventsUntil([&] { return waiting->moves == 1; });
        auto *made = new Counted(root);
        heardInside
            = heardInside && TavrelTest::processEventsUntil([&] { return made->moves == 1; });
    };
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return modal->moves == 1; }));
    EXPECT_TRUE(heardInside);
    EXPECT_EQ(waiting->moves, 1);
}

// A content view that, when it goes away, hands the view it holds on to another place, as a
// container gives back a view it only shows. Gone with its window, it runs while the window is
// in QWidget's destructor, no longer a Window.
class HandingBackView : public View
{
public:
    explicit HandingBackView(QWidget *destination)
        : destination(destination)
    { }
    ~HandingBackView() override
    {
        if (held)
            held->moveToParentWidget(destination);
    }
    QPointer<View> held;
    QPointer<QWidget> destination;
};

struct TeardownCase
{
    const char *name;
    bool intoOtherWindow; // else to no parent
};

class ViewLeavingADyingWindowTest : public ViewHookTest,
                                    public ::testing::WithParamInterface<TeardownCase>
{
};

TEST_P(ViewLeavingADyingWindowTest, HearsTheMoveAndKeepsNoHoldOnTheOldWindow)
{
    auto *otherContent = new View;
    window.setContentView(otherContent);
    auto *dying = new Window;
    auto *container = new HandingBackView(GetParam().intoOtherWindow ? otherContent : nullptr);
    dying->setContentView(container);
    auto *view = new HookView(u"view"_s, &log);
    container->addSubview(view);
    container->held = view;
    ASSERT_EQ(view->platformWindow(), dying);
    log.clear();

    QPointer<View> survivor(view);
    delete dying;
    ASSERT_TRUE(survivor);
    if (GetParam().intoOtherWindow) {
        EXPECT_EQ(log,
                  (QStringList { u"view:willMoveToWindow"_s, u"view:willMoveToSuperview"_s,
                                 u"view:didMoveToSuperview"_s, u"view:didMoveToWindow"_s }));
        EXPECT_EQ(view->superview(), otherContent);
        EXPECT_EQ(view->platformWindow(), &window);
        return;
    }
    EXPECT_EQ(log,
              (QStringList { u"view:willLeaveWindow"_s, u"view:willMoveToSuperview"_s,
                             u"view:didMoveToSuperview"_s, u"view:didLeaveWindow"_s }));
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_EQ(view->platformWindow(), nullptr);
    // In no window now: joining one is a window change again.
    log.clear();
    otherContent->addSubview(view);
    EXPECT_TRUE(log.contains(u"view:didMoveToWindow"_s)) << log.join(u", "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewLeavingADyingWindowTest,
                         ::testing::Values(TeardownCase { "ToNoParent", false },
                                           TeardownCase { "IntoAnotherWindow", true }),
                         [](const auto &info) { return std::string(info.param.name); });

// Geometry: where a point of the view's own coordinates lands in its widget.
struct MappingCase
{
    const char *name;
    Rect frame;
    Rect bounds; // null: the default bounds
    bool flipped;
    Point point;
    QPointF widgetPoint;
};

class BoundsMappingTest : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(BoundsMappingTest, MapsPointsIntoTheWidget)
{
    const MappingCase &c = GetParam();
    View view(c.frame);
    view.setFlipped(c.flipped);
    if (!c.bounds.isNull())
        view.setBounds(c.bounds);
    const QPointF mapped = view.boundsTransform().map(c.point.toQPointF());
    EXPECT_DOUBLE_EQ(mapped.x(), c.widgetPoint.x());
    EXPECT_DOUBLE_EQ(mapped.y(), c.widgetPoint.y());
    // And back.
    const QPointF back = view.boundsTransform().inverted().map(c.widgetPoint);
    EXPECT_NEAR(back.x(), c.point.x, 1e-9);
    EXPECT_NEAR(back.y(), c.point.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsMappingTest,
    ::testing::Values(MappingCase { "UnflippedCountsFromTheBottom", Rect(0, 0, 200, 100),
                                    Rect::null(), false, Point(10, 10), QPointF(10, 90) },
                      MappingCase { "FlippedCountsFromTheTop", Rect(0, 0, 200, 100), Rect::null(),
                                    true, Point(10, 10), QPointF(10, 10) },
                      MappingCase { "HalfBoundsMagnifyTwice", Rect(0, 0, 200, 100),
                                    Rect(0, 0, 100, 50), true, Point(10, 10), QPointF(20, 20) },
                      MappingCase { "UnevenScale", Rect(0, 0, 200, 100), Rect(0, 0, 400, 25), true,
                                    Point(100, 10), QPointF(50, 40) },
                      MappingCase { "UnflippedMagnified", Rect(0, 0, 200, 100), Rect(0, 0, 100, 50),
                                    false, Point(10, 10), QPointF(20, 80) },
                      MappingCase { "BoundsOriginShifts", Rect(0, 0, 200, 100),
                                    Rect(50, 20, 200, 100), true, Point(60, 30), QPointF(10, 10) },
                      MappingCase { "BoundsOriginShiftsUnflipped", Rect(0, 0, 200, 100),
                                    Rect(50, 20, 200, 100), false, Point(60, 30), QPointF(10, 90) },
                      MappingCase { "FrameOriginDoesNotMatter", Rect(30, 40, 200, 100),
                                    Rect::null(), true, Point(10, 10), QPointF(10, 10) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ViewGeometryTest, BoundsAreIndependentOfTheFrame)
{
    View view(Rect(0, 0, 200, 100));
    EXPECT_EQ(view.bounds(), Rect(0, 0, 200, 100));
    view.setBoundsOrigin(Point(5, 6));
    EXPECT_EQ(view.frame(), Rect(0, 0, 200, 100));
    EXPECT_EQ(view.bounds(), Rect(5, 6, 200, 100));
    view.setFrameOrigin(Point(7, 8));
    EXPECT_EQ(view.bounds(), Rect(5, 6, 200, 100));
}

TEST(ViewGeometryTest, FrameSizeChangeKeepsTheBoundsScale)
{
    View view(Rect(0, 0, 200, 100));
    view.setBoundsSize(Size(100, 50)); // magnified twice
    view.setFrameSize(Size(400, 300));
    EXPECT_EQ(view.bounds().size, Size(200, 150));
    View plain(Rect(0, 0, 200, 100));
    plain.setFrameSize(Size(400, 300));
    EXPECT_EQ(plain.bounds().size, Size(400, 300));
}

TEST(ViewGeometryTest, SubviewIsPlacedThroughTheSuperviewsBounds)
{
    View superview(Rect(0, 0, 200, 100));
    superview.setFlipped(true);
    superview.setBoundsSize(Size(100, 50));
    auto *subview = new View(Rect(10, 5, 20, 10));
    superview.addSubview(subview);
    EXPECT_EQ(subview->geometry(), QRect(20, 10, 40, 20));
    // Unflipped superview: the frame's y counts from its bottom edge.
    superview.setFlipped(false);
    EXPECT_EQ(subview->geometry(), QRect(20, 100 - 15 * 2, 40, 20));
    // The subview draws magnified too: its own 20x10 bounds fill 40x20 pixels.
    EXPECT_DOUBLE_EQ(subview->boundsTransform().m11(), 2.0);
}

// A magnified container inside a scaled view (a zoomable page column): when the outer view's
// scale changes, the container's widget grows and its subviews follow at the new scale; a
// subview made hidden and shown afterwards, at a scale where its pixels are not whole, keeps
// the frame it was given.
TEST(ViewGeometryTest, NestedViewsFollowAChangeOfScale)
{
    View outer(Rect(0, 0, 400, 300));
    outer.setFlipped(true);
    auto *container = new View(Rect(0, 0, 400, 300));
    container->setFlipped(true);
    outer.addSubview(container);
    auto *page = new View(Rect(100, 310, 200, 100.5));
    container->addSubview(page);
    auto *hidden = new View(Rect(100, 10, 200, 100.5));
    hidden->hide();
    container->addSubview(hidden);
    outer.show();
    outer.setBoundsSize(Size(200, 150)); // magnified twice
    EXPECT_EQ(container->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(page->geometry(), QRect(200, 620, 400, 201));
    outer.setBounds(Rect(0, 0, 400 / 1.2475, 300 / 1.2475));
    hidden->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->frame(), Rect(100, 310, 200, 100.5));
    EXPECT_EQ(hidden->frame(), Rect(100, 10, 200, 100.5));
    EXPECT_EQ(hidden->geometry(), QRect(125, 12, 250, 125));
}

TEST(ViewGeometryTest, QtResizeMovesTheFrame)
{
    View view(Rect(0, 0, 200, 100));
    view.setBoundsSize(Size(100, 50));
    view.show(); // Qt holds resize events back while a widget is hidden
    view.resize(400, 200);
    EXPECT_EQ(view.frame().size, Size(400, 200));
    EXPECT_EQ(view.bounds().size, Size(200, 100));
}

TEST(ViewGeometryTest, ConvertsBetweenViewsAndWindowCoordinates)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(300, 200);
    auto *content = new View;
    window.setContentView(content);
    content->setFrame(Rect(0, 0, 300, 200));
    content->setGeometry(0, 0, 300, 200);
    auto *unflipped = new View(Rect(10, 20, 100, 50)); // bottom-left at (10, 20)
    auto *flipped = new View(Rect(150, 0, 100, 100));
    flipped->setFlipped(true);
    content->addSubview(unflipped);
    content->addSubview(flipped);

    // The unflipped view's origin is 20 up from the window's bottom edge.
    EXPECT_EQ(unflipped->convertPointToView(Point(0, 0), nullptr), Point(10, 20));
    EXPECT_EQ(unflipped->convertPointFromView(Point(10, 20), nullptr), Point(0, 0));
    // The flipped view fills window y 0..100 from the bottom; its origin is its top-left corner.
    EXPECT_EQ(flipped->convertPointToView(Point(0, 0), nullptr), Point(150, 100));
    // 10 down from the flipped view's top is window y 90, 70 up from the unflipped view's
    // bottom (which sits at window y 20).
    EXPECT_EQ(flipped->convertPointToView(Point(5, 10), unflipped), Point(145, 70));
    EXPECT_EQ(unflipped->convertPointToView(Point(145, 70), flipped), Point(5, 10));
    EXPECT_EQ(unflipped->convertRectToView(Rect(0, 0, 10, 10), nullptr), Rect(10, 20, 10, 10));
}

TEST(ViewGeometryTest, BackingConversionsFollowTheBoundsScale)
{
    View view(Rect(0, 0, 200, 100));
    view.setFlipped(true);
    view.setBoundsSize(Size(100, 50));
    const double ratio = view.backingScaleFactor();
    EXPECT_EQ(view.convertSizeToBacking(Size(1, 1)), Size(2 * ratio, 2 * ratio));
    EXPECT_EQ(view.convertSizeFromBacking(view.convertSizeToBacking(Size(3, 4))), Size(3, 4));
    EXPECT_EQ(view.convertPointToBacking(Point(10, 5)), Point(20 * ratio, 10 * ratio));
    EXPECT_EQ(view.convertPointFromBacking(Point(20 * ratio, 10 * ratio)), Point(10, 5));
    EXPECT_EQ(view.convertRectToBacking(Rect(1, 2, 3, 4)),
              Rect(2 * ratio, 4 * ratio, 6 * ratio, 8 * ratio));
    EXPECT_EQ(view.convertRectFromBacking(Rect(2 * ratio, 4 * ratio, 6 * ratio, 8 * ratio)),
              Rect(1, 2, 3, 4));
}

} // namespace
