#pragma once

#include "Platform/Foundation/ObjectValue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace Platform {

class Object;

/*!
    \brief The key-value description of one class: its properties, the key paths each derived
    key depends on, and the keys it announces by hand.

    Each class derived from Platform::Object declares it once, in a function-local static built
    on first use (so a superclass is always complete before its subclasses), with the Builder:

        const Platform::ObjectClass &Item::staticObjectClass()
        {
            static const auto info = Platform::ObjectClass::Builder<Item>(u"Item"_s)
                .property(u"name"_s, &Item::m_name)                      // stored member
                .property(u"count"_s, &Item::count, &Item::storeCount)   // getter + primitive
   setter .readOnly(u"displayName"_s, &Item::displayName) .affecting(u"displayName"_s, {u"name"_s,
   u"owner.name"_s}) .manual(u"countValue"_s) .build(); return info;
        }

    A property's setter is primitive: it stores and announces nothing. Key-value coding wraps it
    in will/did-change notifications when the key notifies automatically. A subclass keeps all of
    its superclass's entries and may replace them. The description is immutable once built and
    may be read from any thread.
*/
class ObjectClass
{
public:
    using Getter = std::function<QVariant(const Object &)>;
    using Setter = std::function<void(Object &, const QVariant &)>;

    struct Property
    {
        QString key;
        Getter get;
        Setter set; // null for a read-only property
        bool scalar = false; // nil goes to setNilValueForKey
    };

    // The description of Platform::Object itself: no properties.
    ObjectClass(const QString &name, const ObjectClass *superclass);

    const QString &name() const { return m_name; }
    const ObjectClass *superclass() const { return m_superclass; }
    bool isKindOf(const ObjectClass &other) const;

    const Property *property(const QString &key) const;
    QStringList propertyKeys() const { return m_properties.keys(); }
    // The key paths whose changes also change \a key (this class's and its superclasses').
    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const;
    bool automaticallyNotifiesObserversForKey(const QString &key) const;

    // Values stored on the class itself, as on an object (Object::setAssociatedValue()): strong,
    // an invalid value removes, each store and load atomic. They live until the process ends or
    // they are removed.
    void setAssociatedValue(const void *key, const QVariant &value) const;
    QVariant associatedValue(const void *key) const;

    template<class T> class Builder;

private:
    QString m_name;
    const ObjectClass *m_superclass;
    QHash<QString, Property> m_properties;
    QHash<QString, QStringList> m_affecting;
    QSet<QString> m_manualKeys;
};

template<class T> class ObjectClass::Builder
{
public:
    // Starts from T's superclass, T::Superclass (declared by TAVREL_OBJECT).
    explicit Builder(const QString &name)
        : m_class(name, &T::Superclass::staticObjectClass())
    {
        const ObjectClass &super = T::Superclass::staticObjectClass();
        m_class.m_properties = super.m_properties;
        m_class.m_affecting = super.m_affecting;
        m_class.m_manualKeys = super.m_manualKeys;
    }

    // A property stored in a data member of T.
    template<class V> Builder &property(const QString &key, V T::*member)
    {
        return add(
            key,
            [member](const Object &o) {
                return KeyValueTraits<V>::toVariant(static_cast<const T &>(o).*member);
            },
            [member](Object &o, const QVariant &v) {
                static_cast<T &>(o).*member = KeyValueTraits<V>::fromVariant(v);
            },
            KeyValueTraits<V>::isScalar);
    }

    // A property read by a getter and stored by a primitive setter.
    template<class R, class A>
    Builder &property(const QString &key, R (T::*getter)() const, void (T::*setter)(A))
    {
        return add(
            key,
            [getter](const Object &o) {
                return KeyValueTraits<R>::toVariant((static_cast<const T &>(o).*getter)());
            },
            [setter](Object &o, const QVariant &v) {
                (static_cast<T &>(o).*setter)(KeyValueTraits<A>::fromVariant(v));
            },
            KeyValueTraits<A>::isScalar);
    }

    template<class R> Builder &readOnly(const QString &key, R (T::*getter)() const)
    {
        return add(
            key,
            [getter](const Object &o) {
                return KeyValueTraits<R>::toVariant((static_cast<const T &>(o).*getter)());
            },
            {}, false);
    }

    // Fully general entry.
    Builder &add(const QString &key, Getter get, Setter set, bool scalar)
    {
        m_class.m_properties.insert(key, Property { key, std::move(get), std::move(set), scalar });
        return *this;
    }

    // Changes of any of \a keyPaths also change \a key.
    Builder &affecting(const QString &key, const QStringList &keyPaths)
    {
        QStringList &list = m_class.m_affecting[key];
        for (const QString &path : keyPaths) {
            if (!list.contains(path))
                list.append(path);
        }
        return *this;
    }

    // \a key is not announced automatically: its setter (or a dependency) announces it.
    Builder &manual(const QString &key)
    {
        m_class.m_manualKeys.insert(key);
        return *this;
    }

    [[nodiscard]] ObjectClass build() { return std::move(m_class); }

private:
    ObjectClass m_class;
};

} // namespace Platform
