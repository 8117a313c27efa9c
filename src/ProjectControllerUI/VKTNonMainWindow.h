#pragma once

#include "ProjectControllerUI/VKTPinnableWindow.h"

/*!
    \brief A pinnable window that never becomes the main window and, when it is ordered out
    while key, hands key status to the frontmost other visible window that can be key (whether
    or not the main window is still up).

    \note Main thread only.
*/
class VKTNonMainWindow : public VKTPinnableWindow
{
    Q_OBJECT

public:
    explicit VKTNonMainWindow(QWidget *parent = nullptr);
    ~VKTNonMainWindow() override;

    bool canBecomeMainWindow() const override { return false; }
    // Every way of hiding the window (orderOut(), hide(), closing) comes through here.
    void setVisible(bool visible) override;

    // What a window about to hide does while it is key: the frontmost other visible window that
    // can be key becomes the key window (none when no window qualifies).
    static void handOnKeyStatus(Platform::Window *leaving);
};
