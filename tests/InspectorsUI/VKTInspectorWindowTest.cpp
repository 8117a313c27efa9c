// The project's floating inspector over an opened, windowed project: opened by the project's
// command (once), showing the project pane without its title and the comment pane, its frame
// saved with the project's windows and brought back at the next opening (hostile saved frames
// ignored), closed by its own button, Ctrl+W and with the project.

#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTInspectorArea.h"
#include "InspectorsUI/VKTInspectorWindow.h"
#include "InspectorsUI/VKTInspectorWindowController.h"
#include "InspectorsUI/VKTProjectInspector.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "TestSupport/TavrelTest.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString selector)
        : m_selector(std::move(selector))
    { }
    QString action() const override { return m_selector; }

private:
    QString m_selector;
};

class InspectorWindow : public ::testing::Test
{
protected:
    InspectorWindow()
    {
        VKTPresentationModelHooks::install();
        VKTWindowedProjectController::install();
        VKTInspectorWindowController::install();
        fixture.makeSavedProject(2, u"Alpha"_s);
        // What the library's start-up attaches to its main context.
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        open();
    }
    ~InspectorWindow() override
    {
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        for (const QPointer<VKTInspectorWindowController> &made : std::as_const(inspectors)) {
            if (!made)
                continue;
            if (made->isWindowLoaded())
                made->window()->orderOut();
            delete made.data();
        }
        VKTProjectWindowKinds::unregisterKind("VKTInspectorWindowController");
        VKTProjectController::setMaker({});
    }

    void open()
    {
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        windowed = VKTWindowedProjectController::from(controller.get());
        ASSERT_NE(windowed, nullptr);
    }
    void closeProject()
    {
        ASSERT_TRUE(controller->close(true));
        controller.reset();
        windowed = nullptr;
    }

    // The registered inspector windows of the project.
    QList<VKTInspectorWindowController *> registered() const
    {
        QList<VKTInspectorWindowController *> found;
        for (VKTWindowController *each : windowed->windowControllers()) {
            if (auto *inspector = qobject_cast<VKTInspectorWindowController *>(each))
                found.append(inspector);
        }
        return found;
    }
    VKTInspectorWindowController *showProjectInfo()
    {
        EXPECT_TRUE(windowed->performAction(u"showProjectInfo:"_s, nullptr));
        const QList<VKTInspectorWindowController *> found = registered();
        if (found.size() != 1)
            return nullptr;
        inspectors.append(found.first());
        return found.first();
    }
    // A new inspector of the project, built and restored from \a state, not shown.
    VKTInspectorWindowController *restored(const QVariantMap &state)
    {
        auto *made = qobject_cast<VKTInspectorWindowController *>(
            windowed->createProjectInspectorWindowController());
        if (!made)
            return nullptr;
        inspectors.append(made);
        made->restoreStateWithData(state);
        return made;
    }
    // Waits for the area's pass and the deferred size observation.
    static void settle()
    {
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(60));
    }

    // Waits until \a controller has gone. A close that ran outside any event delivery (the
    // project's own close, called from the test) leaves its deferred deletion to the main event
    // loop, which the suite does not run: it is sent here as that loop would.
    static bool gone(const QPointer<VKTInspectorWindowController> &controller)
    {
        return TavrelTest::processEventsUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return controller.isNull();
        });
    }

    static QStringList shownPanes(VKTInspectorArea *area)
    {
        QStringList names;
        for (VKTInspector *pane : area->visibleInspectors())
            names.append(pane->className());
        return names;
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowedProjectController *windowed = nullptr;
    QList<QPointer<VKTInspectorWindowController>> inspectors;
};

} // namespace

// Project Info twice is one window, in front, titled "Project": the project pane without its
// title, then the comment pane, inside the border and below the title strip; the window is at
// least the area's minimum plus the border and the strip, and follows a larger minimum.
TEST_F(InspectorWindow, ProjectInfoShowsOneWindowWithTheProjectPaneWithoutItsTitle)
{
    VKTInspectorWindowController *inspector = showProjectInfo();
    ASSERT_NE(inspector, nullptr);
    ASSERT_EQ(showProjectInfo(), inspector) << "the second command shows the same window";
    VKTInspectorWindow *window = inspector->inspectorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->canBecomeMainWindow());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_EQ(window->windowTitle(), u"Project"_s);
    EXPECT_EQ(window->titleTextField()->text(), u"Project"_s);
    EXPECT_EQ(window->titleTextField()->geometry(), QRect(20, 4, window->width() - 40, 19));
    EXPECT_EQ(window->closeButton()->geometry(), QRect(8, 8, 12, 12));
    EXPECT_FALSE(window->closeButton()->icon().isNull());
    EXPECT_EQ(inspector->resultType(), VKTResultTypeWithEntityType(1));

    VKTInspectorArea *area = inspector->inspectorArea();
    ASSERT_NE(area, nullptr);
    settle();
    EXPECT_EQ(shownPanes(area),
              QStringList({ u"VKTProjectInspector"_s, u"VKTCommentInspector"_s }));
    EXPECT_EQ(area->inspectors().size(), 16);
    auto *projectPane = qobject_cast<VKTProjectInspector *>(area->visibleInspectors().first());
    ASSERT_NE(projectPane, nullptr);
    EXPECT_FALSE(projectPane->showTitle());
    EXPECT_EQ(projectPane->nameTextField()->text(), u"Alpha"_s);
    EXPECT_EQ(projectPane->nameTextField()->y(), 8) << "no title row above the name";
    EXPECT_EQ(inspector->areaHost()->geometry(), window->contentViewFrame());
    EXPECT_EQ(window->contentViewFrame(), QRect(1, 26, window->width() - 2, window->height() - 27));

    EXPECT_EQ(window->minimumSize(), QSize(230 + 2, 100 + 27));
    EXPECT_GE(window->width(), 232);
    area->setMinSize(QSizeF(400.2, 500));
    settle();
    EXPECT_EQ(window->minimumSize(), QSize(401 + 2, 500 + 27));
    EXPECT_EQ(window->size(), QSize(403, 527)) << "a smaller window grows to the new minimum";
    window->resize(600, 700);
    area->setMinSize(QSizeF(230, 100));
    settle();
    EXPECT_EQ(window->size(), QSize(600, 700)) << "a larger window keeps its size";
    EXPECT_EQ(inspector->areaHost()->geometry(), QRect(1, 26, 598, 673));
}

