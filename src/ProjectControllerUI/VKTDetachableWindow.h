#pragma once

#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QRect>

namespace Platform {
class Popover;
class View;
} // namespace Platform

/*!
    \brief The window that takes the content of a popover the user detached.

    The window is titled, closable and resizable, as large as the view's frame, and the view
    fills it. When the popover announces that it will close (once), the next frame change is
    moved 2 points right and 2 points down (screen coordinates grow downwards here), and only
    that one.

    \note Main thread only. A null popover fails the hard assertion "Popover must not be nil".
*/
class VKTDetachableWindow : public Platform::Window
{
    Q_OBJECT

public:
    VKTDetachableWindow(Platform::View *view, Platform::Popover *popover,
                        QWidget *parent = nullptr);
    ~VKTDetachableWindow() override;

    bool popoverWillCloseFlag() const { return m_popoverWillCloseFlag; }
    void setPopoverWillCloseFlag(bool flag) { m_popoverWillCloseFlag = flag; }

    // The window's frame in screen coordinates (top-left origin).
    void setFrame(const QRect &frame, bool display);

private:
    void stopObservingPopover();

    bool m_popoverWillCloseFlag = false;
    Platform::NotificationCenter::ObserverToken m_popoverObservation = 0;
};
