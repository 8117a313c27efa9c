/*
 * Stores a tab's values and announces each change by key. The setters all go through store(),
 * which makes the assignment inside changeValueForKey(), so observers such as the tab bar learn of
 * it. The class description ties the same keys to the members.
 */
#include "Externals/WZFoundation/TabBar/WZTabBarItem.h"

#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZTabBarItem::staticObjectClass()
{
    // Built once, on the first call. The key strings must match those the setters pass to store()
    // and those the bar observes; a key spelled differently in one place would break that link.
    static const auto info
        = Platform::ObjectClass::Builder<WZTabBarItem>(u"WZTabBarItem"_s)
              .property(u"enabled"_s, &WZTabBarItem::m_enabled)
              .property(u"image"_s, &WZTabBarItem::m_image)
              .property(u"accessibilityIdentifier"_s, &WZTabBarItem::m_accessibilityIdentifier)
              .property(u"toolTip"_s, &WZTabBarItem::m_toolTip)
              .property(u"keyEquivalent"_s, &WZTabBarItem::m_keyEquivalent)
              .property(u"keyEquivalentModifierMask"_s, &WZTabBarItem::m_keyEquivalentModifierMask)
              .property(u"tag"_s, &WZTabBarItem::m_tag)
              .build();
    return info;
}

WZTabBarItem::WZTabBarItem() = default;

// Delegating first puts the member defaults in place; then both values take the same route as
// later changes.
WZTabBarItem::WZTabBarItem(const QImage &image, qint64 tag)
    : WZTabBarItem()
{
    setImage(image);
    setTag(tag);
}

WZTabBarItem::~WZTabBarItem() = default;

void WZTabBarItem::setEnabled(bool enabled)
{
    // No comparison with the old value is made here or in store(), so setting an equal value also
    // goes through changeValueForKey().
    store(u"enabled"_s, m_enabled, enabled);
}
void WZTabBarItem::setImage(const QImage &image)
{
    store(u"image"_s, m_image, image);
}
void WZTabBarItem::setAccessibilityIdentifier(const QString &identifier)
{
    store(u"accessibilityIdentifier"_s, m_accessibilityIdentifier, identifier);
}
void WZTabBarItem::setToolTip(const QString &toolTip)
{
    store(u"toolTip"_s, m_toolTip, toolTip);
}
void WZTabBarItem::setKeyEquivalent(const QString &keyEquivalent)
{
    store(u"keyEquivalent"_s, m_keyEquivalent, keyEquivalent);
}
void WZTabBarItem::setKeyEquivalentModifierMask(quint64 mask)
{
    store(u"keyEquivalentModifierMask"_s, m_keyEquivalentModifierMask, mask);
}
void WZTabBarItem::setTag(qint64 tag)
{
    store(u"tag"_s, m_tag, tag);
}

QString WZTabBarItem::description() const
{
    return u"<%1: 0x%2>{tag=%3}"_s.arg(className()).arg(quintptr(this), 0, 16).arg(m_tag);
}
