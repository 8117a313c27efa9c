#include "MediaUI/VKTAudioWaveformView.h"

#include "Common/VKTInterfaceColor.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/UUID.h"

#include <QPainter>
#include <QPointer>

#include <cmath>
#include <mutex>

// The newest request, shared with the drawing threads: answers to older ones are dropped.
struct VKTAudioWaveformView::Requests
{
    std::mutex mutex;
    Platform::UUID current;
    QPointer<VKTAudioWaveformView> view;

    bool isCurrent(const Platform::UUID &id)
    {
        std::lock_guard lock(mutex);
        return id == current;
    }
};

namespace {

bool waveformViewRangeIsValid(const Platform::MediaTimeRange &range)
{
    return range.isValid() && range.start().isValid() && range.duration().isValid()
        && range.duration().epoch() == 0 && range.duration().value() >= 0;
}

} // namespace

VKTAudioWaveformView::VKTAudioWaveformView(const Platform::Rect &frame,
                                           std::shared_ptr<VKTAudioWaveformGenerator> generator,
                                           QWidget *parent)
    : Platform::View(frame, parent)
    , m_generator(std::move(generator))
    , m_requests(std::make_shared<Requests>())
{
    TAVREL_ASSERT(m_generator, QStringLiteral("WaveformView needs WaveformGenerator."));
    m_requests->view = this;
    setFlipped(true);
    m_imageFrame = bounds();
}

VKTAudioWaveformView::~VKTAudioWaveformView() = default;

void VKTAudioWaveformView::setTimeRange(const Platform::MediaTimeRange &range)
{
    if (Platform::MediaTime::compare(range.start(), m_timeRange.start()) != 0
        || Platform::MediaTime::compare(range.duration(), m_timeRange.duration()) != 0
        || !m_timeRange.isValid())
        m_timeRange = range;
    updateImageFrame();
    updateWaveform();
}

void VKTAudioWaveformView::resizeEvent(QResizeEvent *event)
{
    Platform::View::resizeEvent(event);
    updateImageFrame();
    updateWaveform();
}

void VKTAudioWaveformView::updateImageFrame()
{
    if (!waveformViewRangeIsValid(m_timeRange) || !waveformViewRangeIsValid(m_visibleTimeRange))
        return;
    const Platform::Rect b = bounds();
    const double perPoint = m_timeRange.duration().seconds() / b.size.height;
    if (perPoint == 0 || !std::isfinite(perPoint))
        return;
    const Platform::Rect frame(
        b.origin.x,
        (m_visibleTimeRange.start().seconds() - m_timeRange.start().seconds()) / perPoint
            + b.origin.y,
        b.size.width, m_visibleTimeRange.duration().seconds() / perPoint);
    if (frame == m_imageFrame)
        return;
    m_imageFrame = frame;
    update();
}

void VKTAudioWaveformView::updateWaveform()
{
    if (!waveformViewRangeIsValid(m_timeRange))
        return;
    const Platform::MediaTimeRange range = m_timeRange;
    const Platform::Size size = bounds().size;
    const QColor zero = m_zeroColor.isValid() ? m_zeroColor : VKTInterfaceColor::green();
    const QColor peak = m_peakColor.isValid() ? m_peakColor : VKTInterfaceColor::green();
    const QColor dark
        = m_darkBackgroundColor.isValid() ? m_darkBackgroundColor : VKTInterfaceColor::black();
    const std::optional<QColor> light = m_lightBackgroundColor.isValid()
        ? std::optional<QColor>(m_lightBackgroundColor)
        : std::nullopt;
    const std::shared_ptr<Requests> requests = m_requests;
    const std::weak_ptr<VKTAudioWaveformGenerator> weakGenerator = m_generator;
    // The request is the newest from the moment it is made, so that no answer to an earlier
    // one can slip in before the drawing thread starts.
    const Platform::UUID id = Platform::UUID::createRandom();
    {
        std::lock_guard lock(requests->mutex);
        requests->current = id;
    }
    Platform::DispatchQueue::global().async([=] {
        const std::shared_ptr<VKTAudioWaveformGenerator> generator = weakGenerator.lock();
        if (!generator)
            return;
        generator->readSampleDataAsynchronouslyWithProgressCallback(
            [=](const Platform::UUID &callbackID, VKTAudioWaveformGenerator *from, double progress,
                const Platform::Error &) {
                if (!(progress > 0) || !requests->isCurrent(callbackID))
                    return;
                const QImage image = from->generateImageForRange(range, size, true, true, zero,
                                                                 peak, dark, light, false);
                Platform::DispatchQueue::main().async([=] {
                    VKTAudioWaveformView *view = requests->view;
                    if (!view || !requests->isCurrent(callbackID))
                        return;
                    view->m_image = image;
                    view->m_visibleTimeRange = range;
                    view->m_imageFrame = Platform::Rect();
                    view->updateImageFrame();
                    view->update();
                    Q_EMIT view->imageChanged();
                });
            },
            id);
    });
}

void VKTAudioWaveformView::drawRect(QPainter &painter, const Platform::Rect &)
{
    if (m_image.isNull())
        return;
    // Scaled on both axes, aligned to the top of its frame.
    painter.drawImage(QRectF(m_imageFrame.origin.x, m_imageFrame.origin.y, m_imageFrame.size.width,
                             m_imageFrame.size.height),
                      m_image);
}
