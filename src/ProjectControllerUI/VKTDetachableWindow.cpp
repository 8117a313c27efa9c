/*
 * Moves a view into a new window's content view, where a layout without margins keeps it filling
 * the window. An observer on the popover sets a flag when the popover is about to close, and the
 * next setFrame() uses that flag up to shift the window.
 */
#include "ProjectControllerUI/VKTDetachableWindow.h"

// Popover.h uses the view controller without including it.
#include "Platform/AppKit/ViewController.h"

#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"

#include <QVBoxLayout>

VKTDetachableWindow::VKTDetachableWindow(Platform::View *view, Platform::Popover *popover,
                                         QWidget *parent)
    : Platform::Window(parent)
{
    TAVREL_ASSERT(popover != nullptr, QStringLiteral("Popover must not be nil"));
    TAVREL_PARAMETER_ASSERT(view != nullptr);

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinMaxButtonsHint);
    // The size is read before the view is reparented, because the layout controls the view's
    // geometry from then on.
    const Platform::Rect viewFrame = view->frame();
    resize(qRound(viewFrame.size.width), qRound(viewFrame.size.height));

    auto *content = new Platform::View;
    setContentView(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view->moveToParentWidget(content);
    layout->addWidget(view);
    view->show();

    // The handler captures this, so the observation must not outlive the window; the destructor
    // ends it if the popover never announced a close.
    m_popoverObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::PopoverWillCloseNotification, popover,
        [this](const Platform::Notification &) {
            m_popoverWillCloseFlag = true;
            stopObservingPopover();
        },
        QStringLiteral("VKTDetachableWindow"));
}

VKTDetachableWindow::~VKTDetachableWindow()
{
    stopObservingPopover();
}

void VKTDetachableWindow::stopObservingPopover()
{
    // Zero means that nothing is observed, which makes a second call harmless, as when the
    // destructor runs after the handler.
    if (m_popoverObservation == 0)
        return;
    Platform::NotificationCenter::defaultCenter().removeObserver(m_popoverObservation);
    m_popoverObservation = 0;
}

void VKTDetachableWindow::setFrame(const QRect &frame, bool display)
{
    QRect moved = frame;
    // With the flag set, a frame at (100, 50) lands at (102, 52) with its size unchanged;
    // repeating the call gives (100, 50).
    if (m_popoverWillCloseFlag) {
        moved.translate(2, 2);
        m_popoverWillCloseFlag = false;
    }
    setGeometry(moved);
    if (display)
        update();
}
