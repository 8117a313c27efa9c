#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <optional>

namespace Platform {

// "Not found": the largest signed 64-bit value. Searches that find nothing answer
// Range{NotFound, 0} or NotFound as an index.
inline constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

/*!
    \brief A span of positions: location and length, both counted in UTF-16 code units when the
    range is about text.

    Fields are signed 64-bit so that they mix with qsizetype and NotFound without casts; every
    operation expects both to be non-negative. max() saturates at NotFound instead of
    overflowing, so a range that starts at NotFound stays harmless.
*/
struct Range
{
    qint64 location = 0;
    qint64 length = 0;

    constexpr Range() = default;
    constexpr Range(qint64 location, qint64 length)
        : location(location)
        , length(length)
    { }

    // One past the last position: location + length, at most NotFound.
    constexpr qint64 max() const
    {
        return length > NotFound - location ? NotFound : location + length;
    }
    constexpr qint64 end() const { return max(); }
    constexpr bool isEmpty() const { return length == 0; }
    constexpr bool isNotFound() const { return location == NotFound; }
    // {NotFound, 0}: what a search that finds nothing answers.
    static constexpr Range notFound() { return { NotFound, 0 }; }

    // location <= position < max(); an empty range contains nothing.
    constexpr bool contains(qint64 position) const
    {
        return position >= location && position < max();
    }

    // The positions both ranges cover: from the later start to the earlier end. When the ranges
    // share no position (they are apart, merely touch, or one is empty) the result is {0, 0}: the
    // location of an empty intersection is pinned to 0 so that results compare equal.
    [[nodiscard]] constexpr Range intersection(const Range &other) const
    {
        const qint64 start = location > other.location ? location : other.location;
        const qint64 stop = max() < other.max() ? max() : other.max();
        if (stop <= start)
            return {};
        return { start, stop - start };
    }
    constexpr bool intersects(const Range &other) const { return intersection(other).length > 0; }

    // From the earlier start to the later end, covering any gap between the two.
    [[nodiscard]] constexpr Range united(const Range &other) const
    {
        const qint64 start = location < other.location ? location : other.location;
        const qint64 stop = max() > other.max() ? max() : other.max();
        return { start, stop - start };
    }

    friend constexpr bool operator==(const Range &, const Range &) = default;

    // "{location, length}", e.g. "{3, 5}".
    QString toString() const;
    // Parses "{3, 5}"; spaces may appear around the numbers and braces. Both numbers must be
    // non-negative decimal integers that fit in 64 bits. Anything else answers std::nullopt.
    static std::optional<Range> fromString(QStringView text);
};

// \a range limited to [0, size); a range that starts past the end becomes {size, 0}; a not-found
// range stays not found.
constexpr Range clampedRange(Range range, qint64 size)
{
    if (range.isNotFound())
        return range;
    const qint64 start = std::clamp<qint64>(range.location, 0, size);
    const qint64 length = std::clamp<qint64>(range.length, 0, size - start);
    return { start, length };
}

} // namespace Platform
