// The windows of the project on which sheets and HUD messages appear.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <array>

namespace {

// The top of the sheet chain \a window hangs in, or the first window up the chain whose
// controller belongs to a project.
Platform::Window *climbSheets(Platform::Window *window)
{
    while (window) {
        auto *controller = qobject_cast<VKTWindowController *>(window->windowController());
        if (controller && controller->projectController())
            return window;
        if (!window->sheetParent())
            return window;
        window = window->sheetParent();
    }
    return nullptr;
}

Platform::Window *topOfSheetChain(Platform::Window *window)
{
    while (window && window->sheetParent())
        window = window->sheetParent();
    return window;
}

Platform::Window *innermostSheet(Platform::Window *window)
{
    while (window && window->attachedSheet())
        window = window->attachedSheet();
    return window;
}

} // namespace

bool VKTWindowedProjectController::acceptsSheetsOn(const VKTWindowController *controller)
{
    static constexpr std::array<const char *, 5> classes { "VKTProjectWindowController",
                                                           "VKTEntityBrowserWindowController",
                                                           "VKTEntityGroupBrowserWindowController",
                                                           "VKTEntityExplorerWindowController",
                                                           "VKTQueryToolWindowController" };
    if (!controller)
        return false;
    for (const char *name : classes) {
        if (controller->inherits(name))
            return true;
    }
    return false;
}

Platform::Window *VKTWindowedProjectController::windowForSheet() const
{
    const QList<VKTWindowController *> registered = windowControllers();
    if (isHeadless() || registered.isEmpty())
        return nullptr;
    const std::shared_ptr<VKTProjectController> self = projectController();
    const auto acceptable = [&](Platform::Window *window) {
        if (!window)
            return false;
        auto *controller = qobject_cast<VKTWindowController *>(window->windowController());
        return acceptsSheetsOn(controller) && controller->projectController() == self;
    };
    Platform::Application &application = Platform::Application::shared();
    Platform::Window *window = climbSheets(application.keyWindow());
    if (!acceptable(window))
        window = climbSheets(application.mainWindow());
    if (!acceptable(window)) {
        window = nullptr;
        for (VKTWindowController *controller : registered) {
            if (acceptsSheetsOn(controller)) {
                window = controller->window();
                break;
            }
        }
    }
    // A project whose window could not be made, or one that is closing: the callers present
    // application-modally or log instead.
    if (!window) {
        QStringList names;
        for (VKTWindowController *controller : registered)
            names.append(QString::fromLatin1(controller->metaObject()->className()));
        TAVREL_SOFT_ASSERT_MSG(
            false,
            QStringLiteral("Expected at least own main window controller in window controller: %1")
                .arg(QStringLiteral("(") + names.join(QStringLiteral(", ")) + QStringLiteral(")")),
            return nullptr);
    }
    return innermostSheet(window);
}

bool VKTWindowedProjectController::isRegisteredWindow(const Platform::Window *window) const
{
    if (!window)
        return false;
    for (VKTWindowController *controller : windowControllers()) {
        if (controller->isWindowLoaded() && controller->window() == window)
            return true;
    }
    return false;
}

Platform::Window *VKTWindowedProjectController::windowForHUD() const
{
    Platform::Application &application = Platform::Application::shared();
    for (Platform::Window *start : { application.keyWindow(), application.mainWindow() }) {
        Platform::Window *window = topOfSheetChain(start);
        if (window && !window->isPanel() && isRegisteredWindow(window))
            return window;
    }
    const QList<VKTWindowController *> registered = windowControllers();
    Platform::Window *main = application.mainWindow();
    for (VKTWindowController *controller : registered) {
        Platform::Window *window = controller->isWindowLoaded() ? controller->window() : nullptr;
        if (window && window == main && !window->isPanel())
            return window;
    }
    if (!registered.isEmpty()) {
        Platform::Window *first = registered.first()->window();
        return first && !first->isPanel() ? first : nullptr;
    }
    Platform::Window *window = topOfSheetChain(main);
    return window && !window->isPanel() ? window : nullptr;
}
