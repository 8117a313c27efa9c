// The registry of a project's window controllers and the windows its sheets and HUD messages go
// to. Project controllers are made without a store (the registry needs none); the managers are
// stand-ins of the kinds that land later, under the class names the sheet rule knows.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "ActionsUI/VKTPanel.h"
#include "Interface/VKTRestorable.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/StandInWindowControllers.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"

#include "TestSupport/TavrelTest.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace {

class TestProject : public VKTWindowedProjectController
{
public:
    explicit TestProject(VKTProjectControllerOptions options = 0)
        : VKTWindowedProjectController(nullptr, options)
    { }
};

// A window controller the sheet rule does not accept (a tool window).
class ToolController : public VKTWindowController
{
public:
    explicit ToolController(Platform::Window *window = new Platform::Window)
        : VKTWindowController(window)
    {
        window->resize(200, 100);
    }
};

class RestorableNotices
{
public:
    explicit RestorableNotices(const VKTProjectController *project)
        : m_token(Platform::NotificationCenter::defaultCenter().addObserver(
            VKTRestorableStateInvalidNotification, project,
            [this](const Platform::Notification &) { ++count; }))
    { }
    ~RestorableNotices() { Platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    Platform::NotificationCenter::ObserverToken m_token;
};

class Registry : public ::testing::Test
{
protected:
    ~Registry() override
    {
        for (VKTWindowController *controller :
             { static_cast<VKTWindowController *>(&manager),
               static_cast<VKTWindowController *>(&tool),
               static_cast<VKTWindowController *>(&projectWindow) })
            controller->close();
    }

    std::shared_ptr<TestProject> project = std::make_shared<TestProject>();
    std::shared_ptr<TestProject> other = std::make_shared<TestProject>();
    VKTProjectWindowControlling projectWindow;
    VKTEntityBrowserWindowController manager;
    ToolController tool;
};

TEST_F(Registry, AddingTwiceLeavesOneEntryAndRemovingAStrangerDoesNothing)
{
    RestorableNotices notices(project.get());
    project->addWindowController(&manager);
    project->addWindowController(&manager);
    EXPECT_EQ(project->windowControllers(), QList<VKTWindowController *>({ &manager }));
    EXPECT_EQ(manager.projectController(), project);
    EXPECT_EQ(manager.nextResponder(), project.get());
    EXPECT_EQ(notices.count, 1);

    project->removeWindowController(&tool);
    project->removeWindowController(nullptr);
    EXPECT_EQ(project->windowControllers().size(), 1);
    EXPECT_EQ(notices.count, 1);

    project->addWindowControllersFromArray({ &tool, &manager, &projectWindow });
    EXPECT_EQ(project->windowControllers(),
              QList<VKTWindowController *>({ &manager, &tool, &projectWindow }));
    EXPECT_EQ(notices.count, 2);
    project->removeWindowControllersInArray({ &manager, &tool });
    EXPECT_EQ(project->windowControllers(), QList<VKTWindowController *>({ &projectWindow }));
    EXPECT_EQ(manager.projectController(), nullptr);
    EXPECT_EQ(manager.nextResponder(), nullptr);
    EXPECT_EQ(notices.count, 3);

    EXPECT_EQ(TavrelTest::reasonOf([&] { project->addWindowController(nullptr); }),
              u"Invalid parameter not satisfying: windowController"_s);
}

TEST_F(Registry, MovingToAnotherProjectMakesThatOneTheNextResponder)
{
    project->addWindowController(&manager);
    other->addWindowController(&manager);
    EXPECT_TRUE(project->windowControllers().isEmpty());
    EXPECT_EQ(other->windowControllers(), QList<VKTWindowController *>({ &manager }));
    EXPECT_EQ(manager.projectController(), other);
    EXPECT_EQ(manager.nextResponder(), other.get());
}

TEST_F(Registry, AClosedWindowLeavesAndProjectWindowsStayForTheirWindow)
{
    project->addWindowControllersFromArray({ &projectWindow, &manager, &tool });
    manager.showWindow(nullptr);
    manager.window()->performClose();
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !project->windowControllers().contains(&manager); }));
    EXPECT_EQ(project->windowControllers(),
              QList<VKTWindowController *>({ &projectWindow, &tool }));

    project->removeWindowControllerForWindow(projectWindow.window());
    project->removeWindowControllerForWindow(tool.window());
    EXPECT_EQ(project->windowControllers(), QList<VKTWindowController *>({ &projectWindow }));
}

TEST_F(Registry, ADeletedWindowControllerLeavesNothingBehind)
{
    auto *deleted = new VKTEntityBrowserWindowController;
    project->addWindowControllersFromArray({ deleted, &projectWindow });
    deleted->showWindow(nullptr);
    deleted->window()->hide();
    delete deleted;
    EXPECT_EQ(project->windowControllers(), QList<VKTWindowController *>({ &projectWindow }));
    project->showWindows();
    EXPECT_EQ(project->windowForSheet(), projectWindow.window());
    EXPECT_EQ(project->windowForHUD(), projectWindow.window());
}

