#pragma once

// Media files made by the tests themselves through FFmpeg's encoders: tones, colour fields and
// damaged copies, written into a folder the test owns. Nothing here is a sample of another
// program.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace TavrelTest {

struct AudioTrackSpec
{
    QString encoder = QStringLiteral("pcm_s16le");
    int sampleRate = 44100;
    int channels = 1;
    double seconds = 1.0;
    // The 16-bit sample of \a channel at frame \a frame; a 440 Hz tone at half scale by default.
    std::function<qint16(qint64 frame, int channel)> sample;
};

struct VideoTrackSpec
{
    QString encoder = QStringLiteral("mpeg4");
    // The container's four-character code for the track ("hvc1"); empty: the muxer's choice.
    QString codecTag;
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    double seconds = 2.0;
    // Frames from one key frame to the next; 0 for one a second.
    int keyFrameInterval = 0;
    // Degrees of the display matrix (counter-clockwise, as FFmpeg counts them); 0 for none.
    double rotation = 0;
    // The shape of a stored pixel (width ÷ height); 1 for square pixels.
    int pixelAspectNumerator = 1;
    int pixelAspectDenominator = 1;
    // The colour of frame \a index; the whole frame is one colour.
    std::function<QColor(int index)> colour;
    // Draws frame \a index into \a picture (RGB888, the track's size) instead of the colour.
    std::function<void(int index, QImage &picture)> paint;
};

// Writes a file with the tracks (the container from the extension of \a path: ".wav", ".mp4",
// ".mov", ".mkv"); an empty string on success, else what failed. \a indexFirst puts the index of
// an MP4 file before its media, so that a cut copy still states the whole length.
QString writeMediaFile(const QString &path, const QList<VideoTrackSpec> &videoTracks,
                       const QList<AudioTrackSpec> &audioTracks, bool indexFirst = false);
// Whether FFmpeg has an encoder of that name (libx264, libx265 are optional).
bool hasMediaEncoder(const QString &name);
// Copies the first \a fraction of \a source to \a target.
bool writeTruncatedCopy(const QString &source, const QString &target, double fraction);
// Rewrites the lengths an MP4 file of one track states (movie, track, media, edit list, and the
// time of its last sample) so that it claims \a seconds while it holds what it held: a lying
// header. The stated lengths must fit the boxes' 32-bit fields (at 8,000 Hz up to 6.2 days).
bool stretchStatedLength(const QString &path, double seconds);

} // namespace TavrelTest
