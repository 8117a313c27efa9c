#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTCodeUnitHTMLLocationMapping.h"
#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTHTMLElement.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

/*!
    \brief Integer-keyed maps of small fixed-size records, with a sorted key cache for
    predecessor searches and a compact stored form.

    Each value kind is one instantiation of VKTIntegerMapTable (integers, ranges, encoded DOM
    ranges, mapped points, HTML elements and the two code-unit mappings); the typed insert and get
    functions named after each kind stand beside them. Keys and values are plain integers for
    every caller: 0 is a key and a value like any other, and Platform::NotFound can be neither
    (inserting it is a programming error, "Cannot sanitize NSNotFound value.").

    Stored form (all little-endian): u64 n, n signed 64-bit keys, then n values of the kind's
    size. Entries are written in ascending key order. Reading refuses data shorter than 8 bytes or
    than its count promises, a key or integer value of NotFound, a repeated key and a value the
    kind cannot hold, with CocoaErrorDomain CoderReadCorruptError and no map; bytes after the
    last value are ignored.

    The key cache is a member of the map, built by the first predecessor search after an insert
    and dropped by every insert; a search that finds it built only reads it (no lock, no copy).
    A map that several threads search needs its cache built before it is shared
    (VKTMapIntegerKeysIndexSet): building it is a write.
*/

using VKTIntegerKeys = std::vector<qint64>; // ascending
using VKTIntegerKeysPtr = std::shared_ptr<const VKTIntegerKeys>;

// 0 becomes NotFound, every other integer stays; sanitising NotFound is a hard assertion.
qint64 VKTMapSanitizedIntegerFromInteger(qint64 integer);
// NotFound becomes 0 and 0 (an absent entry) becomes NotFound.
qint64 VKTMapIntegerFromSanitizedInteger(qint64 integer);

class VKTIntegerMapTableBase : public Platform::Object
{
public:
    virtual quint64 count() const = 0;
    // The cached sorted key set, or null when it is not built.
    VKTIntegerKeysPtr integerKeysIndexSet() const { return m_integerKeys; }
    void setIntegerKeysIndexSet(const VKTIntegerKeysPtr &keys) { m_integerKeys = keys; }

protected:
    // The keys in no particular order.
    virtual VKTIntegerKeys unorderedKeys() const = 0;
    friend VKTIntegerKeysPtr VKTMapIntegerKeysIndexSet(const VKTIntegerMapTableBase &map);
    friend qint64 VKTMapIntegerKeyLessThanOrEqualToKey(const VKTIntegerMapTableBase &map,
                                                       qint64 key);

private:
    // Derived from the entries, so kept even by a const map; see the class comment for threads.
    mutable VKTIntegerKeysPtr m_integerKeys;
};

// The cached key set, or a new one stored as the cache.
VKTIntegerKeysPtr VKTMapIntegerKeysIndexSet(const VKTIntegerMapTableBase &map);
void VKTMapInvalidateIntegerKeysIndexSet(VKTIntegerMapTableBase &map);
// The largest key <= \a key, or NotFound.
qint64 VKTMapIntegerKeyLessThanOrEqualToKey(const VKTIntegerMapTableBase &map, qint64 key);

namespace VKTIntegerMapTableDetail {
// Refuses data of the map format: sets \a error and answers false.
bool refuseIntegerMapData(Platform::Error *error, const QString &reason);
// Whether \a data holds the count, keys and values of \a valueSize; \a count receives n.
bool checkIntegerMapData(const QByteArray &data, qsizetype valueSize, quint64 *count,
                         Platform::Error *error);
qint64 readInt64(const char *bytes);
void writeInt64(char *bytes, qint64 value);
quint32 readUInt32(const char *bytes);
void writeUInt32(char *bytes, quint32 value);
} // namespace VKTIntegerMapTableDetail

