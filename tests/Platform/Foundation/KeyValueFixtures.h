#pragma once

// Small observable classes and a recording observer shared by the object tests.

#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/Object.h"

#include <QList>
#include <QString>

#include <functional>

namespace TavrelTest {

// A to-one target with two plain properties.
class Body : public Platform::Object
{
    TAVREL_OBJECT(Body, Platform::Object)
public:
    QString title() const { return m_title; }
    void setTitle(const QString &title)
    {
        changeValueForKey(QStringLiteral("title"), [&] { m_title = title; });
    }
    double height() const { return m_height; }
    void setHeight(double height)
    {
        changeValueForKey(QStringLiteral("height"), [&] { m_height = height; });
    }

private:
    QString m_title;
    double m_height = 0;
};

/*
    An item with a string, a scalar, a to-one, an array, a set and an ordered set, plus derived
    keys:
    displayName <- name, body.title; preferredHeight <- expanded, body.height;
    countValue is manual and announced only through its dependency on count.
*/
class Item : public Platform::Object
{
    TAVREL_OBJECT(Item, Platform::Object)
public:
    ~Item() override;

    QString name() const { return m_name; }
    void setName(const QString &name)
    {
        changeValueForKey(QStringLiteral("name"), [&] { m_name = name; });
    }
    int count() const { return m_count; }
    bool isExpanded() const { return m_expanded; }
    Body *body() const { return m_body; }
    void setBody(Body *body)
    {
        changeValueForKey(QStringLiteral("body"), [&] { m_body = body; });
    }
    Platform::ObjectList children() const { return m_children; }
    Platform::ObjectSet tags() const { return m_tags; }
    Platform::ObjectOrderedSet ordered() const { return m_ordered; }

    QString displayName() const;
    double preferredHeight() const;
    int countValue() const { return m_count * 10; }

    // Called at the start of ~Item, so tests can check what runs after the subclass's teardown.
    std::function<void()> onTeardown;

private:
    QString m_name;
    int m_count = 0;
    bool m_expanded = false;
    Body *m_body = nullptr;
    Platform::ObjectList m_children;
    Platform::ObjectSet m_tags;
    Platform::ObjectOrderedSet m_ordered;
};

// A subclass that stores every key generically, like the stored objects of the object store.
// Its key "quiet" is not announced automatically.
class GenericItem : public Item
{
    TAVREL_OBJECT(GenericItem, Item)
public:
    QVariant valueForKey(const QString &key) const override;
    bool automaticallyNotifiesObserversForKey(const QString &key) const override
    {
        return key != QStringLiteral("quiet") && Item::automaticallyNotifiesObserversForKey(key);
    }
    void setPrimitiveValueForKey(const QString &key, const QVariant &value) override;

private:
    QVariantMap m_values;
};

struct ObservedCall
{
    QString keyPath;
    Platform::Object *object = nullptr;
    Platform::KeyValueChangeRecord change;
    void *context = nullptr;
};

class RecordingObserver : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change,
                                void *context) override;

    QList<ObservedCall> calls;
    // Runs after the call is recorded.
    std::function<void(const ObservedCall &)> onCall;
};

// Opaque contexts.
inline int contextA;
inline int contextB;

} // namespace TavrelTest

namespace TavrelTest {

// A record as "{kind=4, new=(c), old=(b), indexes=[1], prior}", objects named by their name
// (items) or title (bodies), an explicit nil as "<null>".
QString describeChange(const Platform::KeyValueChangeRecord &change);
QStringList describeCalls(const QList<ObservedCall> &calls);

} // namespace TavrelTest
