// Feeds arbitrary bytes, written as a file, to the questions the media editor and the waveform
// generator ask of an asset: its tracks, its precise duration, whether it is playable, one video
// frame and a bounded read of its audio. None may crash, read outside the file or wait beyond
// its time-out; a frame is never larger than the largest picture an asset makes.
//
// The first byte chooses the file's extension.

#include "Platform/Media/MediaAsset.h"

#include "MediaFuzzFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = mediaFuzzFile(data, size, { "mp4", "mov", "wav", "mkv", "mp3", "asf" });
    if (path.isEmpty())
        return 0;
    using namespace std::chrono_literals;
    const Platform::MediaAsset asset(QUrl::fromLocalFile(path), true);
    const QList<Platform::MediaTrack> tracks = asset.tracks();
    const Platform::MediaTime duration = asset.duration();
    if (duration.isNumeric() && duration < Platform::MediaTime::zero())
        std::abort();
    const bool playable = asset.isPlayable();
    if (playable && tracks.isEmpty())
        std::abort();

    const QImage frame = asset.frameImageAtTime(Platform::MediaTime::make(1, 2), true, 2s);
    if (!frame.isNull() && (frame.width() > 16384 || frame.height() > 16384))
        std::abort();

    Platform::MediaAsset::AudioReadRequest request;
    request.layout = Platform::AudioSampleLayout::InterleavedInt16;
    request.framesPerChunk = 1024;
    request.timeout = 2s;
    int chunks = 0;
    int channels = 0;
    asset.readAudio(
        request,
        [&](const void *, qint64 frames) {
            if (frames <= 0 || frames > 1024)
                std::abort();
            return ++chunks < 8;
        },
        &channels);
    if (chunks > 0 && (channels < 1 || channels > 2))
        std::abort();
    return 0;
}
