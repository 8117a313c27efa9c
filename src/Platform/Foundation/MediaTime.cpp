#include "Platform/Foundation/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace Platform {

namespace {

using Int128 = __int128;

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
// 2^63 as a long double: products at or beyond it do not fit in a qint64.
constexpr long double TwoPow63 = 9223372036854775808.0L;

bool fitsInInt64(Int128 value)
{
    return value >= Int128(Int64Min) && value <= Int128(Int64Max);
}

// numerator / denominator rounded to nearest, halves away from zero; denominator > 0.
Int128 divideRounded(Int128 numerator, Int128 denominator)
{
    const Int128 quotient = numerator / denominator;
    const Int128 remainder = numerator % denominator;
    const Int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice >= denominator)
        return numerator < 0 ? quotient - 1 : quotient + 1;
    return quotient;
}

// The position of a time in the strict order of compare().
int orderClass(const MediaTime &t)
{
    if (!t.isValid())
        return 4;
    if (t.isNegativeInfinity())
        return 0;
    if (t.isPositiveInfinity())
        return 3;
    if (t.isIndefinite())
        return 2;
    return 1;
}

quint32 roundedFlag(bool rounded)
{
    return rounded ? quint32(MediaTime::HasBeenRounded) : 0u;
}

// A product that does not fit: the infinity of its sign.
MediaTime infinityOfSign(bool negative)
{
    return negative ? MediaTime::negativeInfinity() : MediaTime::positiveInfinity();
}

} // namespace

MediaTime MediaTime::make(qint64 value, qint32 timescale)
{
    if (timescale <= 0)
        return invalid();
    return { value, timescale, Valid, 0 };
}

MediaTime MediaTime::makeWithSeconds(double seconds, qint32 preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return invalid();
    if (std::isinf(seconds))
        return infinityOfSign(seconds < 0);
    qint32 timescale = preferredTimescale;
    long double product = static_cast<long double>(seconds) * timescale;
    while (std::fabs(product) >= TwoPow63 && timescale > 1) {
        timescale /= 2;
        product = static_cast<long double>(seconds) * timescale;
    }
    if (std::fabs(product) >= TwoPow63)
        return infinityOfSign(seconds < 0);
    const long double rounded = std::roundl(product);
    return { static_cast<qint64>(rounded), timescale,
             Valid | roundedFlag(rounded != product || timescale != preferredTimescale), 0 };
}

double MediaTime::seconds() const
{
    if (isNegativeInfinity())
        return -std::numeric_limits<double>::infinity();
    if (isPositiveInfinity())
        return std::numeric_limits<double>::infinity();
    if (!isNumeric())
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(static_cast<long double>(m_value) / m_timescale);
}

int MediaTime::compare(const MediaTime &a, const MediaTime &b)
{
    const int classA = orderClass(a);
    const int classB = orderClass(b);
    if (classA != classB)
        return classA < classB ? -1 : 1;
    if (classA != 1)
        return 0;
    if (a.m_epoch != b.m_epoch)
        return a.m_epoch < b.m_epoch ? -1 : 1;
    // Both timescales are positive, so cross-multiplying keeps the order. |value| < 2^63 and
    // timescale < 2^31 keep each product below 2^94.
    const Int128 left = Int128(a.m_value) * b.m_timescale;
    const Int128 right = Int128(b.m_value) * a.m_timescale;
    if (left == right)
        return 0;
    return left < right ? -1 : 1;
}

