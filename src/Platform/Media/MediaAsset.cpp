#include "Platform/Media/MediaAsset.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Media/FFmpegSupport_p.h"
#include "Platform/PlatformLogging.h"

#include <QFile>
#include <QFileInfo>
#include <QTransform>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <utility>
#include <vector>

namespace Platform {

namespace {

using namespace FFmpegDetail;
using SteadyClock = std::chrono::steady_clock;

// The libraries' own messages go to the debug log of the facility.
void forwardLibraryLog(void *object, int level, const char *format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, arguments, line, sizeof line, &printPrefix);
    TAVREL_LOG(lcPlatformMedia, Debug).noquote() << QString::fromUtf8(line).trimmed();
}

void installLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(forwardLibraryLog); });
}

// Ends a blocking read of the file when the caller cancels or the deadline passes.
struct MediaInterrupt
{
    const std::atomic_bool *cancel = nullptr;
    SteadyClock::time_point deadline;
    bool cancelled = false;
    bool timedOut = false;

    static int check(void *opaque)
    {
        auto *self = static_cast<MediaInterrupt *>(opaque);
        if (self->cancel && self->cancel->load()) {
            self->cancelled = true;
            return 1;
        }
        if (SteadyClock::now() > self->deadline) {
            self->timedOut = true;
            return 1;
        }
        return 0;
    }
};

FormatPointer openMediaFile(const QString &path, MediaInterrupt *interrupt, QString *reason)
{
    installLibraryLog();
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return {};
    context->interrupt_callback.callback = &MediaInterrupt::check;
    context->interrupt_callback.opaque = interrupt;
    openOnlyTheInputFile(context);
    const QByteArray encoded = QFile::encodeName(path);
    int status = avformat_open_input(&context, encoded.constData(), nullptr, nullptr);
    if (status < 0) {
        *reason = libraryErrorText(status);
        return {}; // avformat_open_input frees the context on failure
    }
    FormatPointer format(context);
    status = avformat_find_stream_info(context, nullptr);
    if (status < 0) {
        *reason = libraryErrorText(status);
        return {};
    }
    if (context->nb_streams == 0) {
        *reason = QStringLiteral("no streams");
        return {};
    }
    return format;
}

// time_base units → MediaTime, exactly where the product fits.
MediaTime mediaTimeOf(qint64 value, AVRational base)
{
    if (value == AV_NOPTS_VALUE || base.den <= 0 || base.num <= 0)
        return MediaTime::invalid();
    qint64 scaled = 0;
    if (__builtin_mul_overflow(value, qint64(base.num), &scaled))
        return MediaTime::makeWithSeconds(double(value) * av_q2d(base), 1000000);
    return MediaTime::make(scaled, base.den);
}

QString fourCCString(quint32 tag)
{
    QString code;
    for (int shift = 0; shift < 32; shift += 8) {
        const char byte = char((tag >> shift) & 0xff);
        if (byte < 0x20 || byte > 0x7e)
            return {};
        code += QLatin1Char(byte);
    }
    return code;
}

QString codecFourCCOf(const AVCodecParameters *parameters)
{
    quint32 tag = parameters->codec_tag;
    if (tag == 0) {
        const AVCodecTag *videoTags[] = { avformat_get_mov_video_tags(), nullptr };
        const AVCodecTag *audioTags[] = { avformat_get_mov_audio_tags(), nullptr };
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
            tag = av_codec_get_tag(videoTags, parameters->codec_id);
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            tag = av_codec_get_tag(audioTags, parameters->codec_id);
    }
    return tag ? fourCCString(tag) : QString();
}

const int32_t *displayMatrixOf(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t *>(data) : nullptr;
}

MediaTransform transformOf(const AVStream *stream)
{
    const int32_t *matrix = displayMatrixOf(stream);
    if (!matrix)
        return {};
    const auto fixed = [](int32_t value) { return double(value) / 65536.0; };
    return { fixed(matrix[0]), fixed(matrix[1]), fixed(matrix[3]),
             fixed(matrix[4]), fixed(matrix[6]), fixed(matrix[7]) };
}

