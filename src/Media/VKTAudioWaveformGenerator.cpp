#include "Media/VKTAudioWaveformGenerator.h"

#include "Media/MediaLogging.h"
#include "Media/VKTAVURLAssetCache.h"
#include "Platform/Foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <utility>

namespace {

// The largest table a generator makes: a week of two channels.
constexpr qint64 waveformLargestTable = qint64(7) * 24 * 3600 * 100 * 2 * 2;
// The most room set aside for a table before its audio is decoded.
constexpr qint64 waveformLargestReserve = qint64(16) << 20;
// Partial tables are published at most this often while a pass decodes...
constexpr auto waveformPublishInterval = std::chrono::milliseconds(250);
// ...and only once the table has grown by this part of what was published last, so that the
// copies of a long file add up to a few times its table, however slowly it decodes.
constexpr qint64 waveformPublishGrowthDivisor = 8;

struct WaveformInstanceMap
{
    std::mutex mutex;
    QHash<QUrl, std::weak_ptr<VKTAudioWaveformGenerator>> generators;
};

WaveformInstanceMap &waveformInstanceMap()
{
    static WaveformInstanceMap map;
    return map;
}

bool waveformRangeIsUsable(const Platform::MediaTimeRange &range)
{
    if (!range.isValid() || !range.start().isNumeric() || !range.duration().isNumeric())
        return false;
    if (range.duration() <= Platform::MediaTime::zero())
        return false;
    return std::isfinite(range.start().seconds()) && std::isfinite(range.end().seconds());
}

// The largest of \a count 16-bit samples taken at every \a stride-th place from \a lane, for
// the lanes 0 and 1 (stride 1: both lanes see every sample). With SSE2 eight samples are compared
// at once.
std::pair<qint16, qint16> waveformPeaks(const qint16 *samples, qint64 count, int stride)
{
    constexpr qint16 lowest = std::numeric_limits<qint16>::min();
    qint16 first = lowest;
    qint16 second = lowest;
    qint64 k = 0;
#if defined(__SSE2__)
    __m128i wide = _mm_set1_epi16(lowest);
    for (; k + 8 <= count; k += 8)
        wide = _mm_max_epi16(wide, _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples + k)));
    alignas(16) qint16 lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), wide);
    for (int lane = 0; lane < 8; ++lane) {
        if (stride == 2 && lane % 2)
            second = std::max(second, lanes[lane]);
        else
            first = std::max(first, lanes[lane]);
    }
#endif
    for (; k < count; ++k) {
        if (stride == 2 && k % 2)
            second = std::max(second, samples[k]);
        else
            first = std::max(first, samples[k]);
    }
    return { first, stride == 2 ? second : first };
}

QString waveformAssetDescription(const Platform::MediaAsset &asset)
{
    return asset.url().toString();
}

} // namespace

std::shared_ptr<VKTAudioWaveformGenerator>
VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(const QUrl &url, const QUrl &cacheURL)
{
    if (url.isEmpty())
        return {};
    WaveformInstanceMap &map = waveformInstanceMap();
    std::lock_guard lock(map.mutex);
    if (auto found = map.generators.find(url); found != map.generators.end()) {
        if (auto generator = found.value().lock())
            return generator;
        map.generators.erase(found);
    }
    std::shared_ptr<Platform::MediaAsset> asset = VKTAVURLAssetCache::assetForURL(url);
    if (!asset)
        return {};
    auto generator = std::make_shared<VKTAudioWaveformGenerator>(std::move(asset), cacheURL);
    map.generators.insert(url, generator);
    return generator;
}

VKTAudioWaveformGenerator::VKTAudioWaveformGenerator(std::shared_ptr<Platform::MediaAsset> asset,
                                                     const QUrl &cacheURL)
    : m_asset(std::move(asset))
    , m_cacheURL(cacheURL)
{ }

VKTAudioWaveformGenerator::~VKTAudioWaveformGenerator() = default;

QByteArray VKTAudioWaveformGenerator::sampleData() const
{
    std::lock_guard lock(m_sampleDataMutex);
    return m_sampleData;
}

void VKTAudioWaveformGenerator::setSampleData(const QByteArray &sampleData)
{
    std::lock_guard lock(m_sampleDataMutex);
    m_sampleData = sampleData;
}

