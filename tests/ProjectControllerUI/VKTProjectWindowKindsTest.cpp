// Finding and making the project's windows by kind, over stand-in kinds of the managers and
// explorers: the registry order decides between windows of one kind, keys tell the kinds'
// windows apart, an unregistered kind is found and made by nobody.

#include "ProjectControllerUI/VKTProjectWindowKinds.h"

#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectControllerUI/StandInWindowControllers.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "TestSupport/TavrelTest.h"

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Registers factories for manager and explorer windows, then has two projects create and find
// windows through them. A kind supplies two functions: one reads a key out of an existing
// controller, the other makes a controller from a key. The tests show that the first controller
// created with a matching key is the one found, and that one project does not find another's
// windows. Registration has to come before the create calls, and the fixture takes its two kinds
// out again because their factories capture it.
class KindsProject : public VKTWindowedProjectController
{
public:
    KindsProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

class WindowKinds : public ::testing::Test
{
protected:
    WindowKinds()
    {
        VKTProjectWindowKinds::registerProjectWindowKind();
        // The name identifies the kind; the destructor has to use the same text to remove it.
        VKTProjectWindowKinds::registerKind(
            "VKTEntityBrowserWindowController",
            { [](const VKTWindowController *controller) {
                 VKTWindowKindKey key;
                 // The downcast is unchecked and relies on this function being called only for
                 // controllers of the class it is registered under.
                 key.resultType = static_cast<const VKTEntityBrowserWindowController *>(controller)
                                      ->resultType;
                 return key;
             },
              [this](VKTWindowedProjectController &, const VKTWindowKindKey &key) {
                  // The fixture keeps ownership and the project receives a plain pointer.
                  auto *manager = own(new VKTEntityBrowserWindowController);
                  // The key must carry a result type here; dereferencing an unset one is not
                  // allowed.
                  manager->resultType = *key.resultType;
                  return manager;
              } });
        VKTProjectWindowKinds::registerKind(
            "VKTEntityExplorerWindowController",
            { [](const VKTWindowController *controller) {
                 const auto *explorer
                     = static_cast<const VKTEntityExplorerWindowController *>(controller);
                 VKTWindowKindKey key;
                 // An explorer is told apart by view mode and root entities together, so two
                 // explorers with the same mode can still be different windows.
                 key.viewMode = explorer->viewMode;
                 key.rootEntities = explorer->rootEntities;
                 return key;
             },
              [this](VKTWindowedProjectController &, const VKTWindowKindKey &key) {
                  auto *explorer = own(new VKTEntityExplorerWindowController);
                  explorer->viewMode = *key.viewMode;
                  // May be empty: an explorer that was not made for chosen codes has no roots.
                  explorer->rootEntities = key.rootEntities;
                  return explorer;
              } });
    }
    ~WindowKinds() override
    {
        // Closes all controllers while both projects and the two kinds are still there.
        for (const auto &controller : owned)
            controller->close();
        // The factories hold a pointer to this fixture, so they must not stay registered once it
        // is gone.
        VKTProjectWindowKinds::unregisterKind("VKTEntityBrowserWindowController");
        VKTProjectWindowKinds::unregisterKind("VKTEntityExplorerWindowController");
    }
    // Returns its argument with its type unchanged, so it can wrap a new expression. Pass a
    // controller in once only: a second entry would delete it twice. Managers and explorers are
    // already entered by their factories, so tests add just the project windows.
    template<class Controller> Controller *own(Controller *controller)
    {
        owned.emplace_back(controller);
        return controller;
    }

