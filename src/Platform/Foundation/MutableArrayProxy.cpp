/*
 * Edits an ordered collection property of an owner object by copying it to a list, changing the
 * copy and writing the whole list back. The proxy keeps no elements of its own: each read goes to
 * the owner through current(). Single-element calls wrap their index in an IndexSet and use the
 * AtIndexes methods, which check the indexes and then finish in store(), the one place that writes
 * and notifies. A failed check therefore comes before any write or announcement.
 */
#include "Platform/Foundation/MutableArrayProxy.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

#include <QScopeGuard>

namespace Platform {

MutableArrayProxy::MutableArrayProxy(Object *owner, const QString &key, bool orderedSet)
    : m_owner(owner)
    , m_key(key)
    , m_orderedSet(orderedSet)
{
    TAVREL_PARAMETER_ASSERT(owner != nullptr);
}

QVariant MutableArrayProxy::current() const
{
    return m_owner->valueForKey(m_key);
}

qsizetype MutableArrayProxy::count() const
{
    return ToMany::count(current());
}

QVariantList MutableArrayProxy::elements() const
{
    return ToMany::elements(current());
}

QVariant MutableArrayProxy::at(qsizetype index) const
{
    const QVariantList all = elements();
    TAVREL_ASSERT(
        index >= 0 && index < all.size(),
        QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(index).arg(all.size() - 1));
    return all.at(index);
}

qsizetype MutableArrayProxy::indexOf(const QVariant &element) const
{
    const QVariantList all = elements();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The one-element list lets containsElement() decide equality, so the search matches by
        // the same rule as the ordered-set duplicate checks. Among equal elements the first index
        // wins.
        if (ToMany::containsElement({ all.at(i) }, element))
            return i;
    }
    return -1;
}

void MutableArrayProxy::store(KeyValueChange kind, const IndexSet &indexes,
                              const QVariantList &elements)
{
    const QVariant prototype = current();
    // Asked once and remembered, so that a will-change call is matched by a did-change call.
    const bool notify = m_owner->automaticallyNotifiesObserversForKey(m_key);
    if (notify)
        m_owner->willChange(kind, indexes, m_key);
    // The did-change is announced also when storing throws.
    const auto didChange = qScopeGuard([&] {
        if (notify)
            m_owner->didChange(kind, indexes, m_key);
    });
    m_owner->setPrimitiveValueForKey(m_key, ToMany::withElements(prototype, elements));
}

// Requires one index per element, in strictly rising order. The i-th index must be below limit +
// i: inserting two elements into a list of 2 passes limit 3, so indexes 2 and 3 are accepted, the
// second because the first insertion has already lengthened the list.
static void checkIndexes(const QList<qint64> &indexes, qsizetype elementCount, qsizetype limit)
{
    TAVREL_ASSERT(
        indexes.size() == elementCount,
        QStringLiteral("%1 indexes for %2 elements").arg(indexes.size()).arg(elementCount));
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        TAVREL_ASSERT(indexes.at(i) >= 0 && indexes.at(i) < limit + i
                          && (i == 0 || indexes.at(i) > indexes.at(i - 1)),
                      QStringLiteral("index %1 beyond bounds or out of order").arg(indexes.at(i)));
    }
}

void MutableArrayProxy::insertAtIndexes(const IndexSet &indexSet, const QVariantList &elements)
{
    const QList<qint64> indexes = ToMany::indexList(indexSet);
    QVariantList all = this->elements();
    // Each index is the element's position after the insertion, so one past the end is allowed.
    checkIndexes(indexes, elements.size(), all.size() + 1);
    QList<qint64> inserted;
    QVariantList insertedElements;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (m_orderedSet
            && (ToMany::containsElement(all, elements.at(i))
                || ToMany::containsElement(insertedElements, elements.at(i))))
            continue;
        // Each skipped element moves the later ones down by one. In ordered-set mode, inserting B
        // and C at 2 and 3 into [A, B] skips B, and C goes to 3 - (1 - 0) = 2, directly after B.
        inserted.append(indexes.at(i) - (i - inserted.size()));
        insertedElements.append(elements.at(i));
    }
    if (inserted.isEmpty())
        return;
    // Must run in rising order, as each index counts the elements inserted before it.
    for (qsizetype i = 0; i < inserted.size(); ++i)
        all.insert(inserted.at(i), insertedElements.at(i));
    IndexSet insertedIndexes;
    for (qint64 index : std::as_const(inserted))
        insertedIndexes.addIndex(index);
    store(KeyValueChange::Insertion, insertedIndexes, all);
}

