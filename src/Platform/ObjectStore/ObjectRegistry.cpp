#include "Platform/ObjectStore/ObjectRegistry.h"

namespace Platform {

ObjectRegistry::Page *ObjectRegistry::Tree::page(qint64 number)
{
    if (lastPage && lastPageNumber == number)
        return lastPage;
    const auto found = pages.find(number);
    if (found == pages.end())
        return nullptr;
    lastPageNumber = number;
    lastPage = found->second.get();
    return lastPage;
}

ObjectRegistry::Page *ObjectRegistry::Tree::makePage(qint64 number)
{
    std::unique_ptr<Page> &made = pages[number];
    if (!made)
        made = std::make_unique<Page>();
    lastPageNumber = number;
    lastPage = made.get();
    return lastPage;
}

ObjectRegistry::Tree *ObjectRegistry::treeOf(const ObjectID &id, bool make) const
{
    if (id.isNull())
        return nullptr;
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
    const qint64 number = id.key() >> PageBits;
    Page *page = tree->page(number);
    if (!page)
        page = tree->makePage(number);
    ManagedObject *&slot = page->slots[size_t(id.key() & (PageSize - 1))];
    if (!slot) {
        ++page->used;
        ++m_size;
    }
    slot = object;
}

bool ObjectRegistry::remove(const ObjectID &id)
{
    Tree *tree = treeOf(id, false);
    if (!tree)
        return false;
    const qint64 number = id.key() >> PageBits;
    Page *page = tree->page(number);
    if (!page)
        return false;
    ManagedObject *&slot = page->slots[size_t(id.key() & (PageSize - 1))];
    if (!slot)
        return false;
    slot = nullptr;
    --m_size;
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
    if (m_tree < m_trees->size()) {
        m_page = (*m_trees)[m_tree]->pages.cbegin();
        settle();
    }
}

void ObjectRegistry::const_iterator::settle()
{
    while (m_tree < m_trees->size()) {
        const auto &pages = (*m_trees)[m_tree]->pages;
        for (; m_page != pages.cend(); ++m_page, m_slot = 0) {
            for (; m_slot < PageSize; ++m_slot) {
                if (m_page->second->slots[size_t(m_slot)])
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
