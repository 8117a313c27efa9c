// What a window tells others besides key and main status: the first-responder hook after
// accepted changes only (its own calls and the focus changes Qt makes), the window notices on the
// default centre, the delegate's move and resize calls, child windows that stay over and move
// with their parent, the window levels, and Undo and Redo through the delegate's undo manager
// unless a focused text field has its own, and the window and view found at a screen point.

#include "Platform/AppKit/Window.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

class FocusView : public View
{
public:
    bool acceptsFirstResponder() const override { return true; }
    bool resignFirstResponder() override { return !stubborn; }
    bool stubborn = false;
};

// Records the first responder of every reported change.
class RecordingWindow : public Window
{
public:
    QList<Responder *> reported;

protected:
    void didMakeFirstResponder(Responder *responder) override { reported.append(responder); }
};

class RecordingDelegate : public WindowDelegate
{
public:
    void windowDidMove(Window *) override { ++moves; }
    void windowDidResize(Window *) override { ++resizes; }
    int moves = 0;
    int resizes = 0;
};

// Counts the posts of one notice with the window as object.
class NoticeCounter
{
public:
    NoticeCounter(const QString &name, const Window *window)
        : m_token(NotificationCenter::defaultCenter().addObserver(
            name, window, [this](const Notification &) { ++count; }))
    { }
    ~NoticeCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    NotificationCenter::ObserverToken m_token;
};

class WindowFixture : public ::testing::Test
{
protected:
    WindowFixture()
    {
        window.resize(300, 200);
        window.setContentView(content);
        first->setParent(content);
        second->setParent(content);
        field->setParent(content);
        for (QWidget *widget : { static_cast<QWidget *>(first), static_cast<QWidget *>(second),
                                 static_cast<QWidget *>(field) })
            widget->setFocusPolicy(Qt::StrongFocus);
        window.makeKeyAndOrderFront();
        QApplication::setActiveWindow(&window);
        window.reported.clear();
    }
    ~WindowFixture() override { window.closeWindow(); }

    RecordingWindow window;
    View *content = new View;
    FocusView *first = new FocusView;
    FocusView *second = new FocusView;
    QLineEdit *field = new QLineEdit;
};

TEST_F(WindowFixture, FirstResponderHookComesAfterAcceptedChangesOnly)
{
    ASSERT_TRUE(window.makeFirstResponder(first));
    EXPECT_EQ(window.reported, QList<Responder *>({ first }));

    first->stubborn = true;
    EXPECT_FALSE(window.makeFirstResponder(second));
    EXPECT_EQ(window.reported.size(), 1);

    first->stubborn = false;
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(window.reported.value(1), &window);
}

TEST_F(WindowFixture, FocusChangesQtMakesAreReportedAndDropAnExplicitFirstResponder)
{
    if (QApplication::activeWindow() != &window)
        GTEST_SKIP() << "the window system gives the window no focus";
    ASSERT_TRUE(window.makeFirstResponder(first));
    window.reported.clear();

    // Tab, a click: Qt moves the focus without asking the window.
    second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window.firstResponder(), second);
    EXPECT_EQ(window.reported, QList<Responder *>({ second }));

    // A plain widget belongs to the nearest responder around it.
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(window.firstResponder(), content);
    EXPECT_EQ(window.reported.value(1), content);
}

TEST_F(WindowFixture, NoticesAndDelegateCalls)
{
    RecordingDelegate delegate;
    window.setDelegate(&delegate);
    Window other;
    other.resize(100, 100);
    NoticeCounter becameKey(WindowDidBecomeKeyNotification, &window);
    NoticeCounter resignedKey(WindowDidResignKeyNotification, &window);
    NoticeCounter liveResize(WindowWillStartLiveResizeNotification, &window);
    NoticeCounter enteredFullScreen(WindowDidEnterFullScreenNotification, &window);
    NoticeCounter exitedFullScreen(WindowDidExitFullScreenNotification, &window);
    NoticeCounter willClose(WindowWillCloseNotification, &window);

    other.makeKeyAndOrderFront();
    window.makeKeyAndOrderFront();
    EXPECT_EQ(resignedKey.count, 1);
    EXPECT_EQ(becameKey.count, 1);

    // A burst of resizes is one live resize; the delegate hears each.
    window.resize(310, 200);
    window.resize(320, 200);
    EXPECT_EQ(liveResize.count, 1);
    EXPECT_EQ(delegate.resizes, 2);
    window.move(window.pos() + QPoint(5, 5));
    EXPECT_EQ(delegate.moves, 1);

    window.setWindowState(Qt::WindowFullScreen);
    window.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(enteredFullScreen.count, 1);
    EXPECT_EQ(exitedFullScreen.count, 1);

    window.performClose();
    EXPECT_EQ(willClose.count, 1);
    window.setDelegate(nullptr);
    other.closeWindow();
}

