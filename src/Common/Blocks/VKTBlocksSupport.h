#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/VariantHash.h"

#include <QVariant>

#include <functional>
#include <type_traits>

/*!
    What the block operations on collections share: the block check, the null marker that stands
    for a nil transform result, and the two walks (indexed with a stop flag for lists and ordered
    sets, unindexed with a stop flag for sets).

    Transform blocks answer a QVariant; an invalid QVariant is nil. Blocks run synchronously on
    the calling thread, one element at a time; a block must not change the collection it walks.
*/
namespace VKTBlocks {

template<class T>
using ElementBlock = std::type_identity_t<std::function<void(const T &, quint64, bool *)>>;
template<class T>
using ElementPredicate = std::type_identity_t<std::function<bool(const T &, quint64, bool *)>>;
template<class T>
using ElementTransform = std::type_identity_t<std::function<QVariant(const T &, quint64, bool *)>>;
template<class T> using MemberBlock = std::type_identity_t<std::function<void(const T &, bool *)>>;
template<class T>
using MemberPredicate = std::type_identity_t<std::function<bool(const T &, bool *)>>;
template<class T>
using MemberTransform = std::type_identity_t<std::function<QVariant(const T &, bool *)>>;
template<class A, class T>
using ReduceBlock = std::type_identity_t<std::function<A(const A &, const T &)>>;

namespace Detail {

// Hard assertion "Invalid parameter not satisfying: block != nil".
template<class Block> void requireBlock(const Block &block)
{
    TAVREL_ASSERT(bool(block), Platform::invalidParameterMessage("block != nil"));
}

inline QVariant orNullMarker(const QVariant &value)
{
    return value.isValid() ? value : Platform::nullMarker();
}

// Calls visit(element, index, &stop) in order until visit sets stop.
template<class Collection, class Visit>
void walkIndexed(const Collection &collection, Visit &&visit)
{
    bool stop = false;
    quint64 index = 0;
    for (const auto &element : collection) {
        visit(element, index++, &stop);
        if (stop)
            return;
    }
}

// Calls visit(member, &stop) in iteration order until visit sets stop.
template<class Collection, class Visit>
void walkMembers(const Collection &collection, Visit &&visit)
{
    bool stop = false;
    for (const auto &member : collection) {
        visit(member, &stop);
        if (stop)
            return;
    }
}

} // namespace Detail

} // namespace VKTBlocks
