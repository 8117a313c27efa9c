#pragma once

#include "Platform/AppKit/UserInterfaceItem.h"

#include <QtWidgets/QComboBox>

class WZDelayedInvocation;
class WZValidatedControlState;

/*!
    \brief A pop-up button (a combo box) that validates itself by the rules of
    WZValidatedButton; its delayed invocation is named "WZValidatedPopUpButton delayedInvocation".

    Choosing an entry sends the action to the target (or along the responder chain).

    \note Main thread only. The target is held weakly.
*/
class WZValidatedPopUpButton : public QComboBox, public Platform::UserInterfaceItem
{
    Q_OBJECT

public:
    explicit WZValidatedPopUpButton(QWidget *parent = nullptr);
    ~WZValidatedPopUpButton() override;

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
    QVariant representedObject() const override { return currentData(); }
    Platform::Responder *target() const override { return weakTarget(); }
    QObject *senderObject() override { return this; }
    void setEnabled(bool enabled) override { QComboBox::setEnabled(enabled); }
    void setHidden(bool hidden) override { QComboBox::setHidden(hidden); }

private:
    WZValidatedControlState *m_state = nullptr;
};
