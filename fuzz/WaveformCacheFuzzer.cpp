// Feeds arbitrary bytes, read as a waveform cache file, to the cache reader and then to the
// outline drawn from whatever it accepts: the reader must accept only a table of the length it
// was told, with no negative value, and the outline must stay inside its rectangle's bands for
// any mono table and any time range.
//
// The first four bytes choose the channel count (1 to 3), the expected length (the rest's own
// length, or a length from the input) and the time range; the rest is the file.

#include "Media/VKTAudioWaveformGenerator.h"

#include <QtEndian>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int channels = 1 + data[0] % 3;
    const QByteArray file(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    const qint64 expected = (data[1] & 1) ? file.size() : qint64(data[1]) * 2;
    qint16 largest = 0;
    const std::optional<QByteArray> table
        = VKTAudioWaveformGenerator::peakTableFromCacheData(file, expected, channels, &largest);
    if (!table)
        return 0;
    if (table->size() != expected || expected % 2 != 0 || largest < 0)
        std::abort();
    for (qsizetype i = 0; i < table->size(); i += 2)
        if (qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(table->constData()) + i) < 0)
            std::abort();

    // A generator without an asset draws one channel: the outline only for mono tables, whose
    // normalizeMax covers every value.
    if (channels != 1)
        return 0;
    VKTAudioWaveformGenerator generator(nullptr, QUrl());
    generator.setSampleData(*table);
    generator.setNormalizeMax(largest);
    const double start = (qint8(data[2]) / 16.0);
    const double duration = data[3] / 8.0;
    const Platform::MediaTimeRange range(Platform::MediaTime::makeWithSeconds(start, 10000),
                                         Platform::MediaTime::makeWithSeconds(duration, 10000));
    const QRectF bounds
        = generator.newPathForRect(QRectF(0, 0, 200, 40), true, range).boundingRect();
    if (!std::isfinite(bounds.top()) || bounds.top() < -1 || bounds.bottom() > 41)
        std::abort();
    return 0;
}