MediaTrack trackOf(const AVFormatContext *format, int index)
{
    const AVStream *stream = format->streams[index];
    const AVCodecParameters *parameters = stream->codecpar;
    MediaTrack track;
    track.index = index;
    switch (parameters->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        track.kind = MediaTrackKind::Video;
        break;
    case AVMEDIA_TYPE_AUDIO:
        track.kind = MediaTrackKind::Audio;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        track.kind = MediaTrackKind::Subtitle;
        break;
    default:
        track.kind = MediaTrackKind::Other;
        break;
    }
    // A cover picture stored as a video stream is not a video track.
    if (track.kind == MediaTrackKind::Video && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        track.kind = MediaTrackKind::Other;
    track.codecFourCC = codecFourCCOf(parameters);
    if (track.kind == MediaTrackKind::Video) {
        track.decodable = parameters->width > 0 && parameters->height > 0 && openDecoder(stream);
        double width = parameters->width;
        if (parameters->sample_aspect_ratio.num > 0 && parameters->sample_aspect_ratio.den > 0)
            width *= av_q2d(parameters->sample_aspect_ratio);
        track.naturalSize = Size(width, parameters->height);
        track.preferredTransform = transformOf(stream);
        // The base rate is the frames' own; the average counts the last frame's duration out.
        const AVRational rate = stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0
            ? stream->r_frame_rate
            : stream->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            track.nominalFrameRate = av_q2d(rate);
    } else if (track.kind == MediaTrackKind::Audio) {
        track.decodable = avcodec_find_decoder(parameters->codec_id) != nullptr;
        track.channelCount = parameters->ch_layout.nb_channels;
        track.sampleRate = parameters->sample_rate;
    }
    const qint64 start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    MediaTime duration = mediaTimeOf(stream->duration, stream->time_base);
    if (!duration.isNumeric() && format->duration != AV_NOPTS_VALUE)
        duration = MediaTime::make(format->duration, AV_TIME_BASE);
    if (duration.isNumeric() && duration >= MediaTime::zero())
        track.timeRange = MediaTimeRange(mediaTimeOf(start, stream->time_base), duration);
    return track;
}

// Whether a read that ended at \a delivered seconds fell short of the \a stated length by more
// than the usual encoder padding.
bool fallsShortOf(double delivered, double stated)
{
    return std::isfinite(stated) && stated > 0 && delivered + 0.5 + 0.01 * stated < stated;
}

// Whether a RIFF WAVE file declares a data chunk longer than the file: the demuxer reads such a
// cut file as a shorter one, so the header is asked directly. Headers of streamed files (a size
// of 0 or all ones) declare nothing.
bool waveDataChunkIsCutShort(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64 * 1024);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    qint64 offset = 12;
    while (offset + 8 <= head.size()) {
        const auto *chunk = reinterpret_cast<const uchar *>(head.constData() + offset);
        const quint32 size = qFromLittleEndian<quint32>(chunk + 4);
        if (head.mid(offset, 4) == "data")
            return size != 0 && size != 0xffffffffu && offset + 8 + qint64(size) > file.size();
        offset += 8 + qint64(size) + (size & 1);
    }
    return false;
}

} // namespace

struct MediaAsset::Loaded
{
    bool ok = false;
    Error error;
    QList<MediaTrack> tracks;
    MediaTime statedDuration;
    mutable std::once_flag measureOnce;
    mutable MediaTime measuredDuration;
};

MediaAsset::MediaAsset(const QUrl &url, bool preciseTiming)
    : m_url(url)
    , m_preciseTiming(preciseTiming)
{ }

MediaAsset::~MediaAsset() = default;

const MediaAsset::Loaded *MediaAsset::loaded() const
{
    std::call_once(m_loadOnce, [this] {
        auto loaded = std::make_unique<Loaded>();
        const QString path = m_url.toLocalFile();
        if (!m_url.isLocalFile() || !QFileInfo(path).isFile()) {
            loaded->error = Error::make(CocoaErrorDomain, FileReadNoSuchFileError,
                                        QStringLiteral("The media file does not exist."));
            TAVREL_LOG(lcPlatformMedia, Warning) << "no media file at" << m_url;
            m_loaded = std::move(loaded);
            return;
        }
        MediaInterrupt interrupt;
        interrupt.deadline = SteadyClock::now() + std::chrono::seconds(30);
        QString reason;
        FormatPointer format = openMediaFile(path, &interrupt, &reason);
        if (!format) {
            loaded->error = Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                                        QStringLiteral("The media file cannot be read."));
            TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                << "cannot open media file" << path << ":" << reason;
            m_loaded = std::move(loaded);
            return;
        }
        if (qstrcmp(format->iformat->name, "wav") == 0 && waveDataChunkIsCutShort(path)) {
            loaded->error = Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                                        QStringLiteral("The media file is cut short."));
            TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                << "media file" << path << "holds less audio than its header declares";
            m_loaded = std::move(loaded);
            return;
        }
        for (unsigned index = 0; index < format->nb_streams; ++index)
            loaded->tracks.append(trackOf(format.get(), int(index)));
        if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
            loaded->statedDuration = MediaTime::make(format->duration, AV_TIME_BASE);
        loaded->ok = true;
        m_loaded = std::move(loaded);
    });
    return m_loaded.get();
}

