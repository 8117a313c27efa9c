#pragma once

#include "Common/Blocks/VKTBlocksSupport.h"

#include <QHashFunctions>
#include <QSet>

#include <optional>

/*!
    Block operations on sets, in the set's iteration order (unspecified); blocks get (member,
    stop flag). Map and flat-map build a QSet<QVariant> (equal results collapse; every nil result
    becomes one null marker); flat-map unites a QSet<QVariant> result with it. A missing block
    fails the hard assertion "block != nil".
*/
namespace VKTBlocks {

template<class T> void vkt_each(const QSet<T> &set, const MemberBlock<T> &block)
{
    Detail::requireBlock(block);
    Detail::walkMembers(set, block);
}

// The first passing member met.
template<class T> std::optional<T> vkt_first(const QSet<T> &set, const MemberPredicate<T> &block)
{
    Detail::requireBlock(block);
    std::optional<T> found;
    Detail::walkMembers(set, [&](const T &member, bool *stop) {
        if (block(member, stop)) {
            found = member;
            *stop = true;
        }
    });
    return found;
}

template<class T>
[[nodiscard]] QSet<T> vkt_filter(const QSet<T> &set, const MemberPredicate<T> &block)
{
    Detail::requireBlock(block);
    QSet<T> result;
    Detail::walkMembers(set, [&](const T &member, bool *stop) {
        if (block(member, stop))
            result.insert(member);
    });
    return result;
}

namespace Detail {

// Calls add() with the transform's result for each member walked.
template<class T, class Add>
QSet<QVariant> collectMembers(const QSet<T> &set, const MemberTransform<T> &block, Add &&add)
{
    requireBlock(block);
    QSet<QVariant> result;
    result.reserve(set.size());
    walkMembers(set, [&](const T &member, bool *stop) { add(result, block(member, stop)); });
    return result;
}

} // namespace Detail

template<class T>
[[nodiscard]] QSet<QVariant> vkt_map(const QSet<T> &set, const MemberTransform<T> &block)
{
    return Detail::collectMembers(set, block, [](QSet<QVariant> &result, const QVariant &value) {
        result.insert(Detail::orNullMarker(value));
    });
}

template<class T>
[[nodiscard]] QSet<QVariant> vkt_flatMap(const QSet<T> &set, const MemberTransform<T> &block)
{
    return Detail::collectMembers(set, block, [](QSet<QVariant> &result, const QVariant &value) {
        if (!value.isValid())
            return;
        if (value.metaType() == QMetaType::fromType<QSet<QVariant>>())
            result.unite(value.value<QSet<QVariant>>());
        else
            result.insert(value);
    });
}

template<class T, class A>
A vkt_reduce(const QSet<T> &set, A initial, const ReduceBlock<A, T> &block)
{
    Detail::requireBlock(block);
    A accumulator = std::move(initial);
    for (const T &member : set)
        accumulator = block(accumulator, member);
    return accumulator;
}

template<class T> bool vkt_any(const QSet<T> &set, const MemberPredicate<T> &block)
{
    return vkt_first(set, block).has_value();
}

template<class T> bool vkt_all(const QSet<T> &set, const MemberPredicate<T> &block)
{
    Detail::requireBlock(block);
    bool all = true;
    Detail::walkMembers(set, [&](const T &member, bool *stop) {
        if (!block(member, stop)) {
            all = false;
            *stop = true;
        }
    });
    return all;
}

} // namespace VKTBlocks
