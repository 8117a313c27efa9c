/*
 * Reads, extends and prints index paths, leaving the path itself unchanged.
 */
#include "Interface/VKTIndexPath.h"

#include "Platform/Foundation/Range.h"

#include <QStringList>

qint64 VKTIndexPath::indexAtPosition(qint64 position) const
{
    // QList::at() needs an index in range, so negative positions are turned away too.
    if (position < 0 || position >= m_indexes.size())
        return Platform::NotFound;
    return m_indexes.at(position);
}

VKTIndexPath VKTIndexPath::indexPathByAddingIndex(qint64 index) const
{
    // Appends to a copy: adding 4 to (0) gives (0, 4).
    QList<qint64> indexes = m_indexes;
    indexes.append(index);
    return VKTIndexPath(indexes);
}

QString VKTIndexPath::description() const
{
    QStringList parts;
    for (qint64 index : m_indexes)
        parts.append(QString::number(index));
    return QStringLiteral("{length = %1, path = %2}")
        .arg(m_indexes.size())
        .arg(parts.join(QStringLiteral(" - ")));
}
