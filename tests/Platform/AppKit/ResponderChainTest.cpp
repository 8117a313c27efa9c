// The responder chain and action dispatch. The chain under test is the full one of a window:
// first responder (a field view) -> its superview (an area view) -> the area's view controller
// -> the content view -> the window -> the window controller -> its next responder (a project
// responder) -> the application -> the application's next responder (a library responder) ->
// the application delegate. Each case lets exactly one link answer and checks that the action
// lands there, or lets several answer and checks that the nearest wins. Separate cases cover the
// key window before the main window, supplemental targets, explicit targets, loops in the chain,
// tryToPerform, forwardAction and the key commands.

#include "Platform/AppKit/Responder.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/KeyCommands.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Runs actions and key presses through a responder chain and reads back who performed them. The
// logging types append one entry per performed action to a string list shared through a raw
// pointer, so a test learns the performer, and that nobody else ran, from the list's exact
// contents. ChainFixture builds and links a document window; a test then switches on chosen links
// with answer() or makeAnswer(), dispatches, and compares the log. Links must be switched on
// before the dispatch, since without a handler a link is passed over. Beeps, counted by the
// application scope, stand for actions nobody performed.
const QString Probe = u"probe:"_s;

// A view that accepts first responder status and writes its own name into the log, so several
// views of one chain can be told apart.
class LoggingView : public View
{
public:
    LoggingView(QString name, QStringList *log)
        : name(std::move(name))
        , log(log)
    { }
    // Makes this view a link that performs the selector. The entry is the name, a colon and the
    // selector: a view named "field" answering "probe:" logs "field:probe:", where the last colon
    // belongs to the selector.
    void answer(const QString &selector)
    {
        addActionHandler(selector,
                         [this, selector](QObject *) { log->append(name + u':' + selector); });
    }
    // Needed for ChainFixture to make the field first responder; a responder that does not accept
    // is refused, as ResponderThatDoesNotAcceptIsNotMadeFirst checks.
    bool acceptsFirstResponder() const override { return true; }
    QString name;
    QStringList *log;
};

// Logs under the fixed prefix "controller:", which keeps its entries distinct from those of the
// view it controls.
class LoggingViewController : public ViewController
{
public:
    explicit LoggingViewController(QStringList *log)
        : log(log)
    { }
    void answer(const QString &selector)
    {
        addActionHandler(selector,
                         [this, selector](QObject *) { log->append(u"controller:"_s + selector); });
    }
    QStringList *log;
};

class LoggingWindow : public Window
{
public:
    explicit LoggingWindow(QStringList *log)
        : log(log)
    { }
    void answer(const QString &selector)
    {
        addActionHandler(selector,
                         [this, selector](QObject *) { log->append(u"window:"_s + selector); });
    }
    QStringList *log;
};

// Logs under a fixed prefix and can also offer a supplemental target, a responder outside the
// chain that is asked when the search reaches this controller.
class LoggingWindowController : public WindowController
{
public:
    explicit LoggingWindowController(Window *window, QStringList *log)
        : WindowController(window)
        , log(log)
    { }
    void answer(const QString &selector)
    {
        addActionHandler(selector, [this, selector](QObject *) {
            log->append(u"windowController:"_s + selector);
        });
    }
    // Offers the supplemental responder only if it answers the selector itself. In all other cases
    // the result is null and the search goes on along the chain, so tests that leave the field
    // unset see the plain chain.
    Responder *supplementalTargetForAction(const QString &selector, QObject *) override
    {
        return supplemental && supplemental->respondsToAction(selector) ? supplemental : nullptr;
    }
    QStringList *log;
    // Borrowed, not owned. It is dereferenced during the search, so it must be alive whenever an
    // action is dispatched.
    Responder *supplemental = nullptr;
};

// Has to be both types at once: setDelegate() gets an application delegate, while the delegate's
// place at the end of the chain needs something that can answer actions.
class DelegateResponder : public AppKitTest::TestResponder, public ApplicationDelegate
{
public:
    using TestResponder::TestResponder;
};