TEST(WindowedProjectController, FromAnswersNullForTheCoreClass)
{
    TestProject windowed;
    EXPECT_EQ(VKTWindowedProjectController::from(&windowed), &windowed);
    EXPECT_EQ(VKTWindowedProjectController::from(nullptr), nullptr);
}

TEST_F(Registry, HeadlessHasNoSheetWindow)
{
    auto headless = std::make_shared<TestProject>(VKTProjectControllerOptionHeadless);
    headless->makeWindowControllers();
    EXPECT_TRUE(headless->windowControllers().isEmpty());
    headless->addWindowController(&projectWindow);
    EXPECT_EQ(headless->windowForSheet(), nullptr);
    headless->removeWindowController(&projectWindow);
}

// The key window of each case and what the sheet and HUD windows are then.
enum class Key { ManagerWithSheet, OtherProjectsWindow, PanelOfTheProject };

struct WindowChoiceCase
{
    const char *name;
    Key key;
};

class WindowChoice : public Registry, public ::testing::WithParamInterface<WindowChoiceCase>
{
};

TEST_P(WindowChoice, SheetsAndHudsGoToThisProjectsWindows)
{
    project->addWindowControllersFromArray({ &projectWindow, &manager });
    projectWindow.showWindow(nullptr);
    Platform::Window *projectMain = projectWindow.window();
    VKTProjectWindowControlling otherWindow;
    other->addWindowController(&otherWindow);
    Platform::Window sheet;
    sheet.resize(100, 50);

    switch (GetParam().key) {
    case Key::ManagerWithSheet:
        manager.showWindow(nullptr);
        manager.window()->beginSheet(&sheet);
        EXPECT_EQ(project->windowForSheet(), &sheet);
        EXPECT_EQ(project->windowForHUD(), manager.window());
        manager.window()->endSheet(&sheet);
        break;
    case Key::OtherProjectsWindow:
        otherWindow.showWindow(nullptr);
        ASSERT_TRUE(otherWindow.window()->isKeyWindow());
        EXPECT_EQ(project->windowForSheet(), projectMain);
        EXPECT_EQ(other->windowForSheet(), otherWindow.window());
        break;
    case Key::PanelOfTheProject: {
        auto *panel = new VKTPanel;
        panel->resize(100, 100);
        ToolController panelController(panel);
        project->addWindowController(&panelController);
        panel->makeKeyAndOrderFront();
        ASSERT_TRUE(panel->isKeyWindow());
        EXPECT_EQ(project->windowForHUD(), projectMain);
        project->removeWindowController(&panelController);
        panelController.close();
        break;
    }
    }
    otherWindow.close();
    other->removeWindowController(&otherWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowChoice,
    ::testing::Values(WindowChoiceCase { "ManagerOfTheProjectKeyWithASheet",
                                         Key::ManagerWithSheet },
                      WindowChoiceCase { "AnotherProjectsWindowKey", Key::OtherProjectsWindow },
                      WindowChoiceCase { "OnlyAPanelOfTheProjectKey", Key::PanelOfTheProject }),
    [](const ::testing::TestParamInfo<WindowChoiceCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(Registry, NoAcceptableWindowIsOneSoftAssertionAndNil)
{
    project->addWindowController(&tool);
    tool.showWindow(nullptr);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    EXPECT_EQ(project->windowForSheet(), nullptr);
    ASSERT_EQ(sink.events().size(), 1);
    // The tool window's class name is its base's: it has no meta-object of its own.
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .endsWith(u"Expected at least own main window controller in window controller: "
                              u"(VKTWindowController)"_s));
}

} // namespace

namespace {

// A window that stays open when told to close.
class StubbornWindow : public Platform::Window
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

TEST_F(Registry, WindowsThatStayOpenAtTheCloseAreReportedAndDropped)
{
    auto *stubborn = new StubbornWindow;
    stubborn->resize(100, 80);
    ToolController staying(stubborn);
    project->addWindowControllersFromArray({ &manager, &staying });
    manager.showWindow(nullptr);
    staying.showWindow(nullptr);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    project->closeWindows(VKTProjectController::WindowClosing::Ordinary);
    EXPECT_FALSE(manager.window()->isVisible());
    EXPECT_TRUE(project->windowControllers().isEmpty());
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_TRUE(sink.lines().last().message.contains(u"Unexpected window controllers"_s));
    delete stubborn;
}

} // namespace

namespace {

TEST_F(Registry, AReleasedProjectLeavesNoNextResponderBehind)
{
    project->addWindowController(&manager);
    ASSERT_EQ(manager.nextResponder(), project.get());
    project.reset();
    EXPECT_EQ(manager.nextResponder(), nullptr);
    project = std::make_shared<TestProject>();
}

} // namespace
