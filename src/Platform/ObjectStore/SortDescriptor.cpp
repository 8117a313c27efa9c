#include "Platform/ObjectStore/SortDescriptor.h"

#include "Platform/ObjectStore/KeyValueAccess.h"

#include <algorithm>

namespace Platform {

SortDescriptor::SortDescriptor(const QString &keyPath, bool ascending, Comparison comparison)
    : m_keyPath(keyPath)
    , m_ascending(ascending)
    , m_comparison(comparison)
{ }

SortDescriptor SortDescriptor::reversedSortDescriptor() const
{
    return SortDescriptor(m_keyPath, !m_ascending, m_comparison);
}

int SortDescriptor::compareObjects(const QVariant &a, const QVariant &b,
                                   const KeyValueAccess &access) const
{
    const QStringList path = keyPathComponents();
    const QVariant x = access.comparableValue(access.valueForKeyPath(a, path));
    const QVariant y = access.comparableValue(access.valueForKeyPath(b, path));
    const int c = ValueComparison::sortCompare(x, y, m_comparison);
    return m_ascending ? c : -c;
}

void SortDescriptor::sortObjects(QVariantList &objects, const QList<SortDescriptor> &descriptors,
                                 const KeyValueAccess &access)
{
    if (descriptors.isEmpty() || objects.size() < 2)
        return;
    // Read every key once: sorting compares each object many times.
    struct Entry
    {
        QVariant object;
        QVariantList keys;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(objects.size()));
    for (const QVariant &object : std::as_const(objects)) {
        Entry entry { object, {} };
        for (const SortDescriptor &descriptor : descriptors)
            entry.keys += access.comparableValue(
                access.valueForKeyPath(object, descriptor.keyPathComponents()));
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        for (qsizetype i = 0; i < descriptors.size(); ++i) {
            int c = ValueComparison::sortCompare(a.keys[i], b.keys[i], descriptors[i].comparison());
            if (!descriptors[i].ascending())
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        objects[qsizetype(i)] = entries[i].object;
}

} // namespace Platform
