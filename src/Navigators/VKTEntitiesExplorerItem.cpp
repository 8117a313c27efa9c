/*
 * Keeps the rows of an explorer outline as items that survive a rebuild of the data behind them. A
 * tree asks one callback for the objects under an object, wraps them in items and stores the list
 * on the parent item the first time childrenOfItem() wants it. reload() asks again for the roots
 * and for the lists already computed, finds the former items by key, and tells which lists changed
 * and which items dropped out. An item whose object also appears above it gets no children, which
 * ends the descent when objects link in a circle.
 */
#include "Navigators/VKTEntitiesExplorerItem.h"

#include "Externals/WZFoundation/Observations/WZEqual.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/Text/StringFormat.h"

#include <QSet>

VKTEntitiesExplorerChildKey::VKTEntitiesExplorerChildKey(const QVariant &object)
{
    if (Platform::Object *target = Platform::objectFromVariant(object)) {
        m_weak = VKTWeakReferenceKey::keyWithObject(target);
        // Stored at construction, so a key already in a QHash keeps its bucket whatever happens to
        // the object later.
        m_hash = m_weak->hash();
    } else {
        m_value = object;
        // Hash and equality of plain values both come from Platform::Numbers. Equal values must
        // hash alike, so change the two together.
        m_hash = Platform::Numbers::hash(object);
    }
}

bool VKTEntitiesExplorerChildKey::operator==(const VKTEntitiesExplorerChildKey &other) const
{
    // An object key and a plain value key are unequal without a look at m_value.
    if (m_weak || other.m_weak)
        return m_weak && other.m_weak && *m_weak == *other.m_weak;
    return Platform::Numbers::equal(m_value, other.m_value);
}

VKTEntitiesExplorerItem::VKTEntitiesExplorerItem(const QVariant &representedObject)
    : m_representedObject(representedObject)
{
    TAVREL_ASSERT(!Platform::isNil(representedObject),
                  Platform::invalidParameterMessage("representedObject"));
}

VKTEntitiesExplorerItemPtr
VKTEntitiesExplorerItem::itemWithRepresentedObject(const QVariant &object)
{
    return std::make_shared<VKTEntitiesExplorerItem>(object);
}

void VKTEntitiesExplorerItem::setRepresentedObject(const QVariant &object)
{
    m_representedObject = object;
}

QString VKTEntitiesExplorerItem::description() const
{
    const QString own
        = QStringLiteral("<VKTEntitiesExplorerItem: 0x%1>").arg(quintptr(this), 0, 16);
    QVariant entity = m_representedObject;
    if (auto *stored = Platform::objectCast<Platform::ManagedObject>(m_representedObject))
        entity = stored->objectID().debugDescription();
    else if (Platform::Object *object = Platform::objectFromVariant(m_representedObject))
        entity = object->description();
    return Platform::stringWithFormat(QStringLiteral("%@{entity=%@}"), { own, entity });
}

bool VKTEntitiesExplorerIsSameObject(const QVariant &a, const QVariant &b)
{
    Platform::Object *objectA = Platform::objectFromVariant(a);
    Platform::Object *objectB = Platform::objectFromVariant(b);
    // An object against a plain value compares a pointer with null and gives false.
    if (objectA || objectB)
        return objectA == objectB;
    return WZEqual(a, b);
}

VKTEntitiesExplorerItemTree::VKTEntitiesExplorerItemTree(ChildrenOfObject childrenOfObject)
    : m_childrenOfObject(std::move(childrenOfObject))
{
    TAVREL_ASSERT(bool(m_childrenOfObject), Platform::invalidParameterMessage("childrenOfObject"));
}

// For objects A, B, A from the top down, the third item meets the first two levels up and the
// answer is true. The parent must be set before this is asked, as computeChildren() does for each
// child.
bool VKTEntitiesExplorerItemTree::repeatsAnAncestor(const VKTEntitiesExplorerItemPtr &item)
{
    // Walks up by weak parents; a tree is finite upwards, whatever the objects' links.
    for (auto parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (VKTEntitiesExplorerIsSameObject(parent->representedObject(), item->representedObject()))
            return true;
    }
    return false;
}

