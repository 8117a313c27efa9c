#include "Positions/VKTEncodedDOMRangeRLEArrayInverse.h"

#include "Platform/Foundation/Log.h"
#include "Positions/PositionsLogging.h"

#include <QStringList>

#include <algorithm>

bool VKTHashFromStartElement(VKTEncodedDOMRange range, qint64 *hash)
{
    constexpr qint64 limit = qint64(1) << 31;
    if (range.startElementID >= limit) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("%1  startElementID %2 is too large to be hashed")
                   .arg(QLatin1String(Q_FUNC_INFO))
                   .arg(range.startElementID);
        return false;
    }
    if (range.startTextNodeIndex >= limit) {
        TAVREL_LOG(lcPositions, Warning).noquote()
            << QStringLiteral("%1  startTextNodeIndex %2 is too large to be hashed")
                   .arg(QLatin1String(Q_FUNC_INFO))
                   .arg(range.startTextNodeIndex);
        return false;
    }
    *hash = qint64((quint64(range.startElementID) << 32)
                   | (quint64(range.startTextNodeIndex) & 0xFFFFFFFFu));
    return true;
}

void VKTElementFromHash(qint64 hash, qint64 *elementID, qint64 *textNodeIndex)
{
    *elementID = hash >> 32;
    *textNodeIndex = qint32(quint32(quint64(hash) & 0xFFFFFFFFu));
}

bool VKTEncodedDOMRangeRLEArrayInverse::mappingForEncodedDOMRangeRLEArray(
    const VKTEncodedDOMRangeRLEArray &array, Mapping *mapping)
{
    QHash<qint64, std::shared_ptr<InnerMap>> built;
    if (array.count() == 0) {
        mapping->clear();
        return true;
    }
    const Platform::IndexSet &baseIndexes = array.baseIndexes();
    const VKTIntegerToEncodedDOMRangeMapTable &values = array.valuesByBaseIndex();
    qint64 base = 0;
    VKTEncodedDOMRange carried = VKTEncodedDOMRangeMakeNone();
    for (;;) {
        const qint64 next = baseIndexes.indexGreaterThanIndex(base);
        const VKTEncodedDOMRange range = next != Platform::NotFound ? values.get(base) : carried;
        qint64 hash = 0;
        if (!VKTHashFromStartElement(range, &hash))
            return false;
        if (range.startOffset == Platform::NotFound) {
            TAVREL_LOG(lcPositions, Warning)
                << "encoded DOM range run at" << base << "starts at no offset";
            return false;
        }
        std::shared_ptr<InnerMap> &inner = built[hash];
        if (!inner)
            inner = std::make_shared<InnerMap>();
        const bool inOneTextNode = range.startTextNodeIndex != VKTNoTextNode
            && range.startTextNodeIndex == range.endTextNodeIndex
            && range.startElementID == range.endElementID;
        const qint64 end = next != Platform::NotFound && inOneTextNode
            ? qint64(quint64(range.startOffset) + quint64(next - base))
            : range.endOffset;
        if (next != Platform::NotFound) {
            carried = values.get(next);
            if (carried.startElementID == VKTNoElementID) {
                carried = VKTEncodedDOMRangeMakeInsertionPoint(range.endElementID,
                                                               range.endTextNodeIndex, end);
            }
        }
        inner->insert(range.startOffset, { range.endElementID, range.endTextNodeIndex, end, base });
        if (next == Platform::NotFound)
            break;
        base = next;
    }
    mapping->clear();
    for (auto it = built.cbegin(); it != built.cend(); ++it) {
        VKTMapIntegerKeysIndexSet(*it.value()); // built before the inverse is shared
        mapping->insert(it.key(), it.value());
    }
    return true;
}

std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse>
VKTEncodedDOMRangeRLEArrayInverse::inverseWithEncodedDOMRangeRLEArray(
    const VKTEncodedDOMRangeRLEArray *array)
{
    if (!array)
        return nullptr;
    auto inverse = std::make_shared<VKTEncodedDOMRangeRLEArrayInverse>();
    if (!mappingForEncodedDOMRangeRLEArray(*array, &inverse->m_mapping))
        return nullptr;
    return inverse;
}

quint64 VKTEncodedDOMRangeRLEArrayInverse::indexForEncodedDOMRange(VKTEncodedDOMRange range) const
{
    qint64 hash = 0;
    if (!VKTHashFromStartElement(range, &hash))
        return quint64(Platform::NotFound);
    // The inverse holds the inner map while it is read: no copy of its pointer.
    const auto found = m_mapping.constFind(hash);
    if (found == m_mapping.cend() || !found.value())
        return quint64(Platform::NotFound);
    const InnerMap *inner = found.value().get();
    const qint64 key = VKTMapIntegerKeyLessThanOrEqualToKey(*inner, range.startOffset);
    if (key == Platform::NotFound)
        return quint64(Platform::NotFound);
    const VKTEncodedDOMRangeMappedPoint point = inner->get(key);
    if (point.elementID == VKTNoElementID)
        return quint64(Platform::NotFound);
    const quint64 distance = quint64(range.startOffset) - quint64(key);
    if (distance == 0)
        return quint64(point.index);
    if (distance > quint64(point.offset) - quint64(key))
        return quint64(Platform::NotFound);
    return quint64(point.index) + distance;
}

std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse> VKTEncodedDOMRangeRLEArrayInverse::copy() const
{
    auto inverse = std::make_shared<VKTEncodedDOMRangeRLEArrayInverse>();
    inverse->m_mapping = m_mapping;
    return inverse;
}

QString VKTEncodedDOMRangeRLEArrayInverse::description() const
{
    QList<qint64> hashes = m_mapping.keys();
    std::sort(hashes.begin(), hashes.end());
    QString text
        = QStringLiteral("<VKTEncodedDOMRangeRLEArrayInverse: 0x%1>").arg(quintptr(this), 0, 16);
    for (const qint64 hash : hashes) {
        qint64 elementID = 0;
        qint64 textNodeIndex = 0;
        VKTElementFromHash(hash, &elementID, &textNodeIndex);
        text += QStringLiteral("\n    (%1, %2):").arg(elementID).arg(textNodeIndex);
        m_mapping.value(hash)->enumerateKeysAndValuesWithBlock(
            [&](qint64 offset, const VKTEncodedDOMRangeMappedPoint &point) {
                text += QStringLiteral("\n        %1: %2")
                            .arg(offset)
                            .arg(VKTStringFromEncodedDOMRangeMappedPoint(point));
            });
    }
    return text;
}
