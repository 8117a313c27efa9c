/*
 * Keeps a view's controller and install flag, and turns window moves and view replacement into
 * lifecycle callbacks. The will-move hook only reads the flag, while the did-move hook flips it
 * before calling the controller, so the two must run in that order for each move. A controller
 * that does not implement the callback interface is treated like no controller at all. Replacement
 * and destruction both look at the old view only if it is already loaded, so neither creates a
 * view just to let it go.
 */
#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

// The flag lives on the widget, so views of any class carry it.
constexpr char InstalledKey[] = "WZViewInstalledKey";

// The cast goes sideways, from the platform controller to an interface it does not derive from, so
// it needs the run-time type and gives null for plain controllers.
WZViewControllerProtocol *kitController(const Platform::View *view)
{
    return dynamic_cast<WZViewControllerProtocol *>(WZCompatibility::wz_viewController(view));
}

// metaObject() is virtual: called from the lifecycle destructor, it names a base class, since the
// subclass part is already gone.
QString stillUsedMessage(const Platform::ViewController *controller)
{
    return u"View controller 0x%1(%2) will unload view but the view is still used"_s.arg(
        QString::number(quintptr(controller), 16),
        QString::fromLatin1(controller->metaObject()->className()));
}

// The loaded view, or null; never loads.
Platform::View *loadedView(Platform::ViewController *controller)
{
    return controller->isViewLoaded() ? controller->view() : nullptr;
}

} // namespace

namespace WZCompatibility {

void wz_setViewController(Platform::View *view, Platform::ViewController *controller)
{
    if (view->viewController() != controller)
        view->setViewController(controller);
}

Platform::ViewController *wz_viewController(const Platform::View *view)
{
    return view->viewController();
}

void wz_setInstalled(Platform::View *view, bool installed)
{
    view->setProperty(InstalledKey, installed);
}

bool wz_isInstalled(const Platform::View *view)
{
    return view->property(InstalledKey).toBool();
}

// With the flag set, a move to another window matches neither condition, so nothing is sent.
void wz_viewWillMoveToWindow(Platform::View *view, Platform::Window *newWindow)
{
    WZViewControllerProtocol *controller = kitController(view);
    if (!controller)
        return;
    if (newWindow && !wz_isInstalled(view))
        controller->viewWillInstall();
    // The flag is read again: the callback above may have changed it.
    if (!newWindow && wz_isInstalled(view))
        controller->viewWillUninstall();
}

void wz_viewDidMoveToWindow(Platform::View *view)
{
    WZViewControllerProtocol *controller = kitController(view);
    if (!controller)
        return;
    if (!wz_isInstalled(view) && view->platformWindow()) {
        // The flag changes before the callback, so code run from viewDidInstall() already sees the
        // view as installed.
        wz_setInstalled(view, true);
        controller->viewDidInstall();
    }
    if (wz_isInstalled(view) && !view->platformWindow()) {
        wz_setInstalled(view, false);
        controller->viewDidUninstall();
    }
}

void wz_setNextResponder(Platform::View *view, Platform::Responder *responder)
{
    if (Platform::ViewController *controller = view->viewController())
        controller->setNextResponder(responder);
    else
        view->setNextResponder(responder);
}

void wz_replaceView(Platform::ViewController *controller, WZViewControllerProtocol *callbacks,
                    Platform::View *newView, const std::function<void()> &store)
{
    Platform::View *oldView = loadedView(controller);
    // Also covers clearing a controller whose view was never loaded: both sides are null and no
    // unload callback runs.
    if (oldView == newView)
        return;
    const bool wasLoaded = oldView != nullptr;
    // Checked before any callback or change, so a failed assertion leaves the controller and its
    // view as they were.
    if (oldView)
        TAVREL_ASSERT(!oldView->parentWidget(), stillUsedMessage(controller));
    if (!newView && wasLoaded)
        callbacks->viewWillUnload();
    // The old view must drop its controller before the new one is stored, or its later window
    // moves would still reach this controller.
    if (oldView)
        wz_setViewController(oldView, nullptr);
    // The platform stores the view and makes the controller its controller.
    store();
    if (!newView && wasLoaded)
        callbacks->viewDidUnload();
}

void wz_detachViewAtDestruction(Platform::ViewController *controller)
{
    Platform::View *view = loadedView(controller);
    if (!view)
        return;
    TAVREL_SOFT_ASSERT_MSG(!view->parentWidget(), stillUsedMessage(controller), {});
    wz_setViewController(view, nullptr);
    // The platform deletes a view that has no parent; one still in a view tree stays with it.
}

} // namespace WZCompatibility
