#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>

#include <initializer_list>

/*!
    \brief A path of indexes into a tree of nested lists: the platform's index path.

    The fetched-results controller uses paths of two positions, (group, item), made and read by
    the functions of NSIndexPath+VKTAdditions.h. An immutable value; equal when the indexes are.
*/
class VKTIndexPath
{
public:
    VKTIndexPath() = default;
    VKTIndexPath(std::initializer_list<qint64> indexes)
        : m_indexes(indexes)
    { }
    explicit VKTIndexPath(const QList<qint64> &indexes)
        : m_indexes(indexes)
    { }

    qint64 length() const { return m_indexes.size(); }
    // The index at \a position; Platform::NotFound beyond the length.
    qint64 indexAtPosition(qint64 position) const;
    const QList<qint64> &indexes() const { return m_indexes; }
    [[nodiscard]] VKTIndexPath indexPathByAddingIndex(qint64 index) const;

    // "{length = 2, path = 0 - 4}".
    QString description() const;

    bool operator==(const VKTIndexPath &other) const = default;

private:
    QList<qint64> m_indexes;
};

inline size_t qHash(const VKTIndexPath &path, size_t seed = 0) noexcept
{
    return qHashRange(path.indexes().begin(), path.indexes().end(), seed);
}

Q_DECLARE_METATYPE(VKTIndexPath)
