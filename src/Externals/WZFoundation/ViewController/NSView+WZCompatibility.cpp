#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"

#include "Externals/WZFoundation/ViewController/WZViewController.h"
#include "Platform/AppKit/View.h"

namespace {

// The flag lives on the widget, so views of any class carry it.
constexpr char InstalledKey[] = "WZViewInstalledKey";

WZViewController *kitController(const Platform::View *view)
{
    return dynamic_cast<WZViewController *>(WZCompatibility::wz_viewController(view));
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

void wz_viewWillMoveToWindow(Platform::View *view, Platform::Window *newWindow)
{
    WZViewController *controller = kitController(view);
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
    WZViewController *controller = kitController(view);
    if (!controller)
        return;
    if (!wz_isInstalled(view) && view->platformWindow()) {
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

} // namespace WZCompatibility
