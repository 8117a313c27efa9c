// The lookups an action makes along the responder chain: the chain itself, the project
// controller and its contexts, and the window for sheets.

#include "ActionsUI/NSResponder+VKTActions.h"

#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

#include <QObject>

namespace {

// A bare chain node that offers no project, context or selection, so whatever a lookup answers
// must come from another link or from the window and controller types.
class Link : public QObject, public Platform::Responder
{
public:
    QObject *responderObject() override { return this; }
};

// A link that provides no project controller, counting the questions.
class EmptyProvider : public Link, public VKTProjectControllerProviding
{
public:
    std::shared_ptr<VKTProjectController> projectController() const override
    {
        ++asked;
        return nullptr;
    }
    // Mutable because projectController() is const in the interface, yet the counting happens
    // inside it.
    mutable int asked = 0;
};

TEST(ResponderChain, EndsAtTheApplicationAndAtALoop)
{
    Platform::Application &application = Platform::Application::shared();
    Link first;
    Link second;
    Link beyond;
    first.setNextResponder(&second);
    second.setNextResponder(&application);
    // `beyond` is reachable from the application but missing from the expected list: the walk
    // includes the application and goes no further.
    application.setNextResponder(&beyond);
    const QList<Platform::Responder *> chain = VKTActions::currentResponderChain(&first);
    // The application is shared by the whole test process while the links are locals, so it must
    // not keep pointing at `beyond` once this test returns.
    application.setNextResponder(nullptr);
    EXPECT_EQ(chain, (QList<Platform::Responder *> { &first, &second, &application }));

    // Now first leads to second and second back to first. Each is listed once, and the walk stops
    // at the responder it has already met.
    second.setNextResponder(&first);
    EXPECT_EQ(VKTActions::currentResponderChain(&first),
              (QList<Platform::Responder *> { &first, &second }));
    // With the loop cut, a walk from `second` lists just `second`: the starting responder belongs
    // to its own chain.
    second.setNextResponder(nullptr);
    EXPECT_EQ(VKTActions::currentResponderChain(&second),
              (QList<Platform::Responder *> { &second }));
}

TEST(ResponderChain, WithoutProjectControllerTheLookupsAnswerNone)
{
    // Precondition: no shared library controller is alive, so the lookups have only the two links
    // to go by. ASSERT ends the test at once if that does not hold.
    ASSERT_EQ(VKTProjectLibraryController::sharedProjectLibraryController(), nullptr);
    EmptyProvider first;
    EmptyProvider second;
    first.setNextResponder(&second);

    // The counts are read directly after this first lookup, because the later ones may ask the
    // same providers again.
    EXPECT_EQ(VKTActions::projectControllerForAction(&first), nullptr);
    // A provider that answers none does not end the walk.
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 1);
    EXPECT_EQ(VKTActions::projectManagedObjectContextForAction(&first), nullptr);
    EXPECT_EQ(VKTActions::undoManagerForAction(&first), nullptr);
    EXPECT_EQ(VKTActions::libraryManagedObjectContextForAction(&first), nullptr);
    EXPECT_EQ(VKTActions::windowForAction(&first), nullptr);
}

// The window for sheets of a view inside a document window, with what lies between them.
enum class Between { Nothing, KeyPanel, SheetOnSheet, ControllerOnly, ControllerWithoutWindow };

struct WindowCase
{
    // The generator in the instantiation below turns this into the test's name, so it has to be
    // unique in the table and made of letters, digits or underscores.
    const char *name;
    Between between;
};

class WindowForAction : public testing::TestWithParam<WindowCase>
{
};

