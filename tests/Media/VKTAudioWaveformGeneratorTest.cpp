// The waveform generator's peak table on tones the test writes: the table's layout (mono and
// stereo, negative-only intervals, full scale, a last partial interval, a track shorter than an
// interval), the cache file (taken when it fits, rebuilt when its size or values are wrong),
// requests that join a running pass or come after it, the one generator per file, and the files
// that give no table. The cache reader's own rules are a table of byte strings.
#include "Media/VKTAudioWaveformGenerator.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace {

using namespace Qt::StringLiterals;

QByteArray tableOf(const QList<qint16> &values)
{
    QByteArray bytes(values.size() * 2, '\0');
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian<qint16>(values[i], reinterpret_cast<uchar *>(bytes.data()) + 2 * i);
    return bytes;
}

QList<qint16> valuesOf(const QByteArray &table)
{
    QList<qint16> values;
    for (qsizetype i = 0; i + 1 < table.size(); i += 2)
        values.append(
            qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(table.constData()) + i));
    return values;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WaveformGeneratorTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QUrl cacheURL(const QString &name) const
    {
        return QUrl::fromLocalFile(
            m_folder.filePath(u"Caches/"_s + name + u"-waveformData3.dat"_s));
    }
    QString writeTone(const QString &name, TavrelTest::AudioTrackSpec spec)
    {
        EXPECT_EQ(TavrelTest::writeMediaFile(path(name), {}, { spec }), QString());
        return path(name);
    }
    std::shared_ptr<VKTAudioWaveformGenerator> generatorFor(const QString &file, const QUrl &cache)
    {
        return std::make_shared<VKTAudioWaveformGenerator>(
            std::make_shared<Platform::MediaAsset>(QUrl::fromLocalFile(file)), cache);
    }
    static QList<double> readAll(VKTAudioWaveformGenerator &generator)
    {
        QList<double> reports;
        generator.readSampleDataAsynchronouslyWithSamplesPerSecond(
            100, [&](double progress, const Platform::Error &error) {
                EXPECT_TRUE(error.isNull());
                reports.append(progress);
            });
        return reports;
    }

    QTemporaryDir m_folder;
};

struct TableCase
{
    const char *name;
    int sampleRate;
    int channels;
    double seconds;
    std::function<qint16(qint64, int)> sample;
    qsizetype expectedBytes;
    std::function<void(const QList<qint16> &values, qint16 normalizeMax)> check;
};

class WaveformTableTest : public WaveformGeneratorTest,
                          public ::testing::WithParamInterface<TableCase>
{
};

