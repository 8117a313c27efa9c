/*
 * Encodes synthetic video and audio tracks into a media file with FFmpeg, and damages or falsifies
 * such files afterwards. The writer opens an encoder per track, writes the header, feeds the
 * tracks in time order, flushes the encoders and writes the trailer; FFmpeg needs that order. Each
 * track's progress is kept in an EncodedStream that the encoding loop and drainEncoder() share.
 * The other half works on plain bytes: one function cuts a file short, another finds MP4 boxes and
 * overwrites their durations in place.
 */
#include "TestSupport/MediaFixtures.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <vector>

namespace TavrelTest {

namespace {

QString mediaErrorText(const char *what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text));
}

// One track being written. Copies share the same raw pointers: the stream belongs to the format
// context, while codec and frame are freed by the cleanup in writeMediaFile(). The counters next
// and total are in units of the codec's time base.
struct EncodedStream
{
    AVStream *stream = nullptr;
    AVCodecContext *codec = nullptr;
    AVFrame *frame = nullptr;
    qint64 next = 0; // next frame index (video) or sample (audio)
    qint64 total = 0;
    bool video = false;
    std::optional<VideoTrackSpec> videoSpec;
    std::optional<AudioTrackSpec> audioSpec;
};

// Moves the packets the encoder has ready into the file. EAGAIN means it wants more input and EOF
// that it is fully flushed; both are normal ends, so they return 0.
int drainEncoder(AVFormatContext *format, EncodedStream &encoded, AVPacket *packet)
{
    for (;;) {
        int status = avcodec_receive_packet(encoded.codec, packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return 0;
        if (status < 0)
            return status;
        // The muxer may have picked another time base for the stream when the header was written.
        // With a codec at 1/25 and a stream at 1/12800, time 3 becomes 1536.
        av_packet_rescale_ts(packet, encoded.codec->time_base, encoded.stream->time_base);
        packet->stream_index = encoded.stream->index;
        // This call takes over the packet's data and leaves the packet blank, so one packet serves
        // the whole loop.
        status = av_interleaved_write_frame(format, packet);
        if (status < 0)
            return status;
    }
}

// Packs four characters with the first in the lowest byte. Text of another length gives 0, which
// means no tag is set.
quint32 tagOf(const QString &code)
{
    const QByteArray bytes = code.toLatin1();
    return bytes.size() == 4 ? MKTAG(bytes[0], bytes[1], bytes[2], bytes[3]) : 0;
}

} // namespace

bool hasMediaEncoder(const QString &name)
{
    return avcodec_find_encoder_by_name(name.toLatin1().constData()) != nullptr;
}

