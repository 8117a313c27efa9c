/*
 * Describes the test classes to the property system, computes their derived values, and turns
 * recorded changes into text that tests can compare. Each staticObjectClass ties key strings to
 * members, and for Item it also lists which keys its derived values depend on. GenericItem passes
 * keys its class knows to Item and keeps the others in its own map. RecordingObserver appends each
 * change it is told of to calls, and describeCalls later renders that list through describeChange
 * and describeValue.
 */
#include "KeyValueFixtures.h"

#include "Platform/Foundation/ObjectClass.h"

namespace TavrelTest {

using namespace Qt::StringLiterals;

const Platform::ObjectClass &Body::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<Body>(u"Body"_s)
                                 .property(u"title"_s, &Body::m_title)
                                 .property(u"height"_s, &Body::m_height)
                                 .build();
    return info;
}

Item::~Item()
{
    // An empty std::function throws when called, so the hook is tested first. It runs before the
    // members are destroyed, so the callback can still read this item's fields.
    if (onTeardown)
        onTeardown();
}

QString Item::displayName() const
{
    // Name "a" with a body titled "b" gives "a / b"; without a body the name stands alone.
    return m_body ? m_name + u" / "_s + m_body->title() : m_name;
}

double Item::preferredHeight() const
{
    // An expanded item with a body of height 30 gives 50; a collapsed item, or one without a body,
    // gives 20.
    return m_expanded && m_body ? m_body->height() + 20 : 20;
}

const Platform::ObjectClass &Item::staticObjectClass()
{
    // The affecting lists must match what the getters read: a getter that starts using another
    // member needs that key added here, or its observers miss the change.
    static const auto info
        = Platform::ObjectClass::Builder<Item>(u"Item"_s)
              .property(u"name"_s, &Item::m_name)
              .property(u"count"_s, &Item::m_count)
              .property(u"expanded"_s, &Item::m_expanded)
              .property(u"body"_s, &Item::m_body)
              .property(u"children"_s, &Item::m_children)
              .property(u"tags"_s, &Item::m_tags)
              .property(u"ordered"_s, &Item::m_ordered)
              .readOnly(u"displayName"_s, &Item::displayName)
              .readOnly(u"preferredHeight"_s, &Item::preferredHeight)
              .readOnly(u"countValue"_s, &Item::countValue)
              .affecting(u"displayName"_s, { u"name"_s, u"body.title"_s })
              .affecting(u"preferredHeight"_s, { u"expanded"_s, u"body.height"_s })
              .affecting(u"countValue"_s, { u"count"_s })
              .manual(u"countValue"_s)
              .build();
    return info;
}

const Platform::ObjectClass &GenericItem::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<GenericItem>(u"GenericItem"_s).build();
    return info;
}

QVariant GenericItem::valueForKey(const QString &key) const
{
    // The same test decides in setPrimitiveValueForKey, so a key is read from where it was
    // written. An unknown key that was never set gives an invalid variant.
    if (objectClass().property(key))
        return Item::valueForKey(key);
    return m_values.value(key);
}

void GenericItem::setPrimitiveValueForKey(const QString &key, const QVariant &value)
{
    if (objectClass().property(key))
        Item::setPrimitiveValueForKey(key, value);
    else
        m_values.insert(key, value);
}

void RecordingObserver::observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                               const Platform::KeyValueChangeRecord &change,
                                               void *context)
{
    calls.append({ keyPath, object, change, context });
    if (onCall)
        onCall(calls.last());
}

} // namespace TavrelTest

namespace TavrelTest {

static QString describeValue(const QVariant &value)
{
    // Nil is tested before the casts and toString, so it gets a text of its own.
    if (Platform::isNullValue(value))
        return u"<null>"_s;
    if (auto *item = Platform::objectCast<Item>(value))
        return item->name();
    if (auto *body = Platform::objectCast<Body>(value))
        return body->title();
    if (Platform::ToMany::isToMany(value)) {
        QStringList parts;
        const QVariantList elements = Platform::ToMany::elements(value);
        for (const QVariant &element : elements)
            parts.append(describeValue(element));
        // A set has no order to rely on, so its parts are sorted: b and a print as "(a,b)". Other
        // collections keep their order, which is part of what tests check.
        if (Platform::ToMany::kind(value) == Platform::ToMany::Kind::Set)
            parts.sort();
        return u'(' + parts.join(u',') + u')';
    }
    if (!value.isValid())
        return u"<invalid>"_s;
    return value.toString();
}

QString describeChange(const Platform::KeyValueChangeRecord &change)
{
    QStringList parts { u"kind=%1"_s.arg(unsigned(change.kind())) };
    // The raw value is printed because newValue() turns nil into an invalid variant. An absent
    // entry is left out, while a nil one shows as "new=<null>".
    if (change.hasNewValue())
        parts.append(u"new="_s + describeValue(change.rawNewValue()));
    if (change.hasOldValue())
        parts.append(u"old="_s + describeValue(change.rawOldValue()));
    if (change.hasIndexes()) {
        QStringList indexes;
        const auto list = Platform::ToMany::indexList(change.indexes());
        for (qint64 index : list)
            indexes.append(QString::number(index));
        parts.append(u"indexes=["_s + indexes.join(u',') + u']');
    }
    if (change.isPrior())
        parts.append(u"prior"_s);
    return u'{' + parts.join(u", "_s) + u'}';
}

// Keeps the order of delivery but drops key path, object and context; a test that cares about
// those must read the calls themselves.
QStringList describeCalls(const QList<ObservedCall> &calls)
{
    QStringList result;
    for (const ObservedCall &call : calls)
        result.append(describeChange(call.change));
    return result;
}

} // namespace TavrelTest
