#pragma once

#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Object.h"

/*!
    \brief The kit's view controller: tells its subclass when its view enters or leaves a window,
    and when a loaded view is released.

    The callbacks come in this order and always in pairs: viewWillInstall(), viewDidInstall()
    when the view enters a window; viewWillUninstall(), viewDidUninstall() when it leaves it;
    viewWillUnload(), viewDidUnload() when a loaded view is cleared with setView(nullptr).
    Controllers start their observations and fill their views in viewDidInstall() and stop them
    in viewWillUninstall(). Overrides of viewDidInstall() and viewDidUninstall() call the base
    first. viewInstalled() is key-value observable.

        class CodeListController : public WZViewController
        {
            void viewDidInstall() override
            {
                WZViewController::viewDidInstall();
                WZObservations::addObservationWithObject(this, m_project, u"codes"_s, ...);
            }
            void viewWillUninstall() override
            {
                WZObservations::removeAllObservationsForContext(this, CodesContext);
            }
        };

    \note Main thread only. A view that still has a superview must not be replaced or cleared:
    setView() fails the hard assertion "View controller %p(%@) will unload view but the view is
    still used". At destruction the same condition is a soft assertion (a destructor cannot
    throw): the view is detached and left to its superview. The unload callbacks a subclass
    overrides are not reached from ~WZViewController; a subclass that needs them clears the
    view in its own destructor.
*/
class WZViewController : public Platform::ViewController,
                         public Platform::Object,
                         public WZViewControllerProtocol
{
    Q_OBJECT
    TAVREL_OBJECT(WZViewController, Platform::Object)

public:
    // \a nibName empty: viewNibName() (the class name).
    explicit WZViewController(const QString &nibName = {}, QObject *parent = nullptr);
    ~WZViewController() override;

    bool viewInstalled() const { return m_viewInstalled; }
    void setViewInstalled(bool installed);

    void setView(Platform::View *view) override;

    void viewWillUnload() override { }
    void viewDidUnload() override { }
    void viewWillInstall() override { }
    // Sets viewInstalled.
    void viewDidInstall() override;
    void viewWillUninstall() override { }
    // Clears viewInstalled.
    void viewDidUninstall() override;

    void viewWillMoveToWindow(Platform::Window *newWindow) override;
    void viewDidMoveToWindow() override;

private:
    // The loaded view, or null; never loads.
    Platform::View *loadedView();

    bool m_viewInstalled = false;
};
