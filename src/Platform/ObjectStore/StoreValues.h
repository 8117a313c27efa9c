#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace Platform {

/*!
    \brief The values of one stored row by property name: a small flat map.

    A row has a handful of values, and saves and fetches handle rows by the hundred thousand;
    a flat list costs one allocation per row where a hash table costs kilobytes. Lookups are
    linear in the number of values. Keys are unique; insert() replaces. Iterators offer key()
    and value() as QHash's do, in insertion order.
*/
class StoreValues
{
public:
    struct Entry
    {
        QString key;
        QVariant value;
        bool operator==(const Entry &other) const = default;
    };

    class const_iterator
    {
    public:
        using Base = QList<Entry>::const_iterator;
        const_iterator() = default;
        explicit const_iterator(Base base)
            : m_base(base)
        { }
        const QString &key() const { return m_base->key; }
        const QVariant &value() const { return m_base->value; }
        const QVariant &operator*() const { return m_base->value; }
        const QVariant *operator->() const { return &m_base->value; }
        const_iterator &operator++()
        {
            ++m_base;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_base == other.m_base; }
        bool operator!=(const const_iterator &other) const { return m_base != other.m_base; }

    private:
        friend class StoreValues;
        qsizetype position(Base begin) const { return m_base - begin; }

        Base m_base;
    };

    StoreValues() = default;
    StoreValues(std::initializer_list<std::pair<QString, QVariant>> values)
    {
        m_entries.reserve(qsizetype(values.size()));
        for (const auto &[key, value] : values)
            insert(key, value);
    }

    void insert(const QString &key, const QVariant &value)
    {
        for (Entry &entry : m_entries) {
            if (entry.key == key) {
                entry.value = value;
                return;
            }
        }
        m_entries.append(Entry { key, value });
    }
    // Adds a value for a key the row does not hold yet (the caller knows it is new).
    void append(const QString &key, const QVariant &value)
    {
        m_entries.append(Entry { key, value });
    }
    // Sets the entry at \a position (the end: a new one) to \a key and \a value. Refilling a
    // row with the keys of the row it held before changes values only, never copying a key.
    void assign(qsizetype position, const QString &key, const QVariant &value)
    {
        Q_ASSERT(position >= 0 && position <= m_entries.size());
        if (position == m_entries.size()) {
            m_entries.append(Entry { key, value });
            return;
        }
        Entry &entry = m_entries[position];
        // The same characters need no copy.
        if (entry.key.constData() != key.constData() || entry.key.size() != key.size())
            entry.key = key;
        entry.value = value;
    }
    // The same, moving \a value in.
    void assign(qsizetype position, const QString &key, QVariant &&value)
    {
        Q_ASSERT(position >= 0 && position <= m_entries.size());
        if (position == m_entries.size()) {
            m_entries.append(Entry { key, std::move(value) });
            return;
        }
        Entry &entry = m_entries[position];
        if (entry.key.constData() != key.constData() || entry.key.size() != key.size())
            entry.key = key;
        entry.value = std::move(value);
    }
    // The value at \a it, moved out: the entry keeps its key and holds an invalid value.
    QVariant take(const_iterator it)
    {
        return std::move(m_entries[it.position(m_entries.cbegin())].value);
    }
    // Keeps the first \a count entries.
    void truncate(qsizetype count)
    {
        if (count < m_entries.size())
            m_entries.resize(count);
    }
    bool remove(const QString &key)
    {
        return m_entries.removeIf([&](const Entry &entry) { return entry.key == key; }) > 0;
    }
    const_iterator constFind(const QString &key) const
    {
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (it->key == key)
                return const_iterator(it);
        }
        return cend();
    }
    // As constFind(), looking from \a *cursor on (and then from the start), which it leaves
    // after the match: reading keys in the order they were added finds each at once.
    const_iterator constFind(const QString &key, qsizetype *cursor) const
    {
        const qsizetype count = m_entries.size();
        for (qsizetype n = 0; n < count; ++n) {
            const qsizetype i = (*cursor + n) % count;
            if (m_entries.at(i).key == key) {
                *cursor = i + 1;
                return const_iterator(m_entries.cbegin() + i);
            }
        }
        return cend();
    }
    QVariant value(const QString &key) const
    {
        const const_iterator it = constFind(key);
        return it == cend() ? QVariant() : it.value();
    }
    bool contains(const QString &key) const { return constFind(key) != cend(); }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void reserve(qsizetype size) { m_entries.reserve(size); }
    // Removes every value; the room for them stays.
    void clear() { m_entries.clear(); }
    QStringList keys() const
    {
        QStringList result;
        for (const Entry &entry : m_entries)
            result += entry.key;
        return result;
    }

    const_iterator cbegin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator cend() const { return const_iterator(m_entries.cend()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }

    // Equal when both hold the same keys with equal values, in any order.
    bool operator==(const StoreValues &other) const
    {
        if (size() != other.size())
            return false;
        for (const Entry &entry : m_entries) {
            const const_iterator it = other.constFind(entry.key);
            if (it == other.cend() || it.value() != entry.value)
                return false;
        }
        return true;
    }

private:
    QList<Entry> m_entries;
};

} // namespace Platform
