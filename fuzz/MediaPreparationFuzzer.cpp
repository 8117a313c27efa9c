// Feeds arbitrary bytes, written as a file, to the questions an import asks of an audio or video
// file: whether it is playable and whether the first samples of its track decode. Neither may
// crash, read outside the file or wait beyond its time-out; a file that is not playable must
// not pass the sample test without a sample.
//
// The first byte chooses the file's extension.

#include "Platform/Media/MediaPreparation.h"

#include "MediaFuzzFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = mediaFuzzFile(data, size, { "mp4", "mov", "wav", "mkv", "mp3", "m4a" });
    if (path.isEmpty())
        return 0;
    using namespace std::chrono_literals;
    Platform::MediaPreparation::isPlayable(path, 2s);
    const Platform::MediaPreparation::SampleTest test
        = Platform::MediaPreparation::testSamples(path, 3, nullptr, 2s);
    if (test.status == Platform::MediaReadStatus::Completed
        && (test.samplesRead < 1 || test.samplesRead > 3
            || test.track == Platform::MediaPreparation::SampleTrack::None))
        std::abort();
    if (test.status == Platform::MediaReadStatus::Failed && test.error.isNull())
        std::abort();
    return 0;
}
