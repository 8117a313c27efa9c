// Feeds arbitrary bytes, written as a file, to the questions an import asks of an audio or video
// file: whether it is playable and whether the first samples of its track decode. Neither may
// crash, read outside the file or wait beyond its time-out; a file that is not playable must
// not pass the sample test without a sample.
//
// The first byte chooses the file's extension (the demuxer probes the content either way).

#include "Platform/Media/MediaPreparation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const extensions[] = { "mp4", "mov", "wav", "mkv", "mp3", "m4a" };
    static QTemporaryDir folder;
    const QString path
        = QDir(folder.path())
              .filePath(QStringLiteral("input.%1").arg(QLatin1StringView(extensions[data[0] % 6])));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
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
