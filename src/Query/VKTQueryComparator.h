#pragma once

#include <QString>
#include <QtGlobal>

// How an attribute is compared; the values are the operator numbers of comparison predicates.
enum VKTQueryComparator : quint64 {
    VKTQueryComparatorLessThan = 0,
    VKTQueryComparatorLessThanOrEqual = 1,
    VKTQueryComparatorGreaterThan = 2,
    VKTQueryComparatorGreaterThanOrEqual = 3,
    VKTQueryComparatorEqual = 4,
    VKTQueryComparatorNotEqual = 5,
    VKTQueryComparatorMatches = 6,
    VKTQueryComparatorLike = 7,
    VKTQueryComparatorBeginsWith = 8,
    VKTQueryComparatorEndsWith = 9,
    VKTQueryComparatorContains = 99,
};

// Bit set of string comparison options.
using VKTQueryComparatorOptions = quint64;
enum : VKTQueryComparatorOptions {
    VKTQueryComparatorOptionCaseInsensitive = 1,
};

// "LT", "LTEQ", … "CONTAINS"; another value fails the soft precondition "Unexpected case: %li"
// and answers an empty string.
QString NSStringFromVKTQueryComparator(quint64 comparator);
// "[case insensitive]" when bit 1 is set, else empty.
QString NSStringFromVKTQueryComparatorOptions(VKTQueryComparatorOptions options);