bool VKTAudioWaveformGenerator::didFinishReadingAsset() const
{
    std::lock_guard lock(m_stateMutex);
    return m_didFinishReadingAsset;
}

bool VKTAudioWaveformGenerator::isReadingAsset() const
{
    std::lock_guard lock(m_stateMutex);
    return m_isReadingAsset;
}

std::optional<Platform::MediaTrack> VKTAudioWaveformGenerator::audioTrack()
{
    if (m_fileHasNoAudioTrack.load() || !m_asset)
        return std::nullopt;
    {
        std::lock_guard lock(m_stateMutex);
        if (m_audioTrack)
            return m_audioTrack;
    }
    const QList<Platform::MediaTrack> tracks
        = m_asset->tracksWithKind(Platform::MediaTrackKind::Audio);
    std::lock_guard lock(m_stateMutex);
    if (tracks.isEmpty()) {
        m_fileHasNoAudioTrack.store(true);
        return std::nullopt;
    }
    m_audioTrack = tracks.first();
    return m_audioTrack;
}

Platform::MediaTimeRange VKTAudioWaveformGenerator::audioTrackTimeRange()
{
    {
        std::lock_guard lock(m_stateMutex);
        if (m_audioTrackTimeRange.isValid())
            return m_audioTrackTimeRange;
    }
    const std::optional<Platform::MediaTrack> track = audioTrack();
    const Platform::MediaTimeRange range
        = track ? track->timeRange : Platform::MediaTimeRange::zero();
    std::lock_guard lock(m_stateMutex);
    m_audioTrackTimeRange = range;
    return range;
}

qint64 VKTAudioWaveformGenerator::peakTableLength(const Platform::MediaTimeRange &range,
                                                  int sampleRate, double samplesPerSecond,
                                                  int channelCount)
{
    const double intervalsPerSecond = std::round(samplesPerSecond);
    if (!waveformRangeIsUsable(range) || sampleRate <= 0 || !(intervalsPerSecond >= 1)
        || intervalsPerSecond > 1e6 || channelCount <= 0)
        return 0;
    const double startFrame = std::trunc(range.start().seconds() * sampleRate);
    const double endFrame = std::floor(range.end().seconds() * sampleRate);
    if (!(endFrame > startFrame) || !(endFrame < 1e15))
        return 0;
    // The table counts from the medium's zero, as the player does, whether or not the track
    // starts there (an MP3 starts after its decoder delay): every interval that starts before
    // the track's last frame, ceil(frames × intervals ÷ rate), in integers so that no rounding
    // adds or drops one.
    const qint64 frames = qint64(endFrame);
    const qint64 perSecond = qint64(intervalsPerSecond);
    const __int128 intervals = (__int128(frames) * perSecond + sampleRate - 1) / sampleRate;
    const __int128 bytes = intervals * channelCount * 2;
    if (bytes > waveformLargestTable)
        return 0;
    return qint64(bytes);
}

std::optional<QByteArray> VKTAudioWaveformGenerator::peakTableFromCacheData(const QByteArray &data,
                                                                            qint64 expectedLength,
                                                                            int channelCount,
                                                                            qint16 *normalizeMax)
{
    if (expectedLength <= 0 || expectedLength % 2 != 0 || data.size() != expectedLength
        || channelCount <= 0)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qint64 values = expectedLength / 2;
    qint16 largest = normalizeMax ? *normalizeMax : 0;
    for (qint64 index = 0; index < values; ++index) {
        const qint16 value = qFromLittleEndian<qint16>(bytes + 2 * index);
        if (value < 0)
            return std::nullopt; // peaks start from 0: a negative one is not a table of ours
        if (index % channelCount < 2 && value > largest)
            largest = value;
    }
    if (normalizeMax)
        *normalizeMax = largest;
    return data;
}

void VKTAudioWaveformGenerator::readSampleDataAsynchronouslyWithProgressCallback(
    const IdentifiedReadingCallback &callback, const Platform::UUID &callbackID)
{
    readSampleDataAsynchronouslyWithSamplesPerSecond(
        SamplesPerSecond,
        [this, callback, callbackID](double progress, const Platform::Error &error) {
            if (callback)
                callback(callbackID, this, progress, error);
        });
}

