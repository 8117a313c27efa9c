/*
 * Connects the editor host to key-value observing: the host's hooks around a change of its editing
 * state become the will and did announcements of "editing".
 */
#include "InterfaceUI/VKTViewController.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTViewController::staticObjectClass()
{
    // Built on the first call and shared afterwards; "editing" has no setter, so the hooks below
    // announce it.
    static const auto info
        = Platform::ObjectClass::Builder<VKTViewController>(u"VKTViewController"_s)
              .readOnly(u"editing"_s, &VKTViewController::editingValue)
              .manual(u"editing"_s)
              .build();
    return info;
}

VKTViewController::VKTViewController(const QString &nibName, QObject *parent)
    : WZViewController(nibName, parent)
{ }

VKTViewController::~VKTViewController() = default;

void VKTViewController::editingWillChange()
{
    willChangeValueForKey(u"editing"_s);
}

void VKTViewController::editingDidChange()
{
    didChangeValueForKey(u"editing"_s);
}
