#pragma once

#include "Platform/AppKit/UserInterfaceItem.h"

#include <QAbstractButton>
#include <QPointer>

/*!
    \brief A push button of a dialog as a validated item: it names the action it sends, and
    validation sets its enabled state.

        VKTDialogButtonItem ok(m_okButton, u"done:"_s);
        ok.setEnabled(validateUserInterfaceItem(ok));

    \note Does not own the button; an item whose button has gone does nothing.
*/
class VKTDialogButtonItem : public Platform::UserInterfaceItem
{
public:
    VKTDialogButtonItem(QAbstractButton *button, QString action);

    QString action() const override { return m_action; }
    QObject *senderObject() override;
    void setEnabled(bool enabled) override;
    void setHidden(bool hidden) override;
    void setTitle(const QString &title) override;

private:
    QPointer<QAbstractButton> m_button;
    QString m_action;
};