void VKTAudioWaveformGenerator::reportProgress(const ReadingCallback &progressCallback,
                                               double progress)
{
    if (progressCallback)
        progressCallback(progress, {});
    QList<ReadingCallback> waiting;
    {
        std::lock_guard lock(m_stateMutex);
        waiting = m_assetReaderCallbackBlocks;
    }
    for (const ReadingCallback &callback : waiting)
        if (callback)
            callback(progress, {});
}

void VKTAudioWaveformGenerator::finish(const ReadingCallback &progressCallback)
{
    QList<ReadingCallback> waiting;
    {
        std::lock_guard lock(m_stateMutex);
        m_isReadingAsset = false;
        m_didFinishReadingAsset = true;
        waiting.swap(m_assetReaderCallbackBlocks);
    }
    if (progressCallback)
        progressCallback(1.0, {});
    for (const ReadingCallback &callback : waiting)
        if (callback)
            callback(1.0, {});
}

void VKTAudioWaveformGenerator::readSampleDataAsynchronouslyWithSamplesPerSecond(
    double samplesPerSecond, const ReadingCallback &progressCallback)
{
    TAVREL_LOG(lcMedia, Debug) << "progressCallback" << &progressCallback;
    const std::optional<Platform::MediaTrack> track = audioTrack();
    if (!track) {
        {
            std::lock_guard lock(m_stateMutex);
            m_isReadingAsset = false;
        }
        if (progressCallback)
            progressCallback(1.0, {});
        return;
    }
    enum class Join { Finished, Joined, Start } join = Join::Start;
    double current = 0;
    {
        std::lock_guard lock(m_stateMutex);
        if (m_didFinishReadingAsset) {
            m_isReadingAsset = false;
            join = Join::Finished;
        } else if (m_isReadingAsset) {
            m_assetReaderCallbackBlocks.append(progressCallback);
            current = m_progress.load();
            join = Join::Joined;
        } else {
            // Claimed under the lock, so that two first requests start one pass.
            m_isReadingAsset = true;
        }
    }
    if (join != Join::Start) {
        if (progressCallback)
            progressCallback(join == Join::Finished ? 1.0 : current, {});
        return;
    }
    m_progress.store(0);

    PassSettings settings;
    settings.channelCount = std::min(track->channelCount, 2);
    settings.sampleRate = track->sampleRate;
    settings.intervalsPerSecond = qint64(std::round(samplesPerSecond));
    if (settings.channelCount > 0)
        m_channelCount.store(quint32(settings.channelCount));
    TAVREL_LOG(lcMedia, Debug).nospace()
        << "channels:" << settings.channelCount << ", bytes/packet: " << 2 * settings.channelCount
        << ", sampleRate: " << settings.sampleRate << ", samplesPerPixel: "
        << (settings.intervalsPerSecond > 0
                ? double(settings.sampleRate) / double(settings.intervalsPerSecond)
                : 0.0);

    const Platform::MediaTimeRange range = audioTrackTimeRange();
    const qint64 expectedLength
        = peakTableLength(range, settings.sampleRate, samplesPerSecond, settings.channelCount);
    if (expectedLength <= 0) {
        TAVREL_LOG(lcMedia, Info) << "invalid time";
        setSampleData({});
        finish(progressCallback);
        return;
    }

    TAVREL_LOG(lcMedia, Debug) << "looking for waveform data";
    if (m_cacheURL.isLocalFile()) {
        QFile file(m_cacheURL.toLocalFile());
        if (file.exists()) {
            std::optional<QByteArray> table;
            qint16 largest = m_normalizeMax.load();
            if (file.size() == expectedLength && file.open(QIODevice::ReadOnly))
                table = peakTableFromCacheData(file.read(expectedLength), expectedLength,
                                               settings.channelCount, &largest);
            if (table) {
                TAVREL_LOG(lcMedia, Debug) << "it's all there";
                setSampleData(*table);
                m_normalizeMax.store(largest);
                m_sampleCount.store(quint64(table->size() / 2 / settings.channelCount));
                m_progress.store(1.0);
                TAVREL_LOG(lcMedia, Debug).nospace()
                    << "SampleCount: " << m_sampleCount.load()
                    << ", seconds: " << double(m_sampleCount.load()) / samplesPerSecond;
                finish(progressCallback);
                return;
            }
            TAVREL_LOG(lcMedia, Info)
                << "ignoring waveform cache file of" << file.size() << "bytes (expected"
                << expectedLength << ") at" << m_cacheURL.toLocalFile();
        }
    }
    TAVREL_LOG(lcMedia, Debug) << "done looking";
    decode(*track, settings, progressCallback);
}

