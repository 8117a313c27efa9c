/*
 * Packs arrays of fixed-size elements into bytes and back through one record type per element
 * type, and searches ascending integer arrays by linear scan. data() and fromData() take size and
 * layout from the same record type, so a change there affects both directions. The searches rely
 * on the order of the elements for their early exits and do not check it.
 */
#include "Positions/VKTPointerArray.h"

#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTIntegerMapTable.h"

namespace {

// Declared without a body, so an element type that has no specialization below fails to compile.
template<class Element> struct PointerArrayRecord;

template<> struct PointerArrayRecord<qint64>
{
    static constexpr qsizetype Size = 8;
    static void write(char *out, qint64 value) { VKTIntegerMapTableDetail::writeInt64(out, value); }
    // Integer arrays store every value, NotFound included.
    static bool read(const char *in, qint64 *value)
    {
        *value = VKTIntegerMapTableDetail::readInt64(in);
        return true;
    }
};

template<> struct PointerArrayRecord<Platform::Range> : VKTIntegerMapValueTraits<Platform::Range>
{
};

template<>
struct PointerArrayRecord<VKTEncodedDOMRange> : VKTIntegerMapValueTraits<VKTEncodedDOMRange>
{
};

} // namespace

template<class Element> Element VKTPointerArray<Element>::at(quint64 index) const
{
    TAVREL_PARAMETER_ASSERT(index < m_elements.size());
    return m_elements[index];
}

template<class Element>
void VKTPointerArray<Element>::replace(quint64 index, const Element &element)
{
    TAVREL_PARAMETER_ASSERT(index < m_elements.size());
    m_elements[index] = element;
}

template<class Element> QByteArray VKTPointerArray<Element>::data() const
{
    using Record = PointerArrayRecord<Element>;
    // The buffer has its full size before the loop, so each element goes straight to i * Size:
    // integer 2 starts at byte 16.
    QByteArray bytes(qsizetype(m_elements.size()) * Record::Size, '\0');
    for (size_t i = 0; i < m_elements.size(); ++i)
        Record::write(bytes.data() + qsizetype(i) * Record::Size, m_elements[i]);
    return bytes;
}

template<class Element>
std::shared_ptr<VKTPointerArray<Element>> VKTPointerArray<Element>::fromData(const QByteArray &data,
                                                                             Platform::Error *error)
{
    using Record = PointerArrayRecord<Element>;
    auto array = std::make_shared<VKTPointerArray>();
    // The division drops a partial tail: 20 bytes of integers give 2 elements, and the last 4
    // bytes are not read.
    const qsizetype count = data.size() / Record::Size;
    array->m_elements.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Element element;
        // One refused element discards those already read, so the caller gets an array of all
        // whole elements or null.
        if (!Record::read(data.constData() + i * Record::Size, &element)) {
            if (error) {
                *error = Platform::Error::make(
                    Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                    QStringLiteral("Pointer array data is invalid: element %1").arg(i));
            }
            return nullptr;
        }
        array->m_elements.push_back(element);
    }
    return array;
}

// The member templates are defined in this file and the header declares these instantiations
// extern, so a further element type needs a line in both places besides its record.
template class VKTPointerArray<qint64>;
template class VKTPointerArray<Platform::Range>;
template class VKTPointerArray<VKTEncodedDOMRange>;

bool VKTSortedIntegerArrayContainsInteger(const VKTIntegerPointerArray &array, quint64 integer)
{
    for (const qint64 element : array.elements()) {
        if (quint64(element) == integer)
            return true;
        // Looking for 4 in 2, 5, 9 stops at 5. A negative element compares as a very large
        // unsigned number, so its place is at the end.
        if (quint64(element) > integer)
            return false;
    }
    return false;
}

bool VKTSortedIntegerArrayRangeContainsIntegers(const VKTIntegerPointerArray &array,
                                                Platform::Range range)
{
    return VKTSortedIntegerArrayNumberOfIntegersInRange(array, range) > 0;
}

quint64 VKTSortedIntegerArrayNumberOfIntegersInRange(const VKTIntegerPointerArray &array,
                                                     Platform::Range range)
{
    const quint64 location = quint64(range.location);
    const quint64 end = location + quint64(range.length);
    quint64 found = 0;
    for (const qint64 element : array.elements()) {
        // The end is exclusive: location 2 and length 3 give end 5, so in 1, 2, 4, 5 the scan
        // counts 2 and 4 and stops at 5. Duplicates count separately, and an empty range gives 0.
        if (quint64(element) >= end)
            break;
        if (quint64(element) >= location)
            ++found;
    }
    return found;
}

bool VKTSortedIntegerArrayRangeMatchesConsecutiveIntegers(const VKTIntegerPointerArray &array,
                                                          Platform::Range range)
{
    const quint64 location = quint64(range.location);
    const quint64 length = quint64(range.length);
    const std::vector<qint64> &elements = array.elements();
    if (elements.empty() || elements.size() < length || length == 0)
        return false;
    const quint64 end = location + length;
    size_t i = 0;
    for (; i < elements.size(); ++i) {
        const quint64 element = quint64(elements[i]);
        if (element >= end)
            return false;
        if (element >= location)
            break;
    }
    // The first element not below the location must be the location itself, or the start of the
    // range is missing.
    if (i == elements.size() || quint64(elements[i]) > location)
        return false;
    if (length == 1)
        return true;
    for (size_t j = i + 1; j < elements.size(); ++j) {
        // Equal neighbours differ by 0 and pass, so 4, 5, 5, 6 matches location 4 and length 3.
        // Ascending order keeps the unsigned difference from wrapping.
        if (quint64(elements[j]) - quint64(elements[j - 1]) > 1)
            return false;
        if (quint64(elements[j]) == end - 1)
            return true;
    }
    // The elements ran out before the last integer of the range, as with 1, 4, 5 for location 4
    // and length 3.
    return false;
}
