#include "Platform/ObjectStore/OrderedObjectSet.h"

#include <atomic>

#include <algorithm>
#include <bit>

namespace Platform {

size_t OrderedObjectSet::home(const Data &data, const ManagedObject *object)
{
    // Fibonacci hashing of the address: objects are at least 8-aligned, and the top bits of
    // the product mix all of the address's bits.
    const auto bits = unsigned(std::countr_zero(data.index.size()));
    const std::uint64_t mixed
        = (std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) >> 3) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> (64 - bits));
}

size_t OrderedObjectSet::slotOf(const Data &data, const ManagedObject *object) const
{
    const size_t mask = data.index.size() - 1;
    size_t slot = home(data, object);
    while (const std::uint32_t entry = data.index[slot]) {
        if (data.objects[entry - 1] == object)
            return slot;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void OrderedObjectSet::rebuildIndex(Data &data)
{
    // Room for four times the objects: the index is made again at half full.
    const size_t length = std::max<size_t>(64, std::bit_ceil(data.objects.size() * 4));
    data.index.assign(length, 0);
    const size_t mask = length - 1;
    for (size_t place = 0; place < data.objects.size(); ++place) {
        size_t slot = home(data, data.objects[place]);
        while (data.index[slot])
            slot = (slot + 1) & mask;
        data.index[slot] = std::uint32_t(place + 1);
    }
}

void OrderedObjectSet::eraseSlot(Data &data, size_t slot)
{
    // Linear probing without tombstones: the entries after the gap that may sit in it (their
    // probe from home passes it) move back into it, one after another.
    const size_t mask = data.index.size() - 1;
    size_t gap = slot;
    data.index[gap] = 0;
    for (size_t next = (gap + 1) & mask; data.index[next]; next = (next + 1) & mask) {
        const size_t start = home(data, data.objects[data.index[next] - 1]);
        if (((gap - start) & mask) < ((next - start) & mask)) {
            data.index[gap] = data.index[next];
            data.index[next] = 0;
            gap = next;
        }
    }
}

std::uint64_t OrderedObjectSet::nextGeneration()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

OrderedObjectSet::Data &OrderedObjectSet::detached()
{
    if (!m_data)
        m_data = std::make_shared<Data>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<Data>(*m_data);
    return *m_data;
}

bool OrderedObjectSet::contains(ManagedObject *object) const
{
    if (!m_data)
        return false;
    const Data &data = *m_data;
    if (data.index.empty())
        return std::find(data.objects.cbegin(), data.objects.cend(), object) != data.objects.cend();
    return data.index[slotOf(data, object)] != 0;
}

bool OrderedObjectSet::insert(ManagedObject *object)
{
    // A shared set is looked at before it is copied: adding what it holds leaves it shared.
    if (m_data && m_data.use_count() > 1 && contains(object))
        return false;
    Data &data = detached();
    if (data.index.empty()) {
        if (std::find(data.objects.cbegin(), data.objects.cend(), object) != data.objects.cend())
            return false;
        data.objects.push_back(object);
        if (data.objects.size() > IndexedFrom)
            rebuildIndex(data);
        return true;
    }
    const size_t slot = slotOf(data, object);
    if (data.index[slot])
        return false;
    data.objects.push_back(object);
    if (data.objects.size() * 2 > data.index.size())
        rebuildIndex(data);
    else
        data.index[slot] = std::uint32_t(data.objects.size());
    return true;
}

bool OrderedObjectSet::remove(ManagedObject *object)
{
    if (!contains(object))
        return false;
    Data &data = detached();
    data.generation = nextGeneration();
    const size_t last = data.objects.size() - 1;
    if (data.index.empty()) {
        const auto found = std::find(data.objects.begin(), data.objects.end(), object);
        *found = data.objects[last];
        data.objects.pop_back();
        return true;
    }
    const size_t slot = slotOf(data, object);
    const size_t place = data.index[slot] - 1;
    eraseSlot(data, slot);
    if (place != last) {
        ManagedObject *moved = data.objects[last];
        data.objects[place] = moved;
        // Found by its old place (still in the array), then pointed at its new one.
        data.index[slotOf(data, moved)] = std::uint32_t(place + 1);
    }
    data.objects.pop_back();
    if (data.objects.empty())
        data.index = {};
    return true;
}

bool OrderedObjectSet::operator==(const OrderedObjectSet &other) const
{
    if (isSharedWith(other))
        return true;
    if (size() != other.size())
        return false;
    return std::all_of(begin(), end(),
                       [&](ManagedObject *object) { return other.contains(object); });
}

} // namespace Platform
