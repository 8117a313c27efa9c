#pragma once

// The objects a context holds, by ID.

#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace Platform {

class ManagedObject;

/*!
    \brief A map from object ID to object, laid out by key.

    Keys of one inheritance tree are handed out in ascending runs, so the objects of a tree sit
    in pages of consecutive keys: finding one is an index into a page, and registering objects
    as they are inserted appends to the same page without hashing or rehashing. Pages are
    found through a small hash by page number. A page holds its first few objects in a short
    list sorted by key and takes its full array of slots only once it holds enough of them, so
    keys far apart (rows of a store whose keys have large gaps) cost a list entry each, not a
    page of slots each. Lookups treat IDs as ObjectID's operator== does (store, tree and key).
    Iteration visits every object once, in no particular order.
*/
class ObjectRegistry
{
    static constexpr int PageBits = 9;
    static constexpr qint64 PageSize = qint64(1) << PageBits;

    // A page holds at most this many objects in its list; one more makes it take its slots.
    static constexpr qsizetype ListedMost = 32;

    struct Entry
    {
        qint64 offset; // in the page
        ManagedObject *object;
    };
    struct Page
    {
        // PageSize slots, once the page holds more than ListedMost objects; null before.
        std::unique_ptr<ManagedObject *[]> slots;
        std::vector<Entry> listed; // while there are no slots: by offset
        int used = 0;

        ManagedObject *at(qint64 offset) const
        {
            if (slots)
                return slots[size_t(offset)];
            for (const Entry &entry : listed) {
                if (entry.offset >= offset)
                    return entry.offset == offset ? entry.object : nullptr;
            }
            return nullptr;
        }
    };
    struct Tree
    {
        const QUuid *store = nullptr;
        const void *root = nullptr; // ObjectID::treeIdentity()
        std::unordered_map<qint64, Page> pages; // a node each: a page stays where it is
        qint64 lastPageNumber = 0;
        Page *lastPage = nullptr; // the page of lastPageNumber, or null
        Page *page(qint64 number);
        Page *makePage(qint64 number);
    };

public:
    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry &) = delete;
    ObjectRegistry &operator=(const ObjectRegistry &) = delete;

    // Registers \a object under \a id, replacing the object held there.
    void insert(const ObjectID &id, ManagedObject *object);
    // The object registered under \a id, or null.
    ManagedObject *value(const ObjectID &id) const
    {
        Tree *tree = treeOf(id, false);
        if (!tree)
            return nullptr;
        const Page *page = tree->page(id.key() >> PageBits);
        return page ? page->at(id.key() & (PageSize - 1)) : nullptr;
    }
    bool contains(const ObjectID &id) const { return value(id) != nullptr; }
    bool remove(const ObjectID &id);
    void clear();
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QList<ManagedObject *> values() const;

    class const_iterator
    {
    public:
        using value_type = ManagedObject *;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;
        using pointer = ManagedObject *const *;
        using reference = ManagedObject *const &;

        const_iterator() = default;
        reference operator*() const
        {
            const Page &page = m_page->second;
            return page.slots ? page.slots[size_t(m_slot)] : page.listed[size_t(m_slot)].object;
        }
        const_iterator &operator++()
        {
            ++m_slot;
            settle();
            return *this;
        }
        bool operator==(const const_iterator &other) const
        {
            if (m_tree != other.m_tree)
                return false;
            return m_tree == m_trees->size() || (m_page == other.m_page && m_slot == other.m_slot);
        }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }

    private:
        friend class ObjectRegistry;
        using Trees = std::vector<std::unique_ptr<Tree>>;
        using PageIterator = std::unordered_map<qint64, Page>::const_iterator;
        const_iterator(const Trees *trees, size_t tree);
        // From the current position on to the first held slot (the end when none is left).
        void settle();

        const Trees *m_trees = nullptr;
        size_t m_tree = 0;
        PageIterator m_page;
        qint64 m_slot = 0; // a slot of the page, or a position in its list
    };
    const_iterator begin() const { return const_iterator(&m_trees, 0); }
    const_iterator end() const { return const_iterator(&m_trees, m_trees.size()); }

private:
    Tree *treeOf(const ObjectID &id, bool make) const;

    mutable std::vector<std::unique_ptr<Tree>> m_trees;
    // The tree of the last ID asked for, by that ID's entity names and store.
    mutable const void *m_lastNames = nullptr;
    mutable const QUuid *m_lastStore = nullptr;
    mutable Tree *m_lastTree = nullptr;
    qsizetype m_size = 0;
};

} // namespace Platform