// The stored form of each value kind: its size, its bytes, and a read that refuses bytes the
// kind cannot hold. Kinds without a stored form have Size 0.
template<class Value> struct VKTIntegerMapValueTraits;

template<class Value> class VKTIntegerMapTable : public VKTIntegerMapTableBase
{
public:
    using Traits = VKTIntegerMapValueTraits<Value>;

    quint64 count() const override { return quint64(m_values.size()); }

    // Stores a copy of \a value under \a key and drops the key cache.
    void insert(qint64 key, const Value &value)
    {
        VKTMapSanitizedIntegerFromInteger(key);
        Traits::checkInsert(value);
        m_values.insert(key, value);
        VKTMapInvalidateIntegerKeysIndexSet(*this);
    }
    // The stored value, or null when \a key is absent.
    const Value *find(qint64 key) const
    {
        const auto found = m_values.constFind(key);
        return found == m_values.cend() ? nullptr : &found.value();
    }
    // A copy of the stored value, or the kind's none value.
    Value get(qint64 key) const
    {
        const Value *value = find(key);
        return value ? *value : Traits::none();
    }
    // Every entry, in ascending key order.
    void enumerateKeysAndValuesWithBlock(
        const std::function<void(qint64 key, const Value &value)> &block) const
    {
        const VKTIntegerKeysPtr keys = VKTMapIntegerKeysIndexSet(*this);
        for (const qint64 key : *keys)
            block(key, m_values.value(key));
    }
    // The value of the entry that comes first, or the none value of an empty map.
    Value any() const
    {
        const VKTIntegerKeysPtr keys = VKTMapIntegerKeysIndexSet(*this);
        return keys->empty() ? Traits::none() : m_values.value(keys->front());
    }

    // A new map with the same entries (and no key cache).
    std::shared_ptr<VKTIntegerMapTable> copy() const
    {
        auto map = std::make_shared<VKTIntegerMapTable>();
        map->m_values = m_values;
        return map;
    }

    // The stored form.
    QByteArray data() const
    {
        static_assert(Traits::Size > 0, "this kind has no stored form");
        using namespace VKTIntegerMapTableDetail;
        const VKTIntegerKeysPtr keys = VKTMapIntegerKeysIndexSet(*this);
        const qsizetype n = qsizetype(keys->size());
        QByteArray bytes(8 + n * (8 + Traits::Size), '\0');
        char *out = bytes.data();
        writeInt64(out, n);
        for (qsizetype i = 0; i < n; ++i) {
            const qint64 key = (*keys)[i];
            writeInt64(out + 8 + 8 * i, key);
            Traits::write(out + 8 + 8 * n + Traits::Size * i, m_values.value(key));
        }
        return bytes;
    }
    // A map read from its stored form, or null with \a error set.
    static std::shared_ptr<VKTIntegerMapTable> fromData(const QByteArray &data,
                                                        Platform::Error *error = nullptr)
    {
        static_assert(Traits::Size > 0, "this kind has no stored form");
        using namespace VKTIntegerMapTableDetail;
        quint64 n = 0;
        if (!checkIntegerMapData(data, Traits::Size, &n, error))
            return nullptr;
        auto map = std::make_shared<VKTIntegerMapTable>();
        map->m_values.reserve(qsizetype(n));
        const char *in = data.constData();
        for (quint64 i = 0; i < n; ++i) {
            const qint64 key = readInt64(in + 8 + 8 * i);
            if (key == Platform::NotFound) {
                refuseIntegerMapData(error, QStringLiteral("key %1 cannot be stored").arg(key));
                return nullptr;
            }
            Value value;
            if (!Traits::read(in + 8 + 8 * n + Traits::Size * i, &value)) {
                refuseIntegerMapData(error,
                                     QStringLiteral("the value of key %1 is invalid").arg(key));
                return nullptr;
            }
            if (map->m_values.contains(key)) {
                refuseIntegerMapData(error, QStringLiteral("key %1 is repeated").arg(key));
                return nullptr;
            }
            map->m_values.insert(key, value);
        }
        return map;
    }

protected:
    VKTIntegerKeys unorderedKeys() const override
    {
        VKTIntegerKeys keys;
        keys.reserve(m_values.size());
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            keys.push_back(it.key());
        return keys;
    }

private:
    QHash<qint64, Value> m_values;
};

