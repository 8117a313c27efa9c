/*
 * Stores long sequences as runs: a map keeps the first value of each run under its base index, and
 * an index set keeps the base indexes plus an end marker equal to the element count. A lookup
 * finds the greatest base not above the index and advances the stored value by the distance from
 * it. Map and set have to change together: prepareForAddingValueWithRunLength() extends the set
 * and returns the base that belongs to the new value. Archives hold the map and the count, from
 * which decode() rebuilds the set.
 */
#include "Positions/VKTRLEArray.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"

#include <QStringList>

#include <mutex>

// Both keys are part of the archive format: decode() looks the entries up by them, so archives
// written under other keys would not be read.
const QString VKTRLEArray::valueMapDataKey = QStringLiteral("61ACBD4E-82C2-4C4A-8139-A5DBCEB327D0");
const QString VKTRLEArray::countKey = QStringLiteral("0B780583-78A9-46F6-86D6-A9D5D99362CB");

namespace {

// Returns false besides setting the coder's error, so a check can report and leave in one
// statement.
bool refuseRLEArchive(Platform::KeyedUnarchiver &coder, const QString &reason)
{
    coder.failWithError(Platform::Error::make(
        Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
        QStringLiteral("Run-length array archive is invalid: %1").arg(reason)));
    return false;
}

// The value advanced by \a steps, in unsigned arithmetic (wrapping like the stored integers).
qint64 rleAdvance(qint64 value, quint64 steps, quint64 stride = 1)
{
    // Unsigned overflow wraps by definition, while signed overflow would be undefined. With a
    // stride of 4, the value 10 three steps on is 10 + 3 * 4 = 22.
    return qint64(quint64(value) + steps * stride);
}

} // namespace

VKTRLEArray::VKTRLEArray()
    : m_baseIndexes(0)
{ }

VKTRLEArray::VKTRLEArray(const VKTRLEArray &other)
    : m_baseIndexes(other.m_baseIndexes)
{ }

VKTRLEArray::~VKTRLEArray() = default;

quint64 VKTRLEArray::count() const
{
    // The highest index is the end marker, so it equals the count: runs of 3 and 2 elements give
    // the set 0, 3, 5 and count 5.
    return m_baseIndexes.isEmpty() ? 0 : quint64(m_baseIndexes.lastIndex());
}

quint64 VKTRLEArray::prepareForAddingValueWithRunLength(quint64 runLength)
{
    const quint64 base = count();
    // Comparing with the remaining room avoids a sum that could wrap. The new end stays below
    // NotFound, which the lookups use for an absent index.
    TAVREL_ASSERT(runLength < quint64(Platform::NotFound) - base,
                  QStringLiteral("Run length %1 is too large").arg(runLength));
    // Marks the new end; the old end stays in the set and is now the base of the added run. A run
    // length of 0 leaves the set unchanged.
    m_baseIndexes.addIndex(qint64(base + runLength));
    return base;
}

qint64 VKTRLEArray::baseIndexForIndex(quint64 index) const
{
    // Handled before the cast below, which would turn indexes above the signed range negative.
    if (index >= quint64(Platform::NotFound))
        return index == quint64(Platform::NotFound) ? Platform::NotFound
                                                    : m_baseIndexes.lastIndex();
    // With the set 0, 3, 5, index 4 gives 3, while 5 or more gives the end marker 5.
    return m_baseIndexes.indexLessThanOrEqualToIndex(qint64(index));
}

QString VKTRLEArray::description() const
{
    // Base indexes ascend, which is the numeric order of the lines.
    QStringList runs;
    for (const qint64 baseIndex : *VKTMapIntegerKeysIndexSet(valueMap())) {
        runs.append(
            QStringLiteral("%1: %2").arg(baseIndex).arg(descriptionForValueAtBaseIndex(baseIndex)));
    }
    return QStringLiteral("<%1: %2>\nvaluesByBaseIndex: (\n    %3\n)")
        .arg(classNameForKeyedArchiver())
        .arg(quintptr(this), 0, 16)
        .arg(runs.join(QLatin1String(",\n    ")));
}

QStringList VKTRLEArray::classHierarchyForKeyedArchiver() const
{
    // Keyed archives list class names from the most derived to the root.
    return { classNameForKeyedArchiver(), QStringLiteral("VKTRLEArray"),
             QStringLiteral("NSObject") };
}

void VKTRLEArray::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // The index set is not written, since it is just the map's keys plus the count.
    coder.encodeObject(QVariant(dataForValuesByBaseIndex()), valueMapDataKey);
    coder.encodeInteger(qint64(count()), countKey);
}

