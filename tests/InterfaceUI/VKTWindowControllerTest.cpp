// VKTWindowController: closing with pending editors is a table of (editor, its answer) -> when
// the window closes, since the close is refused while a commit runs and asked again after a
// successful one. The other cases each show one rule: the error hook on both presentation
// forms without a project, the interface named by a subclass, the name for usage events, and
// the soft assertion of a controller destroyed with its window visible.

#include "InterfaceUI/VKTWindowController.h"
#include "EditorTestSupport.h"
#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "Platform/AppKit/Nib.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;
using InterfaceUITest::ScriptedEditor;

namespace {

struct CloseCase
{
    const char *name;
    bool editing;
    bool editorCommits;
    bool closesAtOnce;
    bool closesLater;
};

class WindowClose : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(WindowClose, CommitsPendingEditorsFirst)
{
    const CloseCase &c = GetParam();
    QStringList log;
    VKTWindowController controller(new Platform::Window);
    Platform::Window *window = controller.window();
    window->show();
    std::shared_ptr<ScriptedEditor> editor;
    if (c.editing) {
        editor = std::make_shared<ScriptedEditor>(u"A"_s, &log);
        editor->answer = c.editorCommits;
        editor->host = &controller;
        controller.objectDidBeginEditing(editor);
    }

    window->performClose();
    EXPECT_EQ(!window->isVisible(), c.closesAtOnce);
    if (c.closesLater)
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !window->isVisible(); }));
    else
        QCoreApplication::processEvents();
    EXPECT_EQ(!window->isVisible(), c.closesAtOnce || c.closesLater);
    EXPECT_EQ(log, c.editing ? QStringList { u"A commit async"_s } : QStringList {});
    window->closeWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowClose,
                         ::testing::Values(CloseCase { "NotEditing", false, false, true, false },
                                           CloseCase { "EditorCommits", true, true, false, true },
                                           CloseCase { "EditorRefuses", true, false, false,
                                                       false }),
                         [](const auto &info) { return std::string(info.param.name); });

class ReplacingController : public VKTWindowController
{
public:
    using VKTWindowController::VKTWindowController;
    Platform::Error willPresentError(const Platform::Error &error) const override
    {
        return Platform::Error::make(u"Test"_s, error.code(), u"Replaced"_s);
    }
};

TEST(VKTWindowController, ErrorsPassTheHookOnBothForms)
{
    KitUITest::ScriptedAlertPresenter alerts;
    ReplacingController controller(new Platform::Window);
    const Platform::Error error = Platform::Error::make(u"Test"_s, 5, u"Original"_s);

    EXPECT_FALSE(controller.presentError(error));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).message, u"Replaced"_s);
    EXPECT_EQ(alerts.shown.at(0).window, nullptr);

    std::optional<bool> recovered;
    controller.presentError(error, controller.window(), [&](bool did) { recovered = did; });
    ASSERT_EQ(alerts.openSheets(), 1);
    EXPECT_EQ(alerts.shown.at(1).message, u"Replaced"_s);
    EXPECT_EQ(alerts.shown.at(1).window, controller.window());
    alerts.finish(0);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return recovered.has_value(); }));
    EXPECT_EQ(recovered, false);

    // From a view inside the window: its window controller presents.
    auto *view = new Platform::View;
    controller.window()->setContentView(view);
    EXPECT_FALSE(VKTWindowController::presentErrorFromResponder(view, error));
    EXPECT_EQ(alerts.shown.at(2).message, u"Replaced"_s);
}

class NamedInterfaceController : public VKTWindowController
{
public:
    QString windowNibName() const override { return u"InterfaceUITestWindow"_s; }
};

TEST(VKTWindowController, LoadsTheInterfaceTheSubclassNames)
{
    Platform::Nib::registerBuilder(u"InterfaceUITestWindow"_s, [](QObject *) {
        auto *window = new Platform::Window;
        window->setObjectName(u"loaded"_s);
        return window;
    });
    NamedInterfaceController controller;
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.window()->objectName(), u"loaded"_s);
    EXPECT_EQ(controller.window()->windowController(), &controller);
}

TEST(VKTWindowController, NamesItselfForUsageEventsAndHasNoProjectOutsideOne)
{
    VKTWindowController controller;
    EXPECT_EQ(controller.vkt_nameForMetrics(), u"VKTWindowController"_s);
    EXPECT_EQ(controller.projectController(), nullptr);
    EXPECT_EQ(controller.undoManager(), nullptr);
}

TEST(VKTWindowController, DestroyedWithVisibleWindowReportsASoftAssertion)
{
    Platform::CapturingDiagnosticsSink sink;
    auto controller = std::make_unique<VKTWindowController>(new Platform::Window);
    controller->window()->show();
    controller.reset();
    bool reported = false;
    for (const auto &line : sink.lines()) {
        if (line.message.contains(u"FAILED ASSERTION: Window of <VKTWindowController"_s)
            && line.message.endsWith(u"is still visible during dealloc"_s))
            reported = true;
    }
    EXPECT_TRUE(reported);
}

} // namespace
