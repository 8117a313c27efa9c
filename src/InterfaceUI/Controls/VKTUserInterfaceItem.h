#pragma once

#include "Platform/AppKit/UserInterfaceItem.h"

#include <QString>

/*!
    \brief The item a validator is handed in place of a menu item when a segment of a toolbar
    item group is validated: the segment's action, tag 0.
*/
class VKTUserInterfaceItem : public Platform::UserInterfaceItem
{
public:
    explicit VKTUserInterfaceItem(const QString &action, QObject *sender = nullptr);
    ~VKTUserInterfaceItem() override;

    QString action() const override { return m_action; }
    qint64 tag() const override { return 0; }
    QObject *senderObject() override { return m_sender; }

private:
    QString m_action;
    QObject *m_sender;
};