bool VKTRLEArray::decode(Platform::KeyedUnarchiver &coder)
{
    // The map is decoded first because the count is checked against its keys.
    const QVariant data = coder.decodeObjectForKey(valueMapDataKey);
    if (data.typeId() != QMetaType::QByteArray)
        return refuseRLEArchive(coder, QStringLiteral("no value map data"));
    Platform::Error error;
    if (!setValuesByBaseIndexWithData(data.toByteArray(), &error)) {
        coder.failWithError(error);
        return false;
    }
    const qint64 archivedCount = coder.decodeIntegerForKey(countKey);
    // The integer alone cannot show that reading failed, so the coder's error is consulted before
    // the value is used.
    if (!coder.error().isNull())
        return false;
    // The same upper bound that adding a run keeps.
    if (archivedCount < 0 || archivedCount >= Platform::NotFound)
        return refuseRLEArchive(coder, QStringLiteral("count %1").arg(archivedCount));
    Platform::IndexSet baseIndexes;
    const VKTIntegerKeysPtr keys = VKTMapIntegerKeysIndexSet(valueMap());
    // The keys ascend, so testing the first and last covers those between. Keys 0 and 3 are
    // accepted for count 5, a key 6 is refused.
    if (!keys->empty() && (keys->front() < 0 || keys->back() > archivedCount)) {
        return refuseRLEArchive(coder,
                                QStringLiteral("base indexes %1 to %2 for count %3")
                                    .arg(keys->front())
                                    .arg(keys->back())
                                    .arg(archivedCount));
    }
    for (const qint64 key : *keys)
        baseIndexes.addIndex(key);
    // Adds the end marker: keys 0 and 3 with count 5 restore 0, 3, 5. An empty map with count 0
    // gives the set of a new array.
    baseIndexes.addIndex(archivedCount);
    // Assigned only after all checks have passed; on failure the map may already be replaced, so
    // the array is to be discarded.
    m_baseIndexes = baseIndexes;
    return true;
}

void VKTRLEArray::registerClassesForKeyedUnarchiver()
{
    static std::once_flag once;
    // Repeated or concurrent calls register the classes once. The names must equal those from
    // classNameForKeyedArchiver(), under which the arrays are archived.
    std::call_once(once, [] {
        const QStringList bases { QStringLiteral("VKTRLEArray") };
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTIntegerRLEArray"), bases,
                                                 &VKTIntegerRLEArray::decodeWithCoder);
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTRangeRLEArray"), bases,
                                                 &VKTRangeRLEArray::decodeWithCoder);
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTEncodedDOMRangeRLEArray"),
                                                 bases,
                                                 &VKTEncodedDOMRangeRLEArray::decodeWithCoder);
    });
}

QStringList VKTRLEArray::classNamesForSecureDecoding()
{
    // Matches the classes registered above; a new subclass has to be added in both places.
    return { QStringLiteral("VKTIntegerRLEArray"), QStringLiteral("VKTRangeRLEArray"),
             QStringLiteral("VKTEncodedDOMRangeRLEArray") };
}

// Integers.

std::shared_ptr<VKTIntegerRLEArray> VKTIntegerRLEArray::integerRLEArray()
{
    return std::shared_ptr<VKTIntegerRLEArray>(new VKTIntegerRLEArray);
}

std::shared_ptr<VKTIntegerRLEArray> VKTIntegerRLEArray::copy() const
{
    return std::shared_ptr<VKTIntegerRLEArray>(new VKTIntegerRLEArray(*this));
}

qint64 VKTIntegerRLEArray::integerAtIndex(quint64 index) const
{
    qint64 base = 0;
    qint64 value = 0;
    // An index without a run gives NotFound, which the caller cannot tell from a stored NotFound.
    if (!runAtIndex(index, &base, &value))
        return Platform::NotFound;
    // Integers in a run rise by 1: value 7 at base 3 gives 7 + (5 - 3) = 9 at index 5.
    return rleAdvance(value, index - quint64(base));
}

QString VKTIntegerRLEArray::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTIntegerRLEArray");
}

Platform::CodingPtr VKTIntegerRLEArray::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    auto array = integerRLEArray();
    // A refused archive gives null, never a partly filled array; the coder already holds the
    // error.
    return array->decode(coder) ? array : nullptr;
}

QString VKTIntegerRLEArray::descriptionForValueAtBaseIndex(qint64 baseIndex) const
{
    return QString::number(valuesByBaseIndex().get(baseIndex));
}

