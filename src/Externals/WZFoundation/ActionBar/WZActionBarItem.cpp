/*
 * Stores the values that describe one action bar control and reports changes to them by key. The
 * typed setters put the assignment inside changeValueForKey(), while the class table built in
 * staticObjectClass() lets the same members be read and written by name, straight into storage.
 * The menu, view and target are references guarded by QPointer, so their getters return null once
 * the object is gone. A key in a setter has to be spelled as in the table, since the compiler does
 * not check that the two agree.
 */
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"

#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QMenu>

using namespace Qt::StringLiterals;
using Platform::Object;

const Platform::ObjectClass &WZActionBarItem::staticObjectClass()
{
    static const auto info = [] {
        Platform::ObjectClass::Builder<WZActionBarItem> builder(u"WZActionBarItem"_s);
        // Key-value coding stores into the members; the typed setters announce the changes.
        builder.property(u"type"_s, &WZActionBarItem::m_type)
            .property(u"image"_s, &WZActionBarItem::m_image)
            .property(u"alternateImage"_s, &WZActionBarItem::m_alternateImage)
            .property(u"state"_s, &WZActionBarItem::m_state)
            .property(u"label"_s, &WZActionBarItem::m_label)
            .property(u"enabled"_s, &WZActionBarItem::m_enabled)
            .property(u"hidden"_s, &WZActionBarItem::m_hidden)
            .property(u"autovalidates"_s, &WZActionBarItem::m_autovalidates)
            .property(u"toolTip"_s, &WZActionBarItem::m_toolTip)
            .property(u"keyEquivalent"_s, &WZActionBarItem::m_keyEquivalent)
            .property(u"keyEquivalentModifierMask"_s, &WZActionBarItem::m_keyEquivalentModifierMask)
            .property(u"action"_s, &WZActionBarItem::m_action)
            .property(u"tag"_s, &WZActionBarItem::m_tag)
            .property(u"minSize"_s, &WZActionBarItem::m_minSize)
            .property(u"maxSize"_s, &WZActionBarItem::m_maxSize)
            .property(u"priorityIndex"_s, &WZActionBarItem::m_priorityIndex)
            .property(u"edgeInsets"_s, &WZActionBarItem::m_edgeInsets);
        // Objects travel as QObject pointers; the setters take them back by type.
        builder.add(
            u"menu"_s,
            [](const Object &o) {
                return QVariant::fromValue<QObject *>(
                    static_cast<const WZActionBarItem &>(o).menu());
            },
            [](Object &o, const QVariant &v) {
                // A value that holds no QObject pointer, or one to an object that is not a QMenu,
                // ends up as null and clears the menu.
                static_cast<WZActionBarItem &>(o).m_menu
                    = qobject_cast<QMenu *>(v.value<QObject *>());
            },
            false);
        builder.add(
            u"view"_s,
            [](const Object &o) {
                return QVariant::fromValue<QObject *>(
                    static_cast<const WZActionBarItem &>(o).view());
            },
            [](Object &o, const QVariant &v) {
                auto &item = static_cast<WZActionBarItem &>(o);
                // The pointer and its guard have to change together: view() tests the guard but
                // returns the pointer, so a stale guard could hide a live view or expose a dead
                // one.
                item.m_view = qobject_cast<Platform::View *>(v.value<QObject *>());
                item.m_viewObject = item.m_view;
            },
            false);
        builder.add(
            u"target"_s,
            [](const Object &o) {
                Platform::Responder *target = static_cast<const WZActionBarItem &>(o).target();
                // The target travels as its QObject, and the null test comes first because
                // responderObject() is called through the pointer.
                return QVariant::fromValue<QObject *>(target ? target->responderObject() : nullptr);
            },
            [](Object &o, const QVariant &v) {
                auto &item = static_cast<WZActionBarItem &>(o);
                item.m_target = Platform::Responder::fromObject(v.value<QObject *>());
                // The guard comes from the responder that was found, as in setTarget(); if none is
                // found, both members are null.
                item.m_targetObject = item.m_target ? item.m_target->responderObject() : nullptr;
            },
            false);
        return builder.build();
    }();
    return info;
}