MediaTime MediaTime::sum(const MediaTime &a, const MediaTime &b, int signOfB)
{
    if (!a.isValid() || !b.isValid())
        return invalid();
    if (a.isIndefinite() || b.isIndefinite())
        return indefinite();
    const bool bPositive = signOfB > 0 ? b.isPositiveInfinity() : b.isNegativeInfinity();
    const bool bNegative = signOfB > 0 ? b.isNegativeInfinity() : b.isPositiveInfinity();
    if ((a.isPositiveInfinity() && bNegative) || (a.isNegativeInfinity() && bPositive))
        return invalid();
    if (a.isPositiveInfinity() || bPositive)
        return positiveInfinity();
    if (a.isNegativeInfinity() || bNegative)
        return negativeInfinity();

    const qint64 epoch = a.m_epoch == b.m_epoch ? a.m_epoch : 0;
    const bool wasRounded = (a.m_flags | b.m_flags) & HasBeenRounded;
    const qint64 gcd = std::gcd(qint64(a.m_timescale), qint64(b.m_timescale));
    const Int128 lcm = Int128(a.m_timescale / gcd) * b.m_timescale; // < 2^62
    // Each term is below 2^63 * 2^31; the sum stays far inside 128 bits.
    const Int128 numerator = Int128(a.m_value) * (lcm / a.m_timescale)
        + signOfB * Int128(b.m_value) * (lcm / b.m_timescale);
    if (lcm <= std::numeric_limits<qint32>::max() && fitsInInt64(numerator)) {
        return { static_cast<qint64>(numerator), static_cast<qint32>(lcm),
                 Valid | roundedFlag(wasRounded), epoch };
    }
    const qint32 timescale = std::max(a.m_timescale, b.m_timescale);
    // numerator < 2^95 and timescale < 2^31: the product stays below 2^127.
    const Int128 scaled = numerator * timescale;
    const Int128 value = divideRounded(scaled, lcm);
    if (!fitsInInt64(value))
        return infinityOfSign(numerator < 0);
    return { static_cast<qint64>(value), timescale,
             Valid | roundedFlag(wasRounded || scaled % lcm != 0), epoch };
}

MediaTime MediaTime::added(const MediaTime &other) const
{
    return sum(*this, other, 1);
}

MediaTime MediaTime::subtracted(const MediaTime &other) const
{
    return sum(*this, other, -1);
}

MediaTime MediaTime::negated() const
{
    if (isPositiveInfinity())
        return negativeInfinity();
    if (isNegativeInfinity())
        return positiveInfinity();
    if (!isNumeric())
        return *this;
    if (m_value == Int64Min)
        return positiveInfinity(); // -(-2^63) does not fit
    return { -m_value, m_timescale, m_flags, m_epoch };
}

MediaTime MediaTime::multipliedByFloat64(double multiplier) const
{
    if (!isValid() || std::isnan(multiplier))
        return invalid();
    if (isIndefinite())
        return indefinite();
    if (isPositiveInfinity() || isNegativeInfinity()) {
        if (multiplier == 0)
            return invalid();
        return infinityOfSign(isNegativeInfinity() != (multiplier < 0));
    }
    const long double product = static_cast<long double>(m_value) * multiplier;
    if (std::isnan(product))
        return invalid(); // 0 * infinity
    if (std::fabs(product) >= TwoPow63)
        return infinityOfSign(product < 0);
    const long double rounded = std::roundl(product);
    return { static_cast<qint64>(rounded), m_timescale,
             Valid | roundedFlag(rounded != product || (m_flags & HasBeenRounded)), m_epoch };
}

bool MediaTime::isIdenticalTo(const MediaTime &other) const
{
    return m_value == other.m_value && m_timescale == other.m_timescale && m_flags == other.m_flags
        && m_epoch == other.m_epoch;
}

QString MediaTime::debugDescription() const
{
    if (!isValid())
        return QStringLiteral("INVALID");
    if (isPositiveInfinity())
        return QStringLiteral("+INFINITY");
    if (isNegativeInfinity())
        return QStringLiteral("-INFINITY");
    if (isIndefinite())
        return QStringLiteral("INDEFINITE");
    QString text = u'{' + QString::number(m_value) + u'/' + QString::number(m_timescale) + u" = "
        + QString::number(seconds(), 'g', 17);
    if (m_epoch != 0)
        text += u", epoch " + QString::number(m_epoch);
    if (m_flags & HasBeenRounded)
        text += u", rounded";
    return text + u'}';
}

MediaTime MediaTime::convertedToTimescale(qint32 timescale, Rounding rounding) const
{
    if (timescale <= 0 || !isValid())
        return invalid();
    if (!isNumeric())
        return *this;
    if (timescale == m_timescale)
        return *this;
    const Int128 numerator = Int128(m_value) * timescale;
    const Int128 value = rounding == Rounding::Nearest ? divideRounded(numerator, m_timescale)
                                                       : numerator / m_timescale; // toward zero
    if (!fitsInInt64(value))
        return value < 0 ? negativeInfinity() : positiveInfinity();
    quint32 flags = m_flags;
    if (value * m_timescale != numerator)
        flags |= HasBeenRounded;
    return { qint64(value), timescale, flags, m_epoch };
}

} // namespace Platform
