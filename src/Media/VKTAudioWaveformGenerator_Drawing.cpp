// The waveform outlines and images drawn from the peak table.
#include "Media/VKTAudioWaveformGenerator.h"

#include "Common/VKTInterfaceColor.h"
#include "Media/MediaLogging.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <exception>

namespace {

// The largest side of a waveform image, in pixels.
constexpr double waveformLargestSide = 32768;

qint16 waveformValueAt(const QByteArray &table, qint64 index)
{
    return qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(table.constData())
                                     + 2 * index);
}

} // namespace

QPainterPath VKTAudioWaveformGenerator::newPathForRect(const QRectF &rect, bool joinStereo,
                                                       const Platform::MediaTimeRange &range) const
{
    const QByteArray table = sampleData();
    const quint32 storedChannels = m_channelCount.load();
    const int channels = storedChannels == 2 ? 2 : 1;
    const int bands = joinStereo ? 1 : channels;
    const double width = rect.width();
    const double height = rect.height();
    const double halfBand = (height / 2) / bands;
    const double c2 = halfBand - 0.5;
    const double c1 = (joinStereo || channels == 1) ? c2 : 3 * halfBand + 0.5;
    const bool separate = channels == 2 && !joinStereo;

    QPainterPath result;
    QPainterPath a;
    QPainterPath b;
    a.moveTo(0, c1);
    b.moveTo(0, joinStereo ? c1 : c2);
    if (table.isEmpty()) {
        a.lineTo(width, c1);
        result.addPath(a);
        if (separate) {
            b.lineTo(width, c2);
            result.addPath(b);
        }
        return result;
    }

    const qint64 intervals = table.size() / 2 / channels;
    const double startSeconds = range.start().isNumeric() ? range.start().seconds() : 0;
    const double durationSeconds = range.duration().isNumeric() ? range.duration().seconds() : 0;
    const double firstValue = std::round(std::max(startSeconds, 0.0) * SamplesPerSecond);
    qint64 count = 0;
    qint64 first = 0;
    if (std::isfinite(firstValue) && firstValue < double(intervals)) {
        first = qint64(firstValue);
        const double wanted = std::trunc(durationSeconds * SamplesPerSecond);
        count = std::isfinite(wanted) && wanted > 0
            ? qint64(std::min(wanted, double(intervals - first)))
            : 0;
    }
    const double pointsWanted = durationSeconds > 0 ? 9 * width / durationSeconds : 0;
    const double strideValue = pointsWanted > 0 ? std::round(SamplesPerSecond / pointsWanted) : 1;
    const qint64 stride
        = std::isfinite(strideValue) && strideValue >= 1 ? qint64(std::min(strideValue, 1e12)) : 1;
    const qint16 largest = m_normalizeMax.load();
    const double scale = largest > 0 ? halfBand / largest : 0;

    double x = 0;
    double m1 = 0;
    double m2 = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = (first + i) * channels;
        m1 = std::max(m1, waveformValueAt(table, at) * scale);
        const bool point = i % stride == 0;
        if (point) {
            a.lineTo(x, m1 + c1 + 0.5);
            x += 1;
            m1 = 0;
        }
        if (channels == 2) {
            m2 = std::max(m2, waveformValueAt(table, at + 1) * scale);
            if (point) {
                if (joinStereo)
                    b.lineTo(x - 1, c2 - m2 - 0.5);
                else
                    b.lineTo(x - 1, m2 + c2 + 0.5);
                m2 = 0;
            }
        }
    }
    a.lineTo(x - 1, c1);
    result.addPath(a);
    if (!joinStereo || channels == 1)
        result.addPath(QTransform(1, 0, 0, -1, 0, 2 * c1).map(a));
    if (channels == 2) {
        b.lineTo(x - 1, joinStereo ? c1 : c2);
        if (!joinStereo)
            result.addPath(QTransform(1, 0, 0, -1, 0, 2 * c2).map(b));
        result.addPath(b);
    }
    return result;
}

