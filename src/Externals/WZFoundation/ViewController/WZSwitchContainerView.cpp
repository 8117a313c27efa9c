/*
 * Stacks the views of all child controllers and switches between them by hiding, not by removing.
 * Changes made before installation are only stored; viewDidInstall() then builds the whole stack.
 * A rebuild ends by applying the selected index, so new views get their hidden state at once. An
 * index change alone leaves the stack as it is.
 */
#include "Externals/WZFoundation/ViewController/WZSwitchContainerView.h"

#include "Platform/AppKit/ViewController.h"

WZSwitchContainerView::WZSwitchContainerView(QWidget *parent)
    : WZView(parent)
{ }

WZSwitchContainerView::WZSwitchContainerView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{ }

// Leaves out null entries and controllers that have been destroyed, so positions in this list can
// be lower than in the stored one.
QList<Platform::ViewController *> WZSwitchContainerView::childViewControllers() const
{
    QList<Platform::ViewController *> controllers;
    for (const auto &controller : m_childViewControllers) {
        if (controller)
            controllers.append(controller);
    }
    return controllers;
}

void WZSwitchContainerView::setChildViewControllers(
    const QList<Platform::ViewController *> &controllers)
{
    if (controllers == childViewControllers())
        return;
    m_childViewControllers.clear();
    for (Platform::ViewController *controller : controllers)
        m_childViewControllers.append(controller);
    if (isInstalled())
        updateChildViews();
}

void WZSwitchContainerView::setSelectedChildViewControllerIndex(quint64 index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    if (isInstalled())
        updateSelectedChildView();
}

void WZSwitchContainerView::viewDidInstall()
{
    WZView::viewDidInstall();
    updateChildViews();
}

void WZSwitchContainerView::updateChildViews()
{
    // Clears every subview, not just those of the children, so a view added here by other code
    // does not survive a rebuild.
    for (Platform::View *view : subviews())
        view->removeFromSuperview();
    for (Platform::ViewController *controller : childViewControllers()) {
        Platform::View *view = controller->view();
        view->setFrame(bounds());
        addSubview(view);
        // Raising each view in turn makes the stacking order match the list order.
        view->raise();
    }
    updateSelectedChildView();
}

void WZSwitchContainerView::updateSelectedChildView()
{
    const QList<Platform::ViewController *> controllers = childViewControllers();
    for (qsizetype i = 0; i < controllers.size(); ++i) {
        Platform::View *view = controllers[i]->view();
        // With three children and index 1, views 0 and 2 are hidden and view 1 is shown; with
        // index 3 no position matches and all are hidden.
        const bool hidden = quint64(i) != m_selectedIndex;
        if (view->isHidden() != hidden)
            view->setHidden(hidden);
    }
}

void WZSwitchContainerView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    for (Platform::View *view : subviews()) {
        if (view->frame() != bounds())
            view->setFrame(bounds());
    }
}