WZActionBarItem::WZActionBarItem() = default;
WZActionBarItem::~WZActionBarItem() = default;

template<class T> void WZActionBarItem::store(const QString &key, T &member, const T &value)
{
    // There is no equality test, so storing an equal value still goes through changeValueForKey().
    // The lambda captures by reference and must run before this returns.
    changeValueForKey(key, [&] { member = value; });
}

void WZActionBarItem::setType(quint64 type)
{
    store(u"type"_s, m_type, type);
}
void WZActionBarItem::setImage(const QImage &image)
{
    store(u"image"_s, m_image, image);
}
void WZActionBarItem::setAlternateImage(const QImage &image)
{
    store(u"alternateImage"_s, m_alternateImage, image);
}
void WZActionBarItem::setState(qint64 state)
{
    // A validator's ControlState arrives here too, converted to qint64 by the overload in the
    // class.
    store(u"state"_s, m_state, state);
}
void WZActionBarItem::setLabel(const QString &label)
{
    // setTitle() forwards here, so a title set by a validator is reported under the key "label".
    store(u"label"_s, m_label, label);
}
void WZActionBarItem::setEnabled(bool enabled)
{
    store(u"enabled"_s, m_enabled, enabled);
}
void WZActionBarItem::setHidden(bool hidden)
{
    store(u"hidden"_s, m_hidden, hidden);
}
void WZActionBarItem::setAutovalidates(bool autovalidates)
{
    store(u"autovalidates"_s, m_autovalidates, autovalidates);
}
void WZActionBarItem::setToolTip(const QString &toolTip)
{
    store(u"toolTip"_s, m_toolTip, toolTip);
}
void WZActionBarItem::setKeyEquivalent(const QString &keyEquivalent)
{
    store(u"keyEquivalent"_s, m_keyEquivalent, keyEquivalent);
}
void WZActionBarItem::setKeyEquivalentModifierMask(quint64 mask)
{
    store(u"keyEquivalentModifierMask"_s, m_keyEquivalentModifierMask, mask);
}
void WZActionBarItem::setMenu(QMenu *menu)
{
    changeValueForKey(u"menu"_s, [&] { m_menu = menu; });
}
Platform::View *WZActionBarItem::view() const
{
    return m_viewObject ? m_view : nullptr;
}
void WZActionBarItem::setView(Platform::View *view)
{
    // Both members change inside the one reported step, so an observer told afterwards finds
    // view() consistent.
    changeValueForKey(u"view"_s, [&] {
        m_view = view;
        m_viewObject = view;
    });
}
Platform::Responder *WZActionBarItem::target() const
{
    return m_targetObject ? m_target : nullptr;
}
void WZActionBarItem::setTarget(Platform::Responder *target)
{
    changeValueForKey(u"target"_s, [&] {
        m_target = target;
        m_targetObject = target ? target->responderObject() : nullptr;
    });
}
void WZActionBarItem::setAction(const QString &action)
{
    store(u"action"_s, m_action, action);
}
void WZActionBarItem::setTag(qint64 tag)
{
    store(u"tag"_s, m_tag, tag);
}
void WZActionBarItem::setMinSize(Platform::Size size)
{
    // Stored as given: a minimum above the maximum is not rejected or adjusted here.
    store(u"minSize"_s, m_minSize, size);
}
void WZActionBarItem::setMaxSize(Platform::Size size)
{
    store(u"maxSize"_s, m_maxSize, size);
}
void WZActionBarItem::setPriorityIndex(quint64 priorityIndex)
{
    store(u"priorityIndex"_s, m_priorityIndex, priorityIndex);
}
void WZActionBarItem::setEdgeInsets(Platform::EdgeInsets insets)
{
    store(u"edgeInsets"_s, m_edgeInsets, insets);
}
QMenu *WZActionBarItem::menu() const
{
    return m_menu.data();
}
