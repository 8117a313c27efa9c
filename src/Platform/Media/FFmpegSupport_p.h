#pragma once

// What the FFmpeg readers of the media facility share: owning pointers of the libraries' objects,
// the text of an error code and the opening of a stream's decoder.

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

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

} // namespace Platform::FFmpegDetail