TEST_P(WaveformTableTest, DecodedTableAndItsCacheFile)
{
    const TableCase &table = GetParam();
    TavrelTest::AudioTrackSpec spec;
    spec.sampleRate = table.sampleRate;
    spec.channels = table.channels;
    spec.seconds = table.seconds;
    spec.sample = table.sample;
    const QString file = writeTone(u"tone.wav"_s, spec);
    auto generator = generatorFor(file, cacheURL(u"ABC"_s));
    EXPECT_EQ(readAll(*generator).constLast(), 1.0);
    EXPECT_TRUE(generator->didFinishReadingAsset());
    EXPECT_FALSE(generator->isReadingAsset());
    const QByteArray data = generator->sampleData();
    ASSERT_EQ(data.size(), table.expectedBytes);
    EXPECT_EQ(generator->channelCount(), quint32(table.channels));
    EXPECT_EQ(generator->sampleCount(), quint64(data.size() / 2 / table.channels));
    table.check(valuesOf(data), generator->normalizeMax());
    EXPECT_EQ(fileBytes(cacheURL(u"ABC"_s).toLocalFile()), data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveformTableTest,
    ::testing::Values(
        TableCase { "MonoToneWithPartialLastInterval",
                    44100,
                    1,
                    1.005,
                    {},
                    202,
                    [](const QList<qint16> &values, qint16 largest) {
                        for (qsizetype i = 0; i < 100; ++i)
                            EXPECT_NEAR(values[i], 16383, 200) << i;
                        EXPECT_EQ(values[100], 0); // the partial interval is not stored
                        EXPECT_NEAR(largest, 16383, 200);
                    } },
        TableCase { "StereoInterleaved", 48000, 2, 1.0,
                    [](qint64, int channel) { return qint16(channel == 0 ? 1000 : 2000); }, 400,
                    [](const QList<qint16> &values, qint16 largest) {
                        for (qsizetype i = 0; i < values.size(); i += 2) {
                            EXPECT_EQ(values[i], 1000) << i;
                            EXPECT_EQ(values[i + 1], 2000) << i;
                        }
                        EXPECT_EQ(largest, 2000);
                    } },
        TableCase { "NegativeOnlyStoresZero", 44100, 1, 0.5,
                    [](qint64, int) { return qint16(-1000); }, 100,
                    [](const QList<qint16> &values, qint16 largest) {
                        EXPECT_EQ(values, QList<qint16>(50, 0));
                        EXPECT_EQ(largest, 0);
                    } },
        TableCase { "FullScaleSetsNormalizeMax", 44100, 1, 0.5,
                    [](qint64 frame, int) { return qint16(frame % 2 ? 32767 : -32768); }, 100,
                    [](const QList<qint16> &values, qint16 largest) {
                        EXPECT_EQ(values, QList<qint16>(50, 32767));
                        EXPECT_EQ(largest, 32767);
                    } },
        // A track slower than the intervals: each interval takes the frame it starts in, so none
        // stays empty (frame f holds f × 100; interval k starts in frame floor(k × 8 ÷ 100)).
        TableCase { "SlowTrackFillsEveryInterval", 8, 1, 2.0,
                    [](qint64 frame, int) { return qint16(frame * 100); }, 400,
                    [](const QList<qint16> &values, qint16 largest) {
                        for (qsizetype k = 0; k < values.size(); ++k)
                            EXPECT_EQ(values[k], qint16(k * 8 / 100 * 100)) << k;
                        EXPECT_EQ(largest, 1500);
                    } },
        TableCase {
            "ShorterThanOneInterval", 44100, 1, 0.004, [](qint64, int) { return qint16(5000); }, 2,
            [](const QList<qint16> &values, qint16) { EXPECT_EQ(values, QList<qint16> { 0 }); } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WaveformGeneratorTest, CacheFileOfTheRightSize_IsTakenWithoutDecoding)
{
    const QString file = writeTone(u"tone.wav"_s, {});
    const QByteArray stored = tableOf(QList<qint16>(100, 7));
    QDir().mkpath(path(u"Caches"_s));
    QFile cache(cacheURL(u"ABC"_s).toLocalFile());
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(stored);
    cache.close();
    auto generator = generatorFor(file, cacheURL(u"ABC"_s));
    EXPECT_EQ(readAll(*generator), QList<double> { 1.0 });
    EXPECT_EQ(generator->sampleData(), stored);
    EXPECT_EQ(generator->normalizeMax(), 7);
    EXPECT_EQ(generator->sampleCount(), 100u);
}

struct BadCacheCase
{
    const char *name;
    QByteArray bytes;
};

class WaveformBadCacheTest : public WaveformGeneratorTest,
                             public ::testing::WithParamInterface<BadCacheCase>
{
};

TEST_P(WaveformBadCacheTest, IsIgnoredAndRebuilt)
{
    const QString file = writeTone(u"tone.wav"_s, {});
    QDir().mkpath(path(u"Caches"_s));
    QFile cache(cacheURL(u"ABC"_s).toLocalFile());
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(GetParam().bytes);
    cache.close();
    auto generator = generatorFor(file, cacheURL(u"ABC"_s));
    EXPECT_EQ(readAll(*generator).constLast(), 1.0);
    const QByteArray data = generator->sampleData();
    ASSERT_EQ(data.size(), 200);
    EXPECT_NEAR(valuesOf(data)[10], 16383, 200);
    EXPECT_EQ(fileBytes(cacheURL(u"ABC"_s).toLocalFile()), data);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveformBadCacheTest,
                         ::testing::Values(BadCacheCase { "Empty", {} },
                                           BadCacheCase { "Short", tableOf(QList<qint16>(10, 7)) },
                                           BadCacheCase { "Long", tableOf(QList<qint16>(101, 7)) },
                                           BadCacheCase { "OddLength", QByteArray(201, '\x01') },
                                           BadCacheCase { "SevenBytes", QByteArray(7, '\x01') },
                                           BadCacheCase { "NegativeValues",
                                                          QByteArray(200, '\xff') }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WaveformGeneratorTest, RequestsDuringAPass_JoinItAndGetTheFinalReport)
{
    TavrelTest::AudioTrackSpec spec;
    spec.seconds = 12; // more than 50 chunks of decoded audio: partial reports come
    const QString file = writeTone(u"long.wav"_s, spec);
    auto generator = generatorFor(file, cacheURL(u"LONG"_s));
    QList<double> first;
    QList<double> joined;
    generator->readSampleDataAsynchronouslyWithSamplesPerSecond(
        100, [&](double progress, const Platform::Error &) {
            first.append(progress);
            if (first.size() == 1) {
                ASSERT_LT(progress, 1.0);
                generator->readSampleDataAsynchronouslyWithSamplesPerSecond(
                    100, [&](double p, const Platform::Error &) { joined.append(p); });
            }
        });
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(first.constLast(), 1.0);
    ASSERT_GE(joined.size(), 2);
    EXPECT_EQ(joined.constFirst(), first.constFirst()); // the current progress at once
    EXPECT_EQ(joined.constLast(), 1.0);
    EXPECT_EQ(joined.count(1.0), 1);
    EXPECT_EQ(readAll(*generator), QList<double> { 1.0 });
}

TEST_F(WaveformGeneratorTest, CancelledPass_EndsWithTheFinalReportAndNoCacheFile)
{
    TavrelTest::AudioTrackSpec spec;
    spec.seconds = 12;
    const QString file = writeTone(u"long.wav"_s, spec);
    auto generator = generatorFor(file, cacheURL(u"LONG"_s));
    QList<double> reports;
    generator->readSampleDataAsynchronouslyWithSamplesPerSecond(
        100, [&](double progress, const Platform::Error &) {
            reports.append(progress);
            generator->cancelReading();
        });
    ASSERT_GE(reports.size(), 2);
    EXPECT_LT(reports.constFirst(), 1.0);
    EXPECT_EQ(reports.constLast(), 1.0);
    EXPECT_TRUE(generator->didFinishReadingAsset());
    EXPECT_FALSE(QFile::exists(cacheURL(u"LONG"_s).toLocalFile()));
}

TEST_F(WaveformGeneratorTest, IdentifiedCallback_GetsItsIdentifierAndGenerator)
{
    const QString file = writeTone(u"tone.wav"_s, {});
    auto generator = generatorFor(file, {});
    const Platform::UUID id = Platform::UUID::createRandom();
    QList<double> reports;
    generator->readSampleDataAsynchronouslyWithProgressCallback(
        [&](const Platform::UUID &callbackID, VKTAudioWaveformGenerator *from, double progress,
            const Platform::Error &) {
            reports.append(progress);
            EXPECT_EQ(callbackID, id);
            EXPECT_EQ(from, generator.get());
        },
        id);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.constLast(), 1.0);
    EXPECT_EQ(reports.count(1.0), 1);
    EXPECT_EQ(generator->sampleData().size(), 200); // no cache URL: decoded, nothing written
}

TEST_F(WaveformGeneratorTest, SameURLWhileHeld_GivesTheSameGeneratorAndKeepsTheFirstCacheURL)
{
    const QUrl url = QUrl::fromLocalFile(path(u"held.wav"_s));
    auto first = VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(url, cacheURL(u"A"_s));
    auto second = VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(url, cacheURL(u"B"_s));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(second->cacheURL(), cacheURL(u"A"_s));
    EXPECT_FALSE(
        VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(QUrl(), cacheURL(u"A"_s)));
}

struct NoTableCase
{
    const char *name;
    std::function<QString(const QString &folder)> make;
    bool logs; // a file without an audio track is no fault
};

class WaveformNoTableTest : public WaveformGeneratorTest,
                            public ::testing::WithParamInterface<NoTableCase>
{
};

TEST_P(WaveformNoTableTest, GivesTheFinalReportAnEmptyTableAndNoCacheFile)
{
    const QString file = GetParam().make(m_folder.path());
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    auto generator = generatorFor(file, cacheURL(u"BAD"_s));
    const QList<double> reports = readAll(*generator);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.constLast(), 1.0); // a partial report may come with the first audio
    EXPECT_EQ(reports.count(1.0), 1);
    EXPECT_TRUE(generator->sampleData().isEmpty());
    EXPECT_FALSE(QFile::exists(cacheURL(u"BAD"_s).toLocalFile()));
    EXPECT_EQ(!sink.lines().isEmpty(), GetParam().logs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveformNoTableTest,
    ::testing::Values(NoTableCase { "CutTone",
                                    [](const QString &folder) -> QString {
                                        TavrelTest::AudioTrackSpec spec;
                                        spec.seconds = 4;
                                        TavrelTest::writeMediaFile(folder + u"/tone.wav"_s, {},
                                                                   { spec });
                                        TavrelTest::writeTruncatedCopy(folder + u"/tone.wav"_s,
                                                                       folder + u"/cut.wav"_s, 0.5);
                                        return folder + u"/cut.wav"_s;
                                    },
                                    true },
                      NoTableCase { "CutMovieThatStatesItsLength",
                                    [](const QString &folder) -> QString {
                                        TavrelTest::AudioTrackSpec spec;
                                        spec.encoder = u"aac"_s;
                                        spec.seconds = 4;
                                        TavrelTest::writeMediaFile(folder + u"/whole.mp4"_s, {},
                                                                   { spec }, true);
                                        TavrelTest::writeTruncatedCopy(folder + u"/whole.mp4"_s,
                                                                       folder + u"/cut.mp4"_s, 0.5);
                                        return folder + u"/cut.mp4"_s;
                                    },
                                    true },
                      NoTableCase { "VideoOnly",
                                    [](const QString &folder) -> QString {
                                        TavrelTest::writeMediaFile(folder + u"/video.mp4"_s,
                                                                   { TavrelTest::VideoTrackSpec() },
                                                                   {});
                                        return folder + u"/video.mp4"_s;
                                    },
                                    false },
                      NoTableCase { "Garbage",
                                    [](const QString &folder) -> QString {
                                        QFile file(folder + u"/garbage.wav"_s);
                                        file.open(QIODevice::WriteOnly);
                                        file.write(QByteArray("RIFF\x10\0\0\0WAVEjunk", 16)
                                                   + QByteArray(500, 'x'));
                                        return file.fileName();
                                    },
                                    true }),
    [](const auto &info) { return std::string(info.param.name); });

struct CacheBytesCase
{
    const char *name;
    QByteArray bytes;
    qint64 expectedLength;
    int channels;
    bool accepted;
    qint16 normalizeMax;
};

class WaveformCacheBytesTest : public ::testing::TestWithParam<CacheBytesCase>
{
};

TEST_P(WaveformCacheBytesTest, ReaderAcceptsOnlyATableOfTheTrack)
{
    const CacheBytesCase &bytes = GetParam();
    qint16 largest = 0;
    const std::optional<QByteArray> table = VKTAudioWaveformGenerator::peakTableFromCacheData(
        bytes.bytes, bytes.expectedLength, bytes.channels, &largest);
    EXPECT_EQ(table.has_value(), bytes.accepted);
    if (table) {
        EXPECT_EQ(*table, bytes.bytes);
        EXPECT_EQ(largest, bytes.normalizeMax);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveformCacheBytesTest,
    ::testing::Values(
        CacheBytesCase { "TwoChannelsTwoIntervals", tableOf({ 3, 9, 4, 2 }), 8, 2, true, 9 },
        CacheBytesCase { "ThirdChannelNotCounted", tableOf({ 3, 1, 99 }), 6, 3, true, 3 },
        CacheBytesCase { "TooShort", tableOf({ 3, 9, 4 }), 8, 2, false, 0 },
        CacheBytesCase { "TooLong", tableOf({ 3, 9, 4, 2, 1 }), 8, 2, false, 0 },
        CacheBytesCase { "Negative", tableOf({ 3, -9, 4, 2 }), 8, 2, false, 0 },
        CacheBytesCase { "OddExpectation", QByteArray(7, '\0'), 7, 1, false, 0 },
        CacheBytesCase { "NoChannels", tableOf({ 1, 2 }), 4, 0, false, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// At 22,050 Hz an interval is 220.5 frames: value k covers the frames from floor(k × 220.5), so
// the table keeps step with the hundredths for the whole file instead of running ahead by one
// value every 441 (after ten minutes the peak at 599.50 s would stand 136 values late). The pass
// publishes its partial tables by time and growth, not every few chunks.
TEST_F(WaveformGeneratorTest, RateThatIsNoMultipleOf100_KeepsTheHundredthsInStep)
{
    constexpr qint64 peakFrame = 13218975; // 599.50 s × 22,050
    TavrelTest::AudioTrackSpec spec;
    spec.sampleRate = 22050;
    spec.seconds = 600;
    spec.sample = [](qint64 frame, int) { return qint16(frame == peakFrame ? 32767 : 0); };
    const QString file = writeTone(u"ten-minutes.wav"_s, spec);
    // A cache file of the earlier layout (intervals of 220 frames: 60,137 values) is not taken
    // for the table of this one; the file is decoded again and the cache rewritten.
    QDir().mkpath(path(u"Caches"_s));
    QFile old(cacheURL(u"TEN"_s).toLocalFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(tableOf(QList<qint16>(60137, 7)));
    old.close();
    auto generator = generatorFor(file, cacheURL(u"TEN"_s));
    QElapsedTimer clock;
    clock.start();
    const QList<double> reports = readAll(*generator);
    const double elapsed = clock.elapsed() / 1000.0;
    const QList<qint16> values = valuesOf(generator->sampleData());
    ASSERT_EQ(values.size(), 60000);
    EXPECT_EQ(values[59950], 32767);
    EXPECT_EQ(values.count(0), 59999);
    EXPECT_EQ(generator->normalizeMax(), 32767);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.constLast(), 1.0);
    EXPECT_LE(reports.size() - 1, 2 + int(elapsed * 4)) << "partial reports at most 4 a second";
    // 1,615 chunks of 8,192 frames: publishing every 50 of them copied the whole table 32 times.
    EXPECT_LE(generator->publishedBytes(), quint64(2 * 120000));

    EXPECT_EQ(fileBytes(cacheURL(u"TEN"_s).toLocalFile()), generator->sampleData());
    // The cache file of the new layout is taken as it is.
    auto again = generatorFor(file, cacheURL(u"TEN"_s));
    EXPECT_EQ(readAll(*again), QList<double> { 1.0 });
    EXPECT_EQ(again->sampleData(), generator->sampleData());
}

// A file whose header states six days but that holds one second: the table grows with the
// decoded audio, so the read fails (the file is cut) without the 100 MB a table of the stated
// length takes.
TEST_F(WaveformGeneratorTest, HeaderThatStatesDays_CostsNoTableOfThatLength)
{
    TavrelTest::AudioTrackSpec spec;
    spec.encoder = u"aac"_s;
    spec.sampleRate = 8000;
    const QString file = path(u"days.mp4"_s);
    ASSERT_EQ(TavrelTest::writeMediaFile(file, {}, { spec }, true), QString());
    ASSERT_TRUE(TavrelTest::stretchStatedLength(file, 6 * 86400.0));
    auto generator = generatorFor(file, cacheURL(u"DAYS"_s));
    ASSERT_TRUE(generator->audioTrack());
    ASSERT_GT(generator->audioTrackTimeRange().duration().seconds(), 5 * 86400.0)
        << "the fixture states days";

    // Resident memory and its peak, which is reset before the read (Linux: clear_refs 5).
    const auto statusKilobytes = [](const QByteArray &key) {
        QFile status(u"/proc/self/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
        return qint64(-1);
    };
    QFile clear(u"/proc/self/clear_refs"_s);
    const bool canReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 before = statusKilobytes("VmRSS:");
    const QList<double> reports = readAll(*generator);
    EXPECT_EQ(reports.constLast(), 1.0);
    EXPECT_TRUE(generator->sampleData().isEmpty()) << "a cut file leaves no table";
    EXPECT_FALSE(QFile::exists(cacheURL(u"DAYS"_s).toLocalFile()));
    if (canReset && before > 0) {
        EXPECT_LT(statusKilobytes("VmHWM:") - before, 40 * 1024) << "kilobytes at the peak";
    }
}

TEST(WaveformTableLengthTest, FollowsTheTrackRangeAndRefusesUnusableOnes)
{
    using Platform::MediaTime;
    using Platform::MediaTimeRange;
    const MediaTimeRange second(MediaTime::zero(), MediaTime::make(1, 1));
    const MediaTimeRange twoHours(MediaTime::zero(), MediaTime::make(7200, 1));
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(second, 44100, 100, 1), 200);
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(second, 48000, 100, 2), 400);
    // Rates that are no multiple of 100 still give 100 values a second: 2 hours are 720,000.
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(twoHours, 22050, 100, 1), 1440000);
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(twoHours, 11025, 100, 2), 2880000);
    // The last interval counts when it starts within the range: 1.005 s at 22,050 Hz is 22,160
    // frames, 100.5 intervals.
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(
                  MediaTimeRange(MediaTime::zero(), MediaTime::make(1005, 1000)), 22050, 100, 1),
              202);
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(second, 44100, 0, 1), 0);
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(MediaTimeRange::zero(), 44100, 100, 1), 0);
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(
                  MediaTimeRange(MediaTime::zero(), MediaTime::positiveInfinity()), 44100, 100, 1),
              0);
    // A track that claims years gives no table rather than an allocation of that size.
    EXPECT_EQ(
        VKTAudioWaveformGenerator::peakTableLength(
            MediaTimeRange(MediaTime::zero(), MediaTime::make(qint64(1) << 40, 1)), 44100, 100, 2),
        0);
    // A track slower than the intervals: every interval starts within one of its frames.
    EXPECT_EQ(VKTAudioWaveformGenerator::peakTableLength(second, 8, 100, 1), 200);
}

