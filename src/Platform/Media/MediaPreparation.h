#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Media/MediaAsset.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

namespace Platform {

/*!
    \brief The questions an import asks of an audio or video file before it is stored, and the
    transcoding of a video into MPEG-4, through FFmpeg's libraries (private to PlatformCore).

    The file is outside input: it is opened with the "file" protocol only (a playlist or a
    reference inside it cannot make the reader fetch a network address), every blocking read
    gives up when the cancellation flag is set or the time-out passes, and a damaged, cut or
    hostile file answers false or Failed with an error, never a crash.

    \note Any thread; nothing is shared between calls.
*/
namespace MediaPreparation {

// Whether the file opens with a demuxer and holds at least one audio or video stream for which a
// decoder exists.
bool isPlayable(const QString &path, std::chrono::milliseconds timeout = std::chrono::seconds(30));

enum class SampleTrack { None, Audio, Video };

struct SampleTest
{
    // The track read: the first audio stream, else the first video stream; None when the file
    // has neither (or cannot be opened).
    SampleTrack track = SampleTrack::None;
    // Completed: the samples asked for were decoded, or the track ended after at least one.
    // Failed: the reader failed, or the track ended before its first sample (error set).
    MediaReadStatus status = MediaReadStatus::Failed;
    int samplesRead = 0;
    Error error;
};

/*
    Decodes at most \a samples sample buffers of one track: the first audio track, converted to
    signed 16-bit little-endian interleaved integer samples, else the first video track,
    converted to 32-bit BGRA pixels. The file is never decoded in full.
*/
SampleTest testSamples(const QString &path, int samples = 3,
                       const std::atomic_bool *cancel = nullptr,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

struct ExportRequest
{
    QString sourcePath;
    // Written through a temporary name beside it, renamed into place when complete; never left
    // half written.
    QString outputPath;
    // Called with the fraction done (0 to 1) from the exporting thread, at most once per percent.
    std::function<void(double)> progress;
    // Asked on the exporting thread, between packets and inside blocking reads: true stops the
    // export (it then ends Cancelled and writes nothing).
    std::function<bool()> isCancelled;
    std::chrono::milliseconds timeout = std::chrono::hours(6);
};

/*
    The highest-quality export of the file as an MPEG-4 file: every video stream re-encoded as
    H.264 (libx264, constant quality 18; the display matrix kept), every audio stream copied
    (MPEG-4 must be able to hold its codec; other streams are left out). Completed when the file
    was written; Failed (with \a error) when the source cannot be read, an audio codec cannot be
    kept or no H.264 encoder exists; Cancelled or TimedOut otherwise. Nothing is left at the
    output path unless Completed.
*/
MediaReadStatus exportMPEG4(const ExportRequest &request, Error *error = nullptr);

// Whether an H.264 encoder is available for exportMPEG4().
bool canExportMPEG4();

} // namespace MediaPreparation

} // namespace Platform