bool MutableArrayProxy::insertAt(qsizetype index, const QVariant &element)
{
    // insertAtIndexes() does not report a skipped element, so the count is compared instead.
    const qsizetype before = count();
    insertAtIndexes(IndexSet(index), { element });
    return count() != before;
}

bool MutableArrayProxy::append(const QVariant &element)
{
    return insertAt(count(), element);
}

void MutableArrayProxy::removeAtIndexes(const IndexSet &indexSet)
{
    const QList<qint64> indexes = ToMany::indexList(indexSet);
    QVariantList all = elements();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        TAVREL_ASSERT(indexes.at(i) >= 0 && indexes.at(i) < all.size()
                          && (i == 0 || indexes.at(i) > indexes.at(i - 1)),
                      QStringLiteral("index %1 beyond bounds or out of order").arg(indexes.at(i)));
    }
    if (indexes.isEmpty())
        return;
    // Removing from the back keeps the remaining indexes right: for 1 and 3 in [A, B, C, D], D
    // goes first, then B. From the front, index 3 would lie beyond the three elements left.
    for (qsizetype i = indexes.size() - 1; i >= 0; --i)
        all.removeAt(indexes.at(i));
    store(KeyValueChange::Removal, indexSet, all);
}

void MutableArrayProxy::removeAt(qsizetype index)
{
    removeAtIndexes(IndexSet(index));
}

bool MutableArrayProxy::removeOne(const QVariant &element)
{
    const qsizetype index = indexOf(element);
    if (index < 0)
        return false;
    removeAt(index);
    return true;
}

void MutableArrayProxy::replaceAtIndexes(const IndexSet &indexSet, const QVariantList &elements)
{
    const QList<qint64> indexes = ToMany::indexList(indexSet);
    QVariantList all = this->elements();
    // The list does not grow here, so the limit is lowered to keep the last index inside it: two
    // indexes in a list of 3 give limit 2, allowing the first up to 1 and the second up to 2.
    checkIndexes(indexes, elements.size(), all.size() - (indexes.size() - 1));
    IndexSet replaced;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const qint64 index = indexes.at(i);
        TAVREL_ASSERT(index < all.size(), QStringLiteral("index %1 beyond bounds").arg(index));
        if (m_orderedSet) {
            // A member present at another index is not moved: that replacement has no effect.
            QVariantList others = all;
            // The element's own slot is left out, so a member may replace itself. The list already
            // holds this call's earlier replacements: [A, B] with C at 0 and A at 1 becomes [C,
            // A].
            others.removeAt(index);
            if (ToMany::containsElement(others, elements.at(i)))
                continue;
        }
        all[index] = elements.at(i);
        replaced.addIndex(index);
    }
    if (!replaced.isEmpty())
        store(KeyValueChange::Replacement, replaced, all);
}

bool MutableArrayProxy::replaceAt(qsizetype index, const QVariant &element)
{
    // The result compares contents: replacing an element with an equal one is stored and
    // announced, yet returns false.
    const QVariantList before = elements();
    replaceAtIndexes(IndexSet(index), { element });
    return elements() != before;
}

void MutableArrayProxy::removeAll()
{
    if (const qsizetype n = count())
        removeAtIndexes(IndexSet(Range(0, n)));
}

} // namespace Platform
