/*
 * Implements the parts of the integer maps that do not depend on the value kind, the byte layout
 * of each kind, and the typed insert and get functions. Inserts go through the map's own insert,
 * which checks the key and value and then drops the sorted key cache; searches and ordered walks
 * build that cache again on demand. Decoding fills the hash directly instead, so the format check
 * and each kind's read must refuse what insert would have asserted on.
 */
#include "Positions/VKTIntegerMapTable.h"

#include "Platform/Foundation/Assertions.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

qint64 VKTMapSanitizedIntegerFromInteger(qint64 integer)
{
    // The map's insert calls this function for this assertion alone and drops the result; keys are
    // stored unchanged.
    TAVREL_ASSERT(integer != Platform::NotFound,
                  QStringLiteral("Cannot sanitize NSNotFound value."));
    return integer == 0 ? Platform::NotFound : integer;
}

qint64 VKTMapIntegerFromSanitizedInteger(qint64 integer)
{
    // Undoes the sanitising: 0 went out as NotFound and comes back as 0, while 7 stays 7 both
    // ways.
    if (integer == Platform::NotFound)
        return 0;
    return integer == 0 ? Platform::NotFound : integer;
}

VKTIntegerKeysPtr VKTMapIntegerKeysIndexSet(const VKTIntegerMapTableBase &map)
{
    // Callers share the cached vector. It is const and an insert only drops the map's pointer to
    // it, so a caller's set stays valid but does not show later keys.
    if (map.m_integerKeys)
        return map.m_integerKeys;
    VKTIntegerKeys keys = map.unorderedKeys();
    std::sort(keys.begin(), keys.end());
    // An empty map also gets a vector, an empty one, so null means only that the cache is not
    // built.
    map.m_integerKeys = std::make_shared<const VKTIntegerKeys>(std::move(keys));
    return map.m_integerKeys;
}

void VKTMapInvalidateIntegerKeysIndexSet(VKTIntegerMapTableBase &map)
{
    // Must follow each change to the set of keys, or predecessor searches would miss the new ones.
    map.setIntegerKeysIndexSet(nullptr);
}

qint64 VKTMapIntegerKeyLessThanOrEqualToKey(const VKTIntegerMapTableBase &map, qint64 key)
{
    // The map holds its cache while it is searched: no copy of the pointer.
    if (!map.m_integerKeys)
        VKTMapIntegerKeysIndexSet(map);
    // This reference is good only while the map keeps its cache; an insert during the search would
    // free the vector.
    const VKTIntegerKeys &keys = *map.m_integerKeys;
    // Finds the first key greater than the one asked for; the answer is the key before it. With
    // keys 2, 5 and 9, asking for 7 lands on 9 and answers 5, asking for 5 answers 5, and asking
    // for 1 lands on the first key and answers NotFound. An empty map takes that last path too.
    const auto after = std::upper_bound(keys.begin(), keys.end(), key);
    return after == keys.begin() ? Platform::NotFound : *(after - 1);
}

namespace VKTIntegerMapTableDetail {

bool refuseIntegerMapData(Platform::Error *error, const QString &reason)
{
    // Callers may pass no error object; the false answer alone then reports the refusal.
    if (error) {
        *error
            = Platform::Error::make(Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                                    QStringLiteral("Integer map data is invalid: %1").arg(reason));
    }
    return false;
}

bool checkIntegerMapData(const QByteArray &data, qsizetype valueSize, quint64 *count,
                         Platform::Error *error)
{
    // Comes before the count is read and before 8 is subtracted below, which would otherwise go
    // negative and turn into a huge unsigned number.
    if (data.size() < 8)
        return refuseIntegerMapData(error,
                                    QStringLiteral("%1 bytes hold no count").arg(data.size()));
    // Read as unsigned, a negative count becomes huge and fails the room test.
    const quint64 n = quint64(readInt64(data.constData()));
    // Dividing the space avoids multiplying an unchecked count, which could overflow. With 8-byte
    // values, 40 bytes have room for (40 - 8) / 16 = 2 entries, and so do 47.
    const quint64 room = quint64(data.size() - 8) / quint64(8 + valueSize);
    if (n > room) {
        return refuseIntegerMapData(
            error, QStringLiteral("%1 entries do not fit in %2 bytes").arg(n).arg(data.size()));
    }
    *count = n;
    // The count is set only on success, so fromData can reserve and index by it without further
    // bounds checks.
    return true;
}

qint64 readInt64(const char *bytes)
{
    // Works at any address, so fields need no alignment within the data.
    return qFromLittleEndian<qint64>(bytes);
}

void writeInt64(char *bytes, qint64 value)
{
    qToLittleEndian<qint64>(value, bytes);
}

quint32 readUInt32(const char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

void writeUInt32(char *bytes, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes);
}

} // namespace VKTIntegerMapTableDetail

using namespace VKTIntegerMapTableDetail;

void VKTIntegerMapValueTraits<qint64>::write(char *out, qint64 value)
{
    writeInt64(out, value);
}