// One document window with the whole chain.
class ChainFixture
{
public:
    // The initialisers take the address of log, which works because log is declared first and so
    // is constructed before the members that store the pointer.
    ChainFixture()
        : window(new LoggingWindow(&log))
        , windowController(window, &log)
        , content(new LoggingView(u"content"_s, &log))
        , area(new LoggingView(u"area"_s, &log))
        , field(new LoggingView(u"field"_s, &log))
        , areaController(&log)
        , project(u"project"_s, &log)
        , library(u"library"_s, &log)
        , appDelegate(u"delegate"_s, &log)
    {
        window->setContentView(content);
        content->addSubview(area);
        area->addSubview(field);
        // Places the controller between the area and the content view in the chain. The cases
        // ViewBeforeItsController and ViewControllerAfterItsView pin down both sides of that
        // position.
        areaController.setView(area);
        windowController.setNextResponder(&project);
        // The application object is shared by the whole process, so these two links reach beyond
        // the fixture's own objects and are set again by each new fixture.
        Application::shared().setNextResponder(&library);
        Application::shared().setDelegate(&appDelegate);
        window->makeKeyAndOrderFront();
        // The search starts at the first responder of the key window, so this makes the field the
        // nearest link of all.
        window->makeFirstResponder(field);
    }
    // The body runs before any member is destroyed, so the controller lets go of its view and the
    // window leaves the screen while all of them still exist.
    ~ChainFixture()
    {
        areaController.setView(nullptr);
        window->orderOut();
    }

    // Declared first so that it is destroyed last, after the members that hold a pointer to it.
    QStringList log;
    LoggingWindow *window; // owned by the window controller
    LoggingWindowController windowController;
    LoggingView *content;
    LoggingView *area;
    LoggingView *field;
    LoggingViewController areaController;
    AppKitTest::TestResponder project;
    AppKitTest::TestResponder library;
    DelegateResponder appDelegate;
};

// Listed from the nearest link to the farthest, though the values only select a branch in
// makeAnswer(). The suffixed names matter: an enumerator called plain Window would hide the
// Platform type of that name in the rest of this namespace.
enum Link {
    Field,
    Area,
    AreaController,
    Content,
    WindowLink,
    WindowControllerLink,
    Project,
    ApplicationLink,
    Library,
    Delegate
};

// Gives one link a handler for Probe. It can be called for several links of the same fixture, in
// any order, because the position in the chain and not the order of registration decides who
// performs.
void makeAnswer(ChainFixture &f, Link link)
{
    switch (link) {
    case Field:
        f.field->answer(Probe);
        break;
    case Area:
        f.area->answer(Probe);
        break;
    case AreaController:
        f.areaController.answer(Probe);
        break;
    case Content:
        f.content->answer(Probe);
        break;
    case WindowLink:
        f.window->answer(Probe);
        break;
    case WindowControllerLink:
        f.windowController.answer(Probe);
        break;
    case Project:
        f.project.answer(Probe);
        break;
    case ApplicationLink:
        // This handler sits on the shared application and refers to the fixture, which ends with
        // the test body. It must therefore be removed before another test dispatches Probe;
        // ResponderChainTest::TearDown does that.
        Application::shared().addActionHandler(
            Probe, [&f](QObject *) { f.log.append(u"application:"_s + Probe); });
        break;
    case Library:
        f.library.answer(Probe);
        break;
    case Delegate:
        f.appDelegate.answer(Probe);
        break;
    }
}

struct ChainCase
{
    // Becomes the last part of the test's name, so GoogleTest requires it to be unique within the
    // suite and free of spaces and punctuation.
    const char *name;
    QList<Link> answering;
    QString expectedLog; // empty: nobody performs
};

class ResponderChainTest : public ::testing::TestWithParam<ChainCase>
{
protected:
    // Runs after every case, including those that never gave the application a handler. The scope
    // member is still alive here, as GoogleTest destroys the test object only after TearDown.
    void TearDown() override { Application::shared().removeActionHandler(Probe); }
    AppKitTest::ApplicationScope scope;
};

// Dispatches with no explicit target and compares the joined log as a whole, which also proves
// that a single link performed. With AreaController and Content answering, the expected text is
// "controller:probe:"; had both run, it would read "controller:probe:,content:probe:".
TEST_P(ResponderChainTest, NilTargetActionReachesTheNearestAnsweringLink)
{
    ChainFixture f;
    for (Link link : GetParam().answering)
        makeAnswer(f, link);
    const bool performed = Application::shared().sendAction(Probe, nullptr, nullptr);
    EXPECT_EQ(performed, !GetParam().expectedLog.isEmpty());
    EXPECT_EQ(f.log.join(u','), GetParam().expectedLog);
}