template<> struct VKTIntegerMapValueTraits<qint64>
{
    static constexpr qsizetype Size = 8;
    static qint64 none() { return Platform::NotFound; }
    static void checkInsert(qint64 value) { VKTMapSanitizedIntegerFromInteger(value); }
    static void write(char *out, qint64 value);
    static bool read(const char *in, qint64 *value);
};

template<> struct VKTIntegerMapValueTraits<Platform::Range>
{
    static constexpr qsizetype Size = 16;
    static Platform::Range none() { return Platform::Range(Platform::NotFound, 0); }
    static void checkInsert(const Platform::Range &) { }
    static void write(char *out, const Platform::Range &value);
    // Refuses a location or length above NotFound (a negative platform range).
    static bool read(const char *in, Platform::Range *value);
};

template<> struct VKTIntegerMapValueTraits<VKTEncodedDOMRange>
{
    static constexpr qsizetype Size = 48;
    static VKTEncodedDOMRange none() { return VKTEncodedDOMRangeMakeNone(); }
    static void checkInsert(const VKTEncodedDOMRange &) { }
    static void write(char *out, const VKTEncodedDOMRange &value);
    static bool read(const char *in, VKTEncodedDOMRange *value);
};

template<> struct VKTIntegerMapValueTraits<VKTEncodedDOMRangeMappedPoint>
{
    static constexpr qsizetype Size = 0;
    static VKTEncodedDOMRangeMappedPoint none() { return VKTEncodedDOMRangeMappedPointMakeNone(); }
    static void checkInsert(const VKTEncodedDOMRangeMappedPoint &) { }
    static void write(char *, const VKTEncodedDOMRangeMappedPoint &) { }
    static bool read(const char *, VKTEncodedDOMRangeMappedPoint *) { return false; }
};

template<> struct VKTIntegerMapValueTraits<VKTHTMLElement>
{
    static constexpr qsizetype Size = 16;
    static VKTHTMLElement none() { return VKTHTMLElementMakeNone(); }
    static void checkInsert(const VKTHTMLElement &) { }
    static void write(char *out, const VKTHTMLElement &value);
    static bool read(const char *in, VKTHTMLElement *value);
};

template<> struct VKTIntegerMapValueTraits<VKTHTMLElementToCodeUnitIndexMapping>
{
    static constexpr qsizetype Size = 12;
    static VKTHTMLElementToCodeUnitIndexMapping none() { return {}; }
    static void checkInsert(const VKTHTMLElementToCodeUnitIndexMapping &) { }
    static void write(char *out, const VKTHTMLElementToCodeUnitIndexMapping &value);
    static bool read(const char *in, VKTHTMLElementToCodeUnitIndexMapping *value);
};

template<> struct VKTIntegerMapValueTraits<VKTCodeUnitIndexToHTMLLocationMapping>
{
    static constexpr qsizetype Size = 16;
    static VKTCodeUnitIndexToHTMLLocationMapping none() { return {}; }
    static void checkInsert(const VKTCodeUnitIndexToHTMLLocationMapping &) { }
    static void write(char *out, const VKTCodeUnitIndexToHTMLLocationMapping &value);
    static bool read(const char *in, VKTCodeUnitIndexToHTMLLocationMapping *value);
};

