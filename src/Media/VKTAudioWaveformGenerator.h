#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Media/MediaAsset.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/*!
    \brief The peak table of the first audio track of a media file, kept in a cache file, and
    the waveform outlines and images drawn from it.

    The table holds one signed 16-bit little-endian value per channel and interval (100 intervals
    a second), channels interleaved, each the largest sample of its interval (never below 0). The
    cache file is that table and nothing else; its name (given by the caller, from the content's
    hash) carries the format generation "waveformData3". A cache file whose length is not the
    one the track gives, or that holds a negative value, is ignored and rebuilt.

    One generator exists per media file at a time (cachedWaveformGeneratorForURL); reading runs
    on the thread that asks and calls back there. Requests that arrive while a pass runs join it.
    Every request gets its final report: a pass that cannot start, fails, is cancelled or times
    out still ends with progress 1.0 (a failed or timed-out pass with an empty table). Tracks with
    more than two channels are read mixed down to two.
    Thread: any; the reading flags and waiting callbacks are kept under one lock.
*/
class VKTAudioWaveformGenerator : public std::enable_shared_from_this<VKTAudioWaveformGenerator>
{
public:
    // progress (0 to 1), error (always none).
    using ReadingCallback = std::function<void(double progress, const Platform::Error &error)>;
    using IdentifiedReadingCallback
        = std::function<void(const Platform::UUID &callbackID, VKTAudioWaveformGenerator *generator,
                             double progress, const Platform::Error &error)>;
    // The generator (null when gone), range, size, image (null until reading is complete),
    // progress, error (always none).
    using ImageCallback
        = std::function<void(const std::shared_ptr<VKTAudioWaveformGenerator> &generator,
                             const Platform::MediaTimeRange &range, const Platform::Size &size,
                             const QImage &image, double progress, const Platform::Error &error)>;

    static constexpr double SamplesPerSecond = 100.0;

    // The generator of the file at \a url while someone holds it, else a new one on the shared
    // asset of the file (VKTAVURLAssetCache) with \a cacheURL. Null for an empty URL.
    static std::shared_ptr<VKTAudioWaveformGenerator>
    cachedWaveformGeneratorForURL(const QUrl &url, const QUrl &cacheURL);

    VKTAudioWaveformGenerator(std::shared_ptr<Platform::MediaAsset> asset, const QUrl &cacheURL);
    ~VKTAudioWaveformGenerator();

    // Makes the peak table available (from the cache file or by decoding) and reports progress.
    void readSampleDataAsynchronouslyWithSamplesPerSecond(double samplesPerSecond,
                                                          const ReadingCallback &progressCallback);
    // The same at 100 samples per second; every report goes to \a callback with \a callbackID.
    void readSampleDataAsynchronouslyWithProgressCallback(const IdentifiedReadingCallback &callback,
                                                          const Platform::UUID &callbackID);
    // Ends a running pass at its next chunk; the pass then reports 1.0 with what it read.
    void cancelReading() { m_cancel.store(true); }

    std::optional<Platform::MediaTrack> audioTrack();
    Platform::MediaTimeRange audioTrackTimeRange();

    const std::shared_ptr<Platform::MediaAsset> &asset() const { return m_asset; }
    const QUrl &cacheURL() const { return m_cacheURL; }
    QByteArray sampleData() const;
    void setSampleData(const QByteArray &sampleData);
    qint16 normalizeMax() const { return m_normalizeMax.load(); }
    void setNormalizeMax(qint16 value) { m_normalizeMax.store(value); }
    double progress() const { return m_progress.load(); }
    void setProgress(double value) { m_progress.store(value); }
    quint64 sampleCount() const { return m_sampleCount.load(); }
    // All bits set until the track's format has been read.
    quint32 channelCount() const { return m_channelCount.load(); }
    bool didFinishReadingAsset() const;
    bool isReadingAsset() const;
    bool fileHasNoAudioTrack() const { return m_fileHasNoAudioTrack.load(); }

    // The byte length of the table of \a range read at \a sampleRate frames a second, with
    // \a samplesPerSecond intervals a second and \a channelCount channels: two bytes per channel
    // for every interval that starts before the range's end. Value k covers the frames from
    // floor(k × rate ÷ samplesPerSecond) up to the first of interval k + 1, counted from the
    // medium's zero (the intervals before the range's start are silence); a track slower than
    // the intervals gives each interval the frame it starts in. 0 when the range cannot have a
    // table.
    static qint64 peakTableLength(const Platform::MediaTimeRange &range, int sampleRate,
                                  double samplesPerSecond, int channelCount);
    // Bytes copied into published partial tables by the last decoding pass.
    quint64 publishedBytes() const { return m_publishedBytes.load(); }
    // The table held in the bytes of a cache file, when they are one: exactly \a expectedLength
    // bytes (even, positive) and no value below 0. \a normalizeMax is raised to the largest value
    // of the first two channels.
    static std::optional<QByteArray> peakTableFromCacheData(const QByteArray &data,
                                                            qint64 expectedLength, int channelCount,
                                                            qint16 *normalizeMax);

    // The outline of \a range in the proportions of \a rect (its origin is not used).
    QPainterPath newPathForRect(const QRectF &rect, bool joinStereo,
                                const Platform::MediaTimeRange &range) const;
    // The waveform image of \a range drawn from the table present now; a null image for a range
    // that starts at or after the end of the audio track, or for a size that cannot be drawn.
    QImage generateImageForRange(const Platform::MediaTimeRange &range, const Platform::Size &size,
                                 bool vertical, bool flipped, const QColor &zeroColor,
                                 const QColor &peakColor, const QColor &darkBackgroundColor,
                                 const std::optional<QColor> &lightBackgroundColor,
                                 bool joinStereo) const;
    // Reads on the global queue and reports each step; the image comes with the final one.
    void generateImageAsynchronouslyForRange(
        const Platform::MediaTimeRange &range, const Platform::Size &size, bool vertical,
        bool flipped, const QColor &zeroColor, const QColor &peakColor,
        const QColor &darkBackgroundColor, const std::optional<QColor> &lightBackgroundColor,
        bool joinStereo, const ImageCallback &progressCallbackBlock);

private:
    struct PassSettings
    {
        int sampleRate = 0; // frames a second as read
        qint64 intervalsPerSecond = 0;
        int channelCount = 0;
    };
    void decode(const Platform::MediaTrack &track, const PassSettings &settings,
                const ReadingCallback &progressCallback);
    void finish(const ReadingCallback &progressCallback);
    void reportProgress(const ReadingCallback &progressCallback, double progress);

    std::shared_ptr<Platform::MediaAsset> m_asset;
    QUrl m_cacheURL;

    mutable std::mutex m_stateMutex; // flags, waiting callbacks, track
    bool m_didFinishReadingAsset = false;
    bool m_isReadingAsset = false;
    QList<ReadingCallback> m_assetReaderCallbackBlocks;
    std::optional<Platform::MediaTrack> m_audioTrack;
    Platform::MediaTimeRange m_audioTrackTimeRange;

    std::atomic_bool m_fileHasNoAudioTrack = false;
    std::atomic<quint64> m_sampleCount = 0;
    std::atomic<quint32> m_channelCount = 0xffffffffu;
    std::atomic<qint16> m_normalizeMax = 0;
    std::atomic<double> m_progress = 0;
    std::atomic_bool m_cancel = false;
    std::atomic<quint64> m_publishedBytes = 0;

    mutable std::mutex m_sampleDataMutex;
    QByteArray m_sampleData;
};