// Ranges.

std::shared_ptr<VKTRangeRLEArray> VKTRangeRLEArray::rangeRLEArray()
{
    return std::shared_ptr<VKTRangeRLEArray>(new VKTRangeRLEArray);
}

std::shared_ptr<VKTRangeRLEArray> VKTRangeRLEArray::copy() const
{
    return std::shared_ptr<VKTRangeRLEArray>(new VKTRangeRLEArray(*this));
}

Platform::Range VKTRangeRLEArray::rangeAtIndex(quint64 index) const
{
    qint64 base = 0;
    Platform::Range value;
    if (!runAtIndex(index, &base, &value))
        return Platform::Range(Platform::NotFound, 0);
    // Ranges in a run adjoin and share one length, so the length is the stride: {10, 4} at base 3
    // gives {18, 4} at index 5. Ranges of length 0 stay at one location.
    return Platform::Range(rleAdvance(value.location, index - quint64(base), quint64(value.length)),
                           value.length);
}

void VKTRangeRLEArray::enumerateBaseRangesUsingBlock(
    const std::function<void(Platform::Range range, quint64 runLength, quint64 baseIndex,
                             bool *stop)> &block) const
{
    // The set groups neighbouring indexes, so 0, 1, 2, 5 arrive as {0, 3} and {5, 1}; the inner
    // loop takes them apart into single bases.
    for (const Platform::Range &run : baseIndexes().ranges()) {
        for (qint64 base = run.location; base < run.max(); ++base) {
            const Platform::Range range = rangeAtIndex(quint64(base));
            if (range.location == Platform::NotFound)
                return;
            // The distance to the next index is the run length, and the end marker closes the last
            // run. Nothing follows the marker itself, so the walk ends there at the latest.
            const qint64 next = baseIndexes().indexGreaterThanIndex(base);
            if (next == Platform::NotFound)
                return;
            bool stop = false;
            // Called once per run with its first range, not once per element: the set 0, 3, 5
            // gives run length 3 at base 0 and 2 at base 3.
            block(range, quint64(next - base), quint64(base), &stop);
            if (stop)
                return;
        }
    }
}

QString VKTRangeRLEArray::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTRangeRLEArray");
}

Platform::CodingPtr VKTRangeRLEArray::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    auto array = rangeRLEArray();
    return array->decode(coder) ? array : nullptr;
}

QString VKTRangeRLEArray::descriptionForValueAtBaseIndex(qint64 baseIndex) const
{
    // The map holds only a run's first range, so the printed line stands for the whole run.
    const Platform::Range range = valuesByBaseIndex().get(baseIndex);
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

// Encoded DOM ranges.

std::shared_ptr<VKTEncodedDOMRangeRLEArray> VKTEncodedDOMRangeRLEArray::encodedDOMRangeRLEArray()
{
    return std::shared_ptr<VKTEncodedDOMRangeRLEArray>(new VKTEncodedDOMRangeRLEArray);
}

std::shared_ptr<VKTEncodedDOMRangeRLEArray> VKTEncodedDOMRangeRLEArray::copy() const
{
    return std::shared_ptr<VKTEncodedDOMRangeRLEArray>(new VKTEncodedDOMRangeRLEArray(*this));
}

VKTEncodedDOMRange VKTEncodedDOMRangeRLEArray::encodedDOMRangeAtIndex(quint64 index) const
{
    qint64 base = 0;
    VKTEncodedDOMRange value;
    if (!runAtIndex(index, &base, &value))
        return VKTEncodedDOMRangeMakeNone();
    // Both offsets advance by the same step and the other fields stay, so the distance between the
    // offsets is constant within a run: offsets 2 and 3 become 6 and 7 four steps on.
    const quint64 steps = index - quint64(base);
    value.startOffset = rleAdvance(value.startOffset, steps);
    value.endOffset = rleAdvance(value.endOffset, steps);
    return value;
}

QString VKTEncodedDOMRangeRLEArray::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTEncodedDOMRangeRLEArray");
}

Platform::CodingPtr VKTEncodedDOMRangeRLEArray::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    auto array = encodedDOMRangeRLEArray();
    return array->decode(coder) ? array : nullptr;
}

QString VKTEncodedDOMRangeRLEArray::descriptionForValueAtBaseIndex(qint64 baseIndex) const
{
    return VKTStringFromEncodedDOMRange(valuesByBaseIndex().get(baseIndex));
}
