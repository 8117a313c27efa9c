/*
 * Forwards validation results to a button held through a QPointer: once the button is destroyed
 * the sender is null and the setters do nothing, so an item may outlive its button.
 */
#include "ShellUI/VKTDialogButtonItem.h"

#include <QAbstractButton>

VKTDialogButtonItem::VKTDialogButtonItem(QAbstractButton *button, QString action)
    : m_button(button)
    , m_action(std::move(action))
{ }

QObject *VKTDialogButtonItem::senderObject()
{
    return m_button;
}

void VKTDialogButtonItem::setEnabled(bool enabled)
{
    if (m_button)
        m_button->setEnabled(enabled);
}

void VKTDialogButtonItem::setHidden(bool hidden)
{
    if (m_button)
        m_button->setHidden(hidden);
}

void VKTDialogButtonItem::setTitle(const QString &title)
{
    if (m_button)
        m_button->setText(title);
}
