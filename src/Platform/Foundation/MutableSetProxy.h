#pragma once

#include "Platform/Foundation/KeyValueChange.h"

#include <QString>
#include <QVariant>

namespace Platform {

class Object;

/*!
    \brief A mutable view of an unordered to-many property (Object::mutableSetValueForKey()).

    Mutations add and remove only the members that change, through the owner's set steps
    (Object::addSetMembersForKey(), removeSetMembersForKey()), and announce a set mutation: an
    insertion with the members really added, a removal with the members really removed. A
    mutation that changes nothing still announces (with no elements), as the platform does, and
    stores nothing. Members added come after the others; a removal keeps the rest in their order.
    Elements are objects (objectVariant()). The proxy holds its owner without owning it.
*/
class MutableSetProxy
{
public:
    MutableSetProxy(Object *owner, const QString &key);

    qsizetype count() const;
    bool contains(Object *object) const;
    ObjectSet objects() const;

    void add(Object *object);
    void remove(Object *object);
    void unite(const ObjectSet &objects);
    void subtract(const ObjectSet &objects);
    void intersect(const ObjectSet &objects);
    void setObjects(const ObjectSet &objects);

private:
    void mutate(KeyValueSetMutation mutation, const ObjectSet &objects);

    Object *m_owner;
    QString m_key;
};

} // namespace Platform
