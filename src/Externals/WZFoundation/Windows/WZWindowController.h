#pragma once

#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/Object.h"

#include <QList>
#include <QPointer>

class WZAction;

/*!
    \brief A window controller that splices a list of actions into its responder chain:
    controller, first action, ..., last action, then whatever responder the controller was last
    given as its next one (originalNextResponder()).

    Actions that join the list get this controller and are activated; those that leave are
    deactivated and lose it; those that stay are left alone. The splice holds whatever next
    responder is assigned later: setNextResponder() records it and re-splices.

        controller->addAction(new FindAction(controller));   // "find:" now answered

    "actions" is key-value observable.

    \note Main thread only. The actions are not owned (the list holds them weakly and drops
    those that have gone); give them a QObject parent.
*/
class WZWindowController : public Platform::WindowController, public Platform::Object
{
    Q_OBJECT
    TAVREL_OBJECT(WZWindowController, Platform::Object)

public:
    explicit WZWindowController(Platform::Window *window = nullptr, QObject *parent = nullptr);
    explicit WZWindowController(const QString &windowNibName, QObject *parent = nullptr);
    ~WZWindowController() override;

    QList<WZAction *> actions() const;
    // A list equal to the current one changes nothing.
    void setActions(const QList<WZAction *> &actions);
    // Hard parameter assertion "action".
    void addAction(WZAction *action);
    // Removes every occurrence; null or an empty list changes nothing.
    void removeAction(WZAction *action);
    void addActionsFromArray(const QList<WZAction *> &actions);
    void removeActionsInArray(const QList<WZAction *> &actions);

    Platform::Responder *originalNextResponder() const;
    void setNextResponder(Platform::Responder *responder) override;

    void patchResponderChain();

protected:
    virtual void updatedActionsWithAddedActions(const QList<WZAction *> &added,
                                                const QList<WZAction *> &removed);

private:
    QList<QPointer<WZAction>> m_actions;
    Platform::Responder *m_originalNextResponder = nullptr;
    QPointer<QObject> m_originalNextResponderObject;
};