using VKTIntegerToIntegerMapTable = VKTIntegerMapTable<qint64>;
using VKTIntegerToRangeMapTable = VKTIntegerMapTable<Platform::Range>;
using VKTIntegerToEncodedDOMRangeMapTable = VKTIntegerMapTable<VKTEncodedDOMRange>;
using VKTIntegerToEDRMappedPointMapTable = VKTIntegerMapTable<VKTEncodedDOMRangeMappedPoint>;
using VKTIntegerToHTMLElementMapTable = VKTIntegerMapTable<VKTHTMLElement>;
using VKTIntegerToHTMLElementToCUIndexMappingMapTable
    = VKTIntegerMapTable<VKTHTMLElementToCodeUnitIndexMapping>;
using VKTIntegerToCUIndexToHTMLLocationMappingMapTable
    = VKTIntegerMapTable<VKTCodeUnitIndexToHTMLLocationMapping>;

// The typed functions. Inserting into a missing map is a hard assertion ("Trying to insert into
// nil MapTable"); a get from a missing map or of an absent key answers the kind's none value.
void VKTMapInsertInteger(VKTIntegerToIntegerMapTable *map, qint64 key, qint64 value);
qint64 VKTMapGetInteger(const VKTIntegerToIntegerMapTable *map, qint64 key);
void VKTMapInsertRange(VKTIntegerToRangeMapTable *map, qint64 key, Platform::Range value);
Platform::Range VKTMapGetRange(const VKTIntegerToRangeMapTable *map, qint64 key);
void VKTMapInsertEncodedDOMRange(VKTIntegerToEncodedDOMRangeMapTable *map, qint64 key,
                                 VKTEncodedDOMRange value);
VKTEncodedDOMRange VKTMapGetEncodedDOMRange(const VKTIntegerToEncodedDOMRangeMapTable *map,
                                            qint64 key);
VKTEncodedDOMRange VKTMapGetAnyEncodedDOMRange(const VKTIntegerToEncodedDOMRangeMapTable *map);
QString
descriptionForIntegerToEncodedDOMRangeMapTable(const VKTIntegerToEncodedDOMRangeMapTable &map);
void VKTMapInsertEncodedDOMRangeMappedPoint(VKTIntegerToEDRMappedPointMapTable *map, qint64 key,
                                            VKTEncodedDOMRangeMappedPoint value);
VKTEncodedDOMRangeMappedPoint
VKTMapGetEncodedDOMRangeMappedPoint(const VKTIntegerToEDRMappedPointMapTable *map, qint64 key);
void VKTMapInsertHTMLElement(VKTIntegerToHTMLElementMapTable *map, qint64 key,
                             VKTHTMLElement value);
VKTHTMLElement VKTMapGetHTMLElement(const VKTIntegerToHTMLElementMapTable *map, qint64 key);
void VKTMapInsertHTMLElementToCUIndexMapping(VKTIntegerToHTMLElementToCUIndexMappingMapTable *map,
                                             qint64 key,
                                             VKTHTMLElementToCodeUnitIndexMapping value);
VKTHTMLElementToCodeUnitIndexMapping
VKTMapGetHTMLElementToCUIndexMapping(const VKTIntegerToHTMLElementToCUIndexMappingMapTable *map,
                                     qint64 key);
const VKTHTMLElementToCodeUnitIndexMapping *
VKTMapGetHTMLElementToCUIndexMappingRef(const VKTIntegerToHTMLElementToCUIndexMappingMapTable *map,
                                        qint64 key);
void VKTMapInsertCUIndexToHTMLLocationMapping(VKTIntegerToCUIndexToHTMLLocationMappingMapTable *map,
                                              qint64 key,
                                              VKTCodeUnitIndexToHTMLLocationMapping value);
VKTCodeUnitIndexToHTMLLocationMapping
VKTMapGetCUIndexToHTMLLocationMapping(const VKTIntegerToCUIndexToHTMLLocationMappingMapTable *map,
                                      qint64 key);
const VKTCodeUnitIndexToHTMLLocationMapping *VKTMapGetCUIndexToHTMLLocationMappingRef(
    const VKTIntegerToCUIndexToHTMLLocationMappingMapTable *map, qint64 key);