// Many cases pair a link with one farther along, so they check the order and not just that the
// link is reachable. NearestOfAll lists its links from far to near to show that registration order
// has no influence.
INSTANTIATE_TEST_SUITE_P(
    Links, ResponderChainTest,
    ::testing::Values(
        ChainCase { "Nobody", {}, {} },
        ChainCase { "FirstResponder", { Field }, u"field:probe:"_s },
        ChainCase { "Superview", { Area }, u"area:probe:"_s },
        ChainCase {
            "ViewControllerAfterItsView", { AreaController, Content }, u"controller:probe:"_s },
        ChainCase { "ViewBeforeItsController", { Area, AreaController }, u"area:probe:"_s },
        ChainCase { "ContentView", { Content }, u"content:probe:"_s },
        ChainCase { "Window", { WindowLink, WindowControllerLink }, u"window:probe:"_s },
        ChainCase {
            "WindowController", { WindowControllerLink, Project }, u"windowController:probe:"_s },
        ChainCase {
            "WindowControllersNextResponder", { Project, ApplicationLink }, u"project:probe:"_s },
        ChainCase { "Application", { ApplicationLink, Library }, u"application:probe:"_s },
        ChainCase { "ApplicationsNextResponder", { Library, Delegate }, u"library:probe:"_s },
        ChainCase { "ApplicationDelegate", { Delegate }, u"delegate:probe:"_s },
        ChainCase { "NearestOfAll",
                    { Delegate, Library, Project, WindowLink, Area, Field },
                    u"field:probe:"_s }),
    [](const auto &info) { return std::string(info.param.name); });

class DispatchTest : public ::testing::Test
{
protected:
    AppKitTest::ApplicationScope scope;
};

TEST_F(DispatchTest, KeyWindowChainBeforeMainWindowChain)
{
    ChainFixture f; // the document: key and main
    QStringList panelLog;
    LoggingWindow panel(&panelLog);
    // Set before the panel becomes key, so that it takes key status and leaves the document as
    // main window. The two assertions below guard this, because the rest of the test needs two
    // different chains.
    panel.setPanel(true);
    panel.makeKeyAndOrderFront();
    ASSERT_EQ(Application::shared().keyWindow(), &panel);
    ASSERT_EQ(Application::shared().mainWindow(), f.window);

    // Only the document's controller answers: found through the main window's chain.
    f.windowController.answer(Probe);
    EXPECT_TRUE(Application::shared().sendAction(Probe, nullptr, nullptr));
    EXPECT_EQ(f.log, QStringList { u"windowController:probe:"_s });

    // Both answer: the key window's chain wins.
    panel.answer(Probe);
    EXPECT_TRUE(Application::shared().sendAction(Probe, nullptr, nullptr));
    EXPECT_EQ(panelLog, QStringList { u"window:probe:"_s });
    // Still the entry from the first dispatch: the document's controller answers too but was not
    // run again.
    EXPECT_EQ(f.log.size(), 1);
    panel.orderOut();
}

// The editor is linked into no chain and can be found only through the window controller. The
// project, which is the controller's next responder, answers as well, so the test also shows that
// a link's supplemental target comes before the links after it.
TEST_F(DispatchTest, SupplementalTargetOfALinkIsAsked)
{
    ChainFixture f;
    AppKitTest::TestResponder editor(u"editor"_s, &f.log);
    editor.answer(Probe);
    f.windowController.supplemental = &editor;
    f.project.answer(Probe);
    // Only looks the target up. Nothing is performed, which is why the log holds a single entry
    // after the sendAction() that follows.
    EXPECT_EQ(Application::shared().targetForAction(Probe), &editor);
    EXPECT_TRUE(Application::shared().sendAction(Probe, nullptr, nullptr));
    EXPECT_EQ(f.log, QStringList { u"editor:probe:"_s });
}

// An explicit target that does not answer makes the dispatch fail, with no fallback to the chain:
// the field would have answered, yet the final log holds only the target's entry.
TEST_F(DispatchTest, ExplicitTargetIsUsedOnlyWhenItAnswers)
{
    ChainFixture f;
    f.field->answer(Probe);
    AppKitTest::TestResponder target(u"target"_s, &f.log);
    EXPECT_FALSE(Application::shared().sendAction(Probe, &target, nullptr));
    target.answer(Probe);
    EXPECT_TRUE(Application::shared().sendAction(Probe, &target, nullptr));
    EXPECT_EQ(f.log, QStringList { u"target:probe:"_s });
}

TEST_F(DispatchTest, SenderReachesTheHandler)
{
    ChainFixture f;
    QObject sender;
    QObject *received = nullptr;
    f.area->addActionHandler(Probe, [&](QObject *s) { received = s; });
    EXPECT_TRUE(Application::shared().sendAction(Probe, nullptr, &sender));
    EXPECT_EQ(received, &sender);
}

