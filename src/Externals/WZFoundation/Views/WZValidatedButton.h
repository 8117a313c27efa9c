#pragma once

#include "Externals/WZFoundation/Views/WZValidatedControl.h"

#include <QPushButton>

/*!
    \brief A push button that enables and disables itself the way menu items are validated: the
    object that would receive its action is asked whether the command is available now.

    Validation (validateButton()) does nothing when autovalidates() is false, when the button or
    an ancestor is hidden, when its window is not visible or has a sheet attached. Otherwise a
    button without an action is disabled; the target for the action (weakTarget(), else the
    responder chain from the key window) is asked; no target disables; else the target's
    validateUserInterfaceItem() decides.

    The button validates 0.1 s after it is installed (placed in a window), after setTarget() and
    setAction(), and after every major user event while installed (the delayed invocation
    "WZValidatedButton DI", which runs also while delayed invocations are paused, coalesces
    them); and at once whenever WZValidateItemsNotification is posted while it is installed.
    Clicking sends the action to the target (or along the chain).

    \note Main thread only. The target is held weakly: once it has gone the chain is asked.
*/
class WZValidatedButton : public QPushButton, public WZValidatedControl
{
    Q_OBJECT

public:
    explicit WZValidatedButton(QWidget *parent = nullptr);
    explicit WZValidatedButton(const QString &title, QWidget *parent = nullptr);
    ~WZValidatedButton() override;

    // UserInterfaceItem
    QObject *senderObject() override { return this; }
    void setEnabled(bool enabled) override { QPushButton::setEnabled(enabled); }
    void setHidden(bool hidden) override { QPushButton::setHidden(hidden); }
    void setTitle(const QString &title) override { setText(title); }

private:
    void setUp();
};