// Every case starts from the same windows and controllers; the switch links only those it needs
// and changes `expected` where the answer is not the plain document window.
TEST_P(WindowForAction, AnswersTheInnermostSheetOfTheFirstDocumentWindow)
{
    Platform::Window document;
    Platform::Window sheet;
    Platform::Window innerSheet;
    Platform::Window panelWindow;
    panelWindow.setPanel(true);
    // A window controller owns its window.
    auto *controlledWindow = new Platform::Window;
    Platform::WindowController controller(controlledWindow);
    Platform::WindowController emptyController;
    Link view;
    // Three of the five cases keep this default: the direct link, the panel passed over and the
    // controller without a window.
    Platform::Window *expected = &document;

    switch (GetParam().between) {
    case Between::Nothing:
        view.setNextResponder(&document);
        break;
    case Between::KeyPanel:
        // A floating panel passed over, and the controller of a panel too.
        view.setNextResponder(&panelWindow);
        // The panel is itself a link of the chain, so the document is found only if the walk goes
        // on through the panel's next responder.
        panelWindow.setNextResponder(&document);
        break;
    case Between::SheetOnSheet:
        view.setNextResponder(&document);
        document.beginSheet(&sheet);
        // Both sheets are begun on the document, yet the second attaches to the first, as the
        // ASSERT confirms. The lookup therefore has to descend twice: document, sheet, innerSheet.
        document.beginSheet(&innerSheet);
        ASSERT_EQ(sheet.attachedSheet(), &innerSheet);
        expected = &innerSheet;
        break;
    case Between::ControllerOnly:
        // No window is linked here at all; the answer has to come from the controller's own
        // window.
        view.setNextResponder(&controller);
        expected = controlledWindow;
        break;
    case Between::ControllerWithoutWindow:
        view.setNextResponder(&emptyController);
        // A controller that has no window must not end the search with none: the document behind
        // it is still expected.
        emptyController.setNextResponder(&document);
        break;
    }
    EXPECT_EQ(VKTActions::windowForAction(&view), expected);
    // The sheets are ended innermost first, the reverse of how they were begun, while all the
    // windows are still alive.
    if (GetParam().between == Between::SheetOnSheet) {
        document.endSheet(&innerSheet);
        document.endSheet(&sheet);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, WindowForAction,
    testing::Values(WindowCase { "DocumentWindow", Between::Nothing },
                    WindowCase { "PanelPassedOver", Between::KeyPanel },
                    WindowCase { "SheetOnSheet", Between::SheetOnSheet },
                    WindowCase { "WindowController", Between::ControllerOnly },
                    WindowCase { "ControllerWithoutWindow", Between::ControllerWithoutWindow }),
    [](const testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });

TEST(WindowForActionOfPanels, OnlyPanelsAnswerNone)
{
    auto *panelWindow = new Platform::Window;
    panelWindow->setPanel(true);
    Platform::WindowController controller(panelWindow);
    Link view;
    // The only window in reach is a panel and nothing is linked after its controller, so the walk
    // runs out without an answer.
    view.setNextResponder(&controller);
    EXPECT_EQ(VKTActions::windowForAction(&view), nullptr);
}

// The object context a responder works with, by where the context is given.
using Context = std::shared_ptr<Platform::ManagedObjectContext>;

// Each call makes a separate context. The tests compare the shared pointers, so equality tells
// which provider answered.
Context newContext()
{
    return VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
}

class ContextLink : public Link, public VKTManagedObjectContextProviding
{
public:
    Context managedObjectContext() const override { return context; }
    Context context;
};

class ContextWindowController : public Platform::WindowController,
                                public VKTManagedObjectContextProviding
{
public:
    using Platform::WindowController::WindowController;
    Context managedObjectContext() const override { return context; }
    Context context;
};

class ContextViewController : public Platform::ViewController,
                              public VKTManagedObjectContextProviding
{
public:
    Context managedObjectContext() const override { return context; }
    Context context;
};

enum class Asker { Own, Window, ViewOfController, ViewInWindow, ViewController, Next, Nobody };

struct ContextCase
{
    const char *name;
    Asker asker;
};

class ActiveContext : public testing::TestWithParam<ContextCase>
{
};

TEST_P(ActiveContext, FollowsTheRulesInOrder)
{
    // The window controller owns the window, and the window holds the view, hence the plain `new`
    // for both. The three contexts made below differ, so a rule applied in the wrong order yields
    // a pointer that is not the expected one.
    auto *window = new Platform::Window;
    ContextWindowController windowController(window);
    windowController.context = newContext();
    auto *view = new Platform::View;
    window->setContentView(view);
    ContextViewController viewController;
    viewController.context = newContext();
    ContextLink own;
    own.context = newContext();
    Link plain;

    Platform::Responder *asker = nullptr;
    Context expected;
    switch (GetParam().asker) {
    case Asker::Own:
        asker = &own;
        expected = own.context;
        break;
    case Asker::Window:
        asker = window;
        expected = windowController.context;
        break;
    case Asker::ViewOfController:
        // The view's own controller comes before the window's.
        viewController.setView(view);
        asker = view;
        expected = viewController.context;
        break;
    // The view controller has a context too but was not given this view, so the answer comes by
    // way of the window from the window's controller.
    case Asker::ViewInWindow:
        asker = view;
        expected = windowController.context;
        break;
    case Asker::ViewController:
        // The view sits in a window whose controller does have a context, and still none is
        // expected: a view controller that provides contexts has the final say, even when it
        // provides null.
        viewController.context = nullptr;
        viewController.setView(view);
        asker = &viewController;
        expected = nullptr;
        break;
    case Asker::Next:
        plain.setNextResponder(&own);
        asker = &plain;
        expected = own.context;
        break;
    // `plain` has neither a context nor a next responder, and `expected` stays the null pointer it
    // was constructed as.
    case Asker::Nobody:
        asker = &plain;
        break;
    }
    EXPECT_EQ(VKTActions::activeManagedObjectContext(asker), expected);
    // Detaches the view while everything still lives: locals go in reverse order, so
    // viewController is destroyed before windowController, whose window holds the view.
    viewController.setView(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Responders, ActiveContext,
    testing::Values(ContextCase { "OwnContext", Asker::Own },
                    ContextCase { "WindowsController", Asker::Window },
                    ContextCase { "ViewsController", Asker::ViewOfController },
                    ContextCase { "ViewInWindow", Asker::ViewInWindow },
                    ContextCase { "ViewControllerAnswersNone", Asker::ViewController },
                    ContextCase { "NextResponder", Asker::Next },
                    ContextCase { "Nobody", Asker::Nobody }),
    [](const testing::TestParamInfo<ContextCase> &info) { return std::string(info.param.name); });

// A selection holder of documents only.
class DocumentHolder : public Link, public VKTActiveEntitiesHolding
{
public:
    // Lookups for other kinds are told no here and have to go on along the chain.
    bool holdsActive(Kind kind) const override { return kind == Kind::Documents; }
    QList<VKTDocument *> activeDocuments() const override { return documents; }
    void setActiveDocuments(const QList<VKTDocument *> &list) override { documents = list; }
    QList<VKTDocument *> documents;
};

TEST(ActiveEntities, AskTheFirstHolderOfTheirKind)
{
    Link view;
    DocumentHolder inner;
    DocumentHolder outer;
    view.setNextResponder(&inner);
    inner.setNextResponder(&outer);
    // The pointer is only a token to store and compare; no document is built for it.
    auto *document = reinterpret_cast<VKTDocument *>(&outer);

    // `inner` and `outer` both hold documents. Only the nearer one may receive the list, so
    // `outer` must stay empty.
    VKTActions::setActiveDocuments(&view, { document });
    EXPECT_EQ(inner.documents, QList<VKTDocument *> { document });
    EXPECT_TRUE(outer.documents.isEmpty());
    EXPECT_EQ(VKTActions::activeDocuments(&view), QList<VKTDocument *> { document });
    // Nobody holds quotations: none, and the walk ends.
    EXPECT_TRUE(VKTActions::activeQuotations(&view).isEmpty());
    EXPECT_EQ(VKTActions::activeProject(&view), nullptr);

    // A loop back to the asker ends the walk instead of hanging.
    outer.setNextResponder(&view);
    EXPECT_TRUE(VKTActions::activeMemos(&view).isEmpty());
    outer.setNextResponder(nullptr);
}

TEST(ActiveEntities, SettingDocumentsOnAResponderThatIsItsOwnNextIsAFailedAssertion)
{
    Platform::CapturingDiagnosticsSink sink;
    Link view;
    DocumentHolder holder;
    // A loop of one link. `holder` is not part of the chain; it lends its address as a token and
    // shows by its empty list that nothing was set.
    view.setNextResponder(&view);
    VKTActions::setActiveDocuments(&view, { reinterpret_cast<VKTDocument *>(&holder) });
    view.setNextResponder(nullptr);
    EXPECT_TRUE(holder.documents.isEmpty());
    // The failed assertion does not interrupt the call here; it shows up in the sink as an event
    // named DebugAssert, which the loop looks for among whatever else was captured.
    bool asserted = false;
    for (const auto &event : sink.events())
        asserted = asserted || event.name == QStringLiteral("DebugAssert");
    EXPECT_TRUE(asserted);
}

// An editor that shows the selected codes but leaves choosing them to its window's holder.
class CodeShower : public Link, public VKTActiveEntitiesHolding
{
public:
    bool holdsActive(Kind kind) const override { return kind == Kind::Tags; }
    // Declines the setter only: setActiveTags() passes on to the next holder, while activeTags()
    // still stops at this one.
    bool takesActive(Kind) const override { return false; }
    QList<VKTTag *> activeTags() const override { return shown; }
    QList<VKTTag *> shown;
};

class CodeHolder : public Link, public VKTActiveEntitiesHolding
{
public:
    // takesActive() is left at the interface's default, under which a setter stops here.
    bool holdsActive(Kind kind) const override { return kind == Kind::Tags; }
    QList<VKTTag *> activeTags() const override { return tags; }
    void setActiveTags(const QList<VKTTag *> &list) override { tags = list; }
    QList<VKTTag *> tags;
};

TEST(ActiveEntities, ASetterPassesAHolderThatOnlyAnswers)
{
    CodeShower editor;
    CodeHolder window;
    editor.setNextResponder(&window);
    auto *shown = reinterpret_cast<VKTTag *>(&editor);
    auto *chosen = reinterpret_cast<VKTTag *>(&window);
    editor.shown = { shown };

    // Setter and getter start at the same responder and end at different ones: the window receives
    // `chosen`, while the editor keeps answering `shown`. Reading back after setting need not
    // return what was set.
    VKTActions::setActiveTags(&editor, { chosen });
    EXPECT_EQ(window.tags, QList<VKTTag *> { chosen });
    EXPECT_EQ(VKTActions::activeTags(&editor), QList<VKTTag *> { shown });
}

} // namespace
