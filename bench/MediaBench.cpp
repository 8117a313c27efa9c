// The waveform of a generated 60-minute mono recording (44.1 kHz, 16 bits, a tone with a slow
// swell, written once per run through FFmpeg's encoders into a temporary folder): the first
// build, which decodes the whole file into the peak table and writes the cache file, and a load
// of that table from the cache file by a new generator, as the next opening of the content does.

#include "Media/VKTAudioWaveformGenerator.h"
#include "TestSupport/MediaFixtures.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

struct HourRecording
{
    QTemporaryDir folder;
    QString path;

    HourRecording()
    {
        path = folder.filePath(u"hour.wav"_s);
        TavrelTest::AudioTrackSpec spec;
        spec.seconds = 3600;
        spec.sample = [](qint64 frame, int) {
            const double t = double(frame) / 44100.0;
            const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * t / 60.0);
            return qint16(std::lround(20000.0 * swell * std::sin(2 * M_PI * 220.0 * t)));
        };
        const QString failure = TavrelTest::writeMediaFile(path, {}, { spec });
        if (!failure.isEmpty())
            qFatal("cannot write the recording: %s", qPrintable(failure));
    }
    QUrl cacheURL() const
    {
        return QUrl::fromLocalFile(folder.filePath(u"Caches/HOUR-waveformData3.dat"_s));
    }
};

const HourRecording &hourRecording()
{
    static const HourRecording recording;
    return recording;
}

qint64 readWaveform(const HourRecording &recording)
{
    auto generator = std::make_shared<VKTAudioWaveformGenerator>(
        std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(recording.path)),
        recording.cacheURL());
    generator->readSampleDataAsynchronouslyWithSamplesPerSecond(100, {});
    return generator->sampleData().size();
}

void BM_WaveformFirstBuild(benchmark::State &state)
{
    const HourRecording &recording = hourRecording();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(recording.cacheURL().toLocalFile());
        state.ResumeTiming();
        const qint64 bytes = readWaveform(recording);
        if (bytes != 720000)
            state.SkipWithError("unexpected table length");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WaveformFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WaveformLoadFromCacheFile(benchmark::State &state)
{
    const HourRecording &recording = hourRecording();
    if (!QFile::exists(recording.cacheURL().toLocalFile()))
        readWaveform(recording);
    for (auto _ : state) {
        const qint64 bytes = readWaveform(recording);
        if (bytes != 720000)
            state.SkipWithError("unexpected table length");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WaveformLoadFromCacheFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
