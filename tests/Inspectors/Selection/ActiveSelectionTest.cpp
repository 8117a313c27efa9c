// The active selection along a real window's chain: field view -> area view -> its view
// controller -> content view -> window -> window controller -> a project responder -> the
// application. The walk cases are one table: which links publish what, where the walk starts,
// and what it must find; they cover the empty list that does not hide a selection further up,
// the window controller that ends the walk, and the end of a chain. Separate cases check the
// notice (its object, one post per call, none outside a window), the providing responder, and
// lists that outlive their objects.

#include "Inspectors/Selection/NSResponder+VKTSelection.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"
#include "TestSupport/TavrelTest.h"

#include <QObject>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A link of the chain that is neither a view nor a window; it plays the project above the window
// controller.
class PlainResponder : public QObject, public Platform::Responder
{
public:
    QObject *responderObject() override { return this; }
};

class FocusView : public Platform::View
{
public:
    bool acceptsFirstResponder() const override { return true; }
};

// A window controller that first asks another responder, as a project window asks its editor.
class ProvidingWindowController : public Platform::WindowController,
                                  public VKTActiveSelectionProviding
{
public:
    using Platform::WindowController::WindowController;
    // Asks the work area first and falls back on what the controller's own place in the chain
    // answers. The work area's chain can lead back to this controller, so the nested walk may
    // already return the controller's own selection.
    std::optional<VKTSelectionList> activeSelection() override
    {
        // The flag breaks a loop: the editor's next responder is this controller, so the walk
        // started below calls this method again. That inner call finds inWalk set, skips the work
        // area and answers from the inherited lookup. Without the flag the two would call each
        // other endlessly.
        if (workArea && !inWalk) {
            inWalk = true;
            std::optional<VKTSelectionList> seen = VKTSelection::activeSelection(workArea);
            // Cleared before either return, or later walks would no longer ask the work area.
            inWalk = false;
            if (seen)
                return seen;
        }
        return VKTSelection::inheritedActiveSelection(this);
    }
    // Not owned. While it is null the controller answers just for itself.
    Platform::Responder *workArea = nullptr;
    bool inWalk = false;
};

// Counts the notices posted for one window (any window when none is given).
class NoticeCounter
{
public:
    explicit NoticeCounter(const void *window = nullptr)
    {
        // The callback captures this, so the counter has to stay where it is and must unsubscribe
        // before it goes, which the destructor does with the token.
        m_token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTActiveSelectionDidChange, window, [this](const Platform::Notification &notice) {
                // Object and user info are appended together, so equal positions in the two lists
                // belong to the same notice.
                objects.append(notice.object);
                userInfos.append(notice.userInfo);
            });
    }
    ~NoticeCounter() { Platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    QList<const void *> objects;
    QList<QVariantMap> userInfos;

private:
    Platform::NotificationCenter::ObserverToken m_token = 0;
};

// Builds the whole chain for one test. A plain struct and not a gtest fixture, so that a test can
// choose the kind of window controller.
template<class Controller = Platform::WindowController> struct ChainFixture
{
    // Members are initialised in the order of their declarations, not of this list. The window
    // must therefore stay declared above windowController, which takes it.
    ChainFixture()
        : window(new Platform::Window)
        , windowController(window)
        , content(new Platform::View)
        , area(new Platform::View)
        , field(new FocusView)
    {
        window->setContentView(content);
        content->addSubview(area);
        area->addSubview(field);
        // Places the view controller between area and content in the chain, which is what the
        // AreaController rows rely on.
        areaController.setView(area);
        windowController.setNextResponder(&project);
        project.setNextResponder(&Platform::Application::shared());
    }
    ~ChainFixture()
    {
        // Members go in reverse order, so areaController is destroyed before windowController and
        // the window it owns. It lets go of its view while both still exist.
        areaController.setView(nullptr);
        // The application's own selection must not leak into other cases.
        VKTSelection::setPrivateActiveSelection(&Platform::Application::shared(), std::nullopt);
    }

    Platform::Window *window; // owned by the window controller
    Controller windowController;
    Platform::View *content;
    Platform::View *area;
    FocusView *field;
    Platform::ViewController areaController;
    PlainResponder project;
};

// Listed in the order of the chain, from the innermost view to the application.
enum Link { Field, Area, AreaController, Content, WindowLink, WindowControllerLink, Project, App };

Platform::Responder *responderOf(ChainFixture<> &f, Link link)
{
    switch (link) {
    case Field:
        return f.field;
    case Area:
        return f.area;
    case AreaController:
        return &f.areaController;
    case Content:
        return f.content;
    case WindowLink:
        return f.window;
    case WindowControllerLink:
        return &f.windowController;
    case Project:
        return &f.project;
    case App:
        return &Platform::Application::shared();
    }
    // All enumerators return above; this serves a value outside the enumeration.
    return nullptr;
}

