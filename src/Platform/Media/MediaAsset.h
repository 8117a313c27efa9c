#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/Size.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Platform {

// The linear part and offset of a track's display matrix, in the platform's order: a point
// (x, y) is shown at (a·x + c·y + tx, b·x + d·y + ty).
struct MediaTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

enum class MediaTrackKind { Video, Audio, Subtitle, Other };

// What an asset knows of one of its tracks.
struct MediaTrack
{
    int index = 0;
    MediaTrackKind kind = MediaTrackKind::Other;
    // The four-character code of the track's format as the container names it ("avc1", "hvc1",
    // "mp4a"); for containers without such codes, the code the QuickTime family uses for the
    // codec; empty when there is none or its bytes are not printable ASCII.
    QString codecFourCC;
    // Video: a decoder exists and opens with the track's parameters. Audio: a decoder exists.
    bool decodable = false;
    // Video: the stored picture size with the sample aspect ratio applied; zero otherwise.
    Size naturalSize;
    // Video: the display matrix of the track; the identity when the file has none.
    MediaTransform preferredTransform;
    // Video: the frames a second the track states (its base rate, else its average rate); 0
    // when it states none.
    double nominalFrameRate = 0;
    // The track's span as the container states it; invalid when it states none.
    MediaTimeRange timeRange;
    // Audio: channels and sample rate of the stream; 0 otherwise.
    int channelCount = 0;
    int sampleRate = 0;
};

// How readAudio() hands out samples.
enum class AudioSampleLayout {
    // One float per frame, the mean of the channels, at the rate asked for.
    MonoFloat,
    // Signed 16-bit native-endian samples, one or two channels interleaved (tracks with more
    // channels are mixed down to two), at the rate asked for.
    InterleavedInt16,
};

enum class MediaReadStatus { Completed, Cancelled, TimedOut, Failed };

/*!
    \brief One audio or video file read through FFmpeg's libraries (libavformat, libavcodec,
    libswresample, libswscale, all private to PlatformCore).

    Making an asset touches nothing; the file is opened on the first question, once, and what it
    holds is kept. An asset that cannot be opened (missing, not a media file, no streams, a
    demuxer error) answers no tracks, the invalid duration, null images and Failed reads, and
    logs one Warning line under tavrel.platform.media. With preciseTiming the duration is
    measured from the packets of the file, and a file that states a length its packets do not
    reach (cut short, or lying) gives the invalid duration with a Warning line.

    Every read opens its own demuxer, so reads of one asset may run on several threads at once;
    each read gives up when its cancellation flag is set or its time-out passes, even inside a
    blocking read of the file.
*/
class MediaAsset : public std::enable_shared_from_this<MediaAsset>
{
public:
    // The file behind \a url (a local file URL) with the option of precise duration and timing.
    explicit MediaAsset(const QUrl &url, bool preciseTiming = true);
    ~MediaAsset();
    MediaAsset(const MediaAsset &) = delete;
    MediaAsset &operator=(const MediaAsset &) = delete;

    const QUrl &url() const { return m_url; }
    bool prefersPreciseTiming() const { return m_preciseTiming; }

    // Opens the file when it has not been opened yet; whether it could be. \a error gets
    // CocoaErrorDomain FileReadCorruptFileError (or FileReadNoSuchFileError) on failure.
    bool load(Error *error = nullptr) const;
    // The tracks in file order; empty for a file that cannot be opened.
    QList<MediaTrack> tracks() const;
    QList<MediaTrack> tracksWithKind(MediaTrackKind kind) const;
    // The file's duration in microseconds' timescale; invalid when it cannot be told.
    MediaTime duration() const;
    // Whether there is an audio or video track that can be decoded.
    bool isPlayable() const;
    // Loads the values of \a keys ("tracks": opens the file; "duration": also measures it with
    // precise timing; other keys are ignored) on DispatchQueue::global(), then calls
    // \a completion on that thread. Afterwards the values answer at once. An asset owned by a
    // shared_ptr is kept alive until the completion has run; any other must outlive it.
    void loadValuesAsynchronouslyForKeys(const QStringList &keys,
                                         std::function<void()> completion) const;

    // The video frame shown at \a time (exactly: the last frame whose presentation time is not
    // after it, no tolerance) of the first decodable video track, as an RGB image, rotated by
    // the preferred transform when \a appliesPreferredTransform. A picture larger than
    // \a maximumPixelSize (as shown, after the rotation; zero: no limit) is scaled down into it
    // with its shape kept. Null for a time before 0 or after the duration, for an asset without
    // decodable video, for a picture above 16,384 pixels a side and for a read that fails.
    QImage frameImageAtTime(const MediaTime &time, bool appliesPreferredTransform = false,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30),
                            const Size &maximumPixelSize = Size()) const;
    static constexpr int LargestFrameSide = 16384;

    struct AudioReadRequest
    {
        AudioSampleLayout layout = AudioSampleLayout::MonoFloat;
        // Frames per second of the samples handed out; 0 keeps the track's own rate.
        int sampleRate = 0;
        // Frames per chunk handed to the callback (the last chunk may be shorter).
        int framesPerChunk = 4096;
        // Set from any thread to stop the read; checked between chunks and inside file reads.
        const std::atomic_bool *cancel = nullptr;
        // The whole read gives up after this long.
        std::chrono::milliseconds timeout = std::chrono::minutes(10);
    };
    // Receives a chunk: \a data holds frames × channels samples (float for MonoFloat, qint16
    // for InterleavedInt16). Answers false to stop the read (it then ends Cancelled).
    using AudioChunkHandler = std::function<bool(const void *data, qint64 frames)>;
    // Decodes the first audio track from its start to its end and hands out its samples in
    // chunks. \a channelCount gets the channels of the chunks before the first one arrives.
    MediaReadStatus readAudio(const AudioReadRequest &request, const AudioChunkHandler &handler,
                              int *channelCount = nullptr) const;

private:
    struct Loaded;
    const Loaded *loaded() const;

    QUrl m_url;
    bool m_preciseTiming;
    mutable std::once_flag m_loadOnce;
    mutable std::unique_ptr<Loaded> m_loaded;
};

// What a player is made from: the file and the times at which playing forward and backward
// stop (invalid: the ends of the medium).
struct PlayableContent
{
    QUrl fileURL;
    MediaTime forwardPlaybackEndTime;
    MediaTime reversePlaybackEndTime;

    bool isNull() const { return fileURL.isEmpty(); }
    friend bool operator==(const PlayableContent &a, const PlayableContent &b)
    {
        return a.fileURL == b.fileURL
            && a.forwardPlaybackEndTime.isIdenticalTo(b.forwardPlaybackEndTime)
            && a.reversePlaybackEndTime.isIdenticalTo(b.reversePlaybackEndTime);
    }
};

} // namespace Platform
