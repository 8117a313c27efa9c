/*
 * Orders objects in memory by one or more key paths, with values read through KeyValueAccess and
 * ranked by ValueComparison::sortCompare(). A comparison of two objects reads both keys on the
 * spot. A list sort instead reads the keys of the whole list first, picks a cheaper byte
 * comparison for the keys that allow it, sorts positions rather than objects, and writes the
 * objects back in the resulting order. In both routes a descending key is the ascending result
 * negated.
 */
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
    // Negating the whole result also moves nil: first when ascending, last when descending.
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
        // Keys are appended in descriptor order, so keys[i] belongs to descriptors[i] in the loops
        // below.
        for (const SortDescriptor &descriptor : descriptors)
            entry.keys += access.comparableValue(
                access.valueForKeyPath(object, descriptor.keyPathComponents()));
        entries.push_back(std::move(entry));
    }
    // A key whose values are all data or nil (the sort keys of quotations are) compares as
    // sortCompare() does without asking each value's family at every comparison: nil first,
    // then the bytes in order.
    std::vector<char> bytesOnly(size_t(descriptors.size()), 1);
    for (qsizetype i = 0; i < descriptors.size(); ++i)
        for (const Entry &entry : entries) {
            const ValueComparison::Family family = ValueComparison::family(entry.keys[i]);
            if (family != ValueComparison::Family::Data && family != ValueComparison::Family::Nil) {
                // One value of another family sends this key through sortCompare() for the whole
                // list; the other keys keep their own choice.
                bytesOnly[size_t(i)] = 0;
                break;
            }
        }
    std::vector<QByteArray> bytes;
    std::vector<char> nil;
    const size_t count = entries.size();
    for (qsizetype i = 0; i < descriptors.size(); ++i) {
        if (!bytesOnly[size_t(i)])
            continue;
        // The size is the same for each key, so a second byte key leaves the slots filled for the
        // first as they are.
        bytes.resize(count * size_t(descriptors.size()));
        nil.resize(count * size_t(descriptors.size()), 0);
        for (size_t e = 0; e < count; ++e) {
            const QVariant &key = entries[e].keys[i];
            // Slots run entry by entry: with three descriptors, key 1 of entry 2 is at 2 * 3 + 1 =
            // 7.
            const size_t slot = e * size_t(descriptors.size()) + size_t(i);
            // Nil has its own flag because an empty byte array would look the same in bytes, yet
            // nil has to sort before it.
            if (ValueComparison::isNil(key))
                nil[slot] = 1;
            else
                bytes[slot] = key.toByteArray();
        }
    }
    // Sorted by position so that the keys read above stay where they are.
    std::vector<size_t> order(count);
    for (size_t e = 0; e < count; ++e)
        order[e] = e;
    const size_t width = size_t(descriptors.size());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (qsizetype i = 0; i < descriptors.size(); ++i) {
            int c = 0;
            if (bytesOnly[size_t(i)]) {
                const size_t x = a * width + size_t(i), y = b * width + size_t(i);
                if (nil[x] || nil[y])
                    c = nil[x] == nil[y] ? 0 : (nil[x] ? -1 : 1);
                else {
                    const int d = QByteArrayView(bytes[x]).compare(QByteArrayView(bytes[y]));
                    c = d < 0 ? -1 : (d > 0 ? 1 : 0);
                }
            } else {
                c = ValueComparison::sortCompare(entries[a].keys[i], entries[b].keys[i],
                                                 descriptors[i].comparison());
            }
            // The sign is turned per key, so descriptors of mixed directions can follow one
            // another.
            if (!descriptors[i].ascending())
                c = -c;
            if (c != 0)
                return c < 0;
        }
        // A full tie must answer false both ways, as the sort requires; stability then keeps the
        // input order.
        return false;
    });
    // The entries hold their own copies of the objects, so overwriting the list loses none. With
    // order {2, 0, 1}, entry 2 comes first.
    for (size_t i = 0; i < count; ++i)
        objects[qsizetype(i)] = entries[order[i]].object;
}

} // namespace Platform
