#pragma once

#include "Common/Blocks/VKTBlocksSupport.h"

#include <QHash>
#include <QMap>

#include <optional>

/*!
    Block operations on dictionaries (QMap in key order, QHash in its unspecified order); blocks
    get (key, value) and have no stop flag. First answers the passing entry's VALUE. Map and
    flat-map build a dictionary of the same kind with QVariant values; flat-map copies the entries
    of a result that is such a dictionary (a later entry replacing an earlier one under the same
    key) and stores any other result under the current key. No reduce. A missing block fails the
    hard assertion "block != nil".
*/
namespace VKTBlocks {

template<class M> struct DictionaryResults;

template<class K, class V> struct DictionaryResults<QMap<K, V>>
{
    using Key = K;
    using Value = V;
    using Mapped = QMap<K, QVariant>;
};

template<class K, class V> struct DictionaryResults<QHash<K, V>>
{
    using Key = K;
    using Value = V;
    using Mapped = QHash<K, QVariant>;
};

template<class M>
concept DictionaryCollection = requires
{
    typename DictionaryResults<M>::Mapped;
};

template<class K, class V>
using EntryBlock = std::type_identity_t<std::function<void(const K &, const V &)>>;
template<class K, class V>
using EntryPredicate = std::type_identity_t<std::function<bool(const K &, const V &)>>;
template<class K, class V>
using EntryTransform = std::type_identity_t<std::function<QVariant(const K &, const V &)>>;

template<DictionaryCollection M, class K = typename DictionaryResults<M>::Key,
         class V = typename DictionaryResults<M>::Value>
void vkt_each(const M &dictionary, const EntryBlock<K, V> &block)
{
    Detail::requireBlock(block);
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        block(it.key(), it.value());
}

// The value of the first passing entry met.
template<DictionaryCollection M, class K = typename DictionaryResults<M>::Key,
         class V = typename DictionaryResults<M>::Value>
std::optional<V> vkt_first(const M &dictionary, const EntryPredicate<K, V> &block)
{
    Detail::requireBlock(block);
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (block(it.key(), it.value()))
            return it.value();
    }
    return std::nullopt;
}

template<DictionaryCollection M, class K = typename DictionaryResults<M>::Key,
         class V = typename DictionaryResults<M>::Value>
[[nodiscard]] M vkt_filter(const M &dictionary, const EntryPredicate<K, V> &block)
{
    Detail::requireBlock(block);
    M result;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (block(it.key(), it.value()))
            result.insert(it.key(), it.value());
    }
    return result;
}

// Each key with its result; nil becomes the null marker.
template<DictionaryCollection M, class K = typename DictionaryResults<M>::Key,
         class V = typename DictionaryResults<M>::Value>
[[nodiscard]] typename DictionaryResults<M>::Mapped vkt_map(const M &dictionary,
                                                            const EntryTransform<K, V> &block)
{
    Detail::requireBlock(block);
    typename DictionaryResults<M>::Mapped result;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        result.insert(it.key(), Detail::orNullMarker(block(it.key(), it.value())));
    return result;
}

template<DictionaryCollection M, class K = typename DictionaryResults<M>::Key,
         class V = typename DictionaryResults<M>::Value>
[[nodiscard]] typename DictionaryResults<M>::Mapped vkt_flatMap(const M &dictionary,
                                                                const EntryTransform<K, V> &block)
{
    using Mapped = typename DictionaryResults<M>::Mapped;
    Detail::requireBlock(block);
    Mapped result;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QVariant value = block(it.key(), it.value());
        if (!value.isValid())
            continue;
        if (value.metaType() == QMetaType::fromType<Mapped>())
            result.insert(value.value<Mapped>());
        else
            result.insert(it.key(), value);
    }
    return result;
}

template<DictionaryCollection M, class K = typename DictionaryResults<M>::Key,
         class V = typename DictionaryResults<M>::Value>
bool vkt_any(const M &dictionary, const EntryPredicate<K, V> &block)
{
    return vkt_first(dictionary, block).has_value();
}

template<DictionaryCollection M, class K = typename DictionaryResults<M>::Key,
         class V = typename DictionaryResults<M>::Value>
bool vkt_all(const M &dictionary, const EntryPredicate<K, V> &block)
{
    Detail::requireBlock(block);
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (!block(it.key(), it.value()))
            return false;
    }
    return true;
}

} // namespace VKTBlocks
