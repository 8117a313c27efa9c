#pragma once

#include "Platform/Foundation/KeyValueChange.h"

#include <QString>
#include <QVariant>

namespace Platform {

class Object;

/*!
    \brief A mutable view of an ordered to-many property (Object::mutableArrayValueForKey() and
    mutableOrderedSetValueForKey()).

    Each mutation reads the current value, stores the changed value through the owner's
    setPrimitiveValueForKey() and announces it with its kind and indexes: insertAt() an
    insertion, removeAt() a removal, replaceAt() a replacement (never a removal plus an insertion).
    The stored value keeps its type (an ObjectList stays an ObjectList). In ordered-set mode an
    element already present is not inserted again and the call changes nothing.
    Indexes out of range are a hard assertion. The proxy holds its owner without owning it.
*/
class MutableArrayProxy
{
public:
    MutableArrayProxy(Object *owner, const QString &key, bool orderedSet);

    qsizetype count() const;
    QVariant at(qsizetype index) const;
    QVariantList elements() const;
    qsizetype indexOf(const QVariant &element) const;

    // Each returns false when it changed nothing (ordered-set mode, element present).
    bool insertAt(qsizetype index, const QVariant &element);
    bool append(const QVariant &element);
    void removeAt(qsizetype index);
    // Removes \a element when present; returns whether it was.
    bool removeOne(const QVariant &element);
    // Ordered-set mode: an element already present at another index is not moved, and the call
    // changes nothing.
    bool replaceAt(qsizetype index, const QVariant &element);
    // One announcement for several elements, one index per element: for an insertion, the
    // positions the elements will have.
    void insertAtIndexes(const IndexSet &indexes, const QVariantList &elements);
    void removeAtIndexes(const IndexSet &indexes);
    void replaceAtIndexes(const IndexSet &indexes, const QVariantList &elements);
    void removeAll();

private:
    QVariant current() const;
    void store(KeyValueChange kind, const IndexSet &indexes, const QVariantList &elements);

    Object *m_owner;
    QString m_key;
    bool m_orderedSet;
};

} // namespace Platform
