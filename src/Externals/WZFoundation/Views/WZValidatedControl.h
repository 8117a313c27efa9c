#pragma once

#include "Platform/AppKit/UserInterfaceItem.h"

class QWidget;
class WZDelayedInvocation;
class WZValidatedControlState;

/*!
    \brief What the validated button and pop-up button share: the item they are to validators
    (action, tag, weak target) and the validation switches. See WZValidatedButton for the rules.

    A control derives from its Qt widget class first and from this second, and calls
    setUpValidation() in its constructor.

    \note Main thread only.
*/
class WZValidatedControl : public Platform::UserInterfaceItem
{
public:
    ~WZValidatedControl() override;

    Platform::Responder *weakTarget() const;
    void setTarget(Platform::Responder *target);
    void setAction(const QString &action);
    void setTag(qint64 tag);
    bool autovalidates() const;
    void setAutovalidates(bool autovalidates);
    bool isInstalled() const;
    WZDelayedInvocation &delayedInvocation() const;

    void validateButton();

    // UserInterfaceItem
    QString action() const override;
    qint64 tag() const override;
    Platform::Responder *target() const override { return weakTarget(); }

protected:
    WZValidatedControl() = default;
    // Makes the state (a QObject child of \a control) with the delayed invocation's name.
    void setUpValidation(QWidget *control, const QString &invocationName);
    // Sends the action, for the control's click or choice.
    void sendAction();
    WZValidatedControlState *validationState() const { return m_state; }

private:
    WZValidatedControlState *m_state = nullptr;
};
