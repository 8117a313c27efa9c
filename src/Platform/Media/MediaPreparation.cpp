/*
 * Checks whether a local media file can be opened and decoded, and re-encodes its video to H.264
 * inside an MPEG-4 file while copying its audio packets unchanged. Each entry point builds an
 * Interrupt holding the deadline and the cancel sources, and openInput hooks it into the demuxer
 * so that a blocking read can be stopped too. The sample test then alternates between pulling
 * frames from the decoder and feeding it packets. The export writes to a hidden file beside the
 * target, passing packets through decoder, optional scaler, encoder and muxer, and renames that
 * file into place after the trailer is written and the file closed.
 */
#include "Platform/Media/MediaPreparation.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Media/FFmpegSupport_p.h"
#include "Platform/PlatformLogging.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Platform::MediaPreparation {

namespace {

using namespace FFmpegDetail;
using SteadyClock = std::chrono::steady_clock;

// Stop condition shared between our own loops and FFmpeg's blocking calls. The format contexts
// keep a raw pointer to it, so it must outlive them and must not move while they exist.
struct Interrupt
{
    const std::atomic_bool *cancel = nullptr;
    // Absolute time, fixed when the object is built, so opening, reading and encoding all draw on
    // one time budget.
    SteadyClock::time_point deadline;
    std::function<bool()> poll;
    bool cancelled = false;
    bool timedOut = false;

    // Has the signature of FFmpeg's interrupt callback, where a non-zero result makes the blocked
    // call give up with an error. The cancel sources are asked before the clock, so a request that
    // is both cancelled and late counts as cancelled. The poll function may run many times from
    // inside library calls.
    static int check(void *opaque)
    {
        auto *self = static_cast<Interrupt *>(opaque);
        if ((self->cancel && self->cancel->load()) || (self->poll && self->poll())) {
            self->cancelled = true;
            return 1;
        }
        if (SteadyClock::now() > self->deadline) {
            self->timedOut = true;
            return 1;
        }
        return 0;
    }
    bool stopped() { return check(this) != 0; }
    // Meaningful after a stop has been seen: with neither flag set it would still answer TimedOut.
    MediaReadStatus stopStatus() const
    {
        return cancelled ? MediaReadStatus::Cancelled : MediaReadStatus::TimedOut;
    }
};

struct OutputFreer
{
    void operator()(AVFormatContext *context) const
    {
        // After a successful export the file has already been closed and pb is null, so this
        // branch serves the exports that end early. The file must be closed before the context
        // that holds its handle is freed.
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputPointer = std::unique_ptr<AVFormatContext, OutputFreer>;

// The message shows the bare file name, while the full path travels in the error's user info. The
// error code is the same for all callers; the reason text tells the cases apart.
Error readError(const QString &path, const QString &reason)
{
    return Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                       QStringLiteral("The media file “%1” cannot be read: %2.")
                           .arg(QFileInfo(path).fileName(), reason),
                       { { FilePathErrorKey, path } });
}

// Opens \a path with the file protocol only (no network, no other protocol named inside it).
FormatPointer openInput(const QString &path, Interrupt *interrupt, QString *reason)
{
    AVFormatContext *context = avformat_alloc_context();
    if (!context) {
        *reason = QStringLiteral("out of memory");
        return {};
    }
    // The callback has to be in place before avformat_open_input, which already reads from the
    // file. That is why the context is allocated by hand instead of being left to the open call.
    context->interrupt_callback.callback = &Interrupt::check;
    context->interrupt_callback.opaque = interrupt;
    openOnlyTheInputFile(context);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The explicit prefix keeps a path containing a colon from being parsed as the name of some
    // other protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    int status = avformat_open_input(&context, url.constData(), nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (status < 0) {
        *reason = libraryErrorText(status);
        return {}; // avformat_open_input frees the context on failure
    }
    // From here the smart pointer owns the context, and the early returns below release it.
    FormatPointer input(context);
    // Reads ahead in the file to fill in codec parameters that the header lacks. This can take a
    // while on some files, and the interrupt set above covers it.
    status = avformat_find_stream_info(context, nullptr);
    if (status < 0) {
        *reason = libraryErrorText(status);
        return {};
    }
    if (context->nb_streams == 0) {
        *reason = QStringLiteral("no streams");
        return {};
    }
    return input;
}

// Cover art is stored as a video stream with the attached-picture flag. Skipping it keeps a song
// with a cover from being treated as a video. Gives -1 when there is no match.
int firstStreamOfType(const AVFormatContext *format, AVMediaType type)
{
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVStream *stream = format->streams[index];
        if (stream->codecpar->codec_type == type
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(index);
    }
    return -1;
}

// Converts one decoded frame into the test's sample format; whether that worked.
class SampleConverter
{
public:
    explicit SampleConverter(bool audio)
        : m_audio(audio)
    { }

