#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/MediaTimeRange.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <optional>

class VKTAudioWaveformGenerator;

/*!
    \brief The waveform of the time range the media editor's margin covers, time running down the
    view. Each change of the range or the size asks the generator for an image of exactly that
    range and size (drawn off the main thread; only the newest request's answers are shown);
    until it arrives the previous image is moved and stretched to where its range lies in the new
    one, so scrolling and zooming never show an empty strip. Stereo files show each channel in
    its own half. Flipped.

    \note Main thread only.
*/
class VKTAudioWaveformView : public Platform::View
{
    Q_OBJECT

public:
    // A null generator fails the assertion "WaveformView needs WaveformGenerator.".
    VKTAudioWaveformView(const Platform::Rect &frame,
                         std::shared_ptr<VKTAudioWaveformGenerator> generator,
                         QWidget *parent = nullptr);
    ~VKTAudioWaveformView() override;

    const std::shared_ptr<VKTAudioWaveformGenerator> &waveformGenerator() const
    {
        return m_generator;
    }
    Platform::MediaTimeRange timeRange() const { return m_timeRange; }
    void setTimeRange(const Platform::MediaTimeRange &range);
    // The range of the image shown now.
    Platform::MediaTimeRange visibleTimeRange() const { return m_visibleTimeRange; }

    // Invalid colours are the palette's green (waveform) and black (background); an invalid
    // light background colour is a plain background. They take effect with the next image.
    void setZeroColor(const QColor &color) { m_zeroColor = color; }
    void setPeakColor(const QColor &color) { m_peakColor = color; }
    void setDarkBackgroundColor(const QColor &color) { m_darkBackgroundColor = color; }
    void setLightBackgroundColor(const QColor &color) { m_lightBackgroundColor = color; }

    // The image shown and where it stands (bounds coordinates).
    QImage image() const { return m_image; }
    Platform::Rect imageFrame() const { return m_imageFrame; }

    void updateImageFrame();
    void updateWaveform();

Q_SIGNALS:
    void imageChanged();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Requests;

    std::shared_ptr<VKTAudioWaveformGenerator> m_generator;
    std::shared_ptr<Requests> m_requests;
    QColor m_zeroColor;
    QColor m_peakColor;
    QColor m_darkBackgroundColor;
    QColor m_lightBackgroundColor;
    Platform::MediaTimeRange m_timeRange;
    Platform::MediaTimeRange m_visibleTimeRange;
    QImage m_image;
    Platform::Rect m_imageFrame;
};
