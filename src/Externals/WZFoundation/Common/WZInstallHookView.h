#pragma once

#include "Platform/AppKit/View.h"

/*!
    \brief A view that is told when it enters a window (viewDidInstall()) and before it leaves
    one (viewWillUninstall()); a move straight from one window to another keeps it installed.

    Subclasses start their observations in viewDidInstall() and stop them in viewWillUninstall(),
    calling the base first. Callers outside a window may send both directly to set a view up for
    off-screen drawing and to tear it down again. A subclass that is still installed when it is
    destroyed must uninstall itself in its own destructor (the base's runs too late to reach the
    subclass's hook).

    \note Main thread only.
*/
class WZInstallHookView : public Platform::View
{
public:
    explicit WZInstallHookView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZInstallHookView() override;

    bool isInstalled() const { return m_installed; }

    virtual void viewDidInstall();
    virtual void viewWillUninstall();

    void viewWillMoveToWindow(Platform::Window *newWindow) override;
    void viewDidMoveToWindow() override;

private:
    bool m_installed = false;
};
