#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace Platform {

/*!
    \brief How a predicate, a sort descriptor or a row fetch reads values from objects.

    The object is a QVariant so that anything can stand behind it: stored rows (their
    Platform::ObjectID), managed objects, plain maps. An implementer must provide valueForKey();
    comparableValue() defaults to the value itself.

    valueForKey() answers one key (never a path): an attribute's value, a to-one's related object
    (nil when none), or a to-many's objects as a QVariantList. Unknown keys answer nil.
*/
class KeyValueAccess
{
public:
    virtual ~KeyValueAccess();

    virtual QVariant valueForKey(const QVariant &object, const QString &key) const = 0;
    // What comparisons see in place of an object: its Platform::ObjectID for stored objects, so
    // that "layer == %@" with an ID compares identities. Plain values pass through.
    virtual QVariant comparableValue(const QVariant &value) const { return value; }

    // Walks a dotted key path. A to-many on the way turns the rest of the walk into a walk over
    // each member, giving a flat QVariantList; "@count" gives the number of members.
    QVariant valueForKeyPath(const QVariant &object, const QStringList &components) const;
};

// A KeyValueAccess over a function; handy for plain values and tests.
class FunctionKeyValueAccess : public KeyValueAccess
{
public:
    using Function = std::function<QVariant(const QVariant &object, const QString &key)>;
    explicit FunctionKeyValueAccess(Function function)
        : m_function(std::move(function))
    { }
    QVariant valueForKey(const QVariant &object, const QString &key) const override
    {
        return m_function(object, key);
    }

private:
    Function m_function;
};

} // namespace Platform
