#pragma once

#include "Externals/WZFoundation/Windows/WZWindow.h"

#include <QPointer>

class VKTHudWindow;

/*!
    \brief The window class of a project's windows.

    Every accepted first-responder change (makeFirstResponder() and the focus changes Qt makes
    itself) posts VKTWindowDidMakeFirstResponderNotification on the default centre, object the
    window, with the new first responder's QObject under VKTWindowFirstResponderKey; a refused
    change posts nothing.

    Print is refused: its items are disabled and sending it anyway beeps.

    The HUD window shown over this window (hudWindow()) is owned by it: the HUD manager sets and
    clears it, and a replaced or cleared HUD window is deleted.

    \note Main thread only.
*/
class VKTWindow : public WZWindow
{
    Q_OBJECT

public:
    explicit VKTWindow(QWidget *parent = nullptr);
    ~VKTWindow() override;

    VKTHudWindow *hudWindow() const;
    void setHudWindow(VKTHudWindow *hudWindow);

    // Beeps.
    void print(QObject *sender = nullptr);

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

protected:
    void didMakeFirstResponder(Platform::Responder *responder) override;

private:
    QPointer<VKTHudWindow> m_hudWindow;
};
