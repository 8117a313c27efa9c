/*
 * Decides how playback starts, ends and changes speed, from the values passed in and without
 * stored state. The caller applies an EndAction, whose empty fields ask for nothing.
 */
#include "Media/VKTMultimediaPlaybackModes.h"

#include <cmath>

namespace VKTMultimediaPlaybackModes {

double playStartSeconds(double currentSeconds, double durationSeconds, qint64 mode)
{
    // In a 100 s medium, play at 99.5 s starts over, while play at 99 s goes on from there. A NaN
    // duration fails the comparison and keeps the current time.
    if (durationSeconds - currentSeconds < 0.9 && mode != BackAndForth)
        return 0.0;
    return currentSeconds;
}

EndAction actionAtEnd(qint64 mode, const Platform::MediaTime &currentTime,
                      const Platform::MediaTime &reversePlaybackEndTime, double currentRate,
                      double playbackRate)
{
    EndAction action;
    switch (mode) {
    case PlayOnce:
        action.pauseAndResetEnds = true;
        break;
    case Loop:
        action.seekTo = reversePlaybackEndTime.isValid() ? reversePlaybackEndTime
                                                         : Platform::MediaTime::zero();
        action.rate = playbackRate;
        break;
    case BackAndForth:
        // At or before the range's start, playback can only turn forwards.
        if (Platform::MediaTime::compare(currentTime, reversePlaybackEndTime) <= 0)
            action.rate = playbackRate;
        else
            // Turn round; a player standing still at the far end goes back.
            action.rate = currentRate >= 0 ? -std::abs(playbackRate) : std::abs(playbackRate);
        break;
    // An unknown mode yields an empty action.
    default:
        break;
    }
    return action;
}

double rateForSpeedTag(qint64 tag)
{
    return double(tag) / 100.0;
}

std::optional<qint64> modeForSegment(qint64 segment)
{
    if (segment == PlayOnce || segment == Loop || segment == BackAndForth)
        return segment;
    return std::nullopt;
}

} // namespace VKTMultimediaPlaybackModes
