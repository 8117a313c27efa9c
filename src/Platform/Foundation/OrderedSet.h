#pragma once

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Range.h"

#include <QHash>
#include <QList>

#include <initializer_list>

namespace Platform {

/*!
    \brief Distinct values in insertion order, with hash lookup.

    T needs operator== and a qHash overload. Index arguments are positions in the order
    (0 ... count() - 1); a position outside that range is a programming error and throws
    Platform::InternalInconsistency, as the platform's collections raise. Inserting a
    value the set already holds changes nothing and answers false. Values; not thread-safe for
    concurrent writes.

    indexOf() is O(1); inserting or removing anywhere but the end renumbers the values after it.
*/
template<typename T> class OrderedSet
{
public:
    using const_iterator = typename QList<T>::const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> values)
    {
        for (const T &value : values)
            append(value);
    }
    explicit OrderedSet(const QList<T> &values)
    {
        for (const T &value : values)
            append(value);
    }

    qsizetype count() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    const T &at(qsizetype index) const
    {
        checkIndex(index, m_values.size());
        return m_values.at(index);
    }
    const T &first() const { return at(0); }
    const T &last() const { return at(m_values.size() - 1); }
    const QList<T> &values() const { return m_values; }
    const_iterator begin() const { return m_values.cbegin(); }
    const_iterator end() const { return m_values.cend(); }

    bool contains(const T &value) const { return m_positions.contains(value); }
    // The position of \a value, or NotFound.
    qint64 indexOf(const T &value) const { return m_positions.value(value, NotFound); }

    // Adds \a value at the end unless present. Answers whether it was added.
    bool append(const T &value) { return insert(m_values.size(), value); }
    // Inserts \a value before position \a index (count() appends) unless present.
    bool insert(qsizetype index, const T &value)
    {
        checkIndex(index, m_values.size() + 1);
        if (contains(value))
            return false;
        m_values.insert(index, value);
        renumberFrom(index);
        return true;
    }
    // Puts \a value in place of the value at \a index. When \a value is already elsewhere in the
    // set nothing changes and the answer is false; replacing a value with itself answers true.
    bool replace(qsizetype index, const T &value)
    {
        checkIndex(index, m_values.size());
        const qint64 existing = indexOf(value);
        if (existing == index)
            return true;
        if (existing != NotFound)
            return false;
        m_positions.remove(m_values.at(index));
        m_values[index] = value;
        m_positions.insert(value, index);
        return true;
    }
    void removeAt(qsizetype index)
    {
        checkIndex(index, m_values.size());
        m_positions.remove(m_values.at(index));
        m_values.removeAt(index);
        renumberFrom(index);
    }
    // Answers whether \a value was present.
    bool remove(const T &value)
    {
        const qint64 index = indexOf(value);
        if (index == NotFound)
            return false;
        removeAt(index);
        return true;
    }
    void clear()
    {
        m_values.clear();
        m_positions.clear();
    }

    // Equal when both hold the same values in the same order.
    friend bool operator==(const OrderedSet &a, const OrderedSet &b)
    {
        return a.m_values == b.m_values;
    }
    friend bool operator!=(const OrderedSet &a, const OrderedSet &b) { return !(a == b); }

private:
    static void checkIndex(qsizetype index, qsizetype limit)
    {
        TAVREL_ASSERT(index >= 0 && index < limit,
                      QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(index).arg(limit - 1));
    }
    void renumberFrom(qsizetype index)
    {
        for (qsizetype i = index; i < m_values.size(); ++i)
            m_positions.insert(m_values.at(i), i);
    }

    QList<T> m_values;
    QHash<T, qint64> m_positions;
};

} // namespace Platform