// Links a to b and b back to a with neither answering, so a search that did not notice the loop
// would never return. The descendant checks walk the same loop: null is not found, b is found one
// step on, and a responder counts as its own descendant.
TEST_F(DispatchTest, LoopInTheChainEndsTheSearch)
{
    QStringList log;
    AppKitTest::TestResponder a(u"a"_s, &log);
    AppKitTest::TestResponder b(u"b"_s, &log);
    a.setNextResponder(&b);
    b.setNextResponder(&a);
    EXPECT_EQ(Responder::searchForAction(Probe, &a), nullptr);
    EXPECT_FALSE(a.tryToPerform(Probe, nullptr));
    EXPECT_FALSE(a.isDescendantOfResponder(nullptr));
    EXPECT_TRUE(a.isDescendantOfResponder(&b));
    EXPECT_TRUE(a.isDescendantOfResponder(&a));
}

// The inner block destroys b while a still points to it. The link must then read as null, so that
// a later search ends at a instead of following a dead pointer.
TEST_F(DispatchTest, GoneNextResponderDropsOutOfTheChain)
{
    QStringList log;
    AppKitTest::TestResponder a(u"a"_s, &log);
    {
        AppKitTest::TestResponder b(u"b"_s, &log);
        b.answer(Probe);
        a.setNextResponder(&b);
        EXPECT_TRUE(a.tryToPerform(Probe, nullptr));
    }
    EXPECT_EQ(a.nextResponder(), nullptr);
    EXPECT_FALSE(a.tryToPerform(Probe, nullptr));
}

// Forwarding starts at the next responder, so a's own handler stays unused. With b silent the
// result is one beep and an empty log; once b answers, b performs and the beep count stays at 1.
TEST_F(DispatchTest, ForwardActionSkipsTheReceiverAndBeepsWhenNobodyAnswers)
{
    QStringList log;
    AppKitTest::TestResponder a(u"a"_s, &log);
    AppKitTest::TestResponder b(u"b"_s, &log);
    a.answer(Probe);
    a.setNextResponder(&b);
    a.forwardAction(Probe, nullptr);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(scope.beeps.count, 1);
    b.answer(Probe);
    a.forwardAction(Probe, nullptr);
    EXPECT_EQ(log, QStringList { u"b:probe:"_s });
    EXPECT_EQ(scope.beeps.count, 1);
}

TEST_F(DispatchTest, FirstResponderRefusingToResignKeepsItsPlace)
{
    ChainFixture f;
    class Stubborn : public LoggingView
    {
    public:
        using LoggingView::LoggingView;
        // Blocks every change of first responder once this view holds that place, including the
        // request for none at all, made with a null argument.
        bool resignFirstResponder() override { return false; }
    };
    auto *stubborn = new Stubborn(u"stubborn"_s, &f.log);
    f.area->addSubview(stubborn);
    ASSERT_TRUE(f.window->makeFirstResponder(stubborn));
    EXPECT_FALSE(f.window->makeFirstResponder(f.field));
    EXPECT_EQ(f.window->firstResponder(), stubborn);
    EXPECT_FALSE(f.window->makeFirstResponder(nullptr));
}

// The refusal must leave the window's state alone as well as return false, hence the second check.
TEST_F(DispatchTest, ResponderThatDoesNotAcceptIsNotMadeFirst)
{
    ChainFixture f;
    AppKitTest::TestResponder plain(u"plain"_s);
    EXPECT_FALSE(f.window->makeFirstResponder(&plain));
    EXPECT_NE(f.window->firstResponder(), &plain);
}

// Key commands: the key, its modifiers and the selector it stands for.
struct KeyCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Empty when the key stands for no command; a default-constructed QString compares equal to an
    // empty one.
    QString selector;
};

// Needs no application scope or window, since the mapping is called as a plain function of key and
// modifiers.
class KeyCommandTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyCommandTest, MapsTheKey)
{
    EXPECT_EQ(commandSelectorForKey(GetParam().key, GetParam().modifiers), GetParam().selector);
}

