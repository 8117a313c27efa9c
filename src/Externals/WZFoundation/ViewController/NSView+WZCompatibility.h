#pragma once

#include <functional>

class QString;

namespace Platform {
class Responder;
class View;
class ViewController;
class Window;
} // namespace Platform

/*!
    \brief The install and unload callbacks of the kit's controllers (WZViewController,
    WZCollectionViewItem), in the order they come: viewWillUnload(), viewDidUnload() when a
    loaded view is cleared; viewWillInstall(), viewDidInstall() when the view enters a window;
    viewWillUninstall(), viewDidUninstall() when it leaves it.
*/
class WZViewControllerProtocol
{
public:
    virtual ~WZViewControllerProtocol() = default;
    virtual void viewWillUnload() = 0;
    virtual void viewDidUnload() = 0;
    virtual void viewWillInstall() = 0;
    virtual void viewDidInstall() = 0;
    virtual void viewWillUninstall() = 0;
    virtual void viewDidUninstall() = 0;
};

/*!
    Per-view state of the install lifecycle, for every view: the view's controller (held weakly;
    it reads null once the controller is gone) and the install flag (absent reads as false).

    The two move hooks send the lifecycle callbacks of a WZViewController that is the view's
    controller (any WZViewControllerProtocol); a view without one, or whose controller has gone,
   gets nothing and never sets its flag. WZViewController calls them from the platform's move
   notifications, after the platform's own handling:

    - will-move to a window while not installed: viewWillInstall(); will-move to no window while
      installed: viewWillUninstall();
    - did-move, now in a window, not installed: flag set, viewDidInstall(); now in no window,
      installed: flag cleared, viewDidUninstall().

    A move straight from one window to another sends none of them. Main thread only.
*/
namespace WZCompatibility {

// Stores \a controller when it differs from the current one (null clears).
void wz_setViewController(Platform::View *view, Platform::ViewController *controller);
Platform::ViewController *wz_viewController(const Platform::View *view);

void wz_setInstalled(Platform::View *view, bool installed);
bool wz_isInstalled(const Platform::View *view);

void wz_viewWillMoveToWindow(Platform::View *view, Platform::Window *newWindow);
void wz_viewDidMoveToWindow(Platform::View *view);

// The controller's next responder when the view has a controller, else the view's own.
void wz_setNextResponder(Platform::View *view, Platform::Responder *responder);

// setView() of the kit's controllers: nothing for the current view; a hard assertion "View
// controller %p(%@) will unload view but the view is still used" while the old view has a
// superview; the unload callbacks only when a loaded view is cleared. \a store lets the
// platform store the new view.
void wz_replaceView(Platform::ViewController *controller, WZViewControllerProtocol *callbacks,
                    Platform::View *newView, const std::function<void()> &store);
// At the controller's destruction: the same check as a soft assertion (a destructor cannot
// throw), then the view is detached; one still in a view tree stays with it.
void wz_detachViewAtDestruction(Platform::ViewController *controller);

} // namespace WZCompatibility