TEST(WindowChildren, StayOverMoveAndHideWithAndLeaveTheirParent)
{
    Window parent;
    parent.setGeometry(100, 100, 300, 200);
    parent.makeKeyAndOrderFront();
    auto *child = new Window;
    child->setGeometry(110, 120, 50, 50);
    child->setIgnoresMouseEvents(true);
    QPointer<Window> guard(child);

    parent.addChildWindow(child);
    EXPECT_EQ(child->parentWindow(), &parent);
    EXPECT_EQ(parent.childWindows(), QList<Window *>({ child }));
    EXPECT_TRUE(child->isWindow());
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(child->isExcludedFromWindowsMenu());
    EXPECT_TRUE(child->ignoresMouseEvents());
    EXPECT_EQ(child->pos(), QPoint(110, 120));
    EXPECT_TRUE(parent.isKeyWindow()) << "a child window is shown without activation";

    parent.move(parent.pos() + QPoint(20, -10));
    EXPECT_EQ(child->pos(), QPoint(130, 110));

    // It leaves the screen with its parent and comes back with it.
    parent.closeWindow();
    EXPECT_FALSE(child->isVisible());
    parent.makeKeyAndOrderFront();
    EXPECT_TRUE(child->isVisible());
    // One added while the parent is hidden shows with the parent.
    auto *later = new Window;
    later->resize(20, 20);
    parent.hide();
    parent.addChildWindow(later);
    EXPECT_FALSE(later->isVisible());
    parent.show();
    EXPECT_TRUE(later->isVisible());
    EXPECT_TRUE(child->isVisible());
    parent.removeChildWindow(later);
    delete later;

    // Its own child, or a window that is no child: nothing happens.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    child->addChildWindow(&parent);
    EXPECT_EQ(sink.events().size(), 1);
    EXPECT_EQ(parent.parentWindow(), nullptr);
    Window stranger;
    parent.removeChildWindow(&stranger);

    parent.removeChildWindow(child);
    EXPECT_EQ(child->parentWindow(), nullptr);
    EXPECT_TRUE(parent.childWindows().isEmpty());
    EXPECT_FALSE(child->isExcludedFromWindowsMenu());
    EXPECT_EQ(child->pos(), QPoint(130, 110));

    // A child goes with its parent.
    {
        Window owner;
        owner.addChildWindow(child);
    }
    EXPECT_TRUE(guard.isNull());
    parent.closeWindow();
}

TEST(WindowLevels, FloatingStaysOnTopAndOverlayTakesNoInput)
{
    Window window;
    EXPECT_EQ(window.level(), WindowLevel::Normal);
    window.show();
    window.setLevel(WindowLevel::Floating);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    window.setLevel(WindowLevel::Normal);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    window.setLevel(WindowLevel::Overlay);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_EQ(window.windowType(), Qt::ToolTip);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.ignoresMouseEvents());
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.isVisible());

    window.setLevel(WindowLevel::Floating);
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.ignoresMouseEvents());
    window.closeWindow();
}

} // namespace

namespace {

class UndoDelegate : public WindowDelegate
{
public:
    UndoManager *windowWillReturnUndoManager(Window *) const override { return manager; }
    UndoManager *manager = nullptr;
};

class TitledItem : public UserInterfaceItem
{
public:
    explicit TitledItem(QString selector)
        : selector(std::move(selector))
    { }
    QString action() const override { return selector; }
    void setTitle(const QString &text) override { title = text; }
    QString selector;
    QString title;
};

TEST(WindowUndo, UndoAndRedoGoToTheDelegatesUndoManager)
{
    UndoManager manager;
    UndoDelegate delegate;
    Window window;
    window.setDelegate(&delegate);
    TitledItem undo(u"undo:"_s);
    EXPECT_FALSE(window.validateUserInterfaceItem(undo)) << "no undo manager";

    delegate.manager = &manager;
    int value = 0;
    manager.beginUndoGrouping();
    value = 1;
    // Undoing registers the redo, as every undoable change does.
    std::function<void()> set = [&] { value = 1; };
    manager.registerUndoWithTarget(nullptr, [&] {
        value = 0;
        manager.registerUndoWithTarget(nullptr, set);
    });
    manager.setActionName(u"Rename"_s);
    manager.endUndoGrouping();

    EXPECT_TRUE(window.validateUserInterfaceItem(undo));
    EXPECT_EQ(undo.title, u"Undo Rename"_s);
    TitledItem redo(u"redo:"_s);
    EXPECT_FALSE(window.validateUserInterfaceItem(redo));

    ASSERT_TRUE(window.tryToPerform(u"undo:"_s, nullptr));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(window.validateUserInterfaceItem(redo));
    EXPECT_EQ(redo.title, u"Redo Rename"_s);
    window.setDelegate(nullptr);
}

TEST(WindowUndo, AFocusedTextFieldKeepsItsOwnUndo)
{
    UndoManager manager;
    UndoDelegate delegate;
    delegate.manager = &manager;
    int value = 1;
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(nullptr, [&] { value = 0; });
    manager.endUndoGrouping();

    Window window;
    window.setDelegate(&delegate);
    auto *content = new View;
    window.setContentView(content);
    auto *field = new QLineEdit(content);
    window.makeKeyAndOrderFront();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    if (window.focusWidget() != field)
        GTEST_SKIP() << "the window system gives the field no focus";
    field->insert(u"typed"_s);

    TitledItem undo(u"undo:"_s);
    EXPECT_TRUE(window.validateUserInterfaceItem(undo));
    EXPECT_EQ(undo.title, u"Undo"_s);
    ASSERT_TRUE(window.tryToPerform(u"undo:"_s, nullptr));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(value, 1) << "the project's step stays";
    window.setDelegate(nullptr);
    window.closeWindow();
}

// A sheet that had the focus hands it back to its window when it ends, so that keys (and the
// main menu's key equivalents) reach that window again.
TEST(WindowSheets, TheWindowHasTheFocusAgainWhenItsSheetEnds)
{
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Window sheet;
    sheet.resize(80, 40);
    window.beginSheet(&sheet);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return sheet.isActiveWindow(); }));
    window.endSheet(&sheet);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(Application::shared().keyWindow(), &window);
    window.closeWindow();
}

