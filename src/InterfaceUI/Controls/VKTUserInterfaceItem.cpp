/*
 * Keeps the action name and a plain sender pointer it does not own.
 */
#include "InterfaceUI/Controls/VKTUserInterfaceItem.h"

VKTUserInterfaceItem::VKTUserInterfaceItem(const QString &action, QObject *sender)
    : m_action(action)
    , m_sender(sender)
{ }

VKTUserInterfaceItem::~VKTUserInterfaceItem() = default;