bool VKTIntegerMapValueTraits<qint64>::read(const char *in, qint64 *value)
{
    *value = readInt64(in);
    // Keeps the rule that insert enforces by assertion. The output has already been written when
    // this answers false, so the caller must discard it.
    return *value != Platform::NotFound;
}

void VKTIntegerMapValueTraits<Platform::Range>::write(char *out, const Platform::Range &value)
{
    writeInt64(out, value.location);
    writeInt64(out + 8, value.length);
}

bool VKTIntegerMapValueTraits<Platform::Range>::read(const char *in, Platform::Range *value)
{
    *value = Platform::Range(readInt64(in), readInt64(in + 8));
    // A NotFound location passes, so the none range can be stored and read back.
    return value->location >= 0 && value->length >= 0;
}

void VKTIntegerMapValueTraits<VKTEncodedDOMRange>::write(char *out, const VKTEncodedDOMRange &value)
{
    // This order is the stored form, 6 * 8 = 48 bytes; the read below must list the fields in the
    // same order.
    const qint64 fields[6] = { value.startElementID, value.startTextNodeIndex, value.startOffset,
                               value.endElementID,   value.endTextNodeIndex,   value.endOffset };
    for (int i = 0; i < 6; ++i)
        writeInt64(out + 8 * i, fields[i]);
}

bool VKTIntegerMapValueTraits<VKTEncodedDOMRange>::read(const char *in, VKTEncodedDOMRange *value)
{
    *value = VKTEncodedDOMRangeMake(readInt64(in), readInt64(in + 8), readInt64(in + 16),
                                    readInt64(in + 24), readInt64(in + 32), readInt64(in + 40));
    // Any 48 bytes are accepted; the range is not checked for sense here.
    return true;
}

void VKTIntegerMapValueTraits<VKTHTMLElement>::write(char *out, const VKTHTMLElement &value)
{
    writeUInt32(out, value.ID);
    writeUInt32(out + 4, value.parentID);
    writeUInt32(out + 8, value.tag);
    out[12] = char(value.flags);
    // Fills the record up to 16 bytes, so its bytes depend on the value alone and not on what the
    // buffer held.
    std::memset(out + 13, 0, 3);
}

bool VKTIntegerMapValueTraits<VKTHTMLElement>::read(const char *in, VKTHTMLElement *value)
{
    value->ID = readUInt32(in);
    value->parentID = readUInt32(in + 4);
    value->tag = readUInt32(in + 8);
    // Goes through quint8 because char may be signed: byte 0x80 must read as 128, not -128.
    value->flags = quint8(in[12]);
    // The three fill bytes carry nothing; they are written as zero and not checked on reading.
    return true;
}

void VKTIntegerMapValueTraits<VKTHTMLElementToCodeUnitIndexMapping>::write(
    char *out, const VKTHTMLElementToCodeUnitIndexMapping &value)
{
    writeUInt32(out, value.elementID);
    writeUInt32(out + 4, value.codeUnitIndex);
    // Signed fields travel as their 32-bit pattern: -1 is written as four 0xFF bytes and the cast
    // in read restores -1.
    writeUInt32(out + 8, quint32(value.encodedNextCodeUnitIndex));
}

bool VKTIntegerMapValueTraits<VKTHTMLElementToCodeUnitIndexMapping>::read(
    const char *in, VKTHTMLElementToCodeUnitIndexMapping *value)
{
    value->elementID = readUInt32(in);
    value->codeUnitIndex = readUInt32(in + 4);
    value->encodedNextCodeUnitIndex = qint32(readUInt32(in + 8));
    return true;
}

void VKTIntegerMapValueTraits<VKTCodeUnitIndexToHTMLLocationMapping>::write(
    char *out, const VKTCodeUnitIndexToHTMLLocationMapping &value)
{
    writeUInt32(out, value.codeUnitIndex);
    writeUInt32(out + 4, quint32(value.startElementID));
    writeUInt32(out + 8, quint32(value.endElementID));
    writeUInt32(out + 12, quint32(value.signedCodeUnitLength));
}

bool VKTIntegerMapValueTraits<VKTCodeUnitIndexToHTMLLocationMapping>::read(
    const char *in, VKTCodeUnitIndexToHTMLLocationMapping *value)
{
    value->codeUnitIndex = readUInt32(in);
    value->startElementID = qint32(readUInt32(in + 4));
    value->endElementID = qint32(readUInt32(in + 8));
    value->signedCodeUnitLength = qint32(readUInt32(in + 12));
    return true;
}

namespace {

template<class Map, class Value> void integerMapInsert(Map *map, qint64 key, const Value &value)
{
    // A missing map is a programming error on insert, while integerMapGet lets it pass as an empty
    // one.
    TAVREL_ASSERT(map, QStringLiteral("Trying to insert into nil MapTable"));
    map->insert(key, value);
}

template<class Map> auto integerMapGet(const Map *map, qint64 key)
{
    // A missing map and an absent key look the same to the caller. For integers the none value
    // cannot be stored, so it is unambiguous; other kinds can hold a value equal to their none
    // value.
    return map ? map->get(key) : Map::Traits::none();
}

} // namespace