std::pair<VKTEntitiesExplorerItemList, VKTEntitiesExplorerItemsByKey>
VKTEntitiesExplorerItemTree::computeChildren(const VKTEntitiesExplorerItemPtr &item,
                                             bool *madeNew) const
{
    const QVariantList objects
        = m_childrenOfObject(item->representedObject()).value_or(QVariantList());
    const VKTEntitiesExplorerItemsByKey old
        = item->childItemsByObject().value_or(VKTEntitiesExplorerItemsByKey());
    VKTEntitiesExplorerItemList children;
    VKTEntitiesExplorerItemsByKey byKey;
    children.reserve(objects.size());
    byKey.reserve(objects.size());
    // An object listed twice (a term repeating a code) gets an item per place: the outline knows
    // its rows by their items, so one item must not be shown twice.
    QSet<const VKTEntitiesExplorerItem *> repeatsTaken;
    for (const QVariant &object : objects) {
        if (Platform::isNil(object))
            continue;
        const VKTEntitiesExplorerChildKey key(object);
        VKTEntitiesExplorerItemPtr child;
        if (!byKey.contains(key)) {
            // First place of this object: the item from the last computation is taken over, or
            // null if the object is new here.
            child = old.value(key);
        } else if (item->childItems()) {
            const VKTEntitiesExplorerItemPtr first = byKey.value(key);
            // A repeated object looks for a former item that is neither the first one nor already
            // given out. With former items x1, y1, x2 for objects X, Y, X, the third place skips
            // x1 and y1 and gets x2 back.
            for (const auto &previous : std::as_const(*item->childItems())) {
                if (previous != first && !repeatsTaken.contains(previous.get())
                    && VKTEntitiesExplorerChildKey(previous->representedObject()) == key) {
                    child = previous;
                    repeatsTaken.insert(previous.get());
                    break;
                }
            }
        }
        if (!child) {
            child = VKTEntitiesExplorerItem::itemWithRepresentedObject(object);
            *madeNew = true;
        }
        child->setParentItem(item);
        children.append(child);
        // Only the first item of a repeated object is stored. Were it the last, the next reload
        // would give x2 to the first place and x1 to the third, and report a change where there is
        // none.
        if (!byKey.contains(key))
            byKey.insert(key, child);
    }
    return { children, byKey };
}

// The returned reference points into the item, so it holds only until the item's list is set
// again, for instance by reload().
const VKTEntitiesExplorerItemList &
VKTEntitiesExplorerItemTree::childrenOfItem(const VKTEntitiesExplorerItemPtr &item)
{
    TAVREL_ASSERT(bool(item), Platform::invalidParameterMessage("item"));
    if (!item->childItems()) {
        if (repeatsAnAncestor(item)) {
            // An empty list, not std::nullopt, marks the item as computed, so the ancestor walk is
            // not repeated on each request.
            item->setChildItems(VKTEntitiesExplorerItemList());
            item->setChildItemsByObject(std::nullopt);
        } else {
            bool madeNew = false;
            auto [children, byKey] = computeChildren(item, &madeNew);
            item->setChildItems(children);
            item->setChildItemsByObject(byKey);
        }
    }
    return *item->childItems();
}

namespace {

void collectReplaced(const VKTEntitiesExplorerItemList &before,
                     const VKTEntitiesExplorerItemList &after,
                     VKTEntitiesExplorerItemList &replaced)
{
    // Compared by item, not by object: with A, B, C before and C, D after, A and B are collected.
    QSet<const VKTEntitiesExplorerItem *> kept;
    for (const auto &item : after)
        kept.insert(item.get());
    for (const auto &item : before) {
        if (!kept.contains(item.get()))
            replaced.append(item);
    }
}

} // namespace

VKTEntitiesExplorerItemTree::Reload VKTEntitiesExplorerItemTree::reload()
{
    Reload result;
    const QVariantList rootObjects = m_childrenOfObject(QVariant()).value_or(QVariantList());
    // The last reload's roots are found by key, so that thousands of roots (a code forest) are
    // matched in one pass, not each against all.
    VKTEntitiesExplorerItemList roots;
    VKTEntitiesExplorerItemsByKey rootsByKey;
    roots.reserve(rootObjects.size());
    rootsByKey.reserve(rootObjects.size());
    for (const QVariant &object : rootObjects) {
        if (Platform::isNil(object))
            continue;
        const VKTEntitiesExplorerChildKey key(object);
        const VKTEntitiesExplorerItemPtr reused = m_rootItemsByKey.value(key);
        roots.append(reused ? reused : VKTEntitiesExplorerItem::itemWithRepresentedObject(object));
        rootsByKey.insert(key, roots.back());
    }
    // Compares item pointers in order, so the same roots in another order count as a change too.
    // This must run before m_rootItems is overwritten.
    result.rootsChanged = roots != m_rootItems;
    collectReplaced(m_rootItems, roots, result.replacedItems);
    m_rootItems = roots;
    m_rootItemsByKey = rootsByKey;

    // Breadth first over the computed lists; an item's list never holds an ancestor's item,
    // so the walk ends.
    VKTEntitiesExplorerItemList pending = m_rootItems;
    for (qsizetype next = 0; next < pending.size(); ++next) {
        // A copy of the pointer, since the append below may move the list's storage.
        const VKTEntitiesExplorerItemPtr item = pending[next];
        // Lists never asked for stay uncomputed, so a reload costs no more than what was opened.
        if (!item->childItems())
            continue;
        const VKTEntitiesExplorerItemList before = *item->childItems();
        if (repeatsAnAncestor(item)) {
            if (!before.isEmpty()) {
                item->setChildItems(VKTEntitiesExplorerItemList());
                item->setChildItemsByObject(std::nullopt);
                result.changedItems.append(item);
                result.replacedItems.append(before);
            }
            continue;
        }
        bool madeNew = false;
        auto [children, byKey] = computeChildren(item, &madeNew);
        // Going from A, B to B, A is a change that replaces no item: the parent is reported, and
        // collectReplaced() adds nothing.
        if (children != before) {
            item->setChildItems(children);
            item->setChildItemsByObject(byKey);
            result.changedItems.append(item);
            collectReplaced(before, children, result.replacedItems);
        }
        pending.append(*item->childItems());
    }
    return result;
}