// A sheet that ends while another window has the focus leaves the focus where it is.
TEST(WindowSheets, TheEndOfASheetWithoutTheFocusTakesNoFocus)
{
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Window sheet;
    sheet.resize(80, 40);
    window.beginSheet(&sheet);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return sheet.isActiveWindow(); }));
    Window other;
    other.resize(200, 100);
    other.makeKeyAndOrderFront();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return other.isActiveWindow(); }));
    window.endSheet(&sheet);
    QTest::qWait(50);
    EXPECT_TRUE(other.isActiveWindow());
    EXPECT_FALSE(window.isActiveWindow());
    other.closeWindow();
    window.closeWindow();
}

TEST(WindowAtScreenPoint, AnswersTheFrontmostWindowAndTheDeepestViewThere)
{
    Window back;
    back.setGeometry(100, 100, 300, 200);
    back.setContentView(new View);
    back.makeKeyAndOrderFront();
    Window front;
    front.setGeometry(250, 150, 300, 200);
    auto *content = new View;
    front.setContentView(content);
    // Views keep frames in their superview's coordinates (the origin at the bottom unless the
    // superview is flipped): the pane takes the left half of the content, whichever way up.
    auto *pane = new View(content);
    pane->setFrame(Rect(0, 0, 150, 200));
    auto *inner = new QWidget(pane); // no view: its view ancestor answers
    inner->setGeometry(5, 5, 50, 50);
    auto *glass = new View(content); // lets the mouse through, like an overlay
    glass->setFrame(Rect(0, 0, 300, 200));
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    front.makeKeyAndOrderFront();
    Window drag; // a drag image over both
    drag.setGeometry(260, 160, 40, 40);
    drag.setIgnoresMouseEvents(true);
    drag.orderFront();
    QApplication::processEvents();

    const QPoint origin = front.contentView()->mapToGlobal(QPoint(0, 0));
    struct Case
    {
        const char *name;
        QPoint point;
        Window *window;
        QWidget *view;
    } cases[] = {
        { "only the back window", QPoint(110, 110), &back, back.contentView() },
        { "both: the front one", origin + QPoint(20, 20), &front, pane },
        { "a plain widget in a view", origin + QPoint(30, 30), &front, pane },
        { "the content view itself", origin + QPoint(200, 150), &front, content },
        { "no window", QPoint(5, 5), nullptr, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window *found = Window::windowAtScreenPoint(c.point);
        EXPECT_EQ(found, c.window);
        if (found) {
            EXPECT_EQ(found->hitTest(c.point), c.view);
        }
    }
    EXPECT_EQ(front.hitTest(QPoint(5, 5)), nullptr);

    // A sheet on the front window answers where it lies, the window around it elsewhere.
    Window sheet;
    sheet.resize(80, 40);
    front.beginSheet(&sheet);
    TavrelTest::processEventsUntil([&] { return sheet.isVisible(); });
    EXPECT_EQ(Window::windowAtScreenPoint(sheet.frameGeometry().center()), &sheet);
    EXPECT_EQ(Window::windowAtScreenPoint(origin + QPoint(20, 190)), &front);
    front.endSheet(&sheet);
    TavrelTest::processEventsUntil([&] { return !sheet.isVisible(); });
    EXPECT_EQ(Window::windowAtScreenPoint(sheet.frameGeometry().center()), &front);
    // A minimised window is passed over.
    front.showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(Window::windowAtScreenPoint(origin + QPoint(20, 20)), &back);
    front.showNormal();
    QApplication::processEvents();

    front.closeWindow();
    EXPECT_EQ(Window::windowAtScreenPoint(origin + QPoint(20, 20)), &back);
    back.closeWindow();
    drag.closeWindow();
}

} // namespace
