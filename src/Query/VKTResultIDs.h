#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QSet>

#include <memory>
#include <vector>

/*!
    \brief The result of a computation query term: an immutable set of object IDs of one store,
    or none (no result yet).

    The IDs are kept as one shared, sorted vector (by key, then store), so copies are one pointer
    and the set operations are linear merges. A default-constructed value is none (isNull());
    VKTResultIDs::empty() is the empty set, which is a result. Two values are equal when both are
    none, or both are sets of the same IDs; compare sizes first, then elements.

    \note Thread: any; a value is never changed after it is made.
*/
class VKTResultIDs
{
public:
    using Vector = std::vector<Platform::ObjectID>;

    VKTResultIDs() = default; // none
    static VKTResultIDs empty();
    // Sorts and removes duplicates.
    static VKTResultIDs fromVector(Vector ids);
    static VKTResultIDs fromList(const QList<Platform::ObjectID> &ids);
    static VKTResultIDs fromSet(const QSet<Platform::ObjectID> &ids);
    static VKTResultIDs single(const Platform::ObjectID &id);

    bool isNull() const { return !m_ids; }
    qsizetype size() const { return m_ids ? qsizetype(m_ids->size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    bool contains(const Platform::ObjectID &id) const;
    // Whether the two sets have an ID in common.
    bool intersects(const VKTResultIDs &other) const;

    // The IDs in their sorted order; an empty vector for none.
    const Vector &ids() const;
    Vector::const_iterator begin() const { return ids().begin(); }
    Vector::const_iterator end() const { return ids().end(); }
    QSet<Platform::ObjectID> toSet() const;
    QList<Platform::ObjectID> toList() const;

    // Set operations; none counts as the empty set.
    VKTResultIDs united(const VKTResultIDs &other) const;
    VKTResultIDs intersected(const VKTResultIDs &other) const;
    VKTResultIDs subtracted(const VKTResultIDs &other) const;

    // Whether both hold the same shared vector (or both are none): equal without comparing.
    bool isSameAs(const VKTResultIDs &other) const { return m_ids == other.m_ids; }
    bool operator==(const VKTResultIDs &other) const;
    bool operator!=(const VKTResultIDs &other) const { return !(*this == other); }

    // The order of the vector: by key, then by store.
    static bool lessThan(const Platform::ObjectID &a, const Platform::ObjectID &b);

private:
    explicit VKTResultIDs(std::shared_ptr<const Vector> ids)
        : m_ids(std::move(ids))
    { }
    std::shared_ptr<const Vector> m_ids;
};
