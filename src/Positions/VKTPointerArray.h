#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTEncodedDOMRange.h"

#include <QByteArray>

#include <memory>
#include <vector>

/*!
    \brief Growable arrays of integers, ranges or encoded DOM ranges stored by value, with a
    compact stored form: the elements back to back, little-endian, no header (8, 16 or 48 bytes
    each). Integers are stored as they are (0 and NotFound are elements like any other).

    Reading keeps every whole element and drops a trailing partial one; data shorter than one
    element gives an empty array. A range element whose location or length is above NotFound (a
    negative platform range) refuses the data: no array, CocoaErrorDomain CoderReadCorruptError.
*/
template<class Element> class VKTPointerArray
{
public:
    quint64 count() const { return m_elements.size(); }
    void add(const Element &element) { m_elements.push_back(element); }
    // The caller keeps \a index below count() (a hard assertion otherwise).
    Element at(quint64 index) const;
    void replace(quint64 index, const Element &element);
    const std::vector<Element> &elements() const { return m_elements; }

    QByteArray data() const;
    static std::shared_ptr<VKTPointerArray> fromData(const QByteArray &data,
                                                     Platform::Error *error = nullptr);

private:
    std::vector<Element> m_elements;
};

using VKTIntegerPointerArray = VKTPointerArray<qint64>;
using VKTRangePointerArray = VKTPointerArray<Platform::Range>;
using VKTEncodedDOMRangePointerArray = VKTPointerArray<VKTEncodedDOMRange>;

extern template class VKTPointerArray<qint64>;
extern template class VKTPointerArray<Platform::Range>;
extern template class VKTPointerArray<VKTEncodedDOMRange>;

inline void VKTPointerArrayAddInteger(VKTIntegerPointerArray &array, qint64 value)
{
    array.add(value);
}
inline qint64 VKTPointerArrayIntegerAtIndex(const VKTIntegerPointerArray &array, quint64 index)
{
    return array.at(index);
}
inline void VKTPointerArrayReplaceIntegerAtIndex(VKTIntegerPointerArray &array, quint64 index,
                                                 qint64 value)
{
    array.replace(index, value);
}
inline void VKTPointerArrayAddRange(VKTRangePointerArray &array, Platform::Range range)
{
    array.add(range);
}
inline Platform::Range VKTPointerArrayRangeAtIndex(const VKTRangePointerArray &array, quint64 index)
{
    return array.at(index);
}
inline void VKTPointerArrayAddEncodedDOMRange(VKTEncodedDOMRangePointerArray &array,
                                              VKTEncodedDOMRange range)
{
    array.add(range);
}
inline VKTEncodedDOMRange
VKTPointerArrayEncodedDOMRangeAtIndex(const VKTEncodedDOMRangePointerArray &array, quint64 index)
{
    return array.at(index);
}

// Searches over an integer array whose elements ascend; every comparison is unsigned, and each
// scan stops as soon as the elements pass what is searched.
bool VKTSortedIntegerArrayContainsInteger(const VKTIntegerPointerArray &array, quint64 integer);
// Whether some element e has location <= e < location + length.
bool VKTSortedIntegerArrayRangeContainsIntegers(const VKTIntegerPointerArray &array,
                                                Platform::Range range);
quint64 VKTSortedIntegerArrayNumberOfIntegersInRange(const VKTIntegerPointerArray &array,
                                                     Platform::Range range);
// Whether the array holds every integer of \a range (never for an empty range).
bool VKTSortedIntegerArrayRangeMatchesConsecutiveIntegers(const VKTIntegerPointerArray &array,
                                                          Platform::Range range);
