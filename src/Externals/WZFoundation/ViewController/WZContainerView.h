#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QPointer>

namespace Platform {
class ViewController;
}

/*!
    \brief Shows the view of one child controller, filling the container.

    The child's view is in the container only while the container is installed: installing adds
    the current child's view behind all other subviews, uninstalling removes it, and changing the
    child while installed swaps the views (nothing happens when both controllers give the same
    view). Asking for the child's view loads it.

    \note Main thread only. The child controller is not owned (it is held through a QPointer and
    reads null once it is gone); its view belongs to the container while it is a subview.
*/
class WZContainerView : public WZView
{
    Q_OBJECT

public:
    explicit WZContainerView(QWidget *parent = nullptr);
    explicit WZContainerView(const Platform::Rect &frame, QWidget *parent = nullptr);

    Platform::ViewController *childViewController() const { return m_childViewController; }
    void setChildViewController(Platform::ViewController *controller);

    void viewDidInstall() override;
    void viewWillUninstall() override;

protected:
    void updateChildViewWithOldViewController(Platform::ViewController *oldController,
                                              Platform::ViewController *newController);
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<Platform::ViewController> m_childViewController;
};
