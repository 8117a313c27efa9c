#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QSet>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

/*!
    \brief The result of a computation query term: an immutable set of object IDs of one store,
    or none (no result yet).

    The IDs are kept as a sorted run (by key, then store) of a shared vector, so copies are one
    pointer and the set operations are linear merges. A run is the whole vector, or one of the
    runs of a vector shared by many sets (fromRuns(), slice()): those sets cost no allocation
    each, and the vector lives while any of them does. A default-constructed value is none
    (isNull()); VKTResultIDs::empty() is the empty set, which is a result. Two values are equal
    when both are none, or both are sets of the same IDs; compare sizes first, then elements.

    \note Thread: any; a value is never changed after it is made.
*/
class VKTResultIDs
{
public:
    using Vector = std::vector<Platform::ObjectID>;
    using Span = std::span<const Platform::ObjectID>;

    VKTResultIDs() = default; // none
    static VKTResultIDs empty();
    // Sorts and removes duplicates.
    static VKTResultIDs fromVector(Vector ids);
    static VKTResultIDs fromList(const QList<Platform::ObjectID> &ids);
    static VKTResultIDs fromSet(const QSet<Platform::ObjectID> &ids);
    static VKTResultIDs single(const Platform::ObjectID &id);
    // The sets held one after the other in \a runs, the i-th ending at ends[i] (ascending, the
    // last at most runs.size()), each sorted and without duplicates here; all of them share
    // one vector. Where \a runsSorted, each run is in the order of a set already (only its
    // duplicates are dropped here).
    static std::vector<VKTResultIDs> fromRuns(Vector runs, const std::vector<std::size_t> &ends,
                                              bool runsSorted = false);
    // The \a count IDs of \a ids from the place \a from (within its size), sharing its vector.
    static VKTResultIDs slice(const VKTResultIDs &ids, qsizetype from, qsizetype count);

    bool isNull() const { return !m_data; }
    qsizetype size() const { return qsizetype(m_size); }
    bool isEmpty() const { return m_size == 0; }
    bool contains(const Platform::ObjectID &id) const;
    // Whether the two sets have an ID in common.
    bool intersects(const VKTResultIDs &other) const;
    // The IDs in their sorted order; empty for none.
    Span ids() const { return Span(m_data.get(), m_size); }
    const Platform::ObjectID *begin() const { return m_data.get(); }
    const Platform::ObjectID *end() const { return m_data.get() + m_size; }
    QSet<Platform::ObjectID> toSet() const;
    QList<Platform::ObjectID> toList() const;

    // Set operations; none counts as the empty set.
    VKTResultIDs united(const VKTResultIDs &other) const;
    VKTResultIDs intersected(const VKTResultIDs &other) const;
    VKTResultIDs subtracted(const VKTResultIDs &other) const;

    // Whether both hold the same run of one shared vector (or both are none): equal without
    // comparing.
    bool isSameAs(const VKTResultIDs &other) const
    {
        return m_data == other.m_data && m_size == other.m_size;
    }
    bool operator==(const VKTResultIDs &other) const;
    bool operator!=(const VKTResultIDs &other) const { return !(*this == other); }

    // The order of the vector: by key, then by store. Keys are unique within one store, so only
    // IDs of one key read further (inline: every sort, merge and search of results calls it).
    static bool lessThan(const Platform::ObjectID &a, const Platform::ObjectID &b)
    {
        if (a.key() != b.key())
            return a.key() < b.key();
        return lessThanWithSameKey(a, b);
    }

private:
    static bool lessThanWithSameKey(const Platform::ObjectID &a, const Platform::ObjectID &b);
    VKTResultIDs(std::shared_ptr<const Platform::ObjectID> data, std::size_t size)
        : m_data(std::move(data))
        , m_size(size)
    { }
    static VKTResultIDs owning(Vector ids);

    // The first ID of the run, owning the vector (an empty set points at a static ID).
    std::shared_ptr<const Platform::ObjectID> m_data;
    std::size_t m_size = 0;
};
