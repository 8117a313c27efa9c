#include "Media/VKTMultimediaTranscriptSync.h"

#include <algorithm>
#include <cmath>

namespace VKTMultimediaTranscriptSync {

namespace {

double numberOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

std::optional<Place> placeAtTime(double seconds, const QList<std::optional<double>> &starts,
                                 double startOfMedium, double endOfMedium)
{
    Place place;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (!starts.at(i))
            return std::nullopt;
        const double start = *starts.at(i);
        if (start > seconds) {
            if (!place.next || start < *starts.at(*place.next))
                place.next = i;
        } else if (!place.previous || start > *starts.at(*place.previous)) {
            place.previous = i;
        }
    }
    if (!place.previous && !place.next)
        return std::nullopt;
    const double lower = place.previous ? *starts.at(*place.previous) : startOfMedium;
    const double upper = place.next ? *starts.at(*place.next) : endOfMedium;
    place.position = positionBetween(seconds, lower, upper);
    return place;
}

double positionBetween(double seconds, double lower, double upper)
{
    const double span = upper - lower;
    if (!(span > 0) || !std::isfinite(span))
        return 0.0;
    const double position = (seconds - lower) / span;
    if (std::isnan(position))
        return 0.0;
    return std::clamp(position, 0.0, 1.0);
}

double timeBetween(double fraction, double a, double b)
{
    const double share = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const double first = numberOrZero(a);
    const double second = numberOrZero(b);
    const double lower = std::min(first, second);
    const double upper = std::max(first, second);
    return lower + (upper - lower) * share;
}

} // namespace VKTMultimediaTranscriptSync
