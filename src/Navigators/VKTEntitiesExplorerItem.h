#pragma once

#include "Common/VKTWeakReferenceKey.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

/*!
    \brief The key an explorer item is found by among its parent's children: an object (an
    entity, a link, a query term) by a weak reference, so that a deleted entity's key matches
    nothing; any other value (a kind item's marker string, a pair key) by itself.
*/
class VKTEntitiesExplorerChildKey
{
public:
    explicit VKTEntitiesExplorerChildKey(const QVariant &object);

    bool operator==(const VKTEntitiesExplorerChildKey &other) const;
    std::size_t hash() const { return m_hash; }

private:
    std::optional<VKTWeakReferenceKey> m_weak;
    QVariant m_value;
    std::size_t m_hash = 0;
};

inline size_t qHash(const VKTEntitiesExplorerChildKey &key, size_t seed = 0) noexcept
{
    return QT_PREPEND_NAMESPACE(qHash)(key.hash(), seed);
}

class VKTEntitiesExplorerItem;
using VKTEntitiesExplorerItemPtr = std::shared_ptr<VKTEntitiesExplorerItem>;
using VKTEntitiesExplorerItemList = QList<VKTEntitiesExplorerItemPtr>;
using VKTEntitiesExplorerItemsByKey
    = QHash<VKTEntitiesExplorerChildKey, VKTEntitiesExplorerItemPtr>;

/*!
    \brief One row of the explorer outline: the object it shows, its parent (weak) and, once
    asked for, its children in display order with the same children by key.

    Items are shared: the outline view knows them by identity, so an item kept for an unchanged
    child across a reload keeps that row's expansion and selection. A child holds its parent only
    weakly, so a tree is freed from its roots. Main thread only.
*/
class VKTEntitiesExplorerItem : public std::enable_shared_from_this<VKTEntitiesExplorerItem>
{
public:
    // \a representedObject must be set (hard assertion "Invalid parameter not satisfying:
    // representedObject").
    explicit VKTEntitiesExplorerItem(const QVariant &representedObject);
    [[nodiscard]] static VKTEntitiesExplorerItemPtr
    itemWithRepresentedObject(const QVariant &object);

    const QVariant &representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object);
    VKTEntitiesExplorerItemPtr parentItem() const { return m_parentItem.lock(); }
    void setParentItem(const VKTEntitiesExplorerItemPtr &parent) { m_parentItem = parent; }
    // Nothing while the children were never computed; an empty list for an item without any.
    const std::optional<VKTEntitiesExplorerItemList> &childItems() const { return m_childItems; }
    void setChildItems(const std::optional<VKTEntitiesExplorerItemList> &items)
    {
        m_childItems = items;
    }
    // Nothing when childItems() is nothing or the item was cut as a repeat of an ancestor.
    const std::optional<VKTEntitiesExplorerItemsByKey> &childItemsByObject() const
    {
        return m_childItemsByObject;
    }
    void setChildItemsByObject(const std::optional<VKTEntitiesExplorerItemsByKey> &items)
    {
        m_childItemsByObject = items;
    }

    // "<VKTEntitiesExplorerItem: 0x…>{entity=…}": a stored object's object identifier, else the
    // represented object itself.
    QString description() const;

private:
    QVariant m_representedObject;
    std::weak_ptr<VKTEntitiesExplorerItem> m_parentItem;
    std::optional<VKTEntitiesExplorerItemList> m_childItems;
    std::optional<VKTEntitiesExplorerItemsByKey> m_childItemsByObject;
};

// Whether two represented objects are the very same: objects by identity, other values by
// value (the marker strings are constants).
bool VKTEntitiesExplorerIsSameObject(const QVariant &a, const QVariant &b);

/*!
    \brief The item tree of an explorer outline over the outline's rule for children: the root
    items, children computed when first asked for, and reloads that keep every item whose object
    is still there.

    A reload replaces an item's children whenever their sequence differs (another order, another
    count or a new object), reusing the items of the objects still there, so a renamed entity
    moves to its sorted place with its expansion and selection. What a reload replaced is handed
    back, so that the outline view can let go of the old items before they are freed.
*/
class VKTEntitiesExplorerItemTree
{
public:
    // The children of an object, or of no object (an invalid variant) for the roots; nothing
    // for an object that has none.
    using ChildrenOfObject = std::function<std::optional<QVariantList>(const QVariant &object)>;

    struct Reload
    {
        bool rootsChanged = false;
        // Items whose child lists were replaced (their rows below them change), parents first.
        VKTEntitiesExplorerItemList changedItems;
        // The items no longer in the tree, alive while the caller holds them.
        VKTEntitiesExplorerItemList replacedItems;
    };

    explicit VKTEntitiesExplorerItemTree(ChildrenOfObject childrenOfObject);

    const VKTEntitiesExplorerItemList &rootItems() const { return m_rootItems; }
    // The item's children, computed on first request and kept.
    const VKTEntitiesExplorerItemList &childrenOfItem(const VKTEntitiesExplorerItemPtr &item);
    // The roots again, then every computed child list again, breadth first.
    Reload reload();

private:
    static bool repeatsAnAncestor(const VKTEntitiesExplorerItemPtr &item);
    // The item's children as the rule gives them now, with whether any item had to be made.
    std::pair<VKTEntitiesExplorerItemList, VKTEntitiesExplorerItemsByKey>
    computeChildren(const VKTEntitiesExplorerItemPtr &item, bool *madeNew) const;

    ChildrenOfObject m_childrenOfObject;
    VKTEntitiesExplorerItemList m_rootItems;
    // The roots by their objects' keys, made while those objects were listed (of equal ones
    // the last).
    VKTEntitiesExplorerItemsByKey m_rootItemsByKey;
};
