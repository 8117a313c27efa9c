#pragma once

#include <QString>
#include <QtGlobal>

namespace Platform {

/*!
    \brief A rational time value / timescale seconds, with flags and an epoch, as Core Media has
    it.

    A time is numeric when it is valid and neither infinite nor indefinite. make() with a
    timescale <= 0 answers an invalid time: a numeric time always has a positive timescale.
    Times are never reduced: 1/2 and 5/10 keep their own value and timescale but compare equal.

    compare() gives every pair of times a strict order, so sorting always terminates:
    -infinity < all numeric times < indefinite < +infinity < invalid. Numeric times of different
    epochs order by epoch first; within an epoch they compare exactly as fractions (128-bit
    products, no rounding, no overflow).
*/
class MediaTime
{
public:
    enum Flag : quint32 {
        Valid = 1u << 0,
        HasBeenRounded = 1u << 1,
        PositiveInfinity = 1u << 2,
        NegativeInfinity = 1u << 3,
        Indefinite = 1u << 4,
    };

    // How a conversion to another timescale rounds a value that it cannot keep exactly.
    enum class Rounding {
        TowardZero, // truncated: 1005/1000 s at 1000 stays 1005, 1999/2000 s at 1000 gives 999
        Nearest, // to the nearest value, halves away from zero
    };

    // The invalid time (all fields zero).
    constexpr MediaTime() = default;
    constexpr MediaTime(qint64 value, qint32 timescale, quint32 flags, qint64 epoch)
        : m_value(value)
        , m_timescale(timescale)
        , m_flags(flags)
        , m_epoch(epoch)
    { }

    // value / timescale seconds, valid, epoch 0; invalid when timescale <= 0.
    [[nodiscard]] static MediaTime make(qint64 value, qint32 timescale);
    // The time nearest to \a seconds in \a preferredTimescale; when the value would not fit in
    // 64 bits the timescale is halved until it does. HasBeenRounded is set when the result is not
    // exact. NaN gives the invalid time, infinities the infinite times.
    [[nodiscard]] static MediaTime makeWithSeconds(double seconds, qint32 preferredTimescale);
    [[nodiscard]] static MediaTime invalid() { return {}; }
    [[nodiscard]] static MediaTime zero() { return { 0, 1, Valid, 0 }; }
    [[nodiscard]] static MediaTime positiveInfinity()
    {
        return { 0, 0, Valid | PositiveInfinity, 0 };
    }
    [[nodiscard]] static MediaTime negativeInfinity()
    {
        return { 0, 0, Valid | NegativeInfinity, 0 };
    }
    [[nodiscard]] static MediaTime indefinite() { return { 0, 0, Valid | Indefinite, 0 }; }

    qint64 value() const { return m_value; }
    qint32 timescale() const { return m_timescale; }
    quint32 flags() const { return m_flags; }
    qint64 epoch() const { return m_epoch; }

    // The Valid flag is set and, unless the time is infinite or indefinite, the timescale is
    // positive: a time built directly with a timescale <= 0 counts as invalid everywhere.
    bool isValid() const
    {
        return (m_flags & Valid) != 0
            && (m_timescale > 0 || (m_flags & (PositiveInfinity | NegativeInfinity | Indefinite)));
    }
    bool isPositiveInfinity() const { return isValid() && (m_flags & PositiveInfinity); }
    bool isNegativeInfinity() const { return isValid() && (m_flags & NegativeInfinity); }
    bool isIndefinite() const { return isValid() && (m_flags & Indefinite); }
    bool isNumeric() const
    {
        return isValid() && !(m_flags & (PositiveInfinity | NegativeInfinity | Indefinite));
    }
    bool hasBeenRounded() const { return isNumeric() && (m_flags & HasBeenRounded); }

    // value / timescale as a double; NaN for invalid and indefinite times, +/-infinity for the
    // infinite ones.
    double seconds() const;

    // -1, 0 or 1 in the order described above.
    static int compare(const MediaTime &a, const MediaTime &b);

    // The sum and difference. Invalid when either operand is invalid, or for +inf + -inf;
    // indefinite when either is indefinite; infinite when either is. Numeric operands are added
    // in the least common multiple of their timescales when the result fits (value in 64 bits,
    // timescale in 32); otherwise in the larger timescale, rounded to nearest, with
    // HasBeenRounded; a sum that does not fit even so becomes an infinity of its sign. The
    // result keeps a shared epoch, else has epoch 0.
    [[nodiscard]] MediaTime added(const MediaTime &other) const;
    [[nodiscard]] MediaTime subtracted(const MediaTime &other) const;
    // The time multiplied by \a multiplier in the same timescale, rounded to nearest
    // (HasBeenRounded when inexact). A NaN multiplier gives the invalid time; a product beyond
    // 64 bits, or an infinite multiplier of a non-zero time, gives an infinity of its sign.
    [[nodiscard]] MediaTime multipliedByFloat64(double multiplier) const;
    [[nodiscard]] MediaTime negated() const;
    // The same time in \a timescale: value × timescale / this timescale, computed in 128 bits and
    // rounded as \a rounding says (HasBeenRounded when inexact); the epoch is kept. A timescale
    // <= 0 or an invalid time gives the invalid time; infinite and indefinite times stay as they
    // are; a value beyond 64 bits becomes an infinity of its sign. Negative values stay negative:
    // callers that write unsigned numbers clamp them.
    [[nodiscard]] MediaTime convertedToTimescale(qint32 timescale, Rounding rounding) const;

    friend bool operator==(const MediaTime &a, const MediaTime &b) { return compare(a, b) == 0; }
    friend bool operator!=(const MediaTime &a, const MediaTime &b) { return compare(a, b) != 0; }
    friend bool operator<(const MediaTime &a, const MediaTime &b) { return compare(a, b) < 0; }
    friend bool operator>(const MediaTime &a, const MediaTime &b) { return compare(a, b) > 0; }
    friend bool operator<=(const MediaTime &a, const MediaTime &b) { return compare(a, b) <= 0; }
    friend bool operator>=(const MediaTime &a, const MediaTime &b) { return compare(a, b) >= 0; }

    // Same value, timescale, flags and epoch (operator== compares by time instead).
    bool isIdenticalTo(const MediaTime &other) const;

    // "{value/timescale = seconds}" and the special names, for logs and test output.
    QString debugDescription() const;

private:
    static MediaTime sum(const MediaTime &a, const MediaTime &b, int signOfB);

    qint64 m_value = 0;
    qint32 m_timescale = 0;
    quint32 m_flags = 0;
    qint64 m_epoch = 0;
};

} // namespace Platform
