#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

/*!
    \brief Where each key of a map of object IDs lies among its entries: the place of an ID,
    or none.

    The keys of one entity tree of one store are distinct small integers, so the places of each
    tree and store are an array indexed by the key: a lookup is a scan of the few (store, tree)
    pairs met and one read, where a hash of 100,000 IDs costs a cache miss or two per probe. An
    ID whose key is negative or far beyond the keys of its tree (more than four slots per ID
    held or reserved, plus a margin) has its place in a small hash instead; those places move into
   the array when it grows over their keys, so an ID that the array reaches is never in the hash.
*/
class VKTObjectIDKeyIndex
{
public:
    static constexpr qint32 None = -1;

    // The place of \a id, or None.
    qint32 find(const Platform::ObjectID &id) const
    {
        if (const Table *table = tableFor(id)) {
            const qint64 key = id.key();
            if (key >= 0 && quint64(key) < table->places.size())
                return table->places[std::size_t(key)];
        }
        return m_sparse.isEmpty() ? None : m_sparse.value(id, None);
    }
    // Records the place of \a id, which has none.
    void insert(const Platform::ObjectID &id, qint32 place);
    // Changes the place of \a id, which has one.
    void move(const Platform::ObjectID &id, qint32 place);
    // Forgets the place of \a id, which has one.
    void remove(const Platform::ObjectID &id);
    void clear();
    // Lets the arrays reach keys as if \a size IDs of each tree were held (a map being filled).
    void reserve(qsizetype size) { m_expected = std::max(m_expected, std::size_t(size)); }

private:
    struct Table
    {
        const QUuid *store = nullptr;
        const void *tree = nullptr;
        std::vector<qint32> places;
        std::size_t count = 0; // its IDs held, in the array and in the hash
    };

    const Table *tableFor(const Platform::ObjectID &id) const
    {
        const void *tree = id.treeIdentity();
        if (!tree)
            return nullptr;
        const QUuid *store = &id.storeUUID();
        for (const Table &table : m_tables)
            if (table.tree == tree && table.store == store)
                return &table;
        return nullptr;
    }
    Table *tableFor(const Platform::ObjectID &id)
    {
        return const_cast<Table *>(std::as_const(*this).tableFor(id));
    }
    // The array's place of \a id, grown to reach it where its tree's keys are dense enough;
    // null when the place is in the hash.
    qint32 *arrayPlace(Table &table, const Platform::ObjectID &id);

    std::vector<Table> m_tables;
    QHash<Platform::ObjectID, qint32> m_sparse;
    std::size_t m_expected = 0;
};

/*!
    \brief A map from object IDs to values, for the many IDs of one store: the entries lie in
    one array, found through a VKTObjectIDKeyIndex.

    find() answers a pointer to the entry's value (null when there is none), valid until the
    next insertion or removal. Iteration visits the entries in no particular order; removing an
    entry moves the last one into its place. Two maps are equal when they hold the same keys with
    equal values.

    \note Thread: as a plain container; the index's tables hold interned addresses only.
*/
template<class T> class VKTObjectIDKeyedMap
{
public:
    struct Entry
    {
        Platform::ObjectID key;
        T value;
    };
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void reserve(qsizetype size)
    {
        m_entries.reserve(std::size_t(size));
        m_index.reserve(size);
    }
    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    const T *find(const Platform::ObjectID &id) const
    {
        const qint32 place = m_index.find(id);
        return place == VKTObjectIDKeyIndex::None ? nullptr : &m_entries[std::size_t(place)].value;
    }
    T *find(const Platform::ObjectID &id) { return const_cast<T *>(std::as_const(*this).find(id)); }
    bool contains(const Platform::ObjectID &id) const
    {
        return m_index.find(id) != VKTObjectIDKeyIndex::None;
    }
    // The value of \a id, or \a fallback.
    T value(const Platform::ObjectID &id, const T &fallback = T()) const
    {
        const T *found = find(id);
        return found ? *found : fallback;
    }
    // The value of \a id, made (default-constructed) when there is none.
    T &operator[](const Platform::ObjectID &id)
    {
        if (T *found = find(id))
            return *found;
        return append(id, T());
    }
    // Sets the value of \a id.
    void insert(const Platform::ObjectID &id, T value)
    {
        if (T *found = find(id))
            *found = std::move(value);
        else
            append(id, std::move(value));
    }
    // Removes the entry of \a id; whether there was one.
    bool remove(const Platform::ObjectID &id)
    {
        const qint32 place = m_index.find(id);
        if (place == VKTObjectIDKeyIndex::None)
            return false;
        m_index.remove(id);
        const std::size_t last = m_entries.size() - 1;
        if (std::size_t(place) != last) {
            m_entries[std::size_t(place)] = std::move(m_entries[last]);
            m_index.move(m_entries[std::size_t(place)].key, place);
        }
        m_entries.pop_back();
        return true;
    }

    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    // The values may be changed in place; the keys must not.
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }

    bool operator==(const VKTObjectIDKeyedMap &other) const
    {
        if (size() != other.size())
            return false;
        for (const Entry &entry : m_entries) {
            const T *found = other.find(entry.key);
            if (!found || !(*found == entry.value))
                return false;
        }
        return true;
    }
    bool operator!=(const VKTObjectIDKeyedMap &other) const { return !(*this == other); }

private:
    T &append(const Platform::ObjectID &id, T value)
    {
        m_entries.push_back(Entry { id, std::move(value) });
        try {
            m_index.insert(id, qint32(m_entries.size() - 1));
        } catch (...) {
            m_entries.pop_back();
            throw;
        }
        return m_entries.back().value;
    }

    std::vector<Entry> m_entries;
    VKTObjectIDKeyIndex m_index;
};