// Each link publishes a list of named elements; an empty list publishes [] and a missing link
// nothing at all.
struct WalkCase
{
    const char *name;
    QList<std::pair<Link, QStringList>> published;
    Link start;
    // No value means that the walk found no selection, which a row must not confuse with an empty
    // list.
    std::optional<QStringList> expected;
};

// Uses strings as elements, so the walk can be tested without model objects.
VKTSelectionList selectionOf(const QStringList &names)
{
    VKTSelectionList list;
    for (const QString &name : names)
        list.append(VKTSelectedObject::fromVariant(name));
    return list;
}

// The reverse of selectionOf. A missing selection stays missing and an empty one stays an empty
// list, so comparisons can tell them apart.
std::optional<QStringList> namesOf(const std::optional<VKTSelectionList> &selection)
{
    if (!selection)
        return std::nullopt;
    QStringList names;
    for (const VKTSelectedObject &element : *selection)
        names.append(element.value().toString());
    return names;
}

class ActiveSelectionWalk : public ::testing::TestWithParam<WalkCase>
{
};

// Publishes every list of the row first and then walks once from the start link, so the order of a
// row's entries does not matter.
TEST_P(ActiveSelectionWalk, FindsTheNearestNonEmptySelection)
{
    const WalkCase &c = GetParam();
    ChainFixture<> f;
    for (const auto &[link, names] : c.published)
        VKTSelection::setActiveSelection(responderOf(f, link), selectionOf(names));
    EXPECT_EQ(namesOf(VKTSelection::activeSelection(responderOf(f, c.start))), c.expected);
}

