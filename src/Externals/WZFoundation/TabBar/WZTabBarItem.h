#pragma once

#include "Platform/Foundation/Object.h"

#include <QImage>
#include <QString>

/*!
    \brief The model of one tab of a WZTabBar: image, tag, tool tip, key equivalent and enabled
    state. Every property is observable; the bar rebuilds its buttons when the image, tool tip,
    key equivalent, its modifier mask or the enabled state change (the tag and the accessibility
    identifier are read at each rebuild).

    \note Main thread only.
*/
class WZTabBarItem : public Platform::Object
{
    TAVREL_OBJECT(WZTabBarItem, Platform::Object)

public:
    WZTabBarItem();
    WZTabBarItem(const QImage &image, qint64 tag);
    ~WZTabBarItem() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QString accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(const QString &identifier);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip);
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &keyEquivalent);
    // Qt::KeyboardModifiers bits (Control stands for Command).
    quint64 keyEquivalentModifierMask() const { return m_keyEquivalentModifierMask; }
    void setKeyEquivalentModifierMask(quint64 mask);
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag);

    // "<WZTabBarItem: 0x...>{tag=3}".
    QString description() const override;

private:
    template<class T> void store(const QString &key, T &member, const T &value)
    {
        changeValueForKey(key, [&] { member = value; });
    }

    bool m_enabled = true;
    QImage m_image;
    QString m_accessibilityIdentifier;
    QString m_toolTip;
    QString m_keyEquivalent = QStringLiteral("");
    quint64 m_keyEquivalentModifierMask = 0;
    qint64 m_tag = 0;
};