    // The converted data stays in m_buffer and is overwritten by the next call; what the caller
    // learns is whether the conversion succeeded.
    bool convert(const AVFrame *frame)
    {
        if (m_audio) {
            if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0)
                return false;
            // The resampler is set up from the first frame, because format, rate and layout are
            // taken from decoded data. Input and output share rate and layout, so just the sample
            // format changes, to interleaved 16-bit.
            if (!m_resampler) {
                SwrContext *context = nullptr;
                AVChannelLayout layout {};
                if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
                    return false;
                const int made = swr_alloc_set_opts2(
                    &context, &layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &layout,
                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                av_channel_layout_uninit(&layout);
                if (made < 0 || swr_init(context) < 0) {
                    // A failed swr_init leaves an allocated context behind, which no smart pointer
                    // owns yet.
                    swr_free(&context);
                    return false;
                }
                m_resampler.reset(context);
            }
            const int channels = frame->ch_layout.nb_channels;
            // An upper bound that includes samples still buffered in the resampler, so it can
            // exceed the frame's own count.
            const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
            // Caps the total over all channels at 4194304 samples, which is 8 MiB at two bytes
            // each. For stereo the limit is 2097152 per channel. Dividing the limit, rather than
            // multiplying the capacity, avoids integer overflow.
            if (capacity <= 0 || capacity > (1 << 22) / channels)
                return false;
            m_buffer.resize(size_t(capacity) * size_t(channels) * 2);
            // Interleaved output uses a single plane, so one pointer is enough whatever the
            // channel count.
            uint8_t *out[] = { m_buffer.data() };
            return swr_convert(m_resampler.get(), out, capacity,
                               const_cast<const uint8_t **>(frame->extended_data),
                               frame->nb_samples)
                >= 0;
        }
        // The limit bounds the BGRA buffer at 16384 x 16384 x 4 bytes, exactly 1 GiB, and keeps
        // the row stride within an int.
        if (frame->width <= 0 || frame->height <= 0 || frame->width > 16384
            || frame->height > 16384)
            return false;
        // sws_getCachedContext returns the old context if the parameters still match, and
        // otherwise frees it and makes a new one. Ownership must therefore be released before the
        // call, or reset would free the same context twice.
        m_scaler.reset(sws_getCachedContext(
            m_scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
            frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
        if (!m_scaler)
            return false;
        m_buffer.resize(size_t(frame->width) * size_t(frame->height) * 4);
        uint8_t *out[] = { m_buffer.data() };
        // Rows are packed without padding: a 1920 x 1080 picture has a stride of 7680 bytes and
        // fills 8294400 bytes.
        const int strides[] = { frame->width * 4 };
        return sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, out,
                         strides)
            > 0;
    }

private:
    bool m_audio;
    ResamplerPointer m_resampler;
    ScalerPointer m_scaler;
    std::vector<uint8_t> m_buffer;
};

} // namespace

// Looks up a decoder by codec id without opening it, so true means that one audio or video stream
// has a known codec, not that its data decodes. A time-out or cancelled open is reported as false,
// like an unreadable file.
bool isPlayable(const QString &path, std::chrono::milliseconds timeout)
{
    // Declared before the input so that it is destroyed after it; the input's callback points
    // here.
    Interrupt interrupt { nullptr, SteadyClock::now() + timeout, {} };
    QString reason;
    const FormatPointer input = openInput(path, &interrupt, &reason);
    if (!input)
        return false;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        const AVCodecParameters *parameters = input->streams[index]->codecpar;
        if ((parameters->codec_type == AVMEDIA_TYPE_AUDIO
             || parameters->codec_type == AVMEDIA_TYPE_VIDEO)
            && avcodec_find_decoder(parameters->codec_id))
            return true;
    }
    return false;
}

