#pragma once

#include "Externals/WZFoundation/Views/WZTitleBarButton.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "ProjectControllerUI/VKTWindow.h"

#include <QPointer>

class VKTPinnableWindow;

// The window levels a pinnable window moves between (normal and floating).
using VKTWindowLevel = Platform::WindowLevel;

/*!
    \brief What a pinnable window tells its delegate (the window controller, which keeps the
    pinned flag in its restorable state).

    A mixin beside Platform::WindowDelegate, not derived from it: a window controller is already
    its window's delegate, and the window finds this interface on whatever delegate it has.
*/
class VKTPinnableWindowDelegate
{
public:
    virtual ~VKTPinnableWindowDelegate();

    // After the pinned flag changed to \a pinned.
    virtual void didChangePinned(VKTPinnableWindow *window, bool pinned) { }
};

/*!
    \brief A window that can be pinned above all normal windows.

    Pinning brings the window to the front, makes it key, gives it the floating level and makes
    it hide while the application is inactive (Platform::Window::setHidesOnDeactivate()); unpinning
   gives it the normal level and keeps it visible. In full screen the level stays normal and the pin
   button is hidden; leaving full screen applies the pinned state again.

    awakeFromNib() builds the pin button at the top right corner and, for a window that can be
    main (managers, explorers), shows the main menu as the window's menu bar, as the project
    window does: windows built by an interface builder call it once they are built. A window without
   it has no button, but pinning still changes its level. The "pinWindow:" action toggles the flag;
   a menu item for it is shown and checked while the window is pinned.

    setPinned() reacts only to a real change: setting the value the window already has changes
    nothing and does not tell the delegate.

    \note Main thread only.
*/
class VKTPinnableWindow : public VKTWindow
{
    Q_OBJECT

public:
    explicit VKTPinnableWindow(QWidget *parent = nullptr);
    ~VKTPinnableWindow() override;

    bool isPinned() const { return m_pinned; }
    void setPinned(bool pinned);
    // Toggles the pinned flag; the sender is ignored.
    void pinWindow(QObject *sender = nullptr);

    // The delegate, when it also is a pinnable window delegate.
    VKTPinnableWindowDelegate *pinnableDelegate() const;

    // Builds the pin button (once).
    void awakeFromNib();
    WZTitleBarButton *pinButton() const;

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // Edge insets of the pin button from the top right corner, in points.
    static constexpr int pinButtonSize = 16;
    static constexpr int pinButtonRightInset = 24;
    static constexpr int pinButtonTopInset = 2;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyPinState(bool bringToFront);
    void pinnedDidChange();
    void placePinButton();

    bool m_pinned = false;
    QPointer<WZTitleBarButton> m_pinButton;
};
