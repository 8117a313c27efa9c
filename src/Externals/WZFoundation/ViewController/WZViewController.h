#pragma once

#include "Externals/WZFoundation/ViewController/WZViewControllerLifecycle.h"
#include "Platform/AppKit/ViewController.h"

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

    \note Main thread only. The rules for replacing and clearing the view, and at destruction,
    are those of WZViewControllerLifecycle.
*/
class WZViewController : public WZViewControllerLifecycle<Platform::ViewController>
{
    Q_OBJECT
    TAVREL_OBJECT(WZViewController, Platform::Object)

public:
    // \a nibName empty: viewNibName() (the class name).
    explicit WZViewController(const QString &nibName = {}, QObject *parent = nullptr);
    ~WZViewController() override;
};