bool MediaAsset::load(Error *error) const
{
    const Loaded *state = loaded();
    if (!state->ok && error)
        *error = state->error;
    return state->ok;
}

QList<MediaTrack> MediaAsset::tracks() const
{
    return loaded()->tracks;
}

bool MediaAsset::isPlayable() const
{
    for (const MediaTrack &track : loaded()->tracks)
        if ((track.kind == MediaTrackKind::Audio || track.kind == MediaTrackKind::Video)
            && track.decodable)
            return true;
    return false;
}

void MediaAsset::loadValuesAsynchronouslyForKeys(const QStringList &keys,
                                                 std::function<void()> completion) const
{
    std::shared_ptr<const MediaAsset> keep = weak_from_this().lock();
    DispatchQueue::global().async([this, keep, keys, completion = std::move(completion)] {
        if (keys.contains(QStringLiteral("tracks")) || keys.contains(QStringLiteral("duration")))
            loaded();
        if (keys.contains(QStringLiteral("duration")))
            duration();
        if (completion)
            completion();
    });
}

QList<MediaTrack> MediaAsset::tracksWithKind(MediaTrackKind kind) const
{
    QList<MediaTrack> result;
    for (const MediaTrack &track : loaded()->tracks)
        if (track.kind == kind)
            result.append(track);
    return result;
}

MediaTime MediaAsset::duration() const
{
    const Loaded *state = loaded();
    if (!state->ok)
        return MediaTime::invalid();
    if (!m_preciseTiming)
        return state->statedDuration;
    std::call_once(state->measureOnce, [this, state] {
        // The end of the last packet of any stream, read from the packets themselves.
        MediaInterrupt interrupt;
        interrupt.deadline = SteadyClock::now() + std::chrono::minutes(2);
        QString reason;
        FormatPointer format = openMediaFile(m_url.toLocalFile(), &interrupt, &reason);
        if (!format) {
            TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                << "cannot measure media file" << m_url.toLocalFile() << ":" << reason;
            return;
        }
        PacketPointer packet(av_packet_alloc());
        MediaTime end = MediaTime::zero();
        int status = 0;
        while ((status = av_read_frame(format.get(), packet.get())) >= 0) {
            const AVStream *stream = format->streams[packet->stream_index];
            // Times count from the timestamps' zero, as the player counts them: a stream that
            // starts later (an MP3's decoder delay) ends that much later.
            const qint64 at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (at != AV_NOPTS_VALUE && packet->duration >= 0) {
                const MediaTime packetEnd = mediaTimeOf(at + packet->duration, stream->time_base);
                if (packetEnd.isNumeric() && packetEnd > end)
                    end = packetEnd;
            }
            av_packet_unref(packet.get());
        }
        if (status != AVERROR_EOF) {
            TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                << "media file" << m_url.toLocalFile()
                << "cannot be read to its end:" << libraryErrorText(status);
            return;
        }
        if (state->statedDuration.isNumeric()
            && fallsShortOf(end.seconds(), state->statedDuration.seconds())) {
            TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                << "media file" << m_url.toLocalFile() << "states"
                << state->statedDuration.seconds() << "s but holds" << end.seconds() << "s";
            return;
        }
        state->measuredDuration = end;
    });
    return state->measuredDuration;
}