void VKTMapInsertInteger(VKTIntegerToIntegerMapTable *map, qint64 key, qint64 value)
{
    integerMapInsert(map, key, value);
}

qint64 VKTMapGetInteger(const VKTIntegerToIntegerMapTable *map, qint64 key)
{
    return integerMapGet(map, key);
}

void VKTMapInsertRange(VKTIntegerToRangeMapTable *map, qint64 key, Platform::Range value)
{
    integerMapInsert(map, key, value);
}

Platform::Range VKTMapGetRange(const VKTIntegerToRangeMapTable *map, qint64 key)
{
    return integerMapGet(map, key);
}

void VKTMapInsertEncodedDOMRange(VKTIntegerToEncodedDOMRangeMapTable *map, qint64 key,
                                 VKTEncodedDOMRange value)
{
    integerMapInsert(map, key, value);
}

VKTEncodedDOMRange VKTMapGetEncodedDOMRange(const VKTIntegerToEncodedDOMRangeMapTable *map,
                                            qint64 key)
{
    return integerMapGet(map, key);
}

VKTEncodedDOMRange VKTMapGetAnyEncodedDOMRange(const VKTIntegerToEncodedDOMRangeMapTable *map)
{
    // Takes the entry with the smallest key, which builds the key cache if needed, so this can
    // write to a const map.
    return map ? map->any() : VKTEncodedDOMRangeMakeNone();
}

QString
descriptionForIntegerToEncodedDOMRangeMapTable(const VKTIntegerToEncodedDOMRangeMapTable &map)
{
    QString text = map.description() + QLatin1String(": {");
    // The walk is in ascending key order, so equal contents list alike; an empty map gives only
    // the braces.
    map.enumerateKeysAndValuesWithBlock([&](qint64 key, const VKTEncodedDOMRange &value) {
        text += QStringLiteral("\n    %1: %2").arg(key).arg(VKTStringFromEncodedDOMRange(value));
    });
    return text + QLatin1String("\n}");
}

void VKTMapInsertEncodedDOMRangeMappedPoint(VKTIntegerToEDRMappedPointMapTable *map, qint64 key,
                                            VKTEncodedDOMRangeMappedPoint value)
{
    // Mapped points have no stored form: calling data() or fromData() on this map does not
    // compile.
    integerMapInsert(map, key, value);
}

VKTEncodedDOMRangeMappedPoint
VKTMapGetEncodedDOMRangeMappedPoint(const VKTIntegerToEDRMappedPointMapTable *map, qint64 key)
{
    return integerMapGet(map, key);
}

void VKTMapInsertHTMLElement(VKTIntegerToHTMLElementMapTable *map, qint64 key, VKTHTMLElement value)
{
    integerMapInsert(map, key, value);
}

VKTHTMLElement VKTMapGetHTMLElement(const VKTIntegerToHTMLElementMapTable *map, qint64 key)
{
    return integerMapGet(map, key);
}

void VKTMapInsertHTMLElementToCUIndexMapping(VKTIntegerToHTMLElementToCUIndexMappingMapTable *map,
                                             qint64 key, VKTHTMLElementToCodeUnitIndexMapping value)
{
    integerMapInsert(map, key, value);
}

VKTHTMLElementToCodeUnitIndexMapping
VKTMapGetHTMLElementToCUIndexMapping(const VKTIntegerToHTMLElementToCUIndexMappingMapTable *map,
                                     qint64 key)
{
    return integerMapGet(map, key);
}

const VKTHTMLElementToCodeUnitIndexMapping *
VKTMapGetHTMLElementToCUIndexMappingRef(const VKTIntegerToHTMLElementToCUIndexMappingMapTable *map,
                                        qint64 key)
{
    // Points into the map's hash, so use it only until the next insert or the end of the map.
    // Unlike the copying get, null tells an absent key from a stored default value.
    return map ? map->find(key) : nullptr;
}

void VKTMapInsertCUIndexToHTMLLocationMapping(VKTIntegerToCUIndexToHTMLLocationMappingMapTable *map,
                                              qint64 key,
                                              VKTCodeUnitIndexToHTMLLocationMapping value)
{
    integerMapInsert(map, key, value);
}

VKTCodeUnitIndexToHTMLLocationMapping
VKTMapGetCUIndexToHTMLLocationMapping(const VKTIntegerToCUIndexToHTMLLocationMappingMapTable *map,
                                      qint64 key)
{
    return integerMapGet(map, key);
}

const VKTCodeUnitIndexToHTMLLocationMapping *VKTMapGetCUIndexToHTMLLocationMappingRef(
    const VKTIntegerToCUIndexToHTMLLocationMappingMapTable *map, qint64 key)
{
    // The same lifetime holds here: an insert may move the entries and leave the pointer dangling.
    return map ? map->find(key) : nullptr;
}
