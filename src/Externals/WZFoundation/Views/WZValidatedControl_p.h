#pragma once

#include "Platform/AppKit/UserInterfaceItem.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class WZDelayedInvocation;
class WZMajorEventObservation;
class WZNotificationObservation;
class QWidget;

namespace Platform {
class Responder;
}

/*!
    The state and rules the validated button and pop-up button share: the weak target, the
    action and tag, autovalidation, the install flag and the observations that make the control
    validate (a major event schedules the delayed invocation, WZValidateItemsNotification invokes
    it at once).

    Installed means: the control sits in a Platform::Window. The control's own parent changes and
    those of every ancestor are watched, so a control reaches and leaves a window together with
    whatever view holds it. Owned by the control (its QObject child). Main thread only.
*/
class WZValidatedControlState : public QObject
{
public:
    WZValidatedControlState(QWidget *control, Platform::UserInterfaceItem *item,
                            const QString &invocationName);
    ~WZValidatedControlState() override;

    Platform::Responder *weakTarget() const;
    void setTarget(Platform::Responder *target);
    QString action() const { return m_action; }
    void setAction(const QString &action);
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    bool autovalidates() const { return m_autovalidates; }
    void setAutovalidates(bool autovalidates) { m_autovalidates = autovalidates; }
    bool isInstalled() const { return m_installed; }
    WZDelayedInvocation &delayedInvocation() const { return *m_delayedInvocation; }

    // The validation rules; see WZValidatedButton.
    void validate();
    void viewDidInstall();
    void viewWillUninstall();
    // Sends the action to the target (or along the responder chain).
    void sendAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncInstalled();
    void watchAncestors();

    QWidget *m_control;
    Platform::UserInterfaceItem *m_item;
    QPointer<QObject> m_targetObject;
    Platform::Responder *m_target = nullptr;
    QString m_action;
    qint64 m_tag = 0;
    bool m_autovalidates = true;
    bool m_installed = false;
    std::shared_ptr<WZDelayedInvocation> m_delayedInvocation;
    std::shared_ptr<WZMajorEventObservation> m_majorEvents;
    std::shared_ptr<WZNotificationObservation> m_validateItems;
    QList<QPointer<QWidget>> m_watched;
};
