#pragma once

#include "Externals/WZFoundation/Views/WZValidatedControl.h"

#include <QComboBox>

/*!
    \brief A pop-up button (a combo box) that validates itself by the rules of
    WZValidatedButton; its delayed invocation is named "WZValidatedPopUpButton delayedInvocation".

    Choosing an entry sends the action to the target (or along the responder chain).

    \note Main thread only. The target is held weakly.
*/
class WZValidatedPopUpButton : public QComboBox, public WZValidatedControl
{
    Q_OBJECT

public:
    explicit WZValidatedPopUpButton(QWidget *parent = nullptr);
    ~WZValidatedPopUpButton() override;

    // UserInterfaceItem
    QVariant representedObject() const override { return currentData(); }
    QObject *senderObject() override { return this; }
    void setEnabled(bool enabled) override { QComboBox::setEnabled(enabled); }
    void setHidden(bool hidden) override { QComboBox::setHidden(hidden); }
};
