#pragma once

#include <QtCore/QtGlobal>

#include <algorithm>

namespace Platform {

// The location of a range that stands for "not found": the largest signed 64-bit value.
inline constexpr qint64 TextNotFound = 0x7fffffffffffffffLL;

/*!
    \brief A range of a text in UTF-16 code units: location and length.

    "Not found" is {TextNotFound, 0}. The text facilities return this type; it has the shape of the
    general range value of the platform layer (location, length) so that the two can be joined.
*/
struct TextRange
{
    qint64 location = TextNotFound;
    qint64 length = 0;

    static constexpr TextRange notFound() { return {}; }
    constexpr bool isNotFound() const { return location == TextNotFound; }
    constexpr qint64 end() const { return location + length; }
    // True when location <= index < end().
    constexpr bool contains(qint64 index) const
    {
        return !isNotFound() && index >= location && index < end();
    }
    constexpr bool operator==(const TextRange &other) const = default;
};

// \a range limited to [0, size); a range that starts past the end becomes {size, 0}; a not-found
// range stays not found.
constexpr TextRange clampedRange(TextRange range, qint64 size)
{
    if (range.isNotFound())
        return range;
    const qint64 start = std::clamp<qint64>(range.location, 0, size);
    const qint64 length = std::clamp<qint64>(range.length, 0, size - start);
    return {start, length};
}

} // namespace Platform
