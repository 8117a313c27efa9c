// The waveform of a generated 60-minute mono recording (44.1 kHz, 16 bits, a tone with a slow
// swell, written once per run through FFmpeg's encoders into a temporary folder): the first
// build, which decodes the whole file into the peak table and writes the cache file, and a load
// of that table from the cache file by a new generator, as the next opening of the content does.
//
// And a generated 2-hour 48 kHz stereo AAC file (written once into the folder named by
// TAVREL_BENCH_MEDIA_DIR, else a folder in the temporary directory that later runs reuse): the
// waveform's first pass against a read of the same audio alone (decoded and resampled, nothing
// kept) in the same run, with the bytes copied into published partial tables and the growth of
// resident memory at the peak; the load of its table from the cache file; and the scrubber's
// and the ruler's images drawn from that table.

#include "BenchMediaFiles.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "TestSupport/MediaFixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>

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

// --- Two hours of AAC ----------------------------------------------------------------------------

const QString &twoHourAAC()
{
    static const QString path
        = benchMediaFile(u"two-hours-48k-stereo.mp4"_s, [](const QString &partial) {
              return TavrelTest::writeMediaFile(partial, {}, { benchTwoHourSound() });
          });
    return path;
}

qint64 statusKilobytes(const QByteArray &key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void BM_WaveformFirstPassOfTwoHoursOfAAC(benchmark::State &state)
{
    const QString &file = twoHourAAC();
    const QTemporaryDir caches;
    const QUrl cache = QUrl::fromLocalFile(caches.filePath(u"AAC-waveformData3.dat"_s));
    double waveformSeconds = 0;
    double readSeconds = 0;
    double publishedMegabytes = 0;
    double peakGrowthMegabytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(cache.toLocalFile());
        // The same file alone: decoded and resampled as the generator reads it, nothing kept.
        {
            auto asset = std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(file));
            asset->tracks();
            Platform::MediaAsset::AudioReadRequest request;
            request.layout = Platform::AudioSampleLayout::InterleavedInt16;
            request.sampleRate = 48000;
            request.framesPerChunk = 8192;
            qint64 frames = 0;
            QElapsedTimer clock;
            clock.start();
            asset->readAudio(request, [&](const void *, qint64 count) {
                frames += count;
                return true;
            });
            readSeconds += clock.nsecsElapsed() / 1e9;
            benchmark::DoNotOptimize(frames);
        }
        auto generator = std::make_shared<VKTAudioWaveformGenerator>(
            std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(file)), cache);
        generator->audioTrack();
        QFile clear(u"/proc/self/clear_refs"_s);
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const qint64 before = statusKilobytes("VmRSS:");
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        generator->readSampleDataAsynchronouslyWithSamplesPerSecond(100, {});
        waveformSeconds += clock.nsecsElapsed() / 1e9;
        state.PauseTiming();
        if (generator->sampleData().size() != 2880000)
            state.SkipWithError("unexpected table length");
        publishedMegabytes = double(generator->publishedBytes()) / 1e6;
        peakGrowthMegabytes = double(statusKilobytes("VmHWM:") - before) / 1024.0;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ratio"] = (waveformSeconds / runs) / (readSeconds / runs);
    state.counters["ratio_limit"] = 1.15;
    state.counters["read_s"] = readSeconds / runs;
    state.counters["published_MB"] = publishedMegabytes;
    state.counters["published_MB_limit"] = 100;
    state.counters["peak_growth_MB"] = peakGrowthMegabytes;
    state.counters["peak_growth_MB_limit"] = 20;
}
BENCHMARK(BM_WaveformFirstPassOfTwoHoursOfAAC)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WaveformCacheHitOfTwoHoursOfAAC(benchmark::State &state)
{
    const QString &file = twoHourAAC();
    const QTemporaryDir caches;
    const QUrl cache = QUrl::fromLocalFile(caches.filePath(u"AAC-waveformData3.dat"_s));
    {
        auto first = std::make_shared<VKTAudioWaveformGenerator>(
            std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(file)), cache);
        first->readSampleDataAsynchronouslyWithSamplesPerSecond(100, {});
    }
    // The asset is opened before the clock runs, as the editor has it open.
    auto asset = std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(file));
    asset->tracks();
    double seconds = 0;
    for (auto _ : state) {
        auto generator = std::make_shared<VKTAudioWaveformGenerator>(asset, cache);
        QElapsedTimer clock;
        clock.start();
        generator->readSampleDataAsynchronouslyWithSamplesPerSecond(100, {});
        seconds += clock.nsecsElapsed() / 1e9;
        if (generator->sampleData().size() != 2880000)
            state.SkipWithError("the cache file was not taken");
    }
    state.counters["ms"] = 1000 * seconds / double(state.iterations());
    state.counters["ms_limit"] = 20;
}
BENCHMARK(BM_WaveformCacheHitOfTwoHoursOfAAC)->Unit(benchmark::kMillisecond);

// The scrubber's image of the whole two hours (1,000 × 80, horizontal, joined) and the ruler's
// image of a 30-s window (49 × 600, vertical, flipped, separate channels), drawn from the table
// of the AAC file.
void BM_WaveformImagesOfTwoHoursOfAAC(benchmark::State &state)
{
    const QString &file = twoHourAAC();
    const QTemporaryDir caches;
    const QUrl cache = QUrl::fromLocalFile(caches.filePath(u"AAC-waveformData3.dat"_s));
    auto generator = std::make_shared<VKTAudioWaveformGenerator>(
        std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(file)), cache);
    generator->readSampleDataAsynchronouslyWithSamplesPerSecond(100, {});
    const Platform::MediaTimeRange whole(Platform::MediaTime::zero(),
                                         Platform::MediaTime::make(7200, 1));
    const Platform::MediaTimeRange window(Platform::MediaTime::make(3600, 1),
                                          Platform::MediaTime::make(30, 1));
    double scrubberSeconds = 0;
    double rulerSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QImage scrubber = generator->generateImageForRange(
            whole, Platform::Size(1000, 80), false, false, QColor(182, 192, 215),
            QColor(129, 142, 172), Qt::white, QColor(Qt::white), true);
        scrubberSeconds += clock.nsecsElapsed() / 1e9;
        clock.restart();
        const QImage ruler = generator->generateImageForRange(
            window, Platform::Size(49, 600), true, true, QColor(182, 192, 215),
            QColor(129, 142, 172), Qt::white, QColor(Qt::white), false);
        rulerSeconds += clock.nsecsElapsed() / 1e9;
        if (scrubber.isNull() || ruler.isNull())
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(scrubber.constBits());
        benchmark::DoNotOptimize(ruler.constBits());
    }
    const double runs = double(state.iterations());
    state.counters["scrubber_ms"] = 1000 * scrubberSeconds / runs;
    state.counters["scrubber_ms_limit"] = 30;
    state.counters["ruler_ms"] = 1000 * rulerSeconds / runs;
    state.counters["ruler_ms_limit"] = 5;
}
BENCHMARK(BM_WaveformImagesOfTwoHoursOfAAC)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
