#pragma once

#include <QVariant>

#include <optional>

namespace Platform::Numbers {

// Boxed numbers held in QVariant, compared by value the way the platform's number objects are:
// 1 (int), 1u (uint), 1LL (qint64) and 1.0 (double) are all equal, whatever their width or
// signedness, and the comparisons are exact (2^63 as an unsigned integer is greater than
// INT64_MAX, and 2^53 + 1 differs from the double 2^53). Booleans stay distinct: true is not
// equal to 1. NaN equals NaN and orders after every other number, so that equal() is an
// equivalence and compare() a total order, as hashing and sorting need.

// True for QVariants of the integer, floating-point and bool types.
bool isNumber(const QVariant &value);

// -1, 0 or 1 by value; std::nullopt unless both are numbers and either both or neither are bool
// (false < true).
std::optional<int> compare(const QVariant &a, const QVariant &b);

// Numbers by value as above; any other pair by QVariant's own ==.
bool equal(const QVariant &a, const QVariant &b);

// A hash that agrees with equal(): equal values hash alike.
size_t hash(const QVariant &value, size_t seed = 0);

} // namespace Platform::Numbers
