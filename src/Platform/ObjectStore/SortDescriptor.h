#pragma once

#include "Platform/ObjectStore/ValueComparison.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Platform {

class KeyValueAccess;

/*!
    \brief One sort key: a key path, a direction and the comparison for strings.

    Values order as ValueComparison::sortCompare() says: nil first when ascending, numbers and
    dates by value, strings by the comparison (code units, case-insensitive, the current locale's
    collation, localized standard, or numeric). The store sorts in SQL with collations that call
    the same comparison, so both orders agree; ties keep the store's key order.
*/
class SortDescriptor
{
public:
    using Comparison = ValueComparison::SortComparison;

    SortDescriptor() = default;
    SortDescriptor(const QString &keyPath, bool ascending = true,
                   Comparison comparison = Comparison::Plain);

    const QString &key() const { return m_keyPath; }
    QStringList keyPathComponents() const { return m_keyPath.split(u'.'); }
    bool ascending() const { return m_ascending; }
    Comparison comparison() const { return m_comparison; }
    [[nodiscard]] SortDescriptor reversedSortDescriptor() const;

    // -1, 0, 1 for the values of two objects.
    int compareObjects(const QVariant &a, const QVariant &b, const KeyValueAccess &access) const;

    // Sorts \a objects in place, stable, by \a descriptors in order.
    static void sortObjects(QVariantList &objects, const QList<SortDescriptor> &descriptors,
                            const KeyValueAccess &access);

    bool operator==(const SortDescriptor &other) const = default;

private:
    QString m_keyPath;
    bool m_ascending = true;
    Comparison m_comparison = Comparison::Plain;
};

} // namespace Platform