// The frame and the host's state are saved with the project's windows and come back when the
// project opens again; moving marks the state out of date.
TEST_F(InspectorWindow, TheFrameComesBackAtTheNextOpening)
{
    VKTInspectorWindowController *inspector = showProjectInfo();
    ASSERT_NE(inspector, nullptr);
    int invalidated = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTRestorableStateInvalidNotification, inspector,
        [&](const Platform::Notification &) { ++invalidated; });
    inspector->window()->setGeometry(100, 200, 500, 350);
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_GT(invalidated, 0);
    const std::optional<QVariantMap> own = inspector->stateDataForRestoration();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->value(u"Frame"_s), QVariant(u"{{100, 200}, {500, 350}}"_s));
    EXPECT_EQ(own->value(u"AreaHost"_s).typeId(), QMetaType::QVariantMap);

    const QVariant state = windowed->stateDataForRestoration();
    closeProject();
    open();
    ASSERT_TRUE(registered().isEmpty());
    windowed->restoreStateWithData(state);
    ASSERT_EQ(registered().size(), 1);
    VKTInspectorWindowController *back = registered().first();
    inspectors.append(back);
    EXPECT_TRUE(back->window()->isVisible());
    EXPECT_EQ(back->window()->geometry(), QRect(100, 200, 500, 350));
    EXPECT_EQ(back->project(), controller->project()) << "the reopened project's own";
    ASSERT_NE(back->inspectorArea(), nullptr);
    settle();
    EXPECT_EQ(shownPanes(back->inspectorArea()),
              QStringList({ u"VKTProjectInspector"_s, u"VKTCommentInspector"_s }));

    // A saved state that names the window twice still gives one.
    QVariantMap twice = state.toMap();
    QVariantList entries = twice.value(u"WindowControllers"_s).toList();
    entries.append(entries);
    twice.insert(u"WindowControllers"_s, entries);
    windowed->restoreStateWithData(twice);
    EXPECT_EQ(registered().size(), 1);
}

// Saved frames from outside: only a positive size applies, a frame on no screen comes onto the
// primary one, one below the minimum grows to it; garbage and a host state of the wrong type
// leave the window as built.
TEST_F(InspectorWindow, HostileSavedFramesAreIgnoredOrBroughtOnScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize built = [&] {
        VKTInspectorWindowController *plain = restored({});
        return plain ? plain->window()->size() : QSize();
    }();
    ASSERT_TRUE(built.isValid());
    struct Case
    {
        const char *name;
        QVariant frame;
        std::optional<QRect> expected; // nullopt: the size as built
    };
    const QList<Case> cases = {
        { "applied", u"{{10, 20}, {300, 400}}"_s, QRect(10, 20, 300, 400) },
        { "zero width", u"{{10, 20}, {0, 400}}"_s, std::nullopt },
        { "zero size", u"{{0, 0}, {0, 0}}"_s, std::nullopt },
        { "negative height", u"{{10, 20}, {300, -400}}"_s, std::nullopt },
        { "not finite", u"{{nan, 20}, {300, inf}}"_s, std::nullopt },
        { "beyond every screen's reach", u"{{1e308, 0}, {300, 400}}"_s, std::nullopt },
        { "garbage", u"{{three, four}}"_s, std::nullopt },
        { "a number", 42, std::nullopt },
        { "off every screen", u"{{-50000, -40000}, {300, 400}}"_s,
          QRect(available.topLeft(), QSize(300, 400)) },
        { "too small", u"{{10, 20}, {50, 40}}"_s, QRect(10, 20, 232, 127) },
    };
    for (const Case &each : cases) {
        for (const QVariant &host : { QVariant(u"Area"_s), QVariant(QVariantList { 1, 2 }),
                                      QVariant(QVariantMap { { u"Area"_s, 7 } }) }) {
            VKTInspectorWindowController *inspector
                = restored({ { u"Frame"_s, each.frame }, { u"AreaHost"_s, host } });
            ASSERT_NE(inspector, nullptr) << each.name;
            const QRect frame = inspector->window()->geometry();
            if (each.expected)
                EXPECT_EQ(frame, *each.expected) << each.name;
            else
                EXPECT_EQ(frame.size(), built) << each.name;
            ASSERT_NE(inspector->inspectorArea(), nullptr) << each.name;
            EXPECT_EQ(inspector->areaHost()->area(), inspector->inspectorArea()) << each.name;
            windowed->removeWindowController(inspector);
        }
    }
}