// Decodes up to the requested number of frames from one track, preferring audio to video, and
// converts each. A sample here is one decoded frame, not one audio sample value. Failures fill in
// the error and leave the status as it was initialised; a stop seen in the loop sets the status
// instead.
SampleTest testSamples(const QString &path, int samples, const std::atomic_bool *cancel,
                       std::chrono::milliseconds timeout)
{
    SampleTest test;
    Interrupt interrupt { cancel, SteadyClock::now() + timeout, {} };
    QString reason;
    const FormatPointer input = openInput(path, &interrupt, &reason);
    if (!input) {
        test.error = readError(path, reason);
        return test;
    }
    int streamIndex = firstStreamOfType(input.get(), AVMEDIA_TYPE_AUDIO);
    test.track = SampleTrack::Audio;
    if (streamIndex < 0) {
        streamIndex = firstStreamOfType(input.get(), AVMEDIA_TYPE_VIDEO);
        test.track = streamIndex < 0 ? SampleTrack::None : SampleTrack::Video;
    }
    if (streamIndex < 0) {
        test.error = readError(path, QStringLiteral("no audio or video track"));
        return test;
    }
    const CodecPointer codec = openDecoder(input->streams[streamIndex]);
    if (!codec) {
        test.error = readError(path, QStringLiteral("no decoder for the track"));
        return test;
    }
    SampleConverter converter(test.track == SampleTrack::Audio);
    const PacketPointer packet(av_packet_alloc());
    const FramePointer frame(av_frame_alloc());
    if (!packet || !frame) {
        test.error = readError(path, QStringLiteral("out of memory"));
        return test;
    }
    // Set once the file is exhausted and the decoder is giving up the frames it held back.
    bool draining = false;
    // A bound on the packets read without a decoded sample, so that a file of undecodable
    // packets cannot keep the test busy until its time-out.
    int packetsWithoutSample = 0;
    while (test.samplesRead < samples) {
        if (interrupt.stopped()) {
            test.status = interrupt.stopStatus();
            return test;
        }
        // Frames are taken before more input is offered, since one packet can yield several. When
        // the decoder answers EAGAIN it has room for the next packet.
        int status = avcodec_receive_frame(codec.get(), frame.get());
        if (status == 0) {
            if (!converter.convert(frame.get())) {
                test.error = readError(path, QStringLiteral("a sample cannot be converted"));
                return test;
            }
            av_frame_unref(frame.get());
            ++test.samplesRead;
            packetsWithoutSample = 0;
            continue;
        }
        if (status == AVERROR_EOF)
            break;
        if (status != AVERROR(EAGAIN)) {
            test.error = readError(path, libraryErrorText(status));
            return test;
        }
        // A drained decoder has no more input coming, so asking for more here means the end;
        // reading on would loop at the end of the file.
        if (draining)
            break;
        // Packets of other streams count too, because this runs before the stream check. The count
        // restarts at each converted frame, so 4096 reads in a row without a frame are allowed and
        // the next attempt fails.
        if (++packetsWithoutSample > 4096) {
            test.error = readError(path, QStringLiteral("no sample in the first packets"));
            return test;
        }
        status = av_read_frame(input.get(), packet.get());
        if (status == AVERROR_EOF) {
            draining = true;
            // A null packet switches the decoder to draining. Codecs that reorder or delay frames
            // would otherwise keep their last ones, and a very short track might seem empty.
            avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        if (status < 0) {
            // An interrupted read returns an ordinary error code, so the interrupt is asked again
            // to tell a stop from a damaged file.
            if (interrupt.stopped()) {
                test.status = interrupt.stopStatus();
                return test;
            }
            test.error = readError(path, libraryErrorText(status));
            return test;
        }
        if (packet->stream_index == streamIndex) {
            status = avcodec_send_packet(codec.get(), packet.get());
            if (status < 0 && status != AVERROR(EAGAIN)) {
                av_packet_unref(packet.get());
                test.error = readError(path, libraryErrorText(status));
                return test;
            }
        }
        // Each packet read owns a reference to its data. It is released here for skipped streams
        // as well, or it would leak on the next read.
        av_packet_unref(packet.get());
    }
    // A track shorter than requested still passes: asking for 10 frames of a track that holds 3
    // completes with samplesRead at 3. An empty track is an error.
    if (test.samplesRead == 0) {
        test.error = readError(path, QStringLiteral("the track holds no sample"));
        return test;
    }
    test.status = MediaReadStatus::Completed;
    return test;
}

// Uses the same encoder name as the exporter's first step, and the two must stay in agreement. It
// says nothing about a particular source file.
bool canExportMPEG4()
{
    return avcodec_find_encoder_by_name("libx264") != nullptr;
}

namespace {

// State for one re-encoded track. The input and output indices can differ, because dropped streams
// get no place in the output. The scaler stays null until a frame needs converting.
struct VideoStream
{
    int input = -1;
    int output = -1;
    CodecPointer decoder;
    CodecPointer encoder;
    ScalerPointer scaler;
    FramePointer converted;
};

// Runs one export from start to end and is used once. It keeps a reference to the request, which
// must outlive it, and its deadline starts counting at construction.
class Exporter
{
public:
    Exporter(const ExportRequest &request, const QString &temporaryPath)
        : m_request(request)
        , m_temporaryPath(temporaryPath)
        , m_interrupt { nullptr, SteadyClock::now() + request.timeout, request.isCancelled }
    { }

    MediaReadStatus run(Error *error)
    {
        // The error is written on failure alone; a cancelled or timed-out export leaves the
        // caller's error untouched.
        const MediaReadStatus status = runSteps();
        if (status == MediaReadStatus::Failed && error)
            *error = readError(m_request.sourcePath, m_reason);
        return status;
    }

private:
    // Turns a failed step into a status. A library call aborted by the interrupt returns a plain
    // error, so the flags are looked at first, and a cancelled export is not reported as a corrupt
    // file.
    MediaReadStatus fail(const QString &reason)
    {
        if (m_interrupt.cancelled || m_interrupt.timedOut)
            return m_interrupt.stopStatus();
        m_reason = reason;
        return MediaReadStatus::Failed;
    }

    MediaReadStatus runSteps()
    {
        const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
        if (!h264)
            return fail(QStringLiteral("no H.264 encoder is installed"));
        m_input = openInput(m_request.sourcePath, &m_interrupt, &m_reason);
        if (!m_input)
            return fail(m_reason);
        AVFormatContext *output = nullptr;
        const QByteArray outputName = QFile::encodeName(m_temporaryPath);
        if (avformat_alloc_output_context2(&output, nullptr, "mp4", outputName.constData()) < 0
            || !output)
            return fail(QStringLiteral("no MPEG-4 writer"));
        m_output.reset(output);
        // Maps input stream index to output stream index, with -1 for streams that are dropped,
        // such as subtitles and cover art.
        m_streamMap.assign(m_input->nb_streams, -1);
        for (unsigned index = 0; index < m_input->nb_streams; ++index) {
            AVStream *stream = m_input->streams[index];
            const AVCodecParameters *parameters = stream->codecpar;
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO
                && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                const MediaReadStatus status = addVideoStream(int(index), h264);
                if (status != MediaReadStatus::Completed)
                    return status;
            } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
                // Audio is copied without decoding, so its codec must be one the MPEG-4 muxer
                // accepts. One unsuitable audio stream fails the whole export instead of being
                // left out silently.
                if (avformat_query_codec(m_output->oformat, parameters->codec_id,
                                         FF_COMPLIANCE_NORMAL)
                    != 1)
                    return fail(QStringLiteral("its audio codec cannot be kept in MPEG-4"));
                AVStream *copy = avformat_new_stream(m_output.get(), nullptr);
                if (!copy || avcodec_parameters_copy(copy->codecpar, parameters) < 0)
                    return fail(QStringLiteral("out of memory"));
                // The tag belongs to the source container and may be invalid in MPEG-4. Zero lets
                // the muxer choose its own.
                copy->codecpar->codec_tag = 0;
                // Just a wish: writing the header may change the time base, which is why packets
                // are later rescaled to the value read from the output stream.
                copy->time_base = stream->time_base;
                m_streamMap[index] = copy->index;
            }
        }
        if (m_video.empty())
            return fail(QStringLiteral("no video track"));
        m_output->interrupt_callback.callback = &Interrupt::check;
        m_output->interrupt_callback.opaque = &m_interrupt;
        AVDictionary *options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const QByteArray outputURL = QByteArray("file:") + outputName;
        int status = avio_open2(&m_output->pb, outputURL.constData(), AVIO_FLAG_WRITE,
                                &m_output->interrupt_callback, &options);
        av_dict_free(&options);
        if (status < 0)
            return fail(libraryErrorText(status));
        // All streams must have been added by now, since the header fixes the set of tracks and
        // their parameters.
        status = avformat_write_header(m_output.get(), nullptr);
        if (status < 0)
            return fail(libraryErrorText(status));
        const MediaReadStatus copied = copyPackets();
        if (copied != MediaReadStatus::Completed)
            return copied;
        // Writes out the packets still held for interleaving and completes the index. Without it
        // the file would not be playable.
        status = av_write_trailer(m_output.get());
        if (status < 0)
            return fail(libraryErrorText(status));
        // Closed explicitly because buffered data is flushed here and a full disk may show up just
        // now. It also nulls the pointer, so the deleter does not close the file again.
        status = avio_closep(&m_output->pb);
        if (status < 0)
            return fail(libraryErrorText(status));
        return MediaReadStatus::Completed;
    }

    // Opens a decoder and a matching encoder for one input stream and adds the output stream.
    // Completed means that the track is set up, not that anything has been encoded.
    MediaReadStatus addVideoStream(int index, const AVCodec *h264)
    {
        AVStream *stream = m_input->streams[index];
        VideoStream video;
        video.input = index;
        video.decoder = openDecoder(stream);
        if (!video.decoder)
            return fail(QStringLiteral("no decoder for its video"));
        const AVCodecContext *decoder = video.decoder.get();
        if (decoder->width <= 0 || decoder->height <= 0 || decoder->width > 16384
            || decoder->height > 16384)
            return fail(QStringLiteral("its video has no usable picture size"));
        video.encoder.reset(avcodec_alloc_context3(h264));
        if (!video.encoder)
            return fail(QStringLiteral("out of memory"));
        AVCodecContext *encoder = video.encoder.get();
        encoder->width = decoder->width;
        encoder->height = decoder->height;
        encoder->sample_aspect_ratio = decoder->sample_aspect_ratio;
        // Decoded frames in another pixel format are converted to this one by encodeFrame.
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // The guess can come back as 0/0 or similar for streams without rate information; 30
        // frames per second then stands in.
        AVRational rate = av_guess_frame_rate(m_input.get(), stream, nullptr);
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational { 30, 1 };
        encoder->framerate = rate;
        // Taking over the stream's time base lets frame timestamps pass to the encoder unscaled
        // and keeps uneven frame spacing. With 1/90000, a frame at 3003 keeps the value 3003. The
        // inverted frame rate serves when the stream has none.
        encoder->time_base = stream->time_base.num > 0 && stream->time_base.den > 0
            ? stream->time_base
            : av_inv_q(rate);
        encoder->color_range = decoder->color_range;
        encoder->colorspace = decoder->colorspace;
        encoder->color_primaries = decoder->color_primaries;
        encoder->color_trc = decoder->color_trc;
        // MPEG-4 keeps the H.264 parameter sets in the file header rather than in the stream. The
        // flag has to be set before the encoder is opened to take effect.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *options = nullptr;
        av_dict_set(&options, "crf", "18", 0);
        av_dict_set(&options, "preset", "medium", 0);
        const int status = avcodec_open2(encoder, h264, &options);
        av_dict_free(&options);
        if (status < 0)
            return fail(libraryErrorText(status));
        AVStream *out = avformat_new_stream(m_output.get(), nullptr);
        // Must follow avcodec_open2, which produces the header data copied here.
        if (!out || avcodec_parameters_from_context(out->codecpar, encoder) < 0)
            return fail(QStringLiteral("out of memory"));
        out->time_base = encoder->time_base;
        out->avg_frame_rate = rate;
        size_t size = 0;
        // The pictures are encoded as decoded, without turning them, so the display matrix has to
        // come along or a rotated recording would play sideways. A valid matrix has nine 32-bit
        // values, 36 bytes; smaller data is ignored.
        if (const uint8_t *matrix
            = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
            matrix && size >= 9 * sizeof(int32_t)) {
            if (uint8_t *copy = av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, size))
                memcpy(copy, matrix, size);
        }
        video.output = out->index;
        video.converted.reset(av_frame_alloc());
        if (!video.converted)
            return fail(QStringLiteral("out of memory"));
        m_streamMap[index] = out->index;
        // The vector grows only while streams are being added. Pointers and references to its
        // elements are taken later, during packet copying, so they stay valid.
        m_video.push_back(std::move(video));
        return MediaReadStatus::Completed;
    }

    // Null means that the stream is copied rather than re-encoded.
    VideoStream *videoForInput(int index)
    {
        for (VideoStream &video : m_video) {
            if (video.input == index)
                return &video;
        }
        return nullptr;
    }

    // Needs the packet as it was read, with the input's stream index and time base, so it must run
    // before either is rewritten for the output.
    void reportProgress(const AVPacket *packet)
    {
        if (!m_request.progress || m_input->duration <= 0 || packet->pts == AV_NOPTS_VALUE)
            return;
        const AVStream *stream = m_input->streams[packet->stream_index];
        const double seconds = double(packet->pts) * av_q2d(stream->time_base);
        // The container duration counts in microseconds. With a time base of 1/90000, pts 450000
        // is 5 s; against a duration of 20000000, or 20 s, the fraction is 0.25. Clamping handles
        // times outside the stated duration.
        const double fraction
            = std::clamp(seconds / (double(m_input->duration) / AV_TIME_BASE), 0.0, 1.0);
        const int percent = int(fraction * 100);
        // Limits the callback to changes of a whole percent. Packets do not arrive strictly in
        // display order, so the reported value can also step back a little.
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            m_request.progress(fraction);
        }
    }

    // Empties the encoder into the muxer. EAGAIN means it wants another frame and EOF that it is
    // fully flushed; both end this round successfully.
    MediaReadStatus writeEncoded(VideoStream &video)
    {
        const PacketPointer packet(av_packet_alloc());
        if (!packet)
            return fail(QStringLiteral("out of memory"));
        for (;;) {
            const int status = avcodec_receive_packet(video.encoder.get(), packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return MediaReadStatus::Completed;
            if (status < 0)
                return fail(libraryErrorText(status));
            packet->stream_index = video.output;
            av_packet_rescale_ts(packet.get(), video.encoder->time_base,
                                 m_output->streams[video.output]->time_base);
            // The muxer takes over the packet's data and leaves the packet blank, so it can be
            // reused in the next turn without being released here. It orders packets of different
            // tracks by time.
            const int written = av_interleaved_write_frame(m_output.get(), packet.get());
            if (written < 0)
                return fail(libraryErrorText(written));
        }
    }

    // Sends one frame to the encoder and writes whatever comes out. A null frame flushes the
    // encoder, releasing the pictures it held back for look-ahead and reordering.
    MediaReadStatus encodeFrame(VideoStream &video, AVFrame *frame)
    {
        AVFrame *input = frame;
        if (frame) {
            AVCodecContext *encoder = video.encoder.get();
            // Compared for each frame because a stream may change its size or format midway, while
            // the encoder keeps what it was opened with.
            if (frame->width != encoder->width || frame->height != encoder->height
                || frame->format != encoder->pix_fmt) {
                video.scaler.reset(sws_getCachedContext(
                    video.scaler.release(), frame->width, frame->height,
                    AVPixelFormat(frame->format), encoder->width, encoder->height, encoder->pix_fmt,
                    SWS_BICUBIC, nullptr, nullptr, nullptr));
                if (!video.scaler)
                    return fail(QStringLiteral("its pictures cannot be converted"));
                AVFrame *converted = video.converted.get();
                // A new buffer is taken for each picture, since the encoder may still hold a
                // reference to the previous one. Format and size must be set before
                // av_frame_get_buffer, which derives the allocation from them.
                av_frame_unref(converted);
                converted->format = encoder->pix_fmt;
                converted->width = encoder->width;
                converted->height = encoder->height;
                if (av_frame_get_buffer(converted, 0) < 0)
                    return fail(QStringLiteral("out of memory"));
                if (sws_scale(video.scaler.get(), frame->data, frame->linesize, 0, frame->height,
                              converted->data, converted->linesize)
                    <= 0)
                    return fail(QStringLiteral("its pictures cannot be converted"));
                // The decoder's best estimate fills in for missing or unreliable presentation
                // times. The scaler copies pixels alone, so the time has to be carried over by
                // hand.
                converted->pts = frame->best_effort_timestamp;
                input = converted;
            } else {
                frame->pts = frame->best_effort_timestamp;
            }
            // Clears the picture type left by the decoder. The encoder would otherwise take it as
            // an order and repeat the source's key frame pattern.
            input->pict_type = AV_PICTURE_TYPE_NONE;
        }
        const int status = avcodec_send_frame(video.encoder.get(), input);
        if (status < 0 && status != AVERROR_EOF)
            return fail(libraryErrorText(status));
        return writeEncoded(video);
    }

    // Each call takes frames until the decoder wants more input, so the next packet is always
    // offered to a decoder with room for it. A null packet starts the final drain.
    MediaReadStatus decodeAndEncode(VideoStream &video, const AVPacket *packet)
    {
        int status = avcodec_send_packet(video.decoder.get(), packet);
        if (status < 0 && status != AVERROR_EOF)
            return fail(libraryErrorText(status));
        const FramePointer frame(av_frame_alloc());
        if (!frame)
            return fail(QStringLiteral("out of memory"));
        for (;;) {
            status = avcodec_receive_frame(video.decoder.get(), frame.get());
            if (status == AVERROR(EAGAIN))
                return MediaReadStatus::Completed;
            // The decoder is empty after the drain, so the end is passed on to the encoder, which
            // still holds delayed pictures.
            if (status == AVERROR_EOF)
                return encodeFrame(video, nullptr);
            if (status < 0)
                return fail(libraryErrorText(status));
            const MediaReadStatus encoded = encodeFrame(video, frame.get());
            av_frame_unref(frame.get());
            if (encoded != MediaReadStatus::Completed)
                return encoded;
        }
    }

    // Main loop of the export: re-encodes mapped video packets, copies mapped audio packets and
    // drops the rest, then flushes each video track.
    MediaReadStatus copyPackets()
    {
        const PacketPointer packet(av_packet_alloc());
        if (!packet)
            return fail(QStringLiteral("out of memory"));
        for (;;) {
            if (m_interrupt.stopped())
                return m_interrupt.stopStatus();
            const int status = av_read_frame(m_input.get(), packet.get());
            if (status == AVERROR_EOF)
                break;
            if (status < 0)
                return fail(libraryErrorText(status));
            const int index = packet->stream_index;
            if (index < 0 || index >= int(m_streamMap.size()) || m_streamMap[index] < 0) {
                av_packet_unref(packet.get());
                continue;
            }
            reportProgress(packet.get());
            MediaReadStatus result = MediaReadStatus::Completed;
            if (VideoStream *video = videoForInput(index)) {
                result = decodeAndEncode(*video, packet.get());
            } else {
                const AVStream *in = m_input->streams[index];
                AVStream *out = m_output->streams[m_streamMap[index]];
                av_packet_rescale_ts(packet.get(), in->time_base, out->time_base);
                packet->stream_index = out->index;
                // The byte position refers to the source file and means nothing in the output.
                packet->pos = -1;
                const int written = av_interleaved_write_frame(m_output.get(), packet.get());
                if (written < 0)
                    result = fail(libraryErrorText(written));
            }
            // For copied packets the muxer has already taken the data and this does nothing; for
            // decoded ones it drops the reference from the read. It comes before the result check
            // so that failures release the packet too.
            av_packet_unref(packet.get());
            if (result != MediaReadStatus::Completed)
                return result;
        }
        // Decoder and encoder both hold pictures back, so the last ones of each track appear only
        // in this pass. It must come before the trailer.
        for (VideoStream &video : m_video) {
            const MediaReadStatus flushed = decodeAndEncode(video, nullptr);
            if (flushed != MediaReadStatus::Completed)
                return flushed;
        }
        // The last packet starts before the end of the file, so progress often stops short: 19.9 s
        // of 20 s gives 99. This adds the final step, though the trailer and the rename are still
        // to come.
        if (m_request.progress && m_lastPercent != 100)
            m_request.progress(1.0);
        return MediaReadStatus::Completed;
    }

    const ExportRequest &m_request;
    QString m_temporaryPath;
    // Declared before both contexts, which point to it, so that it is destroyed after them.
    Interrupt m_interrupt;
    QString m_reason;
    FormatPointer m_input;
    OutputPointer m_output;
    std::vector<int> m_streamMap;
    std::vector<VideoStream> m_video;
    int m_lastPercent = 0;
};

} // namespace

