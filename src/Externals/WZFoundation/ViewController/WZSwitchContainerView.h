#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QList>
#include <QPointer>

namespace Platform {
class ViewController;
}

/*!
    \brief Holds the views of several child controllers on top of each other and shows the one
    at the selected index.

    While installed, a change of the children rebuilds the subviews (every child's view, in
    order, filling the container) and a change of the index shows the selected child's view and
    hides the others; an index past the last child hides them all. Uninstalling leaves the views
    in place. constraintSelectdView() is stored for whoever configures the view, not read here.

    \note Main thread only. The controllers are not owned (held through QPointer).
*/
class WZSwitchContainerView : public WZView
{
    Q_OBJECT

public:
    explicit WZSwitchContainerView(QWidget *parent = nullptr);
    explicit WZSwitchContainerView(const Platform::Rect &frame, QWidget *parent = nullptr);

    QList<Platform::ViewController *> childViewControllers() const;
    void setChildViewControllers(const QList<Platform::ViewController *> &controllers);
    quint64 selectedChildViewControllerIndex() const { return m_selectedIndex; }
    void setSelectedChildViewControllerIndex(quint64 index);
    bool constraintSelectdView() const { return m_constraintSelectdView; }
    void setConstraintSelectdView(bool constrain) { m_constraintSelectdView = constrain; }

    void viewDidInstall() override;

    void updateChildViews();
    void updateSelectedChildView();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPointer<Platform::ViewController>> m_childViewControllers;
    quint64 m_selectedIndex = 0;
    bool m_constraintSelectdView = false;
};
