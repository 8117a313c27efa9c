#pragma once

#include "Platform/Foundation/MediaTime.h"

#include <optional>

/*!
    \brief The decisions of the media editor's playback: where a press of play starts, what the
    end of the played range does in each mode (0 play once, 1 loop, 2 back and forth), and the
    speed of a speed menu item. Pure functions; thread: any.
*/
namespace VKTMultimediaPlaybackModes {

enum Mode : qint64 { PlayOnce = 0, Loop = 1, BackAndForth = 2 };

// Where play starts: the current time, or zero when less than 0.9 s remain outside mode 2.
double playStartSeconds(double currentSeconds, double durationSeconds, qint64 mode);

// What the end of the played range (at either end) asks for.
struct EndAction
{
    // Mode 0: pause there and play the whole medium next time.
    bool pauseAndResetEnds = false;
    // Mode 1: seek there, then play at the playback rate.
    std::optional<Platform::MediaTime> seekTo;
    // Mode 2 (and mode 1 after its seek): the rate to set.
    std::optional<double> rate;
};
EndAction actionAtEnd(qint64 mode, const Platform::MediaTime &currentTime,
                      const Platform::MediaTime &reversePlaybackEndTime, double currentRate,
                      double playbackRate);

// The rate of a speed menu item: its tag ÷ 100.
double rateForSpeedTag(qint64 tag);
// The mode of a segment of the mode control; none for other segments.
std::optional<qint64> modeForSegment(qint64 segment);

} // namespace VKTMultimediaPlaybackModes