// The keypad modifier changes nothing, and Shift extends the selection for movements but leaves
// Return, Backspace and Escape as they are. Control widens a movement: Right gives moveRight:,
// with Control moveWordRight:, and with Shift added moveWordRightAndModifySelection:. Combinations
// with an empty selector, such as Control with Up or Alt with Left, must not be turned into
// commands.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCommandTest,
    ::testing::Values(
        KeyCase { "Return", Qt::Key_Return, Qt::NoModifier, u"insertNewline:"_s },
        KeyCase { "Enter", Qt::Key_Enter, Qt::KeypadModifier, u"insertNewline:"_s },
        KeyCase { "ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, u"insertNewline:"_s },
        KeyCase { "Backspace", Qt::Key_Backspace, Qt::NoModifier, u"deleteBackward:"_s },
        KeyCase { "Delete", Qt::Key_Delete, Qt::NoModifier, u"deleteForward:"_s },
        KeyCase { "Escape", Qt::Key_Escape, Qt::NoModifier, u"cancelOperation:"_s },
        KeyCase { "ShiftEscape", Qt::Key_Escape, Qt::ShiftModifier, u"cancelOperation:"_s },
        KeyCase { "Tab", Qt::Key_Tab, Qt::NoModifier, u"insertTab:"_s },
        KeyCase { "ShiftTabIsNoCommand", Qt::Key_Backtab, Qt::ShiftModifier, {} },
        KeyCase { "ShiftBackspace", Qt::Key_Backspace, Qt::ShiftModifier, u"deleteBackward:"_s },
        KeyCase { "Left", Qt::Key_Left, Qt::KeypadModifier, u"moveLeft:"_s },
        KeyCase { "ShiftLeft", Qt::Key_Left, Qt::ShiftModifier, u"moveLeftAndModifySelection:"_s },
        KeyCase { "ShiftRight", Qt::Key_Right, Qt::ShiftModifier,
                  u"moveRightAndModifySelection:"_s },
        KeyCase { "Up", Qt::Key_Up, Qt::NoModifier, u"moveUp:"_s },
        KeyCase { "ShiftDown", Qt::Key_Down, Qt::ShiftModifier, u"moveDownAndModifySelection:"_s },
        KeyCase { "ControlLeft", Qt::Key_Left, Qt::ControlModifier, u"moveWordLeft:"_s },
        KeyCase { "ControlShiftRight", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier,
                  u"moveWordRightAndModifySelection:"_s },
        KeyCase { "Home", Qt::Key_Home, Qt::NoModifier, u"moveToLeftEndOfLine:"_s },
        KeyCase { "ShiftEnd", Qt::Key_End, Qt::ShiftModifier,
                  u"moveToRightEndOfLineAndModifySelection:"_s },
        KeyCase { "ControlHome", Qt::Key_Home, Qt::ControlModifier,
                  u"moveToBeginningOfDocument:"_s },
        KeyCase { "ControlShiftEnd", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier,
                  u"moveToEndOfDocumentAndModifySelection:"_s },
        KeyCase { "PageUp", Qt::Key_PageUp, Qt::NoModifier, u"scrollPageUp:"_s },
        KeyCase { "PageDown", Qt::Key_PageDown, Qt::NoModifier, u"scrollPageDown:"_s },
        KeyCase { "ControlA", Qt::Key_A, Qt::ControlModifier, u"selectAll:"_s },
        KeyCase { "ControlUpIsNoCommand", Qt::Key_Up, Qt::ControlModifier, {} },
        KeyCase { "AltLeftIsAnEquivalent", Qt::Key_Left, Qt::AltModifier, {} },
        KeyCase { "ControlReturnIsAnEquivalent", Qt::Key_Return, Qt::ControlModifier, {} },
        KeyCase { "AltBackspaceIsAnEquivalent", Qt::Key_Backspace, Qt::AltModifier, {} },
        KeyCase { "Letter", Qt::Key_A, Qt::NoModifier, {} }),
    [](const auto &info) { return std::string(info.param.name); });

// Covers the whole path from a key event through its selector to the handler. The events are sent
// directly to the window, and sendEvent() returns after delivery, so log and beep count can be
// checked at once.
TEST_F(DispatchTest, KeyPressInTheWindowRunsTheCommandAlongTheChain)
{
    ChainFixture f;
    f.windowController.answer(u"cancelOperation:"_s);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f.window, &escape);
    EXPECT_EQ(f.log, QStringList { u"windowController:cancelOperation:"_s });

    // Nobody answers Return: a beep.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f.window, &enter);
    EXPECT_EQ(scope.beeps.count, 1);

    // A movement nobody performs stays the widget's own key: no beep.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(f.window, &left);
    EXPECT_EQ(scope.beeps.count, 1);
    // With a link answering, the same key is performed as an action, so the silence above came
    // from the missing handler and not from the key being ignored.
    f.windowController.answer(u"moveLeft:"_s);
    QApplication::sendEvent(f.window, &left);
    EXPECT_EQ(f.log.last(), u"windowController:moveLeft:"_s);
}

} // namespace
