#pragma once

#include <QHash>
#include <QMutex>
#include <QtGlobal>

#include <list>
#include <optional>
#include <utility>

namespace Platform {

/*!
    \brief A thread-safe key-value cache that evicts the least recently used entries.

    Limits: a count limit and a total cost limit; 0 means no limit (the default for both). After
    every insertion, and whenever a limit is lowered, entries are evicted least recently used
    first until both limits hold. The entry just inserted is the most recently used, so it goes
    last, and only when its own cost exceeds the cost limit. object() marks an entry as used;
    contains() does not.

    Values are copied in and out (use a shared pointer for large values). Every member takes an
    internal lock; none calls back into user code, so any thread may use any member.

    K needs operator== and qHash; V needs to be copyable.
*/
template<typename K, typename V> class Cache
{
public:
    Cache() = default;
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    qint64 countLimit() const { return lockedRead(m_countLimit); }
    void setCountLimit(qint64 limit) { setLimit(&m_countLimit, limit); }
    qint64 totalCostLimit() const { return lockedRead(m_costLimit); }
    void setTotalCostLimit(qint64 limit) { setLimit(&m_costLimit, limit); }

    // Stores \a value under \a key (replacing an earlier entry) with a cost (negative counts as
    // 0), then evicts as described above.
    void insert(const K &key, const V &value, qint64 cost = 0)
    {
        const QMutexLocker lock(&m_mutex);
        removeLocked(key);
        m_order.push_front(Entry { key, value, cost < 0 ? 0 : cost });
        m_index.insert(key, m_order.begin());
        m_totalCost += m_order.front().cost;
        evictLocked();
    }

    // The value under \a key, marked as most recently used; std::nullopt when absent.
    std::optional<V> object(const K &key)
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, found.value());
        return m_order.front().value;
    }

    bool contains(const K &key) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_index.contains(key);
    }

    void remove(const K &key)
    {
        const QMutexLocker lock(&m_mutex);
        removeLocked(key);
    }

    void removeAll()
    {
        const QMutexLocker lock(&m_mutex);
        m_order.clear();
        m_index.clear();
        m_totalCost = 0;
    }

    qint64 count() const
    {
        const QMutexLocker lock(&m_mutex);
        return qint64(m_order.size());
    }

    qint64 totalCost() const { return lockedRead(m_totalCost); }

private:
    struct Entry
    {
        K key;
        V value;
        qint64 cost;
    };
    using Iterator = typename std::list<Entry>::iterator;

    qint64 lockedRead(const qint64 &field) const
    {
        const QMutexLocker lock(&m_mutex);
        return field;
    }

    // A negative limit counts as 0 (no limit).
    void setLimit(qint64 *field, qint64 limit)
    {
        const QMutexLocker lock(&m_mutex);
        *field = limit < 0 ? 0 : limit;
        evictLocked();
    }

    void removeLocked(const K &key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        m_totalCost -= found.value()->cost;
        m_order.erase(found.value());
        m_index.erase(found);
    }

    void evictLocked()
    {
        while (!m_order.empty()
               && ((m_countLimit > 0 && qint64(m_order.size()) > m_countLimit)
                   || (m_costLimit > 0 && m_totalCost > m_costLimit))) {
            const Entry &oldest = m_order.back();
            m_totalCost -= oldest.cost;
            m_index.remove(oldest.key);
            m_order.pop_back();
        }
    }

    mutable QMutex m_mutex;
    std::list<Entry> m_order; // most recently used first
    QHash<K, Iterator> m_index;
    qint64 m_countLimit = 0;
    qint64 m_costLimit = 0;
    qint64 m_totalCost = 0;
};

} // namespace Platform
