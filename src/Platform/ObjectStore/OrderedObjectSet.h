#pragma once

// A set of managed objects that keeps the order they were added in.

#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

class ManagedObject;

/*!
    \brief The objects a context has inserted, updated or deleted since its last save.

    The objects sit in one array in the order they were added (a removal moves the last object
    into the gap), with an open-addressing index of their places beside it once there are more
    than a few: adding an object appends and probes, where a hashed set would allocate a node and
    rehash as it grows. Objects inserted one after another get keys that follow one another, so
    the array of new objects is mostly in key order already.

    Copies share their data until one of them changes (then it takes its own copy), so a cache
    can hold a copy and tell, with isSharedWith(), whether the set changed since.
*/
class OrderedObjectSet
{
public:
    using const_iterator = ManagedObject *const *;

    OrderedObjectSet() = default;

    // Adds \a object; false when it was there already.
    bool insert(ManagedObject *object);
    // Removes \a object; false when it was not there.
    bool remove(ManagedObject *object);
    bool contains(ManagedObject *object) const;
    void clear() { m_data.reset(); }

    qsizetype size() const { return m_data ? qsizetype(m_data->objects.size()) : 0; }
    bool isEmpty() const { return size() == 0; }

    const_iterator begin() const { return m_data ? m_data->objects.data() : nullptr; }
    const_iterator end() const { return begin() + size(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // The objects in the order they sit in.
    QList<ManagedObject *> values() const { return QList<ManagedObject *>(begin(), end()); }

    // Whether both are one set that neither changed since it was copied (two empty sets
    // count as one).
    bool isSharedWith(const OrderedObjectSet &other) const
    {
        return m_data == other.m_data || (isEmpty() && other.isEmpty());
    }
    // Names the order the objects sit in, but for objects added since: it changes when one is
    // removed (or the set cleared), never when one is added. A set that still reads the same
    // generation and holds more objects than before holds the same ones at the same places,
    // then the new ones.
    std::uint64_t generation() const { return m_data ? m_data->generation : 0; }
    // The same objects, in whatever order.
    bool operator==(const OrderedObjectSet &other) const;
    bool operator!=(const OrderedObjectSet &other) const { return !(*this == other); }

private:
    // Sets of at most this many objects have no index: a look through the array is as quick.
    static constexpr size_t IndexedFrom = 16;

    struct Data
    {
        std::vector<ManagedObject *> objects;
        // Places in objects plus one (zero: free), by hash of the object; a power of two
        // long, at least twice the objects; empty while there are few objects.
        std::vector<std::uint32_t> index;
        std::uint64_t generation = nextGeneration();
    };
    static std::uint64_t nextGeneration();

    Data &detached();
    // The index slot that holds \a object's place, or the free slot where it would go.
    size_t slotOf(const Data &data, const ManagedObject *object) const;
    static void rebuildIndex(Data &data);
    static void eraseSlot(Data &data, size_t slot);
    static size_t home(const Data &data, const ManagedObject *object);

    std::shared_ptr<Data> m_data;
};

} // namespace Platform
