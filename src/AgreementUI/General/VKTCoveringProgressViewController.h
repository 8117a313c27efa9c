#pragma once

#include "InterfaceUI/VKTViewController.h"
#include "Platform/AppKit/View.h"

#include <QPointer>

class QProgressBar;

/*!
    \brief A view that takes the keys and clicks over it, so that nothing under it hears them
    (laid inside the window's progress cover). It accepts first responder.
*/
class VKTEventConsumingView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTEventConsumingView(QWidget *parent = nullptr);
    bool acceptsFirstResponder() const override { return true; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

/*!
    \brief The translucent cover (black at 20 %) with a running progress indicator that the
    documents column lays over its window while document lengths are measured.

    \note Main thread only.
*/
class VKTCoveringProgressViewController : public VKTViewController
{
    Q_OBJECT

public:
    explicit VKTCoveringProgressViewController(QObject *parent = nullptr);
    ~VKTCoveringProgressViewController() override;

    QProgressBar *progressIndicator() const;

protected:
    void loadView() override;

private:
    QPointer<QProgressBar> m_progress;
};

// The stack of the agreement area: it accepts first responder.
class VKTRespondingStackView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTRespondingStackView(QWidget *parent = nullptr);
    bool acceptsFirstResponder() const override { return true; }
};