QImage MediaAsset::frameImageAtTime(const MediaTime &time, bool appliesPreferredTransform,
                                    std::chrono::milliseconds timeout,
                                    const Size &maximumPixelSize) const
{
    const Loaded *state = loaded();
    if (!state->ok || !time.isNumeric() || time < MediaTime::zero())
        return {};
    if (state->statedDuration.isNumeric() && time > state->statedDuration)
        return {};
    MediaInterrupt interrupt;
    interrupt.deadline = SteadyClock::now() + timeout;
    QString reason;
    FormatPointer format = openMediaFile(m_url.toLocalFile(), &interrupt, &reason);
    if (!format)
        return {};
    int videoIndex = -1;
    CodecPointer codec;
    for (const MediaTrack &track : state->tracks) {
        if (track.kind == MediaTrackKind::Video && track.decodable
            && unsigned(track.index) < format->nb_streams) {
            codec = openDecoder(format->streams[track.index]);
            if (codec) {
                videoIndex = track.index;
                break;
            }
        }
    }
    if (!codec) {
        TAVREL_LOG(lcPlatformMedia, Info) << "no decodable video in" << m_url;
        return {};
    }
    const AVStream *stream = format->streams[videoIndex];
    // The time is the player's: counted from the timestamps' zero, not from the stream's start.
    const AVRational microseconds { 1, 1000000 };
    const qint64 timeInMicroseconds = qint64(std::llround(time.seconds() * 1e6));
    const qint64 target = av_rescale_q(timeInMicroseconds, microseconds, stream->time_base);
    av_seek_frame(format.get(), videoIndex, target, AVSEEK_FLAG_BACKWARD);

    PacketPointer packet(av_packet_alloc());
    FramePointer frame(av_frame_alloc());
    FramePointer kept(av_frame_alloc());
    bool haveKept = false;
    bool done = false;
    bool flushing = false;
    while (!done) {
        if (!flushing) {
            const int status = av_read_frame(format.get(), packet.get());
            if (status < 0) {
                if (status != AVERROR_EOF) {
                    TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                        << "frame read of" << m_url.toLocalFile()
                        << "failed:" << libraryErrorText(status);
                    return {};
                }
                flushing = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == videoIndex;
                const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                        << "cannot decode video of" << m_url.toLocalFile() << ":"
                        << libraryErrorText(sent);
                    return {};
                }
                if (!ours)
                    continue;
            }
        }
        for (;;) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == AVERROR(EAGAIN))
                break;
            if (received < 0) {
                done = true;
                break;
            }
            const qint64 pts = frame->best_effort_timestamp;
            if (!haveKept || pts == AV_NOPTS_VALUE || pts <= target) {
                av_frame_unref(kept.get());
                av_frame_move_ref(kept.get(), frame.get());
                haveKept = true;
                if (pts != AV_NOPTS_VALUE && pts > target)
                    done = true; // the time lies before the first frame: show that one
            } else {
                av_frame_unref(frame.get());
                done = true;
            }
            if (done)
                break;
        }
    }
    if (!haveKept || kept->width <= 0 || kept->height <= 0)
        return {};
    // The stream's picture size is outside input: a picture beyond the largest side is refused
    // rather than allocated.
    if (kept->width > LargestFrameSide || kept->height > LargestFrameSide) {
        TAVREL_LOG(lcPlatformMedia, Warning).noquote()
            << "the picture of" << m_url.toLocalFile() << "is" << kept->width << "×" << kept->height
            << "pixels, above the largest side";
        return {};
    }
    // The picture turned a quarter is shown with its sides exchanged: the largest size is
    // measured on the stored picture.
    double degrees = 0;
    if (appliesPreferredTransform)
        if (const int32_t *matrix = displayMatrixOf(stream))
            degrees = av_display_rotation_get(matrix);
    if (!std::isfinite(degrees))
        degrees = 0;
    Size largest = maximumPixelSize;
    if (std::fmod(std::fabs(std::round(degrees / 90)), 2) == 1)
        std::swap(largest.width, largest.height);
    int width = kept->width;
    int height = kept->height;
    if (largest.width >= 1 && largest.height >= 1
        && (width > largest.width || height > largest.height)) {
        const double scale = std::min(largest.width / width, largest.height / height);
        width = std::max(1, int(std::floor(width * scale)));
        height = std::max(1, int(std::floor(height * scale)));
    }

    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    SwsContext *scaler
        = sws_getContext(kept->width, kept->height, AVPixelFormat(kept->format), width, height,
                         AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    uint8_t *planes[4] = { image.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    sws_scale(scaler, kept->data, kept->linesize, 0, kept->height, planes, strides);
    sws_freeContext(scaler);
    image = image.convertToFormat(QImage::Format_RGB32);
    if (degrees != 0)
        image = image.transformed(QTransform().rotate(-degrees));
    return image;
}

MediaReadStatus MediaAsset::readAudio(const AudioReadRequest &request,
                                      const AudioChunkHandler &handler, int *channelCount) const
{
    const Loaded *state = loaded();
    if (!state->ok)
        return MediaReadStatus::Failed;
    MediaInterrupt interrupt;
    interrupt.cancel = request.cancel;
    interrupt.deadline = SteadyClock::now() + request.timeout;
    const QString path = m_url.toLocalFile();
    QString reason;
    FormatPointer format = openMediaFile(path, &interrupt, &reason);
    const auto interrupted = [&interrupt]() {
        return interrupt.cancelled ? MediaReadStatus::Cancelled
            : interrupt.timedOut   ? MediaReadStatus::TimedOut
                                   : MediaReadStatus::Failed;
    };
    if (!format)
        return interrupted();
    int audioIndex = -1;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        if (format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioIndex = int(index);
            break;
        }
    }
    if (audioIndex < 0)
        return MediaReadStatus::Failed;
    AVStream *stream = format->streams[audioIndex];
    CodecPointer codec = openDecoder(stream);
    if (!codec || codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0) {
        TAVREL_LOG(lcPlatformMedia, Warning).noquote()
            << "no decoder for the audio of" << path << "("
            << avcodec_get_name(stream->codecpar->codec_id) << ")";
        return MediaReadStatus::Failed;
    }
    const bool asFloat = request.layout == AudioSampleLayout::MonoFloat;
    const int outChannels = asFloat ? 1 : std::min(codec->ch_layout.nb_channels, 2);
    const int outRate = request.sampleRate > 0 ? request.sampleRate : codec->sample_rate;
    const int bytesPerFrame = outChannels * (asFloat ? int(sizeof(float)) : int(sizeof(qint16)));
    const qint64 framesPerChunk = std::max(1, request.framesPerChunk);

    // Made from the first decoded frame: some decoders tell their sample format only then. A
    // stream may change its sample format, rate or channels from one frame to the next (MPEG
    // audio frames each state their own): a frame that differs from the one the resampler was
    // made for gets a new resampler, after the old one has handed out what it holds.
    ResamplerPointer resampler;
    int resamplerFormat = AV_SAMPLE_FMT_NONE;
    int resamplerRate = 0;
    int resamplerChannels = 0;
    const auto inputRateOf = [&](const AVFrame *input) {
        return input->sample_rate > 0 ? input->sample_rate : codec->sample_rate;
    };
    const auto inputChannelsOf = [&](const AVFrame *input) {
        return input->ch_layout.nb_channels > 0 ? input->ch_layout.nb_channels
                                                : codec->ch_layout.nb_channels;
    };
    const auto makeResampler = [&](const AVFrame *first) {
        AVChannelLayout inLayout {};
        if (first->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || first->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inLayout,
                                      first->ch_layout.nb_channels > 0
                                          ? first->ch_layout.nb_channels
                                          : codec->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &first->ch_layout);
        AVChannelLayout outLayout {};
        av_channel_layout_default(&outLayout, outChannels);
        SwrContext *raw = nullptr;
        const int made = swr_alloc_set_opts2(
            &raw, &outLayout, asFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16, outRate, &inLayout,
            AVSampleFormat(first->format), inputRateOf(first), 0, nullptr);
        const int inChannels = inLayout.nb_channels;
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        resampler.reset(raw);
        if (made >= 0 && resampler && asFloat && inChannels > 1) {
            // Mono is the mean of the channels, so that a tone in every channel keeps its level.
            const std::vector<double> mean(size_t(inChannels), 1.0 / inChannels);
            swr_set_matrix(resampler.get(), mean.data(), inChannels);
        }
        if (made < 0 || !resampler || swr_init(resampler.get()) < 0) {
            resampler.reset();
            TAVREL_LOG(lcPlatformMedia, Warning) << "cannot convert the audio of" << path;
            return false;
        }
        resamplerFormat = first->format;
        resamplerRate = inputRateOf(first);
        resamplerChannels = inChannels;
        return true;
    };
    if (channelCount)
        *channelCount = outChannels;

    std::vector<uint8_t> chunk(size_t(framesPerChunk) * size_t(bytesPerFrame));
    qint64 chunkFrames = 0;
    qint64 deliveredFrames = 0;
    bool stoppedByHandler = false;
    std::vector<uint8_t> converted;

    // Appends converted frames to the chunk, handing out every full chunk.
    const auto deliver = [&](const uint8_t *data, qint64 frames) {
        while (frames > 0) {
            const qint64 take = std::min(frames, framesPerChunk - chunkFrames);
            std::memcpy(chunk.data() + chunkFrames * bytesPerFrame, data,
                        size_t(take) * size_t(bytesPerFrame));
            chunkFrames += take;
            data += take * bytesPerFrame;
            frames -= take;
            if (chunkFrames == framesPerChunk) {
                deliveredFrames += chunkFrames;
                chunkFrames = 0;
                if (!handler(chunk.data(), framesPerChunk)
                    || (request.cancel && request.cancel->load())) {
                    stoppedByHandler = true;
                    return false;
                }
            }
        }
        return true;
    };
    // Converts \a input (null: what the resampler still holds) with the resampler there is.
    const auto resample = [&](const AVFrame *input) {
        const int inFrames = input ? input->nb_samples : 0;
        const int capacity = swr_get_out_samples(resampler.get(), inFrames);
        if (capacity <= 0)
            return true;
        converted.resize(size_t(capacity) * size_t(bytesPerFrame));
        uint8_t *out[1] = { converted.data() };
        const int frames = swr_convert(
            resampler.get(), out, capacity,
            input ? const_cast<const uint8_t **>(input->extended_data) : nullptr, inFrames);
        if (frames < 0)
            return false;
        return deliver(converted.data(), frames);
    };
    const auto convert = [&](const AVFrame *input) {
        if (resampler && input
            && (input->format != resamplerFormat || inputRateOf(input) != resamplerRate
                || inputChannelsOf(input) != resamplerChannels)) {
            if (!resample(nullptr))
                return false;
            resampler.reset();
        }
        if (!resampler && (!input || !makeResampler(input)))
            return input == nullptr; // nothing decoded: nothing to flush
        return resample(input);
    };

    PacketPointer packet(av_packet_alloc());
    FramePointer frame(av_frame_alloc());
    bool flushing = false;
    for (;;) {
        if (!flushing) {
            const int status = av_read_frame(format.get(), packet.get());
            if (status == AVERROR_EXIT)
                return interrupted();
            if (status < 0) {
                if (status != AVERROR_EOF) {
                    TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                        << "audio read of" << path << "failed:" << libraryErrorText(status);
                    return MediaReadStatus::Failed;
                }
                flushing = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == audioIndex;
                const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    TAVREL_LOG(lcPlatformMedia, Warning).noquote()
                        << "cannot decode the audio of" << path << ":" << libraryErrorText(sent);
                    return MediaReadStatus::Failed;
                }
                if (!ours)
                    continue;
            }
        }
        bool ended = false;
        for (;;) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == AVERROR(EAGAIN))
                break;
            if (received < 0) {
                ended = true;
                break;
            }
            const bool go_on = convert(frame.get());
            av_frame_unref(frame.get());
            if (!go_on)
                return stoppedByHandler ? MediaReadStatus::Cancelled : MediaReadStatus::Failed;
        }
        if (interrupt.cancelled || (request.cancel && request.cancel->load()))
            return MediaReadStatus::Cancelled;
        if (SteadyClock::now() > interrupt.deadline)
            return MediaReadStatus::TimedOut;
        if (ended)
            break;
    }
    if (!convert(nullptr))
        return stoppedByHandler ? MediaReadStatus::Cancelled : MediaReadStatus::Failed;
    if (chunkFrames > 0) {
        deliveredFrames += chunkFrames;
        if (!handler(chunk.data(), chunkFrames))
            return MediaReadStatus::Cancelled;
    }
    const MediaTrack &track = state->tracks.value(audioIndex);
    if (track.timeRange.isValid() && track.timeRange.duration().isNumeric()
        && fallsShortOf(double(deliveredFrames) / outRate, track.timeRange.duration().seconds())) {
        TAVREL_LOG(lcPlatformMedia, Warning).noquote()
            << "the audio of" << path << "states" << track.timeRange.duration().seconds()
            << "s but holds" << double(deliveredFrames) / outRate << "s";
        return MediaReadStatus::Failed;
    }
    return MediaReadStatus::Completed;
}

} // namespace Platform
