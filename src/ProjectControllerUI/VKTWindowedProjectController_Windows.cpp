// The windows of the project on which sheets and HUD messages appear.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "ActionsUI/VKTProgressWindowController.h"
#include "Common/VKTProgressMonitor.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/OperationQueue.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTPopoverController.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The top of the sheet chain \a window hangs in, or the first window up the chain whose
// controller belongs to a project.
Platform::Window *climbSheets(Platform::Window *window)
{
    // Stops at the first project window even if that is itself a sheet, so a sheet with its own
    // project controller is not climbed past. A null window gives null.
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

// Unlike climbSheets, this does not stop at a project's window but goes up to the one that is no
// sheet.
Platform::Window *topOfSheetChain(Platform::Window *window)
{
    while (window && window->sheetParent())
        window = window->sheetParent();
    return window;
}

// Goes the other way, down the attached sheets: if a window carries sheet A and A carries sheet B,
// the result is B. A window without a sheet is returned itself.
Platform::Window *innermostSheet(Platform::Window *window)
{
    while (window && window->attachedSheet())
        window = window->attachedSheet();
    return window;
}

} // namespace

// Tests by class name, so derived classes count too. It says nothing about which project the
// controller belongs to; windowForSheet checks that separately for the key and main windows.
bool VKTWindowedProjectController::acceptsSheetsOn(const VKTWindowController *controller)
{
    static constexpr std::array<const char *, 5> classes { "VKTProjectWindowControlling",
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

// Tries the key window, then the main window, then the first registered window of an accepting
// kind, and finally goes down to the innermost sheet on it. Null means that there is nothing to
// attach a sheet to, so callers must handle it.
Platform::Window *VKTWindowedProjectController::windowForSheet() const
{
    const QList<VKTWindowController *> registered = windowControllers();
    if (isHeadless() || registered.isEmpty())
        return nullptr;
    const std::shared_ptr<VKTProjectController> self = projectController();
    // The key or main window may belong to another open project, so both the kind and the project
    // must match.
    const auto acceptable = [&](Platform::Window *window) {
        if (!window)
            return false;
        auto *controller = qobject_cast<VKTWindowController *>(window->windowController());
        // acceptsSheetsOn must come first: it answers false for null, which protects the call on
        // the controller after it.
        return acceptsSheetsOn(controller) && controller->projectController() == self;
    };
    Platform::Application &application = Platform::Application::shared();
    Platform::Window *window = climbSheets(application.keyWindow());
    if (!acceptable(window))
        window = climbSheets(application.mainWindow());
    if (!acceptable(window)) {
        window = nullptr;
        // Registry order decides. The search ends at the first accepting controller even if that
        // one has no window, which then leads to the assertion below.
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
    // The chosen window may already carry a sheet, so the new one goes on the last sheet of the
    // chain.
    return innermostSheet(window);
}

// Asks a controller for its window only when that is loaded, so a mere comparison does not call
// for one that has not been needed yet.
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

// Looks for a window that is not a panel, in falling order of fitness: the top of the key or main
// window's sheet chain, the main window itself, the first registered window. Null is a normal
// result.
Platform::Window *VKTWindowedProjectController::windowForHUD() const
{
    Platform::Application &application = Platform::Application::shared();
    // The key window goes before the main one. Climbing to the top puts the message on the window
    // underneath and not on its sheet.
    for (Platform::Window *start : { application.keyWindow(), application.mainWindow() }) {
        Platform::Window *window = topOfSheetChain(start);
        if (window && !window->isPanel() && isRegisteredWindow(window))
            return window;
    }
    const QList<VKTWindowController *> registered = windowControllers();
    Platform::Window *main = application.mainWindow();
    // Catches what the climb above misses: a main window that is registered itself but hangs as a
    // sheet on a window that is not.
    for (VKTWindowController *controller : registered) {
        Platform::Window *window = controller->isWindowLoaded() ? controller->window() : nullptr;
        if (window && window == main && !window->isPanel())
            return window;
    }
    if (!registered.isEmpty()) {
        // While any controller is registered, the answer ends here, even with null. The main
        // window of something else is not used instead.
        Platform::Window *first = registered.first()->window();
        return first && !first->isPanel() ? first : nullptr;
    }
    // Only for an empty registry: the top of the main window's chain, without asking whose it is.
    Platform::Window *window = topOfSheetChain(main);
    return window && !window->isPanel() ? window : nullptr;
}

// --- Making and closing the windows ---

void VKTWindowedProjectController::makeWindowControllers()
{
    // A headless project gets neither windows nor the alert below.
    if (isHeadless())
        return;
    // The empty test comes first, so a project that already has a window does not get a second
    // one. A window that cannot be made is logged, and the method goes on.
    if (windowControllers().isEmpty() && !createProjectWindowController())
        TAVREL_LOG(lcProjectControllerUI, Warning).noquote()
            << u"No project window could be made for %1"_s.arg(description());
    // Comes after the windows, because the alert looks for one of them through windowForSheet.
    if (storeManager() && storeManager()->isRestoredFromWorkingCopy())
        showRestoredFromBackupAlert();
}

void VKTWindowedProjectController::showRestoredFromBackupAlert()
{
    Platform::Alert alert;
    alert.setMessageText(tr("Project restored from backup."));
    alert.setInformativeText(tr("Tavrel restored the project from automatic backup because it "
                                "has not been properly saved before closing."));
    // The order of the two calls matters: the first button added answers with
    // ModalResponseFirstButton, which the handler takes as the wish to send feedback.
    alert.addButton(tr("Feedback"));
    alert.addButton(tr("OK"));
    const auto handler = guardedSheetHandler([](int returnCode) {
        if (returnCode == Platform::ModalResponseFirstButton)
            Platform::Application::shared().sendAction(u"createFeedbackMail:"_s, nullptr, nullptr);
    });
    Blocks::wz_beginSheetApplicationModalForWindow(
        alert, windowForSheet(),
        [handler](Platform::ModalResponse response) { handler(int(response)); });
}

// Wraps a handler so that it runs only while the project is alive and not closing or closed.
// Otherwise the answer is dropped and the inner handler is not called.
std::function<void(int)>
VKTWindowedProjectController::guardedSheetHandler(std::function<void(int)> handler)
{
    // Weak, so an open sheet does not keep the project alive. If no shared_ptr owned the project,
    // this would be empty and the handler would not run.
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    return [weak, handler = std::move(handler)](int returnCode) {
        // The locked pointer lives until the end of the call and keeps the project from being
        // destroyed while the handler works.
        const std::shared_ptr<VKTProjectController> self = weak.lock();
        // A sheet or popover that outlives its project's close acts on nothing.
        if (!self || self->isClosing() || self->isClosed())
            return;
        handler(returnCode);
    };
}

// Gives null for a sheet that was not set or has been taken out.
VKTWindowController *VKTWindowedProjectController::customSheet(CustomSheet sheet) const
{
    return m_customSheets.value(sheet);
}

// Takes the place of an earlier controller for the same sheet; that one is not closed here.
void VKTWindowedProjectController::setCustomSheet(CustomSheet sheet,
                                                  VKTWindowController *windowController)
{
    m_customSheets.insert(sheet, windowController);
}

void VKTWindowedProjectController::setPopoverController(VKTPopoverController *popoverController)
{
    m_popoverController = popoverController;
}

void VKTWindowedProjectController::removeCustomWindowControllers()
{
    // The duplication sheet and the popover go too: their handlers would otherwise act on the
    // closed project.
    for (CustomSheet sheet :
         { CustomSheet::RenameProject, CustomSheet::AddTags, CustomSheet::AddSmartTag,
           CustomSheet::ChangeUser, CustomSheet::ChangeInterCoderAgreementMode,
           CustomSheet::Authentication, CustomSheet::DuplicateDocumentsSettings }) {
        // Taken out of the table before it is closed, so code that runs during the close no longer
        // finds it. The QPointer guards against a controller that has already been destroyed.
        const QPointer<VKTWindowController> controller = m_customSheets.take(sheet);
        if (controller)
            controller->close();
    }
    // The member is cleared first for the same reason: while the popover is disposed of,
    // popoverController() already answers null.
    if (const QPointer<VKTPopoverController> popover = std::exchange(m_popoverController, nullptr))
        popover->disposePopover();
}

// An Ordinary close keeps the registry while windows close and removes those that went. Any other
// mode empties the registry first, so closing windows no longer find themselves in it. Deferred
// also leaves the custom sheets and the popover in place.
void VKTWindowedProjectController::closeWindows(WindowClosing closing)
{
    if (closing != WindowClosing::Deferred)
        removeCustomWindowControllers();
    // A copy of the list, because the registry is emptied or shortened while the loop runs.
    const QList<VKTWindowController *> registered = windowControllers();
    if (closing != WindowClosing::Ordinary)
        setWindowControllers({});
    for (VKTWindowController *controller : registered) {
        controller->close();
        // A window that closed takes its controller out of the registry (the platform tells
        // the delegate on the next turn: the registry lets it go now).
        if (closing == WindowClosing::Ordinary
            && (!controller->isWindowLoaded() || !controller->window()->isVisible()))
            removeWindowController(controller);
    }
    if (closing == WindowClosing::Ordinary) {
        // A window that stayed visible is still registered at this point and trips the assertion.
        // The empty last argument lets the method go on, and the registry is cleared all the same.
        TAVREL_SOFT_ASSERT_MSG(windowControllers().isEmpty(), u"Unexpected window controllers"_s,
                               {});
        setWindowControllers({});
    }
}

// Blocks until the queue has finished, inside the progress window's performBlock. Without a
// current monitor there is no progress to report, but the wait takes place just the same.
void VKTWindowedProjectController::waitForBackgroundWork()
{
    Platform::OperationQueue &queue = backgroundOperationQueue();
    VKTProgressWindowController::sharedInstance().performBlock([&queue] {
        VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
        if (monitor) {
            monitor->beginTask(1);
            monitor->setTaskName(tr("Closing project\u2026"));
        }
        queue.waitUntilAllOperationsAreFinished();
        if (monitor)
            monitor->endTask();
    });
}

VKTPopoverController *VKTWindowedProjectController::popoverController() const
{
    return m_popoverController;
}
