#pragma once

#include "Platform/AppKit/Responder.h"

#include <QObject>
#include <QPointer>

class WZWindowController;

/*!
    \brief A set of commands that a window controller splices into its responder chain while the
    action is in its list: menu commands and their validation are answered by objects that come
    and go with the window's content.

    An action is inactive with no window controller until a controller's list gains it, active
    with that controller while it is in the list, and inactive again after it leaves. Subclasses
    register their action handlers and override validateUserInterfaceItem() for their commands.

    \note Main thread only. The window controller is held weakly. Putting one action into the
    lists of two controllers at once fails the hard assertion "Action is already activate".
*/
class WZAction : public QObject, public Platform::Responder
{
    Q_OBJECT

public:
    explicit WZAction(QObject *parent = nullptr);
    ~WZAction() override;

    QObject *responderObject() override { return this; }

    bool isActive() const { return m_active; }
    WZWindowController *windowController() const { return m_windowController; }
    void setWindowController(WZWindowController *controller);

    // Hard assertions "Action is already activate" and "Window controller required".
    virtual void activate();
    // Hard assertion "Action is not active".
    virtual void deactivate();

    // True; hard assertion "Action is not active" on an inactive action.
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

private:
    bool m_active = false;
    QPointer<WZWindowController> m_windowController;
};