    std::shared_ptr<KindsProject> project = std::make_shared<KindsProject>();
    std::shared_ptr<KindsProject> other = std::make_shared<KindsProject>();
    // Declared last and therefore destroyed first, before the projects the controllers belong to.
    std::vector<std::unique_ptr<VKTWindowController>> owned;
};

TEST_F(WindowKinds, AKeyManagerLeavesTheRoutingToTheProjectWindowBehindIt)
{
    VKTProjectWindowControlling *projectWindow = project->createProjectWindowController();
    own(projectWindow);
    VKTWindowController *codes = project->createTagBrowserWindowController();
    ASSERT_TRUE(codes);
    // The first half is tested first so that window() is not called, and does not load anything,
    // when no window exists yet.
    EXPECT_FALSE(codes->isWindowLoaded() && codes->window()->isVisible());
    // A manager is found from its creation on, even before it is shown.
    EXPECT_EQ(project->activeTagBrowserWindowController(), codes);

    projectWindow->showWindow(nullptr);
    // The manager is now key, in front of the project window, yet the project window stays the
    // active one for routing.
    codes->showWindow(nullptr);
    ASSERT_TRUE(codes->window()->isKeyWindow());
    EXPECT_EQ(project->activeProjectWindowController(), projectWindow);

    // Another project's window key and main: this project's first project window.
    VKTProjectWindowControlling *theirs = other->createProjectWindowController();
    own(theirs);
    theirs->showWindow(nullptr);
    ASSERT_TRUE(theirs->window()->isKeyWindow());
    EXPECT_EQ(project->activeProjectWindowController(), projectWindow);
    EXPECT_EQ(other->activeProjectWindowController(), theirs);
    // The code manager belongs to the same project but is not counted among its project windows.
    EXPECT_EQ(project->projectWindowControllers(),
              QList<VKTProjectWindowControlling *>({ projectWindow }));
}

TEST_F(WindowKinds, TheFirstRegisteredOfAKindIsFoundUntilItCloses)
{
    VKTWindowController *first = project->createDocumentBrowserWindowController();
    // Created between the two document managers: it shares their class, so only the result type in
    // the key keeps it apart.
    VKTWindowController *quotations = project->createQuotationBrowserWindowController();
    VKTWindowController *second = project->createDocumentBrowserWindowController();
    ASSERT_TRUE(first && second && quotations);
    EXPECT_EQ(project->activeDocumentBrowserWindowController(), first);
    EXPECT_EQ(project->activeQuotationBrowserWindowController(), quotations);
    // The manager kind is registered, but no memo manager was created, and finding one does not
    // make it.
    EXPECT_EQ(project->activeMemoBrowserWindowController(), nullptr);
    EXPECT_EQ(other->activeDocumentBrowserWindowController(), nullptr);
    first->showWindow(nullptr);
    first->window()->performClose();
    // Waits on the event loop, since the closed controller may leave the project later than the
    // close call; after that the second manager takes its place.
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return project->activeDocumentBrowserWindowController() == second; }));
}

TEST_F(WindowKinds, AnExplorerOfChosenCodesIsFoundForTheSameSetOnly)
{
    // Made-up addresses with no objects behind them: the test needs them only to be distinct, so
    // matching has to go by pointer and must not look inside.
    auto *a = reinterpret_cast<VKTTag *>(quintptr(0x10));
    auto *b = reinterpret_cast<VKTTag *>(quintptr(0x20));
    VKTWindowController *chosen = project->createTagExplorerWindowControllerForTags({ a, b });
    VKTWindowController *general = project->createTagExplorerWindowController();
    ASSERT_TRUE(chosen && general);

    struct Case
    {
        QList<VKTTag *> tags;
        VKTWindowController *found;
    };
    // Order and duplicates do not count: { b, a } and { a, b, a } both reduce to the set of a and
    // b. A part of the set does not match, and the empty list finds nothing, not even the general
    // explorer.
    for (const Case &each : { Case { { b, a }, chosen }, Case { { a, b, a }, chosen },
                              Case { { a }, nullptr }, Case { {}, nullptr } })
        EXPECT_EQ(project->activeTagExplorerWindowControllerForTags(each.tags), each.found)
            << each.tags.size();
    // The chosen-codes explorer was created first, so plain creation order would answer wrongly
    // here; the root entities rule it out.
    EXPECT_EQ(project->activeTagExplorerWindowController(), general);
    EXPECT_EQ(project->activeProjectExplorerWindowController(), nullptr);
}

TEST_F(WindowKinds, AnExplorerOfNoCodesIsABrokenPrecondition)
{
    try {
        project->createTagExplorerWindowControllerForTags({});
        // Reached only if the call returns, which would mean the empty list was accepted.
        ADD_FAILURE() << "no assertion";
    } catch (const Platform::InternalInconsistency &failure) {
        EXPECT_EQ(failure.reason(), u"Invalid parameter not satisfying: tags.count > 0"_s);
    }
    // The check has to come before anything is made, so that a refused call leaves no controller
    // behind.
    EXPECT_TRUE(project->windowControllers().isEmpty());
}

TEST_F(WindowKinds, AnUnregisteredKindIsFoundAndMadeByNobody)
{
    EXPECT_FALSE(VKTProjectWindowKinds::isRegistered("VKTQueryToolWindowController"));
    // A missing kind is an ordinary answer, null, and not an assertion as with the empty code
    // list.
    EXPECT_EQ(project->createQueryToolWindowController(), nullptr);
    EXPECT_EQ(project->activeQueryToolWindowController(), nullptr);
    EXPECT_TRUE(project->windowControllers().isEmpty());
}

} // namespace