// The panel's own close button, the Close command and Ctrl+W close it; Ctrl+Shift+W does not.
// A closed panel leaves the project and goes; the next Project Info makes a new one.
TEST_F(InspectorWindow, TheCloseButtonTheCloseCommandAndCtrlWCloseThePanel)
{
    struct Case
    {
        const char *name;
        std::function<void(VKTInspectorWindow *)> close;
    };
    const QList<Case> cases = {
        { "close button", [](VKTInspectorWindow *window) { window->closeButton()->click(); } },
        { "Close command",
          [](VKTInspectorWindow *window) {
              Item item(u"performClose:"_s);
              EXPECT_TRUE(window->validateUserInterfaceItem(item));
              EXPECT_TRUE(window->performAction(u"performClose:"_s, nullptr));
          } },
        { "Ctrl+W",
          [](VKTInspectorWindow *window) {
              QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
              EXPECT_TRUE(window->isVisible()) << "Ctrl+Shift+W leaves it open";
              QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
          } },
    };
    for (const Case &each : cases) {
        VKTInspectorWindowController *inspector = showProjectInfo();
        ASSERT_NE(inspector, nullptr) << each.name;
        const QPointer<VKTInspectorWindowController> guard(inspector);
        VKTInspectorWindow *window = inspector->inspectorWindow();
        ASSERT_TRUE(window->isKeyWindow()) << each.name;
        each.close(window);
        EXPECT_FALSE(window->isVisible()) << each.name;
        EXPECT_TRUE(gone(guard)) << each.name << ": the closed panel goes";
        EXPECT_TRUE(registered().isEmpty()) << each.name;
    }
}

// Closing the panel while it is key makes the frontmost other visible window key.
TEST_F(InspectorWindow, ClosingWhileKeyHandsKeyToTheFrontmostOtherWindow)
{
    Platform::Window back;
    Platform::Window front;
    back.makeKeyAndOrderFront();
    front.makeKeyAndOrderFront();
    VKTInspectorWindowController *inspector = showProjectInfo();
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->window()->isKeyWindow());
    inspector->inspectorWindow()->closeButton()->click();
    EXPECT_TRUE(front.isKeyWindow());
    back.orderOut();
    front.orderOut();
}

// The panel closes with its project and goes; its panes are not asked again.
TEST_F(InspectorWindow, ThePanelClosesWithTheProject)
{
    VKTInspectorWindowController *inspector = showProjectInfo();
    ASSERT_NE(inspector, nullptr);
    const QPointer<VKTInspectorWindowController> guard(inspector);
    const QPointer<Platform::Window> window = inspector->window();
    settle();
    closeProject();
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_TRUE(gone(guard));
    EXPECT_TRUE(window.isNull()) << "the controller takes its window along";
}

// The panel's area tree goes with the panel at once, without a later turn of the event loop.
TEST_F(InspectorWindow, APanelGoneTakesItsAreaTreeWithIt)
{
    VKTInspectorWindowController *inspector = showProjectInfo();
    ASSERT_NE(inspector, nullptr);
    const QPointer<VKTArea> root = inspector->areaHost()->area();
    ASSERT_FALSE(root.isNull());
    inspector->window()->orderOut();
    delete inspector;
    EXPECT_TRUE(root.isNull());
}

// Project Info right after a close, before the closed window's notice arrives, shows that same
// panel again; the late notice neither takes it from the project nor deletes it, so the project
// still has exactly one panel.
TEST_F(InspectorWindow, ProjectInfoRightAfterACloseKeepsOnePanel)
{
    VKTInspectorWindowController *inspector = showProjectInfo();
    ASSERT_NE(inspector, nullptr);
    const QPointer<VKTInspectorWindowController> guard(inspector);
    inspector->inspectorWindow()->closeButton()->click();
    ASSERT_FALSE(inspector->window()->isVisible());
    EXPECT_EQ(showProjectInfo(), inspector);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(guard.isNull()) << "a shown panel is not deleted";
    EXPECT_TRUE(inspector->window()->isVisible());
    EXPECT_EQ(registered(), QList<VKTInspectorWindowController *>({ inspector }));
    EXPECT_EQ(showProjectInfo(), inspector) << "no second panel";
    EXPECT_EQ(registered().size(), 1);
}