// An existing file at the output path stays untouched until a complete replacement is ready.
// Whatever goes wrong, the partial file is removed.
MediaReadStatus exportMPEG4(const ExportRequest &request, Error *error)
{
    const QFileInfo target(request.outputPath);
    // For /a/clip.mp4 this gives /a/.clip.mp4.export-part. Staying in the same directory normally
    // keeps both names on one file system, which rename requires.
    const QString temporaryPath = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".export-part");
    // Clears away a leftover from an earlier export that was cut short.
    QFile::remove(temporaryPath);
    MediaReadStatus status = MediaReadStatus::Failed;
    {
        // The inner scope destroys the exporter, and with it any open output handle, before the
        // file is renamed or removed below.
        Exporter exporter(request, temporaryPath);
        status = exporter.run(error);
    }
    if (status == MediaReadStatus::Completed
        && std::rename(QFile::encodeName(temporaryPath).constData(),
                       QFile::encodeName(request.outputPath).constData())
            != 0) {
        if (error)
            *error = Error::posix(errno, request.outputPath);
        status = MediaReadStatus::Failed;
    }
    // Cancelled and timed-out exports pass through here as well, so the log speaks of an end
    // without a file rather than of an error.
    if (status != MediaReadStatus::Completed) {
        QFile::remove(temporaryPath);
        TAVREL_LOG(lcPlatformMedia, Info).noquote()
            << QStringLiteral("The export of %1 ended without a file").arg(request.sourcePath);
    }
    return status;
}

} // namespace Platform::MediaPreparation
