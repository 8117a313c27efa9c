// Writes the media files the media editor's run imports (media_path.py), through FFmpeg's
// encoders in this process as the media suites write theirs:
//
//   MediaClipWriter <folder>
//     "interview.mp4": 20 s of 640 × 360 H.264 at 25 frames a second whose colour turns round
//     the hue circle once, with an AAC tone of 440 Hz that swells every second; "recording.mp3":
//     20 s of an MP3 tone at 44.1 kHz, loud in the first half of each second. Prints "wrote
//     <file>" for each and exits 0, or names what failed and exits 1.

#include "TestSupport/MediaFixtures.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: MediaClipWriter <folder>\n");
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    constexpr double seconds = 20;

    TavrelTest::VideoTrackSpec picture;
    picture.encoder = TavrelTest::hasMediaEncoder(u"libx264"_s) ? u"libx264"_s : u"mpeg4"_s;
    picture.width = 640;
    picture.height = 360;
    picture.framesPerSecond = 25;
    picture.seconds = seconds;
    picture.colour = [](int index) { return QColor::fromHsv(index * 360 / 500 % 360, 160, 220); };
    TavrelTest::AudioTrackSpec sound;
    sound.encoder = u"aac"_s;
    sound.sampleRate = 48000;
    sound.seconds = seconds;
    sound.sample = [](qint64 frame, int) {
        const double t = double(frame) / 48000;
        const double swell = 0.25 + 0.75 * std::fabs(std::sin(M_PI * t));
        return qint16(20000 * swell * std::sin(2 * M_PI * 440 * t));
    };
    const QString video = folder.filePath(u"interview.mp4"_s);
    if (const QString failed = TavrelTest::writeMediaFile(video, { picture }, { sound });
        !failed.isEmpty()) {
        std::fprintf(stderr, "writing %s failed: %s\n", qPrintable(video), qPrintable(failed));
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(video));

    TavrelTest::AudioTrackSpec tone;
    tone.encoder = u"libmp3lame"_s;
    tone.sampleRate = 44100;
    tone.seconds = seconds;
    tone.sample = [](qint64 frame, int) {
        const double t = double(frame) / 44100;
        const double level = std::fmod(t, 1.0) < 0.5 ? 24000 : 3000;
        return qint16(level * std::sin(2 * M_PI * 330 * t));
    };
    const QString audio = folder.filePath(u"recording.mp3"_s);
    if (const QString failed = TavrelTest::writeMediaFile(audio, {}, { tone }); !failed.isEmpty()) {
        std::fprintf(stderr, "writing %s failed: %s\n", qPrintable(audio), qPrintable(failed));
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(audio));
    return 0;
}