QString writeMediaFile(const QString &path, const QList<VideoTrackSpec> &videoTracks,
                       const QList<AudioTrackSpec> &audioTracks, bool indexFirst)
{
    av_log_set_level(AV_LOG_ERROR);
    const QByteArray encodedPath = QFile::encodeName(path);
    AVFormatContext *format = nullptr;
    int status = avformat_alloc_output_context2(&format, nullptr, nullptr, encodedPath.constData());
    if (status < 0 || !format)
        return mediaErrorText("output", status);
    // Runs on each return from here on. The output is closed first because freeing the context
    // does not close it; pb is read at that moment, so a file opened later is covered too.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> formatOwner(
        format, [](AVFormatContext *context) {
            if (context->pb)
                avio_closep(&context->pb);
            avformat_free_context(context);
        });
    std::vector<EncodedStream> streams;
    // Frees what the format context does not own. A track must be in streams to be reached, so a
    // failed open pushes its track before calling fail(). A frame not yet allocated is null, which
    // av_frame_free() accepts.
    const auto cleanup = [&streams] {
        for (EncodedStream &encoded : streams) {
            avcodec_free_context(&encoded.codec);
            av_frame_free(&encoded.frame);
        }
    };
    const auto fail = [&](const char *what, int code) {
        cleanup();
        return mediaErrorText(what, code);
    };

    for (const VideoTrackSpec &spec : videoTracks) {
        const AVCodec *encoder = avcodec_find_encoder_by_name(spec.encoder.toLatin1().constData());
        if (!encoder)
            return fail("no video encoder", AVERROR_ENCODER_NOT_FOUND);
        EncodedStream encoded;
        encoded.video = true;
        encoded.videoSpec = spec;
        encoded.stream = avformat_new_stream(format, nullptr);
        encoded.codec = avcodec_alloc_context3(encoder);
        encoded.codec->width = spec.width;
        encoded.codec->height = spec.height;
        encoded.codec->time_base = AVRational { 1, spec.framesPerSecond };
        encoded.codec->framerate = AVRational { spec.framesPerSecond, 1 };
        // Without an interval there is a key frame about once a second, such as every 25 frames at
        // 25 frames per second.
        encoded.codec->gop_size
            = spec.keyFrameInterval > 0 ? spec.keyFrameInterval : spec.framesPerSecond;
        // Without B-frames, packets leave the encoder in display order.
        encoded.codec->max_b_frames = 0;
        encoded.codec->pix_fmt = AV_PIX_FMT_YUV420P;
        encoded.codec->sample_aspect_ratio
            = AVRational { spec.pixelAspectNumerator, spec.pixelAspectDenominator };
        encoded.stream->sample_aspect_ratio = encoded.codec->sample_aspect_ratio;
        // Asks for a constant quantizer of 2, scaled to FFmpeg's lambda units, from encoders that
        // heed this flag.
        encoded.codec->flags |= AV_CODEC_FLAG_QSCALE;
        encoded.codec->global_quality = FF_QP2LAMBDA * 2;
        // Such containers keep the codec's headers in their own header and not in the packets. The
        // flag has to be set before the encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            encoded.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (spec.encoder == QLatin1String("libx264") || spec.encoder == QLatin1String("libx265")) {
            av_opt_set(encoded.codec->priv_data, "preset", "ultrafast", 0);
            if (spec.encoder == QLatin1String("libx265"))
                av_opt_set(encoded.codec->priv_data, "x265-params", "log-level=error", 0);
        }
        status = avcodec_open2(encoded.codec, encoder, nullptr);
        if (status < 0) {
            streams.push_back(encoded);
            return fail("open video encoder", status);
        }
        // Copied after opening, since opening can fill in the codec headers. It also overwrites
        // codec_tag, so a custom tag must be set afterwards.
        avcodec_parameters_from_context(encoded.stream->codecpar, encoded.codec);
        encoded.stream->time_base = encoded.codec->time_base;
        if (!spec.codecTag.isEmpty())
            encoded.stream->codecpar->codec_tag = tagOf(spec.codecTag);
        // The pixels are not turned; the file carries a nine-number matrix that tells players how
        // to show them.
        if (spec.rotation != 0) {
            auto *matrix = reinterpret_cast<int32_t *>(av_stream_new_side_data(
                encoded.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (matrix)
                av_display_rotation_set(matrix, spec.rotation);
        }
        encoded.frame = av_frame_alloc();
        encoded.frame->format = encoded.codec->pix_fmt;
        encoded.frame->width = spec.width;
        encoded.frame->height = spec.height;
        av_frame_get_buffer(encoded.frame, 0);
        // Rounds to the nearest frame, halves upwards: 0.5 seconds at 25 frames per second is 12.5
        // and gives 13 frames.
        encoded.total = qint64(std::llround(spec.seconds * spec.framesPerSecond));
        streams.push_back(encoded);
    }
    for (const AudioTrackSpec &spec : audioTracks) {
        const AVCodec *encoder = avcodec_find_encoder_by_name(spec.encoder.toLatin1().constData());
        if (!encoder)
            return fail("no audio encoder", AVERROR_ENCODER_NOT_FOUND);
        EncodedStream encoded;
        encoded.audioSpec = spec;
        encoded.stream = avformat_new_stream(format, nullptr);
        encoded.codec = avcodec_alloc_context3(encoder);
        encoded.codec->sample_rate = spec.sampleRate;
        av_channel_layout_default(&encoded.codec->ch_layout, spec.channels);
        // Takes the first sample format the encoder lists. The switch that stores samples must
        // know that format.
        encoded.codec->sample_fmt
            = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        encoded.codec->time_base = AVRational { 1, spec.sampleRate };
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            encoded.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        status = avcodec_open2(encoded.codec, encoder, nullptr);
        if (status < 0) {
            streams.push_back(encoded);
            return fail("open audio encoder", status);
        }
        avcodec_parameters_from_context(encoded.stream->codecpar, encoded.codec);
        encoded.stream->time_base = encoded.codec->time_base;
        encoded.frame = av_frame_alloc();
        encoded.frame->format = encoded.codec->sample_fmt;
        av_channel_layout_copy(&encoded.frame->ch_layout, &encoded.codec->ch_layout);
        encoded.frame->sample_rate = spec.sampleRate;
        // A frame size of 0 means the encoder sets no fixed size, so 1024 samples per frame are
        // used.
        encoded.frame->nb_samples
            = encoded.codec->frame_size > 0 ? encoded.codec->frame_size : 1024;
        av_frame_get_buffer(encoded.frame, 0);
        encoded.total = qint64(std::llround(spec.seconds * spec.sampleRate));
        streams.push_back(encoded);
    }

    if (!(format->oformat->flags & AVFMT_NOFILE)) {
        status = avio_open(&format->pb, encodedPath.constData(), AVIO_FLAG_WRITE);
        if (status < 0)
            return fail("open file", status);
    }
    // With faststart the muxer moves the index ahead of the media data when the trailer is
    // written. Writing the header takes the options it knows out of the dictionary, and what
    // remains must be freed.
    AVDictionary *options = nullptr;
    if (indexFirst)
        av_dict_set(&options, "movflags", "+faststart", 0);
    // Needs all streams in place, and may change their time bases.
    status = avformat_write_header(format, &options);
    av_dict_free(&options);
    if (status < 0)
        return fail("write header", status);

    AVPacket *packet = av_packet_alloc();
    SwsContext *scaler = nullptr;
    for (;;) {
        // The stream whose next frame comes first in time.
        EncodedStream *due = nullptr;
        double dueAt = 0;
        for (EncodedStream &encoded : streams) {
            if (encoded.next >= encoded.total)
                continue;
            // Compares tracks in seconds, as their units differ. With 25 frames per second and
            // 1024-sample frames at 48000 Hz, video frame 1 is due at 0.04, after the audio at
            // 0.021 and before that at 0.043. On a tie the track added first wins, so video
            // precedes audio.
            const double at = double(encoded.next) * av_q2d(encoded.codec->time_base);
            if (!due || at < dueAt) {
                due = &encoded;
                dueAt = at;
            }
        }
        if (!due)
            break;
        // The encoder may still hold the buffers of the previous frame; this gives the frame its
        // own copy before they are overwritten.
        av_frame_make_writable(due->frame);
        if (due->video) {
            const VideoTrackSpec &spec = *due->videoSpec;
            // The new image has undefined pixels, so a paint function must cover all of it. Paint
            // takes precedence over colour, and red is used when neither is given.
            QImage picture(spec.width, spec.height, QImage::Format_RGB888);
            if (spec.paint)
                spec.paint(int(due->next), picture);
            else
                picture.fill(spec.colour ? spec.colour(int(due->next)) : QColor(Qt::red));
            // Reuses the scaler while size and formats stay the same, and rebuilds it when a track
            // of another size is due.
            scaler = sws_getCachedContext(scaler, spec.width, spec.height, AV_PIX_FMT_RGB24,
                                          spec.width, spec.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                          nullptr, nullptr, nullptr);
            const uint8_t *planes[1] = { picture.constBits() };
            const int strides[1] = { int(picture.bytesPerLine()) };
            sws_scale(scaler, planes, strides, 0, spec.height, due->frame->data,
                      due->frame->linesize);
            due->frame->pts = due->next;
            due->next += 1;
        } else {
            const AudioTrackSpec &spec = *due->audioSpec;
            // Counts the real samples in this frame. For 24000 samples in frames of 1024, 23
            // frames are full and the last has 448.
            const int frames
                = int(std::min<qint64>(due->frame->nb_samples, due->total - due->next));
            if (frames < due->frame->nb_samples
                && !(due->codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                && due->codec->frame_size > 0) {
                // Pad the last frame of a fixed-size encoder with silence.
            }
            const bool planar = av_sample_fmt_is_planar(due->codec->sample_fmt);
            for (int i = 0; i < due->frame->nb_samples; ++i) {
                for (int channel = 0; channel < spec.channels; ++channel) {
                    const qint64 at = due->next + i;
                    // Positions past the track's end keep this 0, which fills up the last frame
                    // with silence.
                    qint16 value = 0;
                    // The default is a 440 Hz tone at half of full scale, equal in all channels.
                    // It is computed from the absolute position, so it runs on smoothly from frame
                    // to frame.
                    if (i < frames)
                        value = spec.sample
                            ? spec.sample(at, channel)
                            : qint16(std::lround(
                                16383.0
                                * std::sin(2 * M_PI * 440.0 * double(at) / spec.sampleRate)));
                    // Interleaved formats keep all channels in plane 0, so sample 3 of channel 1
                    // in stereo lands at index 7; planar ones have a plane per channel. The 16-bit
                    // value is scaled to the format: times 65536 for 32 bits, divided by 32768 for
                    // floats.
                    switch (due->codec->sample_fmt) {
                    case AV_SAMPLE_FMT_S16:
                        reinterpret_cast<qint16 *>(due->frame->data[0])[i * spec.channels + channel]
                            = value;
                        break;
                    case AV_SAMPLE_FMT_S16P:
                        reinterpret_cast<qint16 *>(due->frame->data[channel])[i] = value;
                        break;
                    case AV_SAMPLE_FMT_S32:
                        reinterpret_cast<qint32 *>(due->frame->data[0])[i * spec.channels + channel]
                            = qint32(value) * 65536;
                        break;
                    case AV_SAMPLE_FMT_S32P: // libmp3lame's first format
                        reinterpret_cast<qint32 *>(due->frame->data[channel])[i]
                            = qint32(value) * 65536;
                        break;
                    case AV_SAMPLE_FMT_FLTP:
                        reinterpret_cast<float *>(due->frame->data[channel])[i]
                            = float(value) / 32768.0f;
                        break;
                    case AV_SAMPLE_FMT_FLT:
                        reinterpret_cast<float *>(due->frame->data[0])[i * spec.channels + channel]
                            = float(value) / 32768.0f;
                        break;
                    default:
                        break;
                    }
                }
            }
            Q_UNUSED(planar);
            // Encoders that accept any length get the last frame cut to its real samples instead
            // of padding.
            if (due->codec->frame_size <= 0
                || (due->codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                due->frame->nb_samples = frames;
            due->frame->pts = due->next;
            due->next += frames;
        }
        status = avcodec_send_frame(due->codec, due->frame);
        if (status >= 0)
            status = drainEncoder(format, *due, packet);
        // The packet and scaler are not covered by cleanup(), so each error path frees them
        // itself.
        if (status < 0) {
            av_packet_free(&packet);
            sws_freeContext(scaler);
            return fail("encode", status);
        }
    }
    // A null frame tells the encoder that no more input comes, and it then hands out the packets
    // it was holding back.
    for (EncodedStream &encoded : streams) {
        avcodec_send_frame(encoded.codec, nullptr);
        status = drainEncoder(format, encoded, packet);
        if (status < 0) {
            av_packet_free(&packet);
            sws_freeContext(scaler);
            return fail("flush", status);
        }
    }
    av_packet_free(&packet);
    sws_freeContext(scaler);
    // The trailer completes the file, so it has to follow the last packet and precede the closing
    // of the output by formatOwner.
    status = av_write_trailer(format);
    cleanup();
    if (status < 0)
        return mediaErrorText("trailer", status);
    return {};
}

bool writeTruncatedCopy(const QString &source, const QString &target, double fraction)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // Rounds down: half of 1001 bytes is 500. A fraction above 1 asks for more bytes than there
    // are, so the final comparison returns false.
    const qint64 length = qint64(double(bytes.size()) * fraction);
    return out.write(bytes.left(length)) == length;
}

namespace {

// The caller must ensure four bytes are there from the given position. Reading them as unsigned
// keeps values from 0x80 up from being sign-extended.
quint32 fixtureBigEndian32(const QByteArray &bytes, qint64 at)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

void fixtureSetBigEndian32(QByteArray &bytes, qint64 at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

// Every box of \a type within [from, to), looking into the container boxes on the way.
void fixtureFindBoxes(const QByteArray &bytes, qint64 from, qint64 to, const QByteArray &type,
                      QList<qint64> *found)
{
    // The content of these boxes is itself boxes, starting right after the 8-byte header. Other
    // boxes are stepped over as a whole.
    static const QList<QByteArray> containers { "moov", "trak", "edts", "mdia", "minf", "stbl" };
    qint64 at = from;
    while (at + 8 <= to) {
        const qint64 size = fixtureBigEndian32(bytes, at);
        // The size includes the header, so less than 8 cannot be stepped over; this covers MP4's
        // special sizes 0 and 1. The search ends at this level and keeps what it has found.
        if (size < 8 || at + size > to)
            return;
        const QByteArray name = bytes.mid(at + 4, 4);
        if (name == type)
            found->append(at);
        if (containers.contains(name))
            fixtureFindBoxes(bytes, at + 8, at + size, type, found);
        at += size;
    }
}

} // namespace

// Makes a single-track MP4 claim another length by overwriting fields of the same width. The file
// keeps its size, so the box positions found stay valid throughout.
bool stretchStatedLength(const QString &path, double seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    const auto boxes = [&](const char *type) {
        QList<qint64> found;
        fixtureFindBoxes(bytes, 0, bytes.size(), type, &found);
        return found;
    };
    const QList<qint64> mvhd = boxes("mvhd");
    const QList<qint64> mdhd = boxes("mdhd");
    const QList<qint64> stts = boxes("stts");
    // Byte 8 of a box is its version. Other versions have wider date and duration fields, which
    // would shift the offsets used below.
    if (mvhd.size() != 1 || mdhd.size() != 1 || stts.size() != 1 || bytes[mvhd[0] + 8] != 0
        || bytes[mdhd[0] + 8] != 0)
        return false;
    // Version 0 boxes: version and flags, two dates, the timescale, the duration.
    const quint32 movieScale = fixtureBigEndian32(bytes, mvhd[0] + 20);
    const quint32 mediaScale = fixtureBigEndian32(bytes, mdhd[0] + 20);
    // Movie and track headers count in different units: 100 seconds are 100000 at a scale of 1000
    // and 1280000 at 12800. Both must fit the 32-bit fields.
    const double movieUnits = seconds * movieScale;
    const double mediaUnits = seconds * mediaScale;
    if (movieUnits > 4294967295.0 || mediaUnits > 4294967295.0)
        return false;
    fixtureSetBigEndian32(bytes, mvhd[0] + 24, quint32(movieUnits));
    fixtureSetBigEndian32(bytes, mdhd[0] + 24, quint32(mediaUnits));
    // The track header's duration is in movie units, and sits at 28 because the track number and a
    // reserved field come before it.
    for (const qint64 tkhd : boxes("tkhd"))
        if (bytes[tkhd + 8] == 0)
            fixtureSetBigEndian32(bytes, tkhd + 28, quint32(movieUnits));
    // The first edit gets the new length too, so that the edit list agrees with the header.
    for (const qint64 elst : boxes("elst"))
        if (bytes[elst + 8] == 0 && fixtureBigEndian32(bytes, elst + 12) >= 1)
            fixtureSetBigEndian32(bytes, elst + 16, quint32(movieUnits));
    // The samples' times: the last run of samples takes what the runs before it leave.
    const qint64 entries = fixtureBigEndian32(bytes, stts[0] + 12);
    if (entries < 1)
        return false;
    // Each run is 8 bytes, a sample count and then the duration of one sample. This sums the runs
    // before the last, which stay as they are.
    double before = 0;
    for (qint64 i = 0; i + 1 < entries; ++i)
        before += double(fixtureBigEndian32(bytes, stts[0] + 16 + 8 * i))
            * fixtureBigEndian32(bytes, stts[0] + 20 + 8 * i);
    const qint64 last = stts[0] + 16 + 8 * (entries - 1);
    const quint32 lastCount = fixtureBigEndian32(bytes, last);
    // For one run of 50 samples and 1280000 units, each sample gets 25600. Rounding down can leave
    // the sum short of the stated length by less than one unit per sample.
    const double delta = lastCount > 0 ? std::floor((mediaUnits - before) / lastCount) : 0;
    // Fails when the earlier runs already use up the requested length, or leave less than one unit
    // per sample.
    if (delta < 1 || delta > 4294967295.0)
        return false;
    fixtureSetBigEndian32(bytes, last + 4, quint32(delta));
    // Until here the changes were made in memory, so the refusals above leave the file on disk
    // untouched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace TavrelTest
