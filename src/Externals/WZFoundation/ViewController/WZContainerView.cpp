/*
 * Ties a child controller's view to the time the container is installed. Install, uninstall and a
 * change of child all go through one swap routine, which takes an old and a new controller, either
 * of which may be null. A child set earlier is just remembered, and its view is not asked for
 * until installation.
 */
#include "Externals/WZFoundation/ViewController/WZContainerView.h"

#include "Platform/AppKit/ViewController.h"

WZContainerView::WZContainerView(QWidget *parent)
    : WZView(parent)
{ }

WZContainerView::WZContainerView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{ }

void WZContainerView::setChildViewController(Platform::ViewController *controller)
{
    Platform::ViewController *old = m_childViewController;
    if (old == controller)
        return;
    // Stored before the swap, so a resize during it already works on the new child.
    m_childViewController = controller;
    if (isInstalled())
        updateChildViewWithOldViewController(old, controller);
}

void WZContainerView::viewDidInstall()
{
    WZView::viewDidInstall();
    updateChildViewWithOldViewController(nullptr, m_childViewController);
}

void WZContainerView::viewWillUninstall()
{
    WZView::viewWillUninstall();
    updateChildViewWithOldViewController(m_childViewController, nullptr);
}

void WZContainerView::updateChildViewWithOldViewController(Platform::ViewController *oldController,
                                                           Platform::ViewController *newController)
{
    Platform::View *newView = newController ? newController->view() : nullptr;
    Platform::View *oldView = oldController ? oldController->view() : nullptr;
    // Compares views, not controllers, so a shared view stays in place instead of leaving and
    // re-entering the window.
    if (newView == oldView)
        return;
    if (oldView)
        oldView->removeFromSuperview();
    if (newView) {
        // Sized before it is added, so the child enters the container at its final size.
        newView->setFrame(bounds());
        addSubview(newView);
        newView->lower();
    }
}

void WZContainerView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    // The child's view follows the container's size (width and height sizable).
    if (m_childViewController && m_childViewController->isViewLoaded()) {
        Platform::View *child = m_childViewController->view();
        // The child's view may be loaded but sit elsewhere, for instance while the container is
        // uninstalled; then its frame is left alone.
        if (child->superview() == this && child->frame() != bounds())
            child->setFrame(bounds());
    }
}
