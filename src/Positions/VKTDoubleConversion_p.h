#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

/*!
    \internal
    \brief Defined conversions of doubles to whole numbers for the hashes, edges and distances of
    the rectangle and geographic kinds. A plain cast of a negative or out-of-range double to an
    unsigned integer is undefined in C++; these give every double one answer.
*/
namespace VKTDoubleConversion {

// The double truncated toward zero and taken modulo 2^64, as a two's complement machine stores
// a negative whole number: -1.5 gives 2^64 - 1. NaN and the infinities give 0.
inline quint64 truncatedUnsigned(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    constexpr double twoTo63 = 9223372036854775808.0;
    constexpr double twoTo64 = 18446744073709551616.0;
    if (whole >= -twoTo63 && whole < twoTo63)
        return quint64(qint64(whole));
    // Beyond 2^63 every double is a multiple of 2^11, so the remainder and its sum with 2^64 are
    // exact.
    double rest = std::fmod(whole, twoTo64);
    if (rest < 0)
        rest += twoTo64;
    return rest >= twoTo63 ? quint64(rest - twoTo63) + (quint64(1) << 63) : quint64(rest);
}

// The double truncated toward zero, saturated at the ends of the signed 64-bit range; NaN gives 0.
inline qint64 truncatedSigned(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double twoTo63 = 9223372036854775808.0;
    if (value >= twoTo63)
        return std::numeric_limits<qint64>::max();
    if (value <= -twoTo63)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

// The gap between two rectangles as the kinds measure it: the square root of dx² + dy² in
// double precision, narrowed to single precision and rounded half away from zero. NaN gives 0
// and a gap beyond the unsigned range saturates.
inline quint64 roundedGap(double dx, double dy)
{
    const float gap = float(std::sqrt(dx * dx + dy * dy));
    const float rounded = std::round(gap);
    if (std::isnan(rounded))
        return 0;
    if (rounded >= 18446744073709551616.0f)
        return std::numeric_limits<quint64>::max();
    return quint64(rounded);
}

// A non-negative double rounded half away from zero; NaN and negative values give 0 and values
// beyond the unsigned range saturate.
inline quint64 roundedUnsigned(double value)
{
    const double rounded = std::round(value);
    if (!(rounded > 0))
        return 0;
    if (rounded >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return quint64(rounded);
}

} // namespace VKTDoubleConversion
