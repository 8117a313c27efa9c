/*
 * Computes with spans of media time kept as a start and a duration. The end is worked out afresh
 * by end() at each use; the set operations pick a start and an end by MediaTime's strict order and
 * turn them back into a duration through fromTimeToTime(). They test isValid() first, since that
 * order puts invalid times above all others and std::max would pick them.
 */
#include "Platform/Foundation/MediaTimeRange.h"

#include <algorithm>

namespace Platform {

MediaTimeRange MediaTimeRange::fromTimeToTime(const MediaTime &start, const MediaTime &end)
{
    return { start, end.subtracted(start) };
}

MediaTime MediaTimeRange::end() const
{
    if (!isValid())
        return MediaTime::invalid();
    return m_start.added(m_duration);
}

bool MediaTimeRange::isValid() const
{
    // An invalid duration would pass the last comparison, because it sorts after zero, so validity
    // is tested separately.
    return m_start.isValid() && m_duration.isValid() && m_duration.epoch() == 0
        && m_duration >= MediaTime::zero();
}

bool MediaTimeRange::containsTime(const MediaTime &time) const
{
    return isValid() && time.isValid() && time >= m_start && time < end();
}

bool MediaTimeRange::containsTimeRange(const MediaTimeRange &other) const
{
    return isValid() && other.isValid() && other.m_start >= m_start && other.end() <= end();
}

MediaTimeRange MediaTimeRange::united(const MediaTimeRange &other) const
{
    if (!isValid() || !other.isValid())
        return invalid();
    return fromTimeToTime(std::min(m_start, other.m_start), std::max(end(), other.end()));
}

MediaTimeRange MediaTimeRange::intersection(const MediaTimeRange &other) const
{
    if (!isValid() || !other.isValid())
        return invalid();
    const MediaTime start = std::max(m_start, other.m_start);
    const MediaTime stop = std::min(end(), other.end());
    // Ranges of 0 to 5 s and 5 to 8 s give start 5 and stop 5, hence zero() and not an empty range
    // at 5.
    if (stop <= start)
        return zero();
    return fromTimeToTime(start, stop);
}

MediaTime MediaTimeRange::clamp(const MediaTime &time) const
{
    if (!isValid() || !time.isValid())
        return MediaTime::invalid();
    if (time < m_start)
        return m_start;
    const MediaTime stop = end();
    if (time > stop)
        return stop;
    return time;
}

QString MediaTimeRange::debugDescription() const
{
    return u'{' + m_start.debugDescription() + u", " + m_duration.debugDescription() + u'}';
}

} // namespace Platform
