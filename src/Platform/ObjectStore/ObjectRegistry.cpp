/*
 * Maps an object ID to its object in three steps: the tree with the ID's store and inheritance
 * root, the page numbered by the key's upper bits, then the entry for the lower bits, in a short
 * sorted list or a full slot array. The last tree and, per tree, the last page are remembered, so
 * runs of neighbouring keys skip the searches. These pointers must be dropped when their target is
 * destroyed, and the counts must change together with the entries.
 */
#include "Platform/ObjectStore/ObjectRegistry.h"

#include <algorithm>

namespace Platform {

ObjectRegistry::Page *ObjectRegistry::Tree::page(qint64 number)
{
    if (lastPage && lastPageNumber == number)
        return lastPage;
    const auto found = pages.find(number);
    if (found == pages.end())
        return nullptr;
    // A miss leaves the remembered page alone. Keeping the pointer works because unordered_map
    // never moves its nodes, even on a rehash.
    lastPageNumber = number;
    lastPage = &found->second;
    return lastPage;
}

ObjectRegistry::Page *ObjectRegistry::Tree::makePage(qint64 number)
{
    lastPageNumber = number;
    lastPage = &pages[number];
    return lastPage;
}

ObjectRegistry::Tree *ObjectRegistry::treeOf(const ObjectID &id, bool make) const
{
    if (id.isNull())
        return nullptr;
    // The same names and store pointers imply the same tree, which spares the identity call and
    // the search. Stores are compared by address, not by UUID value.
    if (m_lastTree && id.m_names == m_lastNames && id.m_store == m_lastStore)
        return m_lastTree;
    const void *root = id.treeIdentity();
    Tree *tree = nullptr;
    for (const std::unique_ptr<Tree> &known : m_trees) {
        if (known->root == root && known->store == id.m_store) {
            tree = known.get();
            break;
        }
    }
    if (!tree) {
        if (!make)
            return nullptr;
        auto made = std::make_unique<Tree>();
        made->store = id.m_store;
        made->root = root;
        tree = made.get();
        m_trees.push_back(std::move(made));
    }
    m_lastNames = id.m_names;
    m_lastStore = id.m_store;
    m_lastTree = tree;
    return tree;
}

void ObjectRegistry::insert(const ObjectID &id, ManagedObject *object)
{
    Tree *tree = treeOf(id, true);
    if (!tree)
        return;
    if (!object) {
        remove(id);
        return;
    }
    // With 512 keys to a page, key 1300 falls on page 2 at offset 276.
    const qint64 number = id.key() >> PageBits;
    const qint64 offset = id.key() & (PageSize - 1);
    Page *page = tree->page(number);
    if (!page)
        page = tree->makePage(number);
    if (page->slots) {
        ManagedObject *&slot = page->slots[size_t(offset)];
        if (!slot) {
            ++page->used;
            ++m_size;
        }
        slot = object;
        return;
    }
    std::vector<Entry> &listed = page->listed;
    // Objects usually come in ascending keys: the new one goes last.
    auto at = listed.end();
    if (!listed.empty() && listed.back().offset >= offset)
        at = std::lower_bound(listed.begin(), listed.end(), offset,
                              [](const Entry &entry, qint64 o) { return entry.offset < o; });
    if (at != listed.end() && at->offset == offset) {
        at->object = object;
        return;
    }
    ++page->used;
    ++m_size;
    if (qsizetype(listed.size()) < ListedMost) {
        listed.insert(at, Entry { offset, object });
        return;
    }
    // The 33rd distinct offset turns the list into slots. make_unique sets every slot to null,
    // which is how an empty one is recognised.
    page->slots = std::make_unique<ManagedObject *[]>(size_t(PageSize));
    for (const Entry &entry : listed)
        page->slots[size_t(entry.offset)] = entry.object;
    page->slots[size_t(offset)] = object;
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<Entry>().swap(listed);
}

bool ObjectRegistry::remove(const ObjectID &id)
{
    Tree *tree = treeOf(id, false);
    if (!tree)
        return false;
    const qint64 number = id.key() >> PageBits;
    const qint64 offset = id.key() & (PageSize - 1);
    Page *page = tree->page(number);
    if (!page)
        return false;
    if (page->slots) {
        ManagedObject *&slot = page->slots[size_t(offset)];
        if (!slot)
            return false;
        slot = nullptr;
    } else {
        std::vector<Entry> &listed = page->listed;
        const auto at = std::find_if(listed.begin(), listed.end(), [offset](const Entry &entry) {
            return entry.offset == offset;
        });
        if (at == listed.end())
            return false;
        listed.erase(at);
    }
    --m_size;
    // An emptied page is erased, so the remembered pointer goes first. The tree itself stays,
    // which keeps m_lastTree valid.
    if (--page->used == 0) {
        if (tree->lastPage == page)
            tree->lastPage = nullptr;
        tree->pages.erase(number);
    }
    return true;
}

void ObjectRegistry::clear()
{
    m_trees.clear();
    m_lastNames = nullptr;
    m_lastStore = nullptr;
    // Without this reset the next treeOf() could return a destroyed tree.
    m_lastTree = nullptr;
    m_size = 0;
}

QList<ManagedObject *> ObjectRegistry::values() const
{
    QList<ManagedObject *> result;
    result.reserve(m_size);
    for (ManagedObject *object : *this)
        result.append(object);
    return result;
}

ObjectRegistry::const_iterator::const_iterator(const Trees *trees, size_t tree)
    : m_trees(trees)
    , m_tree(tree)
{
    // The end iterator leaves m_page unset, as equality looks at the tree index alone there.
    if (m_tree < m_trees->size()) {
        m_page = (*m_trees)[m_tree]->pages.cbegin();
        settle();
    }
}

// m_slot is a list position or a slot index depending on the page, so an insert or remove during
// iteration can change what an iterator points at.
void ObjectRegistry::const_iterator::settle()
{
    while (m_tree < m_trees->size()) {
        const auto &pages = (*m_trees)[m_tree]->pages;
        for (; m_page != pages.cend(); ++m_page, m_slot = 0) {
            const Page &page = m_page->second;
            if (!page.slots) {
                if (m_slot < qint64(page.listed.size()))
                    return;
                continue;
            }
            for (; m_slot < PageSize; ++m_slot) {
                if (page.slots[size_t(m_slot)])
                    return;
            }
        }
        ++m_tree;
        m_slot = 0;
        if (m_tree < m_trees->size())
            m_page = (*m_trees)[m_tree]->pages.cbegin();
    }
}

} // namespace Platform
