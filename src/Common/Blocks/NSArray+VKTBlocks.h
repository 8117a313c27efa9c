#pragma once

#include "Common/Blocks/VKTBlocksSupport.h"

#include <QList>
#include <QVariantList>

#include <optional>

/*!
    Block operations on lists (and, through NSOrderedSet+VKTBlocks.h, ordered sets), in index
    order; blocks get (element, index, stop flag). A block that sets the flag ends the walk after
    the current element and the operation returns what it has gathered. A missing block fails the
    hard assertion "block != nil".
*/
namespace VKTBlocks {

// What map and flat-map build for an indexed collection kind: a list of results for a list.
template<class Collection> struct IndexedResults;

template<class T> struct IndexedResults<QList<T>>
{
    using Element = T;
    using Mapped = QVariantList;
    static void add(Mapped &result, const QVariant &value) { result.append(value); }
    // A result of the collection's own kind is merged element by element.
    static bool merge(Mapped &result, const QVariant &value)
    {
        if (value.metaType() != QMetaType::fromType<QVariantList>())
            return false;
        result.append(value.toList());
        return true;
    }
};

template<class C>
concept IndexedCollection = requires
{
    typename IndexedResults<C>::Mapped;
};

template<IndexedCollection C>
void vkt_each(const C &collection, const ElementBlock<typename IndexedResults<C>::Element> &block)
{
    Detail::requireBlock(block);
    Detail::walkIndexed(collection, block);
}

// The passing element with the lowest index.
template<IndexedCollection C, class T = typename IndexedResults<C>::Element>
std::optional<T> vkt_first(const C &collection, const ElementPredicate<T> &block)
{
    Detail::requireBlock(block);
    std::optional<T> found;
    Detail::walkIndexed(collection, [&](const T &element, quint64 index, bool *stop) {
        if (block(element, index, stop)) {
            found = element;
            *stop = true;
        }
    });
    return found;
}

// A new collection of the same kind with the passing elements, order kept.
template<IndexedCollection C, class T = typename IndexedResults<C>::Element>
[[nodiscard]] C vkt_filter(const C &collection, const ElementPredicate<T> &block)
{
    Detail::requireBlock(block);
    C result;
    Detail::walkIndexed(collection, [&](const T &element, quint64 index, bool *stop) {
        if (block(element, index, stop))
            result.append(element);
    });
    return result;
}

namespace Detail {

// Calls add() with the transform's result for each element walked.
template<IndexedCollection C, class T, class Add>
typename IndexedResults<C>::Mapped collectIndexed(const C &collection,
                                                  const ElementTransform<T> &block, Add &&add)
{
    requireBlock(block);
    typename IndexedResults<C>::Mapped result;
    walkIndexed(collection, [&](const T &element, quint64 index, bool *stop) {
        add(result, block(element, index, stop));
    });
    return result;
}

} // namespace Detail

// One result per element walked (an ordered set collapses equal results); nil becomes the null
// marker.
template<IndexedCollection C, class T = typename IndexedResults<C>::Element>
[[nodiscard]] typename IndexedResults<C>::Mapped vkt_map(const C &collection,
                                                         const ElementTransform<T> &block)
{
    return Detail::collectIndexed<C, T>(collection, block, [](auto &result, const QVariant &value) {
        IndexedResults<C>::add(result, Detail::orNullMarker(value));
    });
}

// As vkt_map, but nil is skipped and a result of the collection's own kind (a QVariantList for
// lists, an OrderedSet<QVariant> for ordered sets) is merged element by element.
template<IndexedCollection C, class T = typename IndexedResults<C>::Element>
[[nodiscard]] typename IndexedResults<C>::Mapped vkt_flatMap(const C &collection,
                                                             const ElementTransform<T> &block)
{
    return Detail::collectIndexed<C, T>(collection, block, [](auto &result, const QVariant &value) {
        if (value.isValid() && !IndexedResults<C>::merge(result, value))
            IndexedResults<C>::add(result, value);
    });
}

template<IndexedCollection C, class A, class T = typename IndexedResults<C>::Element>
A vkt_reduce(const C &collection, A initial, const ReduceBlock<A, T> &block)
{
    Detail::requireBlock(block);
    A accumulator = std::move(initial);
    for (const T &element : collection)
        accumulator = block(accumulator, element);
    return accumulator;
}

template<IndexedCollection C, class T = typename IndexedResults<C>::Element>
bool vkt_any(const C &collection, const ElementPredicate<T> &block)
{
    return vkt_first(collection, block).has_value();
}

// True for an empty collection; the walk stops at the first element that fails.
template<IndexedCollection C, class T = typename IndexedResults<C>::Element>
bool vkt_all(const C &collection, const ElementPredicate<T> &block)
{
    Detail::requireBlock(block);
    bool all = true;
    Detail::walkIndexed(collection, [&](const T &element, quint64 index, bool *stop) {
        if (!block(element, index, stop)) {
            all = false;
            *stop = true;
        }
    });
    return all;
}

} // namespace VKTBlocks
