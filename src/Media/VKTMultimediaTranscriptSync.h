#pragma once

#include <QList>

#include <optional>

/*!
    \brief How the media editor and a transcript's text meet: where the playhead stands between
    the transcript's timestamps, and which time a place between two timestamps of the text
    stands for. Times are seconds of the medium. Pure functions; thread: any.
*/
namespace VKTMultimediaTranscriptSync {

// The playhead's place among the timestamps: the latest one at or before it, the earliest one
// after it (indices into the starts given; on equal starts the first met), and the share of
// the way from the one before (or the start of the medium) to the one after (or its end).
struct Place
{
    std::optional<qsizetype> previous;
    std::optional<qsizetype> next;
    double position = 0;
};

// None when a timestamp has no start in this medium (the update stops there) or when there
// are no timestamps.
std::optional<Place> placeAtTime(double seconds, const QList<std::optional<double>> &starts,
                                 double startOfMedium, double endOfMedium);

// The share of the way from \a lower to \a upper at \a seconds, within 0 … 1; 0 when the span
// has no length (the last timestamp at the very end, no duration yet) or is no number.
double positionBetween(double seconds, double lower, double upper);

// The time at \a fraction (held within 0 … 1) of the way from the earlier of \a a and \a b to
// the later; a time that is no number counts as zero.
double timeBetween(double fraction, double a, double b);

} // namespace VKTMultimediaTranscriptSync