QImage VKTAudioWaveformGenerator::generateImageForRange(
    const Platform::MediaTimeRange &range, const Platform::Size &size, bool vertical, bool flipped,
    const QColor &zeroColor, const QColor &peakColor, const QColor &darkBackgroundColor,
    const std::optional<QColor> &lightBackgroundColor, bool joinStereo) const
{
    const double width = size.width;
    const double height = size.height;
    if (!(width > 0 && height > 0 && width <= waveformLargestSide && height <= waveformLargestSide))
        return {};
    auto *self = const_cast<VKTAudioWaveformGenerator *>(this);
    const bool hasAudio = self->audioTrack().has_value();
    const Platform::MediaTimeRange trackRange = self->audioTrackTimeRange();
    if (hasAudio && trackRange.isValid() && range.start().isNumeric()
        && range.start() >= trackRange.end())
        return {};

    QImage image(int(std::ceil(width)), int(std::ceil(height)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!flipped) {
        // Unflipped drawing has its origin at the bottom left, y up.
        painter.translate(0, height);
        painter.scale(1, -1);
    }
    const QPointF axisStart = vertical ? QPointF(width, 0) : QPointF(0, height);
    const QPointF axisEnd(0, 0);
    const auto gradient = [&](const QList<std::pair<double, QColor>> &stops) {
        QLinearGradient linear(axisStart, axisEnd);
        linear.setSpread(QGradient::PadSpread);
        for (const auto &[at, colour] : stops)
            linear.setColorAt(at, colour);
        return linear;
    };
    const QRectF whole(0, 0, width, height);
    if (lightBackgroundColor)
        painter.fillRect(
            whole, gradient({ { 0.0, darkBackgroundColor }, { 1.0, *lightBackgroundColor } }));
    else if (hasAudio)
        painter.fillRect(whole, darkBackgroundColor);
    else
        painter.fillRect(whole, VKTInterfaceColor::red());

    if (!hasAudio) {
        const QRectF line
            = vertical ? QRectF(width / 2, 0, 1, height) : QRectF(0, height / 2, width, 1);
        painter.fillRect(line, gradient({ { 0.0, zeroColor }, { 1.0, peakColor } }));
        return image;
    }

    try {
        const bool separate = !joinStereo && m_channelCount.load() == 2;
        const QList<std::pair<double, QColor>> waveStops = separate
            ? QList<std::pair<double, QColor>> { { 0.0, zeroColor },
                                                 { 0.499, peakColor },
                                                 { 0.5, zeroColor },
                                                 { 1.0, peakColor } }
            : QList<std::pair<double, QColor>> { { 0.0, zeroColor }, { 1.0, peakColor } };
        QPainterPath outline
            = newPathForRect(vertical ? QRectF(0, 0, height, width) : whole, joinStereo, range);
        const QRectF box = outline.boundingRect();
        const double bw = box.width() == 0 ? 1 : box.width();
        QTransform mapping;
        if (!vertical)
            mapping = QTransform(width / bw, 0, 0, 1, -box.x() * width / bw, 0);
        else
            mapping = QTransform(0, height / bw, -1, 0,
                                 box.y() + box.height() + (width - box.height()) / 2, -box.x());
        QPainterPath mapped = mapping.map(outline);
        mapped.closeSubpath();
        painter.setClipPath(mapped);
        painter.fillRect(whole, gradient(waveStops));
    } catch (const std::exception &exception) {
        TAVREL_LOG(lcMedia, Warning).noquote() << exception.what();
    }
    return image;
}

void VKTAudioWaveformGenerator::generateImageAsynchronouslyForRange(
    const Platform::MediaTimeRange &range, const Platform::Size &size, bool vertical, bool flipped,
    const QColor &zeroColor, const QColor &peakColor, const QColor &darkBackgroundColor,
    const std::optional<QColor> &lightBackgroundColor, bool joinStereo,
    const ImageCallback &progressCallbackBlock)
{
    std::weak_ptr<VKTAudioWaveformGenerator> weak = weak_from_this();
    Platform::DispatchQueue::global().async([=] {
        const std::shared_ptr<VKTAudioWaveformGenerator> generator = weak.lock();
        if (!generator)
            return;
        generator->readSampleDataAsynchronouslyWithSamplesPerSecond(
            SamplesPerSecond, [=](double progress, const Platform::Error &) {
                const std::shared_ptr<VKTAudioWaveformGenerator> current = weak.lock();
                QImage image;
                if (current && progress >= 1 && size.width != 0 && size.height != 0
                    && std::isfinite(size.width) && std::isfinite(size.height))
                    image = current->generateImageForRange(
                        range, size, vertical, flipped, zeroColor, peakColor, darkBackgroundColor,
                        lightBackgroundColor, joinStereo);
                TAVREL_LOG(lcMedia, Debug) << "genImg progress" << progress;
                if (progressCallbackBlock)
                    progressCallbackBlock(current, range, size, image, progress, {});
            });
    });
}
