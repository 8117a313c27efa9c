/*
 * Holds the data of one section and announces its changes. Each setter writes its field inside
 * changeValueForKey(), so observers of that key are told, and the class info offers the same three
 * keys for access by name. The body is stored as a typed pointer plus a QPointer to the same
 * object; the two must be written together.
 */
#include "Externals/WZFoundation/ExpandableView/WZExpandableItem.h"

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZExpandableItem::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<WZExpandableItem>(u"WZExpandableItem"_s)
                                 .property(u"name"_s, &WZExpandableItem::m_name)
                                 .property(u"hidden"_s, &WZExpandableItem::m_hidden)
                                 .add(
                                     u"body"_s,
                                     [](const Platform::Object &o) {
                                         // Reads through body(), so a body that has been deleted
                                         // comes out as null rather than as a stale pointer.
                                         return QVariant::fromValue<QObject *>(
                                             static_cast<const WZExpandableItem &>(o).body());
                                     },
                                     [](Platform::Object &o, const QVariant &v) {
                                         auto &item = static_cast<WZExpandableItem &>(o);
                                         // A value that holds no View casts to null and so clears
                                         // the body. The fields are written directly; this lambda
                                         // itself sends no notification.
                                         item.m_body
                                             = qobject_cast<Platform::View *>(v.value<QObject *>());
                                         item.m_bodyObject = item.m_body;
                                     },
                                     false)
                                 .build();
    return info;
}

WZExpandableItem::WZExpandableItem() = default;
WZExpandableItem::~WZExpandableItem() = default;

void WZExpandableItem::setName(const QString &name)
{
    changeValueForKey(u"name"_s, [&] { m_name = name; });
}

Platform::View *WZExpandableItem::body() const
{
    // The item does not own the body, so it can be deleted at any time. The QPointer then turns
    // null while m_body keeps the old address, so m_body must not be used without this check.
    return m_bodyObject ? m_body : nullptr;
}

void WZExpandableItem::setBody(Platform::View *body)
{
    changeValueForKey(u"body"_s, [&] {
        m_body = body;
        m_bodyObject = body;
    });
}

void WZExpandableItem::setHidden(bool hidden)
{
    changeValueForKey(u"hidden"_s, [&] { m_hidden = hidden; });
}
