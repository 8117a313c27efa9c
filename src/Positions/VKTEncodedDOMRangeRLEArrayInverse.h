#pragma once

#include "Positions/VKTIntegerMapTable.h"
#include "Positions/VKTRLEArray.h"

#include <QHash>
#include <QString>

#include <memory>

/*!
    \brief The reverse index of an encoded-DOM-range run-length array: the code-unit index of the
    range that starts at a given location.

    Keyed by the start-element hash, (startElementID << 32) | (startTextNodeIndex & 0xFFFFFFFF),
    which holds only element IDs and text-node indexes below 2^31. An array whose runs start at
    larger ones (hostile or corrupt stored data) gives no inverse, with a log line; a query with
    one answers NotFound, with a log line.

    Built once from a finished array and never changed; the key caches of the inner maps are built
    with it, so that an inverse may be read from any thread. Not archived: rebuilt from the array.
*/
class VKTEncodedDOMRangeRLEArrayInverse
{
public:
    using InnerMap = VKTIntegerToEDRMappedPointMapTable;
    using Mapping = QHash<qint64, std::shared_ptr<const InnerMap>>;

    // No inverse (null) for a missing array or one whose ranges cannot be hashed.
    static std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse>
    inverseWithEncodedDOMRangeRLEArray(const VKTEncodedDOMRangeRLEArray *array);
    // The build step: the outer map, or false when a range cannot be hashed or indexed.
    static bool mappingForEncodedDOMRangeRLEArray(const VKTEncodedDOMRangeRLEArray &array,
                                                  Mapping *mapping);

    // The code-unit index of the range that starts at \a range's start, or NotFound.
    quint64 indexForEncodedDOMRange(VKTEncodedDOMRange range) const;

    const Mapping &startOffsetMappingsByStartElement() const { return m_mapping; }
    // A copy of the outer map; the inner maps are shared.
    std::shared_ptr<VKTEncodedDOMRangeRLEArrayInverse> copy() const;
    QString description() const;

private:
    Mapping m_mapping;
};

// The start-element hash; false when an input is 2^31 or more.
bool VKTHashFromStartElement(VKTEncodedDOMRange range, qint64 *hash);
// The element ID (arithmetic shift) and text-node index (signed low 32 bits) of a hash.
void VKTElementFromHash(qint64 hash, qint64 *elementID, qint64 *textNodeIndex);