void VKTAudioWaveformGenerator::decode(const Platform::MediaTrack &track,
                                       const PassSettings &settings,
                                       const ReadingCallback &progressCallback)
{
    Q_UNUSED(track);
    const Platform::MediaTimeRange range = audioTrackTimeRange();
    const double perSecond = double(settings.intervalsPerSecond);
    const qint64 tableLength
        = peakTableLength(range, settings.sampleRate, perSecond, settings.channelCount);
    const quint64 startFrame = quint64(std::trunc(range.start().seconds() * settings.sampleRate));
    const quint64 endFrame = quint64(std::floor(range.end().seconds() * settings.sampleRate));
    TAVREL_LOG(lcMedia, Debug).nospace()
        << "startTime: " << range.start().seconds() << " secs, startSample: " << startFrame
        << ", endTime: " << range.end().seconds() << " secs, endSample: " << endFrame;

    // The table grows as the audio is decoded and never beyond the length the track states. The
    // room set aside before is at most eleven hours of stereo and is not written, so a header
    // that states days costs nothing before its audio is there.
    QByteArray table;
    table.reserve(qsizetype(std::min(tableLength, waveformLargestReserve)));
    m_publishedBytes.store(0);
    quint64 consumed = 0;
    qint16 peak1 = 0;
    qint16 peak2 = 0;
    // The interval being filled and the first frame (from startFrame) of the next one.
    qint64 interval = 0;
    const auto intervalStart = [&](qint64 k) {
        return qint64(__int128(k) * settings.sampleRate / settings.intervalsPerSecond);
    };
    const bool slowTrack = settings.sampleRate < settings.intervalsPerSecond;
    // The decoder hands out the track from its first frame, which stands at startFrame: the
    // intervals before it are silence.
    consumed = startFrame;
    const auto appendSilence = [&] {
        for (int channel = 0; channel < std::min(settings.channelCount, 2); ++channel) {
            if (table.size() >= tableLength)
                return;
            table.append(2, '\0');
        }
    };
    while (slowTrack ? intervalStart(interval) < qint64(startFrame)
                     : intervalStart(interval + 1) <= qint64(startFrame)) {
        if (table.size() >= tableLength)
            break;
        appendSilence();
        ++interval;
    }
    qint64 nextBoundary = intervalStart(interval + 1);
    quint64 chunks = 0;
    int channels = settings.channelCount;
    const auto append = [&](qint16 value) {
        if (table.size() >= tableLength)
            return;
        uchar bytes[2];
        qToLittleEndian<qint16>(value, bytes);
        table.append(reinterpret_cast<const char *>(bytes), 2);
        if (value > m_normalizeMax.load())
            m_normalizeMax.store(value);
    };
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPublished;
    bool publishedOnce = false;
    qsizetype publishedSize = 0;

    Platform::MediaAsset::AudioReadRequest request;
    request.layout = Platform::AudioSampleLayout::InterleavedInt16;
    request.sampleRate = settings.sampleRate;
    request.framesPerChunk = 8192;
    request.cancel = &m_cancel;
    const Platform::MediaReadStatus status = m_asset->readAudio(
        request,
        [&](const void *data, qint64 frames) {
            ++chunks;
            const auto *samples = static_cast<const qint16 *>(data);
            const qint64 usable = qint64(std::min<quint64>(quint64(frames), endFrame - consumed));
            qint64 frame = 0;
            while (frame < usable) {
                const qint64 relative = qint64(consumed + quint64(frame));
                if (slowTrack) {
                    // Every interval that starts in this frame takes its value.
                    while (intervalStart(interval) == relative) {
                        append(std::max<qint16>(samples[0], 0));
                        if (channels == 2)
                            append(std::max<qint16>(samples[1], 0));
                        ++interval;
                    }
                    ++frame;
                    samples += channels;
                    continue;
                }
                // The frames of this buffer up to the end of the interval, in one tight run.
                const qint64 span = std::min(usable - frame, nextBoundary - relative);
                const std::pair<qint16, qint16> peaks
                    = waveformPeaks(samples, span * channels, channels);
                peak1 = std::max(peak1, peaks.first);
                if (channels == 2)
                    peak2 = std::max(peak2, peaks.second);
                samples += span * channels;
                frame += span;
                // The run ends its interval when the next one starts after it.
                if (relative + span == nextBoundary) {
                    append(peak1);
                    if (channels == 2)
                        append(peak2);
                    peak1 = peak2 = 0;
                    ++interval;
                    nextBoundary = intervalStart(interval + 1);
                }
            }
            consumed += quint64(usable);
            m_progress.store(endFrame ? double(consumed) / double(endFrame) : 1.0);
            // Partial reports stay below 1.0: only the end of the pass reports completion. The
            // first comes with the first audio, later ones by time and growth.
            if (consumed >= endFrame)
                return true;
            const Clock::time_point now = Clock::now();
            const bool due = !publishedOnce
                || (now - lastPublished >= waveformPublishInterval
                    && table.size() - publishedSize
                        >= std::max<qsizetype>(2, publishedSize / waveformPublishGrowthDivisor));
            if (due) {
                publishedOnce = true;
                lastPublished = now;
                publishedSize = table.size();
                m_publishedBytes.fetch_add(quint64(table.size()));
                setSampleData(QByteArray(table.constData(), table.size()));
                reportProgress(progressCallback, m_progress.load());
            }
            return true;
        },
        &channels);
    TAVREL_LOG(lcMedia, Debug) << "reader status:" << int(status) << "numSampleBufs:" << chunks
                               << "sampledata.length =" << table.size();

    const QString description = waveformAssetDescription(*m_asset);
    switch (status) {
    case Platform::MediaReadStatus::Completed:
        // The intervals the audio did not complete (the last, partial one) hold 0.
        if (table.size() < tableLength)
            table.append(QByteArray(tableLength - table.size(), '\0'));
        setSampleData(table);
        TAVREL_LOG(lcMedia, Debug).nospace()
            << "complete, last sample: " << consumed << ", bytesPerSample: " << 2 * channels
            << ", sampleRate: " << settings.sampleRate << ", channels: " << channels
            << ", seconds: " << double(consumed) / settings.sampleRate;
        if (m_cacheURL.isLocalFile()) {
            const QString path = m_cacheURL.toLocalFile();
            QSaveFile file(path);
            const bool written = QDir().mkpath(QFileInfo(path).absolutePath())
                && file.open(QIODevice::WriteOnly) && file.write(table) == table.size()
                && file.commit();
            if (!written)
                TAVREL_LOG(lcMedia, Warning).noquote()
                    << "Unable to write cache file:" << path << file.errorString();
        }
        break;
    case Platform::MediaReadStatus::Cancelled:
        setSampleData(table);
        TAVREL_LOG(lcMedia, Info) << "WaveformGenerator AVAssetReader reading cancelled";
        break;
    case Platform::MediaReadStatus::TimedOut:
        // A read that did not finish in time leaves no table rather than a part of one.
        setSampleData({});
        TAVREL_LOG(lcMedia, Info) << "WaveformGenerator AVAssetReader did not complete";
        break;
    case Platform::MediaReadStatus::Failed:
        // Damaged or truncated media, unknown codecs and files that state a length they do not
        // hold leave no table: a part of one would be taken for the whole.
        setSampleData({});
        TAVREL_LOG(lcMedia, Info).noquote()
            << "WaveformGenerator AVAssetReader failed after reading a bit on" << description;
        break;
    }
    const QByteArray finalTable = sampleData();
    m_sampleCount.store(channels > 0 ? quint64(finalTable.size() / 2 / channels) : 0);
    TAVREL_LOG(lcMedia, Debug).nospace()
        << "sampleDataLength: " << finalTable.size() << " SampleCount: " << m_sampleCount.load()
        << ", expected sampleCount: " << channels * range.end().seconds() * SamplesPerSecond;
    finish(progressCallback);
}