// An empty list is passed over: in EmptyViewUnderController the field's [] gives way to the
// controller's "X". The controller is also the last link asked from below, so "P" and "Y" above it
// stay unseen from the field, yet a walk that starts at the project does reach "Y". The walk goes
// upwards alone: from the window controller, the window's "W" is behind it and the answer is
// nothing.
const WalkCase walkCases[] = {
    { "NothingPublished", {}, Field, std::nullopt },
    { "OwnSelection",
      { { Field, { u"q1"_s, u"q2"_s } } },
      Field,
      QStringList { u"q1"_s, u"q2"_s } },
    { "EmptyViewUnderController",
      { { Field, {} }, { WindowControllerLink, { u"X"_s } } },
      Field,
      QStringList { u"X"_s } },
    { "EmptyListsAllTheWayToTheViewController",
      { { Field, {} },
        { Area, {} },
        { AreaController, { u"C"_s } },
        { WindowControllerLink, { u"X"_s } } },
      Field,
      QStringList { u"C"_s } },
    { "NearestWins",
      { { Area, { u"A"_s } }, { WindowLink, { u"W"_s } } },
      Field,
      QStringList { u"A"_s } },
    { "WindowControllerEndsTheWalk",
      { { Project, { u"P"_s } }, { App, { u"Y"_s } } },
      Field,
      std::nullopt },
    { "StartAboveTheWindowController", { { App, { u"Y"_s } } }, Project, QStringList { u"Y"_s } },
    { "FromTheWindowController",
      { { WindowLink, { u"W"_s } } },
      WindowControllerLink,
      std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Cases, ActiveSelectionWalk, ::testing::ValuesIn(walkCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ActiveSelection, NilClearsWhatWasSet)
{
    ChainFixture<> f;
    VKTSelection::setActiveSelection(f.field, selectionOf({ u"a"_s }));
    VKTSelection::setActiveSelection(f.field, std::nullopt);
    // privateActiveSelection reads what this one responder stored, without walking, so it can tell
    // a removed entry from an empty one.
    EXPECT_EQ(VKTSelection::privateActiveSelection(f.field), std::nullopt);
    EXPECT_EQ(VKTSelection::activeSelection(f.field), std::nullopt);

    // An empty list is kept as an entry of its own, unlike nil, which removes the entry.
    VKTSelection::setActiveSelection(f.field, VKTSelectionList());
    ASSERT_TRUE(VKTSelection::privateActiveSelection(f.field).has_value());
    EXPECT_TRUE(VKTSelection::privateActiveSelection(f.field)->isEmpty());
}

TEST(ActiveSelection, WindowInResponderChain)
{
    ChainFixture<> f;
    EXPECT_EQ(VKTSelection::windowInResponderChain(f.field), f.window);
    EXPECT_EQ(VKTSelection::windowInResponderChain(&f.areaController), f.window);
    EXPECT_EQ(VKTSelection::windowInResponderChain(f.window), f.window);
    // The controller lies above its window in the chain and still answers that window. The
    // project, one link further up, has none.
    EXPECT_EQ(VKTSelection::windowInResponderChain(&f.windowController), f.window);
    EXPECT_EQ(VKTSelection::windowInResponderChain(&f.project), nullptr);
}

TEST(ActiveSelection, PostsForThePublishersWindowOnEveryCall)
{
    ChainFixture<> f;
    NoticeCounter notices;
    const VKTSelectionList list = selectionOf({ u"a"_s });
    // The second call stores the same list and must post again: notices are sent per call, with no
    // comparison to what was there.
    VKTSelection::setActiveSelection(f.field, list);
    VKTSelection::setActiveSelection(f.field, list);
    VKTSelection::setActiveSelection(&f.windowController, list);
    VKTSelection::setActiveSelection(f.field, std::nullopt);
    // Four copies of one pointer, one for each call above: two equal lists, one from the window
    // controller, and the nil that clears. Since the counter listens to all windows, a post for a
    // different object would also show up.
    const QList<const void *> expected(4, static_cast<const void *>(f.window));
    EXPECT_EQ(notices.objects, expected);
    for (const QVariantMap &userInfo : notices.userInfos)
        EXPECT_TRUE(userInfo.isEmpty());
}

TEST(ActiveSelection, OutsideAWindowStoresAndPostsNothing)
{
    NoticeCounter notices;
    FocusView loose;
    VKTSelection::setActiveSelection(&loose, selectionOf({ u"a"_s }));
    EXPECT_TRUE(notices.objects.isEmpty());
    EXPECT_EQ(namesOf(VKTSelection::activeSelection(&loose)), QStringList { u"a"_s });
}

TEST(ActiveSelection, ProvidingResponderAnswersForItsChain)
{
    ChainFixture<ProvidingWindowController> f;
    // Stands outside the window's views and is tied to the controller by its next responder alone.
    // The field's chain does not pass through it, so its selection can be found solely by way of
    // workArea.
    Platform::View editor;
    editor.setNextResponder(&f.windowController);
    f.windowController.workArea = &editor;

    // Nothing anywhere, then the controller's own, then the work area's in front of it.
    EXPECT_EQ(VKTSelection::activeSelection(f.field), std::nullopt);
    VKTSelection::setActiveSelection(&f.windowController, selectionOf({ u"own"_s }));
    // Here the walk from the field reaches the controller, which asks the editor; the editor has
    // nothing, the nested walk comes back to the controller, and its own list is the answer.
    EXPECT_EQ(namesOf(VKTSelection::activeSelection(f.field)), QStringList { u"own"_s });
    VKTSelection::setActiveSelection(&editor, selectionOf({ u"editor"_s }));
    EXPECT_EQ(namesOf(VKTSelection::activeSelection(f.field)), QStringList { u"editor"_s });
    // A selection below the controller is still found first.
    VKTSelection::setActiveSelection(f.area, selectionOf({ u"area"_s }));
    EXPECT_EQ(namesOf(VKTSelection::activeSelection(f.field)), QStringList { u"area"_s });
}

TEST(ActiveSelection, StoredListsOutliveTheirObjects)
{
    FocusView view;
    auto stored = std::make_unique<Platform::Object>();
    auto unstored = std::make_shared<Platform::Object>();
    // Kept to compare addresses later, because the local shared pointer is reset below.
    Platform::Object *unstoredPointer = unstored.get();
    // The two elements are held differently: the first is handed over as a raw pointer and its
    // owner stays outside, the second as a shared pointer that the list shares.
    VKTSelection::setActiveSelection(&view, VKTSelectionList { stored.get(), unstored });
    unstored.reset();
    stored.reset();

    const std::optional<VKTSelectionList> seen = VKTSelection::activeSelection(&view);
    ASSERT_TRUE(seen.has_value());
    // The element whose object is gone keeps its place in the list, marked as gone, so the
    // positions of the others do not shift.
    ASSERT_EQ(seen->size(), 2);
    EXPECT_TRUE(seen->at(0).isGone());
    EXPECT_FALSE(seen->at(0).value().isValid());
    // The selection keeps an unstored object alive.
    EXPECT_EQ(seen->at(1).object(), unstoredPointer);
}

TEST(ActiveSelection, EntryLeavesWithItsResponder)
{
    auto view = std::make_unique<FocusView>();
    // After the view is destroyed this pointer serves just to ask for the entry. An entry left
    // behind could otherwise be taken for that of a later responder created at the same address.
    Platform::Responder *responder = view.get();
    VKTSelection::setActiveSelection(responder, selectionOf({ u"a"_s }));
    view.reset();
    EXPECT_EQ(VKTSelection::privateActiveSelection(responder), std::nullopt);
}

} // namespace
