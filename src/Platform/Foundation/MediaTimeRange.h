#pragma once

#include "Platform/Foundation/MediaTime.h"

#include <QString>

namespace Platform {

/*!
    \brief A span of media time: a start and a duration.

    A range is valid when both times are valid, the duration has epoch 0 and is not negative
    (an infinite or indefinite duration is allowed). Operations on an invalid range answer the
    invalid range or false. The end is start + duration with MediaTime's arithmetic.
*/
class MediaTimeRange
{
public:
    // The invalid range: both times invalid.
    constexpr MediaTimeRange() = default;
    MediaTimeRange(const MediaTime &start, const MediaTime &duration)
        : m_start(start)
        , m_duration(duration)
    { }

    [[nodiscard]] static MediaTimeRange invalid() { return {}; }
    [[nodiscard]] static MediaTimeRange zero() { return { MediaTime::zero(), MediaTime::zero() }; }
    // From \a start to \a end: the duration is end - start.
    [[nodiscard]] static MediaTimeRange fromTimeToTime(const MediaTime &start,
                                                       const MediaTime &end);

    const MediaTime &start() const { return m_start; }
    const MediaTime &duration() const { return m_duration; }
    // start + duration; the invalid time for an invalid range.
    MediaTime end() const;

    bool isValid() const;
    bool isEmpty() const { return isValid() && m_duration == MediaTime::zero(); }

    // start <= time < end: an empty range contains no time.
    bool containsTime(const MediaTime &time) const;
    // other.start >= start and other.end <= end.
    bool containsTimeRange(const MediaTimeRange &other) const;
    // From the earlier start to the later end, gaps included.
    [[nodiscard]] MediaTimeRange united(const MediaTimeRange &other) const;
    // From the later start to the earlier end. When the ranges share no time (apart or merely
    // touching) the result is pinned to zero(), so that empty intersections compare equal.
    [[nodiscard]] MediaTimeRange intersection(const MediaTimeRange &other) const;
    // \a time moved into start ... end: start when earlier, end when later. An invalid range or
    // time gives the invalid time.
    MediaTime clamp(const MediaTime &time) const;

    // Start and duration compare equal as times.
    friend bool operator==(const MediaTimeRange &a, const MediaTimeRange &b)
    {
        return a.m_start == b.m_start && a.m_duration == b.m_duration;
    }
    friend bool operator!=(const MediaTimeRange &a, const MediaTimeRange &b) { return !(a == b); }

    QString debugDescription() const;

private:
    MediaTime m_start;
    MediaTime m_duration;
};

} // namespace Platform
