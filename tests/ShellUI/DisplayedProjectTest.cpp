// A project opened with display from the library window, as the application opens it: its
// controller keeps a registry of its windows, the Edit menu's Undo of a registered window runs
// the project's undo, and a window that outlives the closed project is let go of.

#include "LibraryWindowFixture.h"

#include "Library/VKTProjectLibraryController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/UndoManager.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTProjectWindowController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ShellUI/VKTProjectLibraryWindowController.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace ShellUITest;

namespace {

class TitledItem : public Platform::UserInterfaceItem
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

class DisplayedProject : public ::testing::Test, public LibraryWindowFixture
{
protected:
    DisplayedProject() { VKTWindowedProjectController::install(); }
    ~DisplayedProject() override { VKTProjectController::setMaker({}); }
};

TEST_F(DisplayedProject, RegisteredWindowUndoesThroughTheEditMenuAndOutlivesTheProject)
{
    createProject(u"Alpha"_s, 10);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return listedNames() == QStringList({ u"Alpha"_s }); }));
    window()->doubleClickTableRow(0);
    ASSERT_TRUE(isOpen(projectNamed(u"Alpha"_s)));
    ASSERT_EQ(library->projectControllers().size(), 1);
    auto project
        = std::dynamic_pointer_cast<VKTProjectController>(library->projectControllers().first());
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_NE(windowed, nullptr) << "a displayed opening makes the windowed controller";

    auto projectWindow = std::make_unique<VKTProjectWindowController>();
    windowed->addWindowController(projectWindow.get());
    projectWindow->showWindow(nullptr);
    projectWindow->window()->makeKeyAndOrderFront();
    ASSERT_EQ(Platform::Application::shared().keyWindow(), projectWindow->window());
    EXPECT_EQ(windowed->windowForSheet(), projectWindow->window());

    // A step of the project, undone from the Edit menu in its window.
    Platform::UndoManager *undoManager = project->undoManager();
    ASSERT_NE(undoManager, nullptr);
    int value = 1;
    undoManager->beginUndoGrouping();
    undoManager->registerUndoWithTarget(nullptr, [&] { value = 0; });
    undoManager->setActionName(u"Rename"_s);
    undoManager->endUndoGrouping();
    TitledItem undo(u"undo:"_s);
    EXPECT_TRUE(projectWindow->window()->validateUserInterfaceItem(undo));
    EXPECT_EQ(undo.title, u"Undo Rename"_s);
    EXPECT_TRUE(Platform::Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_EQ(value, 0);

    // Closed while its window stays (nothing closes the windows yet): the window controller
    // keeps no link to the project controller that went.
    std::weak_ptr<VKTProjectController> weak = project;
    project.reset();
    ASSERT_TRUE(library->closeAll());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return weak.expired(); }));
    EXPECT_EQ(projectWindow->projectController(), nullptr);
    EXPECT_EQ(projectWindow->nextResponder(), nullptr);
    EXPECT_FALSE(projectWindow->window()->validateUserInterfaceItem(undo));
    projectWindow->window()->performClose();
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return !projectWindow->window()->isVisible(); }));
}

} // namespace