// Times count from the timestamps' zero, as the player counts them (its first picture of a file
// whose timestamps start at 1 s comes at 1 s): an MP3's track starts after its encoder delay
// (1,105 frames, which the decoder drops as the header tells), and its waveform
// shows a burst at the time the player plays it, the delay later than in the source.
TEST_F(WaveformGeneratorTest, EncoderDelayOfAnMP3_StartsTheTrackAndItsWaveformLater)
{
    if (!TavrelTest::hasMediaEncoder(u"libmp3lame"_s))
        GTEST_SKIP() << "no MP3 encoder";
    for (const int rate : { 44100, 22050 }) {
        SCOPED_TRACE(rate);
        TavrelTest::AudioTrackSpec spec;
        spec.encoder = u"libmp3lame"_s;
        spec.sampleRate = rate;
        spec.seconds = 2.0;
        // 5 ms of a full-scale 1 kHz tone from 0.50 s, silence elsewhere.
        spec.sample = [rate](qint64 frame, int) {
            const double t = double(frame) / rate;
            return qint16(t >= 0.5 && t < 0.505 ? 30000 * std::sin(2 * M_PI * 1000 * t) : 0);
        };
        const QString file = writeTone(u"burst-%1.mp3"_s.arg(rate), spec);
        auto generator = generatorFor(file, cacheURL(u"BURST%1"_s.arg(rate)));
        const std::optional<Platform::MediaTrack> track = generator->audioTrack();
        ASSERT_TRUE(track);
        const double start = track->timeRange.start().seconds();
        EXPECT_NEAR(start, 1105.0 / rate, 1e-6);
        readAll(*generator);
        const QList<qint16> values = valuesOf(generator->sampleData());
        EXPECT_EQ(values.size(),
                  VKTAudioWaveformGenerator::peakTableLength(track->timeRange, rate, 100, 1) / 2);
        ASSERT_GE(values.size(), 200);
        EXPECT_EQ(values.first(), 0);
        const auto loudest = std::max_element(values.begin(), values.end());
        EXPECT_EQ(loudest - values.begin(), qsizetype(std::floor((0.5 + start) * 100)));
    }
}

} // namespace
