#pragma once

#include "Common/Blocks/NSArray+VKTBlocks.h"
#include "Platform/Foundation/OrderedSet.h"

#include <QHashFunctions>

/*!
    The block operations of NSArray+VKTBlocks.h on ordered sets: the same walks in index order;
    map and flat-map build an OrderedSet<QVariant> (equal results collapse), and flat-map merges
    an OrderedSet<QVariant> result member by member, each only when not yet present.
*/
namespace VKTBlocks {

template<class T> struct IndexedResults<Platform::OrderedSet<T>>
{
    using Element = T;
    using Mapped = Platform::OrderedSet<QVariant>;
    static void add(Mapped &result, const QVariant &value) { result.append(value); }
    static bool merge(Mapped &result, const QVariant &value)
    {
        if (value.metaType() != QMetaType::fromType<Mapped>())
            return false;
        for (const QVariant &member : value.value<Mapped>())
            result.append(member);
        return true;
    }
};

} // namespace VKTBlocks
