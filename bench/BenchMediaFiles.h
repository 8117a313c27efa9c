#pragma once

// Large generated media the media benchmarks share: written once into the folder named by
// TAVREL_BENCH_MEDIA_DIR, else a folder in the temporary directory that later runs reuse.

#include "TestSupport/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <functional>

inline QString benchMediaFolder()
{
    const QString named = qEnvironmentVariable("TAVREL_BENCH_MEDIA_DIR");
    const QString folder
        = named.isEmpty() ? QDir::temp().filePath(QStringLiteral("tavrel-media-bench")) : named;
    QDir().mkpath(folder);
    return folder;
}

// The path of \a name in the bench media folder, written by \a write (into a partial file that
// is renamed when complete; answers what failed, empty on success) unless it is there already.
inline QString benchMediaFile(const QString &name,
                              const std::function<QString(const QString &path)> &write)
{
    const QDir folder(benchMediaFolder());
    const QString file = folder.filePath(name);
    if (QFile::exists(file))
        return file;
    const QString partial = folder.filePath(QStringLiteral("writing-") + name);
    const QString failure = write(partial);
    if (!failure.isEmpty() || !QFile::rename(partial, file))
        qFatal("cannot write %s: %s", qPrintable(name), qPrintable(failure));
    return file;
}

// The samples of a 220 Hz tone at \a sampleRate whose loudness swells and ebbs over 60 s on the
// first channel and 45 s on the others.
inline std::function<qint16(qint64 frame, int channel)> benchSwellingTone(int sampleRate)
{
    return [sampleRate](qint64 frame, int channel) {
        const double t = double(frame) / sampleRate;
        const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * t / (channel ? 45.0 : 60.0));
        return qint16(std::lround(20000.0 * swell * std::sin(2 * M_PI * 220.0 * t)));
    };
}

// Two hours of 48 kHz stereo AAC of the swelling tone.
inline TavrelTest::AudioTrackSpec benchTwoHourSound()
{
    TavrelTest::AudioTrackSpec sound;
    sound.encoder = QStringLiteral("aac");
    sound.sampleRate = 48000;
    sound.channels = 2;
    sound.seconds = 7200;
    sound.sample = benchSwellingTone(48000);
    return sound;
}
