/*
 * Turns window moves into paired install and uninstall calls, with one flag ensuring that neither
 * is sent twice in a row by a move.
 */
#include "Externals/WZFoundation/Common/WZInstallHookView.h"

WZInstallHookView::WZInstallHookView(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{
}

WZInstallHookView::~WZInstallHookView() = default;

void WZInstallHookView::viewDidInstall()
{
    m_installed = true;
}

void WZInstallHookView::viewWillUninstall()
{
    m_installed = false;
}

void WZInstallHookView::viewWillMoveToWindow(Platform::Window *newWindow)
{
    Platform::View::viewWillMoveToWindow(newWindow);
    // A move to another window has a non-null target, so the flag stays set and
    // viewDidMoveToWindow() sends no second install.
    if (!newWindow && m_installed)
        viewWillUninstall();
}

void WZInstallHookView::viewDidMoveToWindow()
{
    Platform::View::viewDidMoveToWindow();
    if (!m_installed && platformWindow())
        viewDidInstall();
}
