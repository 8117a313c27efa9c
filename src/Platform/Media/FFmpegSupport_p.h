#pragma once

// What the FFmpeg readers of the media facility share: owning pointers of the libraries' objects,
// the text of an error code and the opening of a stream's decoder.

#include <QByteArray>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>

namespace Platform::FFmpegDetail {

struct FormatCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using FormatPointer = std::unique_ptr<AVFormatContext, FormatCloser>;
struct CodecCloser
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
using CodecPointer = std::unique_ptr<AVCodecContext, CodecCloser>;
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePointer = std::unique_ptr<AVFrame, FrameFreer>;
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using PacketPointer = std::unique_ptr<AVPacket, PacketFreer>;
struct ResamplerFreer
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};
using ResamplerPointer = std::unique_ptr<SwrContext, ResamplerFreer>;
struct ScalerFreer
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
using ScalerPointer = std::unique_ptr<SwsContext, ScalerFreer>;

inline QString libraryErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The decoder of \a stream, opened with its parameters; null when there is none or it does not
// open.
inline CodecPointer openDecoder(const AVStream *stream)
{
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return {};
    CodecPointer codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return {};
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return {};
    return codec;
}

namespace SelfContained {
using OpenFunction = int (*)(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **);
inline std::atomic<OpenFunction> libraryOpen { nullptr };
inline const char marker = 0;

inline int open(AVFormatContext *context, AVIOContext **pb, const char *url, int flags,
                AVDictionary **options)
{
    const OpenFunction open = libraryOpen.load();
    if (!open || context->opaque != &marker || context->pb || !url || !context->url
        || std::strcmp(url, context->url) != 0)
        return AVERROR(EPERM);
    return open(context, pb, url, flags, options);
}

// Every demuxer but those that read the media of further files a file names.
inline const QByteArray &formats()
{
    static const QByteArray names = [] {
        const char *const following[] = { "concat", "dash", "hls", "imf" };
        QByteArray list;
        void *iterator = nullptr;
        while (const AVInputFormat *format = av_demuxer_iterate(&iterator)) {
            if (std::any_of(std::begin(following), std::end(following), [format](const char *name) {
                    return !std::strcmp(format->name, name);
                }))
                continue;
            list += format->name;
            list += ',';
        }
        return list;
    }();
    return names;
}
} // namespace SelfContained

// Lets \a context (before avformat_open_input) open its own file and nothing else: a playlist, a
// concatenation or any other reference inside the file fails to open (the demuxers that follow
// such references are not used, and every further open is refused). Such a reference could name
// a pipe or a device, whose opening blocks beyond the reach of any interrupt callback, and a file
// of the library must hold its media itself.
inline void openOnlyTheInputFile(AVFormatContext *context)
{
    av_freep(&context->format_whitelist);
    context->format_whitelist = av_strdup(SelfContained::formats().constData());
    SelfContained::libraryOpen.store(context->io_open);
    context->opaque = const_cast<char *>(&SelfContained::marker);
    context->io_open = &SelfContained::open;
}

} // namespace Platform::FFmpegDetail
